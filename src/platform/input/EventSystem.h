#pragma once

#include <vector>

#include "platform/Object.h"
#include "platform/input/PointerEventData.h"

class GameObject;

// Turns the pointer state of each frame into press, release, click and drag events for the objects the
// hit-test modules find. A held pointer is hit-tested every frame so modules can follow it.
class EventSystem {
public:
    // Pixels the pointer must move from its press before a drag begins.
    float dragThreshold = 10.0f;

    static EventSystem& Current();

    void AddRaycaster(IRaycaster* module);
    void RemoveRaycaster(IRaycaster* module);

    // Once per frame with the pointer's state.
    void Process(bool pointerDown, Vec2 position);
    // Ends a press in progress without delivering a click (focus lost, scene change).
    void Cancel();
    void Reset();

    const PointerEventData& pointer() const { return pointer_; }
    bool IsPointerDown() const { return wasDown_; }

private:
    void HitTest();
    void Press();
    void Release();
    void MoveWhileHeld();
    // Refreshes the event's object pointers from checked handles (an object may die during a press).
    void SyncTargets();

    std::vector<IRaycaster*> modules_;
    std::vector<RaycastResult> hits_;
    PointerEventData pointer_;
    bool wasDown_ = false;
    Ref<GameObject> press_;
    Ref<GameObject> drag_;
    Ref<GameObject> click_;
};
