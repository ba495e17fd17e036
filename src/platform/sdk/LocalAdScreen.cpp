/*
 * Builds two hidden canvases from a JSON template, one for a banner and one for a full-screen
 * advertisement, and then copies the local SDK's state onto them. Nothing is pushed by the SDK:
 * each Update asks it for the current advertisement and banner and shows, refreshes or hides the
 * matching tree. Presses go the other way, from the button listeners straight to the SDK's Close
 * and ClickBanner, and their effect is seen at a later Update. The shown* fields remember what was
 * last written, so they have to be reset together with the widgets they describe.
 */
#include "platform/sdk/LocalAdScreen.h"

#include <cmath>
#include <optional>

#include <fmt/format.h>

#include "platform/App.h"
#include "platform/FieldReader.h"
#include "platform/GameObject.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/Mathf.h"
#include "platform/Templates.h"
#include "platform/sdk/LocalAdMediationSdk.h"
#include "platform/sdk/LocalMediationDebugger.h"
#include "platform/sdk/LocalUiLookup.h"
#include "platform/sdk/SdkRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/GraphicRaycaster.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiComponents.h"

namespace {

// Two canvases: the banner over the game's canvases and the advertisement screen above it. The screen's
// panel is a raycast target over the whole screen, so a press anywhere lands on it and goes no further; the
// banner's bar takes the presses on it the same way.
const char* kUiTemplate = R"({
  "name": "LocalAdUi",
  "children": [
    { "name": "BannerCanvas", "components": [
        { "type": "Canvas", "referenceResolution": [720, 1280], "matchWidthOrHeight": 0.5 },
        { "type": "GraphicRaycaster" } ],
      "children": [
        { "name": "Bar", "active": false, "components": [
            { "type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0],
              "sizeDelta": [0, 56] },
            { "type": "Image", "sprite": "White", "color": [1, 1, 1, 0.8] },
            { "type": "Button" } ],
          "children": [
            { "name": "Label", "components": [
                { "type": "RectTransform", "stretch": true, "sizeDelta": [0, 0] },
                { "type": "Text", "text": "Ad banner", "fontSize": 22, "alignment": "MiddleCenter",
                  "color": [0.2, 0.2, 0.25, 1], "raycastTarget": false } ] } ] } ] },
    { "name": "ScreenCanvas", "components": [
        { "type": "Canvas", "referenceResolution": [720, 1280], "matchWidthOrHeight": 0.5 },
        { "type": "GraphicRaycaster" } ],
      "children": [
        { "name": "View", "active": false, "components": [
            { "type": "RectTransform", "stretch": true, "sizeDelta": [0, 0] } ],
          "children": [
            { "name": "Panel", "components": [
                { "type": "RectTransform", "stretch": true, "sizeDelta": [0, 0] },
                { "type": "Image", "sprite": "White", "color": [0.06, 0.07, 0.1, 1] } ] },
            { "name": "Title", "components": [
                { "type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
                  "anchoredPosition": [0, -126], "sizeDelta": [-40, 56] },
                { "type": "Text", "text": "Advertisement", "fontSize": 42, "fontStyle": "Bold",
                  "alignment": "MiddleCenter", "color": [1, 1, 1, 1], "raycastTarget": false } ] },
            { "name": "Kind", "components": [
                { "type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
                  "anchoredPosition": [0, -184], "sizeDelta": [-40, 40] },
                { "type": "Text", "fontSize": 28, "alignment": "MiddleCenter", "color": [0.75, 0.78, 0.85, 1],
                  "raycastTarget": false } ] },
            { "name": "Creative", "components": [
                { "type": "RectTransform", "stretch": true, "anchoredPosition": [0, -95],
                  "sizeDelta": [-100, -310] },
                { "type": "Image", "sprite": "RoundedRect", "imageType": "Sliced", "pixelsPerUnit": 0.8,
                  "raycastTarget": false } ],
              "children": [
                { "name": "Badge", "components": [
                    { "type": "RectTransform", "anchors": [0.5, 0.62], "sizeDelta": [150, 150] },
                    { "type": "Image", "sprite": "Circle", "color": [1, 1, 1, 0.92], "raycastTarget": false } ],
                  "children": [
                    { "name": "Play", "components": [
                        { "type": "RectTransform", "anchors": [0.5, 0.5], "anchoredPosition": [7, 0],
                          "sizeDelta": [80, 80] },
                        { "type": "Image", "sprite": "Play", "color": [0.12, 0.12, 0.16, 1],
                          "raycastTarget": false } ] } ] },
                { "name": "Network", "components": [
                    { "type": "RectTransform", "anchorMin": [0, 0.36], "anchorMax": [1, 0.36],
                      "sizeDelta": [-40, 64] },
                    { "type": "Text", "fontSize": 48, "fontStyle": "Bold", "alignment": "MiddleCenter",
                      "color": [1, 1, 1, 1], "raycastTarget": false } ] },
                { "name": "Tagline", "components": [
                    { "type": "RectTransform", "anchorMin": [0, 0.36], "anchorMax": [1, 0.36],
                      "anchoredPosition": [0, -52], "sizeDelta": [-40, 40] },
                    { "type": "Text", "text": "Sample advertisement", "fontSize": 28,
                      "alignment": "MiddleCenter", "color": [1, 1, 1, 0.8], "raycastTarget": false } ] },
                { "name": "Track", "components": [
                    { "type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0],
                      "anchoredPosition": [0, 30], "sizeDelta": [-80, 14] },
                    { "type": "Image", "sprite": "White", "color": [1, 1, 1, 0.25], "raycastTarget": false } ],
                  "children": [
                    { "name": "Fill", "components": [
                        { "type": "RectTransform", "stretch": true, "sizeDelta": [0, 0] },
                        { "type": "Image", "sprite": "White", "imageType": "Filled", "fillAmount": 0,
                          "color": [1, 1, 1, 0.95], "raycastTarget": false } ] } ] } ] },
            { "name": "Countdown", "components": [
                { "type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
                  "anchoredPosition": [28, -30], "sizeDelta": [250, 70] },
                { "type": "Image", "sprite": "RoundedRect", "imageType": "Sliced", "pixelsPerUnit": 1.2,
                  "color": [1, 1, 1, 0.14], "raycastTarget": false } ],
              "children": [
                { "name": "Label", "components": [
                    { "type": "RectTransform", "stretch": true, "sizeDelta": [0, 0] },
                    { "type": "Text", "fontSize": 30, "fontStyle": "Bold", "alignment": "MiddleCenter",
                      "color": [1, 1, 1, 1], "raycastTarget": false } ] } ] },
            { "name": "Close", "active": false, "components": [
                { "type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
                  "anchoredPosition": [28, -30], "sizeDelta": [210, 70] },
                { "type": "Image", "sprite": "RoundedRect", "imageType": "Sliced", "pixelsPerUnit": 1.2,
                  "color": [0.95, 0.95, 0.97, 1] },
                { "type": "Button" } ],
              "children": [
                { "name": "Label", "components": [
                    { "type": "RectTransform", "stretch": true, "sizeDelta": [0, 0] },
                    { "type": "Text", "text": "×  Close", "fontSize": 32, "fontStyle": "Bold",
                      "alignment": "MiddleCenter", "color": [0.1, 0.1, 0.13, 1], "raycastTarget": false } ] } ] }
          ] } ] } ]
})";

// The placeholder creative's colour for each kind.
const Color kRewardedCreative{0.5f, 0.24f, 0.82f, 1.0f};
const Color kInterstitialCreative{0.08f, 0.55f, 0.5f, 1.0f};

}  // namespace

// Runs before OnCreated to have its full effect: Build reads sortingOrder once, while
// bannerAdUnitId is looked up again on each ShowBanner call.
void LocalAdScreen::Configure(FieldReader& fields) {
    fields.Read("bannerAdUnitId", bannerAdUnitId);
    fields.Read("sortingOrder", sortingOrder);
}

// The cast gives null for any other SDK type, so callers test the result. It is fetched anew each
// time rather than kept, so a change of the registered SDK is noticed at the next call.
LocalAdMediationSdk* LocalAdScreen::Sdk() {
    return dynamic_cast<LocalAdMediationSdk*>(&SdkRegistry::AdMediation());
}

bool LocalAdScreen::PlayerCanPress() {
    App* app = App::Current();
    return app && !app->window().headless();
}

// Build comes first because Update works on the widgets it finds. The SDK's autoClose value is
// saved before it is overwritten, so that OnDestroy can put it back.
void LocalAdScreen::OnCreated() {
    Build();
    LocalAdMediationSdk* sdk = Sdk();
    if (sdk && PlayerCanPress()) {
        autoCloseOwner_ = sdk;
        previousAutoClose_ = sdk->settings().autoClose;
        sdk->settings().autoClose = false;
        Log::Info("LocalAdScreen: advertisements are closed by the player");
    }
    // Brings the widgets in line at once, so an advertisement already up does not wait for the
    // owner's next Update.
    Update();
}

void LocalAdScreen::OnDestroy() {
    LocalAdMediationSdk* sdk = Sdk();
    // autoCloseOwner_ is only compared, never dereferenced, since the SDK it points to may have
    // been replaced since. It is null when OnCreated left autoClose alone, and then nothing is
    // restored.
    if (sdk && sdk == autoCloseOwner_)
        sdk->settings().autoClose = previousAutoClose_;
    autoCloseOwner_ = nullptr;
}

// Instantiates the template, looks up its widgets by path and connects the two buttons. When the
// template fails, it returns early with the roots and widget pointers still null and no debugger
// created, which is why the other methods test them before use.
void LocalAdScreen::Build() {
    RegisterUiComponents();
    std::string error;
    std::optional<Json> tpl = ParseJson(kUiTemplate, error);
    if (!tpl) {
        Log::Error("LocalAdScreen: the screen's template does not parse: " + error);
        return;
    }
    GameObject* ui = Templates::Instantiate(*tpl, transform(), "LocalAdScreen");
    if (!ui)
        return;
    // The hit tests take the sorting orders too, so the screen goes before the banner and both before the
    // game.
    auto order = [ui](const char* name, int sortingOrder) {
        if (Canvas* canvas = LocalUiLookup::Find<Canvas>(ui, name)) {
            canvas->sortingOrder = sortingOrder;
            // The refresh follows the assignment because the raycaster already exists when the
            // canvas's order changes.
            if (GraphicRaycaster* r = canvas->GetComponent<GraphicRaycaster>())
                r->RefreshPriority();
        }
    };
    order("ScreenCanvas", sortingOrder);
    // The banner's order is fixed, while the screen's can come from the scene: a configured
    // sortingOrder must stay above 7000 for the advertisement to cover the banner. The default of
    // 8000 does.
    order("BannerCanvas", kBannerSortingOrder);
    GameObject* view = LocalUiLookup::Object(ui, "ScreenCanvas/View");
    GameObject* bar = LocalUiLookup::Object(ui, "BannerCanvas/Bar");
    // ShowAd, HideAd and ShowBanner test these two Refs before touching the raw pointers set
    // below, which point into the same trees and cannot tell when their widget is gone.
    screenRoot_ = view;
    bannerRoot_ = bar;
    panel_ = LocalUiLookup::Find<Image>(view, "Panel");
    creative_ = LocalUiLookup::Find<Image>(view, "Creative");
    progress_ = LocalUiLookup::Find<Image>(view, "Creative/Track/Fill");
    title_ = LocalUiLookup::Find<Text>(view, "Title");
    kind_ = LocalUiLookup::Find<Text>(view, "Kind");
    network_ = LocalUiLookup::Find<Text>(view, "Creative/Network");
    countdown_ = LocalUiLookup::Find<Text>(view, "Countdown/Label");
    closeButton_ = LocalUiLookup::Find<Button>(view, "Close");
    countdownPill_ = LocalUiLookup::Object(view, "Countdown");
    bannerImage_ = bar ? bar->GetComponent<Image>() : nullptr;
    bannerText_ = LocalUiLookup::Find<Text>(bar, "Label");
    // The diagnostics screen is not part of the template. It gets an object of its own under this
    // component, its OnCreated is called by hand here, and its Update is driven from this class's
    // Update.
    GameObject* debuggerObject = GameObject::Create("MediationDebugger", transform());
    debugger_ = debuggerObject->AddComponent<LocalMediationDebugger>();
    debugger_.Get()->OnCreated();
    if (Button* bannerButton = bar ? bar->GetComponent<Button>() : nullptr) {
        // The listener holds a Ref instead of this, so a press that arrives after the component
        // has gone does nothing.
        Ref<LocalAdScreen> self(this);
        bannerButton->AddListener([self] {
            if (LocalAdScreen* s = self.Get())
                s->OnClickBanner();
        });
    }
    if (closeButton_) {
        Ref<LocalAdScreen> self(this);
        closeButton_->AddListener([self] {
            if (LocalAdScreen* s = self.Get())
                s->OnClickClose();
        });
    }
}

// The advertisement, the banner and the diagnostics screen are refreshed independently, so a
// banner keeps following its state underneath an advertisement. The last two are also called with
// a null SDK, so that they can react to its absence.
void LocalAdScreen::Update() {
    LocalAdMediationSdk* sdk = Sdk();
    if (sdk && sdk->CurrentAd())
        ShowAd(*sdk);
    else
        HideAd();
    ShowBanner(sdk);
    if (LocalMediationDebugger* debugger = debugger_.Get())
        debugger->Update(sdk);
}

// Requires an advertisement on screen, because CurrentAd is dereferenced without a test; Update
// checks that first.
void LocalAdScreen::ShowAd(LocalAdMediationSdk& sdk) {
    const LocalAdMediationSdk::AdScreen& ad = *sdk.CurrentAd();
    GameObject* view = screenRoot_.Get();
    if (!view)
        return;
    // Only the first frame of an appearance gets here, so the network name is written once and a
    // later change to the setting shows with the next appearance.
    if (!view->activeSelf()) {
        view->SetActive(true);
        LocalUiLookup::SetText(network_, sdk.settings().networkName);
    }
    // The reward counts as earned only for a rewarded advertisement; an interstitial watched to
    // the end stays an interstitial.
    SetKind(ad.rewarded, ad.rewarded && ad.watchedToEnd);
    // Rounding up keeps the last second visible: 2.1 seconds left shows 3 and 0.4 shows 1. Once
    // the close button is up, 0 is passed, which empties the text.
    SetCountdown(ad.rewarded, ad.closeAvailable ? 0 : static_cast<int>(std::ceil(ad.secondsLeft)));
    if (shownClose_ != ad.closeAvailable) {
        shownClose_ = ad.closeAvailable;
        // The countdown pill and the close button occupy the same top-left corner, so exactly one
        // of them is switched on. The template starts with the pill on and the button off,
        // matching shownClose_ being false.
        LocalUiLookup::SetActive(countdownPill_, !ad.closeAvailable);
        if (closeButton_)
            LocalUiLookup::SetActive(closeButton_->gameObject(), ad.closeAvailable);
    }
    if (progress_) {
        // With adSeconds 5 and 2 seconds left the bar is at 1 - 2/5 = 0.6. A zero length is caught
        // before the division, and the clamp covers an adSeconds changed during the countdown: 5
        // seconds left of a length of 3 would give a negative fill.
        const float length = sdk.settings().adSeconds;
        progress_->fillAmount =
            ad.closeAvailable || length <= 0.0f ? 1.0f : Mathf::Clamp01(1.0f - ad.secondsLeft / length);
    }
}

// Called on every Update without an advertisement, so it returns at once when the view is already
// hidden.
void LocalAdScreen::HideAd() {
    GameObject* view = screenRoot_.Get();
    if (!view || !view->activeSelf())
        return;
    view->SetActive(false);
    // SetCountdown compares only the number, not the wording. Without this reset, an interstitial
    // starting at the same second at which a rewarded advertisement went away would keep the text
    // "Reward in 5".
    shownSeconds_ = -1;
    shownKind_ = -1;
    shownClose_ = false;
    // Puts both widgets back to the state that shownClose_ false stands for; ShowAd switches them
    // only when that value changes, so a mismatch would persist into the next advertisement.
    LocalUiLookup::SetActive(countdownPill_, true);
    if (closeButton_)
        LocalUiLookup::SetActive(closeButton_->gameObject(), false);
}

// Reduces both flags to one number, so the text and colour are rewritten only on a change, such as
// from 1 to 2 when the reward is earned partway through the showing.
void LocalAdScreen::SetKind(bool rewarded, bool rewardEarned) {
    const int kind = rewardEarned ? 2 : (rewarded ? 1 : 0);
    if (kind == shownKind_)
        return;
    shownKind_ = kind;
    // Indexed by kind, so the order must follow the numbers 0, 1 and 2 computed above.
    static constexpr const char* kKinds[] = {"Interstitial", "Rewarded video",
                                             "Rewarded video · reward earned"};
    LocalUiLookup::SetText(kind_, kKinds[kind]);
    if (creative_)
        creative_->color = rewarded ? kRewardedCreative : kInterstitialCreative;
}

void LocalAdScreen::SetCountdown(bool rewarded, int seconds) {
    if (seconds == shownSeconds_)
        return;
    shownSeconds_ = seconds;
    if (seconds <= 0) {
        LocalUiLookup::SetText(countdown_, "");
        return;
    }
    // format_to_n adds no terminator and reports the full untruncated size, so the view's length
    // is limited to the buffer. "Reward in 5" takes 11 characters, and even the largest 32-bit int
    // needs only 20 of the 32.
    char buffer[32];
    const auto end =
        fmt::format_to_n(buffer, sizeof(buffer), "{} in {}", rewarded ? "Reward" : "Close", seconds);
    LocalUiLookup::SetText(countdown_,
                           std::string_view(buffer, end.size < sizeof(buffer) ? end.size : sizeof(buffer)));
}

// Hides the bar when there is no local SDK, no ad unit id, no such banner or a banner marked
// hidden. The colour is copied on each call while visible; the position and label are set only
// when the bar appears.
void LocalAdScreen::ShowBanner(LocalAdMediationSdk* sdk) {
    GameObject* bar = bannerRoot_.Get();
    if (!bar)
        return;
    const LocalAdMediationSdk::Banner* banner =
        sdk && !bannerAdUnitId.empty() ? sdk->FindBanner(bannerAdUnitId) : nullptr;
    const bool visible = banner && banner->visible;
    // Must be worked out before SetActive below, after which the bar would already count as active
    // and would never be placed.
    const bool appears = visible && !bar->activeSelf();
    LocalUiLookup::SetActive(bar, visible);
    if (!visible)
        return;
    if (bannerImage_)
        bannerImage_->color = banner->background;
    if (!appears)
        return;
    if (RectTransform* r = bar->GetComponent<RectTransform>()) {
        // TopCenter gives 1, so anchors and pivot sit on the top edge and the bar hangs down from
        // it. Any other position gives 0, and the bar stands on the bottom edge.
        const float edge = banner->position == LocalAdMediationSdk::BannerPosition::TopCenter ? 1.0f : 0.0f;
        r->anchorMin = {0.0f, edge};
        r->anchorMax = {1.0f, edge};
        r->pivot = {0.5f, edge};
    }
    // A visible banner can only have come from a non-null sdk, so it is used here without another
    // test.
    LocalUiLookup::SetText(bannerText_, "Ad banner · " + sdk->settings().networkName);
}

void LocalAdScreen::OnClickBanner() {
    if (LocalAdMediationSdk* sdk = Sdk())
        sdk->ClickBanner(bannerAdUnitId);
}

// Only asks the SDK to close; the view itself goes at the next Update that finds no current
// advertisement.
void LocalAdScreen::OnClickClose() {
    if (LocalAdMediationSdk* sdk = Sdk())
        sdk->Close();
}

// Looks at the whole hierarchy, so it is false while a parent object is inactive, even if ShowAd
// has switched the view on.
bool LocalAdScreen::ScreenShown() const {
    const GameObject* view = screenRoot_.Get();
    return view && view->activeInHierarchy();
}

bool LocalAdScreen::BannerShown() const {
    const GameObject* bar = bannerRoot_.Get();
    return bar && bar->activeInHierarchy();
}

const std::string& LocalAdScreen::TitleText() const {
    return LocalUiLookup::TextOf(title_);
}

// HideAd leaves the text in place, so this still returns the last kind after the advertisement has
// gone; ScreenShown tells whether it is on view.
const std::string& LocalAdScreen::KindText() const {
    return LocalUiLookup::TextOf(kind_);
}

const std::string& LocalAdScreen::CountdownText() const {
    return LocalUiLookup::TextOf(countdown_);
}

bool LocalAdScreen::CloseButtonShown() const {
    return closeButton_ && closeButton_->gameObject()->activeInHierarchy();
}
