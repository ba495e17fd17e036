/*
 * Keeps an on/off value and its graphic's enabled flag in step; SetIsOn is the path that tells
 * listeners.
 */
#include "platform/ui/Toggle.h"

#include "platform/FieldReader.h"
#include "platform/ui/Graphic.h"

void Toggle::SetIsOn(bool on) {
    // Setting the current value again ends here, so a listener that sets it back cannot loop.
    if (on == isOn_)
        return;
    SetIsOnWithoutNotify(on);
    const size_t n = onValueChanged_.size();
    for (size_t i = 0; i < n; ++i)
        onValueChanged_[i](isOn_);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    isOn_ = on;
    ShowGraphic();
}

void Toggle::ShowGraphic() {
    if (graphic)
        graphic->enabled = isOn_;
}

void Toggle::OnPointerClick(PointerEventData&) {
    if (TakesClick())
        SetIsOn(!isOn_);
}

void Toggle::Configure(FieldReader& fields) {
    Selectable::Configure(fields);
    fields.Read("isOn", isOn_);
    fields.ReadRef("graphic", graphic);
}

// Configure stores isOn_ without applying it; this brings the graphic in line.
void Toggle::OnCreated() {
    Selectable::OnCreated();
    ShowGraphic();
}
