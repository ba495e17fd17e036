/*
 * Maps points, vectors and rotations between a transform's own space and the world by following
 * parent_ links on each call. No world value is stored, so a change to a local value shows in the
 * next query of that transform or its descendants. The world setters work the other way: they
 * bring the value into the parent's space and keep just the local result. Re-linking uses both
 * directions, reading the world pose before the links change and writing it back after.
 */
#include "platform/Transform.h"

#include <algorithm>

#include "platform/GameObject.h"

Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        // Each pass takes one name off the front: "a/b" looks for "a" here, then for "b" below it.
        // An empty path gives this transform itself, and a trailing slash is ignored.
        size_t slash = path.find('/');
        std::string_view name = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : cur->children_) {
            // The first live child with the name wins, and the search never backs up to try a
            // later sibling of the same name.
            if (!c->gameObject_->IsDestroyed() && c->gameObject_->name == name) {
                next = c;
                break;
            }
        }
        if (!next)
            return nullptr;
        cur = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(cur);
}

// A transform counts as a child of itself. A null other gives false, because the walk stops before
// comparing null.
bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parent_) {
        if (t == other)
            return true;
    }
    return false;
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_)
        t = t->parent_;
    return t;
}

Vec3 Transform::position() const {
    return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

// Most objects up a hierarchy are plain containers: no offset, no turn, unit scale. Leaving out the steps that
// would multiply by one or add zero gives the same values (at most the sign of a zero differs) and spares
// the walks from every body and effect to the scene root most of their arithmetic.
namespace {
bool Unmoved(const Vec3& p) {
    return p.x == 0.0f && p.y == 0.0f && p.z == 0.0f;
}
bool Unturned(const Quat& q) {
    return q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && q.w == 1.0f;
}
bool Unscaled(const Vec3& s) {
    return s.x == 1.0f && s.y == 1.0f && s.z == 1.0f;
}
}  // namespace

Quat Transform::rotation() const {
    const Transform* turned = parent_;
    // Stops at the nearest ancestor that really turns; the call below then repeats the search from
    // there.
    while (turned && Unturned(turned->localRotation_))
        turned = turned->parent_;
    if (!turned)
        return localRotation_;
    Quat above = turned->rotation();
    return Unturned(localRotation_) ? above : above * localRotation_;
}

Vec3 Transform::lossyScale() const {
    return parent_ ? Vec3::Scale(parent_->lossyScale(), localScale_) : localScale_;
}

void Transform::SetPosition(const Vec3& p) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
}

void Transform::SetRotation(const Quat& q) {
    // World rotation is parent times local, so the local one is the parent's inverse times q.
    // Normalizing keeps rounding errors from building up in the stored length.
    localRotation_ = parent_ ? (parent_->rotation().Inverse() * q).Normalized() : q;
}

void Transform::SetPositionAndRotation(const Vec3& p, const Quat& q) {
    SetPosition(p);
    SetRotation(q);
}

namespace {
Vec3 SafeDivide(const Vec3& v, const Vec3& s) {
    // An axis scaled to zero has no inverse; it yields 0 instead of infinity or NaN, so {4, 6, 8}
    // by {2, 0, 4} gives {2, 0, 2}.
    auto div = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
    return {div(v.x, s.x), div(v.y, s.y), div(v.z, s.z)};
}
}  // namespace

// One transform's scale and rotation, then (for points) its translation.
Vec3 Transform::ToParentSpace(Vec3 v, bool point) const {
    // With scale 2 and position x = 1, a point at x = 3 goes to 3 * 2 + 1 = 7; FromParentSpace
    // gets back (7 - 1) / 2 = 3.
    if (!Unscaled(localScale_))
        v = Vec3::Scale(localScale_, v);
    if (!Unturned(localRotation_))
        v = localRotation_ * v;
    if (point && !Unmoved(localPosition_))
        v = localPosition_ + v;
    return v;
}

// The inverse: translation (for points), rotation, scale.
Vec3 Transform::FromParentSpace(Vec3 v, bool point) const {
    if (point && !Unmoved(localPosition_))
        v = v - localPosition_;
    if (!Unturned(localRotation_))
        v = localRotation_.Inverse() * v;
    if (!Unscaled(localScale_))
        v = SafeDivide(v, localScale_);
    return v;
}

Vec3 Transform::TransformPoint(const Vec3& local) const {
    Vec3 p = local;
    for (const Transform* t = this; t; t = t->parent_)
        p = t->ToParentSpace(p, true);
    return p;
}

Vec3 Transform::InverseTransformPoint(const Vec3& world) const {
    // The recursion undoes the root's step first and this transform's last, the reverse of the
    // order in TransformPoint.
    Vec3 p = parent_ ? parent_->InverseTransformPoint(world) : world;
    return FromParentSpace(p, true);
}

Vec3 Transform::TransformVector(const Vec3& local) const {
    Vec3 v = local;
    for (const Transform* t = this; t; t = t->parent_)
        v = t->ToParentSpace(v, false);
    return v;
}

Vec3 Transform::InverseTransformVector(const Vec3& world) const {
    Vec3 v = parent_ ? parent_->InverseTransformVector(world) : world;
    return FromParentSpace(v, false);
}

void Transform::LookAt(const Vec3& target, const Vec3& worldUp) {
    Vec3 dir = target - position();
    // Closer than about 1e-6 units there is no usable direction, so the rotation stays as it is.
    if (dir.SqrMagnitude() < 1e-12f)
        return;
    SetRotation(Quat::LookRotation(dir, worldUp));
}

void Transform::SetParentLink(Transform* parent, bool worldPositionStays) {
    if (parent == parent_)
        return;
    // World values depend on parent_, so they must be read before it changes. The new parent must
    // not be this transform or one below it, since the upward walks end only at a null parent.
    Vec3 p = position();
    Quat q = rotation();
    Vec3 s = lossyScale();
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    parent_ = parent;
    if (parent_)
        parent_->children_.push_back(this);
    if (worldPositionStays) {
        Vec3 ps = parent_ ? parent_->lossyScale() : Vec3::One();
        // Under a parent of scale 2, a world scale of 3 is kept as a local 1.5.
        localScale_ = SafeDivide(s, ps);
        SetRotation(q);
        SetPosition(p);
    }
}
