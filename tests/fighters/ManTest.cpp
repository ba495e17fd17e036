/*
 * Spawns fighter bodies from their templates and checks how parts, joints, materials and sword fit
 * together. A spawned Man has its parts wired but holds no sword until ManualStart equips one, so
 * most tests make that call before they touch the sword or cut anything. Physics advances only
 * when a test steps the world, in steps of 0.02 s. A joint whose break limits are set to zero
 * therefore still exists until the next step, and some tests use that moment to read its anchor.
 */
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "FighterTestScene.h"
#include "fighters/BodyMaterialSet.h"
#include "fighters/Man.h"
#include "fighters/Sword.h"
#include "fighters/SwordHand.h"
#include "platform/ComponentRegistry.h"
#include "platform/Log.h"
#include "platform/Templates.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"

namespace {

class ManTest : public FighterTest {
public:
    // Instantiates the body and then places its root, without running a physics step, so the
    // ragdoll starts exactly in its template pose at the given place.
    Man* Spawn(const Vec3& position, const Quat& rotation = Quat::Identity()) {
        GameObject* obj = Templates::Instantiate("Fighters/Man", nullptr);
        EXPECT_NE(obj, nullptr);
        obj->transform()->SetPosition(position);
        obj->transform()->SetRotation(rotation);
        return obj ? obj->GetComponent<Man>() : nullptr;
    }
    static MaterialPtr Blade() { return Material::Load("RedBlade"); }
};

TEST_F(ManTest, TemplateNamesAllThirteenParts) {
    Man* man = Spawn({0, 0, 0});
    ASSERT_NE(man, nullptr);
    const Man::BodyParts& p = man->Parts();
    Rigidbody* all[] = {p.Head(),      p.LeftForearm(), p.RightForearm(), p.LeftUpperArm(), p.RightUpperArm(),
                        p.LeftHand(),  p.RightHand(),   p.Pelvis(),       p.Chest(),        p.LeftFoot(),
                        p.RightFoot(), p.LeftLeg(),     p.RightLeg()};
    for (Rigidbody* rb : all)
        ASSERT_NE(rb, nullptr);
    // The sword hand has to sit on the right hand's own body, because an equipped sword becomes
    // part of that body and moves with it.
    EXPECT_EQ(man->swordHand->GetRigidbody(), p.RightHand());
    float lightest = 1e9f, heaviest = 0.0f;
    for (Rigidbody* rb : all) {
        lightest = std::min(lightest, rb->mass());
        heaviest = std::max(heaviest, rb->mass());
    }
    EXPECT_LE(heaviest / lightest, 10.0f);  // wider mass ratios make the joints soft
    // Helmets take their colours from materials named "Body" and "Joint".
    bool body = false, joint = false;
    std::vector<MeshRenderer*> renderers;
    man->gameObject()->GetComponentsInChildren<MeshRenderer>(renderers);
    for (MeshRenderer* r : renderers) {
        for (const MaterialPtr& m : r->sharedMaterials) {
            // The search accepts the word anywhere in the name, so a material called "HeroBody"
            // would also count as a body material.
            body |= m->name.find("Body") != std::string::npos;
            joint |= m->name.find("Joint") != std::string::npos;
        }
    }
    EXPECT_TRUE(body);
    EXPECT_TRUE(joint);
    // Every part that can be cut off hangs from its neighbour by a joint on its own object.
    for (Rigidbody* rb :
         {p.Head(), p.LeftForearm(), p.RightForearm(), p.LeftUpperArm(), p.RightUpperArm(), p.LeftHand(),
          p.RightHand(), p.LeftLeg(), p.RightLeg(), p.LeftFoot(), p.RightFoot()}) {
        EXPECT_NE(rb->GetComponent<Joint>(), nullptr) << rb->gameObject()->name;
    }
}

TEST_F(ManTest, ManualStartEquipsTheSwordAndLogsTheOffset) {
    Man* man = Spawn({0, 0, 0});
    // Capturing starts before ManualStart, since equipping the sword is what writes the line.
    // Exactly one line is expected from the whole call.
    LogCapture log;
    man->ManualStart(nullptr, "Swords/DefaultSword", Blade());
    ASSERT_NE(man->GetSword(), nullptr);
    EXPECT_TRUE(man->HasSword());
    EXPECT_EQ(man->SwordObject()->transform()->parent(), man->swordHand->transform());
    EXPECT_FALSE(man->headCutEffect->activeSelf());
    for (Rigidbody* rb : man->Rigidbodies())
        EXPECT_EQ(rb->maxAngularVelocity(), 100.0f);
    EXPECT_EQ(man->Rigidbodies().size(), 13u);

    Vec3 tip = man->GetSword()->TipPosition();
    Vec3 hand = man->swordHand->transform()->position();
    Vec3 d = tip - hand;
    // The stored offset is expressed in the hand's frame and d in world axes, so only their
    // lengths can be compared directly.
    EXPECT_NEAR(man->HandToSwordTipLocal().Magnitude(), d.Magnitude(), 1e-4f);
    EXPECT_NEAR(Vec3::Distance(man->GetSwordTipPosition(), tip), 0.0f, 1e-4f);
    std::string expected = fmt::format("EquipSword : ({:.2f}, {:.2f}, {:.2f}) -> ", d.x, d.y, d.z);
    ASSERT_EQ(log.Lines().size(), 1u);
    // rfind with position 0 can only match at the very start, so this tests for a prefix. What
    // follows the arrow is left open, apart from the hand position checked next.
    EXPECT_EQ(log.Lines()[0].message.rfind(expected, 0), 0u) << log.Lines()[0].message;
    EXPECT_NE(
        log.Lines()[0].message.find(fmt::format(" hand=({:.2f}, {:.2f}, {:.2f})", hand.x, hand.y, hand.z)),
        std::string::npos);
}

TEST_F(ManTest, ScaledHandStillYieldsTheWorldDistance) {
    Man* man = Spawn({0, 0, 0});
    // The scale must be set before ManualStart, because the offset is measured when the sword is
    // equipped.
    man->swordHand->transform()->SetLocalScale({2, 2, 2});
    man->ManualStart(nullptr, "Swords/Katana", Blade());
    Vec3 d = man->GetSword()->TipPosition() - man->swordHand->transform()->position();
    // The offset must turn with the hand but not be divided by its scale. For a tip 2.4 away in
    // the world, a plain inverse transform at scale 2 would give 1.2, and this check would fail.
    EXPECT_NEAR(man->HandToSwordTipLocal().Magnitude(), d.Magnitude(), 1e-4f);
    EXPECT_GT(d.Magnitude(), 2.0f);  // the sword is scaled with the hand
}

TEST_F(ManTest, HandFrameRoundTrip) {
    // The body stands away from the origin and is turned by 90 degrees, so a conversion that
    // forgot the position or the rotation could not pass.
    Man* man = Spawn({1.5f, 0, 0}, Quat::AngleAxis(90.0f, Vec3::Up()));
    man->ManualStart(nullptr, "Swords/DefaultSword", Blade());
    StepFor(0.3f);  // let the hand move away from its template pose
    // The fixed seed gives the same points on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-5.0f, 5.0f);
    for (int i = 0; i < 20; ++i) {
        Vec3 w{u(rng), u(rng), u(rng)};
        Vec3 local = man->ConvertWorldPointToSwordHandLocalOffset(w);
        Vec3 back = man->ConvertSwordHandLocalOffsetToWorldPoint(local);
        EXPECT_NEAR(Vec3::Distance(back, w), 0.0f, 1e-4f);
    }
    // The hand's own position is the zero offset.
    Vec3 zero = man->ConvertWorldPointToSwordHandLocalOffset(man->SwordHandPosition());
    EXPECT_NEAR(zero.Magnitude(), 0.0f, 1e-5f);
}

TEST_F(ManTest, ReleaseDropsTheSwordOnce) {
    // Gives the sword something to land on, so the last check finds it lying near y = 0.
    Floor();
    Man* man = Spawn({0, 0, 0});
    man->ManualStart(nullptr, "Swords/DefaultSword", Blade());
    StepFor(0.1f);
    Sword* sword = man->GetSword();
    man->ReleaseSword();
    // The second call must change nothing. A repeated release that gave the sword another body
    // would show up in the count of rigidbodies below.
    man->ReleaseSword();
    EXPECT_FALSE(man->HasSword());
    EXPECT_TRUE(sword->Released());
    // With no sword in the hand, the tip position falls back to the position of the hand itself.
    EXPECT_EQ(man->GetSwordTipPosition(), man->SwordHandPosition());
    std::vector<Rigidbody*> bodies;
    sword->gameObject()->GetComponents<Rigidbody>(bodies);
    EXPECT_EQ(bodies.size(), 1u);
    StepFor(1.0f);
    // The sword's colliders left the hand's body.
    EXPECT_EQ(man->Parts().RightHand()->attachedColliders().size(), 1u);
    EXPECT_LT(sword->TipPosition().y, 0.3f);  // fallen to the floor
}

TEST_F(ManTest, EquipSwordReplacesOrKeepsTheSword) {
    Man* man = Spawn({0, 0, 0});
    man->ManualStart(nullptr, "Swords/DefaultSword", Blade());
    // A Ref turns empty when its object is destroyed, which a raw pointer could not show. The
    // later check on first thus proves that the old sword is gone and not merely detached.
    Ref<Sword> first(man->GetSword());
    Vec3 firstOffset = man->HandToSwordTipLocal();
    man->EquipSword("", Material::Load("GreenBlade"));
    EXPECT_EQ(man->GetSword(), first.Get());
    EXPECT_EQ(man->HandToSwordTipLocal(), firstOffset);
    man->EquipSword("Swords/Greatsword", Blade());
    EXPECT_FALSE(first);
    ASSERT_NE(man->GetSword(), nullptr);
    EXPECT_GT(man->HandToSwordTipLocal().Magnitude(), firstOffset.Magnitude() + 0.3f);
}

TEST_F(ManTest, MissingSwordTemplateFallsBackToTheDefault) {
    Man* man = Spawn({0, 0, 0});
    LogCapture log;
    man->ManualStart(nullptr, "Swords/NoSuchSword", Blade());
    ASSERT_NE(man->GetSword(), nullptr);
    EXPECT_EQ(man->SwordObject()->name, "DefaultSword");
    EXPECT_GT(log.Count(LogLevel::Error), 0u);
}

TEST_F(ManTest, UpperBodyMassCentreWeighsTheUpperParts) {
    Man* man = Spawn({0, 0, 0});
    const Man::BodyParts& p = man->Parts();
    Vec3 sum{};
    float mass = 0.0f;
    // These nine parts are the upper body, with the pelvis counted in. The centre is the mean
    // weighted by mass: 1 kg at height 1.0 and 3 kg at 1.4 would give 5.2 / 4 = 1.3.
    for (Rigidbody* rb : {p.Head(), p.LeftForearm(), p.RightForearm(), p.LeftUpperArm(), p.RightUpperArm(),
                          p.LeftHand(), p.RightHand(), p.Pelvis(), p.Chest()}) {
        sum += rb->position() * rb->mass();
        mass += rb->mass();
    }
    Vec3 c = man->CalcUpperBodyMassCenter();
    EXPECT_NEAR(Vec3::Distance(c, sum / mass), 0.0f, 1e-5f);
    EXPECT_GT(c.y, 1.0f);  // legs and feet are left out
}

TEST_F(ManTest, CutHeadShowsTheEffectOnTheNeckWhereItIsNow) {
    Man* man = Spawn({2, 0, 0});
    man->ManualStart(nullptr, "Swords/DefaultSword", Blade());
    Rigidbody* head = man->Parts().Head();
    // The anchor is stored in the head's local space, so it is carried into the world at the
    // head's present position. It is read before the cut, while the joint is sure to be there.
    const Vec3 neck = head->transform()->TransformPoint(head->GetComponent<Joint>()->anchor);
    man->OnCutHead();
    EXPECT_TRUE(man->headCutEffect->activeSelf());
    // The effect belongs to the chest and not to the head, so it stays with the body when the head
    // falls away.
    EXPECT_EQ(man->headCutEffect->transform()->parent(), man->Parts().Chest()->transform());
    EXPECT_LT(Vec3::Distance(man->headCutEffect->transform()->position(), neck), 1e-4f);
}

// A cut limb leaves a stump on itself and on the part it hung from, once, sized to the limb.
TEST_F(ManTest, ACutLeavesOneStumpOnEachSideOfTheJoint) {
    Man* man = Spawn({0, 0, 0});
    man->ManualStart(nullptr, "Swords/DefaultSword", Blade());
    // Looks only at a part's direct children and only at active ones, so a stump hanging further
    // down the limb is not credited to this part.
    auto stumps = [](Rigidbody* part) {
        std::vector<const MeshRenderer*> out;
        for (const Transform* c : part->transform()->children()) {
            if (c->gameObject()->name == "Stump" && c->gameObject()->activeSelf())
                out.push_back(c->gameObject()->GetComponent<MeshRenderer>());
        }
        return out;
    };
    const MaterialPtr flesh = Material::Load("Stump");
    man->LeaveStumpsAtCuts(flesh);
    EXPECT_TRUE(stumps(man->Parts().LeftForearm()).empty()) << "nothing is cut yet";
    Rigidbody* forearm = man->Parts().LeftForearm();
    // A break force of zero is what marks the limb as cut. No physics step follows, so the joint
    // stays in place and its anchor still gives the elbow position further down.
    forearm->GetComponent<Joint>()->SetBreakForce(0.0f);
    man->LeaveStumpsAtCuts(flesh);
    // The repeated call must find the existing stumps and add none, so each side still counts one.
    man->LeaveStumpsAtCuts(flesh);
    ASSERT_EQ(stumps(forearm).size(), 1u);
    ASSERT_EQ(stumps(man->Parts().LeftUpperArm()).size(), 1u);
    const MeshRenderer* cap = stumps(forearm)[0];
    EXPECT_EQ(cap->sharedMaterial(), flesh);
    // The cap is 15 percent wider than the limb; a limb 0.10 wide gets a stump of 0.115.
    EXPECT_NEAR(cap->size.x, forearm->GetComponent<MeshRenderer>()->size.x * 1.15f, 1e-5f);
    const Vec3 elbow = forearm->transform()->TransformPoint(forearm->GetComponent<Joint>()->anchor);
    EXPECT_LT(Vec3::Distance(cap->transform()->position(), elbow), 1e-4f);
    EXPECT_TRUE(stumps(man->Parts().RightForearm()).empty());
}

// The hero's and the enemy's body templates dress the same body in their own two materials, which a helmet
// still recognises by their names.
TEST_F(ManTest, HeroAndEnemyBodiesWearTheirOwnMaterials) {
    // The shared set-up does not register this component, so it has to be done before the role
    // templates are instantiated.
    ComponentRegistry::Register<BodyMaterialSet>("BodyMaterialSet");
    for (const char* role : {"Hero", "Enemy"}) {
        GameObject* obj = Templates::Instantiate(std::string("Fighters/") + role, nullptr);
        ASSERT_NE(obj, nullptr) << role;
        ASSERT_NE(obj->GetComponent<Man>(), nullptr) << role;
        std::vector<MeshRenderer*> renderers;
        obj->GetComponentsInChildren<MeshRenderer>(renderers, true);
        std::set<std::string> names;
        for (const MeshRenderer* r : renderers) {
            for (const MaterialPtr& m : r->sharedMaterials)
                names.insert(m ? m->name : "");
        }
        // The set compares whole names, so "HeroBody" does not count as "Body" here. It does still
        // contain the word, which is enough for a search by substring.
        EXPECT_EQ(names.count("Body"), 0u) << role;
        EXPECT_EQ(names.count("Joint"), 0u) << role;
        EXPECT_EQ(names.count(std::string(role) + "Body"), 1u) << role;
        EXPECT_EQ(names.count(std::string(role) + "Joint"), 1u) << role;
    }
}

TEST_F(ManTest, CutLimbFallsAway) {
    Floor();
    Man* man = Spawn({0, 0, 0});
    man->ManualStart(nullptr, "Swords/DefaultSword", Blade());
    StepFor(0.1f);
    Rigidbody* arm = man->Parts().LeftUpperArm();
    Joint* joint = arm->GetComponent<Joint>();
    // Both limits go to zero so that the slightest load parts the joint in the following step.
    // That single step must also remove the component.
    joint->SetBreakForce(0.0f);
    joint->SetBreakTorque(0.0f);
    // This position cancels out of the bound below, which leaves the length of (0.26, 0.03, 0),
    // about 0.262, plus 0.1. The arm must therefore end more than about 0.36 from the chest.
    Vec3 chestBefore = man->Parts().Chest()->position();
    World().Step(0.02f);
    EXPECT_EQ(arm->GetComponent<Joint>(), nullptr);
    StepFor(1.0f);
    // The arm (with forearm and hand hanging from it) lies apart from the chest.
    EXPECT_GT(Vec3::Distance(arm->position(), man->Parts().Chest()->position()),
              Vec3::Distance(chestBefore, chestBefore + Vec3{0.26f, 0.03f, 0}) + 0.1f);
}

// Dropped on the floor in any pose, a ragdoll holding a sword must settle within 8 s without exploding (one
// standing upright first has to topple).
TEST_F(ManTest, DroppedRagdollComesToRest) {
    struct Drop {
        const char* name;
        Quat rotation;
        float height;
    } drops[] = {{"upright", Quat::Identity(), 0.3f},
                 {"tilted", Quat::AngleAxis(25.0f, {1, 0, 0.3f}), 0.3f},
                 {"face down", Quat::AngleAxis(90.0f, {1, 0, 0}), 0.5f},
                 {"on its back", Quat::AngleAxis(-90.0f, {1, 0, 0}), 0.5f},
                 {"on its side", Quat::AngleAxis(90.0f, {0, 0, 1}), 0.5f}};
    for (const char* sword : {"Swords/DefaultSword", "Swords/Greatsword", "Swords/Dagger"}) {
        for (const Drop& drop : drops) {
            SCOPED_TRACE(std::string(sword) + " " + drop.name);
            // Three swords times five poses make fifteen drops within one test, so each needs its
            // own empty scene and physics world. Otherwise earlier ragdolls would still be lying
            // on the floor.
            SceneManager::Reset();
            PhysicsWorld::ResetCurrent();
            Floor();
            Man* man = Spawn({0, drop.height, 0}, drop.rotation);
            man->ManualStart(nullptr, sword, Blade());
            float fastest = 0.0f;
            bool finite = true;
            for (int i = 0; i < 400; ++i) {  // 8 s
                World().Step(0.02f);
                for (Rigidbody* rb : man->Rigidbodies()) {
                    // Tracked separately because std::max keeps its first argument when the second
                    // is NaN. A body whose velocity became NaN would otherwise slip past the speed
                    // limit unseen.
                    finite = finite && rb->position().IsFinite() && rb->velocity().IsFinite();
                    fastest = std::max(fastest, rb->velocity().Magnitude());
                }
            }
            EXPECT_TRUE(finite);
            EXPECT_LT(fastest, 10.0f);  // a fall from 1.8 m reaches about 6
            for (Rigidbody* rb : man->Rigidbodies()) {
                // Rest is judged only at the last of the 400 steps, so a ragdoll may tumble for as
                // long as it likes before that.
                EXPECT_LT(rb->velocity().Magnitude(), 0.05f) << rb->gameObject()->name;
                EXPECT_LT(rb->angularVelocity().Magnitude(), 0.2f) << rb->gameObject()->name;
                // The floor's top is at y = 0, so a part whose position is at or below it has been
                // pushed into the floor.
                EXPECT_GT(rb->position().y, 0.0f) << rb->gameObject()->name;
            }
        }
    }
}

}  // namespace

namespace {

// Taking or dropping a sword moves the hand body's centre of mass; its joints must keep the hand in place.
TEST_F(ManTest, SwordChangesKeepTheHandOnItsWrist) {
    Man* man = Spawn({0, 0, 0});
    man->ManualStart(nullptr, "Swords/DefaultSword", Blade());
    const Man::BodyParts& p = man->Parts();
    // Without gravity the body does not sag or fall, so a change in the wrist gap can be put down
    // to the change of sword.
    for (Rigidbody* rb : man->Rigidbodies())
        rb->SetUseGravity(false);
    StepFor(0.2f);
    // Measures afresh at each call. The distance between the two bodies' positions is used because
    // it does not change when the hand's centre of mass moves.
    auto wristGap = [&] { return Vec3::Distance(p.RightHand()->position(), p.RightForearm()->position()); };
    float gap = wristGap();
    man->EquipSword("Swords/Greatsword", Blade());
    // One step is enough to show the fault being tested for: if the joint did not follow the
    // shifted centre of mass, its correction would jerk the hand at once, seen as a wider gap or a
    // high speed.
    World().Step(0.02f);
    EXPECT_NEAR(wristGap(), gap, 0.01f);
    EXPECT_LT(p.RightHand()->velocity().Magnitude(), 0.5f);
    // Releasing shifts the centre of mass back the other way, so the same two limits are checked
    // again after one step.
    man->ReleaseSword();
    World().Step(0.02f);
    EXPECT_NEAR(wristGap(), gap, 0.01f);
    EXPECT_LT(p.RightHand()->velocity().Magnitude(), 0.5f);
}

}  // namespace
