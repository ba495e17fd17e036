#pragma once

#include "platform/Component.h"

struct Collision;

// What a sword and a sword hand forward their contact reports to: the fighter that owns them. The fighter
// class implements it (a fighter that does not simply gets no reports).
class ISwordOwner {
public:
    virtual ~ISwordOwner() = default;
    // A contact of the owner's sword began.
    virtual void OnSwordHit(const Collision& contact) = 0;
    // A contact of the owner's sword persists (once per physics step).
    virtual void OnSwordStay(const Collision& contact) = 0;
};

// Hands a contact report of a sword or a sword hand to its owner, when the owner takes them: a begin as
// OnSwordHit, a persist as OnSwordStay.
template <typename Owner>
void ForwardSwordContact(Owner* owner, const Collision& contact, bool begin) {
    auto* receiver = ComponentCast<ISwordOwner>(owner);
    if (!receiver)
        return;
    if (begin) {
        receiver->OnSwordHit(contact);
    } else {
        receiver->OnSwordStay(contact);
    }
}
