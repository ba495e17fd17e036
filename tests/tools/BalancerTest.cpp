// Every shipped level, played by the balancer against its stroke family: one case per level, so ctest runs
// them side by side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/Balancer.h"
#include "game/LevelSimulator.h"
#include "game/LevelTable.h"
#include "platform/Resources.h"
#include "platform/Templates.h"
#include "support/TempDir.h"
#include "tools/ShippedLevels.h"

namespace {

class ShippedLevelBalance : public shipped::LevelTest<int> {
};

TEST_P(ShippedLevelBalance, SomeStrokeWinsAndDrawingNothingDoesNot) {
    TempDir data;
    LevelSimulator::Options options;
    options.dataDir = data.str();
    Balancer balancer(options);
    Balancer::LevelReport report = balancer.Run(GetParam());
    const std::string figures = Balancer::ToJson(report);
    EXPECT_FALSE(report.levelName.empty()) << figures;
    EXPECT_EQ(report.wins + report.losses + report.draws,
              static_cast<int>(Balancer::StrokeFamily(options.width, options.height).size()))
        << figures;
    EXPECT_GT(report.wins, 0) << "no stroke of the family wins: " << figures;
    EXPECT_FALSE(report.nothingWins) << "drawing nothing wins: " << figures;
}

// A player who takes a while before drawing must still get to play: fighters standing idle must not
// decide the duel on their own (swords crossed at rest once pushed both fighters over within 5 s).
TEST_P(ShippedLevelBalance, StandingIdleForTenSecondsDecidesNothing) {
    TempDir data;
    LevelSimulator::Options options;
    options.dataDir = data.str();
    options.maxFrames = 600;
    LevelSimulator simulator(options);
    const LevelSimulator::Result idle = simulator.Play(GetParam(), {});
    EXPECT_EQ(idle.frames, 0) << "decided after " << idle.frames
                              << " frames without a touch: " << LevelSimulator::OutcomeName(idle.outcome)
                              << ", hero " << idle.heroHp << ", enemy " << idle.enemyHp;
}

INSTANTIATE_TEST_SUITE_P(Default, ShippedLevelBalance, ::testing::ValuesIn(shipped::LevelIndices()),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Level" + std::to_string(info.param);
                         });

TEST(ShippedLevelTable, HoldsAtLeastTwelveLevels) {
    EXPECT_GE(shipped::LevelIndices().size(), 12u);
}

}  // namespace

namespace {

// A jittered copy moves each point by at most the point jitter plus the shift, every copy differently, and
// the same copy always alike.
TEST(BalancerJitter, CopiesStayWithinTheirBoundsDifferAndRepeat) {
    const std::vector<Vec2> stroke = Balancer::StrokeFamily(540, 960)[5].points;
    Balancer::Jitter jitter;
    jitter.copies = 20;
    const std::vector<Vec2> a = Balancer::Jittered(stroke, jitter, 0);
    const std::vector<Vec2> b = Balancer::Jittered(stroke, jitter, 1);
    ASSERT_EQ(a.size(), stroke.size());
    float largest = 0.0f;
    for (size_t i = 0; i < stroke.size(); ++i) {
        largest = std::max({largest, std::fabs(a[i].x - stroke[i].x), std::fabs(a[i].y - stroke[i].y)});
    }
    EXPECT_LE(largest, jitter.pointJitter + jitter.shift);
    EXPECT_GT(largest, 0.5f);
    EXPECT_NE(a[0].x, b[0].x);
    EXPECT_EQ(Balancer::Jittered(stroke, jitter, 1)[3].y, b[3].y);
}

}  // namespace
