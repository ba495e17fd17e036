/*
 * Passes the hand's contacts to ForwardSwordContact with the player from ManualStart, until
 * ReleaseSword clears hasSword.
 */
#include "fighters/SwordHand.h"

#include "fighters/ISwordOwner.h"
#include "fighters/Player.h"
#include "platform/FieldReader.h"
#include "platform/GameObject.h"
#include "platform/physics/Rigidbody.h"

void SwordHand::Configure(FieldReader& fields) {
    fields.ReadRef("rigidbody", rigidbody);
}

void SwordHand::ManualStart(Player* newPlayer) {
    player = newPlayer;
    hasSword = true;
}

Rigidbody* SwordHand::GetRigidbody() const {
    // A configured body that was destroyed is passed over for one on the hand's own object, which
    // may be null.
    if (rigidbody && !rigidbody->IsDestroyed())
        return rigidbody;
    return GetComponent<Rigidbody>();
}

void SwordHand::OnCollisionEnter(const Collision& collision) {
    Forward(collision, true);
}

void SwordHand::OnCollisionStay(const Collision& collision) {
    Forward(collision, false);
}

void SwordHand::Forward(const Collision& collision, bool begin) {
    if (hasSword)
        ForwardSwordContact(player, collision, begin);
}
