#pragma once

#include <functional>
#include <vector>

#include "platform/ui/Selectable.h"

// A button: a click (press and release on it, the pointer not dragged away) calls every onClick listener
// while the button is interactable and active.
class Button : public Selectable, public IPointerClickHandler {
public:
    void AddListener(std::function<void()> listener) { onClick_.push_back(std::move(listener)); }
    void RemoveAllListeners() { onClick_.clear(); }

    void OnPointerClick(PointerEventData& e) override;

private:
    std::vector<std::function<void()>> onClick_;
};
