/*
 * Fills the renderer's settings from named fields and turns material names into shared materials.
 */
#include "platform/render/MeshRenderer.h"

#include "platform/FieldReader.h"

void MeshRenderer::Configure(FieldReader& fields) {
    fields.Read("mesh", mesh);
    fields.Read("size", size);
    fields.Read("offset", offset);
    fields.Read("sortingOrder", sortingOrder);
    fields.Read("enabled", enabled);
    fields.Read("castShadows", castShadows);
    std::vector<std::string> names;
    fields.Read("materials", names);
    // An empty list keeps the present slots. A name that fails to load still takes a slot, so
    // later materials keep their submesh index.
    if (!names.empty()) {
        sharedMaterials.clear();
        for (const std::string& n : names) {
            MaterialPtr m = Material::Load(n);
            sharedMaterials.push_back(m ? m : Material::Fallback());
        }
    }
}
