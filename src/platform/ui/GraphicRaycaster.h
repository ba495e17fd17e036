#pragma once

#include <vector>

#include "platform/Component.h"
#include "platform/input/PointerEventData.h"

class Canvas;
class Graphic;

// The pointer hit test of one canvas (on the canvas's object): every active, enabled graphic with
// raycastTarget whose rectangle lies under the pointer, topmost (last drawn) first. Overlay canvases test the
// screen point; camera and world canvases the point where the event camera's ray meets the element's plane.
// Points outside the screen hit nothing. Registered with the event system while it exists; its priority
// puts user-interface canvases before the full-screen handler (overlays before the others, then by sorting
// order, read when it registers).
class GraphicRaycaster : public Component, public IRaycaster {
public:
    // Hits only when the pointer is over an element's rectangle (false: elements never block).
    bool enabled = true;

    void Raycast(PointerEventData& e, std::vector<RaycastResult>& hits) override;
    int SortPriority() const override { return priority_; }

    // Fields: enabled.
    void Configure(FieldReader& fields) override;
    // Registers with EventSystem::Current() (objects built in code call it after adding the canvas).
    void OnCreated() override;
    void OnDestroy() override;
    // Reads the canvas's sorting order again (a canvas built in code whose order is set after creation).
    void RefreshPriority();

private:
    bool HitsGraphic(const Canvas& canvas, const Graphic& g, Vec2 screen, float& distance, Vec3& world) const;
    int priority_ = 0;
    std::vector<Graphic*> graphics_;
};
