#pragma once

#include <span>

#include "platform/Vec3.h"

class Collider;
class GameObject;
class Rigidbody;

// One point of a contact, seen from the object the report is delivered to.
struct ContactPoint {
    Vec3 point;
    // Unit normal pointing from the other collider toward this one (the direction this side is pushed).
    Vec3 normal;
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
    // Signed distance between the surfaces; negative while they overlap.
    float separation = 0.0f;
};

// A contact between one collider of this object (or of the colliders its body owns) and one collider of
// another, as delivered to ICollisionHandler. The data lives in the physics world's buffers: read it during
// the callback, do not keep it.
struct Collision {
    // The other side's body; none for a static collider.
    Rigidbody* rigidbody = nullptr;
    Collider* collider = nullptr;
    // The object the other side's report goes to (its body's object, or the static collider's object).
    GameObject* gameObject = nullptr;
    // This side's velocity minus the other side's (linear velocities of the bodies; static sides are still).
    Vec3 relativeVelocity;
    std::span<const ContactPoint> contacts;

    int contactCount() const { return static_cast<int>(contacts.size()); }
    const ContactPoint& GetContact(int i) const { return contacts[static_cast<size_t>(i)]; }
};
