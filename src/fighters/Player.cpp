#include "fighters/Player.h"

#include "platform/FieldReader.h"
#include "platform/GameObject.h"
#include "platform/physics/Rigidbody.h"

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

void Player::GetBodyPartViewPositions(std::vector<Vec3>& points, float offset) const {
    // Until the ragdoll's parts are wired in, the fighter counts as its feet and its head.
    const Vec3 base = transform()->position();
    const float scale = transform()->lossyScale().y;
    for (const Vec3& part : {base, base + Vec3(0, 1.75f * scale, 0)}) {
        for (int axis = 0; axis < 3; ++axis) {
            Vec3 d{};
            d[axis] = offset;
            points.push_back(part - d);
            points.push_back(part + d);
        }
    }
}

// Until the ragdoll body is wired in: the hand in front of the chest, the tip a sword's length beyond it.
Vec3 Player::SwordHandPosition() const {
    return transform()->TransformPoint({0.0f, 1.2f, 0.35f});
}

Vec3 Player::SwordTipPosition() const {
    return transform()->TransformPoint({0.0f, 1.6f, 1.2f});
}

bool Player::ToRight() const {
    return transform()->forward().x > 0.0f;
}

Player* Player::GetOwner(const Rigidbody* body) {
    if (!body)
        return nullptr;
    return body->gameObject() ? body->gameObject()->GetComponentInParent<Player>() : nullptr;
}
