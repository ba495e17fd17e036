/*
 * Turns a configured radius and a transform's scale into a Bullet sphere, a volume and a
 * thickness, all from one effective radius so that the three agree.
 */
#include "platform/physics/SphereCollider.h"

#include <algorithm>
#include <cmath>

#include "platform/FieldReader.h"
#include "platform/Mathf.h"
#include "platform/physics/BulletMath.h"

namespace {
float ScaledRadius(float radius, const Vec3& scale) {
    return std::max(std::fabs(radius) * std::max({scale.x, scale.y, scale.z}), 1e-4f);
}
}  // namespace

void SphereCollider::Configure(FieldReader& fields) {
    Collider::Configure(fields);
    fields.Read("radius", radius);
}

std::unique_ptr<btCollisionShape> SphereCollider::CreateShape(const Vec3& scale) const {
    return std::make_unique<btSphereShape>(ScaledRadius(radius, scale));
}

float SphereCollider::Volume(const Vec3& scale) const {
    float r = ScaledRadius(radius, scale);
    return 4.0f / 3.0f * Mathf::Pi * r * r * r;
}

float SphereCollider::Thickness(const Vec3& scale) const {
    return 2.0f * ScaledRadius(radius, scale);
}
