#include <gtest/gtest.h>

#include <algorithm>

#include "fighters/Level.h"
#include "fighters/Man.h"
#include "fighters/Player.h"
#include "game/LevelSimulator.h"
#include "game/StrokeScript.h"
#include "game/TestContent.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/Templates.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/sdk/IVibrationPlugin.h"
#include "platform/sdk/SdkRegistry.h"
#include "support/TempDir.h"

namespace {

class LevelSimulatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        Templates::ClearCache();
        assets_.Write("Scenes/Test.json", kScene);
        assets_.Write("LevelTables/Test.json", R"({"levelNames":["Duel","Duel2"]})");
        assets_.Write("EquipTables/Test.json", R"({"entries":[]})");
        assets_.Write("Levels/Duel.json", kLevel);
        std::string second = kLevel;
        second.replace(second.find("\"Duel\""), 6, "\"Duel2\"");
        assets_.Write("Levels/Duel2.json", second);
        Resources::SetRoot(assets_.str());
    }
    void TearDown() override {
        Templates::ClearCache();
        Resources::SetRoot(STROKEBLADE_SOURCE_DIR "/assets");
    }
    LevelSimulator::Options Options() {
        LevelSimulator::Options o;
        o.mainScene = "Scenes/Test";
        o.dataDir = data_.str();
        o.maxFrames = 600;
        return o;
    }
    TempDir assets_;
    TempDir data_;
};

TEST_F(LevelSimulatorTest, PlaysTheRequestedLevelToItsEnd) {
    LevelSimulator sim(Options());
    auto stroke = StrokeScript::BuiltIn("chest", 540, 960);
    LevelSimulator::Result r = sim.Play(1, *stroke);
    EXPECT_EQ(r.levelName, "Duel2");
    // Plain fighters never hurt each other: both live, the level is failed.
    EXPECT_EQ(r.outcome, Main::Outcome::Draw);
    EXPECT_GT(r.frames, 30);
    EXPECT_LT(r.frames, 600);
}

// The frame that ends the run finishes its level and starts no other: every level load names the enemy's
// blade in the log, once.
TEST_F(LevelSimulatorTest, TheLastFrameLoadsNoFurtherLevel) {
    LevelSimulator sim(Options());
    LogCapture log;
    sim.Play(0, *StrokeScript::BuiltIn("chest", 540, 960));
    size_t loads = 0;
    for (const LogCapture::Line& line : log.Lines())
        loads += line.message.rfind("enemyBladeMaterial:", 0) == 0 ? 1 : 0;
    EXPECT_EQ(loads, 1u);
}

// A run that ends at the verdict reports what the full run reports; after a win or a loss the level still
// shows its end for a few seconds, which that run leaves out.
void ExpectSameResultSooner(LevelSimulator::Options options, int levelIndex) {
    LevelSimulator full(options);
    options.endAtVerdict = true;
    LevelSimulator shorter(options);
    for (const char* shape : {"chest", "head", "none"}) {
        const std::vector<Vec2> stroke = *StrokeScript::BuiltIn(shape, options.width, options.height);
        const LevelSimulator::Result a = full.Play(levelIndex, stroke);
        const LevelSimulator::Result b = shorter.Play(levelIndex, stroke);
        EXPECT_EQ(b.levelName, a.levelName) << shape;
        EXPECT_EQ(b.outcome, a.outcome) << shape;
        EXPECT_EQ(b.playTime, a.playTime) << shape;
        EXPECT_EQ(b.heroHp, a.heroHp) << shape;
        EXPECT_EQ(b.enemyHp, a.enemyHp) << shape;
        if (a.outcome == Main::Outcome::Draw)
            EXPECT_EQ(b.frames, a.frames) << shape;
        else
            EXPECT_LT(b.frames, a.frames) << shape;
    }
}

TEST_F(LevelSimulatorTest, EndingAtTheVerdictKeepsTheResult) {
    ExpectSameResultSooner(Options(), 1);
}

TEST(ShippedLevelSimulation, EndingAtTheVerdictKeepsTheResult) {
    TempDir data;
    LevelSimulator::Options options;
    options.dataDir = data.str();
    ExpectSameResultSooner(options, 0);
}

// After the verdict nothing the blades do counts. The winner used to keep straining toward the end of its
// curve, past the fallen enemy and out of reach, its sword hand whirling at 10-20 u/s and 40-60 rad/s to the
// end of the level (the angular limit of 100 rad/s at times), and stayed bent over at the hips where the
// stroke had dragged it; it now takes its guard again, straightens up and stands still.
TEST(ShippedLevelSimulation, TheWinnerStandsStillAfterTheVerdict) {
    TempDir data;
    LevelSimulator::Options options;
    options.dataDir = data.str();
    float settledHandSpeed = 0.0f;
    float settledHandSpin = 0.0f;
    float lastChestUp = 0.0f;
    bool lastAtRest = false;
    int verdictStep = -1;
    int step = 0;
    options.fixedStepObserver = [&](const Main& main) {
        ++step;
        // The duel runs on the full solver, the level's end on the cheaper settling one.
        EXPECT_EQ(PhysicsWorld::Current().settling(), main.duelPhase() == Main::DuelPhase::Judged);
        if (main.duelPhase() != Main::DuelPhase::Judged || !main.level() || !main.level()->Hero())
            return true;
        if (verdictStep < 0)
            verdictStep = step;
        // From one second after the verdict on.
        const Rigidbody* hand = main.level()->Hero()->man->Parts().rightHand;
        if (step - verdictStep >= 50 && hand) {
            settledHandSpeed = std::max(settledHandSpeed, hand->velocity().Magnitude());
            settledHandSpin = std::max(settledHandSpin, hand->angularVelocity().Magnitude());
        }
        lastChestUp = (main.level()->Hero()->man->Parts().chest->rotation() * Vec3::Up()).y;
        const auto& fighters = main.level()->Players();
        lastAtRest = std::all_of(fighters.begin(), fighters.end(), [](const Player* p) { return p->Resting(); });
        return true;
    };
    LevelSimulator sim(options);
    int wins = 0;
    for (const char* shape : {"chest", "head", "low", "rising", "falling", "arc", "zigzag"}) {
        settledHandSpeed = settledHandSpin = 0.0f;
        verdictStep = -1;
        step = 0;
        const LevelSimulator::Result r =
            sim.Play(0, *StrokeScript::BuiltIn(shape, options.width, options.height));
        if (r.outcome != Main::Outcome::Win)
            continue;
        ++wins;
        EXPECT_LT(settledHandSpeed, 1.0f) << shape;
        EXPECT_LT(settledHandSpin, 15.0f) << shape;
        EXPECT_GT(lastChestUp, 0.9f) << shape << ": the winner ends the level bent over";
        EXPECT_TRUE(lastAtRest) << shape << ": the fighters are still moving when the level ends";
    }
    EXPECT_GE(wins, 2) << "the first level is won by most strokes";
}

TEST_F(LevelSimulatorTest, RunsAreIndependentAndRepeatable) {
    LevelSimulator sim(Options());
    auto stroke = StrokeScript::BuiltIn("arc", 540, 960);
    LevelSimulator::Result a = sim.Play(0, *stroke);
    LevelSimulator::Result b = sim.Play(0, *stroke);
    EXPECT_EQ(a.levelName, "Duel");
    EXPECT_EQ(a.frames, b.frames);
    EXPECT_EQ(a.outcome, b.outcome);
    EXPECT_FLOAT_EQ(a.playTime, b.playTime);
}

TEST_F(LevelSimulatorTest, NeverTouchingTheScreenRunsOutAsADraw) {
    LevelSimulator sim(Options());
    LevelSimulator::Result r = sim.Play(0, {});
    EXPECT_EQ(r.outcome, Main::Outcome::Draw);
}

// At another frame rate a run is given the frames that fill the same game time: an idle level watched for
// 120 frames of 1/60 s runs 2 s of fixed steps at 30 and at 240 Hz alike.
TEST_F(LevelSimulatorTest, TheFrameCapIsTheSameGameTimeAtEveryFrameRate) {
    for (const double hz : {30.0, 60.0, 240.0}) {
        LevelSimulator::Options o = Options();
        o.maxFrames = 120;
        o.frameRate = hz;
        int fixedSteps = 0;
        o.fixedStepObserver = [&](const Main&) {
            ++fixedSteps;
            return true;
        };
        LevelSimulator sim(o);
        sim.Play(0, {});
        EXPECT_NEAR(fixedSteps, 100, 1) << hz;
    }
}

// Each run starts with fresh SDK stand-ins, but the vibration device stays: it knows nothing of a run, and a
// new one every run would find (and log) the missing device again inside the duel's steps.
class KeptDevice : public IVibrationPlugin {
public:
    bool HasVibrator() override { return false; }
    void Vibrate(int) override {}
};

TEST_F(LevelSimulatorTest, RunsKeepTheVibrationDevice) {
    SdkRegistry::SetVibration(std::make_unique<KeptDevice>());
    LevelSimulator sim(Options());
    sim.Play(0, *StrokeScript::BuiltIn("chest", 540, 960));
    sim.Play(1, *StrokeScript::BuiltIn("chest", 540, 960));
    EXPECT_NE(dynamic_cast<KeptDevice*>(&SdkRegistry::Vibration()), nullptr);
    SdkRegistry::Reset();
}

}  // namespace
