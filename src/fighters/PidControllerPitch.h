#pragma once

#include "fighters/PidController1.h"
#include "platform/Quat.h"
#include "platform/Vec3.h"

// Turns a body about its own x axis so that its forward (+z) comes toward a desired direction. Returns an
// angular acceleration in world space.
class PidControllerPitch {
public:
    explicit PidControllerPitch(const PidSettings& settings) : innerController(settings) {}

    Vec3 Update(const Quat& q, const Vec3& forwardWorld, float deltaTime);
    void ResetError() { innerController.ResetError(); }
    float ErrorSum() const { return innerController.ErrorSum(); }

    PidController1 innerController;
};
