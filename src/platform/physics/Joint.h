#pragma once

#include <limits>
#include <memory>

#include "platform/Component.h"
#include "platform/Object.h"
#include "platform/Quat.h"
#include "platform/Vec3.h"

class btRigidBody;
class btTransform;
class btTypedConstraint;
class PhysicsWorld;
class Rigidbody;

// Links the body on this object to connectedBody (none: to the world). The pose at the step the joint is made
// is its rest pose; its frame sits at `anchor` with its primary axis along `axis` and its secondary axis
// along `secondaryAxis` (both in this object's local frame). A joint breaks when the load exceeds breakForce
// or breakTorque; at 0 it breaks at the next step. A broken joint destroys itself.
class Joint : public Component {
public:
    Joint();
    ~Joint() override;

    Ref<Rigidbody> connectedBody;
    Vec3 anchor{};
    Vec3 axis{1, 0, 0};
    Vec3 secondaryAxis{0, 1, 0};
    // Whether the two linked bodies collide with each other.
    bool enableCollision = false;

    float breakForce() const { return breakForce_; }
    float breakTorque() const { return breakTorque_; }
    void SetBreakForce(float force);
    void SetBreakTorque(float torque);

    // Fields: connectedBody (object path), anchor, axis, secondaryAxis, enableCollision, breakForce,
    // breakTorque (absent: unbreakable).
    void Configure(FieldReader& fields) override;
    void OnDestroy() override;

    // The Bullet constraint between bodies a and b (b may be none) with the joint frame given in each body's
    // centre-of-mass frame; the frame's x axis is `axis`, its y axis `secondaryAxis`. substep: seconds of one
    // internal step (torques become impulses per step).
    virtual std::unique_ptr<btTypedConstraint> CreateConstraint(btRigidBody& a, btRigidBody* b,
                                                                const btTransform& frameA,
                                                                const btTransform& frameB,
                                                                float substep) const = 0;

    // Moves the constraint's frames (given as in CreateConstraint) after a body's centre of mass moved.
    virtual void SetFrames(btTypedConstraint& constraint, const btTransform& frameA,
                           const btTransform& frameB) const = 0;

    btTypedConstraint* bulletConstraint() const { return constraint_.get(); }

private:
    friend class PhysicsWorld;

    float breakForce_ = std::numeric_limits<float>::infinity();
    float breakTorque_ = std::numeric_limits<float>::infinity();
    PhysicsWorld* world_ = nullptr;
    std::unique_ptr<btTypedConstraint> constraint_;
    bool pending_ = true;
    // The joint frame in each body's object frame (B: in the world without a connected body), kept so the
    // frames follow when a body's centre of mass moves (a sword taken or dropped).
    Vec3 objectFramePositionA_{};
    Quat objectFrameRotationA_{};
    Vec3 objectFramePositionB_{};
    Quat objectFrameRotationB_{};
};
