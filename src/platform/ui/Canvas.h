#pragma once

#include <vector>

#include "platform/Component.h"
#include "platform/Vec2.h"

class Camera;
class Graphic;
class RectTransform;

// The root of a user-interface tree. Its elements (RectTransform, Image, Text, ...) are its descendants and
// are drawn in hierarchy order, each over the ones before it; canvases are drawn by sortingOrder.
//  - ScreenSpaceOverlay: over everything, in screen pixels divided by the scale factor.
//  - ScreenSpaceCamera: a plane planeDistance in front of worldCamera (the main camera when none), filling
//    its view, drawn behind every 3D object, so models in the scene show over it.
//  - WorldSpace: wherever its transform puts it, one canvas unit per world unit before scaling; its
//    RectTransform's sizeDelta is its size. Depth-tested against the scene and drawn after opaque objects.
// With a reference resolution the scale factor matches the screen's width (matchWidthOrHeight 0) or height
// (1), blended logarithmically in between; without one a canvas unit is a pixel. A canvas inside another is
// drawn on its own, by its own sorting order. An overlay canvas moves its object onto the screen's pixels, so
// it holds user-interface elements only; 3D models belong on camera or world canvases.
class Canvas : public Component {
public:
    enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    int sortingOrder = 0;
    Camera* worldCamera = nullptr;
    float planeDistance = 10.0f;
    Vec2 referenceResolution{};
    float matchWidthOrHeight = 0.0f;
    bool enabled = true;

    // Screen pixels per canvas unit (overlay and camera modes).
    float scaleFactor() const;
    // Whether the canvas sizes its root rectangle from the screen (overlay and camera modes).
    bool SizesItself() const { return renderMode != RenderMode::WorldSpace; }
    // The root rectangle's size in canvas units: the screen over the scale factor, or the RectTransform's
    // sizeDelta in world space.
    Vec2 CanvasSize() const;
    // The camera a world or camera canvas is seen through: worldCamera, else the main camera.
    Camera* EventCamera() const;

    // Places the canvas (overlay: over the screen's pixels; camera: in front of its camera) and lays out
    // every element below it. The renderer and the hit test call it before they look at the elements.
    void UpdateLayout();
    // The active graphics below this canvas in drawing order (hierarchy order, parents first). out is cleared
    // first; a reused vector allocates nothing once grown.
    void CollectGraphics(std::vector<Graphic*>& out) const;

    // The canvas's rectangle transform (added when the object has none).
    RectTransform* rectTransform() const;

    // Fields: renderMode ("ScreenSpaceOverlay" | "ScreenSpaceCamera" | "WorldSpace"), sortingOrder,
    // worldCamera (object path with a Camera), planeDistance, referenceResolution, matchWidthOrHeight,
    // enabled.
    void Configure(FieldReader& fields) override;
    void OnCreated() override;

    // Every enabled canvas on an active object of the loaded scenes, ordered by sortingOrder (scene order
    // among equals). out is cleared first.
    static void FindAll(std::vector<Canvas*>& out);

private:
    void PlaceOverlay();
    void PlaceInFrontOfCamera();
    void CollectGraphicsBelow(GameObject* obj, std::vector<Graphic*>& out) const;
    void LayoutBelow(GameObject* obj);
};
