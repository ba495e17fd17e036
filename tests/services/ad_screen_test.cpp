// The local ad stand-in's advertisement screen driven through the pointer dispatch: the countdown, then the
// close button, the reward only for an advertisement watched to the end, no press reaching the game while
// the screen is up, the banner, who closes advertisements in windowed and headless runs, and the ad
// service's emergency button above a stuck advertisement.
#include <gtest/gtest.h>

#include <memory>
#include <string>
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

using Oxnar::AdKeys;
using Oxnar::AdKeysManual;
using Oxnar::HyperCasual::AdService;

namespace {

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
    obj->SetActive(true);
    if (Canvas* c = element.GetComponentInParent<Canvas>())
        c->UpdateLayout();
    const RectTransform* r = element.GetComponent<RectTransform>();
    Vec3 corners[4];
    r->GetWorldCorners(corners);
    obj->SetActive(active);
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
    void TearDown() override {
        App::Routines().StopAll();
        SceneManager::Reset();
        EventSystem::Current().Reset();
        SdkRegistry::Reset();
    }

    void Frame() {
        Time::AdvanceFrame(kDt);
        EventSystem::Current().Process(down_, pos_);
        sdk->Poll(kDt);
        screen->Update();
        if (service)
            service->ManualUpdate();
        App::Routines().Step(kDt);
    }
    void Frames(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / kDt + 0.5f); ++i)
            Frame();
    }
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
    AdService* service = nullptr;
    std::vector<std::string> callbacks;
    bool down_ = false;
    Vec2 pos_{};
};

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
    const Vec2 closeAt = CentreOf(*screen->CloseButton());
    while (!screen->CloseButtonShown() && sdk->CurrentAd()->secondsUp < 10.0f) {
        if (countdown.empty() || countdown.back() != screen->CountdownText())
            countdown.push_back(screen->CountdownText());
        Frame();
    }
    const std::string word = c.countdownWord;
    EXPECT_EQ(countdown, (std::vector<std::string>{word + " in 5", word + " in 4", word + " in 3",
                                                   word + " in 2", word + " in 1"}));
    ASSERT_TRUE(screen->CloseButtonShown());
    EXPECT_TRUE(screen->CountdownText().empty());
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
    EXPECT_EQ(screen->CountdownText(), "Reward in 2");
    EXPECT_EQ(receiver->presses, 0);
}

TEST_F(AdScreenTest, ARewardedAdvertisementClosedBeforeItsEndGrantsNoReward) {
    RecordCallbacks();
    ShowAd(true);
    Frames(2.0f);
    ASSERT_TRUE(sdk->Close());
    Frame();
    EXPECT_EQ(callbacks, std::vector<std::string>{"rewardedHidden"});
    EXPECT_FALSE(screen->ScreenShown());
}

TEST_F(AdScreenTest, NoPressReachesTheGameWhileTheScreenIsUp) {
    Tap({270, 480});
    ASSERT_EQ(receiver->presses, 1) << "without an advertisement the game takes the press";
    ShowAd(false);
    for (Vec2 at : {Vec2{270, 480}, Vec2{2, 2}, Vec2{538, 958}, Vec2{270, 20}, Vec2{500, 900}})
        Tap(at);
    EXPECT_EQ(receiver->presses, 1);
    Frames(5.0f);
    Tap(CentreOf(*screen->CloseButton()));
    EXPECT_EQ(receiver->presses, 1) << "the close button takes its own press";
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
    sdk = nullptr;
    Time::AdvanceFrame(kDt);
    screen->Update();
    EXPECT_FALSE(screen->ScreenShown());
    EXPECT_EQ(LocalAdScreen::Sdk(), nullptr);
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
    bool headless() const override { return false; }
};

// Creates an ad screen when the app starts and destroys it after the first frame.
class ScreenHost : public IGameHost {
public:
    bool Start() override {
        screen = GameObject::Create("AdScreen2")->AddComponent<LocalAdScreen>();
        screen->OnCreated();
        closesItselfWhileUp = LocalAdScreen::Sdk()->settings().autoClose;
        return true;
    }
    void Update(float) override {
        if (screen) {
            GameObject::Destroy(screen->gameObject());
            screen = nullptr;
        }
    }
    void FixedUpdate(float) override {}
    LocalAdScreen* screen = nullptr;
    bool closesItselfWhileUp = true;
};

struct RunCase {
    bool windowed;
    bool closesItselfWhileUp;
};

class AdScreenRunTest : public AdScreenTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(AdScreenRunTest, TheStandInClosesItselfOnlyWhereNobodyCanPress) {
    sdk->settings().autoClose = true;
    ScreenHost host;
    AppOptions options;
    options.frames = 2;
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
        canvas->sortingOrder = LocalAdScreen::kScreenSortingOrder + 500;
        canvas->referenceResolution = {720, 1280};
        canvas->matchWidthOrHeight = 0.5f;
        canvas->OnCreated();
        canvasObject->AddComponent<GraphicRaycaster>()->OnCreated();
        button = GameObject::Create("EmergencyNextButton", canvasObject->transform());
        RectTransform* r = button->AddComponent<RectTransform>();
        r->anchorMin = r->anchorMax = r->pivot = {1, 1};
        r->anchoredPosition = {-28, -30};
        r->sizeDelta = {190, 70};
        button->AddComponent<Image>();
        button->AddComponent<Button>()->OnCreated();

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
    const Vec2 at = CentreOf(*button->GetComponent<RectTransform>());
    Frames(4.5f);
    EXPECT_FALSE(button->activeSelf());
    Tap(at);
    EXPECT_TRUE(service->Playing()) << "before the button shows, the press lands on the ad screen";
    Frames(0.6f);
    ASSERT_TRUE(button->activeSelf());
    ASSERT_TRUE(screen->ScreenShown());

    Tap(at);
    EXPECT_FALSE(service->Playing());
    EXPECT_TRUE(service->LastAdShown());
    EXPECT_TRUE(ended);
    EXPECT_FALSE(button->activeSelf());
    EXPECT_EQ(receiver->presses, 0);
}

TEST_F(AdScreenEmergencyTest, AnAdvertisementWhoseClosingCallbackNeverComesIsLeftThroughTheButton) {
    StartInterstitial();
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
    EXPECT_TRUE(service->Playing());
    Tap(CentreOf(*button->GetComponent<RectTransform>()));
    EXPECT_FALSE(service->Playing());
    EXPECT_TRUE(ended);
}

}  // namespace
