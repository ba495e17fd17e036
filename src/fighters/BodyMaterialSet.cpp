/*
 * Loads two materials by name and swaps them into the renderers below this object when it is
 * created. A material that does not load is logged, and the slots meant for it keep what they had.
 */
#include "fighters/BodyMaterialSet.h"

#include <string>
#include <vector>

#include "platform/FieldReader.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/render/MeshRenderer.h"

void BodyMaterialSet::Configure(FieldReader& fields) {
    std::string name;
    fields.Read("body", name);
    if (!name.empty())
        body = Material::Load(name);
    name.clear();
    fields.Read("joint", name);
    if (!name.empty())
        joint = Material::Load(name);
    if (!body || !joint)
        Log::Errorf("{}: BodyMaterialSet needs a body and a joint material that load", fields.source());
}

void BodyMaterialSet::Apply() {
    std::vector<MeshRenderer*> renderers;
    // The true takes in inactive children as well, so parts switched on later already have the
    // right colours.
    gameObject()->GetComponentsInChildren<MeshRenderer>(renderers, true);
    for (MeshRenderer* r : renderers) {
        for (MaterialPtr& slot : r->sharedMaterials) {
            if (!slot)
                continue;
            if (slot->name == "Body" && body) {
                slot = body;
            } else if (slot->name == "Joint" && joint) {
                slot = joint;
            }
        }
    }
}
