#pragma once

#include <vector>

#include "platform/Vec2.h"
#include "platform/Vec3.h"

class GameObject;
class IRaycaster;

// One hit of a pointer hit test.
struct RaycastResult {
    GameObject* gameObject = nullptr;
    IRaycaster* module = nullptr;
    float distance = 0.0f;
    int index = 0;
    int depth = 0;
    int sortingLayer = 0;
    int sortingOrder = 0;
    Vec3 worldPosition{};
    Vec3 worldNormal{};
    Vec2 screenPosition{};
    int displayIndex = 0;
};

// The state of the pointer handed to pointer handlers. Positions are pixels from the bottom left.
struct PointerEventData {
    int pointerId = 0;
    Vec2 position{};
    Vec2 delta{};
    Vec2 pressPosition{};
    bool dragging = false;
    bool eligibleForClick = false;
    GameObject* pointerPress = nullptr;  // object whose press handler took the press
    GameObject* pointerDrag = nullptr;   // object whose drag handlers follow the drag
    GameObject* pointerClick = nullptr;  // object that would take a click on release
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
};

struct IPointerDownHandler {
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& e) = 0;
};
struct IPointerUpHandler {
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& e) = 0;
};
struct IPointerClickHandler {
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& e) = 0;
};
struct IBeginDragHandler {
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& e) = 0;
};
struct IDragHandler {
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& e) = 0;
};
struct IEndDragHandler {
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& e) = 0;
};

// A pluggable hit-test module. Modules are asked in order of SortPriority (highest first, then in the order
// they were added); the first hit of the first module that hits takes the event.
class IRaycaster {
public:
    virtual ~IRaycaster() = default;
    virtual void Raycast(PointerEventData& e, std::vector<RaycastResult>& hits) = 0;
    virtual int SortPriority() const { return 0; }
};
