// The game's screens driven by a scripted pointer through the real main scene: the selection wheel opened
// from the overlay, turned, refused on a locked sword, a colour and a sword picked; a won level that offers
// the enemy's new sword, accepted and paid by a rewarded advertisement. A second run draws the screens and
// keeps pictures of them.
#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fighters/Crystal.h"
#include "fighters/Level.h"
#include "fighters/Player.h"
#include "fighters/Sword.h"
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
#include "platform/render/Camera.h"
#include "platform/render/SdlGlWindow.h"
#include "platform/sdk/LocalAdMediationSdk.h"
#include "platform/sdk/LocalAdScreen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "sound/SoundManager.h"
#include "support/ScriptedGameTest.h"
#include "support/TempDir.h"
#include "ui/ColorSelectionItem.h"
#include "ui/DownButton.h"
#include "ui/MainUi.h"
#include "ui/NewSwordUi.h"
#include "ui/RewardButton.h"
#include "ui/SwordSelection.h"
#include "ui/SwordSelectionItem.h"

namespace {

constexpr const char* kSaveWithKatanaAndGreen =
    R"({"usingSwordName":"DefaultSword","usingBladeMaterialName":"BlueBlade","usingHelmetName":"",)"
    R"("unlockedSwordNames":["DefaultSword","Katana"],"unlockedBladeMaterialNames":["BlueBlade","GreenBlade"],)"
    R"("unlockedHelmetNames":[]})";

// The real game under a pointer script, from the third level with the katana and green unlocked.
class ScreensFlowTest : public ScriptedGameTest {
protected:
    void SetUp() override {
        ScriptedGameTest::SetUp();
        PlayerPrefs::SetString("saveData", kSaveWithKatanaAndGreen);
        PlayerPrefs::SetInt("levelIndex", 2);  // the enemy carries a dagger in red
        PlayerPrefs::Save();
    }

    NewSwordUi* RewardScreen() { return main().gameObject()->GetComponentInChildren<NewSwordUi>(); }
    LocalAdScreen* AdScreen() { return host_.sceneRoot()->GetComponentInChildren<LocalAdScreen>(true); }
    // The middle of the stand-in's banner, in pixels (none shown: off the screen).
    Vec2 BannerCentre() {
        LocalAdScreen* ads = AdScreen();
        Image* bar = ads && ads->BannerShown() ? ads->BannerImage() : nullptr;
        return bar ? CentreOf(*bar->rectTransform()) : Vec2{-100.0f, -100.0f};
    }
    int BannerClicks() {
        LocalAdScreen* ads = AdScreen();
        LocalAdMediationSdk* sdk = LocalAdScreen::Sdk();
        const LocalAdMediationSdk::Banner* b = ads && sdk ? sdk->FindBanner(ads->bannerAdUnitId) : nullptr;
        return b ? b->clicks : -1;
    }
    // Whether a sound channel is busy with the clip.
    static bool SoundRequested(const std::string& clip) {
        Oxnar::SoundManager* sound = Oxnar::SoundManager::Instance();
        for (int i = 0; sound && i < sound->SeChannelCount(); ++i) {
            if (sound->SeChannel(i)->Busy() && sound->SeChannel(i)->ClipName() == clip)
                return true;
        }
        return false;
    }
    // The debug kill takes the enemy before anything is drawn, which wins the level whatever the duel's
    // balance.
    void WinByDebugKill() {
        Do([this] { Fighter(1)->DebugKill(); });
    }
    static std::string HeldSwordName(Player* p) {
        Sword* s = p ? p->gameObject()->GetComponentInChildren<Sword>() : nullptr;
        return s ? s->gameObject()->name : "";
    }

    // Where the camera sees an element of a world canvas, in pixels (laid out first: headless runs lay
    // canvases out only when they are hit-tested).
    Vec2 ScreenPointOf(const Component& element) {
        if (Canvas* c = element.GetComponentInParent<Canvas>())
            c->UpdateLayout();
        Vec3 p = main().camera->WorldToScreenPoint(element.transform()->position());
        return {p.x, p.y};
    }
    static bool OnScreen(Vec2 p) {
        return p.x > 30 && p.x < Screen::width() - 30 && p.y > 30 && p.y < Screen::height() - 30;
    }

    void OpenWheel() {
        WaitFor([this] {
            return main().state() == Main::State::Drawing && main().level() && main().mainUi->Shown() &&
                   main().mainUi->SwordSelectButtonShown() && frame_ > 20;
        });
        Tap([this] { return CentreOf(*main().mainUi->swordSelectButton->GetRectTransform()); });
    }
    SwordSelectionItem* Item(const std::string& name) {
        SwordSelection* s = main().swordSelection();
        for (SwordSelectionItem* item : s ? s->items : std::vector<SwordSelectionItem*>{}) {
            if (item->SwordName() == name)
                return item;
        }
        return nullptr;
    }
    ColorSelectionItem* Color(const std::string& name) {
        SwordSelection* s = main().swordSelection();
        for (ColorSelectionItem* item : s ? s->colorItems : std::vector<ColorSelectionItem*>{}) {
            if (item->BladeMaterialName() == name)
                return item;
        }
        return nullptr;
    }
    // The angle at which the named sword stands on the wheel (0: in the middle).
    float WheelAngleOf(const std::string& name) {
        SwordSelection* s = main().swordSelection();
        for (size_t i = 0; s && i < s->items.size(); ++i) {
            if (s->items[i]->SwordName() == name)
                return s->AngleRange() - static_cast<float>(i) * s->stepAngle + s->Rotation();
        }
        return 0.0f;
    }
    // Holds a cursor until the named sword stands in the middle and the wheel is nearly still.
    void BringToMiddle(const std::string& name) {
        steps_.push_back([this, name] {
            SwordSelection* s = main().swordSelection();
            if (!s)
                return true;
            float angle = WheelAngleOf(name);
            if (std::abs(angle) < 1.5f) {
                down_ = false;
                return std::abs(s->RotationSpeed()) < 1.0f;
            }
            // The left cursor turns the wheel towards positive angles.
            DownButton* cursor = angle < 0.0f ? s->leftCursor : s->rightCursor;
            Vec2 at = ScreenPointOf(*cursor);
            if (down_ && (at - pos_).SqrMagnitude() > 1.0f) {
                down_ = false;  // release first, then press the other cursor
                return false;
            }
            pos_ = at;
            down_ = true;
            return false;
        });
        Wait(2);
    }
};

TEST_F(ScreensFlowTest, WheelPicksAndSavesThenAWonLevelOffersTheEnemySwordForARewardedAd) {
    LogCapture log;
    float rotationBeforeDrag = 0.0f, speedAfterDrag = 0.0f;
    bool lockedPickRefused = false, colourKeptOpen = false, heroReequippedAtOnce = false;
    std::string savedAfterPick, heroSwordAfterPick;
    bool rewardScreenSeen = false, physicsPausedDuringReward = false;
    std::string offeredSword;

    OpenWheel();
    WaitFor([this] { return main().swordSelection() != nullptr; });
    Wait(3);
    Do([&] { rotationBeforeDrag = main().swordSelection()->Rotation(); });
    Drag({150, 520}, {390, 520}, 12);
    Do([&] { speedAfterDrag = main().swordSelection()->RotationSpeed(); });
    BringToMiddle("Greatsword");
    Tap([this] { return ScreenPointOf(*Item("Greatsword")->button); });
    Do([&] {
        lockedPickRefused = main().swordSelection() != nullptr &&
                            main().swordSelection()->SelectedSwordName().empty() &&
                            Item("Greatsword")->Locked();
    });
    Tap([this] { return ScreenPointOf(*Color("GreenBlade")->button); });
    Do([&] {
        colourKeptOpen = main().swordSelection() != nullptr &&
                         main().swordSelection()->SelectedBladeMaterialName() == "GreenBlade";
    });
    BringToMiddle("Katana");
    Tap([this] { return ScreenPointOf(*Item("Katana")->button); });
    Do([&] {
        heroSwordAfterPick = HeldSwordName(Fighter(0));
        heroReequippedAtOnce = main().swordSelection() == nullptr;
        savedAfterPick = PlayerPrefs::GetString("saveData", "");
    });
    // Draw a stroke and win: the enemy falls as soon as play begins.
    Wait(5);
    Drag({150, 300}, {400, 600}, 10);
    WaitFor([this] { return main().state() == Main::State::Playing; });
    Do([this] { Fighter(1)->DebugKill(); });
    WaitFor([&] {
        NewSwordUi* screen = RewardScreen();
        if (!screen || !screen->acceptButton)
            return false;
        rewardScreenSeen = true;
        physicsPausedDuringReward = main().physicsPaused();
        offeredSword = HeldSwordName(nullptr);
        if (Sword* s = screen->ShownSword())
            offeredSword = s->gameObject()->name;
        return !screen->acceptButton->Loading();
    });
    std::string offerName;
    Do([&] { offerName = RewardScreen()->itemNameText ? RewardScreen()->itemNameText->text : ""; });
    Drag({200, 600}, {330, 640}, 6);  // spin the item a little
    Tap([this] { return ScreenPointOf(*RewardScreen()->acceptButton); });
    bool unlockHeard = false;
    std::string unlockedCaption;
    WaitFor([&] {
        NewSwordUi* screen = RewardScreen();
        if (screen && screen->Gotten() && SoundRequested("ui_reward_unlock_01")) {
            unlockHeard = true;
            unlockedCaption = screen->captionText ? screen->captionText->text : "";
        }
        return unlockHeard || main().levelsFinished() >= 1;
    });
    bool interstitialChecked = true;
    WaitFor([this] { return main().levelsFinished() >= 1 && RewardScreen() == nullptr; });
    Wait(3);
    Do([&] {
        interstitialChecked = log.Contains("InterstitialTimer:");
        App::Current()->RequestQuit();
    });

    Run(3000, std::make_unique<NullWindow>());

    ASSERT_EQ(next_, steps_.size()) << "the script stopped at step " << next_;
    EXPECT_GT(speedAfterDrag, 0.0f) << "dragging to the right turns towards negative angles";
    (void)rotationBeforeDrag;
    EXPECT_TRUE(lockedPickRefused);
    EXPECT_TRUE(colourKeptOpen);
    EXPECT_TRUE(heroReequippedAtOnce);
    EXPECT_EQ(heroSwordAfterPick, "Katana");
    EXPECT_NE(savedAfterPick.find("\"usingSwordName\": \"Katana\""), std::string::npos) << savedAfterPick;
    EXPECT_NE(savedAfterPick.find("\"usingBladeMaterialName\": \"GreenBlade\""), std::string::npos)
        << savedAfterPick;

    EXPECT_TRUE(rewardScreenSeen);
    EXPECT_TRUE(physicsPausedDuringReward);
    EXPECT_EQ(offeredSword, "Dagger") << "the sword goes before the new colour";
    EXPECT_EQ(offerName, "NEW SWORD: DAGGER");
    EXPECT_TRUE(unlockHeard) << "the unlock sound plays when the reward is granted";
    EXPECT_EQ(unlockedCaption, "UNLOCKED!");
    EXPECT_TRUE(log.Contains("Rewarded Accepted"));
    EXPECT_TRUE(log.Contains("Rewarded Received."));
    EXPECT_TRUE(main().saveData().IsUnlockedSword("Dagger"));
    EXPECT_FALSE(main().saveData().IsUnlockedBladeMaterial("RedBlade"));
    bool equipOnGet = main().systemService->GetTestGroupBoolValue(main().abTestEntries()[1], false);
    EXPECT_EQ(main().saveData().UsingSwordName(), equipOnGet ? "Dagger" : "Katana");
    EXPECT_NE(PlayerPrefs::GetString("saveData", "").find("Dagger"), std::string::npos);
    EXPECT_FALSE(interstitialChecked) << "no interstitial check after a received reward";
    EXPECT_EQ(main().levelIndex(), 3);
    EXPECT_FALSE(main().physicsPaused());
    EXPECT_TRUE(main().mainUi->Shown());
}

TEST_F(ScreensFlowTest, AnUnchangedPickClosesWithoutSavingAndTheEnemyNeverKeepsTheHeroColour) {
    const std::string save =
        R"({"usingSwordName":"DefaultSword","usingBladeMaterialName":"BlueBlade","usingHelmetName":"",)"
        R"("unlockedSwordNames":["DefaultSword"],"unlockedBladeMaterialNames":["BlueBlade","RedBlade"],)"
        R"("unlockedHelmetNames":[]})";
    PlayerPrefs::SetString("saveData", save);
    std::string afterUnchangedPick;
    bool closed = false;
    std::string enemyBlade, heroBlade;
    OpenWheel();
    WaitFor([this] { return main().swordSelection() != nullptr; });
    Wait(3);
    Tap([this] { return ScreenPointOf(*Item("DefaultSword")->button); });
    Do([&] {
        closed = main().swordSelection() == nullptr && !main().physicsPaused() && main().mainUi->Shown();
        afterUnchangedPick = PlayerPrefs::GetString("saveData", "");
    });
    OpenWheel();
    WaitFor([this] { return main().swordSelection() != nullptr; });
    Wait(3);
    Tap([this] { return ScreenPointOf(*Color("RedBlade")->button); });
    BringToMiddle("DefaultSword");
    Tap([this] { return ScreenPointOf(*Item("DefaultSword")->button); });
    Do([&] {
        enemyBlade = Fighter(1)->BladeMaterial() ? Fighter(1)->BladeMaterial()->name : "";
        heroBlade = Fighter(0)->BladeMaterial() ? Fighter(0)->BladeMaterial()->name : "";
        App::Current()->RequestQuit();
    });

    Run(2000, std::make_unique<NullWindow>());

    ASSERT_EQ(next_, steps_.size()) << "the script stopped at step " << next_;
    EXPECT_TRUE(closed);
    EXPECT_EQ(afterUnchangedPick, save) << "nothing changed, nothing saved";
    EXPECT_EQ(heroBlade, "RedBlade");
    EXPECT_EQ(enemyBlade, "GreenBlade") << "the enemy's red goes to the second default";
    EXPECT_EQ(main().saveData().UsingBladeMaterialName(), "RedBlade");
    EXPECT_NE(PlayerPrefs::GetString("saveData", "").find("\"usingBladeMaterialName\": \"RedBlade\""),
              std::string::npos);
}

TEST_F(ScreensFlowTest, ANewColourAloneIsOfferedAsACrystalAndDecliningUnlocksNothing) {
    PlayerPrefs::SetInt("levelIndex", 0);  // the enemy carries the default sword in red
    LogCapture log;
    bool crystalShown = false;
    bool interstitialChecked = false;
    std::string offerName;
    Wait(30);
    Drag({150, 300}, {400, 600}, 10);
    WaitFor([this] { return main().state() == Main::State::Playing; });
    Do([this] { Fighter(1)->DebugKill(); });
    WaitFor([this] { return RewardScreen() != nullptr && RewardScreen()->declineButton; });
    Wait(5);
    Do([&] {
        NewSwordUi* screen = RewardScreen();
        crystalShown = screen->ShownSword() == nullptr && screen->crystal &&
                       screen->crystal->gameObject()->activeInHierarchy();
        offerName = screen->itemNameText ? screen->itemNameText->text : "";
    });
    Tap([this] { return ScreenPointOf(*RewardScreen()->declineButton); });
    WaitFor([this] { return main().levelsFinished() >= 1; });
    Do([&] {
        interstitialChecked = log.Contains("InterstitialTimer:");
        App::Current()->RequestQuit();
    });

    Run(2000, std::make_unique<NullWindow>());

    ASSERT_EQ(next_, steps_.size()) << "the script stopped at step " << next_;
    EXPECT_TRUE(log.Contains("BladeCrystal"));
    EXPECT_TRUE(crystalShown);
    EXPECT_EQ(offerName, "NEW COLOUR: RED");
    EXPECT_FALSE(log.Contains("Rewarded Accepted"));
    EXPECT_FALSE(main().saveData().IsUnlockedBladeMaterial("RedBlade"));
    EXPECT_TRUE(interstitialChecked) << "a declined offer leaves the interstitial check as usual";
    EXPECT_EQ(main().levelIndex(), 1);
}

// Input where it belongs: the stand-in's banner takes the taps on it (none starts the duel, none declines
// the reward offer under it), and the back key closes the wheel and the reward screen as declining would.
TEST_F(ScreensFlowTest, TheBannerTakesItsOwnTapsAndTheBackKeyClosesTheScreensAsDecliningWould) {
    PlayerPrefs::SetInt("levelIndex", 0);  // the enemy carries the default sword in red: a colour offer
    LogCapture log;
    bool stillDrawing = false, nothingSampled = false;
    int clicksAfterTap = 0;
    std::string saveBeforeWheel, saveAfterBack;
    bool wheelClosedByBack = false, colourKept = false;
    bool offerSurvivedBannerTap = false, declinedByBack = false;
    WaitFor([this] {
        return main().state() == Main::State::Drawing && main().level() && frame_ > 30 &&
               AdScreen() && AdScreen()->BannerShown();
    });
    Tap([this] { return BannerCentre(); });
    Wait(3);
    Do([&] {
        stillDrawing = main().state() == Main::State::Drawing;
        nothingSampled = main().locusDrawer->heroDrawnPoints().empty();
        clicksAfterTap = BannerClicks();
        saveBeforeWheel = PlayerPrefs::GetString("saveData", "");
    });
    OpenWheel();
    WaitFor([this] { return main().swordSelection() != nullptr; });
    Wait(3);
    Tap([this] { return ScreenPointOf(*Color("GreenBlade")->button); });
    Back();
    Do([&] {
        wheelClosedByBack = main().swordSelection() == nullptr && !main().physicsPaused() &&
                            main().mainUi->Shown();
        colourKept = main().saveData().UsingBladeMaterialName() == "BlueBlade";
        saveAfterBack = PlayerPrefs::GetString("saveData", "");
    });
    WinByDebugKill();
    WaitFor([this] { return RewardScreen() != nullptr && RewardScreen()->declineButton; });
    Wait(5);
    Tap([this] { return BannerCentre(); });
    Wait(5);
    Do([&] { offerSurvivedBannerTap = RewardScreen() != nullptr && !RewardScreen()->Declined(); });
    Back();
    WaitFor([this] { return main().levelsFinished() >= 1; });
    Do([&] {
        declinedByBack = RewardScreen() == nullptr;
        App::Current()->RequestQuit();
    });

    Run(3000, std::make_unique<NullWindow>());

    ASSERT_EQ(next_, steps_.size()) << "the script stopped at step " << next_;
    EXPECT_TRUE(stillDrawing) << "a tap on the banner does not start the duel";
    EXPECT_TRUE(nothingSampled) << "nor draws a stroke";
    EXPECT_EQ(clicksAfterTap, 1) << "the banner took the tap";
    EXPECT_TRUE(wheelClosedByBack);
    EXPECT_TRUE(colourKept) << "the back key picks nothing";
    EXPECT_EQ(saveAfterBack, saveBeforeWheel) << "and saves nothing";
    EXPECT_TRUE(offerSurvivedBannerTap) << "a tap on the banner does not decline the offer";
    EXPECT_TRUE(declinedByBack);
    EXPECT_FALSE(log.Contains("Rewarded Accepted"));
    EXPECT_FALSE(main().saveData().IsUnlockedBladeMaterial("RedBlade"));
    EXPECT_TRUE(log.Contains("InterstitialTimer:")) << "declined: the interstitial check runs as usual";
    EXPECT_EQ(main().levelIndex(), 1);
}

// The screens as a player sees them, in portrait and landscape: the drawing phase with the level number,
// the sword-select button and the instruction, the open wheel, the level-complete picture, the reward
// screen and the black frame. The pictures go to $STROKEBLADE_SCREENS_DIR when it is set.
class ScreensPictureTest : public ScreensFlowTest, public ::testing::WithParamInterface<std::pair<int, int>> {
protected:
    std::string Shot(const std::string& name) {
        const char* dir = std::getenv("STROKEBLADE_SCREENS_DIR");
        std::filesystem::path base = dir ? std::filesystem::path(dir) : pictures_.path();
        std::filesystem::create_directories(base);
        return (base / (name + "_" + std::to_string(Screen::width()) + "x" +
                        std::to_string(Screen::height()) + ".png"))
            .string();
    }
    void TakeShot(const std::string& name) {
        Do([this, name] {
            std::string path = Shot(name);
            if (App::Current()->window().Screenshot(path))
                shots_.push_back(path);
        });
    }
    // The share of pixels in the picture's top band that are darker than the threshold.
    static float DarkShareAtTop(const std::string& path, int threshold) {
        int w = 0, h = 0, n = 0;
        unsigned char* px = stbi_load(path.c_str(), &w, &h, &n, 3);
        if (!px)
            return -1.0f;
        int dark = 0, all = 0;
        for (int y = 0; y < h / 20; ++y) {
            for (int x = 0; x < w; ++x, ++all) {
                const unsigned char* p = px + (static_cast<size_t>(y) * w + x) * 3;
                dark += (p[0] + p[1] + p[2]) / 3 < threshold ? 1 : 0;
            }
        }
        stbi_image_free(px);
        return all ? static_cast<float>(dark) / static_cast<float>(all) : -1.0f;
    }

    TempDir pictures_;
    std::vector<std::string> shots_;
};

TEST_P(ScreensPictureTest, DrawsEveryScreen) {
    auto [width, height] = GetParam();
    WaitFor([this] {
        return main().state() == Main::State::Drawing && main().level() && main().mainUi->Shown() &&
               frame_ > 30;
    });
    Do([this] { main().mainUi->ShowInstruction(); });
    Wait(20);
    TakeShot("drawing");
    OpenWheel();
    WaitFor([this] { return main().swordSelection() != nullptr; });
    Wait(20);
    TakeShot("wheel");
    Tap([this] { return ScreenPointOf(*Color("GreenBlade")->button); });
    BringToMiddle("Katana");
    Tap([this] { return ScreenPointOf(*Item("Katana")->button); });
    Wait(5);
    Drag({width * 0.3f, height * 0.35f}, {width * 0.7f, height * 0.6f}, 10);
    WaitFor([this] { return main().state() == Main::State::Playing; });
    Do([this] { Fighter(1)->DebugKill(); });
    WaitFor([this] { return main().mainUi->LevelComplete().IsShown(); });
    Wait(30);
    TakeShot("levelcomplete");
    WaitFor([this] { return RewardScreen() != nullptr; });
    Wait(40);
    TakeShot("reward");
    Tap([this] { return ScreenPointOf(*RewardScreen()->declineButton); });
    WaitFor([this] { return main().levelsFinished() >= 1 && main().state() == Main::State::Drawing; });
    Wait(10);
    Drag({width * 0.3f, height * 0.35f}, {width * 0.7f, height * 0.6f}, 10);
    WaitFor([this] { return main().state() == Main::State::Playing; });
    Do([this] { Fighter(0)->DebugKill(); });
    WaitFor([this] { return main().mainUi->BlackFrameShown(); });
    Wait(100);
    TakeShot("blackframe");
    Do([] { App::Current()->RequestQuit(); });

    SdlGlWindow::Options windowOptions;
    windowOptions.offscreenWhenNoDisplay = true;
    Run(6000, std::make_unique<SdlGlWindow>(windowOptions), width, height);

    ASSERT_EQ(next_, steps_.size()) << "the script stopped at step " << next_;
    ASSERT_EQ(shots_.size(), 5u);
    EXPECT_GT(DarkShareAtTop(shots_[1], 60), 0.5f) << "the wheel's backdrop covers the view: " << shots_[1];
    EXPECT_GT(DarkShareAtTop(shots_[3], 60), 0.5f) << "the reward backdrop covers the view: " << shots_[3];
    EXPECT_GT(DarkShareAtTop(shots_[4], 60), 0.5f) << "the black frame has faded in: " << shots_[4];
    EXPECT_LT(DarkShareAtTop(shots_[0], 60), 0.5f) << "the duel shows while drawing: " << shots_[0];
}

INSTANTIATE_TEST_SUITE_P(PortraitAndLandscape, ScreensPictureTest,
                         ::testing::Values(std::make_pair(540, 960), std::make_pair(960, 540)));

}  // namespace
