#include "ui/SelectionLook.h"

#include <vector>

#include "platform/GameObject.h"
#include "platform/render/MeshRenderer.h"

namespace SelectionLook {

namespace {
constexpr int kTopSortingOrder = 32767;

void Renderers(GameObject& root, std::vector<MeshRenderer*>& out) {
    out.clear();
    root.GetComponentsInChildren<MeshRenderer>(out, true);
}
}  // namespace

void DrawOnTop(GameObject& root) {
    std::vector<MeshRenderer*> renderers;
    Renderers(root, renderers);
    for (MeshRenderer* r : renderers) {
        r->sortingOrder = kTopSortingOrder;
        r->castShadows = false;  // a model on a screen throws no shadow on the screen behind it
    }
}

void ReplaceMaterials(GameObject& root, const MaterialPtr& material, const KeepSlot& keep) {
    if (!material)
        return;
    std::vector<MeshRenderer*> renderers;
    Renderers(root, renderers);
    for (MeshRenderer* r : renderers) {
        for (MaterialPtr& slot : r->sharedMaterials) {
            if (!keep || !keep(*r, slot))
                slot = material;
        }
    }
}

}  // namespace SelectionLook
