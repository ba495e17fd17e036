/*
 * Recolours a helmet by replacing two materials, known by their exact names, in the slots of its
 * renderers. The new materials are written as given, so a null one empties the slot.
 */
#include "fighters/Helmet.h"

#include <vector>

#include "platform/GameObject.h"
#include "platform/render/MeshRenderer.h"

void Helmet::SetMaterials(const MaterialPtr& bodyMaterial, const MaterialPtr& jointMaterial) {
    std::vector<MeshRenderer*> renderers;
    gameObject()->GetComponentsInChildren<MeshRenderer>(renderers);
    for (MeshRenderer* r : renderers) {
        for (MaterialPtr& m : r->sharedMaterials) {
            if (!m)
                continue;
            if (m->name == "metal_black") {
                m = bodyMaterial;
            } else if (m->name == "plastic_white") {
                m = jointMaterial;
            }
        }
    }
}
