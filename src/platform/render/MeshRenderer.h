#pragma once

#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Vec3.h"
#include "platform/render/Material.h"

// Draws a mesh with a list of shared material slots. The mesh is a primitive ("box", "sphere", "capsule",
// "cylinder", "quad") sized by `size`, or a named mesh resource. Slot i colours submesh i; primitives have
// one.
class MeshRenderer : public Component {
public:
    std::string mesh = "box";
    // box: extents; sphere: diameter in x; capsule and cylinder: (diameter, height, -) along local y.
    Vec3 size{1, 1, 1};
    Vec3 offset{};
    std::vector<MaterialPtr> sharedMaterials;
    int sortingOrder = 0;
    bool enabled = true;
    bool castShadows = true;

    MaterialPtr sharedMaterial() const { return sharedMaterials.empty() ? nullptr : sharedMaterials[0]; }
    void SetSharedMaterial(MaterialPtr m) {
        if (sharedMaterials.empty()) {
            sharedMaterials.push_back(std::move(m));
        } else {
            sharedMaterials[0] = std::move(m);
        }
    }

    // Fields: mesh, size, offset, materials (array of material names), sortingOrder, enabled, castShadows.
    void Configure(FieldReader& fields) override;
};
