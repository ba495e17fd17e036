#pragma once

#include <memory>

#include "platform/Component.h"
#include "platform/Quat.h"
#include "platform/Vec3.h"

class btCollisionObject;
class btCollisionShape;
class PhysicsWorld;
class Rigidbody;

// A collision shape on an object. It belongs to the nearest body on its object or above it (a held sword's
// colliders act as part of the hand); without one it is static. Sizes scale with the transform's scale.
class Collider : public Component {
public:
    Collider();
    ~Collider() override;

    // Offset of the shape's centre in the object's local (scaled) frame.
    Vec3 center{};

    // Fields: center.
    void Configure(FieldReader& fields) override;
    void OnDestroy() override;

    // The body the collider belongs to as of the last step; none when static.
    Rigidbody* attachedRigidbody() const { return owner_; }
    // Creation order: orders contact pairs so that reports come in the same order on every run (addresses
    // differ between runs).
    unsigned long long serial() const { return serial_; }

    // A new Bullet shape for this collider at the given (absolute) scale of its transform.
    virtual std::unique_ptr<btCollisionShape> CreateShape(const Vec3& scale) const = 0;
    virtual float Volume(const Vec3& scale) const = 0;
    // The smallest extent across the shape at the given scale.
    virtual float Thickness(const Vec3& scale) const = 0;

private:
    friend class PhysicsWorld;

    PhysicsWorld* world_ = nullptr;
    Rigidbody* owner_ = nullptr;
    unsigned long long serial_;
    bool assigned_ = false;
    // Thickness at the transform's scale as of the last rebuild of its body's shape.
    float thickness_ = 0.0f;
    std::unique_ptr<btCollisionShape> shape_;
    // Only for static colliders.
    std::unique_ptr<btCollisionObject> staticObject_;
    Vec3 writtenLocalPosition_{};
    Quat writtenLocalRotation_{};
};
