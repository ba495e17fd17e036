/*
 * Shows one of five colour materials on a renderer and turns it a little at each ManualUpdate. A
 * blade material's name is reduced to a colour index, and that index picks from materials, so the
 * list must keep the order of kColors.
 */
#include "fighters/Crystal.h"

#include "platform/FieldReader.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Quat.h"
#include "platform/render/MeshRenderer.h"

void Crystal::Configure(FieldReader& fields) {
    fields.ReadRef("renderer", renderer);
    std::vector<std::string> names;
    fields.Read("materials", names);
    if (!names.empty()) {
        materials.clear();
        for (const std::string& n : names) {
            MaterialPtr m = Material::Load(n);
            // The fallback fills the place of a missing material; leaving it out would shift the
            // later colours by one.
            materials.push_back(m ? m : Material::Fallback());
        }
    }
    fields.Read("angularVelocity", angularVelocity);
}

void Crystal::ManualStart(const std::string& bladeMaterialName, const MaterialPtr& materialOverride) {
    if (!renderer)
        return;
    renderer->sortingOrder = 32767;
    if (materialOverride) {
        renderer->SetSharedMaterial(materialOverride);
    } else {
        SetColor(bladeMaterialName);
    }
}

namespace {
const char* const kColors[] = {"Blue", "Green", "Purple", "Red", "Yellow"};
}  // namespace

const char* Crystal::ColorName(const std::string& bladeMaterialName) {
    return kColors[ColorIndex(bladeMaterialName)];
}

int Crystal::ColorIndex(const std::string& name) {
    for (int i = 0; i < 5; ++i) {
        // Table order decides, not the place in the name: "RedBlue" gives 0 for Blue.
        if (name.find(kColors[i]) != std::string::npos)
            return i;
    }
    return 0;
}

void Crystal::SetColor(const std::string& bladeMaterialName) {
    int index = ColorIndex(bladeMaterialName);
    if (!renderer || index >= static_cast<int>(materials.size())) {
        Log::Errorf("Crystal '{}': no renderer or no material {}", gameObject()->name, index);
        return;
    }
    renderer->SetSharedMaterial(materials[static_cast<size_t>(index)]);
}

void Crystal::SetColor(const MaterialPtr& bladeMaterial) {
    SetColor(bladeMaterial ? bladeMaterial->name : std::string());
}

void Crystal::ManualUpdate(float deltaTime) {
    if (!renderer)
        return;
    float speed = angularVelocity.Magnitude();
    // Dividing by the speed gives a unit axis; the first two cases avoid dividing by zero or
    // nearly zero.
    Vec3 axis = speed == 0.0f ? Vec3::Right() : (speed <= 1e-5f ? Vec3{} : angularVelocity / speed);
    Transform* t = renderer->transform();
    // Multiplying on the left turns about the parent's axes. At 90 degrees per second, 0.5 s adds
    // 45 degrees.
    t->SetLocalRotation(Quat::AngleAxis(speed * deltaTime, axis) * t->localRotation());
}
