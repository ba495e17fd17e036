// The world's speed limit: every body is clamped to Settings::maxLinearSpeed after each internal step.
#include <limits>

#include "PhysicsTestScene.h"

namespace {

struct SpeedCase {
    const char* name;
    float limit;     // the world's maxLinearSpeed
    float launch;    // initial speed along x, no gravity
    float expected;  // speed after one step
    int clamps;      // times the clamp acted
};

class SpeedLimitTest : public PhysicsTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(SpeedLimitTest, LaunchedBodyLeavesTheStepAtMostAtTheLimit) {
    const SpeedCase& c = GetParam();
    PhysicsWorld::Settings settings;
    settings.gravity = Vec3{};
    settings.maxLinearSpeed = c.limit;
    PhysicsWorld::ResetCurrent(settings);
    GameObject* box = Box("Box", {0, 5, 0}, {0.2f, 0.2f, 0.2f}, 1.0f);
    Rigidbody* body = box->GetComponent<Rigidbody>();
    body->SetAngularDrag(0.0f);
    body->SetVelocity({c.launch, 0, 0});
    World().Step(0.02f);
    EXPECT_NEAR(body->velocity().Magnitude(), c.expected, 1e-3f);
    // Only the size changes, never the direction.
    EXPECT_NEAR(body->velocity().y, 0.0f, 1e-4f);
    EXPECT_GT(body->velocity().x, 0.0f);
    // Counted once: the clamped body stays at the limit for the step's other internal steps.
    EXPECT_EQ(World().speedClampCount(), c.clamps);
}

INSTANTIATE_TEST_SUITE_P(Cases, SpeedLimitTest,
                         ::testing::Values(SpeedCase{"FastIsClamped", 40.0f, 100.0f, 40.0f, 1},
                                           SpeedCase{"SlowIsUntouched", 40.0f, 10.0f, 10.0f, 0},
                                           SpeedCase{"LimitIsASetting", 200.0f, 100.0f, 100.0f, 0},
                                           SpeedCase{"NoLimit", std::numeric_limits<float>::infinity(),
                                                     300.0f, 300.0f, 0}),
                         [](const ::testing::TestParamInfo<SpeedCase>& info) { return info.param.name; });

// The default clamp is a last guard above every honest speed: a ten-second fall (98 u/s) is untouched, a
// body thrown faster is slowed to 100 u/s, and every clamp is counted.
TEST_F(PhysicsTest, DefaultWorldClampsOnlyAboveHonestSpeedsAndCountsEachClamp) {
    EXPECT_FLOAT_EQ(World().settings().maxLinearSpeed, 100.0f);
    GameObject* box = Box("Falling", {0, 0, 0}, {0.2f, 0.2f, 0.2f}, 1.0f);
    Rigidbody* body = box->GetComponent<Rigidbody>();
    float fastest = 0.0f;
    for (int i = 0; i < 500; ++i) {
        World().Step(0.02f);
        fastest = std::max(fastest, body->velocity().Magnitude());
    }
    EXPECT_NEAR(fastest, 9.81f * 10.0f, 0.5f);
    EXPECT_EQ(World().speedClampCount(), 0);
    body->SetVelocity({0, -150, 0});
    World().Step(0.02f);
    EXPECT_NEAR(body->velocity().Magnitude(), 100.0f, 1e-3f);
    EXPECT_EQ(World().speedClampCount(), 1);
}

}  // namespace
