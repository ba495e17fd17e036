/*
 * Derives Bullet's shape, the volume and the thickness of a box from the same product of size and
 * scale. Configure lets the base class read its own field first.
 */
#include "platform/physics/BoxCollider.h"

#include <algorithm>
#include <cmath>

#include "platform/FieldReader.h"
#include "platform/physics/BulletMath.h"

void BoxCollider::Configure(FieldReader& fields) {
    Collider::Configure(fields);
    fields.Read("size", size);
}

std::unique_ptr<btCollisionShape> BoxCollider::CreateShape(const Vec3& scale) const {
    Vec3 half = Vec3::Scale(size, scale) * 0.5f;
    // A negative size would give negative half extents, and a zero one a flat box; the floor turns
    // size 0 into a half extent of 0.0001.
    half = Vec3::Max({std::fabs(half.x), std::fabs(half.y), std::fabs(half.z)}, {1e-4f, 1e-4f, 1e-4f});
    auto box = std::make_unique<btBoxShape>(ToBt(half));
    // Bullet keeps the margin inside the box; thin blades need a margin well below their half thickness.
    float smallest = std::min({half.x, half.y, half.z});
    // A half thickness of 0.01 gets a margin of 0.0025; from 0.16 upward the cap of 0.04 applies.
    box->setMargin(std::min(0.04f, 0.25f * smallest));
    return box;
}

float BoxCollider::Volume(const Vec3& scale) const {
    Vec3 s = Vec3::Scale(size, scale);
    return std::fabs(s.x * s.y * s.z);
}

float BoxCollider::Thickness(const Vec3& scale) const {
    Vec3 s = Vec3::Scale(size, scale);
    return std::min({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
}
