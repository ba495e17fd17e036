#pragma once

// Registers the physics component types (Rigidbody, BoxCollider, SphereCollider, CapsuleCollider, HingeJoint,
// ConfigurableJoint) for templates. Call once before loading content.
void RegisterPhysicsComponents();
