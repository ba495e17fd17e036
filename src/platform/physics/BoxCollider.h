#pragma once

#include "platform/physics/Collider.h"

// A box of the given full extents, centred on `center`.
class BoxCollider : public Collider {
public:
    Vec3 size{1, 1, 1};

    // Fields: center, size.
    void Configure(FieldReader& fields) override;
    std::unique_ptr<btCollisionShape> CreateShape(const Vec3& scale) const override;
    float Volume(const Vec3& scale) const override;
    float Thickness(const Vec3& scale) const override;
};
