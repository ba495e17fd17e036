// The ad stand-in's diagnostics screen in the running game, reached through the debug menu's "mediation
// debugger" button by the pointer: it shows the SDK's state and the game's ad units, no text anywhere on
// screen holds any part of the SDK key, no press reaches the debug menu or the level under it, and
// its close button returns to the menu. A drawn run keeps pictures of it in portrait and landscape.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <stb/stb_image.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fighters/AdditiveDebugMenu.h"
#include "fighters/Player.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/render/SdlGlWindow.h"
#include "platform/sdk/LocalAdMediationSdk.h"
#include "platform/sdk/LocalAdScreen.h"
#include "platform/sdk/LocalMediationDebugger.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "services/AdKeys.h"
#include "services/DebugMenuBase.h"
#include "services/ScalabilityAdWrapper.h"
#include "services/SystemService.h"
#include "support/Screenshot.h"
#include "support/ScriptedGameTest.h"

namespace {

class MediationDebuggerFlowTest : public ScriptedGameTest {
protected:
    // Stands in for the game's key while the screen is up, so any piece of it on screen is recognised.
    static constexpr const char* kRecognisableKey = "K3Y-7f3a9c21d4e8b650-ZQXW-5ecret";

    void SetUp() override {
        ScriptedGameTest::SetUp();
        PlayerPrefs::SetInt("levelIndex", 0);
        PlayerPrefs::Save();
        host_.skipRewardOffers = true;
    }

    Oxnar::DebugMenuBase* Menu() { return main().systemService->DebugMenu(); }
    Button* KillButton() {
        AdditiveDebugMenu* panel = Menu() ? Menu()->GetComponent<AdditiveDebugMenu>() : nullptr;
        return panel ? panel->killEnemyButton : nullptr;
    }
    LocalMediationDebugger* Debugger() {
        LocalAdScreen* screen = host_.sceneRoot()->GetComponentInChildren<LocalAdScreen>(true);
        return screen ? screen->Debugger() : nullptr;
    }
    const Oxnar::AdKeys& Keys() {
        return *host_.sceneRoot()->GetComponentInChildren<Oxnar::ScalabilityAdWrapper>(true)->adKeys;
    }
    // A missing element is tapped off the screen, where nothing takes the tap.
    void TapOn(std::function<Component*()> element) {
        Tap([element] {
            Component* c = element();
            return c ? CentreOf(*c->GetComponent<RectTransform>()) : Vec2{-100.0f, -100.0f};
        });
    }
    // Waits for a level being drawn with the advertisements loaded, opens the debug menu and presses its
    // "mediation debugger" button.
    void OpenThroughTheDebugMenu() {
        WaitFor([this] {
            LocalAdScreen* screen = host_.sceneRoot()->GetComponentInChildren<LocalAdScreen>(true);
            LocalAdMediationSdk* sdk = screen ? LocalAdScreen::Sdk() : nullptr;
            return main().state() == Main::State::Drawing && Fighter(1) && sdk &&
                   sdk->IsInterstitialReady(Keys().InterstitialAdUnitId());
        });
        Do([this] {
            LocalAdScreen::Sdk()->SetSdkKey(kRecognisableKey);
            main().systemService->ShowDebugMenu();
        });
        WaitFor([this] { return Menu() && Menu()->Visible(); });
        TapOn([this] { return Menu()->mediationDebuggerButton; });
    }
    // Every text of the scenes loaded, shown or not.
    std::vector<Text*> AllTexts() {
        std::vector<GameObject*> roots;
        for (int i = 0; i < SceneManager::sceneCount(); ++i)
            SceneManager::GetSceneAt(i)->GetRootGameObjects(roots);
        std::vector<Text*> texts;
        for (GameObject* root : roots)
            root->GetComponentsInChildren<Text>(texts, true);
        return texts;
    }
    // Pieces of the key found in any text, as "piece in 'text'".
    std::vector<std::string> KeyPiecesOnScreen(const std::string& key, size_t kPiece) {
        std::vector<std::string> found;
        for (const Text* text : AllTexts()) {
            for (size_t i = 0; i + kPiece <= key.size(); ++i) {
                if (text->text.find(key.substr(i, kPiece)) != std::string::npos)
                    found.push_back(key.substr(i, kPiece) + " in '" + text->text + "'");
            }
        }
        return found;
    }
};

TEST_F(MediationDebuggerFlowTest, TheDebugMenuButtonOpensItAboveTheMenuAndItsCloseButtonReturnsToIt) {
    struct Seen {
        bool shown = false;
        std::string title, values, unitIds, key;
        size_t texts = 0;
        std::vector<std::string> keyPieces;
        bool shippedKeyShown = true;
        bool enemyAliveUnderIt = false, toggleUntouched = false, stillShownAfterTaps = false;
        bool closed = false, sdkClosed = false, menuStillUp = false;
    } seen;
    OpenThroughTheDebugMenu();
    Do([&] {
        LocalMediationDebugger* debugger = Debugger();
        seen.shown = debugger && debugger->Shown();
        if (!seen.shown)
            return;
        seen.title = debugger->TitleText();
        seen.values = debugger->ValuesText();
        seen.unitIds = debugger->UnitIdsText();
        seen.key = Keys().MediationSdkKey();
        seen.texts = AllTexts().size();
        seen.keyPieces = KeyPiecesOnScreen(kRecognisableKey, 6);
        seen.shippedKeyShown = !KeyPiecesOnScreen(seen.key, seen.key.size()).empty();
    });
    // The menu's controls lie under the screen: pressing them does nothing.
    TapOn([this] { return KillButton(); });
    TapOn([this] { return Menu()->fpsToggle; });
    Do([&] {
        seen.enemyAliveUnderIt = Fighter(1) && !Fighter(1)->Dead();
        seen.toggleUntouched = Menu()->fpsToggle && !Menu()->fpsToggle->isOn();
        seen.stillShownAfterTaps = Debugger()->Shown();
    });
    TapOn([this] { return Debugger()->CloseButton(); });
    Do([&] {
        seen.closed = !Debugger()->Shown();
        seen.sdkClosed = !LocalAdScreen::Sdk()->MediationDebuggerOpen();
        seen.menuStillUp = Menu()->Visible();
    });
    Do([] { App::Current()->RequestQuit(); });

    Run(3000, std::make_unique<NullWindow>());

    ASSERT_EQ(next_, steps_.size()) << "the script stopped at step " << next_;
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.title, "Mediation debugger");
    // Initialised, a key given, the US without consent rules, the game's banner up, no show yet, no chaos.
    EXPECT_EQ(seen.values.rfind("Yes\nGiven\nUS\nDoesNotApply\n", 0), 0u) << seen.values;
    EXPECT_NE(seen.values.find("\n0 interstitial, 0 rewarded\nOff"), std::string::npos) << seen.values;
    for (const std::string& id :
         {Keys().InterstitialAdUnitId(), Keys().RewardedAdUnitId(), Keys().BannerAdUnitId()})
        EXPECT_NE(seen.unitIds.find(id), std::string::npos) << id << " in " << seen.unitIds;
    ASSERT_GE(seen.key.size(), 6u) << "the game ships a mediation key";
    EXPECT_GT(seen.texts, 20u);
    EXPECT_TRUE(seen.keyPieces.empty()) << seen.keyPieces.front();
    EXPECT_FALSE(seen.shippedKeyShown);
    EXPECT_TRUE(seen.enemyAliveUnderIt);
    EXPECT_TRUE(seen.toggleUntouched);
    EXPECT_TRUE(seen.stillShownAfterTaps);
    EXPECT_TRUE(seen.closed);
    EXPECT_TRUE(seen.sdkClosed);
    EXPECT_TRUE(seen.menuStillUp);
}

// The open screen as a developer sees it, over the debug menu. The pictures go to $STROKEBLADE_SCREENS_DIR
// when it is set.
class MediationDebuggerPictureTest : public MediationDebuggerFlowTest,
                                     public ::testing::WithParamInterface<std::pair<int, int>> {
protected:
    static std::array<float, 3> MeanAround(const std::string& path, Vec2 at, int radius) {
        return MeanColourAround(path, at.x, at.y, radius);
    }

    TempDir pictures_;
};

TEST_P(MediationDebuggerPictureTest, DrawsTheOpenScreenOverTheDebugMenu) {
    const int width = GetParam().first, height = GetParam().second;  // plain variables: lambdas capture them
    std::string shot;
    Vec2 closeAt{}, killAt{};
    OpenThroughTheDebugMenu();
    Wait(5);
    Do([&] {
        if (!Debugger() || !Debugger()->Shown() || !KillButton()) {
            App::Current()->RequestQuit();  // no picture: the test says so below
            return;
        }
        closeAt = CentreOf(*Debugger()->CloseButton()->GetComponent<RectTransform>());
        killAt = CentreOf(*KillButton()->GetComponent<RectTransform>());
        const char* dir = std::getenv("STROKEBLADE_SCREENS_DIR");
        const std::filesystem::path base = dir ? std::filesystem::path(dir) : pictures_.path();
        std::filesystem::create_directories(base);
        const std::string path = (base / fmt::format("mediation_debugger_{}x{}.png", width, height)).string();
        if (App::Current()->window().Screenshot(path))
            shot = path;
        App::Current()->RequestQuit();
    });

    SdlGlWindow::Options windowOptions;
    windowOptions.offscreenWhenNoDisplay = true;
    Run(3000, std::make_unique<SdlGlWindow>(windowOptions), width, height);

    ASSERT_EQ(next_, steps_.size()) << "the script stopped at step " << next_;
    ASSERT_FALSE(shot.empty());
    const auto kill = MeanAround(shot, killAt, 4);
    EXPECT_LT(kill[0] + kill[1] + kill[2], 0.7f)
        << "the red kill button is covered by the dark panel: " << shot;
    const auto close = MeanAround(shot, closeAt + Vec2{-70.0f, 0.0f}, 2);  // beside the label
    EXPECT_GT(close[0] + close[1] + close[2], 2.4f) << "the close button is light: " << shot;
}

INSTANTIATE_TEST_SUITE_P(PortraitAndLandscape, MediationDebuggerPictureTest,
                         ::testing::Values(std::make_pair(540, 960), std::make_pair(960, 540)));

}  // namespace
