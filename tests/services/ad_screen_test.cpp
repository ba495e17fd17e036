// The local ad stand-in's advertisement screen driven through the pointer dispatch: the countdown, then the
// close button, the reward only for an advertisement watched to the end, no press reaching the game while
// the screen is up, the banner, who closes advertisements in windowed and headless runs, and the ad
// service's emergency button above a stuck advertisement; the stand-in's diagnostics screen (mediation
// debugger) with its lines, no trace of the SDK key, above a debug menu's canvas, and its close button.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/App.h"
#include "platform/GameObject.h"
#include "platform/Routine.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/input/EventSystem.h"
#include "platform/sdk/LocalAdMediationSdk.h"
#include "platform/sdk/LocalAdScreen.h"
#include "platform/sdk/LocalConversionSdk.h"
#include "platform/sdk/LocalMediationDebugger.h"
#include "platform/sdk/LocalSocialSdk.h"
#include "platform/sdk/SdkRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/GraphicRaycaster.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiComponents.h"
#include "services/AdKeysManual.h"
#include "services/AdService.h"
#include "services/SystemService.h"

using Oxnar::AdKeys;
using Oxnar::AdKeysManual;
using Oxnar::HyperCasual::AdService;
using Oxnar::HyperCasual::SystemService;

namespace {

// One frame at 60 frames a second. The tests count time in these steps, so the frames a helper
// runs are part of an advertisement's time too.
constexpr float kDt = 1.0f / 60.0f;
const std::string kInterstitialId = "00000000000000a1";
const std::string kRewardedId = "00000000000000a2";
const std::string kBannerId = "00000000000000a3";

// Stands for the game controller behind the game's full-screen hit test, which sorts below every canvas:
// counts the presses it is handed.
struct GameReceiver : Component, IPointerDownHandler, IPointerUpHandler, IRaycaster {
    int presses = 0;
    void OnPointerDown(PointerEventData&) override { ++presses; }
    void OnPointerUp(PointerEventData&) override {}
    // Reports a hit wherever the pointer is, without looking at the position. A press that nothing
    // above takes therefore lands here, and an unchanged count shows that something above took it.
    void Raycast(PointerEventData&, std::vector<RaycastResult>& hits) override {
        RaycastResult hit;
        hit.gameObject = gameObject();
        hit.module = this;
        hits.push_back(hit);
    }
    int SortPriority() const override { return -1000; }
};

// The centre of an overlay element in screen pixels, also while it is hidden (laid out as if shown).
Vec2 CentreOf(const Component& element) {
    GameObject* obj = element.gameObject();
    const bool active = obj->activeSelf();
    // The element is switched on only for the measurement. The layout has to be updated before the
    // corners are read, and the earlier state is put back before returning, so no frame runs with
    // the element wrongly shown. Only its own flag is changed, not those of its parents.
    obj->SetActive(true);
    if (Canvas* c = element.GetComponentInParent<Canvas>())
        c->UpdateLayout();
    const RectTransform* r = element.GetComponent<RectTransform>();
    Vec3 corners[4];
    r->GetWorldCorners(corners);
    obj->SetActive(active);
    // Corners 0 and 2 lie diagonally opposite, so their mean is the centre.
    return {(corners[0].x + corners[2].x) * 0.5f, (corners[0].y + corners[2].y) * 0.5f};
}

// A scene with the game behind its full-screen hit test and the ad screen over it, on a stand-in that leaves
// closing to the player. Frames run as the app loop runs them: pointer dispatch, the SDK's poll, the screen,
// then the routines.
class AdScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        SceneManager::Reset();
        EventSystem::Current().Reset();
        App::Routines().StopAll();
        Time::Reset();
        Screen::Set(540, 960, 160.0f);
        RegisterUiComponents();
        SceneManager::SetActiveScene(SceneManager::CreateScene("AdScreenTest"));
        LocalAdMediationSdk::Settings settings;
        // With no delay the first Poll finishes the start-up, so a single Frame is enough before
        // loading.
        settings.initDelaySeconds = 0.0f;
        settings.loadLatencySeconds = 0.1f;
        settings.adSeconds = 5.0f;
        settings.autoClose = false;
        auto owned = std::make_unique<LocalAdMediationSdk>(settings);
        sdk = owned.get();
        SdkRegistry::SetAdMediation(std::move(owned));
        sdk->InitializeSdk();

        GameObject* game = GameObject::Create("Game");
        receiver = game->AddComponent<GameReceiver>();
        EventSystem::Current().AddRaycaster(receiver);

        screen = GameObject::Create("AdScreen")->AddComponent<LocalAdScreen>();
        screen->bannerAdUnitId = kBannerId;
        screen->OnCreated();
    }
    // Routines stop first, because they may hold references to the services and to members of the
    // test. The scene goes before the registry, so the ad screen is torn down while its SDK still
    // exists.
    void TearDown() override {
        App::Routines().StopAll();
        SceneManager::Reset();
        EventSystem::Current().Reset();
        SdkRegistry::Reset();
    }

    // The order matters. A press is handled before the poll, so closing an advertisement is known
    // to the SDK in the same frame, and the screen updates after the poll, so it draws this
    // frame's state. The pointer keeps its last position and button state from frame to frame. sdk
    // must not be null here; service may be.
    void Frame() {
        Time::AdvanceFrame(kDt);
        EventSystem::Current().Process(down_, pos_);
        sdk->Poll(kDt);
        screen->Update();
        if (service)
            service->ManualUpdate();
        App::Routines().Step(kDt);
    }
    // Rounds to the nearest whole frame, so 0.2 seconds is 12 frames and 2.5 seconds is 150.
    void Frames(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / kDt + 0.5f); ++i)
            Frame();
    }
    // Presses in one frame and releases in the next, so each tap also moves time on by two frames,
    // about 0.03 seconds.
    void Tap(Vec2 at) {
        pos_ = at;
        down_ = true;
        Frame();
        down_ = false;
        Frame();
    }
    // Loads one advertisement of the kind and puts it on screen.
    void ShowAd(bool rewarded) {
        const std::string& id = rewarded ? kRewardedId : kInterstitialId;
        Frame();  // initialised
        rewarded ? sdk->LoadRewardedAd(id) : sdk->LoadInterstitial(id);
        Frames(0.2f);
        ASSERT_TRUE(rewarded ? sdk->IsRewardedAdReady(id) : sdk->IsInterstitialReady(id));
        rewarded ? sdk->ShowRewardedAd(id) : sdk->ShowInterstitial(id);
        Frame();
    }
    // Records the SDK's closing callbacks in order.
    void RecordCallbacks() {
        IAdMediationSdk::Events& ev = sdk->events();
        ev.rewardedReceivedReward.Subscribe(
            [this](const std::string&, const IAdMediationSdk::Reward&, const IAdMediationSdk::AdInfo&) {
                callbacks.push_back("reward");
            });
        ev.rewardedHidden.Subscribe([this](const std::string&, const IAdMediationSdk::AdInfo&) {
            callbacks.push_back("rewardedHidden");
        });
        ev.interstitialHidden.Subscribe([this](const std::string&, const IAdMediationSdk::AdInfo&) {
            callbacks.push_back("interstitialHidden");
        });
    }

    LocalAdMediationSdk* sdk = nullptr;
    LocalAdScreen* screen = nullptr;
    GameReceiver* receiver = nullptr;
    // Null in the base fixture. Once a derived fixture sets it, Frame also drives the service's
    // ManualUpdate.
    AdService* service = nullptr;
    std::vector<std::string> callbacks;
    bool down_ = false;
    Vec2 pos_{};
};

// One advertisement kind with the texts the screen shows for it. countdownWord is the part before
// " in 5", and callbacksOnClose lists what RecordCallbacks must have collected, in order, after
// the close button is pressed.
struct KindCase {
    bool rewarded;
    const char* kindText;
    const char* countdownWord;
    std::vector<std::string> callbacksOnClose;
};

class AdScreenKindTest : public AdScreenTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(AdScreenKindTest, CountsDownThenTheCloseButtonClosesTheAdvertisement) {
    const KindCase& c = GetParam();
    RecordCallbacks();
    ShowAd(c.rewarded);
    ASSERT_TRUE(screen->ScreenShown());
    EXPECT_EQ(screen->TitleText(), "Advertisement");
    EXPECT_EQ(screen->KindText(), c.kindText);

    // The countdown shows whole seconds rounded up, and no close button, until the end.
    std::vector<std::string> countdown;
    // Measured while the button is still hidden, so the tap further down goes to a place known
    // before the button appears.
    const Vec2 closeAt = CentreOf(*screen->CloseButton());
    // The limit of 10 seconds, twice the advertisement's length, ends the loop if the button never
    // appears; the ASSERT after it then fails instead of the test hanging.
    while (!screen->CloseButtonShown() && sdk->CurrentAd()->secondsUp < 10.0f) {
        // Keeps a text only when it differs from the last one, which turns some 300 frames into
        // five entries. The first frame has already passed, leaving about 4.98 seconds, and that
        // still reads as 5 because of the rounding up.
        if (countdown.empty() || countdown.back() != screen->CountdownText())
            countdown.push_back(screen->CountdownText());
        Frame();
    }
    const std::string word = c.countdownWord;
    EXPECT_EQ(countdown, (std::vector<std::string>{word + " in 5", word + " in 4", word + " in 3",
                                                   word + " in 2", word + " in 1"}));
    ASSERT_TRUE(screen->CloseButtonShown());
    EXPECT_TRUE(screen->CountdownText().empty());
    // Even a rewarded advertisement watched to its end has reported nothing yet: the reward comes
    // with the closing, just before the hidden callback.
    EXPECT_TRUE(callbacks.empty());

    Tap(closeAt);
    EXPECT_EQ(sdk->CurrentAd(), nullptr);
    Frame();
    EXPECT_EQ(callbacks, c.callbacksOnClose);
    EXPECT_FALSE(screen->ScreenShown());
    EXPECT_FALSE(screen->CloseButtonShown());
}

INSTANTIATE_TEST_SUITE_P(
    RewardedAndInterstitial, AdScreenKindTest,
    ::testing::Values(KindCase{true, "Rewarded video", "Reward", {"reward", "rewardedHidden"}},
                      KindCase{false, "Interstitial", "Close", {"interstitialHidden"}}),
    [](const ::testing::TestParamInfo<KindCase>& info) {
        // The test framework needs a unique name of letters, digits or underscores for each case;
        // here it becomes the ending of the test's name, as in ".../Rewarded".
        return std::string(info.param.rewarded ? "Rewarded" : "Interstitial");
    });

TEST_F(AdScreenTest, APressWhereTheCloseButtonWillBeDoesNothingBeforeTheEnd) {
    RecordCallbacks();
    ShowAd(true);
    const Vec2 closeAt = CentreOf(*screen->CloseButton());
    Frames(2.0f);
    Tap(closeAt);
    Frames(1.0f);
    ASSERT_NE(sdk->CurrentAd(), nullptr);
    EXPECT_FALSE(sdk->CurrentAd()->watchedToEnd);
    EXPECT_TRUE(callbacks.empty());
    // One frame in ShowAd, 120, two for the tap and 60 more make 183 frames or 3.05 seconds. That
    // leaves 1.95, which is shown as 2, so the tap neither closed the advertisement nor disturbed
    // its countdown.
    EXPECT_EQ(screen->CountdownText(), "Reward in 2");
    EXPECT_EQ(receiver->presses, 0);
}

TEST_F(AdScreenTest, ARewardedAdvertisementClosedBeforeItsEndGrantsNoReward) {
    RecordCallbacks();
    ShowAd(true);
    Frames(2.0f);
    // Closed through the SDK, because the screen offers no button this early: about 2 of the 5
    // seconds have passed.
    ASSERT_TRUE(sdk->Close());
    Frame();
    EXPECT_EQ(callbacks, std::vector<std::string>{"rewardedHidden"});
    EXPECT_FALSE(screen->ScreenShown());
}

TEST_F(AdScreenTest, NoPressReachesTheGameWhileTheScreenIsUp) {
    // The control case: it shows that the receiver does count a tap at this spot, so the unchanged
    // count further down means something.
    Tap({270, 480});
    ASSERT_EQ(receiver->presses, 1) << "without an advertisement the game takes the press";
    ShowAd(false);
    // The middle, two opposite corners and two points near the edges, to catch a panel that leaves
    // a strip uncovered.
    for (Vec2 at : {Vec2{270, 480}, Vec2{2, 2}, Vec2{538, 958}, Vec2{270, 20}, Vec2{500, 900}})
        Tap(at);
    EXPECT_EQ(receiver->presses, 1);
    Frames(5.0f);
    Tap(CentreOf(*screen->CloseButton()));
    EXPECT_EQ(receiver->presses, 1) << "the close button takes its own press";
    // Gives the screen another update without the advertisement before the game is expected to
    // take presses again.
    Frame();
    Tap({270, 480});
    EXPECT_EQ(receiver->presses, 2);
}

TEST_F(AdScreenTest, TheScreenCoversTheWholeScreenWithAnOpaquePanel) {
    ShowAd(false);
    Image* panel = screen->Panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->raycastTarget);
    EXPECT_FLOAT_EQ(panel->color.a, 1.0f);
    // The corners are only meaningful after a layout pass. Corner 0 must then be the origin and
    // corner 2 the full 540 by 960 pixels, each within half a pixel.
    panel->GetComponentInParent<Canvas>()->UpdateLayout();
    Vec3 corners[4];
    panel->rectTransform()->GetWorldCorners(corners);
    EXPECT_NEAR(corners[0].x, 0.0f, 0.5f);
    EXPECT_NEAR(corners[0].y, 0.0f, 0.5f);
    EXPECT_NEAR(corners[2].x, 540.0f, 0.5f);
    EXPECT_NEAR(corners[2].y, 960.0f, 0.5f);
}

TEST_F(AdScreenTest, TheBannerShowsWhileTheStandInReportsItVisible) {
    Frame();
    EXPECT_FALSE(screen->BannerShown());
    sdk->CreateBanner(kBannerId, IAdMediationSdk::BannerPosition::BottomCenter);
    sdk->ShowBanner(kBannerId);
    Frame();
    EXPECT_TRUE(screen->BannerShown());
    sdk->HideBanner(kBannerId);
    Frame();
    EXPECT_FALSE(screen->BannerShown());

    screen->bannerAdUnitId.clear();
    sdk->ShowBanner(kBannerId);
    Frame();
    EXPECT_FALSE(screen->BannerShown()) << "no banner id, no banner";
}

// An ad-mediation SDK that is not the local stand-in: it has nothing for the screen to draw.
class OtherSdk : public IAdMediationSdk {
public:
    void SetSdkKey(const std::string&) override {}
    void InitializeSdk() override {}
    // Reports itself started, so the test does not depend on an SDK that is still waiting for its
    // start-up.
    bool IsInitialized() const override { return true; }
    Configuration GetConfiguration() const override { return {}; }
    bool HasUserConsent() const override { return true; }
    void SetHasUserConsent(bool) override {}
    void LoadInterstitial(const std::string&) override {}
    bool IsInterstitialReady(const std::string&) const override { return false; }
    void ShowInterstitial(const std::string&) override {}
    void LoadRewardedAd(const std::string&) override {}
    bool IsRewardedAdReady(const std::string&) const override { return false; }
    void ShowRewardedAd(const std::string&) override {}
    void CreateBanner(const std::string&, BannerPosition) override {}
    void SetBannerBackgroundColor(const std::string&, Color) override {}
    void ShowBanner(const std::string&) override {}
    void HideBanner(const std::string&) override {}
    void ShowMediationDebugger() override {}
    void Poll(float) override {}
};

TEST_F(AdScreenTest, WithAnotherSdkNothingIsDrawnAndTheGameKeepsItsInput) {
    ShowAd(false);
    ASSERT_TRUE(screen->ScreenShown());
    SdkRegistry::SetAdMediation(std::make_unique<OtherSdk>());
    // The registry now holds another SDK, so the old pointer must not be used again. Frame polls
    // through it, which is why the steps below are made by hand.
    sdk = nullptr;
    Time::AdvanceFrame(kDt);
    screen->Update();
    EXPECT_FALSE(screen->ScreenShown());
    EXPECT_EQ(LocalAdScreen::Sdk(), nullptr);
    // A press and its release go straight to the dispatch. The game's count rises to 1, so the
    // hidden screen no longer catches input.
    EventSystem::Current().Process(true, {270, 480});
    EventSystem::Current().Process(false, {270, 480});
    EXPECT_EQ(receiver->presses, 1);
}

// A window that a player looks at, for the app loop: nothing is drawn.
class PlayerWindow : public IWindow {
public:
    bool Open(int, int, const std::string&) override { return true; }
    void Poll(WindowEvents& events) override {
        events.width = 540;
        events.height = 960;
    }
    void Present() override {}
    bool Screenshot(const std::string&) override { return false; }
    int width() const override { return 540; }
    int height() const override { return 960; }
    // What sets this window apart for the test: it reports that someone can see it, so the ad
    // screen has to leave closing to the player.
    bool headless() const override { return false; }
};

// Creates an ad screen when the app starts and destroys it after the first frame.
class ScreenHost : public IGameHost {
public:
    bool Start() override {
        screen = GameObject::Create("AdScreen2")->AddComponent<LocalAdScreen>();
        screen->OnCreated();
        // Read after OnCreated and while the screen exists, because the screen changes the setting
        // only for its own lifetime.
        closesItselfWhileUp = LocalAdScreen::Sdk()->settings().autoClose;
        return true;
    }
    void Update(float) override {
        if (screen) {
            // The pointer is cleared along with the object, so the second frame does not destroy
            // it again.
            GameObject::Destroy(screen->gameObject());
            screen = nullptr;
        }
    }
    void FixedUpdate(float) override {}
    LocalAdScreen* screen = nullptr;
    // Starts as true, so the windowed case, which expects false, passes only if Start has really
    // read the setting.
    bool closesItselfWhileUp = true;
};

// windowed picks the window given to the app, and closesItselfWhileUp is the autoClose value
// expected while the screen exists: off with a player's window, on without one.
struct RunCase {
    bool windowed;
    bool closesItselfWhileUp;
};

class AdScreenRunTest : public AdScreenTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(AdScreenRunTest, TheStandInClosesItselfOnlyWhereNobodyCanPress) {
    // The fixture turned this off. It has to be on before the host makes its screen, so that both
    // the change and the return to the old value can be seen.
    sdk->settings().autoClose = true;
    ScreenHost host;
    AppOptions options;
    // Two frames: the host destroys its screen in the first, and the second runs without it.
    options.frames = 2;
    // Stays null for the headless case, which the app also accepts.
    std::unique_ptr<IWindow> window;
    if (GetParam().windowed)
        window = std::make_unique<PlayerWindow>();
    App app(options, std::move(window));
    ASSERT_EQ(app.Run(host), 0);
    EXPECT_EQ(host.closesItselfWhileUp, GetParam().closesItselfWhileUp);
    EXPECT_TRUE(sdk->settings().autoClose) << "the stand-in closes by itself again once the screen is gone";
}

INSTANTIATE_TEST_SUITE_P(WindowedAndHeadless, AdScreenRunTest,
                         ::testing::Values(RunCase{true, false}, RunCase{false, true}),
                         [](const ::testing::TestParamInfo<RunCase>& info) {
                             return std::string(info.param.windowed ? "Windowed" : "Headless");
                         });

// The ad service with its emergency button on a canvas above the ad screen, as the main scene has it.
class AdScreenEmergencyTest : public AdScreenTest {
protected:
    void SetUp() override {
        AdScreenTest::SetUp();
        GameObject* canvasObject = GameObject::Create("EmergencyCanvas");
        Canvas* canvas = canvasObject->AddComponent<Canvas>();
        // Has to lie above the ad screen's own order, or the opaque panel would take the presses
        // meant for the button.
        canvas->sortingOrder = LocalAdScreen::kScreenSortingOrder + 500;
        canvas->referenceResolution = {720, 1280};
        canvas->matchWidthOrHeight = 0.5f;
        canvas->OnCreated();
        canvasObject->AddComponent<GraphicRaycaster>()->OnCreated();
        button = GameObject::Create("EmergencyNextButton", canvasObject->transform());
        RectTransform* r = button->AddComponent<RectTransform>();
        // Anchored to the top right corner. The 540 by 960 screen is 0.75 of the reference size in
        // both directions, so the centre at (597, 1215) in reference units falls near pixel
        // (447.75, 911.25).
        r->anchorMin = r->anchorMax = r->pivot = {1, 1};
        r->anchoredPosition = {-28, -30};
        r->sizeDelta = {190, 70};
        button->AddComponent<Image>();
        button->AddComponent<Button>()->OnCreated();

        // Setting the base fixture's pointer also makes Frame call ManualUpdate from here on. The
        // button, the SDKs and the key factory are in place before CoStart runs, because the
        // service works with them from then on.
        service = GameObject::Create("AdService")->AddComponent<AdService>();
        service->emergencyNextButton = button;
        service->SetSdks(sdk, &conversion, &social);
        service->keysFactory = [] {
            return std::unique_ptr<AdKeys>(
                std::make_unique<AdKeysManual>("key", kInterstitialId, kRewardedId, kBannerId, ""));
        };
        App::Routines().Start(service->CoStart(nullptr, nullptr));
        Frames(2.5f);
        ASSERT_TRUE(service->InterstitialReady());
        ASSERT_FALSE(button->activeSelf()) << "hidden until an advertisement has been up for a while";
    }
    // Runs the interstitial show routine; ended tells when it has returned.
    void StartInterstitial() {
        // The lambda captures nothing and gets the service and the flag as parameters. The lambda
        // object is gone after this statement while its coroutine lives on, so captures would
        // dangle; the referenced members last until TearDown has stopped the routines.
        App::Routines().Start([](AdService& s, bool& done) -> Routine {
            co_await s.CoShowInterstitial();
            done = true;
        }(*service, ended));
        Frame();
        ASSERT_TRUE(service->Playing());
        ASSERT_TRUE(screen->ScreenShown());
    }

    LocalConversionSdk conversion{""};
    LocalSocialSdk social{""};
    GameObject* button = nullptr;
    bool ended = false;
};

TEST_F(AdScreenEmergencyTest, AfterFiveSecondsOfAStuckAdvertisementTheButtonAboveItEndsTheWait) {
    sdk->settings().adSeconds = 60.0f;  // the close button never comes in time
    StartInterstitial();
    // Measured while the button is hidden, so the same point can be tapped before and after it
    // appears.
    const Vec2 at = CentreOf(*button->GetComponent<RectTransform>());
    Frames(4.5f);
    EXPECT_FALSE(button->activeSelf());
    Tap(at);
    EXPECT_TRUE(service->Playing()) << "before the button shows, the press lands on the ad screen";
    // The show frame, 270 frames, the tap and these 36 add up to 309 frames or 5.15 seconds, just
    // past the five-second limit. At the check before the tap it was about 4.52.
    Frames(0.6f);
    ASSERT_TRUE(button->activeSelf());
    ASSERT_TRUE(screen->ScreenShown());

    Tap(at);
    EXPECT_FALSE(service->Playing());
    // Leaving through the button still counts as an advertisement that was shown.
    EXPECT_TRUE(service->LastAdShown());
    EXPECT_TRUE(ended);
    EXPECT_FALSE(button->activeSelf());
    EXPECT_EQ(receiver->presses, 0);
}

TEST_F(AdScreenEmergencyTest, AnAdvertisementWhoseClosingCallbackNeverComesIsLeftThroughTheButton) {
    StartInterstitial();
    // Long enough for both buttons: the advertisement's 5 seconds and the service's five-second
    // wait are over.
    Frames(5.5f);
    ASSERT_TRUE(screen->CloseButtonShown());
    ASSERT_TRUE(button->activeSelf());
    // The player closes the advertisement, but the SDK's hidden callback is lost on the way.
    for (int id = 1; id < 100; ++id)
        sdk->events().interstitialHidden.Unsubscribe(id);
    ASSERT_EQ(sdk->events().interstitialHidden.Count(), 0u);
    Tap(CentreOf(*screen->CloseButton()));
    Frames(1.0f);
    EXPECT_FALSE(screen->ScreenShown());
    // The screen is gone, yet the service still waits, because it relies on the callback and not
    // on the screen. Only the emergency button gets it out.
    EXPECT_TRUE(service->Playing());
    Tap(CentreOf(*button->GetComponent<RectTransform>()));
    EXPECT_FALSE(service->Playing());
    EXPECT_TRUE(ended);
}

// The stand-in's diagnostics screen, opened the way the debug menu's button opens it: through the system
// service and the ad service.
class MediationDebuggerTest : public AdScreenTest {
protected:
    static constexpr const char* kSecretKey = "SECRET-sdk-key-7f3a9c21d4e8b650";

    void SetUp() override {
        AdScreenTest::SetUp();
        // Kept in ads and not in the base fixture's service, so Frame does not call ManualUpdate
        // on it. These tests use the service only to pass the request on to the SDK.
        ads = GameObject::Create("AdService")->AddComponent<AdService>();
        ads->SetSdks(sdk, &conversion, &social);
        system.adService = ads;
    }
    void Open() {
        // The request goes from the system service through the ad service to the SDK, which only
        // marks the debugger as open. The Frame after it lets the screen see that and show it.
        system.ShowMediationDebugger();
        Frame();
    }
    // Looked up on each call, because one test replaces the whole ad screen.
    LocalMediationDebugger& Debugger() { return *screen->Debugger(); }
    // Each line of a text.
    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> lines;
        size_t start = 0;
        // The "<=" keeps the empty piece after a final line break, so "a\n" gives "a" and "", and
        // an empty text gives one empty line. std::min turns "not found" into the end of the text.
        // Columns can then be compared line by line without losing blanks.
        while (start <= text.size()) {
            const size_t end = std::min(text.find('\n', start), text.size());
            lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }
    // The value shown beside each label, in order.
    std::vector<std::pair<std::string, std::string>> Items() {
        const std::vector<std::string> labels = Lines(Debugger().LabelsText());
        const std::vector<std::string> values = Lines(Debugger().ValuesText());
        std::vector<std::pair<std::string, std::string>> items;
        for (size_t i = 0; i < labels.size(); ++i)
            items.emplace_back(labels[i], i < values.size() ? values[i] : "<missing>");
        EXPECT_EQ(labels.size(), values.size());
        return items;
    }
    // Reads the screen afresh on every call. An unknown label gives a text that names it, so the
    // failed comparison says which line was absent.
    std::string Value(const std::string& label) {
        for (const auto& [l, v] : Items()) {
            if (l == label)
                return v;
        }
        return "<no line " + label + ">";
    }
    // Every unit line as "id kind state".
    std::vector<std::string> Units() {
        const auto ids = Lines(Debugger().UnitIdsText());
        const auto kinds = Lines(Debugger().UnitKindsText());
        const auto states = Lines(Debugger().UnitStatesText());
        std::vector<std::string> units;
        for (size_t i = 0; i < ids.size(); ++i)
            units.push_back(ids[i] + " " + (i < kinds.size() ? kinds[i] : "?") + " " +
                            (i < states.size() ? states[i] : "?"));
        return units;
    }
    // A canvas of the debug menu's sorting order with a full-screen button, counting its clicks.
    void AddMenuCanvasBelow() {
        GameObject* canvasObject = GameObject::Create("MenuCanvas");
        Canvas* canvas = canvasObject->AddComponent<Canvas>();
        canvas->sortingOrder = 9000;
        canvas->referenceResolution = {720, 1280};
        canvas->OnCreated();
        canvasObject->AddComponent<GraphicRaycaster>()->OnCreated();
        GameObject* buttonObject = GameObject::Create("MenuButton", canvasObject->transform());
        RectTransform* r = buttonObject->AddComponent<RectTransform>();
        // Anchors from corner to corner with no extra size make the button fill the canvas, so a
        // tap anywhere counts unless something above takes it.
        r->anchorMin = {0, 0};
        r->anchorMax = {1, 1};
        r->sizeDelta = {0, 0};
        buttonObject->AddComponent<Image>();
        Button* button = buttonObject->AddComponent<Button>();
        button->OnCreated();
        button->AddListener([this] { ++menuClicks; });
    }

    LocalConversionSdk conversion{""};
    LocalSocialSdk social{""};
    AdService* ads = nullptr;
    SystemService system;
    int menuClicks = 0;
};

TEST_F(MediationDebuggerTest, OpensWithTheSdkStateAndFollowsItWhileUp) {
    sdk->SetSdkKey(kSecretKey);
    Frame();  // initialised
    sdk->LoadInterstitial(kInterstitialId);
    sdk->CreateBanner(kBannerId, IAdMediationSdk::BannerPosition::BottomCenter);
    sdk->ShowBanner(kBannerId);
    Frames(0.2f);
    // Requested after the interstitial's wait. Only this Frame and the one in Open pass before the
    // check, about 0.03 of the 0.1 second latency, so the unit is still loading when the debugger
    // opens.
    sdk->LoadRewardedAd(kRewardedId);
    Frame();
    ASSERT_FALSE(Debugger().Shown());

    Open();
    ASSERT_TRUE(sdk->MediationDebuggerOpen());
    ASSERT_TRUE(Debugger().Shown());
    EXPECT_EQ(Debugger().TitleText(), "Mediation debugger");
    using Item = std::pair<std::string, std::string>;
    EXPECT_EQ(Items(), (std::vector<Item>{{"SDK initialised", "Yes"},
                                          {"SDK key", "Given"},
                                          {"Country code", "US"},
                                          {"Consent dialog", "DoesNotApply"},
                                          {"Has user consent", "No"},
                                          {"Banner visible", "Yes"},
                                          {"Load requests", "2"},
                                          {"Shows", "0 interstitial, 0 rewarded"},
                                          {"Chaos mode", "Off"}}));
    EXPECT_EQ(Units(),
              (std::vector<std::string>{kInterstitialId + " Interstitial ready",
                                        kRewardedId + " Rewarded loading", kBannerId + " Banner visible"}));

    // Changes show while it is up: the rewarded load lands, the interstitial is shown and used up, the
    // banner hidden, consent given.
    Frames(0.2f);
    // Showing uses the loaded advertisement up, so its unit goes from ready to empty while the
    // rewarded one, now past its latency, turns ready.
    sdk->ShowInterstitial(kInterstitialId);
    sdk->HideBanner(kBannerId);
    sdk->SetHasUserConsent(true);
    Frame();
    EXPECT_EQ(Value("Shows"), "1 interstitial, 0 rewarded");
    EXPECT_EQ(Value("Banner visible"), "No");
    EXPECT_EQ(Value("Has user consent"), "Yes");
    EXPECT_EQ(Units(),
              (std::vector<std::string>{kInterstitialId + " Interstitial empty",
                                        kRewardedId + " Rewarded ready", kBannerId + " Banner hidden"}));
}

struct DebuggerStateCase {
    const char* name;
    bool initialise;
    std::function<void(LocalAdMediationSdk::Settings&)> configure;
    std::vector<std::pair<std::string, std::string>> expected;
};

class MediationDebuggerStateTest : public MediationDebuggerTest,
                                   public ::testing::WithParamInterface<DebuggerStateCase> {};

TEST_P(MediationDebuggerStateTest, ShowsWhatTheStandInReports) {
    LocalAdMediationSdk::Settings settings;
    settings.initDelaySeconds = 0.0f;
    // Runs after the zero delay is set, so a case may override that too.
    GetParam().configure(settings);
    auto owned = std::make_unique<LocalAdMediationSdk>(settings);
    sdk = owned.get();
    SdkRegistry::SetAdMediation(std::move(owned));
    ads->SetSdks(sdk, &conversion, &social);
    if (GetParam().initialise)
        sdk->InitializeSdk();
    Open();
    ASSERT_TRUE(Debugger().Shown());
    for (const auto& [label, value] : GetParam().expected)
        EXPECT_EQ(Value(label), value) << label;
}

INSTANTIATE_TEST_SUITE_P(States, MediationDebuggerStateTest,
                         ::testing::Values(
                             // Never initialised: the SDK reports no configuration and takes no loads.
                             DebuggerStateCase{"NotInitialisedWithoutKey",
                                               false,
                                               [](LocalAdMediationSdk::Settings&) {},
                                               {{"SDK initialised", "No"},
                                                {"SDK key", "Missing"},
                                                {"Country code", "-"},
                                                {"Consent dialog", "Unknown"},
                                                {"Load requests", "0"},
                                                {"Banner visible", "No"}}},
                             DebuggerStateCase{"ConsentRulesApplyInChaosMode",
                                               true,
                                               [](LocalAdMediationSdk::Settings& s) {
                                                   s.countryCode = "DE";
                                                   s.consentDialogState =
                                                       IAdMediationSdk::ConsentDialogState::Applies;
                                                   s.hasUserConsent = true;
                                                   s.chaos.enabled = true;
                                               },
                                               {{"SDK initialised", "Yes"},
                                                {"Country code", "DE"},
                                                {"Consent dialog", "Applies"},
                                                {"Has user consent", "Yes"},
                                                {"Chaos mode", "On"}}}),
                         [](const ::testing::TestParamInfo<DebuggerStateCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(MediationDebuggerTest, NoTextOnScreenHoldsAnyPartOfTheSdkKey) {
    sdk->SetSdkKey(kSecretKey);
    Frame();
    sdk->LoadInterstitial(kInterstitialId);
    Frames(0.2f);
    Open();
    ASSERT_TRUE(Debugger().Shown());
    std::vector<GameObject*> roots;
    // Starts from every root and includes inactive children, so hidden texts and those outside the
    // debugger are searched as well.
    SceneManager::ActiveScene()->GetRootGameObjects(roots);
    std::vector<Text*> texts;
    for (GameObject* root : roots)
        root->GetComponentsInChildren<Text>(texts, true);
    // Guards against a search that passes because it found hardly any texts.
    ASSERT_GT(texts.size(), 10u);
    const std::string key = kSecretKey;
    // A window of six characters slides along the key, so any six in a row of it would be found:
    // 31 characters give 26 pieces. Much shorter pieces would match ordinary words, such as "key"
    // in a label.
    constexpr size_t kPiece = 6;
    for (const Text* text : texts) {
        for (size_t i = 0; i + kPiece <= key.size(); ++i)
            EXPECT_EQ(text->text.find(key.substr(i, kPiece)), std::string::npos)
                << "'" << text->text << "' holds '" << key.substr(i, kPiece) << "'";
    }
}

TEST_F(MediationDebuggerTest, TakesEveryPressAboveADebugMenuAndItsCloseButtonClosesIt) {
    // A debug menu whose canvas was up before the ad screen: the diagnostics screen still comes first.
    GameObject::Destroy(screen->gameObject());
    AddMenuCanvasBelow();
    screen = GameObject::Create("AdScreen")->AddComponent<LocalAdScreen>();
    screen->OnCreated();
    Tap({270, 480});
    ASSERT_EQ(menuClicks, 1) << "without the diagnostics screen the menu takes the press";

    Open();
    ASSERT_TRUE(Debugger().Shown());
    for (Vec2 at : {Vec2{270, 480}, Vec2{2, 2}, Vec2{538, 958}, Vec2{270, 900}})
        Tap(at);
    // Still the one click from before, so neither the menu nor the game below it received any of
    // the four taps.
    EXPECT_EQ(menuClicks, 1);
    EXPECT_EQ(receiver->presses, 0);
    EXPECT_TRUE(Debugger().Shown());

    ASSERT_NE(Debugger().CloseButton(), nullptr);
    Tap(CentreOf(*Debugger().CloseButton()));
    EXPECT_FALSE(sdk->MediationDebuggerOpen());
    EXPECT_FALSE(Debugger().Shown());
    EXPECT_EQ(menuClicks, 1) << "the close button takes its own press";
    Tap({270, 480});
    EXPECT_EQ(menuClicks, 2);
}

TEST_F(MediationDebuggerTest, ClosedByTheSdkOrWithoutTheStandInItShowsNothing) {
    Open();
    ASSERT_TRUE(Debugger().Shown());
    sdk->CloseMediationDebugger();
    Frame();
    EXPECT_FALSE(Debugger().Shown());
    Open();
    ASSERT_TRUE(Debugger().Shown());
    Debugger().Update(nullptr);
    EXPECT_FALSE(Debugger().Shown());
}

}  // namespace
