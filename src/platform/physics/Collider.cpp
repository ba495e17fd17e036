/*
 * Ties a collider's lifetime to the physics world: construction registers it, and both OnDestroy
 * and the destructor remove it while world_ is set.
 */
#include "platform/physics/Collider.h"

#include <btBulletDynamicsCommon.h>

#include "platform/FieldReader.h"
#include "platform/physics/PhysicsWorld.h"

namespace {
unsigned long long g_nextColliderSerial = 0;
}

// The increment comes first, so serials start at 1.
Collider::Collider() : serial_(++g_nextColliderSerial) {
    PhysicsWorld::Current().Add(this);
}

Collider::~Collider() {
    if (world_)
        world_->Remove(this);
}

void Collider::OnDestroy() {
    if (world_)
        world_->Remove(this);
}

void Collider::Configure(FieldReader& fields) {
    fields.Read("center", center);
}
