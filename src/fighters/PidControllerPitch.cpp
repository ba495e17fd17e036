/*
 * Feeds a scalar PID the pitch angle seen in the body's frame, weakening as the target nears the x
 * axis.
 */
#include "fighters/PidControllerPitch.h"

#include <cmath>

Vec3 PidControllerPitch::Update(const Quat& q, const Vec3& forwardWorld, float deltaTime) {
    Vec3 n = (q.Inverse() * forwardWorld).Normalized();  // zero when shorter than 1e-5
    // A target along the body's +y gives -90 degrees.
    float angle = std::atan2(-n.y, n.z);
    float a = innerController.Update(0.0f, angle, deltaTime);
    return q * Vec3{a * std::sqrt(n.y * n.y + n.z * n.z), 0.0f, 0.0f};
}
