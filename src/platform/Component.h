#pragma once

#include <nlohmann/json_fwd.hpp>

#include "platform/Object.h"

class GameObject;
class Transform;
class FieldReader;

// A plain class attached to a scene object. Components read their tuning fields from templates in Configure
// and are then driven by their owner (ManualStart / ManualUpdate / ManualFixedUpdate); only a few are called
// by the engine itself.
class Component : public Object {
public:
    ~Component() override = default;

    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;
    // Whether this component's object is active in the scene (it and every parent active).
    bool isActiveAndEnabled() const;

    template <typename T>
    T* GetComponent() const;
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <typename T>
    T* GetComponentInParent() const;

    // Template fields, read once after every object of the template exists (so references resolve).
    virtual void Configure(FieldReader& fields) { (void)fields; }
    // After the whole template is configured.
    virtual void OnCreated() {}
    // When the component or its object is destroyed.
    virtual void OnDestroy() {}

private:
    friend class GameObject;
    GameObject* gameObject_ = nullptr;
};
