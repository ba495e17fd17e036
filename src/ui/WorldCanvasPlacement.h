#pragma once

#include "platform/Quat.h"

class Camera;
class RectTransform;
class Transform;

// Stands a world-space screen in front of a camera so that width canvas units span the camera's view at
// distance: the visible area (contents) is width x width / aspect, the canvas twice that, so it still fills
// the view when tilted.
namespace WorldCanvasPlacement {

// The width in canvas units the view gets: width, widened on wide screens so that at least minHeight
// units fit vertically (0: no minimum).
float ViewWidth(const Camera& camera, float width, float minHeight);
// Canvas units to world units for a view width of width units at distance.
float Scale(const Camera& camera, float width, float distance);
// tilt is applied after the camera's rotation.
void Place(const Camera& camera, float width, float minHeight, float distance, const Quat& tilt,
           Transform& screen, RectTransform* canvasRect, RectTransform* contents);

}  // namespace WorldCanvasPlacement
