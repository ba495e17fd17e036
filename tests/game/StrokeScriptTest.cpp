/*
 * Checks how strokes are made: point lists parsed from JSON text or refused with an error, and
 * built-in shapes and straight lines laid out in pixels for a given screen size.
 */
#include <gtest/gtest.h>

#include "game/StrokeScript.h"

namespace {

TEST(StrokeScriptTest, ParsesBothPointForms) {
    std::string error;
    auto points = StrokeScript::Parse(R"([[1, 2], {"x": 3.5, "y": 4}])", error);
    ASSERT_TRUE(points) << error;
    ASSERT_EQ(points->size(), 2u);
    EXPECT_EQ((*points)[1], Vec2(3.5f, 4.0f));
}

TEST(StrokeScriptTest, RefusesWhatIsNotAStroke) {
    // 1e300 is valid JSON but beyond the range of a float coordinate, so it must be refused too.
    for (const char* text :
         {"", "{}", "[[1]]", "[[1, \"a\"]]", "[[1e300, 2]]", "[{\"x\": 1}]", "[[1, 2]", "null"}) {
        SCOPED_TRACE(text);
        // Fresh for each text, so a message left by an earlier one cannot satisfy the check below.
        std::string error;
        EXPECT_FALSE(StrokeScript::Parse(text, error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(StrokeScriptTest, BuiltInShapesStayOnScreenAndAdvanceEveryFrame) {
    for (const std::string& name : StrokeScript::BuiltInNames()) {
        SCOPED_TRACE(name);
        auto points = StrokeScript::BuiltIn(name, 540, 960);
        ASSERT_TRUE(points);
        ASSERT_FALSE(points->empty());
        for (size_t i = 0; i < points->size(); ++i) {
            const Vec2& p = (*points)[i];
            EXPECT_TRUE(p.x >= 0 && p.x <= 540 && p.y >= 0 && p.y <= 960);
            // A one-point stroke has no step to measure.
            if (i > 0) {
                EXPECT_GT(Vec2::Distance(p, (*points)[i - 1]), 0.5f);
            }
        }
    }
    EXPECT_FALSE(StrokeScript::BuiltIn("spiral", 540, 960));
}

TEST(StrokeScriptTest, LineEndsOnItsEndpoints) {
    // Endpoints are fractions of the screen; 11 points make 10 steps, so point 5 lies at 5/10 of
    // 100, x = 50.
    auto points = StrokeScript::Line({0, 0}, {1, 1}, 11, 100, 200);
    ASSERT_EQ(points.size(), 11u);
    EXPECT_EQ(points.front(), Vec2(0, 0));
    EXPECT_NEAR(points.back().x, 100.0f, 1e-3f);
    EXPECT_NEAR(points.back().y, 200.0f, 1e-3f);
    EXPECT_NEAR(points[5].x, 50.0f, 1e-3f);
}

}  // namespace
