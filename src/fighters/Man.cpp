/*
 * Runs one fighter's ragdoll: it reads the parts, puts a sword in the hand, answers where the tip
 * is and shows the marks of cuts. ManualStart must come first, since it fills the lists of bodies,
 * joints and stumps, and hides what OnCutHead and LeaveStumpsAtCuts later reveal. EquipSword
 * measures the hand-to-tip offset once, and each tip query then rebuilds the point from the hand's
 * physics pose. Without a sword hand the queries return fallback values.
 */
#include "fighters/Man.h"

#include <fmt/format.h>

#include <algorithm>

#include "fighters/Sword.h"
#include "fighters/SwordHand.h"
#include "platform/FieldReader.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Templates.h"
#include "platform/physics/Joint.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"

namespace {
std::string Format(const Vec3& v) {
    return fmt::format("({:.2f}, {:.2f}, {:.2f})", v.x, v.y, v.z);
}
}  // namespace

void Man::Configure(FieldReader& fields) {
    fields.ReadObject("headCutEffect", headCutEffect);
    fields.ReadRef("swordHand", swordHand);
    FieldReader p = fields.Nested("parts");
    p.ReadRef("head", parts.head);
    p.ReadRef("leftForearm", parts.leftForearm);
    p.ReadRef("rightForearm", parts.rightForearm);
    p.ReadRef("leftUpperArm", parts.leftUpperArm);
    p.ReadRef("rightUpperArm", parts.rightUpperArm);
    p.ReadRef("leftHand", parts.leftHand);
    p.ReadRef("rightHand", parts.rightHand);
    p.ReadRef("pelvis", parts.pelvis);
    p.ReadRef("chest", parts.chest);
    p.ReadRef("leftFoot", parts.leftFoot);
    p.ReadRef("rightFoot", parts.rightFoot);
    p.ReadRef("leftLeg", parts.leftLeg);
    p.ReadRef("rightLeg", parts.rightLeg);
}

void Man::ManualStart(Player* newPlayer, const std::string& swordPrefab, const MaterialPtr& bladeMaterial) {
    player = newPlayer;
    // The head-cut effect waits on the chest, hidden, with its bursts found: showing it moves and allocates
    // nothing in the step that cuts the head.
    headCutBursts.clear();
    if (headCutEffect) {
        headCutEffect->SetActive(false);
        if (parts.chest)
            headCutEffect->SetParent(parts.chest->transform());
        // The true lets the search reach inactive objects, which it must, since the effect was
        // hidden just above.
        headCutEffect->GetComponentsInChildren<ParticleSystem>(headCutBursts, true);
    }
    EquipSword(swordPrefab, bladeMaterial);
    if (swordHand)
        swordHand->ManualStart(player);
    rigidbodies.clear();
    gameObject()->GetComponentsInChildren<Rigidbody>(rigidbodies);
    partJoints.clear();
    for (Rigidbody* rb : rigidbodies) {
        rb->SetMaxAngularVelocity(100.0f);
        // A part without a joint still gets an empty entry, so one index means the same part in
        // rigidbodies, partJoints and stumps.
        partJoints.emplace_back(rb->GetComponent<Joint>());
    }
    MakeStumps();
    IgnoreOwnSword();
}

// The sword hand (with the sword it holds) passes through its own body: a long blade or a wide guard held
// in guard would otherwise rest pressed into the chest or head and the solver would shake the fighter. A
// dropped sword is a body of its own and collides with everything again.
void Man::IgnoreOwnSword() {
    Rigidbody* hand = SwordHandRigidbody();
    if (!hand)
        return;
    for (Rigidbody* rb : rigidbodies) {
        if (rb != hand)
            PhysicsWorld::Current().IgnoreCollision(hand, rb);
    }
}

// Tries the wanted template, then the default one, and returns null when neither gives a Sword. An
// object without that component is destroyed so that it does not stay under the hand. The caller
// must have checked swordHand, which is dereferenced here.
Sword* Man::InstantiateSword(const std::string& swordPrefab) {
    for (const std::string& path : {swordPrefab, std::string(kDefaultSword)}) {
        GameObject* obj = Templates::Instantiate(path, swordHand->transform());
        Sword* s = obj ? obj->GetComponent<Sword>() : nullptr;
        if (s)
            return s;
        if (obj) {
            Log::Errorf("EquipSword: template '{}' has no Sword component", path);
            GameObject::Destroy(obj);
        }
        // When the default itself was asked for, this keeps it from being tried twice.
        if (path == kDefaultSword)
            break;
    }
    return nullptr;
}

void Man::EquipSword(const std::string& swordPrefab, const MaterialPtr& bladeMaterial) {
    if (!swordHand) {
        Log::Error("EquipSword: the body has no sword hand");
        return;
    }
    if (!swordPrefab.empty()) {
        if (Sword* old = sword.Get())
            GameObject::Destroy(old->gameObject());
        sword = InstantiateSword(swordPrefab);
    }
    Sword* s = sword.Get();
    if (!s)
        return;
    s->ManualStart(bladeMaterial, player);
    Vec3 tip = s->TipPosition();
    const Transform* hand = swordHand->transform();
    Vec3 handPosition = hand->position();
    Vec3 d = tip - handPosition;
    Vec3 l = hand->InverseTransformVector(d);
    // InverseTransformVector also divides by the hand's scale, so only its direction is kept and
    // the world length is put back: at scale 2, a tip 1 unit away gives a vector of length 0.5,
    // stretched back to 1. The conversion to world applies no scale and relies on this.
    handToSwordTipLocal = l.Normalized() * d.Magnitude();
    Log::Info("EquipSword : " + Format(d) + " -> " + Format(handToSwordTipLocal) + " tip=" + Format(tip) +
              " hand=" + Format(handPosition));
}

void Man::ManualUpdate(float deltaTime) {
    if (Sword* s = sword.Get())
        s->ManualUpdate(deltaTime);
}

Rigidbody* Man::SwordHandRigidbody() const {
    return swordHand ? swordHand->GetRigidbody() : nullptr;
}

Vec3 Man::SwordHandPosition() const {
    Rigidbody* rb = SwordHandRigidbody();
    return rb ? rb->position() : Vec3{};
}

// Asks the hand and not the sword reference, because ReleaseSword does not clear that reference.
bool Man::HasSword() const {
    return swordHand && swordHand->HasSword();
}

GameObject* Man::SwordObject() const {
    Sword* s = sword.Get();
    return s ? s->gameObject() : nullptr;
}

Vec3 Man::GetSwordTipPosition() const {
    if (!HasSword())
        return SwordHandPosition();
    return ConvertSwordHandLocalOffsetToWorldPoint(handToSwordTipLocal);
}

// Without a hand both conversions return their input unchanged, so a round trip still gives back
// the same point.
Vec3 Man::ConvertWorldPointToSwordHandLocalOffset(const Vec3& worldPoint) const {
    Rigidbody* rb = SwordHandRigidbody();
    if (!rb)
        return worldPoint;
    return rb->rotation().Inverse() * (worldPoint - rb->position());
}

Vec3 Man::ConvertSwordHandLocalOffsetToWorldPoint(const Vec3& localOffset) const {
    Rigidbody* rb = SwordHandRigidbody();
    if (!rb)
        return localOffset;
    return rb->rotation() * localOffset + rb->position();
}

// Weights each position by its mass: masses 3 at y = 1 and 1 at y = 2 give (3 + 2) / 4 = 1.25.
// Null parts are skipped, and a total mass of zero returns the sum undivided to avoid dividing by
// zero.
Vec3 Man::CalcUpperBodyMassCenter() const {
    const Rigidbody* upper[] = {parts.head,         parts.leftForearm,   parts.rightForearm,
                                parts.leftUpperArm, parts.rightUpperArm, parts.leftHand,
                                parts.rightHand,    parts.pelvis,        parts.chest};
    Vec3 sum{};
    float mass = 0.0f;
    for (const Rigidbody* rb : upper) {
        if (!rb)
            continue;
        sum += rb->position() * rb->mass();
        mass += rb->mass();
    }
    return mass > 0.0f ? sum / mass : sum;
}

void Man::OnCutHead() {
    if (!headCutEffect)
        return;
    if (parts.head && parts.chest) {
        const Joint* neck = parts.head->GetComponent<Joint>();
        const Transform* head = parts.head->transform();
        const Transform* chest = parts.chest->transform();
        Transform* t = headCutEffect->transform();
        // The joint's anchor is in the head's own space, so the head's transform takes it to the
        // world; without a joint the head's position stands in.
        t->SetPosition(neck ? head->TransformPoint(neck->anchor) : head->position());
        // Turning -90 degrees about x takes +z to +y, so the effect's forward points along the
        // chest's +y axis.
        t->SetRotation(chest->rotation() * Quat::AngleAxis(-90.0f, Vec3::Right()));
    }
    headCutEffect->SetActive(true);
    // Its particle bursts start now and age with the game clock.
    for (ParticleSystem* p : headCutBursts) {
        // Checked only after the effect is shown, since nothing under a hidden object counts as
        // active.
        if (p->gameObject()->activeInHierarchy())
            p->Play();
    }
}

namespace {

constexpr const char* kStumpName = "Stump";

// The thickness of a limb as its renderer draws it.
float Thickness(const Rigidbody& part) {
    const MeshRenderer* r = part.GetComponent<MeshRenderer>();
    if (!r)
        return 0.08f;
    // A box counts by its thinnest side, so 0.3 x 0.1 x 0.2 gives 0.1; other meshes count by
    // size.x.
    if (r->mesh == "box")
        return std::min({r->size.x, r->size.y, r->size.z});
    return r->size.x;
}

// A stump made hidden on a body when the fighter starts, so that a cut in play creates nothing.
GameObject* MakeStump(Transform* on) {
    GameObject* stump = GameObject::Create(kStumpName, on);
    stump->SetActive(false);
    MeshRenderer* r = stump->AddComponent<MeshRenderer>();
    r->mesh = "sphere";
    r->castShadows = false;
    r->sharedMaterials.reserve(1);  // the material comes with the cut
    return stump;
}

void ShowStump(GameObject* stump, const Vec3& at, float diameter, const MaterialPtr& material) {
    if (!stump)
        return;
    stump->transform()->SetPosition(at);
    if (MeshRenderer* r = stump->GetComponent<MeshRenderer>()) {
        r->size = {diameter, diameter, diameter};
        r->SetSharedMaterial(material);
    }
    stump->SetActive(true);
}

}  // namespace

void Man::MakeStumps() {
    stumps.resize(rigidbodies.size());
    for (size_t i = 0; i < rigidbodies.size(); ++i) {
        const Joint* joint = partJoints[i].Get();
        // Stumps that still exist from an earlier start are kept, so starting again does not
        // double them.
        if (!joint || stumps[i].onPart)
            continue;
        stumps[i].onPart = MakeStump(rigidbodies[i]->transform());
        // A joint tied to no body gets only the stump on the part; ShowStump skips the empty one.
        if (Rigidbody* from = joint->connectedBody.Get())
            stumps[i].onParent = MakeStump(from->transform());
    }
}

void Man::LeaveStumpsAtCuts(const MaterialPtr& material) {
    if (!material)
        return;
    for (size_t i = 0; i < rigidbodies.size() && i < stumps.size(); ++i) {
        Rigidbody* part = rigidbodies[i];
        GameObject* onPart = stumps[i].onPart.Get();
        const Joint* joint = partJoints[i].Get();
        if (!joint && part)
            joint = part->GetComponent<Joint>();
        // A break force above zero means the joint still holds. An active stump means this cut was
        // already shown, so repeated calls leave it where it is.
        if (!joint || joint->breakForce() > 0.0f || !onPart || onPart->activeSelf())
            continue;
        // Both caps are placed at this one world point; afterwards each moves with its own body.
        const Vec3 at = part->transform()->TransformPoint(joint->anchor);
        // Slightly wider than the limb, so that the cap covers its end: a thickness of 0.08 gives
        // 0.092.
        const float diameter = Thickness(*part) * 1.15f;
        ShowStump(onPart, at, diameter, material);
        ShowStump(stumps[i].onParent.Get(), at, diameter, material);
    }
}

void Man::ReleaseSword() {
    if (Sword* s = sword.Get())
        s->OnRelease();
    if (swordHand)
        swordHand->ReleaseSword();
}
