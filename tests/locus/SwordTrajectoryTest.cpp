/*
 * Checks the ribbon mesh that a trail builds behind a moving sword, and when it builds none. A
 * test calls Start to set the trail's fields and start it, then Frame to advance a fake clock,
 * move the sword and update the trail once. The results are read from the trail's mesh, where
 * vertices come in pairs, blade tip at even indices and root at odd ones, ordered from the oldest
 * cross-section to the newest. Time comes from the fixture's clock, so no test waits or depends on
 * real frame times.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "locus/LocusComponents.h"
#include "locus/SwordTrajectory.h"
#include "platform/ComponentRegistry.h"
#include "platform/FieldReader.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/render/Material.h"

namespace {

using Seconds = std::chrono::duration<double>;

// A sword's tip and blade root under one object, a trail beside it, and a clock the test advances.
class SwordTrajectoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        SceneManager::Reset();
        GameObject* sword = GameObject::Create("Sword");
        tip = GameObject::Create("Tip", sword->transform())->transform();
        root = GameObject::Create("Root", sword->transform())->transform();
        tip->SetPosition({0, 1, 0});
        root->SetPosition({0, 0, 0});
        trailObject = GameObject::Create("Trail");
        trail = trailObject->AddComponent<SwordTrajectory>();
        // The lambda reads now when it is called, so advancing the member is enough to move the
        // trail's time. It holds the fixture's pointer, so the trail must not use this clock once
        // the fixture is gone.
        trail->SetClock([this] { return now; });
    }
    void TearDown() override { SceneManager::Reset(); }

    // Sets the fields before ManualStart, because the start decides from them whether the trail
    // runs. Calling it again in one test restarts the same trail.
    void Start(int capacity, float range, float step) {
        trail->pointCapacity = capacity;
        trail->timeRange = range;
        trail->timeStep = step;
        trail->ManualStart(material, tip, root);
    }
    // One rendered frame after seconds of real time, with the sword moved to x.
    void Frame(double seconds, float x) {
        now += std::chrono::duration_cast<SwordTrajectory::TimePoint::duration>(Seconds(seconds));
        tip->SetPosition({x, 1, 0});
        root->SetPosition({x, 0, 0});
        // The frame time passed here is fixed and differs from the clock step. The expected ribbon
        // lengths follow the clock.
        trail->ManualUpdate(0.016f, tip, root);
    }
    // Returns a reference to the live mesh, so a test that compares across frames has to copy it
    // first.
    const std::vector<Vec3>& Vertices() const { return trail->mesh().vertices; }
    const std::vector<int>& Indices() const { return trail->mesh().indices; }

    MaterialPtr material = std::make_shared<Material>("BlueBlade", Color(0, 0, 1, 1));
    SwordTrajectory::TimePoint now{};
    Transform* tip = nullptr;
    Transform* root = nullptr;
    GameObject* trailObject = nullptr;
    SwordTrajectory* trail = nullptr;
};

TEST_F(SwordTrajectoryTest, FirstFrameCollapsesTheRibbonOntoTheSword) {
    Start(8, 0.1f, 0.02f);
    Frame(0.0, 2.0f);
    EXPECT_EQ(trail->mesh().name, "SwordTrajectory");
    EXPECT_EQ(trail->material(), material);
    ASSERT_GE(Vertices().size(), 4u);
    ASSERT_EQ(Vertices().size() % 2, 0u);
    for (size_t i = 0; i < Vertices().size(); i += 2) {
        EXPECT_EQ(Vertices()[i], (Vec3{2, 1, 0})) << i;
        EXPECT_EQ(Vertices()[i + 1], (Vec3{2, 0, 0})) << i;
    }
}

TEST_F(SwordTrajectoryTest, IndexListHasTwelvePerSegmentInBothWindings) {
    // timeRange = timeStep on the first frame (D = 0): cross-sections at -step and 0, so V = 4.
    Start(4, 0.1f, 0.1f);
    // One quad takes triangles 0 1 2 and 2 1 3, and both again in reverse order as 2 1 0 and 3 1
    // 2, which makes twelve indices and a ribbon visible from either side.
    Frame(0.0, 0.0f);
    ASSERT_EQ(Vertices().size(), 4u);
    EXPECT_EQ(Indices(), (std::vector<int>{0, 1, 2, 2, 1, 0, 2, 1, 3, 3, 1, 2}));

    // Three segments: every segment k repeats the pattern shifted by 2k.
    Start(4, 0.3f, 0.1f);
    Frame(0.0, 0.0f);
    // The section count is taken from the mesh, so rounding in 0.3 / 0.1 cannot break the test.
    // For k = 1, b is 2 and the segment must be 2 3 4 4 3 2 4 3 5 5 3 4.
    const size_t sections = Vertices().size() / 2;
    ASSERT_EQ(Indices().size(), 12 * (sections - 1));
    for (size_t k = 0; k + 1 < sections; ++k) {
        const int b = static_cast<int>(2 * k);
        const std::vector<int> segment(Indices().begin() + static_cast<long>(12 * k),
                                       Indices().begin() + static_cast<long>(12 * k + 12));
        EXPECT_EQ(segment, (std::vector<int>{b, b + 1, b + 2, b + 2, b + 1, b, b + 2, b + 1, b + 3, b + 3,
                                             b + 1, b + 2}));
    }
}

TEST_F(SwordTrajectoryTest, NoTimeRangeGivesOneCrossSectionAndNoTriangles) {
    // A zero range is still a valid start, unlike a zero step: one cross-section is built, and 12
    // * (1 - 1) gives no indices.
    Start(4, 0.0f, 0.05f);
    Frame(0.0, 0.0f);
    EXPECT_EQ(Vertices().size(), 2u);
    EXPECT_TRUE(Indices().empty());
}

TEST_F(SwordTrajectoryTest, RingIndexOfTwoSamplesAlternates) {
    Start(2, 0.1f, 0.05f);
    std::vector<int> seen;
    for (int i = 0; i < 4; ++i) {
        Frame(0.02, static_cast<float>(i));
        seen.push_back(trail->pointIndex());
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 0, 1, 0}));
}

TEST_F(SwordTrajectoryTest, MovingSwordRibbonEndsAtTheLatestPoseInLocalSpace) {
    trailObject->transform()->SetPosition({10, 0, 0});
    Start(16, 0.1f, 0.02f);
    for (int i = 0; i <= 10; ++i)
        Frame(0.02, 0.1f * static_cast<float>(i));  // 5 units per second along x
    // The newest cross-section is the sword's pose now, in the trail's own space.
    ASSERT_GE(Vertices().size(), 4u);
    const size_t last = Vertices().size() - 2;
    // The last frame puts the sword at world x = 1 and the trail object stands at x = 10, so the
    // local x is -9.
    EXPECT_NEAR(Vertices()[last].x, 1.0f - 10.0f, 1e-4f);
    EXPECT_NEAR(Vertices()[last].y, 1.0f, 1e-5f);
    EXPECT_NEAR(Vertices()[last + 1].y, 0.0f, 1e-5f);
    // It reaches back about timeRange of motion (0.5 units), smoothed.
    EXPECT_NEAR(Vertices()[last].x - Vertices()[0].x, 0.5f, 0.1f);
    for (size_t i = 2; i < Vertices().size(); i += 2)
        EXPECT_GE(Vertices()[i].x, Vertices()[i - 2].x - 1e-5f) << i;
    // timeRange / timeStep + 1 cross-sections.
    EXPECT_NEAR(static_cast<double>(Vertices().size() / 2), 6.0, 1.0);
    // The bounds cover the ribbon.
    EXPECT_LE(trail->mesh().boundsMin.x, Vertices()[0].x);
    EXPECT_GE(trail->mesh().boundsMax.x, Vertices()[last].x);
}

TEST_F(SwordTrajectoryTest, ASwordPositionThatIsNotANumberLeavesNoSample) {
    Start(8, 0.1f, 0.02f);
    Frame(0.02, 0.0f);
    // The clock still advances here, so the bad pose falls between two good ones in time. Had it
    // been stored, it could reach vertices other than the newest, hence the check over the whole
    // ribbon.
    Frame(0.02, NAN);
    Frame(0.02, 0.5f);
    ASSERT_FALSE(Vertices().empty());
    for (const Vec3& v : Vertices())
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
    EXPECT_NEAR(Vertices()[Vertices().size() - 2].x, 0.5f, 1e-4f);
}

TEST_F(SwordTrajectoryTest, ATrailObjectWhosePoseIsNotANumberKeepsItsRibbonAndLogsOnce) {
    Start(8, 0.1f, 0.02f);
    Frame(0.02, 0.0f);
    // A copy, since the reference would show the later mesh and the comparison would hold
    // trivially.
    const std::vector<Vec3> before = Vertices();
    LogCapture log;
    trailObject->transform()->SetPosition({NAN, 0, 0});
    // The sword's own pose is finite in both frames, so only the trail object's pose can stop the
    // rebuild. Two failing frames must give one log entry.
    Frame(0.02, 0.5f);
    Frame(0.02, 0.6f);
    EXPECT_EQ(Vertices(), before);
    EXPECT_EQ(log.Count(LogLevel::Exception), 1u);
}

TEST_F(SwordTrajectoryTest, SwordAtRestLongerThanTheBufferHasNoArea) {
    Start(4, 0.2f, 0.02f);
    Frame(0.0, 0.0f);
    Frame(0.05, 3.0f);
    // With the frame before, seven samples lie at x = 3, so the ring of four has overwritten the
    // one at x = 0. The clock also agrees: the rest lasts 0.3 s, longer than the 0.2 s range.
    for (int i = 0; i < 6; ++i)
        Frame(0.05, 3.0f);
    for (size_t i = 0; i < Vertices().size(); i += 2) {
        EXPECT_LT(Vec3::Distance(Vertices()[i], {3, 1, 0}), 1e-5f) << i;
        EXPECT_LT(Vec3::Distance(Vertices()[i + 1], {3, 0, 0}), 1e-5f) << i;
    }
}

TEST_F(SwordTrajectoryTest, TooFewSamplesOrNoStepLeaveTheTrailOff) {
    Start(1, 0.1f, 0.02f);
    EXPECT_FALSE(trail->Running());
    Frame(0.02, 1.0f);
    EXPECT_TRUE(Vertices().empty());
    // The material is assigned even when the trail stays off.
    EXPECT_EQ(trail->material(), material);

    LogCapture log;
    Start(8, 0.1f, 0.0f);
    EXPECT_FALSE(trail->Running());
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    Frame(0.02, 1.0f);  // would never end with a zero step
    EXPECT_TRUE(Vertices().empty());
}

TEST_F(SwordTrajectoryTest, RegisteredAndConfiguredFromATemplate) {
    RegisterLocusComponents();
    ASSERT_TRUE(ComponentRegistry::Has("SwordTrajectory"));
    ASSERT_TRUE(ComponentRegistry::Has("LocusDrawer"));
    auto component = ComponentRegistry::Create("SwordTrajectory");
    auto* created = dynamic_cast<SwordTrajectory*>(component.get());
    ASSERT_NE(created, nullptr);
    // The sword drives it through its trail interface.
    EXPECT_NE(dynamic_cast<ISwordTrajectory*>(component.get()), nullptr);
    // The values differ from those the other tests start with, and the floats are compared with a
    // tolerance because the JSON numbers are doubles.
    Json fields = {{"pointCapacity", 24}, {"timeRange", 0.3}, {"timeStep", 0.015}};
    FieldReader reader(fields, trailObject, "Swords/Test");
    created->Configure(reader);
    EXPECT_EQ(created->pointCapacity, 24);
    EXPECT_FLOAT_EQ(created->timeRange, 0.3f);
    EXPECT_FLOAT_EQ(created->timeStep, 0.015f);
}

}  // namespace
