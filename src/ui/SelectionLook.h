#pragma once

#include "platform/Vec3.h"
#include "platform/render/Material.h"

class GameObject;

// How the selection screens draw their 3D models: over the canvas, and locked ones in one material.
namespace SelectionLook {

// Every renderer below root draws last in its layer and casts no shadow.
void DrawOnTop(GameObject& root);
// Every material slot of every renderer below root becomes material (nothing without one).
void ReplaceMaterials(GameObject& root, const MaterialPtr& material);
// The lowest local z any renderer below root reaches, in root's own unscaled frame (0 without renderers):
// how far a sword reaches behind its grip.
float LowestLocalZ(GameObject& root);

}  // namespace SelectionLook
