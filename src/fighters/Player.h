#pragma once

#include <vector>

#include <string>

#include "platform/Component.h"
#include "platform/Vec3.h"
#include "platform/render/Material.h"

class Level;
class Rigidbody;

// A fighter of a level. This is the part the level loop relies on: hit points, death, the sword goal the loop
// steers and whether a sword is held. Posture control, equipment and damage build on it.
class Player : public Component {
public:
    struct Settings {
        struct Hp {
            float main = 100.0f;
        };
        Hp hp;
    };

    bool playable = false;

    void Configure(FieldReader& fields) override;

    void ManualStart(Level* level, int index, const Settings* settings);
    void ManualUpdate(float deltaTime) { (void)deltaTime; }
    void ManualFixedUpdate(float deltaTime, const Vec3& opponentPosition);

    // Steers the sword's control point toward this goal from the next fixed step on.
    void MoveSword(const Vec3& goal) { swordGoal_ = goal; }
    // The first goal of the play phase.
    void OnStartPlay(const Vec3& firstGoal) { swordGoal_ = firstGoal; }

    bool Dead() const { return hpMain_ <= 0.0f; }
    float MainHp() const { return hpMain_; }
    bool Playable() const { return playable; }
    bool HasSword() const { return hasSword_; }
    const Vec3& SwordGoal() const { return swordGoal_; }
    Vec3 CenterPosition() const;
    // World positions of the sword hand and of the sword's tip, and the sword's scene object (none without
    // one).
    Vec3 SwordHandPosition() const;
    Vec3 SwordTipPosition() const;
    GameObject* SwordObject() const { return swordObject_; }
    void SetSwordObject(GameObject* sword) { swordObject_ = sword; }
    // Faces +x.
    bool ToRight() const;
    // The fighter whose hierarchy holds the rigid body; none for none.
    static Player* GetOwner(const Rigidbody* body);
    // Six points around each visible body part (offset along each world axis), for the camera fit.
    void GetBodyPartViewPositions(std::vector<Vec3>& points, float offset) const;

    void OnDamage(float damage) { hpMain_ -= damage; }
    void DebugKill() { hpMain_ = 0.0f; }
    void SetHasSword(bool has) { hasSword_ = has; }
    // Replaces the held sword on the spot.
    void EquipSword(const std::string& swordPrefab, const MaterialPtr& bladeMaterial) {
        (void)swordPrefab;
        (void)bladeMaterial;
    }

private:
    float hpMain_ = 100.0f;
    bool hasSword_ = true;
    Vec3 swordGoal_{};
    int index_ = 0;
    GameObject* swordObject_ = nullptr;
};
