// The debug menu bound to its template: the system service places it under the canvas once, the menu writes
// its texts into the template's labels, its switch and buttons reach the service, and it goes with the
// service. The template here is a small one of the same shape as the shipped menu.
#include <regex>

#include <gtest/gtest.h>

#include "FakeAnalyticsSdk.h"
#include "platform/App.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/PlayerPrefs.h"
#include "platform/Resources.h"
#include "platform/Scene.h"
#include "platform/Templates.h"
#include "platform/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/UiComponents.h"
#include "services/AdComponents.h"
#include "services/DebugMenuBase.h"
#include "services/FpsView.h"
#include "services/SystemService.h"
#include "support/TempDir.h"

using Oxnar::DebugMenuBase;
using Oxnar::HyperCasual::SystemService;

namespace {

// The menu's objects; the switch starts on, so the menu has to turn it off without a word.
constexpr const char* kMenuTemplate = R"({
  "name": "Menu",
  "components": [
    { "type": "RectTransform", "stretch": true },
    { "type": "DebugMenuBase", "visibleRoot": "Root", "versionsText": "Root/Versions",
      "resolutionText": "Root/Resolution", "testGroupText": "Root/Groups", "fpsToggle": "Root/Fps",
      "mediationDebuggerButton": "Root/Mediation", "closeButton": "Root/Close" }
  ],
  "children": [ { "name": "Root", "components": [ { "type": "RectTransform" } ], "children": [
    { "name": "Versions", "components": [ { "type": "RectTransform" }, { "type": "Text" } ] },
    { "name": "Resolution", "components": [ { "type": "RectTransform" }, { "type": "Text" } ] },
    { "name": "Groups", "components": [ { "type": "RectTransform" }, { "type": "Text" } ] },
    { "name": "Fps", "components": [ { "type": "RectTransform" }, { "type": "Image" },
                                     { "type": "Toggle", "isOn": true } ] },
    { "name": "Mediation", "components": [ { "type": "RectTransform" }, { "type": "Image" }, { "type": "Button" } ] },
    { "name": "Close", "components": [ { "type": "RectTransform" }, { "type": "Image" }, { "type": "Button" } ] }
  ] } ]
})";

// Gives each test a started service with a canvas, a template and saved preferences in temporary
// directories, and puts the shared platform state back afterwards.
class DebugMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterUiComponents();
        RegisterAdComponents();
        SceneManager::Reset();
        Templates::ClearCache();
        App::Routines().StopAll();
        Time::Reset();
        Screen::Set(720, 1280, 320);
        // Kept because the root is shared by the whole process; TearDown hands it back.
        previousRoot_ = Resources::Root();
        assets_.Write("Oxnar/Prefabs/DebugMenu.json", kMenuTemplate);
        assets_.Write("Oxnar/buildVersion.txt", "b1234");
        Resources::SetRoot(assets_.str());
        Application::SetPersistentDataPath(data_.str());
        PlayerPrefs::Open(data_.str());
        // Only three group values are saved, the first of them empty. The menu lists six groups,
        // so the tests expect text after 1 and 2 and nothing after 0, 3, 4 and 5.
        PlayerPrefs::SetString(
            SystemService::kSaveDataKey,
            R"({"testGroupAssigned":true,"testGroupValues":["","EquipOnGet_on","Instruction_off"]})");
        canvas_ = GameObject::Create("Canvas");
        service_ = std::make_unique<SystemService>();
        service_->SetAnalyticsSdk(std::make_unique<FakeAnalyticsSdk>());
        service_->canvasTransform = canvas_;
        service_->ManualStart({}, nullptr);
    }
    void TearDown() override {
        // The service goes first, while the canvas and the scene are still there, because its end
        // also takes down the menu that hangs under them.
        service_.reset();
        App::Routines().StopAll();
        SceneManager::Reset();
        Templates::ClearCache();
        Resources::SetRoot(previousRoot_);
        Screen::Set(540, 960, 160);
        Application::SetPersistentDataPath("");
    }
    // Clicks go through the pointer handler instead of calling the service, so the wiring between
    // control, menu and service is what gets tested.
    static void Click(Toggle* toggle) {
        PointerEventData e;
        toggle->OnPointerClick(e);
    }
    static void Click(Button* button) {
        PointerEventData e;
        button->OnPointerClick(e);
    }

    TempDir assets_;
    TempDir data_;
    std::string previousRoot_;
    // Not owned by the fixture, which never deletes it.
    GameObject* canvas_ = nullptr;
    std::unique_ptr<SystemService> service_;
};

TEST_F(DebugMenuTest, OpensOnceUnderTheCanvasWithItsTextsOnTheLabels) {
    service_->ShowDebugMenu();
    DebugMenuBase* menu = service_->DebugMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->gameObject()->parent(), canvas_);
    ASSERT_NE(menu->visibleRoot, nullptr);
    ASSERT_NE(menu->fpsToggle, nullptr);
    EXPECT_TRUE(menu->visibleRoot->activeInHierarchy());
    EXPECT_FALSE(menu->fpsToggle->isOn()) << "the switch starts off";

    EXPECT_EQ(menu->testGroupText->text, "0: \n1: EquipOnGet_on\n2: Instruction_off\n3: \n4: \n5: \n");
    const std::string version = Application::version();
    // The third line is the engine's: the libraries of the platform layer, not the application again.
    EXPECT_EQ(menu->versionsText->text,
              "app: " + version + "\nbuild: b1234\nStrokebladePlatform: " + Application::engineVersion() + "\n");
    // regex_match has to cover the whole string, so extra text before or after the two library
    // versions fails the check.
    EXPECT_TRUE(std::regex_match(Application::engineVersion(),
                                 std::regex(R"(SDL \d+\.\d+\.\d+, Bullet \d+\.\d\d)")))
        << Application::engineVersion();
    // The expected text is built from the service's own getters, so it holds whatever size the
    // service reports for the screen.
    EXPECT_EQ(menu->resolutionText->text, fmt::format("{} x {} dpi={}", service_->ScreenWidth(),
                                                      service_->ScreenHeight(), service_->ScreenDpi()));

    // Opening again shows the same menu.
    menu->OnClickClose();
    service_->ShowDebugMenu();
    EXPECT_EQ(service_->DebugMenu(), menu);
    EXPECT_TRUE(menu->visibleRoot->activeInHierarchy());
    std::vector<DebugMenuBase*> menus;
    // The same pointer alone wouldn't rule out a stray second menu, so the menus under the canvas
    // are counted too.
    canvas_->GetComponentsInChildren<DebugMenuBase>(menus, true);
    EXPECT_EQ(menus.size(), 1u);
}

// The template is instantiated by hand because ShowDebugMenu would hand back a menu that has
// already started, too late to attach a listener. The template's switch is on, so starting really
// changes it, and a count of zero shows that the change was silent.
TEST_F(DebugMenuTest, StartingTurnsTheSwitchOffWithoutTellingItsListeners) {
    GameObject* object = Templates::Instantiate("Oxnar/Prefabs/DebugMenu", canvas_->transform());
    DebugMenuBase* menu = object->GetComponent<DebugMenuBase>();
    ASSERT_NE(menu, nullptr);
    int heard = 0;
    menu->fpsToggle->AddListener([&heard](bool) { ++heard; });
    menu->ManualStart(service_.get());
    EXPECT_FALSE(menu->fpsToggle->isOn());
    EXPECT_EQ(heard, 0);
    EXPECT_FALSE(menu->visibleRoot->activeSelf()) << "started hidden";
    // No overlay exists either, so the service did not hear of the change.
    EXPECT_EQ(service_->FpsOverlay(), nullptr);
}

TEST_F(DebugMenuTest, TheSwitchAndButtonsReachTheService) {
    service_->ShowDebugMenu();
    DebugMenuBase* menu = service_->DebugMenu();
    ASSERT_NE(menu, nullptr);

    // The switch starts off, so the first click turns it on and the overlay appears. The second
    // click hides the overlay but leaves the object in place, which is why it can still be asked
    // whether it is visible.
    Click(menu->fpsToggle);
    ASSERT_NE(service_->FpsOverlay(), nullptr);
    EXPECT_TRUE(service_->FpsOverlay()->Visible());
    EXPECT_TRUE(menu->FpsToggleOn());
    Click(menu->fpsToggle);
    EXPECT_FALSE(service_->FpsOverlay()->Visible());

    LogCapture log;
    Click(menu->mediationDebuggerButton);
    EXPECT_TRUE(log.Contains("Show MediationDebugger"));

    Click(menu->closeButton);
    EXPECT_FALSE(menu->Visible());
    EXPECT_FALSE(menu->visibleRoot->activeSelf());
    // A hidden menu takes no clicks.
    Click(menu->fpsToggle);
    // After two clicks the switch is off, so a third one that got through would have shown the
    // overlay again.
    EXPECT_FALSE(service_->FpsOverlay()->Visible());
}

// The marker text shows whether the label was rewritten. Frame 63 is not a multiple of 64 and
// leaves it alone; frame 128 is twice 64 and refreshes it. The screen hasn't changed in between,
// so the refreshed text equals the first one.
TEST_F(DebugMenuTest, TheResolutionTextFollowsTheScreenEvery64Frames) {
    service_->ShowDebugMenu();
    DebugMenuBase* menu = service_->DebugMenu();
    const std::string before = menu->resolutionText->text;
    menu->resolutionText->text = "stale";
    menu->ManualUpdate(63);
    EXPECT_EQ(menu->resolutionText->text, "stale");
    menu->ManualUpdate(128);
    EXPECT_EQ(menu->resolutionText->text, before);
}

TEST_F(DebugMenuTest, GoesWithTheServiceAndFallsBackToABareMenuWithoutATemplate) {
    service_->ShowDebugMenu();
    // A Ref turns empty when its object is destroyed, so it can be tested after the service is
    // gone, where a raw pointer would dangle.
    Ref<DebugMenuBase> menu = service_->DebugMenu();
    service_.reset();
    EXPECT_FALSE(menu) << "the menu calls into the service, so it does not outlive it";

    // The second service needs the same setup as in SetUp, apart from a prefab path with no
    // template behind it. The preferences stay open, so the saved groups show up again below.
    service_ = std::make_unique<SystemService>();
    service_->SetAnalyticsSdk(std::make_unique<FakeAnalyticsSdk>());
    service_->canvasTransform = canvas_;
    service_->debugMenuPrefab = "Oxnar/Prefabs/NoSuchMenu";
    service_->ManualStart({}, nullptr);
    LogCapture log;
    service_->ShowDebugMenu();
    ASSERT_NE(service_->DebugMenu(), nullptr);
    // The warning names the missing path, and the menu is still created and visible.
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Oxnar/Prefabs/NoSuchMenu"));
    EXPECT_TRUE(service_->DebugMenu()->Visible());
    // The text is read through the accessor because no template label stands behind this menu.
    EXPECT_EQ(service_->DebugMenu()->TestGroupText(),
              "0: \n1: EquipOnGet_on\n2: Instruction_off\n3: \n4: \n5: \n");
    // With no template there is no switch to click, so the handler is called directly; it still
    // reaches the service and shows the overlay.
    service_->DebugMenu()->OnToggleFpsView(true);
    EXPECT_TRUE(service_->FpsOverlay()->Visible());
}

}  // namespace
