#include "fighters/Player.h"

#include "platform/FieldReader.h"
#include "platform/GameObject.h"

void Player::Configure(FieldReader& fields) {
    fields.Read("playable", playable);
}

void Player::ManualStart(Level*, int index, const Settings* settings) {
    index_ = index;
    hpMain_ = settings ? settings->hp.main : 100.0f;
}

void Player::ManualFixedUpdate(float, const Vec3&) {}

Vec3 Player::CenterPosition() const {
    return transform()->position();
}
