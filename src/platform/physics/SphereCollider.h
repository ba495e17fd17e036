#pragma once

#include "platform/physics/Collider.h"

// A sphere; the radius scales with the largest axis of the transform's scale.
class SphereCollider : public Collider {
public:
    float radius = 0.5f;

    // Fields: center, radius.
    void Configure(FieldReader& fields) override;
    std::unique_ptr<btCollisionShape> CreateShape(const Vec3& scale) const override;
    float Volume(const Vec3& scale) const override;
    float Thickness(const Vec3& scale) const override;
};
