#pragma once

#include "platform/Color.h"
#include "platform/Component.h"
#include "platform/input/PointerEventData.h"

class Graphic;

// The shared part of buttons and toggles: whether it takes input, and the tint of its target graphic while
// normal, pressed or not interactable.
class Selectable : public Component, public IPointerDownHandler, public IPointerUpHandler {
public:
    // The graphic that shows the state; the Graphic on this object when not set.
    Graphic* targetGraphic = nullptr;
    Color normalColor = Color::White();
    Color pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    bool interactable() const { return interactable_; }
    void SetInteractable(bool on);
    bool pressed() const { return pressed_; }

    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;

    // Fields: interactable, targetGraphic (object path with a Graphic), normalColor, pressedColor,
    // disabledColor.
    void Configure(FieldReader& fields) override;
    void OnCreated() override;

protected:
    // Whether a click counts: interactable, and the object active in the scene.
    bool TakesClick() const;
    void ApplyTint();

private:
    bool interactable_ = true;
    bool pressed_ = false;
};
