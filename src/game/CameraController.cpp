#include "game/CameraController.h"

#include <cmath>

namespace Oxnar {

void CameraController::Apply(const Vec3& position, const Vec3& lookAt) {
    if (!transform_)
        return;
    transform_->SetPosition(position);
    transform_->LookAt(lookAt, UpVectorGoal);
}

void CameraController::ManualUpdate(float deltaTime) {
    if (!transform_)
        return;
    float k = 1.0f - std::exp(-stiffness * deltaTime);
    Vec3 pos = Vec3::LerpUnclamped(transform_->position(), PositionGoal, k);
    Vec3 look = pos + transform_->forward();
    Vec3 goalLook = Vec3::LerpUnclamped(look, LookAtGoal, k);
    Apply(pos, goalLook);
}

void CameraController::Converge() {
    Apply(PositionGoal, LookAtGoal);
}

}  // namespace Oxnar
