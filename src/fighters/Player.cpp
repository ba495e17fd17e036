#include "fighters/Player.h"

#include <algorithm>
#include <cmath>

#include "curves/GeometryUtil.h"
#include "fighters/Helmet.h"
#include "fighters/Level.h"
#include "fighters/Man.h"
#include "fighters/Sword.h"
#include "platform/FieldReader.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Templates.h"
#include "platform/Time.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "services/IVibrator.h"
#include "sound/SoundManager.h"

namespace {

// Used until a level hands its settings, and by fighters started without any.
const Player::Settings& DefaultSettings() {
    static const Player::Settings settings;
    return settings;
}

// Strength below which a dead fighter's hand lets go of the sword.
constexpr float kReleaseStrength = 0.2f;
// After the verdict the winner straightens up: its chest is turned upright as well, with this many times the
// pelvis's rotation gains. A stroke that ends beyond reach leaves the fighter bent over at the hips, and the
// pelvis's own control cannot lift the upper body again.
constexpr float kStandUpGain = 6.0f;
// Strength below which a dead fighter of a judged duel stops pushing at all: what is left moves nothing one
// can see, and every push keeps the body awake.
constexpr float kLimpStrength = 0.01f;
// A judged fighter slower than this in every part (u/s, rad/s) for kSettledSteps fixed steps is at rest.
constexpr float kSettledSpeed = 1.5f;
constexpr float kSettledSpin = 5.0f;
constexpr int kSettledSteps = 5;
// The pelvis never aims lower than this.
constexpr float kMinPelvisHeight = 0.3f;
constexpr float kTwoThirds = 2.0f / 3.0f;
// The guard holds the blade at this share of the way from the hand to the tip, and the blade's direction:
// a point near the hand pins the hand (the stance follows the hand's x), the direction keeps the blade up.
// Held at the tip instead, the blade swings about the tip and the stance drifts with the hand.
constexpr float kGuardBladeShare = 0.25f;

}  // namespace

// Before play a living fighter only holds its guard: its muscles let the physics put it to rest. Once the
// duel is on, or the fighter is dying, every push keeps the body awake.
void Player::ApplyForce(Rigidbody* body, const Vec3& acceleration) const {
    if (HoldingGuard()) {
        body->AddHoldingAcceleration(acceleration);
    } else {
        body->AddForce(acceleration, ForceMode::Acceleration);
    }
}

void Player::ApplyTorque(Rigidbody* body, const Vec3& angularAcceleration) const {
    if (HoldingGuard()) {
        body->AddHoldingAngularAcceleration(angularAcceleration);
    } else {
        body->AddTorque(angularAcceleration, ForceMode::Acceleration);
    }
}

namespace {

void AppendAround(std::vector<Vec3>& out, const Vec3& p, float radius) {
    out.push_back(p - Vec3(radius, 0, 0));
    out.push_back(p + Vec3(radius, 0, 0));
    out.push_back(p - Vec3(0, radius, 0));
    out.push_back(p + Vec3(0, radius, 0));
    out.push_back(p - Vec3(0, 0, radius));
    out.push_back(p + Vec3(0, 0, radius));
}

void AppendPart(std::vector<Vec3>& out, const Rigidbody* part, float radius) {
    if (part)
        AppendAround(out, part->transform()->position(), radius);
}

void ReadPid(FieldReader& fields, const char* key, PidSettings& pid) {
    FieldReader r = fields.Nested(key);
    r.Read("kp", pid.kp);
    r.Read("ki", pid.ki);
    r.Read("kd", pid.kd);
}

bool AllPartsPresent(const Man::BodyParts& p) {
    const Rigidbody* all[] = {p.head,      p.leftForearm, p.rightForearm, p.leftUpperArm, p.rightUpperArm,
                              p.leftHand,  p.rightHand,   p.pelvis,       p.chest,        p.leftFoot,
                              p.rightFoot, p.leftLeg,     p.rightLeg};
    return std::all_of(std::begin(all), std::end(all), [](const Rigidbody* rb) { return rb != nullptr; });
}

}  // namespace

struct Player::Controllers {
    explicit Controllers(const Settings& s)
        : pelvisPositionController(s.pelvisPositionPidSettings),
          pelvisRotationController(s.pelvisRotationPidSettings),
          chestRotationController(s.pelvisRotationPidSettings),
          leftLegPositionController(s.legPositionPidSettings),
          rightLegPositionController(s.legPositionPidSettings),
          headController(s.headPidSettings),
          leftFootRotationController(s.footRotationPidSettings),
          rightFootRotationController(s.footRotationPidSettings),
          swordPositionController(s.swordPositionPidSettings),
          swordRotationController(s.swordRotationPidSettings) {}

    PidController3 pelvisPositionController;
    PidControllerRotation pelvisRotationController;
    // Straightens the winner's chest after the verdict.
    PidControllerRotation chestRotationController;
    PidController3 leftLegPositionController;
    PidController3 rightLegPositionController;
    PidControllerRotation headController;
    PidControllerRotation leftFootRotationController;
    PidControllerRotation rightFootRotationController;
    PidController3 swordPositionController;
    PidControllerRotation swordRotationController;
};

Player::Hp Player::Hp::From(const Settings::Hp& start) {
    Hp hp;
    hp.main = start.main;
    hp.head = start.head;
    hp.rightHand = hp.leftHand = start.hand;
    hp.rightForearm = hp.leftForearm = start.forearm;
    hp.rightUpperArm = hp.leftUpperArm = start.upperArm;
    hp.rightLeg = hp.leftLeg = start.leg;
    hp.rightFoot = hp.leftFoot = start.foot;
    return hp;
}

Player::Player() : hp(Hp::From(DefaultSettings().hp)) {}
Player::~Player() = default;

void Player::Configure(FieldReader& fields) {
    fields.Read("playable", playable);
    fields.ReadRef("man", man);
    fields.Read("defaultSwordPrefab", defaultSwordPrefab);
}

void ReadPlayerSettings(FieldReader& fields, Player::Settings& s) {
    fields.Read("pelvisPositionY", s.pelvisPositionY);
    fields.Read("pelvisPositionYSowrdFactor", s.pelvisPositionYSowrdFactor);
    fields.Read("pelvisForwardY", s.pelvisForwardY);
    fields.Read("defaultStride", s.defaultStride);
    fields.Read("frontStrideFactor", s.frontStrideFactor);
    fields.Read("rearStrideFactor", s.rearStrideFactor);
    fields.Read("dyingSpeed", s.dyingSpeed);
    fields.Read("swordTrackingMassFactor", s.swordTrackingMassFactor);
    fields.Read("swordTrackingCarry", s.swordTrackingCarry);
    fields.Read("swordTrackingLift", s.swordTrackingLift);
    fields.Read("swordTrackingPidShare", s.swordTrackingPidShare);
    fields.Read("swordTrackingTurnShare", s.swordTrackingTurnShare);
    fields.Read("swordMaxAcceleration", s.swordMaxAcceleration);
    fields.Read("attack", s.attack);
    fields.Read("velocitySmoothingForSe", s.velocitySmoothingForSe);
    fields.Read("swordReachFactor", s.swordReachFactor);
    FieldReader hp = fields.Nested("hp");
    hp.Read("main", s.hp.main);
    hp.Read("head", s.hp.head);
    hp.Read("upperArm", s.hp.upperArm);
    hp.Read("forearm", s.hp.forearm);
    hp.Read("hand", s.hp.hand);
    hp.Read("leg", s.hp.leg);
    hp.Read("foot", s.hp.foot);
    ReadPid(fields, "swordPositionPidSettings", s.swordPositionPidSettings);
    ReadPid(fields, "swordRotationPidSettings", s.swordRotationPidSettings);
    ReadPid(fields, "legPositionPidSettings", s.legPositionPidSettings);
    ReadPid(fields, "pelvisPositionPidSettings", s.pelvisPositionPidSettings);
    ReadPid(fields, "pelvisRotationPidSettings", s.pelvisRotationPidSettings);
    ReadPid(fields, "headPidSettings", s.headPidSettings);
    ReadPid(fields, "footRotationPidSettings", s.footRotationPidSettings);
}

void Player::ManualStart(Level* newLevel, int newIndex, const Settings* newSettings,
                         Oxnar::HyperCasual::IVibrator* newVibrator, const std::string& swordPrefabOverride,
                         const MaterialPtr& newBladeMaterial, const std::string& helmetPrefab) {
    settings = newSettings ? newSettings : &DefaultSettings();
    level = newLevel;
    index = newIndex;
    hp = Hp::From(settings->hp);
    vibrator = newVibrator;
    bladeMaterial = newBladeMaterial;
    swordPrefab = !swordPrefabOverride.empty()  ? swordPrefabOverride
                  : !defaultSwordPrefab.empty() ? defaultSwordPrefab
                                                : std::string(Man::kDefaultSword);
    if (!man)
        man = GetComponentInChildren<Man>();
    if (man && !AllPartsPresent(man->Parts())) {
        Log::Errorf("Player {}: the body does not name all thirteen parts; it stands still",
                    gameObject()->name);
        man = nullptr;
    }
    if (man)
        man->ManualStart(this, swordPrefab, bladeMaterial);
    deadTimer = 0.0f;
    if (man) {
        const Vec3 f = man->Parts().leftFoot->position();
        rearFootBasePosition = {f.x, 0.0f, f.z};
        legOffsetY = f.y;
        frontFootZ = man->Parts().rightFoot->position().z;
        SpawnAtPosture();
        MeasureArm();
        HoldGuard();
    }
    CreateControllers();
    EquipHelmet(helmetPrefab);
}

// The pelvis target follows the sword hand (the feet step toward it), and the hand moves with the body, so
// the shift that puts the pelvis on its target solves x + dx = b + (hand + dx - b) * k, where k is the
// pelvis's share of the way from the rear foot's base to the hand.
void Player::SpawnAtPosture() {
    const Man::BodyParts& p = man->Parts();
    const float rear = Mathf::Clamp01(settings->rearStrideFactor);
    const float front = Mathf::Clamp01(settings->frontStrideFactor);
    const float k = rear + kTwoThirds * (front - rear);
    if (k >= 1.0f)
        return;
    const float b = rearFootBasePosition.x;
    const Vec3 pelvis = p.pelvis->position();
    const float dx = (b - pelvis.x + (man->SwordHandPosition().x - b) * k) / (1.0f - k);
    Transform* body = man->transform();
    body->SetPosition(body->position() + Vec3(dx, 0.0f, -pelvis.z));
}

void Player::MeasureArm() {
    const Man::BodyParts& p = man->Parts();
    auto anchor = [](const Rigidbody* part) {
        const Joint* j = part->GetComponent<Joint>();
        return j ? part->transform()->TransformPoint(j->anchor) : part->transform()->position();
    };
    const Vec3 shoulder = anchor(p.rightUpperArm);
    const Vec3 elbow = anchor(p.rightForearm);
    const Vec3 wrist = anchor(p.rightHand);
    shoulderLocal_ = p.rightUpperArm->transform()->InverseTransformPoint(shoulder);
    armLength_ = Vec3::Distance(shoulder, elbow) + Vec3::Distance(elbow, wrist) +
                 Vec3::Distance(wrist, man->SwordHandPosition());
}

void Player::HoldGuard() {
    const Vec3 hand = man->SwordHandPosition();
    guardPoint_ = hand + (man->GetSwordTipPosition() - hand) * kGuardBladeShare;
    guardForward_ = man->GetSwordTipPosition() - hand;
    guardOffset_ = man->ConvertWorldPointToSwordHandLocalOffset(guardPoint_);
    swordControlOffset = guardOffset_;
    swordPositionGoal = guardPoint_;
}

// Once the duel is judged nothing the blades do counts any more. A curve's end often lies past the other
// fighter, out of the arm's reach: held there, the arm strained at full force and the hand spun through the
// seconds the level still shows, and the fighter never came to rest. A living fighter takes its guard again
// instead, straightens up and sleeps once it stands still; a dead one goes limp once its muscles have faded
// (their last pushes kept it awake to the end), so its body settles and sleeps too.
void Player::OnJudged() {
    judged_ = true;
    if (!man || !controllers || !swordControlStarted || hp.main <= 0.0f)
        return;
    swordControlStarted = false;
    swordControlOffset = guardOffset_;
    swordPositionGoal = guardPoint_;
    controllers->swordPositionController.ResetError();
    controllers->swordRotationController.ResetError();
}

bool Player::Resting() const {
    if (!man || man->Rigidbodies().empty())
        return false;
    return std::all_of(man->Rigidbodies().begin(), man->Rigidbodies().end(),
                       [](const Rigidbody* b) { return !b || b->IsDestroyed() || b->IsSleeping(); });
}

Vec3 Player::ReachableSwordGoal() const {
    const Vec3& goal = swordControlStarted ? swordNextGoal_ : swordPositionGoal;
    if (!man || !settings || settings->swordReachFactor <= 0.0f || armLength_ <= 0.0f)
        return goal;
    const Vec3 shoulder = man->Parts().rightUpperArm->transform()->TransformPoint(shoulderLocal_);
    const float reach = settings->swordReachFactor * (armLength_ + swordControlOffset.Magnitude());
    const Vec3 d = goal - shoulder;
    const float length = d.Magnitude();
    return length > reach ? shoulder + d * (reach / length) : goal;
}

// After the verdict nothing a body does counts, and the level only shows its end. A fighter whose parts have
// all moved slower than a walk for a few steps is put to sleep where it is: left to Bullet's thresholds, a
// winner's free arm swung on its springs and a corpse twitched on the ground until the level ended, every body
// awake. A body that is touched wakes again and comes back to rest the same way.
bool Player::SettleAfterVerdict() {
    if (!man)
        return false;
    if (Resting())
        return true;
    const bool still = std::all_of(man->Rigidbodies().begin(), man->Rigidbodies().end(), [](const Rigidbody* b) {
        return !b || b->IsDestroyed() ||
               (b->velocity().SqrMagnitude() <= kSettledSpeed * kSettledSpeed &&
                b->angularVelocity().SqrMagnitude() <= kSettledSpin * kSettledSpin);
    });
    stillSteps_ = still ? stillSteps_ + 1 : 0;
    if (stillSteps_ < kSettledSteps)
        return false;
    for (Rigidbody* b : man->Rigidbodies())
        if (b && !b->IsDestroyed())
            b->Sleep();
    return true;
}

void Player::CreateControllers() {
    controllers = std::make_unique<Controllers>(*settings);
}

void Player::ManualUpdate(float deltaTime) {
    if (man)
        man->ManualUpdate(deltaTime);
}

float Player::Strength() const {
    const float speed = settings ? settings->dyingSpeed : DefaultSettings().dyingSpeed;
    return std::min(std::exp(-deadTimer * speed), 1.0f);
}

float Player::ScaleX() const {
    return transform()->localScale().x;
}

void Player::ManualFixedUpdate(float deltaTime, const Vec3& opponentCenter) {
    if (hp.main <= 0.0f)
        deadTimer += deltaTime;
    const float a = Strength();
    if (judged_ && SettleAfterVerdict())
        return;
    if (!man || !controllers || (judged_ && hp.main <= 0.0f && a < kLimpStrength))
        return;
    // A living fighter found at rest in its guard before play is left to sleep: pushing it would only wake
    // it to hold the same pose.
    if (HoldingGuard() && Resting())
        return;
    if (a < kReleaseStrength)
        man->ReleaseSword();
    const float dir = opponentCenter.x - man->Parts().pelvis->position().x > 0.0f ? 1.0f : -1.0f;
    float handX = 0.0f;
    float drop = 0.0f;
    UpdateSword(deltaTime, a, handX, drop);
    UpdateFeetAndPelvis(deltaTime, a, handX, drop);
    UpdateFacing(deltaTime, a, dir);
}

void Player::UpdateSword(float deltaTime, float a, float& handX, float& drop) {
    const Man::BodyParts& p = man->Parts();
    handX = rearFootBasePosition.x;
    drop = 0.0f;
    if (hp.rightHand <= 0.0f || hp.rightForearm <= 0.0f || hp.rightUpperArm <= 0.0f)
        return;
    handX = man->SwordHandPosition().x;
    // Before play the goal is the guard point (HoldGuard), after it the fighter's curve.
    const Vec3 goal = ReachableSwordGoal();
    const Vec3 c = man->ConvertSwordHandLocalOffsetToWorldPoint(swordControlOffset);
    Vec3 force = controllers->swordPositionController.Update(c, goal, deltaTime);
    const Vec3 h = man->SwordHandPosition();
    const Vec3 up = p.rightForearm->rotation() * Vec3(0, -1, 0);
    Rigidbody* hand = man->SwordHandRigidbody();
    const Quat q = hand ? hand->rotation() : p.rightHand->rotation();
    const Vec3 forward = swordControlStarted ? goal - h : guardForward_;
    const Vec3 torque = controllers->swordRotationController.Update(q, forward, up, deltaTime);
    // Steered in time while the goal moves; a goal at rest (the curve's end, the judge wait) is held by the
    // position controller alone.
    if (swordControlStarted && swordNextGoal_ != swordPositionGoal)
        force = TrackingPush(force, torque, c, goal, deltaTime);
    lastControlPosition_ = c;
    steeredLastStep_ = swordControlStarted;
    ApplyForce(p.rightHand, force * a);
    ApplyTorque(p.rightHand, torque * a);
    if (!swordControlStarted)
        return;
    drop =
        std::min((c.y - settings->pelvisPositionY * ScaleX()) * settings->pelvisPositionYSowrdFactor, 0.0f);
}

// Semi-implicit stepping moves a free body by (v + a dt) dt in a step, so the push that puts the control
// point on the goal is (goal - c - v dt) / dt^2, with v dt the part of the last step's motion the control
// point keeps. The rotation controller swings the control point about the hand's centre of mass too; as
// much of that swing as swordTrackingTurnShare says is taken off the push, or turning the blade toward the
// goal would carry the point past it (the arm's joints take the rest of the swing).
Vec3 Player::TrackingPush(const Vec3& pid, const Vec3& turn, const Vec3& c, const Vec3& goal,
                          float deltaTime) const {
    const Settings& s = *settings;
    if (s.swordTrackingMassFactor <= 0.0f || deltaTime <= 0.0f)
        return pid;
    const Vec3 moved = steeredLastStep_ ? c - lastControlPosition_ : Vec3{};
    const float gain = s.swordTrackingMassFactor / (deltaTime * deltaTime);
    Vec3 push = (goal - c - moved * s.swordTrackingCarry) * gain + Vec3(0.0f, s.swordTrackingLift, 0.0f) +
                pid * s.swordTrackingPidShare;
    if (const Rigidbody* hand = man->SwordHandRigidbody())
        push -= Vec3::Cross(turn, c - hand->worldCenterOfMass()) * s.swordTrackingTurnShare;
    const float length = push.Magnitude();
    if (s.swordMaxAcceleration > 0.0f && length > s.swordMaxAcceleration)
        push = push * (s.swordMaxAcceleration / length);
    return push;
}

void Player::UpdateFeetAndPelvis(float deltaTime, float a, float handX, float drop) {
    if (hp.leftLeg <= 0.0f || hp.rightLeg <= 0.0f || hp.leftFoot <= 0.0f || hp.rightFoot <= 0.0f)
        return;
    const Man::BodyParts& p = man->Parts();
    const Vec3& b = rearFootBasePosition;
    const float s = ScaleX();
    const float rearX = b.x + (handX - b.x) * Mathf::Clamp01(settings->rearStrideFactor);
    rearFootTarget_ = {rearX, legOffsetY, b.z};
    ApplyForce(p.leftFoot, controllers->leftLegPositionController.Update(p.leftFoot->position(),
                                                                         rearFootTarget_, deltaTime) *
                               a);
    const float frontX = b.x + (handX - b.x) * Mathf::Clamp01(settings->frontStrideFactor);
    frontFootTarget_ = {frontX, legOffsetY, frontFootZ};
    ApplyForce(p.rightFoot, controllers->rightLegPositionController.Update(p.rightFoot->position(),
                                                                           frontFootTarget_, deltaTime) *
                                a);
    const float stride = kTwoThirds * settings->defaultStride * s;
    const float standing = settings->pelvisPositionY * s;
    const float l2 = stride * stride + standing * standing;
    const float w = kTwoThirds * (frontX - rearX);
    const float height = std::max(drop + std::sqrt(std::max(l2 - w * w, 0.0f)), kMinPelvisHeight);
    pelvisTarget_ = {rearX + kTwoThirds * (frontX - rearX), height, 0.0f};
    ApplyForce(
        p.pelvis,
        controllers->pelvisPositionController.Update(p.pelvis->position(), pelvisTarget_, deltaTime) * a);
}

void Player::UpdateFacing(float deltaTime, float a, float dir) {
    const Man::BodyParts& p = man->Parts();
    const Vec3 pelvisForward(dir, settings->pelvisForwardY, 0.0f);
    ApplyTorque(p.pelvis, controllers->pelvisRotationController.Update(p.pelvis->rotation(), pelvisForward,
                                                                       Vec3::Up(), deltaTime) *
                              a);
    if (judged_) {
        const Vec3 upright = controllers->chestRotationController.Update(
            p.chest->rotation(), Vec3(dir, 0.0f, 0.0f), Vec3::Up(), deltaTime);
        ApplyTorque(p.chest, upright * (kStandUpGain * a));
    }
    ApplyTorque(
        p.head,
        controllers->headController.Update(p.head->rotation(), Vec3(dir, 0, 0), Vec3::Up(), deltaTime) * a);
    AlignFoot(controllers->leftFootRotationController, p.leftLeg, p.leftFoot, deltaTime, a);
    AlignFoot(controllers->rightFootRotationController, p.rightLeg, p.rightFoot, deltaTime, a);
}

void Player::AlignFoot(PidControllerRotation& controller, Rigidbody* leg, Rigidbody* foot, float deltaTime,
                       float a) {
    const Quat legRotation = leg->rotation();
    const Vec3 forward = legRotation * Vec3::Forward();
    const Vec3 up = legRotation * Vec3::Up();
    ApplyTorque(foot, controller.Update(foot->rotation(), forward, up, deltaTime) * a);
}

void Player::OnStartPlay(const Vec3& startPoint) {
    const Vec3 tip = SwordTipPosition();
    const Vec3 hand = SwordHandPosition();
    const Vec3 blade = tip - hand;
    const Vec3 p = blade.SqrMagnitude() > 1e-12f
                       ? Oxnar::GeometryUtil::GetNearestInLineSegment(hand, blade, startPoint)
                       : hand;
    swordControlOffset = man ? man->ConvertWorldPointToSwordHandLocalOffset(p) : p - hand;
    swordPositionGoal = p;
    swordNextGoal_ = p;
    swordControlStarted = true;
}

Vec3 Player::SwordControlPosition() const {
    if (!man)
        return SwordHandPosition() + swordControlOffset;
    return man->ConvertSwordHandLocalOffsetToWorldPoint(swordControlOffset);
}

void Player::EquipSword(const std::string& newSwordPrefab, const MaterialPtr& newBladeMaterial) {
    if (!newSwordPrefab.empty())
        swordPrefab = newSwordPrefab;
    if (newBladeMaterial)
        bladeMaterial = newBladeMaterial;
    if (!man)
        return;
    man->EquipSword(swordPrefab, bladeMaterial);
    if (!swordControlStarted)
        HoldGuard();
}

void Player::EquipHelmet(const std::string& helmetPrefab) {
    if (helmetPrefab.empty() || !man)
        return;
    std::vector<MeshRenderer*> renderers;
    gameObject()->GetComponentsInChildren<MeshRenderer>(renderers);
    MaterialPtr bodyMaterial;
    MaterialPtr jointMaterial;
    for (const MeshRenderer* r : renderers) {
        for (const MaterialPtr& m : r->sharedMaterials) {
            if (!m)
                continue;
            if (m->name.find("Body") != std::string::npos) {
                bodyMaterial = m;
            } else if (m->name.find("Joint") != std::string::npos) {
                jointMaterial = m;
            }
        }
    }
    if (!bodyMaterial || !jointMaterial)
        return;
    GameObject* obj = Templates::Instantiate(helmetPrefab, man->Parts().head->transform());
    Helmet* h = obj ? obj->GetComponent<Helmet>() : nullptr;
    if (!h) {
        if (obj) {
            Log::Errorf("EquipHelmet: template '{}' has no Helmet component", helmetPrefab);
            GameObject::Destroy(obj);
        }
        return;
    }
    helmet = h;
    h->SetMaterials(bodyMaterial, jointMaterial);
}

void Player::ReleaseSword() {
    if (man)
        man->ReleaseSword();
}

void Player::GetBodyPartViewPositions(std::vector<Vec3>& pointsOut, float radius) const {
    if (!man) {
        // A fighter without a body counts as its feet and its head.
        const Vec3 base = transform()->position();
        AppendAround(pointsOut, base, radius);
        AppendAround(pointsOut, base + Vec3(0, 1.75f * transform()->lossyScale().y, 0), radius);
        return;
    }
    const Man::BodyParts& p = man->Parts();
    auto chain = [&](float first, const Rigidbody* a, float second, const Rigidbody* b, float third,
                     const Rigidbody* c) {
        if (first <= 0.0f)
            return;
        AppendPart(pointsOut, a, radius);
        if (second <= 0.0f)
            return;
        AppendPart(pointsOut, b, radius);
        if (c && third > 0.0f)
            AppendPart(pointsOut, c, radius);
    };
    chain(hp.rightUpperArm, p.rightUpperArm, hp.rightForearm, p.rightForearm, hp.rightHand, p.rightHand);
    chain(hp.leftUpperArm, p.leftUpperArm, hp.leftForearm, p.leftForearm, hp.leftHand, p.leftHand);
    chain(hp.rightLeg, p.rightLeg, hp.rightFoot, p.rightFoot, 0.0f, nullptr);
    chain(hp.leftLeg, p.leftLeg, hp.leftFoot, p.leftFoot, 0.0f, nullptr);
    AppendPart(pointsOut, p.chest, radius);
    AppendPart(pointsOut, p.pelvis, radius);
    AppendPart(pointsOut, p.head, radius);
}

Player* Player::GetOwner(const Rigidbody* body) {
    if (!body || body->IsDestroyed() || !body->gameObject())
        return nullptr;
    return body->gameObject()->GetComponentInParent<Player>();
}

Vec3 Player::CenterPosition() const {
    return man ? man->Parts().pelvis->position() : transform()->position();
}

// A fighter without a body holds its hand in front of the chest and the tip a sword's length beyond it.
Vec3 Player::SwordHandPosition() const {
    return man ? man->SwordHandPosition() : transform()->TransformPoint({0.0f, 1.2f, 0.35f});
}

Vec3 Player::SwordTipPosition() const {
    return man ? man->GetSwordTipPosition() : transform()->TransformPoint({0.0f, 1.6f, 1.2f});
}

GameObject* Player::SwordObject() const {
    return man ? man->SwordObject() : swordObject_.Get();
}

bool Player::ToRight() const {
    const Transform* t = man ? man->Parts().pelvis->transform() : transform();
    return t->forward().x > 0.0f;
}

bool Player::HasSword() const {
    return man ? man->HasSword() : true;
}

void Player::OnSwordHit(const Collision& contact) {
    if (!level)
        return;
    if (Sword::IsDamageContact(contact, this)) {
        level->OnSwordHit(this, contact);
    } else if (Sword::IsBladeContact(contact)) {
        level->OnBladeContact(contact);
    }
}

void Player::OnSwordStay(const Collision& contact) {
    if (level && Sword::IsDamageContact(contact, this))
        level->OnSwordStay(this, contact);
}

bool Player::DamageLimb(float& partHp, const Rigidbody* part, float dmg) {
    if (partHp <= 0.0f)
        return false;
    partHp -= dmg;
    if (partHp > 0.0f)
        return false;
    Cut(part);
    return true;
}

bool Player::OnDamage(const Rigidbody* part, float attackFactor) {
    const Settings& s = settings ? *settings : DefaultSettings();
    const float dmg = Time::fixedDeltaTime() * attackFactor;
    float mainDmg = 0.0f;
    bool result = false;
    const Man::BodyParts* p = man ? &man->Parts() : nullptr;
    if (p && part == p->head) {
        if (hp.head > 0.0f) {
            hp.head -= dmg;
            mainDmg = s.hp.head > 0.0f ? dmg * (s.hp.main / s.hp.head) : dmg;
            if (hp.head <= 0.0f) {
                man->OnCutHead();
                Cut(part);
                deadTimer = std::max(deadTimer, 1.0f);
            }
        }
    } else if (p && (part == p->rightHand || part == p->rightForearm || part == p->rightUpperArm)) {
        float& partHp = part == p->rightHand      ? hp.rightHand
                        : part == p->rightForearm ? hp.rightForearm
                                                  : hp.rightUpperArm;
        if (DamageLimb(partHp, part, dmg)) {
            man->ReleaseSword();
            result = true;
        }
    } else if (p && part == p->leftHand) {
        result = DamageLimb(hp.leftHand, part, dmg);
    } else if (p && part == p->leftForearm) {
        result = DamageLimb(hp.leftForearm, part, dmg);
    } else if (p && part == p->leftUpperArm) {
        result = DamageLimb(hp.leftUpperArm, part, dmg);
    } else if (p && part == p->leftLeg) {
        result = DamageLimb(hp.leftLeg, part, dmg);
    } else if (p && part == p->rightLeg) {
        result = DamageLimb(hp.rightLeg, part, dmg);
    } else if (p && part == p->leftFoot) {
        result = DamageLimb(hp.leftFoot, part, dmg);
    } else if (p && part == p->rightFoot) {
        result = DamageLimb(hp.rightFoot, part, dmg);
    } else {
        mainDmg = dmg;
    }
    if (hp.main > 0.0f) {
        hp.main -= mainDmg;
        if (hp.main <= 0.0f) {
            if (vibrator)
                vibrator->VibrateStrong();
            PlayDeathSound();
            result = true;
        }
    }
    return result;
}

void Player::PlayDeathSound() {
    if (Oxnar::SoundManager* sound = Oxnar::SoundManager::Instance())
        sound->PlaySe(kDeathSound, 0.0f, false, false, Random::Range(0.8f, 1.2f));
}

void Player::Cut(const Rigidbody* part) {
    Joint* joint = part ? part->GetComponent<Joint>() : nullptr;
    if (!joint)
        return;
    joint->SetBreakForce(0.0f);
    joint->SetBreakTorque(0.0f);
}
