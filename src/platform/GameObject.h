#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/Component.h"
#include "platform/Object.h"
#include "platform/Transform.h"

class Scene;

// A named scene object with an active flag, a transform, components and owned children.
class GameObject : public Object {
public:
    explicit GameObject(std::string name = "GameObject");
    ~GameObject() override;

    std::string name;

    Transform* transform() { return &transform_; }
    const Transform* transform() const { return &transform_; }

    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const;
    void SetActive(bool active) { active_ = active; }

    // Creates an object under parent (none: a root of the active scene). The object is owned by its parent.
    static GameObject* Create(std::string name, Transform* parent = nullptr);
    // Marks the object, its children and components destroyed at once (every Ref reads none) and frees them
    // at the end of the frame. Destroying none or an already destroyed object does nothing.
    static void Destroy(GameObject* obj);
    static void Destroy(Component* component);

    // Moves this object (and its ownership) under parent; none makes it a root of the active scene.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    GameObject* parent() const;

    template <typename T, typename... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        AttachComponent(std::move(c));
        return raw;
    }
    Component* AttachComponent(std::unique_ptr<Component> c);
    // Room for count more components, so that attaching them later takes no memory.
    void ReserveComponents(size_t count) { components_.reserve(components_.size() + count); }

    template <typename T>
    T* GetComponent() const {
        for (const auto& c : components_) {
            if (c->IsDestroyed())
                continue;
            if (auto* t = ComponentCast<T>(c.get()))
                return t;
        }
        return nullptr;
    }
    template <typename T>
    void GetComponents(std::vector<T*>& out) const {
        for (const auto& c : components_) {
            if (c->IsDestroyed())
                continue;
            if (auto* t = ComponentCast<T>(c.get()))
                out.push_back(t);
        }
    }
    // Depth first, this object first; inactive objects are skipped unless includeInactive.
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (IsDestroyed() || (!includeInactive && !active_))
            return nullptr;
        if (T* t = GetComponent<T>())
            return t;
        for (Transform* c : transform_.children()) {
            if (T* t = c->gameObject()->GetComponentInChildren<T>(includeInactive))
                return t;
        }
        return nullptr;
    }
    template <typename T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (IsDestroyed() || (!includeInactive && !active_))
            return;
        GetComponents<T>(out);
        for (Transform* c : transform_.children()) {
            c->gameObject()->GetComponentsInChildren<T>(out, includeInactive);
        }
    }
    template <typename T>
    T* GetComponentInParent() const {
        for (const GameObject* o = this; o; o = o->parent()) {
            if (T* t = o->GetComponent<T>())
                return t;
        }
        return nullptr;
    }

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    Scene* scene() const;

    // Objects constructed and not yet freed, in or out of a scene, destroyed ones included until the end of
    // their frame (leak checks).
    static int LiveCount() { return liveCount_; }

private:
    friend class Scene;
    friend class SceneManager;
    void MarkTreeDestroyed();
    // Frees destroyed components and children below this object.
    void ReleaseDestroyed();
    std::unique_ptr<GameObject> DetachFromOwner();

    Transform transform_;
    bool active_ = true;
    Scene* scene_ = nullptr;  // set on roots only
    std::vector<std::unique_ptr<Component>> components_;
    std::vector<std::unique_ptr<GameObject>> ownedChildren_;
    static inline int liveCount_ = 0;
};

template <typename T>
T* Component::GetComponent() const {
    return gameObject_ ? gameObject_->GetComponent<T>() : nullptr;
}
template <typename T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject_ ? gameObject_->GetComponentInChildren<T>(includeInactive) : nullptr;
}
template <typename T>
T* Component::GetComponentInParent() const {
    return gameObject_ ? gameObject_->GetComponentInParent<T>() : nullptr;
}
