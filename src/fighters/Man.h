#pragma once

#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Object.h"
#include "platform/Vec3.h"
#include "platform/render/Material.h"

class GameObject;
class Joint;
class ParticleSystem;
class Player;
class Rigidbody;
class Sword;
class SwordHand;

// The physical body of one fighter: a ragdoll of thirteen bodies linked by joints (all from its template),
// one hand gripping the sword. It names the parts, equips and releases the sword and converts between world
// points and offsets in the sword hand's frame.
class Man : public Component {
public:
    struct BodyParts {
        Rigidbody* head = nullptr;
        Rigidbody* leftForearm = nullptr;
        Rigidbody* rightForearm = nullptr;
        Rigidbody* leftUpperArm = nullptr;
        Rigidbody* rightUpperArm = nullptr;
        Rigidbody* leftHand = nullptr;
        Rigidbody* rightHand = nullptr;
        Rigidbody* pelvis = nullptr;
        Rigidbody* chest = nullptr;
        Rigidbody* leftFoot = nullptr;
        Rigidbody* rightFoot = nullptr;
        Rigidbody* leftLeg = nullptr;
        Rigidbody* rightLeg = nullptr;

        Rigidbody* Head() const { return head; }
        Rigidbody* LeftForearm() const { return leftForearm; }
        Rigidbody* RightForearm() const { return rightForearm; }
        Rigidbody* LeftUpperArm() const { return leftUpperArm; }
        Rigidbody* RightUpperArm() const { return rightUpperArm; }
        Rigidbody* LeftHand() const { return leftHand; }
        Rigidbody* RightHand() const { return rightHand; }
        Rigidbody* Pelvis() const { return pelvis; }
        Rigidbody* Chest() const { return chest; }
        Rigidbody* LeftFoot() const { return leftFoot; }
        Rigidbody* RightFoot() const { return rightFoot; }
        Rigidbody* LeftLeg() const { return leftLeg; }
        Rigidbody* RightLeg() const { return rightLeg; }
    };

    GameObject* headCutEffect = nullptr;
    std::vector<ParticleSystem*> headCutBursts;
    SwordHand* swordHand = nullptr;

    // Fields: headCutEffect (object path), swordHand (object path with a SwordHand), parts: {head,
    // leftForearm, ..., rightLeg} (object paths with a Rigidbody).
    void Configure(FieldReader& fields) override;

    // swordPrefab: a sword template's resource path ("Swords/DefaultSword").
    void ManualStart(Player* player, const std::string& swordPrefab, const MaterialPtr& bladeMaterial);
    // A non-empty swordPrefab replaces the sword object; either way the material is applied and the
    // hand-to-tip offset recomputed.
    void EquipSword(const std::string& swordPrefab, const MaterialPtr& bladeMaterial);
    void ManualUpdate(float deltaTime);
    // Computed from the hand's physics pose; the hand's position once the sword is dropped.
    Vec3 GetSwordTipPosition() const;
    // q^-1 (worldPoint - p) and back, with p, q the sword hand body's pose.
    Vec3 ConvertWorldPointToSwordHandLocalOffset(const Vec3& worldPoint) const;
    Vec3 ConvertSwordHandLocalOffsetToWorldPoint(const Vec3& localOffset) const;
    // Mass centre of head, arms, hands, pelvis and chest.
    Vec3 CalcUpperBodyMassCenter() const;
    // The head's blood spray starts on the chest, where the neck is now.
    void OnCutHead();
    // Every part whose joint has been cut (it breaks at the next physics step) gets a stump: a cap of
    // material where the joint was, on the part and on the body it hung from. Once per part. The stumps are
    // made hidden by ManualStart and shown here.
    void LeaveStumpsAtCuts(const MaterialPtr& material);
    // The sword drops and the hand lets go; repeated calls change nothing more.
    void ReleaseSword();

    const BodyParts& Parts() const { return parts; }
    bool HasSword() const;
    Vec3 SwordHandPosition() const;
    Rigidbody* SwordHandRigidbody() const;
    GameObject* SwordObject() const;
    Sword* GetSword() const { return sword.Get(); }
    const Vec3& HandToSwordTipLocal() const { return handToSwordTipLocal; }
    const std::vector<Rigidbody*>& Rigidbodies() const { return rigidbodies; }

    // The fallback when a sword template cannot be made.
    static constexpr const char* kDefaultSword = "Swords/DefaultSword";

private:
    void IgnoreOwnSword();
    // A hidden stump on each jointed part and on the body its joint hangs from (once per part).
    void MakeStumps();
    Sword* InstantiateSword(const std::string& swordPrefab);

    BodyParts parts;
    Player* player = nullptr;
    Ref<Sword> sword;
    Vec3 handToSwordTipLocal{};
    std::vector<Rigidbody*> rigidbodies;
    // Each part's joint as ManualStart found it (looked up again once it is gone): the cuts are watched at
    // every fixed step.
    std::vector<Ref<Joint>> partJoints;
    // The stumps of each part (by its index in rigidbodies): on the part and on the body it hung from.
    struct Stumps {
        Ref<GameObject> onPart;
        Ref<GameObject> onParent;
    };
    std::vector<Stumps> stumps;
};
