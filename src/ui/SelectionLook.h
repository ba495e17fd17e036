#pragma once

#include <functional>

#include "platform/Vec3.h"
#include "platform/render/Material.h"

class GameObject;
class MeshRenderer;

// How the selection screens draw their 3D models: over the canvas, and locked ones in one material.
namespace SelectionLook {

// Every renderer below root draws last in its layer and casts no shadow.
void DrawOnTop(GameObject& root);
// Whether a renderer's material slot keeps its material when the others are replaced.
using KeepSlot = std::function<bool(const MeshRenderer& renderer, const MaterialPtr& slot)>;

// Every material slot of every renderer below root becomes material (nothing without one), except the
// slots that keep says to keep.
void ReplaceMaterials(GameObject& root, const MaterialPtr& material, const KeepSlot& keep = {});
// The lowest local z any renderer below root reaches, in root's own unscaled frame (0 without renderers):
// how far a sword reaches behind its grip.
float LowestLocalZ(GameObject& root);

}  // namespace SelectionLook
