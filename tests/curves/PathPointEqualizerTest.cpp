/*
 * Checks the placing of points at equal distances along a polyline. The first point is kept, and
 * later ones are measured along the path, carrying the remaining distance around corners and over
 * zero-length segments. A cap on the work ends runs that would take too long, and the log message
 * shows whether it was hit while placing points or while moving between segments. Each case
 * captures the log so that ordinary input can be shown to log nothing.
 */
#include <vector>

#include <gtest/gtest.h>

#include "CurveTestUtil.h"
#include "curves/PathPointEqualizer.h"
#include "platform/Log.h"

namespace {

TEST(PathPointEqualizer, WorkedExamples) {
    struct Case {
        const char* name;
        std::vector<Vec3> points;
        float step;
        std::vector<Vec3> expected;
    };
    // In the corner case the point after (9,0,0) spends 1 unit reaching the corner and 2 beyond
    // it, giving (10,2,0). The last 2 units are shorter than a step and add no point.
    const Case cases[] = {
        {"corner",
         {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}},
         3.0f,
         {{0, 0, 0}, {3, 0, 0}, {6, 0, 0}, {9, 0, 0}, {10, 2, 0}, {10, 5, 0}, {10, 8, 0}}},
        {"end not repeated", {{0, 0, 0}, {4, 0, 0}}, 2.0f, {{0, 0, 0}, {2, 0, 0}}},
        {"multiple on inner vertex",
         {{0, 0, 0}, {2, 0, 0}, {2, 3, 0}},
         1.0f,
         {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {2, 2, 0}}},
        {"zero-length segments skipped",
         {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {3, 0, 0}},
         0.75f,
         {{0, 0, 0}, {0.75f, 0, 0}, {1.5f, 0, 0}, {2.25f, 0, 0}}},
        {"identical points", {{1, 1, 1}, {1, 1, 1}}, 1.0f, {{1, 1, 1}}},
        {"single point", {{1, 1, 1}}, 1.0f, {}},
        {"empty", {}, 1.0f, {}},
    };
    for (const Case& c : cases) {
        LogCapture log;
        std::vector<Vec3> result = PathPointEqualizer::Equalize(c.points, c.step);
        ASSERT_EQ(result.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < result.size(); ++i) {
            EXPECT_TRUE(Vec3Near(result[i], c.expected[i], 1e-5f)) << c.name << " point " << i;
        }
        EXPECT_TRUE(log.Lines().empty()) << c.name;
    }
}

TEST(PathPointEqualizer, CapAfterPlacingPointsLogsTooLongPathZero) {
    LogCapture log;
    std::vector<Vec3> result = PathPointEqualizer::Equalize({{0, 0, 0}, {10, 0, 0}}, 0.0001f);
    // The full path would need about 100000 steps. The result holds the first point plus 10000
    // steps, so it ends near 10000 * 0.0001 = 1.
    EXPECT_EQ(result.size(), 10001u);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
    // Searching backwards from position 0 can match at the start alone, which makes this a prefix
    // test.
    EXPECT_EQ(log.Lines()[0].message.rfind("TooLongPath(0) 0/2\t ", 0), 0u) << log.Lines()[0].message;
    EXPECT_TRUE(Vec3Near(result.back(), Vec3(1, 0, 0), 1e-3f));
}

TEST(PathPointEqualizer, CapWhileMovingBetweenSegmentsLogsTooLongPathOne) {
    LogCapture log;
    // The 10004 segments all have zero length, so the cap is reached without a second point being
    // placed.
    std::vector<Vec3> samePoint(10005, Vec3(1, 2, 3));
    std::vector<Vec3> result = PathPointEqualizer::Equalize(samePoint, 1.0f);
    EXPECT_EQ(result, std::vector<Vec3>{Vec3(1, 2, 3)});
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
    EXPECT_EQ(log.Lines()[0].message, "TooLongPath(1) 9999/10005\t 0\t 1  --  1 0");
}

// A step of zero or less never reaches the end of the path, so the cap is what stops the loop.
TEST(PathPointEqualizer, NonPositiveStepEndsAtTheCapInsteadOfLooping) {
    for (float step : {0.0f, -1.0f}) {
        LogCapture log;
        std::vector<Vec3> result = PathPointEqualizer::Equalize({{0, 0, 0}, {1, 0, 0}}, step);
        EXPECT_EQ(result.size(), 10001u) << step;
        EXPECT_TRUE(log.Contains(LogLevel::Error, "TooLongPath(0) ")) << step;
    }
}

TEST(PathPointEqualizer, OutputListFormReusesTheCallersList) {
    std::vector<Vec3> output(50, Vec3(9, 9, 9));
    const Vec3* storage = output.data();
    PathPointEqualizer::Equalize({{0, 0, 0}, {4, 0, 0}}, 2.0f, output);
    // The same address shows that the list's memory was reused, while its 50 old entries must be
    // gone.
    EXPECT_EQ(output.data(), storage);
    EXPECT_EQ(output, (std::vector<Vec3>{{0, 0, 0}, {2, 0, 0}}));
}

}  // namespace
