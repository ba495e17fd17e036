// The ad stand-in's screen and the emergency next button in the real main scene, driven by a scripted
// pointer: a stuck interstitial during the drawing phase keeps the player's stroke from the game until the
// emergency button ends the wait; a drawn run keeps pictures of the countdown, the close button with the
// emergency button over it, and the game again once the player has closed the advertisement.
#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/GameHost.h"
#include "game/Main.h"
#include "platform/App.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/PlayerPrefs.h"
#include "platform/Resources.h"
#include "platform/Scene.h"
#include "platform/Templates.h"
#include "platform/Time.h"
#include "platform/input/EventSystem.h"
#include "platform/render/SdlGlWindow.h"
#include "platform/sdk/LocalAdMediationSdk.h"
#include "platform/sdk/LocalAdScreen.h"
#include "platform/sdk/SdkRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Rect.h"
#include "platform/ui/RectTransform.h"
#include "services/AdService.h"
#include "services/SystemService.h"
#include "support/ScriptedGameTest.h"
#include "support/TempDir.h"

using Oxnar::HyperCasual::AdService;

namespace {

// The real game under a pointer script, with the game's own ad stand-in.
class AdScreenFlowTest : public ScriptedGameTest {
protected:
    // The game's own stand-in, with advertisements of the given length.
    static LocalAdMediationSdk& UseStandIn(float adSeconds) {
        LocalAdMediationSdk::Settings settings = LocalAdMediationSdk::GameSettings();
        settings.adSeconds = adSeconds;
        auto sdk = std::make_unique<LocalAdMediationSdk>(settings);
        LocalAdMediationSdk& ref = *sdk;
        SdkRegistry::SetAdMediation(std::move(sdk));
        return ref;
    }

    AdService* Ads() { return main().systemService ? main().systemService->adService : nullptr; }
    LocalAdScreen* AdScreen() { return host_.sceneRoot()->GetComponentInChildren<LocalAdScreen>(true); }
    GameObject* EmergencyButton() { return Ads() ? Ads()->emergencyNextButton : nullptr; }
    static Vec2 CentreOf(const GameObject& obj) {
        return ScriptedGameTest::CentreOf(*obj.GetComponent<RectTransform>());
    }

    // Waits for the drawing phase with an interstitial loaded, then shows it the way the level loop does.
    void ShowInterstitialWhileDrawing() {
        WaitFor([this] {
            return main().state() == Main::State::Drawing && main().level() && Ads() &&
                   Ads()->InterstitialReady() && frame_ > 30;
        });
        Do([this] {
            showStartedAt_ = Time::unscaledTime();
            App::Routines().Start([](AdService& ads, bool& ended) -> Routine {
                co_await ads.CoShowInterstitial();
                ended = true;
            }(*Ads(), showEnded_));
        });
        WaitFor([this] { return AdScreen() && AdScreen()->ScreenShown(); });
    }

    bool showEnded_ = false;
    double showStartedAt_ = 0.0;
};

TEST_F(AdScreenFlowTest, AStuckInterstitialHoldsTheStrokeBackUntilTheEmergencyButtonEndsTheWait) {
    LocalAdMediationSdk& sdk = UseStandIn(60.0f);
    sdk.settings().autoClose = false;  // nobody closes it: the advertisement is stuck
    bool buttonHiddenAtFirst = false, buttonOnItsCanvasAboveTheAd = false;
    bool strokeHeldBack = false, buttonShownAfterWait = false, buttonHiddenEarly = false;
    ShowInterstitialWhileDrawing();
    Do([&] {
        GameObject* button = EmergencyButton();
        ASSERT_NE(button, nullptr);
        buttonHiddenAtFirst = !button->activeInHierarchy();
        Canvas* canvas = button->GetComponent<RectTransform>()->GetComponentInParent<Canvas>();
        buttonOnItsCanvasAboveTheAd = button->GetComponent<Button>() && canvas &&
                                      canvas->sortingOrder > LocalAdScreen::kScreenSortingOrder;
    });
    Drag({150, 300}, {400, 600}, 10);
    Wait(30);
    Do([&] {
        strokeHeldBack = main().state() == Main::State::Drawing && Ads()->Playing();
        buttonHiddenEarly = !EmergencyButton()->activeInHierarchy();
    });
    WaitFor([&] { return EmergencyButton()->activeInHierarchy(); });
    Do([&] {
        // The button comes up once the advertisement has been up for the scene's wait, not before.
        const double up = Time::unscaledTime() - showStartedAt_;
        buttonShownAfterWait =
            up >= Ads()->emergencyNextButtonWaitTime - 0.05 && up < Ads()->emergencyNextButtonWaitTime + 0.2;
    });
    Tap([this] { return CentreOf(*EmergencyButton()); });
    Do([] { App::Current()->RequestQuit(); });

    Run(3000, std::make_unique<NullWindow>());

    ASSERT_EQ(next_, steps_.size()) << "the script stopped at step " << next_;
    EXPECT_TRUE(buttonHiddenAtFirst);
    EXPECT_TRUE(buttonOnItsCanvasAboveTheAd);
    EXPECT_TRUE(strokeHeldBack) << "the stroke drawn over the advertisement reached the game";
    EXPECT_TRUE(buttonHiddenEarly);
    EXPECT_TRUE(buttonShownAfterWait);
    EXPECT_TRUE(showEnded_);
    EXPECT_FALSE(Ads()->Playing());
    EXPECT_TRUE(Ads()->LastAdShown());
    EXPECT_FALSE(EmergencyButton()->activeInHierarchy());
}

TEST_F(AdScreenFlowTest, AHeadlessHostEndsAStuckInterstitialWithTheEmergencyButtonAndPlayGoesOn) {
    LocalAdMediationSdk& sdk = UseStandIn(60.0f);
    sdk.settings().autoClose = false;  // the advertisement stays up and sends nothing
    host_.endStuckAds = true;
    LogCapture log;
    double endedAfter = -1.0;
    ShowInterstitialWhileDrawing();
    WaitFor([this] { return showEnded_; });
    Do([&] {
        endedAfter = Time::unscaledTime() - showStartedAt_;
        sdk.Close();  // the advertisement goes at last; its late callback changes nothing for the game
    });
    Drag({150, 300}, {400, 600}, 10);
    WaitFor([this] { return main().state() == Main::State::Playing; });
    Do([] { App::Current()->RequestQuit(); });

    Run(3000, std::make_unique<NullWindow>());

    ASSERT_EQ(next_, steps_.size()) << "the script stopped at step " << next_;
    EXPECT_GE(endedAfter, Ads()->emergencyNextButtonWaitTime - 0.05);
    EXPECT_LT(endedAfter, Ads()->emergencyNextButtonWaitTime + 0.2);
    EXPECT_TRUE(Ads()->LastAdShown());
    EXPECT_FALSE(Ads()->Playing());
    EXPECT_TRUE(log.Contains("the emergency next button ends it"));
}

// The share of pixels in the inner part (a margin of a fifth of each side left out) of a rectangle of screen
// pixels, counted from the bottom left, for which pred holds.
template <typename Pred>
float Share(const std::string& path, const Rect& r, Pred pred) {
    int width = 0, height = 0, n = 0;
    unsigned char* px = stbi_load(path.c_str(), &width, &height, &n, 3);
    if (!px)
        return -1.0f;
    const int x0 = static_cast<int>(r.x + r.width * 0.2f), x1 = static_cast<int>(r.xMax() - r.width * 0.2f);
    const int y0 = static_cast<int>(r.y + r.height * 0.2f), y1 = static_cast<int>(r.yMax() - r.height * 0.2f);
    int hits = 0, all = 0;
    for (int y = std::max(y0, 0); y < y1 && y < height; ++y) {
        for (int x = std::max(x0, 0); x < x1 && x < width; ++x, ++all) {
            const unsigned char* p = px + (static_cast<size_t>(height - 1 - y) * width + x) * 3;
            hits += pred(p[0], p[1], p[2]) ? 1 : 0;
        }
    }
    stbi_image_free(px);
    return all ? static_cast<float>(hits) / static_cast<float>(all) : -1.0f;
}

bool PanelDark(int r, int g, int b) {
    return r < 30 && g < 30 && b < 40;
}
bool Teal(int r, int g, int b) {
    return r < 60 && g > 110 && b > 100 && g > r + 60;
}
bool Yellow(int r, int g, int b) {
    return r > 220 && g > 170 && b < 110;
}
bool NearWhite(int r, int g, int b) {
    return r > 220 && g > 220 && b > 220;
}

// An element's rectangle in screen pixels, also while it is hidden (laid out as if shown).
Rect ScreenRectOf(GameObject& obj) {
    const bool active = obj.activeSelf();
    obj.SetActive(true);
    RectTransform* r = obj.GetComponent<RectTransform>();
    if (Canvas* c = r->GetComponentInParent<Canvas>())
        c->UpdateLayout();
    Vec3 corners[4];
    r->GetWorldCorners(corners);
    obj.SetActive(active);
    return {corners[0].x, corners[0].y, corners[2].x - corners[0].x, corners[2].y - corners[0].y};
}

// Pictures of the ad screen in portrait and landscape; they go to $STROKEBLADE_SCREENS_DIR when it is set.
class AdScreenPictureTest : public AdScreenFlowTest,
                            public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(AdScreenPictureTest, DrawsTheCountdownThenTheCloseButtonUnderTheEmergencyButton) {
    const int width = GetParam().first, height = GetParam().second;  // plain variables: lambdas capture them
    UseStandIn(5.0f);
    std::vector<std::string> shots;
    TempDir pictures;
    const char* dir = std::getenv("STROKEBLADE_SCREENS_DIR");
    const std::filesystem::path base = dir ? std::filesystem::path(dir) : pictures.path();
    std::filesystem::create_directories(base);
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    auto shot = [&](const std::string& name) {
        Do([&, name] {
            const std::string path = (base / ("ad_" + name + "_" + size + ".png")).string();
            if (App::Current()->window().Screenshot(path))
                shots.push_back(path);
        });
    };
    std::string countdownShown;
    bool closeAndEmergencyShown = false;
    Rect creative, belowCreative, close, emergency;
    // The picture shows the close button under the emergency button; the stand-in's 5 s advertisement
    // and an emergency wait of as long keep the drawn run short.
    WaitFor([this] { return Ads() != nullptr; });
    Do([this] { Ads()->emergencyNextButtonWaitTime = 5.0f; });
    ShowInterstitialWhileDrawing();
    Wait(2 * 60);
    Do([&] {
        countdownShown = AdScreen()->CountdownText();
        creative = ScreenRectOf(*AdScreen()->Creative()->gameObject());
        belowCreative = {0, 0, static_cast<float>(width), creative.y};
        close = ScreenRectOf(*AdScreen()->CloseButton()->gameObject());
        emergency = ScreenRectOf(*EmergencyButton());
    });
    shot("countdown");
    WaitFor([this] { return AdScreen()->CloseButtonShown() && EmergencyButton()->activeInHierarchy(); });
    Do([&] {
        closeAndEmergencyShown = AdScreen()->CloseButtonShown() && EmergencyButton()->activeInHierarchy();
    });
    shot("close");
    Tap([this] { return CentreOf(*AdScreen()->CloseButton()->gameObject()); });
    WaitFor([this] { return showEnded_; });
    Wait(5);
    shot("closed");
    Do([] { App::Current()->RequestQuit(); });

    SdlGlWindow::Options windowOptions;
    windowOptions.offscreenWhenNoDisplay = true;
    Run(3000, std::make_unique<SdlGlWindow>(windowOptions), width, height);

    ASSERT_EQ(next_, steps_.size()) << "the script stopped at step " << next_;
    EXPECT_EQ(countdownShown, "Close in 3");
    EXPECT_TRUE(closeAndEmergencyShown);
    EXPECT_TRUE(Ads()->LastAdShown());
    EXPECT_FALSE(AdScreen()->ScreenShown());
    ASSERT_EQ(shots.size(), 3u);
    // The opaque panel hides the duel below the teal creative; the buttons sit in the top corners.
    EXPECT_GT(close.y, creative.yMax());
    EXPECT_GT(emergency.x, close.xMax());
    EXPECT_GT(Share(shots[0], belowCreative, PanelDark), 0.95f) << shots[0];
    EXPECT_GT(Share(shots[0], {creative.x, creative.y, creative.width * 0.2f, creative.height}, Teal), 0.9f)
        << shots[0];
    EXPECT_LT(Share(shots[0], emergency, Yellow), 0.05f) << "no emergency button yet: " << shots[0];
    EXPECT_LT(Share(shots[0], close, NearWhite), 0.3f) << "only the countdown's text yet: " << shots[0];
    EXPECT_GT(Share(shots[1], close, NearWhite), 0.5f) << shots[1];
    EXPECT_GT(Share(shots[1], emergency, Yellow), 0.5f) << shots[1];
    // Closed: the duel shows again.
    EXPECT_LT(Share(shots[2], belowCreative, PanelDark), 0.5f) << shots[2];
}

INSTANTIATE_TEST_SUITE_P(PortraitAndLandscape, AdScreenPictureTest,
                         ::testing::Values(std::make_pair(540, 960), std::make_pair(960, 540)));

}  // namespace
