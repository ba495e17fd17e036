/*
 * Turns a polled pointer state into press, drag, release and click calls on game objects. Process
 * compares each sample with the one before, runs the hit test while it matters, then calls Press,
 * MoveWhileHeld or Release. Press chooses the targets for the whole gesture and stores them in
 * press_, drag_ and click_; the later steps read them back through SyncTargets. Cancel ends a
 * gesture without a click, while Reset drops it without calling a handler.
 */
#include "platform/input/EventSystem.h"

#include <algorithm>

#include "platform/GameObject.h"

namespace {

// The nearest object from obj upwards that has a handler of type H.
template <typename H>
GameObject* FindHandlerObject(GameObject* obj) {
    // The search starts at obj itself, so a hit on a child without a handler goes to its closest
    // ancestor that has one.
    for (GameObject* o = obj; o; o = o->parent()) {
        // A destroyed object ends the search, even if an object above it has a handler.
        if (o->IsDestroyed())
            return nullptr;
        for (const auto& c : o->components()) {
            if (!c->IsDestroyed() && ComponentCast<H>(c.get()))
                return o;
        }
    }
    return nullptr;
}

template <typename H, typename F>
void Send(GameObject* obj, F&& call) {
    if (!obj || obj->IsDestroyed())
        return;
    // Copy the handlers first: a handler may add or destroy components.
    H* handlers[8];
    int n = 0;
    for (const auto& c : obj->components()) {
        // Handlers past the eighth on one object are not called.
        if (n == 8)
            break;
        if (c->IsDestroyed())
            continue;
        if (H* h = ComponentCast<H>(c.get()))
            handlers[n++] = h;
    }
    for (int i = 0; i < n; ++i)
        call(*handlers[i]);
}

}  // namespace

EventSystem& EventSystem::Current() {
    // Never destroyed: components that unregister from it may outlive static destruction order.
    static EventSystem* system = new EventSystem();
    return *system;
}

void EventSystem::AddRaycaster(IRaycaster* module) {
    if (std::find(modules_.begin(), modules_.end(), module) != modules_.end())
        return;
    modules_.push_back(module);
    // Highest priority first, and equal priorities keep the order they were added in. Priorities
    // are read only here, so a later change shows after the next new raycaster is added.
    std::stable_sort(modules_.begin(), modules_.end(),
                     [](IRaycaster* a, IRaycaster* b) { return a->SortPriority() > b->SortPriority(); });
    hits_.reserve(16);
}

void EventSystem::RemoveRaycaster(IRaycaster* module) {
    std::erase(modules_, module);
}

void EventSystem::HitTest() {
    // Cleared first, so a miss leaves no object from the last test.
    pointer_.pointerCurrentRaycast = RaycastResult{};
    for (IRaycaster* m : modules_) {
        hits_.clear();
        m->Raycast(pointer_, hits_);
        // The first raycaster with a hit wins and lower ones are not asked. Its front entry is
        // used, so each raycaster has to list its topmost hit first.
        if (!hits_.empty()) {
            pointer_.pointerCurrentRaycast = hits_.front();
            return;
        }
    }
}

void EventSystem::Process(bool pointerDown, Vec2 position) {
    pointer_.delta = position - pointer_.position;
    pointer_.position = position;
    // There is no hover: the test is skipped while the pointer stays up, but the releasing sample
    // still needs it to decide on a click.
    if (pointerDown || wasDown_)
        HitTest();
    if (pointerDown && !wasDown_) {
        Press();
    } else if (pointerDown && wasDown_) {
        MoveWhileHeld();
    } else if (!pointerDown && wasDown_) {
        Release();
    }
    wasDown_ = pointerDown;
}

void EventSystem::Press() {
    GameObject* hit = pointer_.pointerCurrentRaycast.gameObject;
    pointer_.pressPosition = pointer_.position;
    pointer_.pointerPressRaycast = pointer_.pointerCurrentRaycast;
    pointer_.dragging = false;
    pointer_.eligibleForClick = true;
    // The jump from where the pointer was last seen is not a movement of this press.
    pointer_.delta = {};
    pointer_.pointerPress = FindHandlerObject<IPointerDownHandler>(hit);
    pointer_.pointerClick = FindHandlerObject<IPointerClickHandler>(hit);
    pointer_.pointerDrag = FindHandlerObject<IDragHandler>(hit);
    // With no down handler the click object takes the press, so it can still receive OnPointerUp.
    if (!pointer_.pointerPress)
        pointer_.pointerPress = pointer_.pointerClick;
    press_ = pointer_.pointerPress;
    drag_ = pointer_.pointerDrag;
    click_ = pointer_.pointerClick;
    Send<IPointerDownHandler>(pointer_.pointerPress,
                              [this](IPointerDownHandler& h) { h.OnPointerDown(pointer_); });
}

void EventSystem::SyncTargets() {
    pointer_.pointerPress = press_.Get();
    pointer_.pointerDrag = drag_.Get();
    pointer_.pointerClick = click_.Get();
}

void EventSystem::MoveWhileHeld() {
    SyncTargets();
    if (!pointer_.pointerDrag)
        return;
    if (!pointer_.dragging) {
        Vec2 moved = pointer_.position - pointer_.pressPosition;
        // Compares squares to avoid a root: with a threshold of 10, a move of (6, 7) gives 85
        // against 100 and is no drag yet, while (8, 7) gives 113 and starts one.
        if (moved.SqrMagnitude() < dragThreshold * dragThreshold)
            return;
        pointer_.dragging = true;
        Send<IBeginDragHandler>(pointer_.pointerDrag,
                                [this](IBeginDragHandler& h) { h.OnBeginDrag(pointer_); });
    }
    // The first OnDrag can follow OnBeginDrag in the same sample, with only the last step as its
    // delta. A pointer held still sends none.
    if (pointer_.delta.SqrMagnitude() > 0.0f) {
        Send<IDragHandler>(pointer_.pointerDrag, [this](IDragHandler& h) { h.OnDrag(pointer_); });
    }
}

void EventSystem::Release() {
    SyncTargets();
    GameObject* hit = pointer_.pointerCurrentRaycast.gameObject;
    Send<IPointerUpHandler>(pointer_.pointerPress, [this](IPointerUpHandler& h) { h.OnPointerUp(pointer_); });
    GameObject* clickTarget = FindHandlerObject<IPointerClickHandler>(hit);
    // The press and the release must lead to the same click object, though they may hit different
    // children of it. Starting a drag does not by itself rule out the click.
    if (pointer_.eligibleForClick && clickTarget && clickTarget == pointer_.pointerClick) {
        Send<IPointerClickHandler>(clickTarget,
                                   [this](IPointerClickHandler& h) { h.OnPointerClick(pointer_); });
    }
    if (pointer_.dragging) {
        Send<IEndDragHandler>(pointer_.pointerDrag, [this](IEndDragHandler& h) { h.OnEndDrag(pointer_); });
    }
    pointer_.dragging = false;
    pointer_.eligibleForClick = false;
    pointer_.pointerPress = nullptr;
    pointer_.pointerDrag = nullptr;
    pointer_.pointerClick = nullptr;
    press_.Reset();
    drag_.Reset();
    click_.Reset();
}

void EventSystem::Cancel() {
    if (wasDown_) {
        // Release still sends the up and end-drag calls, so handlers can undo their pressed state,
        // but this flag holds back the click.
        pointer_.eligibleForClick = false;
        Release();
    }
    wasDown_ = false;
}

void EventSystem::Reset() {
    // Raycasters are dropped as well and have to be added again before anything can be hit.
    modules_.clear();
    pointer_ = PointerEventData{};
    wasDown_ = false;
    press_.Reset();
    drag_.Reset();
    click_.Reset();
}
