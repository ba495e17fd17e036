#pragma once

#include "platform/Vec2.h"
#include "platform/physics/Joint.h"

// A ball joint with angular limits per axis of the joint frame (degrees; low == high locks the axis, low >
// high frees it): twist about `axis` (x), swing about `secondaryAxis` (y, keep within +-90) and about their
// cross product (z). An angular spring with `spring` stiffness (N m per radian) and `damper` pulls toward the
// rest pose. Shoulders, hips, wrists, neck and spine.
class ConfigurableJoint : public Joint {
public:
    Vec2 angularXLimit{-45.0f, 45.0f};
    Vec2 angularYLimit{-45.0f, 45.0f};
    Vec2 angularZLimit{-45.0f, 45.0f};
    float spring = 0.0f;
    float damper = 0.0f;

    // Fields: those of Joint, angularXLimit, angularYLimit, angularZLimit ([low, high]), spring, damper.
    void Configure(FieldReader& fields) override;
    std::unique_ptr<btTypedConstraint> CreateConstraint(btRigidBody& a, btRigidBody* b,
                                                        const btTransform& frameA, const btTransform& frameB,
                                                        float substep) const override;
    void SetFrames(btTypedConstraint& constraint, const btTransform& frameA,
                   const btTransform& frameB) const override;
};
