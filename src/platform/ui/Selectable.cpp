/*
 * Holds the interactable and pressed flags and shows them as the target graphic's tint, which is
 * reapplied after each change of a flag and first set in OnCreated, once Configure has read the
 * colours.
 */
#include "platform/ui/Selectable.h"

#include "platform/FieldReader.h"
#include "platform/ui/Graphic.h"

void Selectable::SetInteractable(bool on) {
    interactable_ = on;
    // Forgets a press in progress, so enabling it again does not bring back the pressed colour.
    if (!on)
        pressed_ = false;
    ApplyTint();
}

void Selectable::OnPointerDown(PointerEventData&) {
    if (!interactable_)
        return;
    pressed_ = true;
    ApplyTint();
}

void Selectable::OnPointerUp(PointerEventData&) {
    pressed_ = false;
    ApplyTint();
}

bool Selectable::TakesClick() const {
    return interactable_ && isActiveAndEnabled();
}

void Selectable::ApplyTint() {
    if (!targetGraphic)
        return;
    targetGraphic->tint = !interactable_ ? disabledColor : pressed_ ? pressedColor : normalColor;
}

void Selectable::Configure(FieldReader& fields) {
    fields.Read("interactable", interactable_);
    fields.ReadRef("targetGraphic", targetGraphic);
    fields.Read("normalColor", normalColor);
    fields.Read("pressedColor", pressedColor);
    fields.Read("disabledColor", disabledColor);
}

void Selectable::OnCreated() {
    if (!targetGraphic)
        targetGraphic = GetComponent<Graphic>();
    ApplyTint();
}
