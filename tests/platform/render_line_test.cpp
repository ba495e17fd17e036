/*
 * Checks the ribbon a LineRenderer builds from its points for a given camera position, reading the
 * vertices directly without drawing. Each point gives two neighbouring vertices, 2i and 2i + 1,
 * one on each side of the line, and the tests measure width, centre and colour from those pairs. A
 * fresh scene holds the line for each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/render/LineRenderer.h"

namespace {

class RenderLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        SceneManager::Reset();
        line = GameObject::Create("Line")->AddComponent<LineRenderer>();
    }
    void TearDown() override { SceneManager::Reset(); }
    // Belongs to an object in the scene, so it must not be used after the Reset in TearDown.
    LineRenderer* line = nullptr;
    std::vector<LineVertex> ribbon;
};

TEST_F(RenderLineTest, RibbonFacesTheCameraAndTapersByDistanceAlongTheLine) {
    // Uneven spacing: widths follow distance along the line, not the point index.
    line->SetPositions(std::vector<Vec3>{{0, 0, 0}, {1, 0, 0}, {4, 0, 0}});
    line->startWidth = 0.4f;
    line->endWidth = 0.0f;
    line->startColor = Color(1, 0, 0, 1);
    line->endColor = Color(0, 0, 1, 1);
    line->BuildRibbon({2, 0, -10}, ribbon);
    ASSERT_EQ(ribbon.size(), 6u);
    // The middle point lies 1 of 4 units along, so its width is 0.4 * (1 - 1/4) = 0.3; going by
    // index it would be 0.2.
    const float expectedWidth[] = {0.4f, 0.3f, 0.0f};
    for (int i = 0; i < 3; ++i) {
        const Vec3& a = ribbon[2 * i].position;
        const Vec3& b = ribbon[2 * i + 1].position;
        EXPECT_NEAR(Vec3::Distance(a, b), expectedWidth[i], 1e-5f) << i;
        // Across the line and across the view: the ribbon lies flat toward a camera on -z.
        Vec3 across = b - a;
        EXPECT_NEAR(across.x, 0.0f, 1e-5f);
        EXPECT_NEAR(across.z, 0.0f, 0.02f);
        Vec3 mid = (a + b) * 0.5f;
        EXPECT_LT(Vec3::Distance(mid, line->GetPosition(i)), 1e-5f);
    }
    EXPECT_NEAR(ribbon[2].color.r, 0.75f, 1e-5f);
    EXPECT_NEAR(ribbon[2].color.b, 0.25f, 1e-5f);
    EXPECT_NEAR(ribbon[4].color.b, 1.0f, 1e-5f);
}

TEST_F(RenderLineTest, LocalPointsFollowTheObjectAndTheMaterialTints) {
    line->useWorldSpace = false;
    line->gameObject()->transform()->SetPosition({0, 5, 0});
    line->SetPositions(std::vector<Vec3>{{0, 0, 0}, {0, 1, 0}});
    line->sharedMaterial = std::make_shared<Material>("Tint", Color(0.5f, 1, 1, 0.5f));
    line->BuildRibbon({0, 5, -10}, ribbon);
    ASSERT_EQ(ribbon.size(), 4u);
    // The mean of a pair is the point on the line itself: local y = 1 plus the object's 5.
    EXPECT_NEAR(((ribbon[2].position + ribbon[3].position) * 0.5f).y, 6.0f, 1e-5f);
    EXPECT_NEAR(ribbon[0].color.r, 0.5f, 1e-6f);
    EXPECT_NEAR(ribbon[0].color.a, 0.5f, 1e-6f);
}

TEST_F(RenderLineTest, DegenerateLinesStayFiniteOrEmpty) {
    line->SetPositions(std::vector<Vec3>{{0, 0, 0}});
    line->BuildRibbon({0, 0, -10}, ribbon);
    EXPECT_TRUE(ribbon.empty());
    // Seen end on, and with repeated points: no NaN, full width kept.
    line->SetPositions(std::vector<Vec3>{{0, 0, 0}, {0, 0, 1}, {0, 0, 1}, {0, 0, 2}});
    line->BuildRibbon({0, 0, -10}, ribbon);
    ASSERT_EQ(ribbon.size(), 8u);
    for (size_t i = 0; i < ribbon.size(); i += 2) {
        EXPECT_TRUE(ribbon[i].position.IsFinite());
        // The line's widths are left at their defaults here. A NaN in either vertex of the pair
        // fails this too.
        EXPECT_NEAR(Vec3::Distance(ribbon[i].position, ribbon[i + 1].position), 0.1f, 1e-5f);
    }
}

TEST_F(RenderLineTest, PositionAccessorsGuardTheirRange) {
    line->SetPositionCount(2);
    line->SetPosition(1, {1, 2, 3});
    line->SetPosition(5, {9, 9, 9});  // logged, ignored
    EXPECT_EQ(line->GetPosition(1), Vec3(1, 2, 3));
    EXPECT_EQ(line->GetPosition(7), Vec3());
    // A negative count is taken as 0.
    line->SetPositionCount(-3);
    EXPECT_EQ(line->positionCount(), 0);
}

}  // namespace
