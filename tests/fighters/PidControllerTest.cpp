/*
 * Pins down the arithmetic of the PID controllers with numbers worked by hand. The scalar
 * controller comes first, since its error sum and previous error explain the rest: the vector test
 * repeats its figures per component, and the axis tests feed in a body's rotation and a wanted
 * direction, whose error is an angle in radians. Within a test the order of the Update calls
 * matters, because one call leaves history for the next.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "fighters/PidController1.h"
#include "fighters/PidController3.h"
#include "fighters/PidControllerRotation.h"
#include "platform/Mathf.h"

namespace {

// The sum grows by the mean of the previous and the new error times the step, with 0 standing in
// before the first: (0 + 1) / 2 * 0.1 = 0.05, then another 0.1 makes 0.15. An output uses the sum
// from before its own step, so the first has no integral part.
TEST(PidController1Test, WorkedExample) {
    PidSettings s{2.0f, 1.0f, 0.5f};
    PidController1 pid(s);
    EXPECT_FLOAT_EQ(pid.Update(0, 1, 0.1f), 2.0f);  // 2 + 0, no derivative on the first update
    EXPECT_FLOAT_EQ(pid.ErrorSum(), 0.05f);
    EXPECT_FLOAT_EQ(pid.PrevError(), 1.0f);
    EXPECT_FLOAT_EQ(pid.Update(0, 1, 0.1f), 2.05f);  // 2 + 0.05 + 0
    EXPECT_FLOAT_EQ(pid.ErrorSum(), 0.15f);
    EXPECT_FLOAT_EQ(pid.Update(0, 2, 0.1f), 9.15f);  // 4 + 0.15 + 0.5 * (2 - 1) / 0.1: the derivative is back
}

// With a step of zero or less the output is kp * error plus the old sum, 6 + 0.05, and the sum
// stays as it was. The previous error still moves on to 3.
TEST(PidController1Test, ZeroStepLeavesOutDerivativeAndIntegration) {
    PidSettings s{2.0f, 1.0f, 0.5f};
    PidController1 pid(s);
    pid.Update(0, 1, 0.1f);
    EXPECT_FLOAT_EQ(pid.Update(0, 3, 0.0f), 2.0f * 3 + 0.05f);
    EXPECT_FLOAT_EQ(pid.ErrorSum(), 0.05f);
    EXPECT_FLOAT_EQ(pid.PrevError(), 3.0f);
    EXPECT_FLOAT_EQ(pid.Update(0, 3, -1.0f), 2.0f * 3 + 0.05f);
}

// The controllers refer to the caller's gains, so the PidSettings must outlive them, and a new kp
// reaches both at their next Update.
TEST(PidController1Test, GainsAreSharedByReferenceAndResetClearsHistory) {
    PidSettings s{1.0f, 0.0f, 0.0f};
    PidController1 a(s);
    PidController1 b(s);
    EXPECT_FLOAT_EQ(a.Update(0, 1, 0.1f), 1.0f);
    s.kp = 3.0f;
    EXPECT_FLOAT_EQ(a.Update(0, 1, 0.1f), 3.0f);
    EXPECT_FLOAT_EQ(b.Update(0, 1, 0.1f), 3.0f);
    s = {2.0f, 1.0f, 0.5f};
    // The reset must also forget that there was a previous error: taking it as 0 would add 0.5 *
    // (1 - 0) / 0.1 = 5 to the next output.
    a.ResetError();
    EXPECT_FLOAT_EQ(a.ErrorSum(), 0.0f);
    EXPECT_FLOAT_EQ(a.Update(0, 1, 0.1f), 2.0f);  // a fresh start again: no derivative kick
}

TEST(PidController3Test, ComponentsAreIndependentWithSharedGains) {
    PidSettings s{2.0f, 1.0f, 0.5f};
    PidController3 pid(s);
    Vec3 out = pid.Update({0, 0, 0}, {1, 0, -2}, 0.1f);
    EXPECT_FLOAT_EQ(out.x, 2.0f);
    EXPECT_FLOAT_EQ(out.y, 0.0f);
    EXPECT_FLOAT_EQ(out.z, -4.0f);
    out = pid.Update({0, 0, 0}, {1, 0, -2}, 0.1f);
    EXPECT_FLOAT_EQ(out.x, 2.05f);
    EXPECT_FLOAT_EQ(out.z, -4.1f);
    EXPECT_FLOAT_EQ(pid.ErrorSum().x, 0.15f);
    EXPECT_FLOAT_EQ(pid.ErrorSum().z, -0.3f);
    pid.ResetError();
    EXPECT_EQ(pid.ErrorSum(), Vec3{});
}

// Proportional-only gains make the output the axis angle itself.
const PidSettings kUnit{1.0f, 0.0f, 0.0f};

TEST(PidControllerAxesTest, AlignedDirectionGivesZero) {
    Quat q = Quat::AngleAxis(40.0f, {0.2f, 1.0f, 0.3f});
    Vec3 forward = q * Vec3::Forward();
    Vec3 up = q * Vec3::Up();
    PidSettings s{2.0f, 1.0f, 0.5f};
    PidControllerRotation pid(s);
    for (int i = 0; i < 3; ++i) {
        Vec3 out = pid.Update(q, forward, up, 0.02f);
        EXPECT_NEAR(out.Magnitude(), 0.0f, 1e-4f);
    }
}

TEST(PidControllerAxesTest, EachAxisTurnsTheBodyTheRightWay) {
    // Positive about +x turns +y toward +z; +y turns +z toward +x; +z turns +x toward +y.
    PidControllerPitch pitch(kUnit);
    // This direction is as long as the yaw one below, yet pitch gives the bare 45 degrees; of the
    // three axes only yaw multiplies by the length.
    Vec3 p = pitch.Update(Quat::Identity(), {0, -1, 1}, 0.02f);  // forward wanted lower: +x rotation
    EXPECT_NEAR(p.x, Mathf::Pi / 4, 1e-4f);
    PidControllerYaw yaw(kUnit);
    Vec3 y = yaw.Update(Quat::Identity(), {1, 0, 1}, 0.02f);
    EXPECT_NEAR(y.y, Mathf::Pi / 4 * std::sqrt(2.0f), 1e-4f);  // scaled by the unnormalised length
    PidControllerRoll roll(kUnit);
    Vec3 r = roll.Update(Quat::Identity(), {-1, 1, 0}, 0.02f);  // up wanted toward -x: +z rotation
    EXPECT_NEAR(r.z, Mathf::Pi / 4, 1e-4f);
}

TEST(PidControllerAxesTest, OutputIsInWorldSpace) {
    Quat q = Quat::AngleAxis(90.0f, Vec3::Up());  // body x is world -z
    PidControllerPitch pitch(kUnit);
    Vec3 p = pitch.Update(q, q * Vec3{0, -1, 1}, 0.02f);
    EXPECT_NEAR(p.z, -Mathf::Pi / 4, 1e-4f);
    EXPECT_NEAR(p.x, 0.0f, 1e-5f);
}

TEST(PidControllerAxesTest, DegenerateDirectionsFadeOut) {
    PidControllerPitch pitch(kUnit);
    EXPECT_EQ(pitch.Update(Quat::Identity(), Vec3{}, 0.02f), Vec3{});
    EXPECT_FLOAT_EQ(pitch.ErrorSum(), 0.0f);
    PidControllerRoll roll(kUnit);
    EXPECT_EQ(roll.Update(Quat::Identity(), Vec3{}, 0.02f), Vec3{});
    PidControllerYaw yaw(kUnit);
    EXPECT_NEAR(yaw.Update(Quat::Identity(), {0, 5, 0}, 0.02f).Magnitude(), 0.0f, 1e-6f);
}

TEST(PidControllerAxesTest, YawOnlyTurnAccumulatesOnlyYawError) {
    PidSettings s{1.0f, 1.0f, 0.0f};
    PidControllerRotation pid(s);
    Quat q = Quat::AngleAxis(20.0f, {1, 0, 0});
    // The 60 degree yaw is applied in the body's frame before the tilt, so the sum must be kept
    // per body axis: in world space the tilted yaw axis would leak into z.
    Vec3 forward = q * (Quat::AngleAxis(60.0f, Vec3::Up()) * Vec3::Forward());
    for (int i = 0; i < 5; ++i)
        pid.Update(q, forward, q * Vec3::Up(), 0.02f);
    Vec3 sum = pid.ErrorSum();
    EXPECT_NEAR(sum.x, 0.0f, 1e-6f);
    EXPECT_GT(sum.y, 0.0f);
    EXPECT_NEAR(sum.z, 0.0f, 1e-6f);
}

// Turned 120 degrees, the direction has a negative body z and a body y of zero, so the pitch angle
// is half a turn. Its sign hangs on rounding around that zero, hence the fabs.
TEST(PidControllerAxesTest, ForwardBehindGivesPitchOfPi) {
    PidControllerPitch pitch(kUnit);
    pitch.Update(Quat::Identity(), Quat::AngleAxis(120.0f, Vec3::Up()) * Vec3::Forward(), 0.02f);
    EXPECT_NEAR(std::fabs(pitch.innerController.PrevError()), Mathf::Pi, 1e-5f);
}

}  // namespace
