#pragma once

#include "platform/physics/Joint.h"

// Turns about `axis` only (elbows, knees), optionally within [minAngle, maxAngle] degrees of the rest pose,
// with a friction torque that damps the swing.
class HingeJoint : public Joint {
public:
    bool useLimits = true;
    float minAngle = -90.0f;
    float maxAngle = 90.0f;
    // Newton metres of torque that resist turning.
    float friction = 0.0f;

    // Fields: those of Joint, useLimits, minAngle, maxAngle, friction.
    void Configure(FieldReader& fields) override;
    std::unique_ptr<btTypedConstraint> CreateConstraint(btRigidBody& a, btRigidBody* b,
                                                        const btTransform& frameA, const btTransform& frameB,
                                                        float substep) const override;
    void SetFrames(btTypedConstraint& constraint, const btTransform& frameA,
                   const btTransform& frameB) const override;
};
