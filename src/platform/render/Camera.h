#pragma once

#include "platform/Color.h"
#include "platform/Component.h"
#include "platform/Ray.h"
#include "platform/Vec2.h"
#include "platform/Vec3.h"
#include "platform/render/Matrix4x4.h"

// A perspective view from its object's transform (looking along the transform's forward, +z). Screen points
// are pixels from the bottom left of the screen; viewport points run 0..1 over it. The z of a screen or
// viewport point is the distance along the camera's forward.
class Camera : public Component {
public:
    enum class ClearFlags { Skybox, SolidColor };

    Camera();
    ~Camera() override;

    // Vertical field of view in degrees.
    float fieldOfView = 40.0f;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    ClearFlags clearFlags = ClearFlags::Skybox;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
    bool enabled = true;

    // Width / height: the screen's, unless set explicitly.
    float aspect() const;
    void SetAspect(float a) { aspectOverride_ = a; }
    void ResetAspect() { aspectOverride_ = 0.0f; }
    int pixelWidth() const;
    int pixelHeight() const;

    Vec3 WorldToScreenPoint(const Vec3& world) const;
    Vec3 WorldToViewportPoint(const Vec3& world) const;
    // The world point at screen (x, y) and distance z along forward.
    Vec3 ScreenToWorldPoint(const Vec3& screen) const;
    Vec3 ViewportToWorldPoint(const Vec3& viewport) const;
    Vec3 ScreenToViewportPoint(const Vec3& screen) const;
    Vec3 ViewportToScreenPoint(const Vec3& viewport) const;
    // From the camera position through the screen point (unit direction).
    Ray ScreenPointToRay(const Vec2& screen) const;
    Ray ViewportPointToRay(const Vec2& viewport) const;

    Matrix4x4 worldToCameraMatrix() const;
    Matrix4x4 projectionMatrix() const;

    // The first enabled camera on an active object, in creation order; none when there is none.
    static Camera* Main();

    // Fields: fieldOfView, nearClipPlane, farClipPlane, clearFlags ("Skybox" | "SolidColor"),
    // backgroundColor, enabled, aspect (0: the screen's).
    void Configure(FieldReader& fields) override;

private:
    // Camera-space point (x right, y up, z forward) for a viewport point.
    Vec3 ViewportToCameraSpace(const Vec3& viewport) const;
    float aspectOverride_ = 0.0f;
};
