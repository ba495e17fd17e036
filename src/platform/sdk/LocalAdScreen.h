#pragma once

#include <string>

#include "platform/Component.h"
#include "platform/Object.h"

class Button;
class GameObject;
class Image;
class LocalAdMediationSdk;
class LocalMediationDebugger;
class Text;

// Draws the local ad-mediation stand-in's advertisement as a full-screen screen of its own, above the game's
// canvases: an opaque panel (it takes every pointer press, so nothing reaches the game while it is up), a
// title with the kind of advertisement, a coloured placeholder creative with the network's name, the
// countdown ("Reward in 3" / "Close in 3") and, once the stand-in offers it, a close button that closes the
// advertisement. It also draws the banner the stand-in reports visible, over the game's canvases (a tap on it
// goes to the stand-in, never to the game), and the
// stand-in's diagnostics screen while it is open (LocalMediationDebugger, above the debug menu).
//
// It finds the stand-in through SdkRegistry::AdMediation(); with any other SDK it draws nothing. When it is
// created in a run with a window, the player closes advertisements, so it turns the stand-in's own closing
// (autoClose) off; headless runs keep it, as nobody can press there. The owner calls Update once per
// rendered frame, after the SDK has been polled.
class LocalAdScreen : public Component {
public:
    // Above every game canvas; the game's emergency button sorts above it.
    static constexpr int kScreenSortingOrder = 8000;
    // Over the game's canvases, as a phone's banner view lies over the game, and below the advertisement
    // screen. It takes the taps on it, so nothing under it reaches the game.
    static constexpr int kBannerSortingOrder = 7000;

    // Scene values: the banner's ad unit id (empty: no banner is drawn) and the screen's sorting order.
    std::string bannerAdUnitId;
    int sortingOrder = kScreenSortingOrder;

    // Fields: bannerAdUnitId, sortingOrder.
    void Configure(FieldReader& fields) override;
    // Builds the screen and the banner (hidden) and, with a window up, hands closing to the player.
    void OnCreated() override;
    // Gives the stand-in its own closing back when this screen goes.
    void OnDestroy() override;

    // Shows what the stand-in has on screen now.
    void Update();

    // What is on screen, for the owner and tests.
    bool ScreenShown() const;
    bool BannerShown() const;
    // The banner's bar (none before it is built); its rectangle is where the game must put nothing.
    Image* BannerImage() const { return bannerImage_; }
    const std::string& TitleText() const;
    const std::string& KindText() const;
    // The countdown while it runs; empty once the close button is up.
    const std::string& CountdownText() const;
    bool CloseButtonShown() const;
    Button* CloseButton() const { return closeButton_; }
    Image* Panel() const { return panel_; }
    Image* Creative() const { return creative_; }
    // The stand-in's diagnostics screen (none when it could not be built).
    LocalMediationDebugger* Debugger() const { return debugger_.Get(); }

    // The stand-in in use, or none when the registry holds another SDK.
    static LocalAdMediationSdk* Sdk();
    // Whether a player sees this run: a window is up (false headless and without a running app).
    static bool PlayerCanPress();

private:
    void Build();
    void ShowAd(LocalAdMediationSdk& sdk);
    void HideAd();
    void ShowBanner(LocalAdMediationSdk* sdk);
    void SetCountdown(bool rewarded, int seconds);
    void SetKind(bool rewarded, bool rewardEarned);
    void OnClickClose();
    void OnClickBanner();

    Ref<GameObject> screenRoot_;
    Ref<LocalMediationDebugger> debugger_;
    Ref<GameObject> bannerRoot_;
    Image* panel_ = nullptr;
    Image* creative_ = nullptr;
    Image* progress_ = nullptr;
    Text* title_ = nullptr;
    Text* kind_ = nullptr;
    Text* network_ = nullptr;
    Text* countdown_ = nullptr;
    Text* bannerText_ = nullptr;
    Image* bannerImage_ = nullptr;
    GameObject* countdownPill_ = nullptr;
    Button* closeButton_ = nullptr;

    // What is shown, so texts change only when they must.
    int shownSeconds_ = -1;
    int shownKind_ = -1;  // 0 interstitial, 1 rewarded, 2 rewarded with its reward earned
    bool shownClose_ = false;

    // The stand-in whose closing this screen turned off, and the value it had.
    LocalAdMediationSdk* autoCloseOwner_ = nullptr;
    bool previousAutoClose_ = false;
};
