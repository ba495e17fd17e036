/*
 * Turns the joint's limits and spring settings into a Bullet six-axis constraint. Configure reads
 * the values, CreateConstraint copies them into a new constraint, and SetFrames later moves the
 * frames of that constraint. Changing a limit field afterwards does not alter a constraint already
 * made.
 */
#include "platform/physics/ConfigurableJoint.h"

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>
#include <btBulletDynamicsCommon.h>

#include "platform/FieldReader.h"
#include "platform/Mathf.h"

void ConfigurableJoint::Configure(FieldReader& fields) {
    Joint::Configure(fields);
    fields.Read("angularXLimit", angularXLimit);
    fields.Read("angularYLimit", angularYLimit);
    fields.Read("angularZLimit", angularZLimit);
    fields.Read("spring", spring);
    fields.Read("damper", damper);
}

void ConfigurableJoint::SetFrames(btTypedConstraint& constraint, const btTransform& frameA,
                                  const btTransform& frameB) const {
    // The unchecked cast holds only for a constraint that this class's CreateConstraint made.
    static_cast<btGeneric6DofSpring2Constraint&>(constraint).setFrames(frameA, frameB);
}

std::unique_ptr<btTypedConstraint> ConfigurableJoint::CreateConstraint(btRigidBody& a, btRigidBody* b,
                                                                       const btTransform& frameA,
                                                                       const btTransform& frameB,
                                                                       float) const {
    // Without a second body the constraint ties a to the world, and frameB is not used.
    auto joint = b ? std::make_unique<btGeneric6DofSpring2Constraint>(a, *b, frameA, frameB, RO_XYZ)
                   : std::make_unique<btGeneric6DofSpring2Constraint>(a, frameA, RO_XYZ);
    // Equal lower and upper limits lock an axis, so the anchor points stay together and only
    // rotation is left.
    joint->setLinearLowerLimit(btVector3(0, 0, 0));
    joint->setLinearUpperLimit(btVector3(0, 0, 0));
    const float k = Mathf::Deg2Rad;
    // In each limit pair x is the low end and y the high end; -45 degrees becomes about -0.785
    // radians.
    joint->setAngularLowerLimit(btVector3(angularXLimit.x * k, angularYLimit.x * k, angularZLimit.x * k));
    joint->setAngularUpperLimit(btVector3(angularXLimit.y * k, angularYLimit.y * k, angularZLimit.y * k));
    if (spring > 0.0f || damper > 0.0f) {
        // Bullet numbers the linear axes 0 to 2 and the angular ones 3 to 5, so the spring acts on
        // rotation only.
        for (int i = 3; i < 6; ++i) {
            joint->enableSpring(i, true);
            joint->setStiffness(i, spring);
            joint->setDamping(i, damper);
            joint->setEquilibriumPoint(i, 0.0f);
        }
    }
    return joint;
}
