#include "platform/ui/Button.h"

void Button::OnPointerClick(PointerEventData&) {
    if (!TakesClick())
        return;
    // A listener may add listeners; call the ones there were.
    const size_t n = onClick_.size();
    for (size_t i = 0; i < n; ++i)
        onClick_[i]();
}
