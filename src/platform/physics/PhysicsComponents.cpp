/*
 * Enters the body, collider and joint types in the component registry, each under a fixed name.
 */
#include "platform/physics/PhysicsComponents.h"

#include "platform/ComponentRegistry.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/ConfigurableJoint.h"
#include "platform/physics/HingeJoint.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

// Collider and Joint are abstract, so only their concrete subclasses appear. A new subclass needs
// its own line here to be registered along with these.
void RegisterPhysicsComponents() {
    ComponentRegistry::Register<Rigidbody>("Rigidbody");
    ComponentRegistry::Register<BoxCollider>("BoxCollider");
    ComponentRegistry::Register<SphereCollider>("SphereCollider");
    ComponentRegistry::Register<CapsuleCollider>("CapsuleCollider");
    ComponentRegistry::Register<HingeJoint>("HingeJoint");
    ComponentRegistry::Register<ConfigurableJoint>("ConfigurableJoint");
}
