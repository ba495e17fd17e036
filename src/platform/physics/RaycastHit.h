#pragma once

#include "platform/Vec3.h"

class Collider;
class Rigidbody;

// One hit of a ray query.
struct RaycastHit {
    Vec3 point;
    Vec3 normal;
    float distance = 0.0f;
    Collider* collider = nullptr;
    // The body the collider belongs to; none for a static collider.
    Rigidbody* rigidbody = nullptr;
};
