/*
 * Checks the engine's static services for time, random numbers, the clock, the application data
 * path and screen metrics, mostly at the edges of their input ranges. Time keeps its state between
 * calls, so its fixture resets it around each test; the random tests seed the generator
 * themselves. Bad input is expected to be replaced or ignored rather than to raise an error.
 */
#include "platform/Time.h"

#include <cmath>
#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "support/TempDir.h"

namespace {

class TimeTest : public ::testing::Test {
protected:
    void SetUp() override { Time::Reset(); }
    void TearDown() override { Time::Reset(); }
};

TEST_F(TimeTest, StartsAtRest) {
    EXPECT_EQ(Time::frameCount(), 0);
    EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.02f);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FLOAT_EQ(Time::maximumDeltaTime(), 1.0f / 3.0f);
    EXPECT_EQ(Time::time(), 0.0);
}

TEST_F(TimeTest, AdvanceFrameScalesClampsAndCounts) {
    Time::SetTimeScale(0.5f);
    Time::AdvanceFrame(0.1f);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.05f);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.1f);
    // A long stall is clamped in game time but not in real time.
    Time::AdvanceFrame(2.0f);
    // The 2 second frame is first cut to the maximum of 1/3 and then scaled by 0.5, giving about
    // 0.167. Clamping after scaling would give 1/3 instead.
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.5f / 3.0f);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 2.0f);
    EXPECT_EQ(Time::frameCount(), 2);
    EXPECT_NEAR(Time::time(), 0.05 + 0.5 / 3.0, 1e-6);
    EXPECT_NEAR(Time::unscaledTime(), 2.1, 1e-6);
}

TEST_F(TimeTest, BadDurationsAndScalesStopTimeInsteadOfReversingIt) {
    // Negative and NaN durations add no time but still count as frames, hence a frame count of 2
    // at time 0.
    Time::AdvanceFrame(-1.0f);
    Time::AdvanceFrame(std::nanf(""));
    EXPECT_EQ(Time::time(), 0.0);
    EXPECT_EQ(Time::frameCount(), 2);
    Time::SetTimeScale(-2.0f);
    Time::AdvanceFrame(0.1f);
    EXPECT_EQ(Time::deltaTime(), 0.0f);
    // A zero step is refused and the previous 0.02 stays; a fixed-step loop could never catch up
    // with a step of zero.
    Time::SetFixedDeltaTime(0.0f);
    EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.02f);
}

TEST(Random, SameSeedSameSequence) {
    auto draw = [] {
        std::vector<float> v;
        // Mixes integer and float draws, with the lower bound alternating between -5 and 0, so
        // both kinds must repeat from the seed.
        for (int i = 0; i < 50; ++i)
            v.push_back(Random::Range(i % 2 ? 0 : -5, 7) + Random::Value());
        return v;
    };
    Random::Seed(42);
    std::vector<float> a = draw();
    Random::Seed(42);
    EXPECT_EQ(draw(), a);
    Random::Seed(43);
    EXPECT_NE(draw(), a);
}

TEST(Random, RangesStayInsideTheirBounds) {
    Random::Seed(1);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        // The integer upper bound is exclusive, so the possible results are -2, -1, 0, 1 and 2,
        // the five values counted below.
        const int n = Random::Range(-2, 3);
        ASSERT_GE(n, -2);
        ASSERT_LT(n, 3);
        seen.insert(n);
        // Float bounds may come in reverse order, and both ends are allowed.
        const float f = Random::Range(2.0f, -1.0f);
        ASSERT_GE(f, -1.0f);
        ASSERT_LE(f, 2.0f);
        const float v = Random::Value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
    }
    EXPECT_EQ(seen.size(), 5u) << "every value of the range turns up";
    EXPECT_EQ(Random::Range(4, 4), 4);
    // An empty or reversed integer range returns its first argument.
    EXPECT_EQ(Random::Range(5, 1), 5);
    // This span is 2^32 - 1, which overflows an int if computed as a plain difference.
    const int wide = Random::Range(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    EXPECT_LT(wide, std::numeric_limits<int>::max());
}

TEST(Clock, TimestampIsSortableDigits) {
    const std::string t = Clock::Timestamp();
    // Eight characters, a dash and six more make 15.
    ASSERT_EQ(t.size(), 15u);
    EXPECT_EQ(t[8], '-');
    EXPECT_GT(Clock::UnixSeconds(), 1600000000);
    // The two clock readings happen at different moments and one has no fraction, so they are only
    // roughly equal.
    EXPECT_NEAR(Clock::UnixSecondsPrecise(), static_cast<double>(Clock::UnixSeconds()), 2.0);
}

TEST(Application, DataPathIsCreatedOnDemand) {
    TempDir dir;
    const std::string path = (dir.path() / "nested/data").string();
    Application::SetPersistentDataPath(path);
    EXPECT_EQ(Application::persistentDataPath(), path);
    EXPECT_TRUE(std::filesystem::is_directory(path));
    EXPECT_EQ(Application::productName(), "Strokeblade");
    EXPECT_EQ(Application::version(), STROKEBLADE_VERSION);
    Application::SetPersistentDataPath("");
}

TEST(Screen, RejectsImpossibleMetrics) {
    // Impossible sizes become 1, which keeps later divisions by width or height defined.
    Screen::Set(0, -5, std::nanf(""));
    EXPECT_EQ(Screen::width(), 1);
    EXPECT_EQ(Screen::height(), 1);
    EXPECT_GT(Screen::dpi(), 0.0f);
    Screen::Set(540, 960, 320.0f);
    EXPECT_EQ(Screen::dpi(), 320.0f);
}

}  // namespace
