// Fighters that nobody steers stand in their guard: every shipped level left alone for two minutes, and held
// under a press that never moves for two minutes, decides nothing, cuts nothing and keeps each pelvis on
// its posture target; a level starts without a lunge. One case per level and wait, so ctest runs them side
// by side.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fighters/Level.h"
#include "fighters/Man.h"
#include "fighters/Player.h"
#include "game/LevelSimulator.h"
#include "game/LevelTable.h"
#include "platform/Resources.h"
#include "platform/Templates.h"
#include "platform/physics/Rigidbody.h"
#include "support/TempDir.h"
#include "tools/ShippedLevels.h"

namespace {

constexpr float kStep = 0.02f;
constexpr int kWatchedSteps = static_cast<int>(120.0f / kStep);
constexpr int kStartSteps = static_cast<int>(1.0f / kStep);

bool AnyPartCut(const Player::Hp& hp) {
    const float parts[] = {hp.head,         hp.rightHand,   hp.leftHand, hp.rightForearm,
                           hp.leftForearm,  hp.rightUpperArm, hp.leftUpperArm, hp.rightLeg,
                           hp.leftLeg,      hp.rightFoot,   hp.leftFoot};
    return std::any_of(std::begin(parts), std::end(parts), [](float v) { return v <= 0.0f; });
}

// What the watch saw over the level's first kWatchedSteps fixed steps.
struct GuardFigures {
    int steps = 0;
    float worstPelvisOffTarget = 0.0f;
    int worstOffTargetStep = -1;
    float fastestStartPelvis = 0.0f;
    int cutStep = -1;
    int deathStep = -1;
    bool leftDrawing = false;
};

std::string Describe(const GuardFigures& f) {
    return "steps " + std::to_string(f.steps) + ", pelvis off target by " + std::to_string(f.worstPelvisOffTarget) +
           " at step " + std::to_string(f.worstOffTargetStep) + ", fastest pelvis in the first second " +
           std::to_string(f.fastestStartPelvis) + " u/s, first cut at step " + std::to_string(f.cutStep) +
           ", first death at step " + std::to_string(f.deathStep) + (f.leftDrawing ? ", left drawing" : "");
}

void Watch(const Main& main, GuardFigures& f) {
    const Level* level = main.level();
    if (!level)
        return;
    if (main.state() != Main::State::Drawing)
        f.leftDrawing = true;
    for (const Player* p : level->Players()) {
        if (AnyPartCut(p->CurrentHp()) && f.cutStep < 0)
            f.cutStep = f.steps;
        if (p->Dead() && f.deathStep < 0)
            f.deathStep = f.steps;
        const Rigidbody* pelvis = p->man ? p->man->Parts().pelvis : nullptr;
        if (!pelvis)
            continue;
        const float off = Vec3::Distance(pelvis->position(), p->PelvisTarget());
        if (off > f.worstPelvisOffTarget) {
            f.worstPelvisOffTarget = off;
            f.worstOffTargetStep = f.steps;
        }
        if (f.steps < kStartSteps)
            f.fastestStartPelvis = std::max(f.fastestStartPelvis, pelvis->velocity().Magnitude());
    }
    ++f.steps;
}

enum class Wait { Idle, HeldPress };

class ShippedLevelGuard : public shipped::LevelTest<std::tuple<int, Wait>> {
};

TEST_P(ShippedLevelGuard, TwoMinutesDecideNothingCutNothingAndKeepThePelvisOnTarget) {
    const auto [levelIndex, wait] = GetParam();
    TempDir data;
    GuardFigures figures;
    LevelSimulator::Options options;
    options.dataDir = data.str();
    options.maxFrames = 3 * kWatchedSteps;
    options.fixedStepObserver = [&figures](const Main& main) {
        Watch(main, figures);
        return figures.steps < kWatchedSteps;
    };
    LevelSimulator simulator(options);
    // A press held on one spot in the middle of the play area, never moved and never released in time.
    const std::vector<Vec2> press(wait == Wait::HeldPress ? 4 * kWatchedSteps : 0,
                                  Vec2{options.width * 0.5f, options.height * 0.5f});
    const LevelSimulator::Result r = simulator.Play(levelIndex, press);
    const std::string seen = Describe(figures);
    EXPECT_EQ(figures.steps, kWatchedSteps) << seen;
    EXPECT_EQ(r.outcome, Main::Outcome::Draw) << "decided: " << LevelSimulator::OutcomeName(r.outcome) << "; " << seen;
    EXPECT_FALSE(figures.leftDrawing) << seen;
    EXPECT_LT(figures.cutStep, 0) << seen;
    EXPECT_LT(figures.deathStep, 0) << seen;
    EXPECT_LE(figures.worstPelvisOffTarget, 0.1f) << seen;
    EXPECT_LE(figures.fastestStartPelvis, 1.0f) << seen;
}

INSTANTIATE_TEST_SUITE_P(Default, ShippedLevelGuard,
                         ::testing::Combine(::testing::ValuesIn(shipped::LevelIndices()),
                                            ::testing::Values(Wait::Idle, Wait::HeldPress)),
                         [](const ::testing::TestParamInfo<std::tuple<int, Wait>>& info) {
                             return "Level" + std::to_string(std::get<0>(info.param)) +
                                    (std::get<1>(info.param) == Wait::Idle ? "Idle" : "HeldPress");
                         });

}  // namespace
