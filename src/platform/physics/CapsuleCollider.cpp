/*
 * Builds a capsule from a radius, a full height and an axis. CreateShape, Volume and Thickness all
 * take their numbers from ScaledSize, so they agree on one clamped size.
 */
#include "platform/physics/CapsuleCollider.h"

#include <algorithm>
#include <cmath>

#include "platform/FieldReader.h"
#include "platform/Mathf.h"
#include "platform/physics/BulletMath.h"

void CapsuleCollider::Configure(FieldReader& fields) {
    Collider::Configure(fields);
    fields.Read("radius", radius);
    fields.Read("height", height);
    // Read into a copy, so that a number outside 0 to 2 is reported and the earlier direction
    // stays.
    int d = direction;
    fields.Read("direction", d);
    if (d >= 0 && d <= 2) {
        direction = d;
    } else {
        fields.WrongType("direction", "0 (x), 1 (y) or 2 (z)");
    }
}

void CapsuleCollider::ScaledSize(const Vec3& scale, float& r, float& h) const {
    int d = std::clamp(direction, 0, 2);
    // The two axes across the capsule, for example x and y when d is 2; the larger scale wins
    // because the cross-section must stay round.
    float across = std::max(scale[(d + 1) % 3], scale[(d + 2) % 3]);
    r = std::max(std::fabs(radius) * across, 1e-4f);
    // Keeps the cylinder length from going negative. With radius 0.5, height 2 and scale (2, 1,
    // 1), r is 1 and h is 2, which leaves a plain sphere.
    h = std::max(std::fabs(height) * scale[d], 2.0f * r);
}

std::unique_ptr<btCollisionShape> CapsuleCollider::CreateShape(const Vec3& scale) const {
    float r = 0.0f;
    float h = 0.0f;
    ScaledSize(scale, r, h);
    // Bullet takes the length between the cap centres, not the full height.
    float cylinder = h - 2.0f * r;
    switch (direction) {
        case 0:
            return std::make_unique<btCapsuleShapeX>(r, cylinder);
        case 2:
            return std::make_unique<btCapsuleShapeZ>(r, cylinder);
        default:
            return std::make_unique<btCapsuleShape>(r, cylinder);
    }
}

float CapsuleCollider::Volume(const Vec3& scale) const {
    float r = 0.0f;
    float h = 0.0f;
    ScaledSize(scale, r, h);
    // The cylinder plus the two caps, which together make one sphere.
    return Mathf::Pi * r * r * (h - 2.0f * r) + 4.0f / 3.0f * Mathf::Pi * r * r * r;
}

float CapsuleCollider::Thickness(const Vec3& scale) const {
    float r = 0.0f;
    float h = 0.0f;
    ScaledSize(scale, r, h);
    return 2.0f * r;
}
