#pragma once

#include "platform/physics/Collider.h"

// A capsule along one local axis (0 x, 1 y, 2 z); height is the full length including both caps.
class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;
    int direction = 1;

    // Fields: center, radius, height, direction.
    void Configure(FieldReader& fields) override;
    std::unique_ptr<btCollisionShape> CreateShape(const Vec3& scale) const override;
    float Volume(const Vec3& scale) const override;
    float Thickness(const Vec3& scale) const override;

    // Radius and full height at the given scale.
    void ScaledSize(const Vec3& scale, float& r, float& h) const;
};
