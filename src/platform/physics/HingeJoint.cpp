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

std::unique_ptr<btTypedConstraint> HingeJoint::CreateConstraint(btRigidBody& a, btRigidBody* b,
                                                                const btTransform& frameA,
                                                                const btTransform& frameB,
                                                                float substep) const {
    // Bullet hinges turn about the frame's z axis: rotate the frame so that z is the joint's primary axis.
    btMatrix3x3 toZ(0, 0, 1, 1, 0, 0, 0, 1, 0);
    btTransform fa(frameA.getBasis() * toZ, frameA.getOrigin());
    btTransform fb(frameB.getBasis() * toZ, frameB.getOrigin());
    auto hinge =
        b ? std::make_unique<btHingeConstraint>(a, *b, fa, fb) : std::make_unique<btHingeConstraint>(a, fa);
    if (useLimits)
        hinge->setLimit(minAngle * Mathf::Deg2Rad, maxAngle * Mathf::Deg2Rad, 0.9f, 0.3f, 1.0f);
    if (friction > 0.0f)
        hinge->enableAngularMotor(true, 0.0f, friction * substep);
    return hinge;
}
