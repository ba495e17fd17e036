#pragma once

#include <memory>
#include <vector>

#include "platform/Component.h"
#include "platform/Quat.h"
#include "platform/Vec3.h"

class btRigidBody;
class btCompoundShape;
class Collider;
class PhysicsWorld;

// How AddForce and AddTorque read their argument.
enum class ForceMode {
    Force,           // newtons (newton metres), applied over the step
    Acceleration,    // metres per second squared (radians per second squared), whatever the mass and inertia
    Impulse,         // newton seconds, at once
    VelocityChange,  // metres (radians) per second, at once, whatever the mass and inertia
};

// A simulated body. Its shape is made of the colliders on its object and on children that have no body of
// their own; its centre of mass and inertia follow from them (uniform density) and its mass. The body joins
// the current physics world at the next step after it was added, taking its transform's pose; after every
// step its pose is written back to the transform. Moving the transform directly teleports the body.
class Rigidbody : public Component {
public:
    Rigidbody();
    // A body made ahead of the step that needs it (a sword that may be dropped), so that step takes no
    // memory: it belongs to no world and takes its creation serial only in JoinWorld, so making it early
    // changes nothing that is simulated.
    struct Detached {};
    explicit Rigidbody(Detached);
    ~Rigidbody() override;

    // A detached body joins the current world, as a body made at this moment would (once; nothing for any
    // other body).
    void JoinWorld();

    // Fields: mass, drag, angularDrag, useGravity, isKinematic, maxAngularVelocity, friction, bounciness,
    // rollingFriction (resists rolling of round shapes on surfaces), continuous.
    void Configure(FieldReader& fields) override;
    void OnDestroy() override;

    float mass() const { return mass_; }
    void SetMass(float mass);
    float drag() const { return drag_; }
    void SetDrag(float drag);
    float angularDrag() const { return angularDrag_; }
    void SetAngularDrag(float angularDrag);
    bool useGravity() const { return useGravity_; }
    void SetUseGravity(bool use);
    bool isKinematic() const { return isKinematic_; }
    void SetKinematic(bool kinematic);
    // Radians per second; the spin is clamped to it after every internal step.
    float maxAngularVelocity() const { return maxAngularVelocity_; }
    void SetMaxAngularVelocity(float radiansPerSecond);
    // Continuous bodies (blades) sweep their colliders along each internal step's motion when they move
    // farther than about half their thinnest collider, so a fast blade reports what it passes through.
    bool continuous() const { return continuous_; }
    void SetContinuous(bool continuous);

    // Pose of the body's object as simulated (the transform until the body has joined the world).
    Vec3 position() const;
    Quat rotation() const;
    void SetPosition(const Vec3& p);
    void SetRotation(const Quat& q);
    Vec3 worldCenterOfMass() const;

    Vec3 velocity() const;
    void SetVelocity(const Vec3& v);
    Vec3 angularVelocity() const;
    void SetAngularVelocity(const Vec3& w);

    // Accumulated until the next step; Acceleration scales by the mass, angular Acceleration by the world
    // inertia tensor, so the result does not depend on either.
    // A force wakes the body and restarts its rest timer, as every push does.
    void AddForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
    // An acceleration that only holds the body where it is (a muscle keeping a pose): it neither wakes a
    // sleeping body nor keeps an awake one from coming to rest, so a body held still can fall asleep.
    void AddHoldingAcceleration(const Vec3& acceleration);
    void AddHoldingAngularAcceleration(const Vec3& angularAcceleration);

    bool IsSleeping() const;
    void WakeUp();
    // Stops the body and puts it to sleep at once, as if it had been still for the world's sleep time.
    void Sleep();

    // The colliders that currently make up the body (as of the last step).
    const std::vector<Collider*>& attachedColliders() const { return colliders_; }
    // Creation order (see Collider::serial).
    unsigned long long serial() const { return serial_; }
    // The Bullet body; none until the body has joined the world.
    btRigidBody* bulletBody() const { return body_.get(); }
    // The body's object pose in its centre-of-mass frame (identity without colliders).
    const Vec3& centerOfMassLocal() const { return comPosition_; }

private:
    unsigned long long serial_;
    friend class PhysicsWorld;
    void ApplyProperties();

    float mass_ = 1.0f;
    float drag_ = 0.0f;
    float angularDrag_ = 0.05f;
    bool useGravity_ = true;
    bool isKinematic_ = false;
    float maxAngularVelocity_ = 7.0f;
    float friction_ = 0.6f;
    float bounciness_ = 0.0f;
    float rollingFriction_ = 0.0f;
    bool continuous_ = false;

    // Accumulated since the last step.
    Vec3 force_{};
    Vec3 forceAcceleration_{};
    Vec3 torque_{};
    Vec3 torqueAcceleration_{};
    // Whether something other than a holding acceleration pushed the body since the last step.
    bool pushed_ = false;
    // Velocities and impulses given before the body joined the world.
    Vec3 pendingVelocity_{};
    Vec3 pendingAngularVelocity_{};

    PhysicsWorld* world_ = nullptr;
    std::unique_ptr<btRigidBody> body_;
    std::unique_ptr<btCompoundShape> compound_;
    std::vector<Collider*> colliders_;
    // Object pose in the centre-of-mass frame: bodyPose = objectPose * (comPosition_, comRotation_).
    Vec3 comPosition_{};
    Quat comRotation_{};
    Vec3 localInertia_{1, 1, 1};
    // Local pose last written to the transform; a different one means someone moved the transform.
    Vec3 writtenLocalPosition_{};
    Quat writtenLocalRotation_{};
    int depth_ = 0;
    // Velocity before the current step, for the contacts' relative velocity.
    Vec3 stepStartVelocity_{};
    // Pose at the start of the current internal step, and the extent used to decide whether to sweep.
    Vec3 sweepFromPosition_{};
    Quat sweepFromRotation_{};
    float sweepRadius_ = 0.0f;
    float thinnest_ = 0.0f;
    bool shapesDirty_ = true;
};
