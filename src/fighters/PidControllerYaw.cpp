/*
 * Feeds a scalar PID the heading angle seen in the body's frame and returns a world-space turn.
 */
#include "fighters/PidControllerYaw.h"

#include <cmath>

Vec3 PidControllerYaw::Update(const Quat& q, const Vec3& forwardWorld, float deltaTime) {
    Vec3 v = q.Inverse() * forwardWorld;
    // A target along the body's +x gives +90 degrees.
    float angle = std::atan2(v.x, v.z);
    float a = innerController.Update(0.0f, angle, deltaTime);
    return q * Vec3{0.0f, a * std::sqrt(v.x * v.x + v.z * v.z), 0.0f};
}
