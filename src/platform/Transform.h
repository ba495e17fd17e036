#pragma once

#include <string_view>
#include <vector>

#include "platform/Quat.h"
#include "platform/Vec3.h"

class GameObject;

// Position, rotation and scale of a scene object relative to its parent. World values are derived by walking
// up the hierarchy; children are owned by their GameObject, the transform only links them.
class Transform {
public:
    explicit Transform(GameObject* owner) : gameObject_(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject* gameObject() const { return gameObject_; }
    Transform* parent() const { return parent_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int i) const { return children_[static_cast<size_t>(i)]; }
    const std::vector<Transform*>& children() const { return children_; }
    // Child by name, or a "/"-separated path of names; none when absent.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform* other) const;
    Transform* root();

    const Vec3& localPosition() const { return localPosition_; }
    const Quat& localRotation() const { return localRotation_; }
    const Vec3& localScale() const { return localScale_; }
    void SetLocalPosition(const Vec3& p) { localPosition_ = p; }
    void SetLocalRotation(const Quat& q) { localRotation_ = q; }
    void SetLocalScale(const Vec3& s) { localScale_ = s; }

    Vec3 position() const;
    Quat rotation() const;
    // Product of the scales up the hierarchy (exact for uniform scales).
    Vec3 lossyScale() const;
    void SetPosition(const Vec3& p);
    void SetRotation(const Quat& q);
    void SetPositionAndRotation(const Vec3& p, const Quat& q);

    Vec3 forward() const { return rotation() * Vec3::Forward(); }
    Vec3 right() const { return rotation() * Vec3::Right(); }
    Vec3 up() const { return rotation() * Vec3::Up(); }

    // Local point to world point (scale, rotation, translation, up the hierarchy) and back.
    Vec3 TransformPoint(const Vec3& local) const;
    Vec3 InverseTransformPoint(const Vec3& world) const;
    // Directions: rotation only.
    Vec3 TransformDirection(const Vec3& local) const { return rotation() * local; }
    Vec3 InverseTransformDirection(const Vec3& world) const { return rotation().Inverse() * world; }
    // Vectors: rotation and scale, no translation.
    Vec3 TransformVector(const Vec3& local) const;
    Vec3 InverseTransformVector(const Vec3& world) const;

    // Turns forward toward target, up as close to worldUp as possible.
    void LookAt(const Vec3& target, const Vec3& worldUp = Vec3::Up());

    // Re-links this transform under parent (none: a root). With worldPositionStays the world pose is kept.
    // Ownership of the GameObject moves with it (see GameObject::SetParent).
    void SetParentLink(Transform* parent, bool worldPositionStays);

private:
    Vec3 ToParentSpace(Vec3 v, bool point) const;
    Vec3 FromParentSpace(Vec3 v, bool point) const;

    GameObject* gameObject_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vec3 localPosition_{};
    Quat localRotation_{};
    Vec3 localScale_{1, 1, 1};
};
