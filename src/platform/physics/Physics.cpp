/*
 * Forwards static queries to whichever physics world is current at the time of the call.
 */
#include "platform/physics/Physics.h"

#include "platform/physics/PhysicsWorld.h"

int Physics::RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                        std::vector<RaycastHit>& hits) {
    return PhysicsWorld::Current().RaycastAll(origin, direction, maxDistance, hits);
}

// Builds a new vector on every call; frequent callers can keep one and use the other overload.
std::vector<RaycastHit> Physics::RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance) {
    std::vector<RaycastHit> hits;
    RaycastAll(origin, direction, maxDistance, hits);
    return hits;
}

Vec3 Physics::gravity() {
    return PhysicsWorld::Current().settings().gravity;
}
