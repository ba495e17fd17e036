#pragma once

#include "platform/Transform.h"
#include "platform/Vec3.h"

namespace Oxnar {

// Moves a camera transform toward a goal pose with some stiffness. Framing the fighters per phase builds on
// the goals set here.
class CameraController {
public:
    CameraController(Transform* cameraTransform, bool processFov)
        : transform_(cameraTransform), processFov_(processFov) {}

    Vec3 PositionGoal{0, 1, -10};
    Vec3 LookAtGoal{0, 1, 0};
    Vec3 UpVectorGoal{0, 1, 0};
    float stiffness = 4.0f;

    // Moves part of the way toward the goal.
    void ManualUpdate(float deltaTime);
    // Jumps to the goal.
    void Converge();
    bool processFov() const { return processFov_; }

private:
    void Apply(const Vec3& position, const Vec3& lookAt);

    Transform* transform_;
    bool processFov_;
};

}  // namespace Oxnar
