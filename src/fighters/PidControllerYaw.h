#pragma once

#include "fighters/PidController1.h"
#include "platform/Quat.h"
#include "platform/Vec3.h"

// Turns a body about its own y axis toward a desired forward direction. The output grows with the length of
// the direction's projection on the body's x-z plane (the direction is not normalised).
class PidControllerYaw {
public:
    explicit PidControllerYaw(const PidSettings& settings) : innerController(settings) {}

    Vec3 Update(const Quat& q, const Vec3& forwardWorld, float deltaTime);
    void ResetError() { innerController.ResetError(); }
    float ErrorSum() const { return innerController.ErrorSum(); }

    PidController1 innerController;
};
