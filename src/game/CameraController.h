#pragma once

#include <vector>

#include "platform/Transform.h"
#include "platform/Vec3.h"

class Camera;

namespace Oxnar {

// Keeps a cloud of points inside the screen minus margins, looking along a given direction, and eases the
// camera toward that pose. A plain object: it moves whatever transform it is given.
class CameraController {
public:
    CameraController(Camera* camera, Transform* controlTransform, bool processFov = true);

    Vec3 PositionGoal{};
    Vec3 TargetGoal{};
    float FieldOfViewGoal = 40.0f;
    float Stiffness = 1.0f;
    Vec3 UpVectorGoal{0, 1, 0};

    // Goal pose that puts the outermost points on the margin lines, looking along forward.
    void FitByMove(const Vec3& forward, float topMargin, float bottomMargin, float leftMargin,
                   float rightMargin, const std::vector<Vec3>& points);
    // Goal pose that frames a sphere.
    void FitByMoveSphere(const Vec3& forward, const Vec3& center, float radius, float topMargin,
                         float bottomMargin);
    // One easing step toward the goals.
    void ManualUpdate(float deltaTime) { UpdateInterpolation(deltaTime); }
    // Snaps onto the goals.
    void Converge();

    const Vec3& position() const { return position_; }
    const Vec3& target() const { return target_; }
    const Vec3& upVector() const { return upVector_; }

private:
    // The look-at frame: origin from, z toward to, x = normalize(cross(up, z)), y = cross(z, x).
    struct Frame {
        Vec3 origin, x, y, z;
        Vec3 ToWorld(const Vec3& p) const { return origin + x * p.x + y * p.y + z * p.z; }
        Vec3 ToLocal(const Vec3& w) const {
            Vec3 d = w - origin;
            return {Vec3::Dot(d, x), Vec3::Dot(d, y), Vec3::Dot(d, z)};
        }
    };
    static Frame LookFrame(const Vec3& from, const Vec3& to);
    void TanHalfFov(float& tanX, float& tanY) const;
    void UpdateInterpolation(float deltaTime);
    void PlaceTransform(const Vec3& up);

    Camera* camera_;
    Transform* controlTransform_;
    bool processFov_;
    Vec3 position_{};
    Vec3 target_{};
    Vec3 upVector_{0, 1, 0};
    std::vector<Vec3> tmpPoints_;
};

}  // namespace Oxnar
