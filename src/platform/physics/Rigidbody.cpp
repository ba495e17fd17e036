/*
 * Turns a component's settings, velocities and pushes into state on a Bullet rigid body, and reads
 * pose and motion back from it. Until the world has given the component a body, setters only store
 * values, poses come from the transform and velocities wait in pending fields. Afterwards most
 * property setters reapply the whole set through one function. Bullet's pose is that of the centre
 * of mass, so each pose read or written is converted by the stored centre-of-mass offset.
 * Continuous forces accumulate in fields for the world's next step, while velocity changes act at
 * once.
 */
#include "platform/physics/Rigidbody.h"

#include <algorithm>

#include "platform/FieldReader.h"
#include "platform/GameObject.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/PhysicsWorld.h"

namespace {
// Incremented before use, so real serials start at 1 and 0 is free to mark a detached body that
// has not joined.
unsigned long long g_nextBodySerial = 0;
}

Rigidbody::Rigidbody() : serial_(++g_nextBodySerial) {
    PhysicsWorld::Current().Add(this);
}

Rigidbody::Rigidbody(Detached) : serial_(0) {
    // The room the world gives a body's collider list when the body joins it.
    colliders_.reserve(4);
}

void Rigidbody::JoinWorld() {
    if (serial_ != 0)
        return;
    serial_ = ++g_nextBodySerial;
    PhysicsWorld::Current().Add(this);
}

// The world keeps raw pointers to its bodies, so this one must be taken out before its memory
// goes.
Rigidbody::~Rigidbody() {
    if (world_)
        world_->Remove(this);
}

void Rigidbody::OnDestroy() {
    if (world_)
        world_->Remove(this);
}

void Rigidbody::Configure(FieldReader& fields) {
    // Read into a local so that zero or a negative number never reaches mass_, which SetMass and
    // AddForce divide by.
    float m = mass_;
    fields.Read("mass", m);
    if (m > 0.0f) {
        mass_ = m;
    } else {
        fields.WrongType("mass", "a positive number");
    }
    fields.Read("drag", drag_);
    fields.Read("angularDrag", angularDrag_);
    fields.Read("useGravity", useGravity_);
    fields.Read("isKinematic", isKinematic_);
    fields.Read("maxAngularVelocity", maxAngularVelocity_);
    fields.Read("friction", friction_);
    fields.Read("bounciness", bounciness_);
    fields.Read("rollingFriction", rollingFriction_);
    bool c = continuous_;
    fields.Read("continuous", c);
    // Goes through the setter, unlike the plain fields, because a change must also mark the
    // world's structure dirty.
    SetContinuous(c);
    if (body_)
        ApplyProperties();
}

// Needs body_ to exist. The mass comes first because Bullet's setGravity turns the acceleration
// into a force using the mass set at that moment.
void Rigidbody::ApplyProperties() {
    btRigidBody* body = body_.get();
    float m = isKinematic_ ? 0.0f : mass_;
    body->setMassProps(m, m > 0.0f ? ToBt(localInertia_) : btVector3(0, 0, 0));
    body->updateInertiaTensor();
    // Read only after setMassProps, which sets or clears Bullet's static flag according to the
    // mass; an earlier copy would write the old flag back.
    int flags = body->getCollisionFlags();
    if (isKinematic_) {
        body->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        body->setActivationState(DISABLE_DEACTIVATION);
    } else {
        body->setCollisionFlags(flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        // setActivationState refuses to leave DISABLE_DEACTIVATION, so a body that stops being
        // kinematic has to be forced out of it or it could never sleep.
        if (body->getActivationState() == DISABLE_DEACTIVATION)
            body->forceActivationState(ACTIVE_TAG);
    }
    body->setDamping(std::clamp(drag_, 0.0f, 1.0f), std::clamp(angularDrag_, 0.0f, 1.0f));
    int bodyFlags = body->getFlags();
    if (useGravity_ && world_) {
        body->setFlags(bodyFlags & ~BT_DISABLE_WORLD_GRAVITY);
        body->setGravity(ToBt(world_->settings().gravity));
    } else {
        // Without this flag addRigidBody would overwrite the zero gravity with the world's, for
        // example when SetKinematic adds the body again.
        body->setFlags(bodyFlags | BT_DISABLE_WORLD_GRAVITY);
        body->setGravity(btVector3(0, 0, 0));
    }
    body->setFriction(friction_);
    body->setRestitution(bounciness_);
    body->setRollingFriction(rollingFriction_);
    body->setSpinningFriction(rollingFriction_);
}

void Rigidbody::SetMass(float mass) {
    // Written as a negated comparison so that NaN is rejected along with zero and negative masses.
    if (!(mass > 0.0f))
        return;
    // Inertia is proportional to mass for an unchanged shape: going from 2 to 6 triples it. This
    // must run before mass_ is overwritten.
    localInertia_ = localInertia_ * (mass / mass_);
    mass_ = mass;
    if (body_)
        ApplyProperties();
}

void Rigidbody::SetDrag(float drag) {
    drag_ = drag;
    if (body_)
        ApplyProperties();
}

void Rigidbody::SetAngularDrag(float angularDrag) {
    angularDrag_ = angularDrag;
    if (body_)
        ApplyProperties();
}

void Rigidbody::SetUseGravity(bool use) {
    useGravity_ = use;
    if (body_)
        ApplyProperties();
}

void Rigidbody::SetKinematic(bool kinematic) {
    if (kinematic == isKinematic_)
        return;
    isKinematic_ = kinematic;
    if (!body_ || !world_)
        return;
    // Bullet files static and dynamic bodies in different broadphase groups: re-add it.
    world_->bulletWorld()->removeRigidBody(body_.get());
    // Has to sit between removal and re-adding, since addRigidBody picks the broadphase group from
    // the flags set here.
    ApplyProperties();
    world_->bulletWorld()->addRigidBody(body_.get());
}

void Rigidbody::SetContinuous(bool continuous) {
    if (continuous == continuous_)
        return;
    continuous_ = continuous;
    if (world_)
        world_->MarkStructureDirty();
}

void Rigidbody::SetMaxAngularVelocity(float radiansPerSecond) {
    maxAngularVelocity_ = std::max(0.0f, radiansPerSecond);
}

namespace {
// Undoes bodyPose = objectPose * comPose. With no rotation, a body at height 5 whose centre of
// mass is 1 above the object's origin gives an object height of 4.
btTransform ObjectPoseOf(const btRigidBody& body, const Vec3& comPosition, const Quat& comRotation) {
    return body.getWorldTransform() * ToBt(comPosition, comRotation).inverse();
}
}  // namespace

Vec3 Rigidbody::position() const {
    if (!body_)
        return transform()->position();
    return FromBt(ObjectPoseOf(*body_, comPosition_, comRotation_).getOrigin());
}

Quat Rigidbody::rotation() const {
    if (!body_)
        return transform()->rotation();
    return FromBt(ObjectPoseOf(*body_, comPosition_, comRotation_).getRotation());
}

void Rigidbody::SetPosition(const Vec3& p) {
    Quat q = rotation();
    transform()->SetPosition(p);
    if (!body_)
        return;
    btTransform pose = ToBt(p, q) * ToBt(comPosition_, comRotation_);
    body_->setWorldTransform(pose);
    // Bullet derives a kinematic body's velocity from the difference between this pose and the
    // world pose, so a stale one would turn the jump into speed.
    body_->setInterpolationWorldTransform(pose);
    body_->activate(true);
    // Records the move as already known, so the new local position does not look like someone else
    // having moved the transform.
    writtenLocalPosition_ = transform()->localPosition();
}

void Rigidbody::SetRotation(const Quat& q) {
    Vec3 p = position();
    transform()->SetRotation(q);
    if (!body_)
        return;
    btTransform pose = ToBt(p, q.Normalized()) * ToBt(comPosition_, comRotation_);
    body_->setWorldTransform(pose);
    body_->setInterpolationWorldTransform(pose);
    body_->activate(true);
    writtenLocalRotation_ = transform()->localRotation();
}

Vec3 Rigidbody::worldCenterOfMass() const {
    if (!body_)
        return transform()->position();
    return FromBt(body_->getWorldTransform().getOrigin());
}

Vec3 Rigidbody::velocity() const {
    return body_ ? FromBt(body_->getLinearVelocity()) : pendingVelocity_;
}

void Rigidbody::SetVelocity(const Vec3& v) {
    if (!body_) {
        pendingVelocity_ = v;
        return;
    }
    body_->setLinearVelocity(ToBt(v));
    body_->activate(true);
}

Vec3 Rigidbody::angularVelocity() const {
    return body_ ? FromBt(body_->getAngularVelocity()) : pendingAngularVelocity_;
}

void Rigidbody::SetAngularVelocity(const Vec3& w) {
    if (!body_) {
        pendingAngularVelocity_ = w;
        return;
    }
    body_->setAngularVelocity(ToBt(w));
    body_->activate(true);
}

void Rigidbody::AddHoldingAcceleration(const Vec3& acceleration) {
    // Leaves pushed_ alone, which is what separates a holding acceleration from AddForce with
    // ForceMode::Acceleration.
    forceAcceleration_ += acceleration;
}

void Rigidbody::AddHoldingAngularAcceleration(const Vec3& angularAcceleration) {
    torqueAcceleration_ += angularAcceleration;
}

void Rigidbody::AddForce(const Vec3& force, ForceMode mode) {
    pushed_ = true;
    switch (mode) {
        case ForceMode::Force:
            force_ += force;
            break;
        case ForceMode::Acceleration:
            forceAcceleration_ += force;
            break;
        case ForceMode::Impulse:
            // An impulse of 6 on a mass of 2 adds 3 to the velocity. Before the body exists the
            // sum builds up in pendingVelocity_.
            SetVelocity(velocity() + force / mass_);
            break;
        case ForceMode::VelocityChange:
            SetVelocity(velocity() + force);
            break;
    }
}

void Rigidbody::AddTorque(const Vec3& torque, ForceMode mode) {
    pushed_ = true;
    switch (mode) {
        case ForceMode::Force:
            torque_ += torque;
            break;
        case ForceMode::Acceleration:
            torqueAcceleration_ += torque;
            break;
        case ForceMode::Impulse:
            if (body_) {
                body_->applyTorqueImpulse(ToBt(torque));
                body_->activate(true);
            }
            break;
        case ForceMode::VelocityChange:
            SetAngularVelocity(angularVelocity() + torque);
            break;
    }
}

bool Rigidbody::IsSleeping() const {
    return body_ && !body_->isActive();
}

void Rigidbody::Sleep() {
    if (!body_ || isKinematic_)
        return;
    // Cleared so that the body does not resume its old motion when something wakes it.
    body_->setLinearVelocity(btVector3(0, 0, 0));
    body_->setAngularVelocity(btVector3(0, 0, 0));
    body_->setActivationState(ISLAND_SLEEPING);
}

void Rigidbody::WakeUp() {
    // The true argument activates kinematic bodies too, which Bullet otherwise skips; the call
    // also resets the rest timer.
    if (body_)
        body_->activate(true);
}
