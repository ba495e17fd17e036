/*
 * Works out where a camera must stand to frame points or a sphere, and eases a transform toward
 * that pose. The fit methods write the goal fields and move nothing themselves.
 * UpdateInterpolation then brings the stored pose part of the way to the goals at each call, while
 * Converge takes it there at once, and both write the result through PlaceTransform. The camera
 * and transform are borrowed pointers and either may be null.
 */
#include "game/CameraController.h"

#include <cmath>
#include <limits>

#include "platform/GameObject.h"
#include "platform/render/Camera.h"

namespace Oxnar {

namespace {
constexpr float kDeg2RadSingle = 0.017453292f;
}

CameraController::CameraController(Camera* camera, Transform* controlTransform, bool processFov)
    : camera_(camera), controlTransform_(controlTransform), processFov_(processFov) {
    // The camera's own transform gives the starting pose, with controlTransform as the fallback.
    // Goals and current pose start equal, so an update before the first fit has nowhere to move.
    const Transform* t = camera_ ? camera_->transform() : controlTransform_;
    if (t) {
        PositionGoal = position_ = t->position();
        TargetGoal = target_ = position_ + t->forward();
        UpVectorGoal = upVector_ = t->up();
    }
    if (camera_)
        FieldOfViewGoal = camera_->fieldOfView;
    Stiffness = 1.0f;
}

CameraController::Frame CameraController::LookFrame(const Vec3& from, const Vec3& to) {
    Frame f;
    f.origin = from;
    f.z = (to - from).Normalized();
    // The cross product vanishes when the view is parallel to world up, so callers need a forward
    // that is not vertical. y needs no normalizing, since z and x are perpendicular unit vectors.
    f.x = Vec3::Cross(Vec3::Up(), f.z).Normalized();
    f.y = Vec3::Cross(f.z, f.x);
    return f;
}

void CameraController::TanHalfFov(float& tanX, float& tanY) const {
    float fov = camera_ ? camera_->fieldOfView : FieldOfViewGoal;
    float aspect = camera_ ? camera_->aspect() : 9.0f / 16.0f;
    // The field of view is the vertical angle in degrees. At 90 degrees and an aspect of 9/16,
    // tanY is 1 and tanX is 0.5625.
    tanY = std::tan(fov * 0.5f * kDeg2RadSingle);
    tanX = tanY * aspect;
}

void CameraController::FitByMove(const Vec3& forward, float topMargin, float bottomMargin, float leftMargin,
                                 float rightMargin, const std::vector<Vec3>& points) {
    float tanX, tanY;
    TanHalfFov(tanX, tanY);
    // With no points the goal is where the camera stands, looking along forward.
    if (points.empty()) {
        PositionGoal = camera_ ? camera_->transform()->position()
                               : (controlTransform_ ? controlTransform_->position() : position_);
        TargetGoal = PositionGoal + forward;
        return;
    }
    // The view frame's origin cancels out of the solution, so it is put at the world origin: the goal then
    // comes out to the last bit the same wherever the camera stood before, and a level replays exactly.
    Frame f = LookFrame(Vec3{}, forward);

    constexpr float lowest = std::numeric_limits<float>::lowest();
    constexpr float highest = std::numeric_limits<float>::max();
    float keyR = lowest, keyL = highest, keyT = lowest, keyB = highest;
    float xR = 0, zR = 0, xL = 0, zL = 0, yT = 0, zT = 0, yB = 0, zB = 0;
    for (const Vec3& p : points) {
        Vec3 l = f.ToLocal(p);
        // Ranks points against the right edge of the view: the sideways position less the edge's
        // half width at that depth. The other three tests do the same for their edges, and the
        // winner's coordinates are kept for the solve below.
        if (float k = l.x - tanX * l.z; k > keyR)
            keyR = k, xR = l.x, zR = l.z;
        if (float k = l.x + tanX * l.z; k < keyL)
            keyL = k, xL = l.x, zL = l.z;
        if (float k = l.y - tanY * l.z; k > keyT)
            keyT = k, yT = l.y, zT = l.z;
        if (float k = l.y + tanY * l.z; k < keyB)
            keyB = k, yB = l.y, zB = l.z;
    }
    // Slopes of the margin lines, as fractions of the view's half extent: a margin of 0.1 gives
    // 0.8 on the right and -0.8 on the left. Opposite margins must add up to less than 1, or the
    // divisors below reach zero.
    float sR = (1.0f - 2.0f * rightMargin) * tanX;
    float sL = (2.0f * leftMargin - 1.0f) * tanX;
    float sT = (1.0f - 2.0f * topMargin) * tanY;
    float sB = (2.0f * bottomMargin - 1.0f) * tanY;
    float R = xR - sR * zR;
    float L = xL - sL * zL;
    // Solves x - X = s * (z - Z) for both side points together. With slopes of 0.8 and -0.8 and
    // points at x = 4 and -4, z = 0, R - L is 8 and zh is -5, where 4 / 5 gives the wanted 0.8.
    float zh = (R - L) / (sL - sR);
    float X = (sL * R - sR * L) / (sL - sR);
    float T = yT - sT * zT;
    float B = yB - sB * zB;
    float zv = (T - B) / (sB - sT);
    float Y = (sB * T - sT * B) / (sB - sT);
    // The smaller Z is farther back, so the axis that needs more room decides the distance.
    float Z = std::fmin(zv, zh);
    PositionGoal = f.ToWorld({X, Y, Z});
    TargetGoal = PositionGoal + forward;
}

void CameraController::FitByMoveSphere(const Vec3& forward, const Vec3& center, float radius, float topMargin,
                                       float bottomMargin) {
    tmpPoints_.clear();
    float tanX, tanY;
    TanHalfFov(tanX, tanY);
    // k is half the view's height at the sphere's centre. Radius 2 with margins 0.3 above and 0.2
    // below gives k = 4; raising the camera by 0.4 then leaves gaps of 2.4 and 1.6, which are 0.3
    // and 0.2 of the height 8.
    float k = radius / (1.0f - bottomMargin - topMargin);
    float d = std::fmax(k / tanY, radius / tanX);
    float yOffset = (topMargin - bottomMargin) * k;
    Frame f = LookFrame(center, center + forward);
    PositionGoal = f.ToWorld({0, yOffset, -d});
    TargetGoal = f.ToWorld({0, yOffset, 0});
}

void CameraController::UpdateInterpolation(float deltaTime) {
    float k = Stiffness;
    Vec3 oldPosition = position_;
    position_ = position_ + (PositionGoal - position_) * (deltaTime * k);
    // The old view vector is measured from the old position, so that this step's move does not
    // turn it. Direction and length are eased apart, which keeps the target from cutting across
    // the turn. Both vectors are divided by their lengths, so position and target must not
    // coincide.
    Vec3 v = target_ - oldPosition;
    float c = v.Magnitude();
    Vec3 u = v / c;
    Vec3 g = TargetGoal - PositionGoal;
    float dGoal = g.Magnitude();
    Vec3 ug = g / dGoal;
    Quat q = Quat::FromToRotation(u, ug);
    Quat r = Quat::Slerp(Quat::Identity(), q, k * deltaTime);
    Vec3 w = (r * u).Normalized();
    c = c + (dGoal - c) * deltaTime * k;
    target_ = position_ + w * c;
    upVector_ = upVector_ + (UpVectorGoal - upVector_) * (deltaTime * k);
    PlaceTransform(upVector_);
    if (processFov_ && camera_) {
        float fov = camera_->fieldOfView;
        camera_->fieldOfView = fov + k * ((FieldOfViewGoal - fov) * deltaTime);
    }
}

void CameraController::PlaceTransform(const Vec3& up) {
    if (!controlTransform_)
        return;
    controlTransform_->SetPosition(position_);
    controlTransform_->LookAt(target_, up);
}

void CameraController::Converge() {
    // The stored pose is overwritten too, so the next easing step starts from the goals.
    // processFov_ governs easing alone; a snap sets the field of view whenever there is a camera.
    position_ = PositionGoal;
    target_ = TargetGoal;
    upVector_ = UpVectorGoal;
    if (camera_)
        camera_->fieldOfView = FieldOfViewGoal;
    PlaceTransform(Vec3::Up());
}

}  // namespace Oxnar
