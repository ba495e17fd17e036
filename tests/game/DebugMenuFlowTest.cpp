// The debug menu in the running game, reached through the pointer dispatch: the shipped tap code opens it
// over a level, its texts are on its labels, the frame-rate switch shows and hides the overlay, close hides
// the menu, and the kill-enemy button ends the level in a win the usual way. A drawn run keeps pictures of
// the open menu in portrait and landscape.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "fighters/AdditiveDebugMenu.h"
#include "fighters/Level.h"
#include "fighters/Player.h"
#include "game/GameHost.h"
#include "game/Main.h"
#include "platform/App.h"
#include "platform/GameObject.h"
#include "platform/PlayerPrefs.h"
#include "platform/Resources.h"
#include "platform/Scene.h"
#include "platform/Templates.h"
#include "platform/Time.h"
#include "platform/input/EventSystem.h"
#include "platform/render/SdlGlWindow.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "services/DebugMenuBase.h"
#include "services/FpsView.h"
#include "services/HiddenCommand.h"
#include "services/SystemService.h"
#include "support/Screenshot.h"
#include "support/ScriptedGameTest.h"

namespace {

// The real game under a pointer script, on the first level where a tap as the hero's stroke draws.
class DebugMenuFlowTest : public ScriptedGameTest {
protected:
    void SetUp() override {
        ScriptedGameTest::SetUp();
        PlayerPrefs::SetInt("levelIndex", 0);
        PlayerPrefs::Save();
        host_.skipRewardOffers = true;
        host_.onLevelFinished = [this](Main&, bool win) { outcomes_.push_back(win); };
    }

    Oxnar::DebugMenuBase* Menu() { return main().systemService->DebugMenu(); }
    // The kill-enemy panel sits in the menu's template.
    Button* KillButton() {
        AdditiveDebugMenu* panel = Menu() ? Menu()->GetComponent<AdditiveDebugMenu>() : nullptr;
        return panel ? panel->killEnemyButton : nullptr;
    }
    // The frame-rate overlay's text on the main canvas.
    Text* OverlayText() {
        GameObject* canvas = main().systemService->canvasTransform;
        for (Transform* child : canvas ? canvas->transform()->children() : std::vector<Transform*>{}) {
            if (child->gameObject()->name == "FpsView")
                return child->gameObject()->GetComponentInChildren<Text>(true);
        }
        return nullptr;
    }
    static Vec2 CentreOf(const Component& element) {
        return ScriptedGameTest::CentreOf(*element.GetComponent<RectTransform>());
    }

    // A missing element is tapped off the screen, where nothing takes the tap.
    void TapOn(std::function<Component*()> element) {
        Tap([element] {
            Component* c = element();
            return c ? CentreOf(*c) : Vec2{-100.0f, -100.0f};
        });
    }
    // The shipped tap code, each digit tapped inside its ninth of the screen (keypad order from the bottom
    // left), a little above the ninth's middle so the bottom row misses the sword-select button.
    void EnterTapCode() {
        const std::string code = Oxnar::HiddenCommand::LoadPassword();
        ASSERT_FALSE(code.empty());
        for (char digit : code) {
            const int n = digit - '1';
            Tap([n] {
                return Vec2{
                    (static_cast<float>(n % 3) + 0.5f) * static_cast<float>(Screen::width()) / 3.0f,
                    (static_cast<float>(n / 3) + 0.65f) * static_cast<float>(Screen::height()) / 3.0f};
            });
        }
    }
    void WaitUntilDrawing() {
        WaitFor([this] { return main().state() == Main::State::Drawing && main().level() && Fighter(1); });
        Wait(20);
    }

    std::vector<bool> outcomes_;
};

TEST_F(DebugMenuFlowTest, TheTapCodeOpensTheMenuWhoseControlsWorkAndKillEnemyWinsTheLevel) {
    struct Seen {
        bool opened = false, rootShown = false;
        std::string versions, resolution, groups, expectedResolution, expectedGroups;
        bool toggleStartsOff = false, overlayOn = false, overlayOffAgain = false;
        std::string overlayText;
        bool closed = false, rootHiddenWhenClosed = false, reopenedSameMenu = false;
        bool enemyDeadAtOnce = false, heroAlive = false;
        int levelIndexBefore = -1;
    } seen;
    Oxnar::DebugMenuBase* firstMenu = nullptr;

    WaitUntilDrawing();
    Do([&] { seen.levelIndexBefore = main().levelIndex(); });
    EnterTapCode();
    Do([&] {
        Oxnar::DebugMenuBase* menu = Menu();
        firstMenu = menu;
        seen.opened = menu && menu->Visible();
        if (!seen.opened)
            return;
        seen.rootShown = menu->visibleRoot && menu->visibleRoot->activeInHierarchy();
        seen.versions = menu->versionsText ? menu->versionsText->text : "";
        seen.resolution = menu->resolutionText ? menu->resolutionText->text : "";
        seen.groups = menu->testGroupText ? menu->testGroupText->text : "";
        seen.expectedGroups = menu->TestGroupText();
        const auto& s = *main().systemService;
        seen.expectedResolution =
            fmt::format("{} x {} dpi={}", s.ScreenWidth(), s.ScreenHeight(), s.ScreenDpi());
        seen.toggleStartsOff = menu->fpsToggle && !menu->fpsToggle->isOn();
    });
    // The frame-rate switch: on shows the overlay on the canvas, off hides it.
    TapOn([this] { return Menu()->fpsToggle; });
    Wait(3);
    Do([&] {
        Text* text = OverlayText();
        Oxnar::FpsView* view = main().systemService->FpsOverlay();
        seen.overlayOn = view && view->Visible() && text && text->enabled && Menu()->fpsToggle->isOn();
        seen.overlayText = text ? text->text : "";
    });
    TapOn([this] { return Menu()->fpsToggle; });
    Wait(2);
    Do([&] {
        Text* text = OverlayText();
        seen.overlayOffAgain = text && !text->enabled && !main().systemService->FpsOverlay()->Visible();
    });
    TapOn([this] { return Menu()->closeButton; });
    Do([&] {
        seen.closed = !Menu()->Visible();
        seen.rootHiddenWhenClosed = !Menu()->visibleRoot->activeInHierarchy();
    });
    EnterTapCode();
    Do([&] { seen.reopenedSameMenu = Menu() == firstMenu && Menu()->Visible(); });
    TapOn([this] { return KillButton(); });
    Do([&] {
        seen.enemyDeadAtOnce = Fighter(1) && Fighter(1)->Dead();
        seen.heroAlive = Fighter(0) && !Fighter(0)->Dead();
    });
    WaitFor([this] { return !outcomes_.empty(); });
    // The menu stays open into the next level: killing before anything is drawn wins that one too.
    WaitUntilDrawing();
    TapOn([this] { return KillButton(); });
    WaitFor([this] { return outcomes_.size() >= 2; });
    Do([] { App::Current()->RequestQuit(); });

    Run(4000, std::make_unique<NullWindow>());

    ASSERT_EQ(next_, steps_.size()) << "the script stopped at step " << next_;
    ASSERT_TRUE(seen.opened);
    EXPECT_TRUE(seen.rootShown);
    EXPECT_EQ(seen.versions.rfind("app: " + Application::version() + "\nbuild: ", 0), 0u) << seen.versions;
    EXPECT_EQ(seen.resolution, seen.expectedResolution);
    EXPECT_EQ(seen.groups, seen.expectedGroups);
    // The game's groups: slots 0 and 3 to 5 are empty, 1 and 2 hold the values drawn at the first start.
    EXPECT_TRUE(std::regex_match(
        seen.groups, std::regex("0: \n1: EquipOnGet_(on|off)\n2: Instruction_(on|off)\n3: \n4: \n5: \n")))
        << seen.groups;
    EXPECT_TRUE(seen.toggleStartsOff);
    EXPECT_TRUE(seen.overlayOn);
    EXPECT_EQ(seen.overlayText.rfind("AVG: ", 0), 0u) << seen.overlayText;
    EXPECT_TRUE(seen.overlayOffAgain);
    EXPECT_TRUE(seen.closed);
    EXPECT_TRUE(seen.rootHiddenWhenClosed);
    EXPECT_TRUE(seen.reopenedSameMenu);
    EXPECT_TRUE(seen.enemyDeadAtOnce);
    EXPECT_TRUE(seen.heroAlive);
    ASSERT_EQ(outcomes_.size(), 2u);
    EXPECT_TRUE(outcomes_[0]) << "the level is won";
    EXPECT_TRUE(outcomes_[1]) << "killed while drawing, the next level is won as well";
    EXPECT_EQ(main().levelIndex(), seen.levelIndexBefore + 2);
}

// The open menu as a developer sees it over a level, with the frame-rate overlay on. The pictures go to
// $STROKEBLADE_SCREENS_DIR when it is set.
class DebugMenuPictureTest : public DebugMenuFlowTest,
                             public ::testing::WithParamInterface<std::pair<int, int>> {
protected:
    std::string ShotPath() {
        const char* dir = std::getenv("STROKEBLADE_SCREENS_DIR");
        std::filesystem::path base = dir ? std::filesystem::path(dir) : pictures_.path();
        std::filesystem::create_directories(base);
        return (base / fmt::format("debugmenu_{}x{}.png", Screen::width(), Screen::height())).string();
    }
    static std::array<float, 3> MeanAround(const std::string& path, Vec2 at, int radius) {
        return MeanColourAround(path, at.x, at.y, radius);
    }

    TempDir pictures_;
};

TEST_P(DebugMenuPictureTest, DrawsTheOpenMenuOverTheLevel) {
    auto [width, height] = GetParam();
    std::string shot;
    Vec2 killAt{}, closeAt{}, panelEdge{};
    WaitUntilDrawing();
    EnterTapCode();
    WaitFor([this] { return Menu() && Menu()->Visible(); });
    TapOn([this] { return Menu()->fpsToggle; });
    Wait(30);
    Do([&] {
        if (!KillButton() || !Menu()->closeButton || !Menu()->testGroupText) {
            App::Current()->RequestQuit();  // no picture: the test says so below
            return;
        }
        killAt = CentreOf(*KillButton());
        closeAt = CentreOf(*Menu()->closeButton);
        // Just inside the panel's left edge, level with the test groups.
        Vec3 corners[4];
        Menu()->testGroupText->GetComponent<RectTransform>()->GetWorldCorners(corners);
        panelEdge = {corners[0].x - 6.0f, (corners[0].y + corners[1].y) * 0.5f};
        const std::string path = ShotPath();
        if (App::Current()->window().Screenshot(path))
            shot = path;
        App::Current()->RequestQuit();
    });

    SdlGlWindow::Options windowOptions;
    windowOptions.offscreenWhenNoDisplay = true;
    Run(2000, std::make_unique<SdlGlWindow>(windowOptions), width, height);

    ASSERT_EQ(next_, steps_.size()) << "the script stopped at step " << next_;
    ASSERT_FALSE(shot.empty());
    const auto kill = MeanAround(shot, killAt, 4);
    EXPECT_GT(kill[0], kill[1] + 0.3f) << "the kill-enemy button is red: " << shot;
    const auto panel = MeanAround(shot, panelEdge, 2);
    EXPECT_LT(panel[0] + panel[1] + panel[2], 0.9f) << "the panel is dark: " << shot;
    const auto close = MeanAround(shot, closeAt + Vec2{-100.0f, 0.0f}, 2);
    EXPECT_LT(std::abs(close[0] - close[2]), 0.15f) << "the close button is grey: " << shot;
}

INSTANTIATE_TEST_SUITE_P(PortraitAndLandscape, DebugMenuPictureTest,
                         ::testing::Values(std::make_pair(540, 960), std::make_pair(960, 540)));

}  // namespace
