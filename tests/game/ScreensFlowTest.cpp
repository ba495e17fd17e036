// The game's screens driven by a scripted pointer through the real main scene: the selection wheel opened
// from the overlay, turned, refused on a locked sword, a colour and a sword picked; a won level that offers
// the enemy's new sword, accepted and paid by a rewarded advertisement. A second run draws the screens and
// keeps pictures of them.
#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "fighters/Crystal.h"
#include "fighters/Level.h"
#include "fighters/Man.h"
#include "fighters/Player.h"
#include "fighters/Sword.h"
#include "game/GameHost.h"
#include "game/Main.h"
#include "game/EquipTable.h"
#include "platform/App.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Mathf.h"
#include "platform/PlayerPrefs.h"
#include "platform/Resources.h"
#include "platform/Scene.h"
#include "platform/Templates.h"
#include "platform/Time.h"
#include "platform/input/EventSystem.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/SdlGlWindow.h"
#include "platform/sdk/LocalAdMediationSdk.h"
#include "platform/sdk/LocalAdScreen.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "sound/SoundManager.h"
#include "support/Screenshot.h"
#include "support/ScriptedGameTest.h"
#include "support/TempDir.h"
#include "ui/ColorSelectionItem.h"
#include "ui/DownButton.h"
#include "ui/Instruction.h"
#include "ui/LevelIndexView.h"
#include "ui/MainUi.h"
#include "ui/NewSwordUi.h"
#include "ui/RewardButton.h"
#include "ui/SelectionLook.h"
#include "ui/SwordIcon.h"
#include "ui/SwordSelection.h"
#include "ui/SwordSelectionItem.h"

namespace {

// Two swords and two colours are owned, which leaves the dagger and red locked. That makes both of
// them new to the player when an enemy carrying them is beaten.
constexpr const char* kSaveWithKatanaAndGreen =
    R"({"usingSwordName":"DefaultSword","usingBladeMaterialName":"BlueBlade","usingHelmetName":"",)"
    R"("unlockedSwordNames":["DefaultSword","Katana"],"unlockedBladeMaterialNames":["BlueBlade","GreenBlade"],)"
    R"("unlockedHelmetNames":[]})";

// The first level whose enemy carries a dagger in red (the shipped order follows the balance, so it is
// looked up rather than assumed).
int DaggerInRedLevel() {
    // Without a table the loop does not run and the result is -1, which SetUp turns into a failed
    // assertion. maxIndex is itself a valid index, hence the <= in the loop.
    const std::optional<EquipTable> table = EquipTable::Load("Default");
    for (int i = 0; table && i <= table->maxIndex; ++i) {
        const EquipTable::Entry e = table->Find(i);
        if (e.swordName == "Dagger" && e.bladeMaterialName == "RedBlade")
            return i;
    }
    return -1;
}

// The real game under a pointer script, with the katana and green unlocked, at a level whose enemy carries a
// dagger in red (a won level offers the dagger first).
class ScreensFlowTest : public ScriptedGameTest {
protected:
    // The stored values are written here, before a test calls Run, so the game finds them when it
    // starts. A test that needs another save or level sets the same keys again before its own Run.
    void SetUp() override {
        ScriptedGameTest::SetUp();
        daggerLevel_ = DaggerInRedLevel();
        ASSERT_GE(daggerLevel_, 0) << "no level's enemy carries a dagger in red";
        PlayerPrefs::SetString("saveData", kSaveWithKatanaAndGreen);
        PlayerPrefs::SetInt("levelIndex", daggerLevel_);
        PlayerPrefs::Save();
    }

    int daggerLevel_ = -1;

    // Null while no offer is open. The scripts look the screen up again in each step instead of
    // keeping a pointer, because it is gone once the offer has been dealt with.
    NewSwordUi* RewardScreen() { return main().gameObject()->GetComponentInChildren<NewSwordUi>(); }
    LocalAdScreen* AdScreen() { return host_.sceneRoot()->GetComponentInChildren<LocalAdScreen>(true); }
    // The middle of the stand-in's banner, in pixels (none shown: off the screen).
    Vec2 BannerCentre() {
        LocalAdScreen* ads = AdScreen();
        Image* bar = ads && ads->BannerShown() ? ads->BannerImage() : nullptr;
        return bar ? CentreOf(*bar->rectTransform()) : Vec2{-100.0f, -100.0f};
    }
    // Returns -1 when the ad screen, the SDK or the banner is not there, so a missing banner
    // cannot be mistaken for one with no clicks.
    int BannerClicks() {
        LocalAdScreen* ads = AdScreen();
        LocalAdMediationSdk* sdk = LocalAdScreen::Sdk();
        const LocalAdMediationSdk::Banner* b = ads && sdk ? sdk->FindBanner(ads->bannerAdUnitId) : nullptr;
        return b ? b->clicks : -1;
    }
    // Whether a sound channel is busy with the clip.
    static bool SoundRequested(const std::string& clip) {
        // Both the busy flag and the clip name must match, so a channel that has finished with the
        // clip does not count. With no sound manager the loop is skipped and the answer is false.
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
        // Fighter(0) is the hero and Fighter(1) the enemy throughout these tests.
        Do([this] { Fighter(1)->DebugKill(); });
    }
    // The name of the game object that carries the Sword component, or an empty string when there
    // is no player or no sword.
    static std::string HeldSwordName(Player* p) {
        Sword* s = p ? p->gameObject()->GetComponentInChildren<Sword>() : nullptr;
        return s ? s->gameObject()->name : "";
    }

    // Where the camera sees an element of a world canvas, in pixels (laid out first: headless runs lay
    // canvases out only when they are hit-tested).
    Vec2 ScreenPointOf(const Component& element) {
        if (Canvas* c = element.GetComponentInParent<Canvas>())
            c->UpdateLayout();
        // This suits world canvases only, whose elements have to be projected by the main camera.
        // Elements of the overlay already have pixel positions and go through CentreOf instead.
        Vec3 p = main().camera->WorldToScreenPoint(element.transform()->position());
        return {p.x, p.y};
    }
    static bool OnScreen(Vec2 p) {
        return p.x > 30 && p.x < Screen::width() - 30 && p.y > 30 && p.y < Screen::height() - 30;
    }

    // Queues the wait for a moment when the wheel can be opened and then the tap on its button.
    // The wheel is not there yet when these steps end, so callers add their own wait for
    // swordSelection() to be non-null.
    void OpenWheel() {
        WaitFor([this] {
            return main().state() == Main::State::Drawing && main().level() && main().mainUi->Shown() &&
                   main().mainUi->SwordSelectButtonShown() && frame_ > 20;
        });
        // The position is given as a function because the script is written before the game runs:
        // the button can be measured only when the step is reached.
        Tap([this] { return CentreOf(*main().mainUi->swordSelectButton->GetRectTransform()); });
    }
    // Null when the wheel is closed or has no such sword. The scripts dereference the result
    // directly, so they call this only in steps where the wheel is open.
    SwordSelectionItem* Item(const std::string& name) {
        SwordSelection* s = main().swordSelection();
        for (SwordSelectionItem* item : s ? s->items : std::vector<SwordSelectionItem*>{}) {
            if (item->SwordName() == name)
                return item;
        }
        return nullptr;
    }
    // The same lookup for the colour buttons, with the same need for an open wheel.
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
            // The swords stand stepAngle apart. With a range of 60, a step of 30 and no rotation,
            // the first sword is at 60, the second at 30 and the third at 0, in the middle; a
            // rotation of -30 brings the second one there. A name that is not on the wheel also
            // gives 0, so pass only names it holds.
            if (s->items[i]->SwordName() == name)
                return s->AngleRange() - static_cast<float>(i) * s->stepAngle + s->Rotation();
        }
        return 0.0f;
    }
    // Holds a cursor until the named sword stands in the middle and the wheel is nearly still.
    void BringToMiddle(const std::string& name) {
        // A step is called again on each frame until it returns true. This one steers by feedback:
        // each call measures the angle anew and sets down_ and pos_, the scripted pointer's state,
        // to match.
        steps_.push_back([this, name] {
            SwordSelection* s = main().swordSelection();
            // With the wheel closed there is nothing to turn, so the step ends instead of holding
            // up the script.
            if (!s)
                return true;
            float angle = WheelAngleOf(name);
            // Within 1.5 of the middle the cursor is let go, and the step ends once the wheel has
            // slowed below 1. If the wheel coasts out of that window first, the code below presses
            // a cursor again and the approach repeats.
            if (std::abs(angle) < 1.5f) {
                down_ = false;
                return std::abs(s->RotationSpeed()) < 1.0f;
            }
            // The left cursor turns the wheel towards positive angles.
            DownButton* cursor = angle < 0.0f ? s->leftCursor : s->rightCursor;
            // Worked out on every call, since the cursor to hold changes when the wheel overshoots
            // and the angle changes sign.
            Vec2 at = ScreenPointOf(*cursor);
            // A squared distance above 1 means that the held pointer is more than a pixel away
            // from the wanted cursor, so it is holding the other one. Moving it while down would
            // be a drag and not a new press.
            if (down_ && (at - pos_).SqrMagnitude() > 1.0f) {
                down_ = false;  // release first, then press the other cursor
                return false;
            }
            pos_ = at;
            down_ = true;
            return false;
        });
        // Leaves two frames with the pointer up, so that the tap that usually follows begins as a
        // press of its own.
        Wait(2);
    }
};

// As in the other tests here, the calls up to Run only queue steps. The lambdas run during Run and
// fill these locals by reference, which is why the expectations about them come after it.
TEST_F(ScreensFlowTest, WheelPicksAndSavesThenAWonLevelOffersTheEnemySwordForARewardedAd) {
    LogCapture log;
    float rotationBeforeDrag = 0.0f, speedAfterDrag = 0.0f;
    bool lockedPickRefused = false, colourKeptOpen = false, heroReequippedAtOnce = false;
    std::string savedAfterPick, heroSwordAfterPick, iconAfterPick;
    bool rewardScreenSeen = false, physicsPausedDuringReward = false;
    std::string offeredSword;

    OpenWheel();
    WaitFor([this] { return main().swordSelection() != nullptr; });
    Wait(3);
    Do([&] { rotationBeforeDrag = main().swordSelection()->Rotation(); });
    Drag({150, 520}, {390, 520}, 12);
    Do([&] { speedAfterDrag = main().swordSelection()->RotationSpeed(); });
    // The stored save does not unlock this sword. The tap on it must leave the wheel open with no
    // sword selected, which the next step reads back.
    BringToMiddle("Greatsword");
    Tap([this] { return ScreenPointOf(*Item("Greatsword")->button); });
    Do([&] {
        lockedPickRefused = main().swordSelection() != nullptr &&
                            main().swordSelection()->SelectedSwordName().empty() &&
                            Item("Greatsword")->Locked();
    });
    // Picking a colour only marks it and keeps the wheel open; picking an unlocked sword closes
    // the wheel and applies both. The colour therefore has to be tapped first.
    Tap([this] { return ScreenPointOf(*Color("GreenBlade")->button); });
    Do([&] {
        colourKeptOpen = main().swordSelection() != nullptr &&
                         main().swordSelection()->SelectedBladeMaterialName() == "GreenBlade";
    });
    BringToMiddle("Katana");
    Tap([this] { return ScreenPointOf(*Item("Katana")->button); });
    // All of this is read in the first step after the tap, so the new sword must be in the hero's
    // hand, on the button and in the stored text at once, not from the next level on.
    Do([&] {
        heroSwordAfterPick = HeldSwordName(Fighter(0));
        iconAfterPick = main().mainUi->swordIcon ? main().mainUi->swordIcon->ShownPrefab() : "";
        heroReequippedAtOnce = main().swordSelection() == nullptr;
        savedAfterPick = PlayerPrefs::GetString("saveData", "");
    });
    // Draw a stroke and win: the enemy falls before it (a blade held by a falling enemy still cuts, so the
    // hero's lunge must not meet it).
    Wait(5);
    Do([this] { Fighter(1)->DebugKill(); });
    // Gives the enemy time to fall before the stroke sets the hero moving.
    Wait(60);
    // The finished stroke is what takes the game from Drawing to Playing, and the reward screen
    // follows from there.
    Drag({150, 300}, {400, 600}, 10);
    WaitFor([this] { return main().state() == Main::State::Playing; });
    // Runs on each frame while the accept button is still loading, so the recorded values are
    // refreshed until the button can be pressed. Tapping before that would not accept the offer.
    WaitFor([&] {
        NewSwordUi* screen = RewardScreen();
        if (!screen || !screen->acceptButton)
            return false;
        rewardScreenSeen = true;
        physicsPausedDuringReward = main().physicsPaused();
        // Gives an empty name, which stays if the screen shows no sword, as happens when a colour
        // is offered.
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
    // The screen closes by itself after the reward, so the sound and the caption have to be caught
    // while it is up. The second condition lets the script go on when the sound is missed; the
    // test then fails on unlockHeard instead of getting stuck here.
    WaitFor([&] {
        NewSwordUi* screen = RewardScreen();
        if (screen && screen->Gotten() && SoundRequested("ui_reward_unlock_01")) {
            unlockHeard = true;
            unlockedCaption = screen->captionText ? screen->captionText->text : "";
        }
        return unlockHeard || main().levelsFinished() >= 1;
    });
    // Starts as true because the test expects false: if the step that reads the log did not run,
    // the expectation would fail instead of passing by default.
    bool interstitialChecked = true;
    WaitFor([this] { return main().levelsFinished() >= 1 && RewardScreen() == nullptr; });
    Wait(3);
    Do([&] {
        interstitialChecked = log.Contains("InterstitialTimer:");
        App::Current()->RequestQuit();
    });

    Run(3000, std::make_unique<NullWindow>());

    // A wait whose condition does not come true leaves next_ short of the number of steps. The
    // values after it would still hold their initial settings, so the test stops here and names
    // the step.
    ASSERT_EQ(next_, steps_.size()) << "the script stopped at step " << next_;
    EXPECT_GT(speedAfterDrag, 0.0f) << "dragging to the right turns towards negative angles";
    (void)rotationBeforeDrag;
    EXPECT_TRUE(lockedPickRefused);
    EXPECT_TRUE(colourKeptOpen);
    EXPECT_TRUE(heroReequippedAtOnce);
    EXPECT_EQ(heroSwordAfterPick, "Katana");
    EXPECT_EQ(iconAfterPick, "Swords/Katana") << "the sword button shows the sword now held";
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
    // One win gives one item. The enemy's red was new as well, but it stays locked because the
    // dagger was the thing offered.
    EXPECT_FALSE(main().saveData().IsUnlockedBladeMaterial("RedBlade"));
    // Whether a received sword is equipped at once depends on a test group, read from the second
    // entry with false as the fallback. The group is asked for here so that the check holds in
    // either one.
    bool equipOnGet = main().systemService->GetTestGroupBoolValue(main().abTestEntries()[1], false);
    EXPECT_EQ(main().saveData().UsingSwordName(), equipOnGet ? "Dagger" : "Katana");
    EXPECT_NE(PlayerPrefs::GetString("saveData", "").find("Dagger"), std::string::npos);
    EXPECT_FALSE(interstitialChecked) << "no interstitial check after a received reward";
    EXPECT_EQ(main().levelIndex(), daggerLevel_ + 1);
    EXPECT_FALSE(main().physicsPaused());
    EXPECT_TRUE(main().mainUi->Shown());
}

TEST_F(ScreensFlowTest, AnUnchangedPickClosesWithoutSavingAndTheEnemyNeverKeepsTheHeroColour) {
    const std::string save =
        R"({"usingSwordName":"DefaultSword","usingBladeMaterialName":"BlueBlade","usingHelmetName":"",)"
        R"("unlockedSwordNames":["DefaultSword"],"unlockedBladeMaterialNames":["BlueBlade","RedBlade"],)"
        R"("unlockedHelmetNames":[]})";
    // Replaces the text stored by SetUp. Red is unlocked here so that the hero can choose the
    // colour this level's enemy wears.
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
        // The stored text is in the compact form, while the game writes the indented one. Even a
        // save with the same contents would change the string, so equality proves that nothing was
        // written.
        afterUnchangedPick = PlayerPrefs::GetString("saveData", "");
    });
    // The game is still in the drawing phase after the unchanged pick, so the wheel can be opened
    // a second time in the same level.
    OpenWheel();
    WaitFor([this] { return main().swordSelection() != nullptr; });
    Wait(3);
    // This time the colour changes and the sword does not, which shows that a new colour alone is
    // enough to count as a change and be saved.
    Tap([this] { return ScreenPointOf(*Color("RedBlade")->button); });
    BringToMiddle("DefaultSword");
    Tap([this] { return ScreenPointOf(*Item("DefaultSword")->button); });
    Do([&] {
        // Read right after the pick, while the same enemy stands there: its blade has to be
        // recoloured on the spot, not when the next level is built.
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
    // The default sword is already owned and red is not, so the colour is the only new thing this
    // enemy has to offer.
    PlayerPrefs::SetInt("levelIndex", 0);  // the enemy carries the default sword in red
    LogCapture log;
    bool crystalShown = false;
    bool interstitialChecked = false;
    std::string offerName;
    Wait(30);
    Drag({150, 300}, {400, 600}, 10);
    WaitFor([this] { return main().state() == Main::State::Playing; });
    // Here the enemy dies after the duel has started, where the first test kills it during the
    // drawing phase.
    Do([this] { Fighter(1)->DebugKill(); });
    WaitFor([this] { return RewardScreen() != nullptr && RewardScreen()->declineButton; });
    Wait(5);
    Do([&] {
        NewSwordUi* screen = RewardScreen();
        // A colour offer has no sword to show. The crystal must be active along with its parents,
        // since an object that merely exists would not be seen.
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
    // Declining costs only the item: the level still counts as won and the next one follows.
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
    // The banner must be up before the tap, because BannerCentre gives a point off the screen
    // without it and the tap would then prove nothing.
    WaitFor([this] {
        return main().state() == Main::State::Drawing && main().level() && frame_ > 30 && AdScreen() &&
               AdScreen()->BannerShown();
    });
    Tap([this] { return BannerCentre(); });
    Wait(3);
    Do([&] {
        stillDrawing = main().state() == Main::State::Drawing;
        // A tap that went through to the duel would leave at least one sampled point, even if it
        // were too short to start anything.
        nothingSampled = main().locusDrawer->heroDrawnPoints().empty();
        clicksAfterTap = BannerClicks();
        saveBeforeWheel = PlayerPrefs::GetString("saveData", "");
    });
    OpenWheel();
    WaitFor([this] { return main().swordSelection() != nullptr; });
    Wait(3);
    // The colour is selected on the wheel but not confirmed by picking a sword. The back key must
    // throw this selection away, so BlueBlade stays in use and the stored text does not change.
    Tap([this] { return ScreenPointOf(*Color("GreenBlade")->button); });
    Back();
    Do([&] {
        wheelClosedByBack =
            main().swordSelection() == nullptr && !main().physicsPaused() && main().mainUi->Shown();
        colourKept = main().saveData().UsingBladeMaterialName() == "BlueBlade";
        saveAfterBack = PlayerPrefs::GetString("saveData", "");
    });
    // No stroke is drawn in this test: killing the enemy in the drawing phase is enough to win the
    // level and bring up the offer.
    WinByDebugKill();
    WaitFor([this] { return RewardScreen() != nullptr && RewardScreen()->declineButton; });
    Wait(5);
    Tap([this] { return BannerCentre(); });
    Wait(5);
    // Both parts are needed: the screen could still be visible for a moment although the offer had
    // already been declined.
    Do([&] { offerSurvivedBannerTap = RewardScreen() != nullptr && !RewardScreen()->Declined(); });
    Back();
    WaitFor([this] { return main().levelsFinished() >= 1; });
    Do([&] {
        // The level ends only once the offer has been answered, so with the screen gone and no
        // acceptance in the log, the back key must have declined it.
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
// the sword-select button and the instruction, the open wheel (and after one tap on its arrow), a cut limb,
// the level-complete banner, the reward screen and the loss banner over the black frame. The pictures go
// to $STROKEBLADE_SCREENS_DIR when it is set.
class ScreensPictureTest : public ScreensFlowTest, public ::testing::WithParamInterface<std::pair<int, int>> {
protected:
    // A loaded screenshot as three bytes per pixel, with the top row first. Points are given in
    // screen pixels counted from the bottom left, and At converts between the two.
    struct Picture {
        int width = 0, height = 0;
        std::vector<unsigned char> pixels;
        // The mean colour of the 3 x 3 pixels around (x, y) from the bottom left; -1s off the picture.
        Rgb At(Vec2 p) const {
            // Averaging nine pixels keeps one odd pixel from deciding a check. At a border only
            // the pixels inside count: at (0, 0) four of the nine remain.
            float sum[3] = {0, 0, 0};
            int n = 0;
            for (int y = static_cast<int>(p.y) - 1; y <= static_cast<int>(p.y) + 1; ++y) {
                for (int x = static_cast<int>(p.x) - 1; x <= static_cast<int>(p.x) + 1; ++x) {
                    if (x < 0 || y < 0 || x >= width || y >= height)
                        continue;
                    // Turns the row over: in a picture 960 high, y = 0 is read from row 959, the
                    // last one stored.
                    const unsigned char* px = &pixels[(static_cast<size_t>(height - 1 - y) * width + x) * 3];
                    for (int c = 0; c < 3; ++c)
                        sum[c] += px[c] / 255.0f;
                    ++n;
                }
            }
            return n ? Rgb{sum[0] / n, sum[1] / n, sum[2] / n} : Rgb{-1, -1, -1};
        }
    };
    // Asks for three channels whatever the file holds, so the stride of 3 used elsewhere is right.
    // A file that cannot be read gives a picture without pixels, which callers test for.
    static Picture Load(const std::string& path) {
        Picture pic;
        int n = 0;
        unsigned char* px = stbi_load(path.c_str(), &pic.width, &pic.height, &n, 3);
        if (px) {
            // The pixels are copied because the buffer belongs to stb_image and is released
            // straight afterwards.
            pic.pixels.assign(px, px + static_cast<size_t>(pic.width) * pic.height * 3);
            stbi_image_free(px);
        }
        return pic;
    }
    static float Difference(Rgb a, Rgb b) {
        return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
    }
    // The share of pixels that differ by more than 0.1 (summed over the channels).
    static float ChangedShare(const Picture& a, const Picture& b) {
        // Pictures of different sizes, or two that failed to load, count as wholly changed, so a
        // missing screenshot cannot pass for an unchanged screen.
        if (a.pixels.size() != b.pixels.size() || a.pixels.empty())
            return 1.0f;
        size_t changed = 0;
        for (size_t i = 0; i + 2 < a.pixels.size(); i += 3) {
            int d = 0;
            for (int c = 0; c < 3; ++c)
                d += std::abs(static_cast<int>(a.pixels[i + c]) - static_cast<int>(b.pixels[i + c]));
            // The limit of 0.1 on a scale of 255 is about 25. Channel differences of 10, 10 and 8
            // add up to 28 and count as a change; 10, 10 and 5 make exactly 25 and do not.
            changed += d > 25 ? 1 : 0;
        }
        return static_cast<float>(changed) / static_cast<float>(a.pixels.size() / 3);
    }
    std::string Shot(const std::string& name) {
        // The window size is part of the file name, for example wheel_540x960.png, so that runs at
        // different sizes do not overwrite each other in a shared directory. Without the variable
        // the pictures go to a temporary directory.
        const char* dir = std::getenv("STROKEBLADE_SCREENS_DIR");
        std::filesystem::path base = dir ? std::filesystem::path(dir) : pictures_.path();
        std::filesystem::create_directories(base);
        return (base / (name + "_" + std::to_string(Screen::width()) + "x" +
                        std::to_string(Screen::height()) + ".png"))
            .string();
    }
    // A picture is entered in shots_ only if it was written, so the tests can find a failed
    // screenshot by counting the entries. The path is built inside the step because it needs the
    // size of the running window.
    void TakeShot(const std::string& name) {
        Do([this, name] {
            std::string path = Shot(name);
            if (App::Current()->window().Screenshot(path))
                shots_[name] = path;
        });
    }
    // The share of pixels in the picture's top band that are darker than the threshold.
    static float DarkShareAtTop(const std::string& path, int threshold) {
        Picture pic = Load(path);
        if (pic.pixels.empty())
            return -1.0f;
        int dark = 0, all = 0;
        // The band is the top twentieth. At counts from the bottom, so for a height of 960 these
        // are the rows 912 to 959.
        for (int y = pic.height - pic.height / 20; y < pic.height; ++y) {
            for (int x = 0; x < pic.width; ++x, ++all) {
                Rgb c = pic.At({static_cast<float>(x), static_cast<float>(y)});
                // A pixel is dark when the mean of its three channels, on the scale of 0 to 255,
                // lies below the threshold.
                dark += (c.r + c.g + c.b) / 3.0f * 255.0f < static_cast<float>(threshold) ? 1 : 0;
            }
        }
        return all ? static_cast<float>(dark) / static_cast<float>(all) : -1.0f;
    }
    Vec2 OnScreenPoint(const Vec3& world) const {
        Vec3 p = host_.main()->camera->WorldToScreenPoint(world);
        return {p.x, p.y};
    }
    // An element's rectangle on the screen: its corners as the camera sees them (overlays: as they are).
    Rect ScreenRectOf(const RectTransform& r) {
        // The layout is brought up to date first, as the corners would otherwise be those of an
        // earlier one.
        Canvas* canvas = r.GetComponentInParent<Canvas>();
        if (canvas)
            canvas->UpdateLayout();
        Vec3 corners[4];
        r.GetWorldCorners(corners);
        const bool overlay = canvas && canvas->renderMode == Canvas::RenderMode::ScreenSpaceOverlay;
        // Starts with limits beyond any screen position so that the first corner replaces them.
        // The result is the upright box around all four corners, so an element that looks tilted
        // to the camera gets a box larger than itself.
        Vec2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
        for (const Vec3& c : corners) {
            Vec2 p = overlay ? Vec2{c.x, c.y} : OnScreenPoint(c);
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
        }
        return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
    }
    static bool Inside(const Rect& r, Vec2 p) {
        return p.x >= r.xMin() && p.x <= r.xMax() && p.y >= r.yMin() && p.y <= r.yMax();
    }
    // Points of both fighters' heads (the centre and its outline) and swords (grip to tip) on the screen.
    std::vector<Vec2> HeadAndSwordPoints() {
        std::vector<Vec2> out;
        // The circle around each head is laid out along the camera's own axes, so it faces the
        // screen and follows the head's outline from wherever the camera stands.
        const Vec3 up = main().camera->transform()->up(), right = main().camera->transform()->right();
        for (size_t i = 0; i < 2; ++i) {
            Player* p = Fighter(i);
            const Vec3 head = p->man->Parts().head->position();
            out.push_back(OnScreenPoint(head));
            // Eight points, 45 degrees apart, at 0.12 from the centre of the head.
            for (int k = 0; k < 8; ++k) {
                float a = static_cast<float>(k) * Mathf::Pi / 4.0f;
                out.push_back(OnScreenPoint(head + (right * std::cos(a) + up * std::sin(a)) * 0.12f));
            }
            const Vec3 grip = p->man->SwordHandPosition(), tip = p->SwordTipPosition();
            // Thirteen points from grip to tip, both ends included; k = 6 is the middle of the
            // sword. With the nine points of the head that makes 22 for each fighter.
            for (int k = 0; k <= 12; ++k)
                out.push_back(OnScreenPoint(grip + (tip - grip) * (static_cast<float>(k) / 12.0f)));
        }
        return out;
    }
    // Points along every shown sword on the wheel, from the end of its grip to its tip.
    std::vector<Vec2> WheelSwordPoints() {
        std::vector<Vec2> out;
        SwordSelection* s = main().swordSelection();
        for (SwordSelectionItem* item : s ? s->items : std::vector<SwordSelectionItem*>{}) {
            Sword* sword = item->GetSword();
            // Items without a sword or not shown at the moment cannot cover anything.
            if (!sword || !item->gameObject()->activeInHierarchy())
                continue;
            // The sword runs along its local z axis. The tip has a transform of its own, but the
            // lower end does not, so it is taken from the object's lowest local z.
            const float low = SelectionLook::LowestLocalZ(*sword->gameObject());
            const float high = sword->tipTransform->localPosition().z;
            for (int k = 0; k <= 16; ++k) {
                // Seventeen points spread evenly, carried into the world by the sword's transform
                // so that its tilt and scale on the wheel are included.
                float z = low + (high - low) * (static_cast<float>(k) / 16.0f);
                out.push_back(OnScreenPoint(sword->transform()->TransformPoint({0, 0, z})));
            }
        }
        return out;
    }
    // Notes the wheel swords that reach into the colour title or a colour's button.
    void CheckWheelSwordsClearOfTheColours(const std::string& when) {
        // The check is itself a step and looks at the wheel as it stands at that point of the
        // script. A failed ASSERT leaves only this lambda, and the steps after it still run.
        Do([this, when] {
            SwordSelection* s = main().swordSelection();
            ASSERT_NE(s, nullptr) << when;
            std::vector<Rect> keepOut;
            // The title's words, not its whole box: the box spans the screen, the words its middle.
            if (Transform* title = s->transform()->Find("Contents/ColorTitle")) {
                const Text* text = title->gameObject()->GetComponent<Text>();
                Rect r = ScreenRectOf(*title->gameObject()->GetComponent<RectTransform>());
                // The share of the box's width taken up by the words, which are taken to be
                // centred. If they fill half of a box 400 pixels wide that starts at x = 0, the
                // area kept free runs from 100 to 300.
                const float share = text->PreferredSize().x / text->rectTransform()->Size().x;
                keepOut.push_back({r.x + r.width * (1.0f - share) * 0.5f, r.y, r.width * share, r.height});
            }
            for (ColorSelectionItem* c : s->colorItems)
                keepOut.push_back(ScreenRectOf(*c->button->GetRectTransform()));
            // With an empty list the loops below would pass without comparing anything.
            ASSERT_GE(keepOut.size(), 2u) << when;
            for (Vec2 p : WheelSwordPoints()) {
                for (const Rect& r : keepOut)
                    EXPECT_FALSE(Inside(r, p)) << when << ": a sword at (" << p.x << ", " << p.y << ")";
            }
        });
    }
    // A blade held on the part, one contact report per frame, until the part is cut off.
    void CutWithTheHeroBlade(std::function<Rigidbody*()> part) {
        // The part is asked for again on each frame, since the script is written before the
        // fighters exist and a pointer taken then would be of no use.
        steps_.push_back([this, part] {
            Rigidbody* body = part();
            const Joint* joint = body ? body->GetComponent<Joint>() : nullptr;
            // A missing joint or a break force of 0 means that the part no longer holds, and the
            // step is done.
            if (!joint || joint->breakForce() == 0.0f)
                return true;
            // The collision is made by hand with a single contact at the part's centre. Its span
            // points at this local variable, so it is valid only during the call to OnSwordStay.
            ContactPoint point{body->position(), Vec3::Up(), nullptr, nullptr, 0.0f};
            Collision contact;
            contact.rigidbody = body;
            contact.gameObject = body->gameObject();
            contact.contacts = std::span<const ContactPoint>(&point, 1);
            main().level()->OnSwordStay(Fighter(0), contact);
            // One report need not be enough to cut through, so the step stays in place and reports
            // again on the next frame.
            return false;
        });
    }

    // Every button the player can press now whose rectangle reaches into the ad banner's.
    std::vector<std::string> PressablesUnderTheBanner() {
        std::vector<std::string> out;
        LocalAdScreen* ads = AdScreen();
        // A missing banner is returned as an entry of its own, so the caller reports a failure
        // instead of finding nothing underneath.
        if (!ads || !ads->BannerShown())
            return {"(no banner)"};
        const Rect banner = ScreenRectOf(*ads->BannerImage()->rectTransform());
        std::vector<Graphic*> graphics;
        host_.sceneRoot()->GetComponentsInChildren<Graphic>(graphics);
        for (Graphic* g : graphics) {
            GameObject* obj = g->gameObject();
            // Any of these three components makes an object pressable.
            const bool pressable = obj->GetComponent<DownButton>() ||
                                   obj->GetComponent<Oxnar::HyperCasual::RewardButton>() ||
                                   obj->GetComponent<Button>();
            // Graphics that are disabled or do not take pointer hits cannot be pressed, and the ad
            // screen's own graphics are the banner itself.
            if (!pressable || !g->enabled || !g->raycastTarget || g->GetComponentInParent<LocalAdScreen>())
                continue;
            const Rect r = ScreenRectOf(*g->rectTransform());
            // Two rectangles overlap when they do so on both axes. The comparisons are strict, so
            // a button that only touches the banner's edge is accepted.
            if (r.xMax() > banner.xMin() && r.xMin() < banner.xMax() && r.yMax() > banner.yMin() &&
                r.yMin() < banner.yMax())
                out.push_back(obj->name + " reaches y " + std::to_string(r.yMin()));
        }
        return out;
    }
    void ExpectNothingToPressUnderTheBanner(const std::string& screen) {
        Do([this, screen] {
            // Each offender is reported separately, and the script goes on, so one run lists the
            // conflicts on every screen it visits.
            for (const std::string& e : PressablesUnderTheBanner())
                ADD_FAILURE() << screen << ": " << e << " sits under the ad banner";
        });
    }

    TempDir pictures_;
    // The path of each picture taken, by the name given to TakeShot. A name used twice keeps only
    // the later picture, so the names within one test must differ.
    std::map<std::string, std::string> shots_;
};

TEST_P(ScreensPictureTest, DrawsEveryScreen) {
    auto [width, height] = GetParam();
    float middleBefore = 0.0f, middleAfter = 0.0f, stepAngle = 0.0f;
    Vec2 highOnTheBlade{};
    bool stumpsLeft = false, levelFailedShown = false;
    std::string offerName;
    std::vector<Vec2> bodyPoints;
    Rect completeBanner{};
    WaitFor([this] {
        return main().state() == Main::State::Drawing && main().level() && main().mainUi->Shown() &&
               frame_ > 30;
    });
    // Shown explicitly so that the instruction is in the picture whatever the game would have
    // decided by itself.
    Do([this] { main().mainUi->ShowInstruction(); });
    Wait(20);
    TakeShot("drawing");
    OpenWheel();
    WaitFor([this] { return main().swordSelection() != nullptr; });
    Wait(20);
    TakeShot("wheel");
    CheckWheelSwordsClearOfTheColours("the open wheel");
    // One tap on the left arrow: the dagger takes the default sword's place in the middle.
    Do([&] {
        // Notes the rotation and a spot four fifths of the way from the sword's origin to its tip.
        // The sword is blue there, and the shorter dagger that takes its place does not reach so
        // high, so this one pixel position tells the two pictures apart.
        SwordSelection* s = main().swordSelection();
        middleBefore = s->Rotation();
        stepAngle = s->stepAngle;
        Sword* middle = Item("DefaultSword")->GetSword();
        highOnTheBlade =
            OnScreenPoint(middle->transform()->TransformPoint(middle->tipTransform->localPosition() * 0.8f));
    });
    Tap([this] { return ScreenPointOf(*main().swordSelection()->leftCursor); });
    // The arrow turns the wheel over several frames. Reading the rotation before the step is
    // finished would give a value somewhere in between.
    WaitFor([this] { return !main().swordSelection()->Stepping(); });
    Wait(10);
    Do([&] { middleAfter = main().swordSelection()->Rotation(); });
    TakeShot("wheelstep");
    CheckWheelSwordsClearOfTheColours("after one arrow tap");
    Tap([this] { return ScreenPointOf(*Color("GreenBlade")->button); });
    BringToMiddle("Katana");
    CheckWheelSwordsClearOfTheColours("with the katana in the middle");
    Tap([this] { return ScreenPointOf(*Item("Katana")->button); });
    Wait(5);
    // The enemy's left forearm, cut off while the hero draws: the limb falls, a stump stays.
    CutWithTheHeroBlade([this] { return Fighter(1)->man->Parts().leftForearm; });
    Wait(24);
    Do([&] {
        // A stump is an active child of that name. The cut has two sides, so the forearm and the
        // upper arm are both searched.
        auto stump = [](Rigidbody* part) {
            for (const Transform* c : part->transform()->children()) {
                if (c->gameObject()->name == "Stump" && c->gameObject()->activeSelf())
                    return true;
            }
            return false;
        };
        const Man::BodyParts& parts = Fighter(1)->man->Parts();
        stumpsLeft = stump(parts.leftForearm) && stump(parts.leftUpperArm);
    });
    TakeShot("cutlimb");
    // Given as shares of the window so that the stroke fits both shapes: at 540 x 960 it runs from
    // (162, 336) to (378, 576).
    Drag({width * 0.3f, height * 0.35f}, {width * 0.7f, height * 0.6f}, 10);
    WaitFor([this] { return main().state() == Main::State::Playing; });
    Do([this] { Fighter(1)->DebugKill(); });
    WaitFor([this] { return main().mainUi->LevelComplete().IsShown(); });
    Wait(30);
    Do([&] {
        // The banner and the bodies are measured in the same step, just before the picture is
        // requested, so the positions belong to the same moment. Destroyed bodies are left out
        // because they have no position to ask for.
        completeBanner = ScreenRectOf(*main().mainUi->levelComplete->image->rectTransform());
        for (size_t i = 0; i < 2; ++i) {
            for (const Rigidbody* b : Fighter(i)->man->Rigidbodies()) {
                if (b && !b->IsDestroyed())
                    bodyPoints.push_back(OnScreenPoint(b->position()));
            }
        }
    });
    TakeShot("levelcomplete");
    WaitFor([this] { return RewardScreen() != nullptr; });
    Wait(40);
    Do([&] { offerName = RewardScreen()->itemNameText->text; });
    TakeShot("reward");
    // Declining ends the won level. The loss is then played in the next one, which is why the
    // script waits for the drawing phase again before it kills the hero.
    Tap([this] { return ScreenPointOf(*RewardScreen()->declineButton); });
    WaitFor([this] { return main().levelsFinished() >= 1 && main().state() == Main::State::Drawing; });
    Wait(10);
    Do([this] { Fighter(0)->DebugKill(); });
    WaitFor([this] { return main().mainUi->BlackFrameShown(); });
    Wait(40);
    Do([&] { levelFailedShown = main().mainUi->LevelFailedShown(); });
    TakeShot("levelfailed");
    // The frame begins to show before it is fully dark. The extra wait lets the fade finish, since
    // the picture is later tested for darkness.
    Wait(60);
    TakeShot("blackframe");
    Do([] { App::Current()->RequestQuit(); });

    // The pictures need real drawing, so NullWindow will not do here. The option lets the test
    // draw offscreen on a machine without a display.
    SdlGlWindow::Options windowOptions;
    windowOptions.offscreenWhenNoDisplay = true;
    Run(6000, std::make_unique<SdlGlWindow>(windowOptions), width, height);

    ASSERT_EQ(next_, steps_.size()) << "the script stopped at step " << next_;
    // One entry for each TakeShot above; fewer means that a screenshot could not be written.
    ASSERT_EQ(shots_.size(), 8u);
    EXPECT_GT(DarkShareAtTop(shots_["wheel"], 60), 0.5f) << "the wheel's backdrop covers the view";
    EXPECT_GT(DarkShareAtTop(shots_["reward"], 60), 0.5f) << "the reward backdrop covers the view";
    EXPECT_GT(DarkShareAtTop(shots_["blackframe"], 60), 0.5f) << "the black frame has faded in";
    EXPECT_LT(DarkShareAtTop(shots_["drawing"], 60), 0.5f) << "the duel shows while drawing";

    EXPECT_FLOAT_EQ(middleAfter - middleBefore, stepAngle) << "one tap on the arrow turns one sword on";
    // Both pictures are read at the same pixel position: the first must find the blue blade there,
    // the second only the dark backdrop.
    const Rgb bladeBefore = Load(shots_["wheel"]).At(highOnTheBlade);
    const Rgb bladeAfter = Load(shots_["wheelstep"]).At(highOnTheBlade);
    EXPECT_GT(bladeBefore.b, 0.6f) << "the default sword's blue blade, high up, in the middle";
    EXPECT_LT(bladeAfter.b, 0.35f) << "the shorter dagger leaves that spot to the backdrop";

    EXPECT_TRUE(stumpsLeft) << "the cut forearm and the arm it hung from both show a stump";
    for (Vec2 p : bodyPoints)
        EXPECT_FALSE(Inside(completeBanner, p))
            << "the level-complete banner over a fighter at (" << p.x << ", " << p.y << ")";
    EXPECT_EQ(offerName, "NEW SWORD: DAGGER");
    EXPECT_TRUE(levelFailedShown);
}

INSTANTIATE_TEST_SUITE_P(PortraitAndLandscape, ScreensPictureTest,
                         ::testing::Values(std::make_pair(540, 960), std::make_pair(960, 540)));

// The drawing phase at four window sizes: nothing the overlay or the ad banner draws lies over either
// fighter's head or sword (the overlay is drawn and taken away again with the duel held still, and the
// pictures compared where the fighters are), and a tap on the banner changes nothing: the duel does not
// start and the picture stays as it was. The instruction's finger, which sweeps across the duel to show the
// stroke, is left out.
class LayoutPictureTest : public ScreensPictureTest {};

TEST_P(LayoutPictureTest, TheOverlayLeavesTheFightersClearAndABannerTapChangesNothing) {
    auto [width, height] = GetParam();
    std::vector<Vec2> fighter;
    Vec2 buttonCentre{}, levelCentre{};
    bool stillDrawing = false, nothingSampled = false;
    int clicks = 0;
    // Both fighters must have come to rest. Any movement between the two pictures would look like
    // something drawn over them.
    WaitFor([this] {
        return main().state() == Main::State::Drawing && main().level() && frame_ > 90 && AdScreen() &&
               AdScreen()->BannerShown() && Fighter(0)->Resting() && Fighter(1)->Resting();
    });
    // Pausing the physics holds the duel still, so the only difference between the next two
    // pictures is the overlay and the banner. The finger is switched off because it crosses the
    // fighters on purpose.
    Do([this] {
        main().mainUi->ShowInstruction();
        main().mainUi->instruction->fingerImage->enabled = false;
        main().SetPhysicsPaused(true);
    });
    Wait(3);
    Do([&] {
        fighter = HeadAndSwordPoints();
        buttonCentre = CentreOf(*main().mainUi->swordSelectButton->GetRectTransform());
        levelCentre = CentreOf(*main().mainUi->levelIndexView->label->rectTransform());
    });
    TakeShot("layout");
    // The overlay and the banner are separate, one belonging to the game and the other to the ad
    // SDK, so each has to be hidden for the bare picture.
    Do([this] {
        main().mainUi->Hide();
        LocalAdScreen::Sdk()->HideBanner(AdScreen()->bannerAdUnitId);
    });
    Wait(3);
    TakeShot("layoutbare");
    // Everything is put back and the physics released before the tap, so that the duel could start
    // if the banner let the tap through.
    Do([this] {
        main().mainUi->Show();
        LocalAdScreen::Sdk()->ShowBanner(AdScreen()->bannerAdUnitId);
        main().SetPhysicsPaused(false);
    });
    Wait(3);
    Tap([this] { return BannerCentre(); });
    // Leaves time for a wrongly started duel to become visible in the state, in the sampled points
    // and in the third picture.
    Wait(40);
    Do([&] {
        stillDrawing = main().state() == Main::State::Drawing;
        nothingSampled = main().locusDrawer->heroDrawnPoints().empty();
        clicks = BannerClicks();
    });
    TakeShot("bannertap");
    Do([] { App::Current()->RequestQuit(); });

    SdlGlWindow::Options windowOptions;
    windowOptions.offscreenWhenNoDisplay = true;
    Run(1200, std::make_unique<SdlGlWindow>(windowOptions), width, height);

    ASSERT_EQ(next_, steps_.size()) << "the script stopped at step " << next_;
    ASSERT_EQ(shots_.size(), 3u);
    const Picture withUi = Load(shots_["layout"]), bare = Load(shots_["layoutbare"]);
    const Picture afterTap = Load(shots_["bannertap"]);
    ASSERT_FALSE(withUi.pixels.empty());
    // Checks the comparison itself. If the overlay were missing from the first picture, or still
    // present in the second, the test of the fighters below would pass without showing anything.
    EXPECT_GT(Difference(withUi.At(buttonCentre), bare.At(buttonCentre)), 0.2f) << "the overlay was drawn";
    EXPECT_GT(Difference(withUi.At(levelCentre), bare.At(levelCentre)), 0.2f) << "the level number too";
    ASSERT_FALSE(fighter.empty());
    for (Vec2 p : fighter) {
        // Points outside the window have no pixel to compare.
        if (p.x < 0 || p.y < 0 || p.x >= static_cast<float>(width) || p.y >= static_cast<float>(height))
            continue;
        EXPECT_LT(Difference(withUi.At(p), bare.At(p)), 0.1f)
            << "something of the overlay over a fighter's head or sword at (" << p.x << ", " << p.y << ")";
    }
    EXPECT_TRUE(stillDrawing) << "the banner tap did not start the duel";
    EXPECT_TRUE(nothingSampled);
    EXPECT_EQ(clicks, 1);
    // At 540 x 960 there are 518400 pixels, so the limit lets about a thousand of them differ.
    EXPECT_LT(ChangedShare(withUi, afterTap), 0.002f) << "the picture after the banner tap is the one before";
}

// Nothing a player can press sits under the ad banner, on any screen: the drawing phase, the wheel turned
// to both ends, the reward screen.
TEST_P(LayoutPictureTest, NothingToPressSitsUnderTheBanner) {
    auto [width, height] = GetParam();
    WaitFor([this] {
        return main().state() == Main::State::Drawing && main().level() && frame_ > 30 && AdScreen() &&
               AdScreen()->BannerShown();
    });
    ExpectNothingToPressUnderTheBanner("drawing");
    OpenWheel();
    WaitFor([this] { return main().swordSelection() != nullptr; });
    Wait(3);
    ExpectNothingToPressUnderTheBanner("the wheel");
    // The ends follow from the wheel's angles: a rotation of minus the range puts the first sword
    // in the middle, and plus the range the one twice the range further on. The speed of 0 keeps
    // the wheel where it was put while the buttons are checked.
    for (float end : {-1.0f, 1.0f}) {
        Do([this, end] {
            SwordSelection* s = main().swordSelection();
            s->SetRotation(end * s->AngleRange(), 0.0f);
        });
        Wait(2);
        ExpectNothingToPressUnderTheBanner(end < 0 ? "the wheel at its first end" : "at its other end");
    }
    // The wheel has to be closed before the level can be won and the offer come up. The back key
    // does so without picking anything.
    Back();
    WinByDebugKill();
    WaitFor([this] { return RewardScreen() != nullptr && RewardScreen()->declineButton; });
    Wait(3);
    ExpectNothingToPressUnderTheBanner("the reward screen");
    Do([] { App::Current()->RequestQuit(); });

    // Only rectangles are compared, not pixels, so nothing has to be drawn. The size is still
    // passed on because the layout depends on it.
    Run(3000, std::make_unique<NullWindow>(), width, height);

    ASSERT_EQ(next_, steps_.size()) << "the script stopped at step " << next_;
}

// The derived fixture is a suite of its own, so these four sizes apply to its two tests only;
// DrawsEveryScreen keeps to the two sizes given for its own suite.
INSTANTIATE_TEST_SUITE_P(FourWindows, LayoutPictureTest,
                         ::testing::Values(std::make_pair(540, 960), std::make_pair(720, 1280),
                                           std::make_pair(960, 540), std::make_pair(1280, 720)));

}  // namespace
