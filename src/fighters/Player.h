#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fighters/ISwordOwner.h"
#include "fighters/PidController3.h"
#include "fighters/PidControllerRotation.h"
#include "fighters/PidSettings.h"
#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Object.h"
#include "platform/Vec3.h"
#include "platform/render/Material.h"

class FieldReader;
class Helmet;
class Level;
class Man;
class Rigidbody;

namespace Oxnar::HyperCasual {
class IVibrator;
}

// One fighter of a level: the hero steered by the drawn stroke or the enemy following its stored path. It
// owns its ragdoll body, hit points and nine PID controllers, and every fixed step pushes the body toward a
// standing posture and the sword's control point toward its goal. Dead, its strength fades and the sword
// drops. A fighter without a body is a plain fighter with hit points (its sword positions are fixed offsets).
class Player : public Component, public ISwordOwner {
public:
    // Tuning shared by every fighter of a level.
    struct Settings {
        // Starting hit points.
        struct Hp {
            float main = 0.3f;
            float head = 0.1f;
            float upperArm = 0.2f;
            float forearm = 0.2f;
            float hand = 0.1f;
            float leg = 0.2f;
            float foot = 0.1f;
        };

        float pelvisPositionY = 1.0f;
        float pelvisPositionYSowrdFactor = 0.2f;
        float pelvisForwardY = -0.1f;
        float defaultStride = 0.3f;
        float frontStrideFactor = 0.6666f;
        float rearStrideFactor = 0.33333f;
        float dyingSpeed = 2.0f;
        float attack = 1.0f;
        float velocitySmoothingForSe = 0.99f;
        // The sword's goal is kept within this share of the arm's reach (shoulder to the steered point of
        // the blade): a goal beyond it cannot be reached, and pulling at it only makes the solver throw the
        // hand. 0 or less leaves goals as they are.
        float swordReachFactor = 0.95f;
        // Steering the sword in time while its goal moves. Each step the hand is pushed so that the control
        // point lands on the goal of the step's end: the push a free hand-and-sword body would need, times
        // swordTrackingMassFactor (the arm it drags along), with swordTrackingCarry of the control point's
        // motion over the last step taken as kept through this one, plus swordTrackingLift upward (the
        // arm's weight) and swordTrackingPidShare of the position controller's output, which corrects what
        // this simple model of the arm leaves out. A mass factor of 0 or less steers with the position
        // controller alone.
        float swordTrackingMassFactor = 0.0f;
        float swordTrackingCarry = 0.9f;
        float swordTrackingLift = 0.0f;
        float swordTrackingPidShare = 1.0f;
        // Share of the rotation controller's swing of the control point that the push leaves out.
        float swordTrackingTurnShare = 1.0f;
        // Largest acceleration the tracking push gives the sword hand (0 or less: no limit).
        float swordMaxAcceleration = 0.0f;
        Hp hp;
        // Gains; all zero (no force) until configured.
        PidSettings swordPositionPidSettings;
        PidSettings swordRotationPidSettings;
        PidSettings legPositionPidSettings;
        PidSettings pelvisPositionPidSettings;
        PidSettings pelvisRotationPidSettings;
        PidSettings headPidSettings;
        PidSettings footRotationPidSettings;
    };

    // Current hit points of one fighter.
    struct Hp {
        float main = 0.0f;
        float head = 0.0f;
        float rightHand = 0.0f;
        float leftHand = 0.0f;
        float rightForearm = 0.0f;
        float leftForearm = 0.0f;
        float rightUpperArm = 0.0f;
        float leftUpperArm = 0.0f;
        float rightLeg = 0.0f;
        float leftLeg = 0.0f;
        float rightFoot = 0.0f;
        float leftFoot = 0.0f;

        static Hp From(const Settings::Hp& start);
    };

    Player();
    ~Player() override;

    bool playable = false;
    // The body; when the template names none, the first Man on the fighter's object or below it.
    Man* man = nullptr;
    // Sword template used when the level hands none ("Swords/DefaultSword" when empty).
    std::string defaultSwordPrefab;

    // Fields: playable, man (object path), defaultSwordPrefab (resource path).
    void Configure(FieldReader& fields) override;

    // swordPrefabOverride, helmetPrefab: template resource paths ("" for none).
    void ManualStart(Level* level, int index, const Settings* settings,
                     Oxnar::HyperCasual::IVibrator* vibrator, const std::string& swordPrefabOverride,
                     const MaterialPtr& bladeMaterial, const std::string& helmetPrefab);
    void ManualUpdate(float deltaTime);
    // Dying, facing, sword, feet and pelvis, pelvis facing, head facing, feet alignment.
    void ManualFixedUpdate(float deltaTime, const Vec3& opponentCenter);

    // Fixes the point of the blade nearest to the curve's start as the steered point; it is the first goal.
    void OnStartPlay(const Vec3& startPoint);
    // Until play starts the sword holds its guard: the tip is steered to where it stood when the fighter
    // (or its last sword) was set up. Without it gravity folds arm and torso at one physics step and the
    // idle blades fall onto the opponent.
    const Vec3& GuardPoint() const { return guardPoint_; }
    // The goal of this step; the next step steers toward it as well.
    void MoveSword(const Vec3& p) { MoveSword(p, p); }
    // The goal of this step and the goal of the next (the curve one step of play time further on). The
    // fighter's fixed step runs before the goal of its step is set, so it steers toward `next`: where the
    // goal will be when that step's physics has run.
    void MoveSword(const Vec3& p, const Vec3& next) {
        swordPositionGoal = p;
        swordNextGoal_ = next;
    }
    // An empty template or no material keeps the current one.
    void EquipSword(const std::string& newSwordPrefab, const MaterialPtr& newBladeMaterial);
    // Puts the helmet on the head in the fighter's body and joint colours; nothing without a template or
    // without both colours.
    void EquipHelmet(const std::string& helmetPrefab);
    void ReleaseSword();
    // Appends six points around each visible body part (cut limbs and what hangs from them are left out).
    void GetBodyPartViewPositions(std::vector<Vec3>& pointsOut, float radius) const;
    // The fighter whose hierarchy holds the rigid body; none for none.
    static Player* GetOwner(const Rigidbody* body);
    // The sound effect of a fighter's death.
    static constexpr const char* kDeathSound = "シーン切り替え2";
    void DebugKill() { hp.main = 0.0f; }

    void OnSwordHit(const Collision& contact) override;
    void OnSwordStay(const Collision& contact) override;
    // One contact-stay report of a blade on part: true when a part was cut off or the fighter died.
    bool OnDamage(const Rigidbody* part, float attackFactor);
    // Lets the physics break the joint on the part's own object at the next step.
    void Cut(const Rigidbody* part);

    Vec3 CenterPosition() const;
    Vec3 SwordHandPosition() const;
    Vec3 SwordTipPosition() const;
    GameObject* SwordObject() const;
    // For a fighter without a body: the object that stands for its sword.
    void SetSwordObject(GameObject* sword) { swordObject_ = sword; }
    float AttackFactor() const { return settings ? settings->attack : 1.0f; }
    bool ToRight() const;
    bool Playable() const { return playable; }
    bool Dead() const { return hp.main <= 0.0f; }
    float MainHp() const { return hp.main; }
    bool HasSword() const;
    const MaterialPtr& BladeMaterial() const { return bladeMaterial; }

    const Hp& CurrentHp() const { return hp; }
    const Settings* GetSettings() const { return settings; }
    Level* GetLevel() const { return level; }
    int Index() const { return index; }
    float DeadTimer() const { return deadTimer; }
    // Strength of the muscles: 1 alive, fading once dead.
    float Strength() const;
    bool SwordControlStarted() const { return swordControlStarted; }
    const Vec3& SwordPositionGoal() const { return swordPositionGoal; }
    const Vec3& SwordControlOffset() const { return swordControlOffset; }
    // The steered point of the blade in world space.
    Vec3 SwordControlPosition() const;
    // Where the sword's control point is pulled this step, kept within the arm's reach: the guard point
    // before play, the goal given for the step's end during play.
    Vec3 ReachableSwordGoal() const;
    const Vec3& SwordNextGoal() const { return swordNextGoal_; }
    // After the verdict: a living fighter takes its guard again and straightens up, a dead one goes limp
    // once its muscles have faded, and either sleeps once it is slow.
    void OnJudged();
    // Every body part sleeps (the physics found the fighter at rest).
    bool Resting() const;
    // Alive and waiting for play: the muscles only hold the guard.
    bool HoldingGuard() const { return !swordControlStarted && hp.main > 0.0f; }
    Helmet* GetHelmet() const { return helmet.Get(); }
    // The posture targets of the last fixed step (for tuning tools).
    const Vec3& PelvisTarget() const { return pelvisTarget_; }
    const Vec3& RearFootTarget() const { return rearFootTarget_; }
    const Vec3& FrontFootTarget() const { return frontFootTarget_; }

private:
    struct Controllers;

    void CreateControllers();
    void ApplyForce(Rigidbody* body, const Vec3& acceleration) const;
    void ApplyTorque(Rigidbody* body, const Vec3& angularAcceleration) const;
    // Moves the whole body so that the pelvis stands where the posture control puts it, so nothing lunges
    // at the start.
    void SpawnAtPosture();
    void HoldGuard();
    void MeasureArm();
    // After the verdict: puts the fighter to sleep once it has been slow for a few steps; true while it
    // sleeps (nothing to push).
    bool SettleAfterVerdict();
    void UpdateSword(float deltaTime, float a, float& handX, float& drop);
    // The acceleration of the sword hand that brings the control point c onto goal by the end of the step
    // (see Settings::swordTrackingMassFactor); pid is the position controller's output, turn the rotation
    // controller's angular acceleration.
    Vec3 TrackingPush(const Vec3& pid, const Vec3& turn, const Vec3& c, const Vec3& goal,
                      float deltaTime) const;
    void UpdateFeetAndPelvis(float deltaTime, float a, float handX, float drop);
    void UpdateFacing(float deltaTime, float a, float dir);
    void AlignFoot(PidControllerRotation& controller, Rigidbody* leg, Rigidbody* foot, float deltaTime,
                   float a);
    // Cuts a limb part: true when its hit points crossed 0 in this report.
    bool DamageLimb(float& partHp, const Rigidbody* part, float dmg);
    float ScaleX() const;
    void PlayDeathSound();

    Level* level = nullptr;
    int index = 0;
    const Settings* settings = nullptr;
    Hp hp;
    Oxnar::HyperCasual::IVibrator* vibrator = nullptr;
    MaterialPtr bladeMaterial;
    std::string swordPrefab;
    Ref<Helmet> helmet;
    std::unique_ptr<Controllers> controllers;

    Vec3 rearFootBasePosition{};
    float frontFootZ = 0.0f;
    float legOffsetY = 0.0f;
    Vec3 swordPositionGoal{};
    Vec3 swordNextGoal_{};
    // The control point at the previous step of play (valid once one step has been steered).
    Vec3 lastControlPosition_{};
    bool steeredLastStep_ = false;
    bool swordControlStarted = false;
    float deadTimer = 0.0f;
    Vec3 swordControlOffset{};

    Vec3 guardPoint_{};
    Vec3 guardForward_{};
    Vec3 guardOffset_{};
    bool judged_ = false;
    // Fixed steps in a row, after the verdict, in which every part moved slower than the settled speeds.
    int stillSteps_ = 0;
    // The shoulder in the upper arm's frame and the arm's length from shoulder to the sword hand's centre.
    Vec3 shoulderLocal_{};
    float armLength_ = 0.0f;

    Vec3 pelvisTarget_{};
    Vec3 rearFootTarget_{};
    Vec3 frontFootTarget_{};
    Ref<GameObject> swordObject_;
};

// Reads a fighter settings record ("hp", the tuning numbers and the seven gain sets {kp, ki, kd}).
void ReadPlayerSettings(FieldReader& fields, Player::Settings& settings);
