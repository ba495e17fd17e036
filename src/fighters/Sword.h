#pragma once

#include <memory>
#include <vector>

#include "platform/Component.h"
#include "platform/Object.h"
#include "platform/Vec3.h"
#include "platform/physics/ICollisionHandler.h"
#include "platform/render/Material.h"

class Collider;
class ISwordTrajectory;
class MeshRenderer;
class Player;
class Rigidbody;
class Transform;

// A sword: its tip, its blade renderers, its trail and whether it was dropped. While held it has no body of
// its own (its colliders act as part of the hand, which reports the contacts); once released it gets one and
// reports its own contacts to its owner.
class Sword : public Component, public ICollisionHandler {
public:
    Sword();
    ~Sword() override;

    Transform* tipTransform = nullptr;
    std::vector<MeshRenderer*> bladeRenderers;
    Transform* bladeRootTransform = nullptr;
    ISwordTrajectory* trajectory = nullptr;

    // Fields: tipTransform, bladeRootTransform (object paths), bladeRenderers (object paths with a
    // MeshRenderer), trajectory (object path of the trail component).
    void Configure(FieldReader& fields) override;

    // owner: none for display swords.
    void ManualStart(const MaterialPtr& bladeMaterial, Player* owner);
    // Every material whose name contains "Blade" on the blade renderers, and the trail's, becomes this one.
    // Nothing happens without a material.
    void SetBladeMaterial(const MaterialPtr& bladeMaterial);
    // Whether a material slot of a blade renderer takes the blade colour: its material's name contains
    // "Blade".
    static bool IsBladeSlot(const MaterialPtr& material);
    void ManualUpdate(float deltaTime);
    // Drops the sword: it gets a body of its own (once) and falls from where it is. The body of an owned
    // sword is made when the sword starts and kept out of the world until then, so the step in which a
    // fighter lets go takes no memory.
    void OnRelease();

    Vec3 TipPosition() const;
    bool Released() const { return released; }
    Player* Owner() const { return owner; }
    Rigidbody* GetRigidbody() const;

    void OnCollisionEnter(const Collision& collision) override;
    void OnCollisionStay(const Collision& collision) override;

    // Whether the collider's object carries a SwordBlade marker.
    static bool IsBladeCollider(const Collider* collider);
    // The sword the collider belongs to (itself or the nearest above it), or none.
    static Sword* GetSword(const Collider* collider);
    // At some point, a blade collider of owner's sword touches something that is part of no sword.
    static bool IsDamageContact(const Collision& contact, const Player* owner);
    // At some point both colliders are blade colliders.
    static bool IsBladeContact(const Collision& contact);

private:
    void Forward(const Collision& collision, bool begin);

    Ref<Rigidbody> rigidbody;
    // The body a dropped sword gets, made ahead; attached and in the world only once released.
    std::unique_ptr<Rigidbody> spareBody;
    Player* owner = nullptr;
    bool released = false;
};
