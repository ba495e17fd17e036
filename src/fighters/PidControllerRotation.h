#pragma once

#include "fighters/PidControllerPitch.h"
#include "fighters/PidControllerRoll.h"
#include "fighters/PidControllerYaw.h"

// Pitch and yaw toward a forward direction plus roll toward an up direction, summed; all three share the
// gains.
class PidControllerRotation {
public:
    explicit PidControllerRotation(const PidSettings& settings)
        : pitchController(settings), yawController(settings), rollController(settings) {}

    Vec3 Update(const Quat& q, const Vec3& forwardWorld, const Vec3& upWorld, float deltaTime) {
        Vec3 pitch = pitchController.Update(q, forwardWorld, deltaTime);
        Vec3 yaw = yawController.Update(q, forwardWorld, deltaTime);
        Vec3 roll = rollController.Update(q, upWorld, deltaTime);
        return pitch + yaw + roll;
    }
    void ResetError() {
        pitchController.ResetError();
        yawController.ResetError();
        rollController.ResetError();
    }
    // (pitch, yaw, roll) error sums.
    Vec3 ErrorSum() const {
        return {pitchController.ErrorSum(), yawController.ErrorSum(), rollController.ErrorSum()};
    }

    PidControllerPitch pitchController;
    PidControllerYaw yawController;
    PidControllerRoll rollController;
};
