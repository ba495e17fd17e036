/*
 * Registers a joint with the physics world, removes it again on OnDestroy or destruction, and
 * tells the world when a break threshold changes.
 */
#include "platform/physics/Joint.h"

#include <btBulletDynamicsCommon.h>

#include "platform/FieldReader.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

Joint::Joint() {
    PhysicsWorld::Current().Add(this);
}

Joint::~Joint() {
    if (world_)
        world_->Remove(this);
}

void Joint::OnDestroy() {
    if (world_)
        world_->Remove(this);
}

// The new value is stored before the world is told, so breakForce() is already current during that
// call.
void Joint::SetBreakForce(float force) {
    breakForce_ = force;
    if (world_)
        world_->OnBreakThresholdsChanged(this);
}

void Joint::SetBreakTorque(float torque) {
    breakTorque_ = torque;
    if (world_)
        world_->OnBreakThresholdsChanged(this);
}

void Joint::Configure(FieldReader& fields) {
    // Starts as null so that a reference that yields no body leaves connectedBody as it was.
    Rigidbody* body = nullptr;
    fields.ReadRef("connectedBody", body);
    if (body)
        connectedBody = body;
    fields.Read("anchor", anchor);
    fields.Read("axis", axis);
    fields.Read("secondaryAxis", secondaryAxis);
    fields.Read("enableCollision", enableCollision);
    // Starts from the current threshold, so an absent field keeps it, and goes through the setter
    // so that the world is told.
    float f = breakForce_;
    fields.Read("breakForce", f);
    SetBreakForce(f);
    float t = breakTorque_;
    fields.Read("breakTorque", t);
    SetBreakTorque(t);
}
