#pragma once

#include "fighters/PidController1.h"
#include "platform/Quat.h"
#include "platform/Vec3.h"

// Turns a body about its own z axis so that its up (+y) comes toward a desired up direction.
class PidControllerRoll {
public:
    explicit PidControllerRoll(const PidSettings& settings) : innerController(settings) {}

    Vec3 Update(const Quat& q, const Vec3& upWorld, float deltaTime);
    void ResetError() { innerController.ResetError(); }
    float ErrorSum() const { return innerController.ErrorSum(); }

    PidController1 innerController;
};
