/*
 * Fits a world-space screen to a perspective camera by choosing a width in canvas units, sizing
 * the rectangles from it and scaling the screen by the same width, so that units and world size
 * agree.
 */
#include "ui/WorldCanvasPlacement.h"

#include <algorithm>
#include <cmath>

#include "platform/GameObject.h"
#include "platform/Mathf.h"
#include "platform/render/Camera.h"
#include "platform/ui/RectTransform.h"

namespace WorldCanvasPlacement {

float ViewWidth(const Camera& camera, float width, float minHeight) {
    float a = camera.aspect();
    // With width 1000, minHeight 800 and aspect 2, 800 units of height need 1600 of width, so the
    // result is 1600.
    return minHeight > 0.0f && a > 0.0f ? std::max(width, minHeight * a) : width;
}

float Scale(const Camera& camera, float width, float distance) {
    // The tangent of half the vertical field of view gives half the view height at distance 1. At
    // 90 degrees, aspect 2 and distance 5 the view is 1 * 2 * 2 * 5 = 20 world units wide; over
    // 2000 canvas units that is a scale of 0.01.
    return std::tan(camera.fieldOfView * 0.5f * Mathf::Pi / 180.0f) * camera.aspect() * 2.0f * distance /
           width;
}

void Place(const Camera& camera, float designWidth, float minHeight, float distance, const Quat& tilt,
           Transform& screen, RectTransform* canvasRect, RectTransform* contents) {
    float a = camera.aspect();
    float width = ViewWidth(camera, designWidth, minHeight);
    // Written as negated comparisons so that NaN also returns here, before anything is changed or
    // divided.
    if (!(a > 0.0f) || !(width > 0.0f))
        return;
    if (contents)
        contents->sizeDelta = {width, width / a};
    if (canvasRect)
        canvasRect->sizeDelta = {2.0f * width, 2.0f * width / a};
    const Transform* ct = camera.transform();
    screen.SetRotation(tilt * ct->rotation());
    screen.SetPosition(ct->position() + ct->forward() * distance);
    float s = Scale(camera, width, distance);
    screen.SetLocalScale({s, s, s});
}

}  // namespace WorldCanvasPlacement
