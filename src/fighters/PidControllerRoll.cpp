/*
 * Feeds a scalar PID the roll angle seen in the body's frame, weakening as the target nears the z
 * axis.
 */
#include "fighters/PidControllerRoll.h"

#include <cmath>

Vec3 PidControllerRoll::Update(const Quat& q, const Vec3& upWorld, float deltaTime) {
    Vec3 n = (q.Inverse() * upWorld).Normalized();  // zero when shorter than 1e-5
    // A target along the body's +x gives -90 degrees.
    float angle = std::atan2(-n.x, n.y);
    float a = innerController.Update(0.0f, angle, deltaTime);
    return q * Vec3{0.0f, 0.0f, a * std::sqrt(n.x * n.x + n.y * n.y)};
}
