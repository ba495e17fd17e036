#pragma once

#include <array>
#include <cstddef>
#include <typeinfo>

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

// dynamic_cast<T*>(component), remembered per dynamic type. A component's type never changes, so the cast
// of one type is always the same pointer offset or always none; the cast itself walks the class tree and
// compares type names as strings on every miss, which the lookups on every contact and every frame paid
// for again and again. Each thread keeps its own table; past its room the plain cast answers.
template <typename T>
T* ComponentCast(Component* component) {
    struct Known {
        const std::type_info* type;
        std::ptrdiff_t offset;  // from the component to its T, or kNone
    };
    constexpr std::ptrdiff_t kNone = -1 - static_cast<std::ptrdiff_t>(~std::size_t{0} >> 1);
    thread_local std::array<Known, 64> known{};
    thread_local std::size_t count = 0;
    if (!component)
        return nullptr;
    const std::type_info* type = &typeid(*component);
    char* base = reinterpret_cast<char*>(component);
    for (std::size_t i = 0; i < count; ++i) {
        if (known[i].type == type)
            return known[i].offset == kNone ? nullptr : reinterpret_cast<T*>(base + known[i].offset);
    }
    T* cast = dynamic_cast<T*>(component);
    if (count < known.size())
        known[count++] = Known{type, cast ? reinterpret_cast<char*>(cast) - base : kNone};
    return cast;
}
