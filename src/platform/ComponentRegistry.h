#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Component.h"

// Maps the type names used in templates to component factories. Each layer registers its components from an
// explicit registration function (static initialisers would be dropped from static libraries).
class ComponentRegistry {
public:
    using Factory = std::function<std::unique_ptr<Component>()>;

    template <typename T>
    static void Register(const std::string& typeName) {
        Add(typeName, [] { return std::unique_ptr<Component>(std::make_unique<T>()); });
    }
    static void Add(const std::string& typeName, Factory factory);
    // None when the name is not registered.
    static std::unique_ptr<Component> Create(const std::string& typeName);
    static bool Has(const std::string& typeName);
    static std::vector<std::string> Names();
};
