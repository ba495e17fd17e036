/*
 * Turns raw pointer events into a single action, Fire, which plays the sound and passes message to
 * the handler given to ManualStart. useClick picks the event that fires: the press itself, or a
 * click whose press did not become a drag. The optional callbacks see each event before the button
 * acts on it.
 */
#include "ui/DownButton.h"

#include "platform/FieldReader.h"
#include "platform/GameObject.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "sound/SoundManager.h"

void DownButton::Configure(FieldReader& fields) {
    fields.Read("soundName", soundName);
    fields.Read("message", message);
    fields.Read("useClick", useClick);
    fields.ReadRef("graphic", graphic);
    fields.Read("downColor", downColor);
    fields.Read("enabled", enabled);
}

RectTransform* DownButton::GetRectTransform() const {
    return GetComponent<RectTransform>();
}

// Takes the graphic's current colour as the one a release restores, so call it while the button is
// not pressed.
void DownButton::ManualStart(std::function<void(const std::string&)> onFire) {
    onFire_ = std::move(onFire);
    if (graphic)
        defaultColor_ = graphic->color;
}

void DownButton::OnPointerDown(PointerEventData& e) {
    if (!enabled)
        return;
    // Each accepted press starts undragged; otherwise one drag would block the clicks of later
    // presses.
    dragged_ = false;
    if (DownCallback)
        DownCallback(e);
    if (!useClick)
        Fire();
    if (graphic)
        graphic->color = downColor;
}

void DownButton::OnPointerUp(PointerEventData& e) {
    if (!enabled)
        return;
    if (UpCallback)
        UpCallback(e);
    if (graphic)
        graphic->color = defaultColor_;
}

void DownButton::OnPointerClick(PointerEventData& e) {
    if (!enabled)
        return;
    if (ClickCallback)
        ClickCallback(e);
    if (useClick && !dragged_)
        Fire();
}

void DownButton::OnBeginDrag(PointerEventData& e) {
    if (BeginDragCallback)
        BeginDragCallback(e);
    // Set after the callback, so a BeginDragCallback that reads Dragged() still sees the value
    // from before this drag.
    dragged_ = true;
}

void DownButton::OnDrag(PointerEventData& e) {
    if (DragCallback)
        DragCallback(e);
}

void DownButton::OnEndDrag(PointerEventData& e) {
    if (EndDragCallback)
        EndDragCallback(e);
}

void DownButton::Fire() {
    if (!isActiveAndEnabled())
        return;
    if (!soundName.empty()) {
        if (Oxnar::SoundManager* sound = Oxnar::SoundManager::Instance())
            sound->PlaySe(soundName);
    }
    if (onFire_)
        onFire_(message);
}
