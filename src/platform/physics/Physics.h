#pragma once

#include <vector>

#include "platform/Vec3.h"
#include "platform/physics/RaycastHit.h"

// Queries on the current physics world.
class Physics {
public:
    // Every collider hit within maxDistance, nearest first (see PhysicsWorld::RaycastAll).
    static int RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                          std::vector<RaycastHit>& hits);
    static std::vector<RaycastHit> RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance);
    static Vec3 gravity();
};
