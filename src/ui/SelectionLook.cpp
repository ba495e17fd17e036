/*
 * Gathers the mesh renderers under a root, then sets their draw order, swaps their materials or
 * measures their reach, keeping no state between calls.
 */
#include "ui/SelectionLook.h"

#include <algorithm>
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
            // keep sees the slot's present material, before it is overwritten; an empty keep
            // replaces every slot.
            if (!keep || !keep(*r, slot))
                slot = material;
        }
    }
}

float LowestLocalZ(GameObject& root) {
    std::vector<MeshRenderer*> renderers;
    Renderers(root, renderers);
    const Transform* frame = root.transform();
    // Starting at 0 means the result is never positive: a model lying wholly at z 2 to 5 gives 0.
    float lowest = 0.0f;
    for (const MeshRenderer* r : renderers) {
        const Transform* t = r->transform();
        const Vec3 h = r->size * 0.5f;
        for (int corner = 0; corner < 8; ++corner) {
            // The three bits of corner pick the signs: 5 (binary 101) is +x, -y, +z. All eight are
            // tried because a rotated part may reach lowest with any of them.
            Vec3 local{corner & 1 ? h.x : -h.x, corner & 2 ? h.y : -h.y, corner & 4 ? h.z : -h.z};
            lowest = std::min(lowest, frame->InverseTransformPoint(t->TransformPoint(local + r->offset)).z);
        }
    }
    return lowest;
}

}  // namespace SelectionLook
