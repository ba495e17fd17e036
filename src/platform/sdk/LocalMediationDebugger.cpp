#include "platform/sdk/LocalMediationDebugger.h"

#include <iterator>
#include <optional>

#include <fmt/format.h>

#include "platform/GameObject.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/Templates.h"
#include "platform/input/EventSystem.h"
#include "platform/sdk/LocalAdMediationSdk.h"
#include "platform/sdk/LocalAdScreen.h"
#include "platform/sdk/LocalUiLookup.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/GraphicRaycaster.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiComponents.h"

namespace {

// A centred column of fixed width, so portrait and landscape read the same. The labels and their values
// are two texts of one line per item in the same rectangle, one aligned left and one right; the ad units
// are three such columns. The panel is a raycast target over the whole screen.
const char* kTemplate = R"({
  "name": "MediationDebuggerCanvas",
  "components": [
    { "type": "Canvas", "referenceResolution": [720, 1280], "matchWidthOrHeight": 0.5 },
    { "type": "GraphicRaycaster" } ],
  "children": [
    { "name": "View", "active": false, "components": [
        { "type": "RectTransform", "stretch": true, "sizeDelta": [0, 0] } ],
      "children": [
        { "name": "Panel", "components": [
            { "type": "RectTransform", "stretch": true, "sizeDelta": [0, 0] },
            { "type": "Image", "sprite": "White", "color": [0.08, 0.09, 0.13, 1] } ] },
        { "name": "Column", "components": [
            { "type": "RectTransform", "anchorMin": [0.5, 0], "anchorMax": [0.5, 1], "pivot": [0.5, 1],
              "sizeDelta": [640, 0] } ],
          "children": [
            { "name": "Title", "components": [
                { "type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
                  "anchoredPosition": [0, -36], "sizeDelta": [0, 56] },
                { "type": "Text", "text": "Mediation debugger", "fontSize": 40, "fontStyle": "Bold",
                  "alignment": "MiddleLeft", "color": [1, 1, 1, 1], "raycastTarget": false } ] },
            { "name": "Source", "components": [
                { "type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
                  "anchoredPosition": [0, -92], "sizeDelta": [0, 34] },
                { "type": "Text", "fontSize": 22, "alignment": "MiddleLeft", "color": [0.62, 0.66, 0.74, 1],
                  "raycastTarget": false } ] },
            { "name": "SdkHeading", "components": [
                { "type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
                  "anchoredPosition": [0, -144], "sizeDelta": [0, 34] },
                { "type": "Text", "text": "SDK", "fontSize": 26, "fontStyle": "Bold", "alignment": "MiddleLeft",
                  "color": [0.45, 0.75, 1, 1], "raycastTarget": false } ] },
            { "name": "Labels", "components": [
                { "type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
                  "anchoredPosition": [0, -184], "sizeDelta": [0, 270] },
                { "type": "Text", "fontSize": 24, "alignment": "UpperLeft", "horizontalOverflow": "Overflow",
                  "color": [0.72, 0.75, 0.82, 1], "raycastTarget": false,
                  "text": "SDK initialised\nSDK key\nCountry code\nConsent dialog\nHas user consent\nBanner visible\nLoad requests\nShows\nChaos mode" } ] },
            { "name": "Values", "components": [
                { "type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
                  "anchoredPosition": [0, -184], "sizeDelta": [0, 270] },
                { "type": "Text", "fontSize": 24, "alignment": "UpperRight", "horizontalOverflow": "Overflow",
                  "color": [1, 1, 1, 1], "raycastTarget": false } ] },
            { "name": "UnitsHeading", "components": [
                { "type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
                  "anchoredPosition": [0, -416], "sizeDelta": [0, 34] },
                { "type": "Text", "text": "Ad units", "fontSize": 26, "fontStyle": "Bold",
                  "alignment": "MiddleLeft", "color": [0.45, 0.75, 1, 1], "raycastTarget": false } ] },
            { "name": "UnitIds", "components": [
                { "type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
                  "anchoredPosition": [0, -456], "sizeDelta": [0, 180] },
                { "type": "Text", "fontSize": 24, "alignment": "UpperLeft", "horizontalOverflow": "Overflow",
                  "color": [0.72, 0.75, 0.82, 1], "raycastTarget": false } ] },
            { "name": "UnitKinds", "components": [
                { "type": "RectTransform", "anchorMin": [0.5, 1], "anchorMax": [1, 1], "pivot": [0, 1],
                  "anchoredPosition": [-20, -456], "sizeDelta": [0, 180] },
                { "type": "Text", "fontSize": 24, "alignment": "UpperLeft", "horizontalOverflow": "Overflow",
                  "color": [1, 1, 1, 1], "raycastTarget": false } ] },
            { "name": "UnitStates", "components": [
                { "type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
                  "anchoredPosition": [0, -456], "sizeDelta": [0, 180] },
                { "type": "Text", "fontSize": 24, "alignment": "UpperRight", "horizontalOverflow": "Overflow",
                  "color": [1, 1, 1, 1], "raycastTarget": false } ] } ] },
        { "name": "Close", "components": [
            { "type": "RectTransform", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "pivot": [0.5, 0],
              "anchoredPosition": [0, 40], "sizeDelta": [260, 76] },
            { "type": "Image", "sprite": "RoundedRect", "imageType": "Sliced", "pixelsPerUnit": 1.2,
              "color": [0.95, 0.95, 0.97, 1] },
            { "type": "Button" } ],
          "children": [
            { "name": "Label", "components": [
                { "type": "RectTransform", "stretch": true, "sizeDelta": [0, 0] },
                { "type": "Text", "text": "Close", "fontSize": 32, "fontStyle": "Bold",
                  "alignment": "MiddleCenter", "color": [0.1, 0.1, 0.13, 1], "raycastTarget": false } ] } ] }
      ] } ]
})";

const char* YesNo(bool value) {
    return value ? "Yes" : "No";
}

const char* OnOff(bool value) {
    return value ? "On" : "Off";
}

bool AnyBannerVisible(const LocalAdMediationSdk& sdk) {
    for (const auto& [id, banner] : sdk.Banners()) {
        if (banner.visible)
            return true;
    }
    return false;
}

// Formats straight into the caller's buffer, so no temporary string is made for the line. The
// separator goes before a line, which leaves no trailing newline: "Yes" and then "Given" give
// "Yes\nGiven".
template <typename... Args>
void AppendLine(std::string& out, fmt::format_string<Args...> format, Args&&... args) {
    if (!out.empty())
        out.push_back('\n');
    fmt::format_to(std::back_inserter(out), format, std::forward<Args>(args)...);
}

}  // namespace

// A virtual call inside a destructor runs this class's own version. After a regular OnDestroy the
// call does nothing, because registered_ is already false.
LocalMediationDebugger::~LocalMediationDebugger() {
    OnDestroy();
}

// The event system is given a raw pointer to this object, so each registration must be matched by
// the removal in OnDestroy. Registering after a failed Build is harmless to the hit test, since
// Raycast checks for a null raycaster_.
void LocalMediationDebugger::OnCreated() {
    Build();
    EventSystem::Current().AddRaycaster(this);
    registered_ = true;
}

void LocalMediationDebugger::OnDestroy() {
    if (registered_)
        EventSystem::Current().RemoveRaycaster(this);
    registered_ = false;
}

// Instantiates the template, takes over its hit test and looks up the parts that are written
// later. Each early return leaves the pointers null: Show then does nothing, Raycast adds no hits
// and the text getters return an empty string.
void LocalMediationDebugger::Build() {
    RegisterUiComponents();
    std::string error;
    std::optional<Json> tpl = ParseJson(kTemplate, error);
    if (!tpl) {
        Log::Error("LocalAdScreen: the mediation debugger's template does not parse: " + error);
        return;
    }
    GameObject* ui = Templates::Instantiate(*tpl, transform(), "LocalMediationDebugger");
    if (!ui)
        return;
    // The order is set here and not in the template, so kSortingOrder stays the one place that
    // holds it.
    if (Canvas* canvas = ui->GetComponent<Canvas>())
        canvas->sortingOrder = kSortingOrder;
    raycaster_ = ui->GetComponent<GraphicRaycaster>();
    // This component runs the canvas's hit test itself, above every other canvas's.
    if (raycaster_)
        EventSystem::Current().RemoveRaycaster(raycaster_);
    // "View" is the child that gets switched on and off, while the canvas object above it stays as
    // it is. The template starts it inactive, so nothing is drawn before the first Show.
    GameObject* view = LocalUiLookup::Object(ui, "View");
    view_ = view;
    // These paths must match the object names in kTemplate. A name that is not found is logged and
    // leaves its pointer null, which SetText and TextOf accept, so one renamed text loses only its
    // own content.
    title_ = LocalUiLookup::Find<Text>(view, "Column/Title");
    source_ = LocalUiLookup::Find<Text>(view, "Column/Source");
    labels_ = LocalUiLookup::Find<Text>(view, "Column/Labels");
    values_ = LocalUiLookup::Find<Text>(view, "Column/Values");
    unitIds_ = LocalUiLookup::Find<Text>(view, "Column/UnitIds");
    unitKinds_ = LocalUiLookup::Find<Text>(view, "Column/UnitKinds");
    unitStates_ = LocalUiLookup::Find<Text>(view, "Column/UnitStates");
    closeButton_ = LocalUiLookup::Find<Button>(view, "Close");
    if (closeButton_) {
        // The listener holds a Ref instead of a bare this and checks it on each click, so it does
        // not call into a debugger that no longer exists.
        Ref<LocalMediationDebugger> self(this);
        closeButton_->AddListener([self] {
            if (LocalMediationDebugger* s = self.Get())
                s->OnClickClose();
        });
    }
    // Each refill clears a buffer and appends to it again, which reuses this capacity. Longer
    // content still fits, at the cost of the buffer growing.
    for (std::string* buffer : {&valuesBuffer_, &idsBuffer_, &kindsBuffer_, &statesBuffer_})
        buffer->reserve(256);
}

void LocalMediationDebugger::Update(LocalAdMediationSdk* sdk) {
    if (sdk && sdk->MediationDebuggerOpen())
        Show(*sdk);
    else
        Hide();
}

void LocalMediationDebugger::Show(const LocalAdMediationSdk& sdk) {
    GameObject* view = view_.Get();
    if (!view)
        return;
    // The source line is composed only when the screen goes from hidden to shown, which avoids
    // building the joined string every frame. A network name changed while the screen is up
    // therefore appears at the next opening.
    if (!view->activeSelf()) {
        view->SetActive(true);
        LocalUiLookup::SetText(source_, sdk.settings().networkName + " · local ad-mediation stand-in");
    }
    WriteValues(sdk);
    WriteUnits(sdk);
}

// Runs every frame while the debugger is closed; SetActive in LocalUiLookup skips a view that is
// already inactive or missing.
void LocalMediationDebugger::Hide() {
    LocalUiLookup::SetActive(view_.Get(), false);
}

void LocalMediationDebugger::WriteValues(const LocalAdMediationSdk& sdk) {
    // The same order as the labels' lines. The SDK key is a secret: only whether one was given.
    const IAdMediationSdk::Configuration configuration = sdk.GetConfiguration();
    // The nine lines appended below pair up with the nine lines of the "Labels" text in kTemplate,
    // so a row must be added, moved or removed in both places. With nothing initialised, no key
    // and no country code, the text starts "No\nMissing\n-".
    std::string& out = valuesBuffer_;
    out.clear();
    AppendLine(out, "{}", YesNo(sdk.IsInitialized()));
    AppendLine(out, "{}", sdk.HasSdkKey() ? "Given" : "Missing");
    // A dash marks an unknown country, where an empty string would leave the row blank.
    AppendLine(out, "{}", configuration.countryCode.empty() ? "-" : configuration.countryCode);
    AppendLine(out, "{}", IAdMediationSdk::ConsentDialogStateName(configuration.consentDialogState));
    AppendLine(out, "{}", YesNo(sdk.HasUserConsent()));
    AppendLine(out, "{}", YesNo(AnyBannerVisible(sdk)));
    AppendLine(out, "{}", sdk.LoadRequests());
    // Both counters share the single "Shows" row; splitting them over two lines would push "Chaos
    // mode" out of step with its label. Two interstitials and one rewarded ad read "2
    // interstitial, 1 rewarded".
    AppendLine(out, "{} interstitial, {} rewarded", sdk.InterstitialShows(), sdk.RewardedShows());
    AppendLine(out, "{}", OnOff(sdk.settings().chaos.enabled));
    LocalUiLookup::SetText(values_, out);
}

// Each unit adds exactly one line to each of the three buffers, which keeps the columns aligned. A
// rewarded unit "r1" followed by a visible banner "b1" gives the ids "r1\nb1" and the kinds
// "Rewarded\nBanner", with "visible" as the second state.
void LocalMediationDebugger::WriteUnits(const LocalAdMediationSdk& sdk) {
    idsBuffer_.clear();
    kindsBuffer_.clear();
    statesBuffer_.clear();
    // The key pairs a rewarded flag with the unit's id, so one id can be listed once as
    // interstitial and once as rewarded.
    for (const auto& [key, slot] : sdk.AdUnits()) {
        AppendLine(idsBuffer_, "{}", key.second);
        AppendLine(kindsBuffer_, "{}", key.first ? "Rewarded" : "Interstitial");
        AppendLine(statesBuffer_, "{}", LocalAdMediationSdk::SlotStateName(slot.state));
    }
    // Banners are kept apart from the other units and have no slot state, so their row shows
    // visibility instead.
    for (const auto& [id, banner] : sdk.Banners()) {
        AppendLine(idsBuffer_, "{}", id);
        AppendLine(kindsBuffer_, "Banner");
        AppendLine(statesBuffer_, "{}", banner.visible ? "visible" : "hidden");
    }
    // Only the id column carries the placeholder. The other two are still written, as empty text,
    // so rows from an earlier refill do not stay beside it.
    if (idsBuffer_.empty())
        idsBuffer_ = "None seen yet";
    LocalUiLookup::SetText(unitIds_, idsBuffer_);
    LocalUiLookup::SetText(unitKinds_, kindsBuffer_);
    LocalUiLookup::SetText(unitStates_, statesBuffer_);
}

// Build took the canvas's raycaster off the event system, so its hits arrive only through this
// call and at this object's priority. While the view is hidden no hits are added, and presses go
// on to whatever lies below.
void LocalMediationDebugger::Raycast(PointerEventData& e, std::vector<RaycastResult>& hits) {
    if (raycaster_ && Shown())
        raycaster_->Raycast(e, hits);
}

void LocalMediationDebugger::OnClickClose() {
    if (LocalAdMediationSdk* sdk = LocalAdScreen::Sdk())
        sdk->CloseMediationDebugger();
    Hide();
}

bool LocalMediationDebugger::Shown() const {
    const GameObject* view = view_.Get();
    // Unlike the activeSelf test in Show, this is also false when a parent object is inactive, so
    // a screen that is switched on but not visible takes no presses.
    return view && view->activeInHierarchy();
}

// This and the getters below return a reference to the live text, not a copy. A test that compares
// two moments has to copy the first value before the next Update.
const std::string& LocalMediationDebugger::TitleText() const {
    return LocalUiLookup::TextOf(title_);
}

const std::string& LocalMediationDebugger::LabelsText() const {
    return LocalUiLookup::TextOf(labels_);
}

// Reads the text component and not valuesBuffer_, so it reports what was actually put on screen.
// Hiding does not clear it: the last values remain readable.
const std::string& LocalMediationDebugger::ValuesText() const {
    return LocalUiLookup::TextOf(values_);
}

const std::string& LocalMediationDebugger::UnitIdsText() const {
    return LocalUiLookup::TextOf(unitIds_);
}

const std::string& LocalMediationDebugger::UnitKindsText() const {
    return LocalUiLookup::TextOf(unitKinds_);
}

const std::string& LocalMediationDebugger::UnitStatesText() const {
    return LocalUiLookup::TextOf(unitStates_);
}
