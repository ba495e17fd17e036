/*
 * Makes a Bullet hinge from the joint's frames, limits and friction. Joint frames carry the
 * turning axis on x while Bullet's hinge expects it on z, so both CreateConstraint and SetFrames
 * pass their frames through PrimaryAxisToZ; skipping it in either would make the hinge turn about
 * another axis.
 */
#include "platform/physics/HingeJoint.h"

#include <btBulletDynamicsCommon.h>

#include "platform/FieldReader.h"
#include "platform/Mathf.h"

void HingeJoint::Configure(FieldReader& fields) {
    Joint::Configure(fields);
    fields.Read("useLimits", useLimits);
    fields.Read("minAngle", minAngle);
    fields.Read("maxAngle", maxAngle);
    fields.Read("friction", friction);
}

namespace {
// Bullet hinges turn about the frame's z axis: rotate a frame so that z is the joint's primary axis (x).
btTransform PrimaryAxisToZ(const btTransform& frame) {
    // The columns are the new axes in the old frame: x becomes the old y, y the old z, and z the
    // old x. This cyclic swap is a pure rotation, so the frame stays right-handed.
    btMatrix3x3 toZ(0, 0, 1, 1, 0, 0, 0, 1, 0);
    return btTransform(frame.getBasis() * toZ, frame.getOrigin());
}
}  // namespace

void HingeJoint::SetFrames(btTypedConstraint& constraint, const btTransform& frameA,
                           const btTransform& frameB) const {
    btTransform fa = PrimaryAxisToZ(frameA);
    btTransform fb = PrimaryAxisToZ(frameB);
    static_cast<btHingeConstraint&>(constraint).setFrames(fa, fb);
}

std::unique_ptr<btTypedConstraint> HingeJoint::CreateConstraint(btRigidBody& a, btRigidBody* b,
                                                                const btTransform& frameA,
                                                                const btTransform& frameB,
                                                                float substep) const {
    btTransform fa = PrimaryAxisToZ(frameA);
    btTransform fb = PrimaryAxisToZ(frameB);
    auto hinge =
        b ? std::make_unique<btHingeConstraint>(a, *b, fa, fb) : std::make_unique<btHingeConstraint>(a, fa);
    // Bullet wants radians, so -90 degrees becomes about -1.571. Without this call the hinge turns
    // freely.
    if (useLimits)
        hinge->setLimit(minAngle * Mathf::Deg2Rad, maxAngle * Mathf::Deg2Rad, 0.9f, 0.3f, 1.0f);
    // A motor with target speed 0 acts as friction. Its cap is an impulse per internal step: 2 N m
    // over a substep of 0.005 s gives 0.01.
    if (friction > 0.0f)
        hinge->enableAngularMotor(true, 0.0f, friction * substep);
    return hinge;
}
