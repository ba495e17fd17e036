/*
 * Keeps the list of live cameras and converts points between world, camera, viewport and screen
 * space. Screen conversions go through viewport space, and viewport to world goes through camera
 * space; the vertical field of view and the aspect set how wide the view is at a given depth.
 * Configure reads the fields first and then replaces an unusable field of view or pair of clip
 * planes.
 */
#include "platform/render/Camera.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/FieldReader.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Time.h"

namespace {
// Live cameras in creation order; kept here so Camera::Main needs no scene walk and no allocation. Never
// freed: cameras in scenes torn down at exit still unregister from it.
std::vector<Camera*>& Cameras() {
    // Built on first use, so a camera constructed during static initialisation still finds the
    // list ready.
    static auto* cameras = new std::vector<Camera*>();
    return *cameras;
}

// Half the view's height at distance 1 from the camera: 90 degrees gives 1.
float TanHalfFov(float fovDeg) {
    return std::tan(fovDeg * 0.5f * Mathf::Deg2Rad);
}
}  // namespace

Camera::Camera() {
    Cameras().push_back(this);
}

// std::remove keeps the order of the cameras left, which Main relies on to pick the earliest
// created.
Camera::~Camera() {
    auto& list = Cameras();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

Camera* Camera::Main() {
    for (Camera* c : Cameras()) {
        if (c->enabled && !c->IsDestroyed() && c->gameObject() && c->isActiveAndEnabled())
            return c;
    }
    return nullptr;
}

float Camera::aspect() const {
    // Zero is the mark for no override, so a value of zero or less falls through to the screen's
    // ratio.
    if (aspectOverride_ > 0.0f)
        return aspectOverride_;
    int w = pixelWidth();
    int h = pixelHeight();
    // A screen without width or height gives 1, so nothing that divides by the aspect meets a
    // zero.
    return h > 0 && w > 0 ? static_cast<float>(w) / static_cast<float>(h) : 1.0f;
}

int Camera::pixelWidth() const {
    return Screen::width();
}
int Camera::pixelHeight() const {
    return Screen::height();
}

Matrix4x4 Camera::worldToCameraMatrix() const {
    const Transform* t = transform();
    // Without a transform the camera sits at the world's origin, unrotated; ViewportToWorldPoint
    // and ViewportPointToRay treat that case alike.
    return t ? Matrix4x4::View(t->position(), t->rotation()) : Matrix4x4::Identity();
}

Matrix4x4 Camera::projectionMatrix() const {
    return Matrix4x4::Perspective(fieldOfView, aspect(), nearClipPlane, farClipPlane);
}

// Divides by depth and by the half extents of the view. At 90 degrees and aspect 1, camera-space
// (1, 0, 2) gives (0.75, 0.5, 2). The returned z is the unaltered depth, negative behind the
// camera, where x and y come out mirrored; callers have to check its sign.
Vec3 Camera::WorldToViewportPoint(const Vec3& world) const {
    Vec3 c = worldToCameraMatrix().MultiplyPoint(world);
    float tanY = TanHalfFov(fieldOfView);
    float tanX = tanY * aspect();
    // A point in the camera's plane has no projection; keep it finite at the centre.
    float z = std::fabs(c.z) > 1e-20f ? c.z : 1e-20f;
    return {0.5f + 0.5f * c.x / (z * tanX), 0.5f + 0.5f * c.y / (z * tanY), c.z};
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const {
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}

// The inverse of the projection in WorldToViewportPoint: at 90 degrees and aspect 1, (0.75, 0.5,
// 2) gives back (1, 0, 2). At depth 0 every viewport point falls on the camera itself.
Vec3 Camera::ViewportToCameraSpace(const Vec3& v) const {
    float tanY = TanHalfFov(fieldOfView);
    float tanX = tanY * aspect();
    return {(v.x * 2.0f - 1.0f) * tanX * v.z, (v.y * 2.0f - 1.0f) * tanY * v.z, v.z};
}

Vec3 Camera::ViewportToWorldPoint(const Vec3& viewport) const {
    const Transform* t = transform();
    Vec3 c = ViewportToCameraSpace(viewport);
    return t ? t->position() + t->rotation() * c : c;
}

Vec3 Camera::ScreenToWorldPoint(const Vec3& screen) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Vec3 Camera::ScreenToViewportPoint(const Vec3& s) const {
    // At least one pixel each way, so a screen of size zero does not divide by zero.
    float w = static_cast<float>(std::max(pixelWidth(), 1));
    float h = static_cast<float>(std::max(pixelHeight(), 1));
    return {s.x / w, s.y / h, s.z};
}

Vec3 Camera::ViewportToScreenPoint(const Vec3& v) const {
    return {v.x * static_cast<float>(pixelWidth()), v.y * static_cast<float>(pixelHeight()), v.z};
}

Ray Camera::ViewportPointToRay(const Vec2& viewport) const {
    const Transform* t = transform();
    // Camera space has the camera at its origin, so the point at depth 1 is also the direction
    // towards it.
    Vec3 dirCam = ViewportToCameraSpace({viewport.x, viewport.y, 1.0f});
    if (!t)
        return Ray({}, dirCam);
    return Ray(t->position(), t->rotation() * dirCam);
}

Ray Camera::ScreenPointToRay(const Vec2& screen) const {
    Vec3 v = ScreenToViewportPoint({screen.x, screen.y, 0.0f});
    return ViewportPointToRay({v.x, v.y});
}

void Camera::Configure(FieldReader& fields) {
    fields.Read("fieldOfView", fieldOfView);
    fields.Read("nearClipPlane", nearClipPlane);
    fields.Read("farClipPlane", farClipPlane);
    fields.Read("backgroundColor", backgroundColor);
    fields.Read("enabled", enabled);
    float a = 0.0f;
    fields.Read("aspect", a);
    // Only a positive aspect is taken over; 0 leaves an earlier override in place.
    if (a > 0.0f)
        aspectOverride_ = a;
    std::string flags;
    fields.Read("clearFlags", flags);
    if (flags == "Skybox") {
        clearFlags = ClearFlags::Skybox;
    } else if (flags == "SolidColor") {
        clearFlags = ClearFlags::SolidColor;
    } else if (!flags.empty()) {
        Log::Errorf("{}: clearFlags must be \"Skybox\" or \"SolidColor\", not \"{}\"; keeping the sky box",
                    fields.source(), flags);
    }
    // The test is written as a negated range so that NaN fails it too.
    if (!(fieldOfView > 0.0f && fieldOfView < 180.0f)) {
        Log::Errorf("{}: fieldOfView must lie between 0 and 180 degrees; using 40", fields.source());
        fieldOfView = 40.0f;
    }
    // Both planes are replaced together: near 5 with far 2 becomes 0.3 and 1000, not a mix of
    // given and default values.
    if (!(nearClipPlane > 0.0f && farClipPlane > nearClipPlane)) {
        Log::Errorf("{}: clip planes must satisfy 0 < nearClipPlane < farClipPlane; using 0.3 and 1000",
                    fields.source());
        nearClipPlane = 0.3f;
        farClipPlane = 1000.0f;
    }
}
