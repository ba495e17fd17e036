#pragma once

#include <functional>
#include <vector>

#include "platform/ui/Selectable.h"

class Graphic;

// An on/off switch: a click flips isOn, shows `graphic` (a check mark) only while on, and tells every
// listener the new value.
class Toggle : public Selectable, public IPointerClickHandler {
public:
    Graphic* graphic = nullptr;

    bool isOn() const { return isOn_; }
    // Sets the value; listeners hear of a change.
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);
    void AddListener(std::function<void(bool)> listener) { onValueChanged_.push_back(std::move(listener)); }

    void OnPointerClick(PointerEventData& e) override;

    // Fields: isOn, graphic (object path with a Graphic), and those of Selectable.
    void Configure(FieldReader& fields) override;
    void OnCreated() override;

private:
    void ShowGraphic();
    bool isOn_ = false;
    std::vector<std::function<void(bool)>> onValueChanged_;
};
