/*
 * Carries a sword from held to dropped and sorts its contacts. Forward passes nothing on until
 * OnRelease has set released; from then on both collision callbacks reach ForwardSwordContact with
 * the owner given to ManualStart. ManualStart has to come before OnRelease, since it sets that
 * owner and prepares the spare body which the release attaches. The static contact tests keep no
 * state and work from the colliders of the collision they are given.
 */
#include "fighters/Sword.h"

#include "fighters/ISwordOwner.h"
#include "fighters/ISwordTrajectory.h"
#include "fighters/Player.h"
#include "fighters/SwordBlade.h"
#include "platform/FieldReader.h"
#include "platform/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"

Sword::Sword() = default;
Sword::~Sword() = default;

void Sword::Configure(FieldReader& fields) {
    GameObject* obj = nullptr;
    fields.ReadObject("tipTransform", obj);
    if (obj)
        tipTransform = obj->transform();
    obj = nullptr;
    fields.ReadObject("bladeRootTransform", obj);
    if (obj)
        bladeRootTransform = obj->transform();
    fields.ReadRefs("bladeRenderers", bladeRenderers);
    fields.ReadRef("trajectory", trajectory);
}

void Sword::ManualStart(const MaterialPtr& bladeMaterial, Player* newOwner) {
    owner = newOwner;
    // Without an owner no spare is made. The other tests keep a repeated call from making a second
    // spare, or one for a sword that already has a body.
    if (owner && !released && !spareBody && !GetComponent<Rigidbody>()) {
        spareBody = std::make_unique<Rigidbody>(Rigidbody::Detached{});
        gameObject()->ReserveComponents(1);
    }
    SetBladeMaterial(bladeMaterial);
    if (tipTransform && bladeRootTransform && trajectory) {
        trajectory->StartTrail(bladeMaterial, tipTransform, bladeRootTransform);
    }
}

void Sword::SetBladeMaterial(const MaterialPtr& bladeMaterial) {
    if (!bladeMaterial)
        return;
    for (MeshRenderer* r : bladeRenderers) {
        if (!r || r->IsDestroyed())
            continue;
        // Taken by reference so that the assignment changes the renderer's own slot. A slot given
        // a material whose name lacks "Blade" is no longer matched by later calls.
        for (MaterialPtr& m : r->sharedMaterials) {
            if (IsBladeSlot(m))
                m = bladeMaterial;
        }
    }
    if (trajectory)
        trajectory->SetTrailMaterial(bladeMaterial);
}

bool Sword::IsBladeSlot(const MaterialPtr& material) {
    return material && material->name.find("Blade") != std::string::npos;
}

void Sword::ManualUpdate(float deltaTime) {
    if (trajectory)
        trajectory->UpdateTrail(deltaTime, tipTransform, bladeRootTransform);
}

void Sword::OnRelease() {
    released = true;
    // A repeated release ends here once a body is recorded.
    if (rigidbody)
        return;
    Rigidbody* own = GetComponent<Rigidbody>();
    if (!own) {
        if (spareBody) {
            // The raw pointer is taken first, because the move leaves spareBody empty while own is
            // still needed below.
            own = spareBody.get();
            gameObject()->AttachComponent(std::move(spareBody));
            own->JoinWorld();
        } else {
            own = gameObject()->AddComponent<Rigidbody>();
        }
        // A dropped blade is still thin and fast.
        own->SetContinuous(true);
    }
    // Discards a spare that was not needed because the object already had a body; after an attach
    // it is empty anyway.
    spareBody.reset();
    rigidbody = own;
}

Vec3 Sword::TipPosition() const {
    return tipTransform ? tipTransform->position() : transform()->position();
}

Rigidbody* Sword::GetRigidbody() const {
    return rigidbody.Get();
}

void Sword::OnCollisionEnter(const Collision& collision) {
    Forward(collision, true);
}

void Sword::OnCollisionStay(const Collision& collision) {
    Forward(collision, false);
}

void Sword::Forward(const Collision& collision, bool begin) {
    if (released)
        ForwardSwordContact(owner, collision, begin);
}

bool Sword::IsBladeCollider(const Collider* collider) {
    return collider && collider->gameObject() && collider->gameObject()->GetComponent<SwordBlade>();
}

Sword* Sword::GetSword(const Collider* collider) {
    if (!collider || !collider->gameObject())
        return nullptr;
    return collider->gameObject()->GetComponentInParent<Sword>();
}

bool Sword::IsDamageContact(const Collision& contact, const Player* owner) {
    auto ownBladeOnNonSword = [owner](const Collider* blade, const Collider* other) {
        if (!IsBladeCollider(blade))
            return false;
        Sword* s = GetSword(blade);
        // The lookup also climbs to parents, so another sword's hilt counts as a sword: own blade
        // on hilt is no damage, own blade on a body without a sword is.
        return s && s->owner == owner && !GetSword(other);
    };
    for (const ContactPoint& p : contact.contacts) {
        // Either side of a contact point may hold the owner's blade, so both orders are tried.
        if (ownBladeOnNonSword(p.thisCollider, p.otherCollider) ||
            ownBladeOnNonSword(p.otherCollider, p.thisCollider)) {
            return true;
        }
    }
    return false;
}

bool Sword::IsBladeContact(const Collision& contact) {
    for (const ContactPoint& p : contact.contacts) {
        // Both blades must meet at the same point; one blade at one point and another elsewhere do
        // not count.
        if (IsBladeCollider(p.thisCollider) && IsBladeCollider(p.otherCollider))
            return true;
    }
    return false;
}
