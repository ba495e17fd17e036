#pragma once

#include <functional>
#include <string>

#include "platform/Color.h"
#include "platform/Component.h"
#include "platform/input/PointerEventData.h"

class Graphic;
class RectTransform;

// The game's button: fires on press (or, with useClick, on a click without a drag) and forwards the raw
// pointer events to optional callbacks. A disabled button refuses press, release and click but still
// passes drags on, so a locked item on a wheel can still be used to turn it.
class DownButton : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerClickHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler {
public:
    using PointerCallback = std::function<void(PointerEventData&)>;

    std::string soundName;
    std::string message;
    bool useClick = false;
    // Optional; tinted with downColor while pressed.
    Graphic* graphic = nullptr;
    Color downColor{0.5f, 0.5f, 0.5f, 1.0f};
    // A disabled button ignores press, release and click.
    bool enabled = true;

    PointerCallback BeginDragCallback;
    PointerCallback DragCallback;
    PointerCallback EndDragCallback;
    PointerCallback DownCallback;
    PointerCallback UpCallback;
    PointerCallback ClickCallback;

    RectTransform* GetRectTransform() const;
    bool Dragged() const { return dragged_; }

    void ManualStart(std::function<void(const std::string&)> onFire);

    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnPointerClick(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;

    // Fields: soundName, message, useClick, graphic (object path with a Graphic), downColor, enabled.
    void Configure(FieldReader& fields) override;

private:
    void Fire();

    std::function<void(const std::string&)> onFire_;
    Color defaultColor_ = Color::White();
    bool dragged_ = false;
};
