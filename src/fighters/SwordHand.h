#pragma once

#include "platform/Component.h"
#include "platform/physics/ICollisionHandler.h"

class Player;
class Rigidbody;

// The hand that grips the sword. While it holds it, the sword's colliders are part of the hand's body, so the
// hand receives the sword's contacts and forwards them to its owner.
class SwordHand : public Component, public ICollisionHandler {
public:
    // Fields: rigidbody (object path; the hand's own object when absent).
    void Configure(FieldReader& fields) override;

    void ManualStart(Player* player);
    void ReleaseSword() { hasSword = false; }

    bool HasSword() const { return hasSword; }
    Rigidbody* GetRigidbody() const;
    Player* GetPlayer() const { return player; }

    void OnCollisionEnter(const Collision& collision) override;
    void OnCollisionStay(const Collision& collision) override;

private:
    void Forward(const Collision& collision, bool begin);

    Rigidbody* rigidbody = nullptr;
    Player* player = nullptr;
    bool hasSword = false;
};
