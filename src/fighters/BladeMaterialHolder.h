#pragma once

#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/render/Material.h"

// Every blade material of the game, found by name.
class BladeMaterialHolder : public Component {
public:
    std::vector<MaterialPtr> materials;

    // Fields: materials (material names).
    void Configure(FieldReader& fields) override;
    // The first material named exactly name, or none.
    MaterialPtr Find(const std::string& name) const;
};
