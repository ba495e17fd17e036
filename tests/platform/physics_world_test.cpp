/*
 * Runs the physics world in short steps and checks falling bodies, contacts, joints, raycasts and
 * fast blades through what the components report afterwards. Tests build objects with the
 * fixture's Box and Floor, change them through Rigidbody or Transform, and step the world so that
 * the change takes effect. Many take one step first, so that new bodies have joined before they
 * are pushed or queried. ContactRecorder gathers the contact reports of the object it sits on, and
 * tests read its list. Tests that build several scenes in a loop reset the scene and the world on
 * each pass.
 */
#include <cmath>
#include <memory>

#include "PhysicsTestScene.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/ConfigurableJoint.h"
#include "platform/physics/HingeJoint.h"
#include "platform/physics/Physics.h"

namespace {

// One second of free fall gives a speed of 9.81 and a drop of 0.5 * 9.81 = 4.905, so y ends near
// 5.1. The height tolerance leaves room for stepped integration, which strays a little from the
// exact curve.
TEST_F(PhysicsTest, BodyFallsUnderGravityAndTransformFollows) {
    GameObject* ball = GameObject::Create("Ball");
    ball->transform()->SetPosition({0, 10, 0});
    ball->AddComponent<SphereCollider>()->radius = 0.25f;
    Rigidbody* rb = ball->AddComponent<Rigidbody>();
    StepFor(1.0f);
    EXPECT_NEAR(rb->velocity().y, -9.81f, 0.05f);
    EXPECT_NEAR(ball->transform()->position().y, 10.0f - 0.5f * 9.81f, 0.15f);
    // Exact equality, not nearness: the transform has to carry the very position the body reports.
    EXPECT_EQ(ball->transform()->position(), rb->position());
}

TEST_F(PhysicsTest, AccelerationIgnoresMassAndInertia) {
    // A light compact body and a heavy long one get the same velocity change from the same acceleration.
    GameObject* light = Box("Light", {0, 5, 0}, {0.2f, 0.2f, 0.2f}, 1.0f);
    GameObject* heavy = Box("Heavy", {5, 5, 0}, {2.0f, 0.2f, 0.2f}, 20.0f);
    for (GameObject* o : {light, heavy})
        o->GetComponent<Rigidbody>()->SetUseGravity(false);
    auto* a = light->GetComponent<Rigidbody>();
    auto* b = heavy->GetComponent<Rigidbody>();
    World().Step(0.02f);  // join the world
    a->AddForce({3, 0, 0}, ForceMode::Acceleration);
    b->AddForce({3, 0, 0}, ForceMode::Acceleration);
    a->AddTorque({0, 0, 2}, ForceMode::Acceleration);
    b->AddTorque({0, 0, 2}, ForceMode::Acceleration);
    World().Step(0.02f);
    // Acceleration times step length: 3 * 0.02 = 0.06 along x and 2 * 0.02 = 0.04 about z, for the
    // 1 kg and the 20 kg body alike. Angular drag keeps its default here, and the spin gets the
    // wider tolerance.
    EXPECT_NEAR(a->velocity().x, 0.06f, 1e-4f);
    EXPECT_NEAR(b->velocity().x, 0.06f, 1e-4f);
    EXPECT_NEAR(a->angularVelocity().z, 0.04f, 2e-3f);
    EXPECT_NEAR(b->angularVelocity().z, 0.04f, 2e-3f);
    // Forces last one step only.
    World().Step(0.02f);
    // A force left over from the step before would have brought this to 0.12.
    EXPECT_NEAR(a->velocity().x, 0.06f, 1e-4f);
}

// A solid box of this shape resists turning across its length about 200 times more than about its
// long axis (4.01 against 0.02). Applying the inertia in the wrong axes would therefore bend the
// resulting spin far away from the requested direction.
TEST_F(PhysicsTest, TorqueAccelerationUsesTheWorldInertiaOfARotatedBody) {
    GameObject* rod = Box("Rod", {0, 5, 0}, {2.0f, 0.1f, 0.1f}, 5.0f);
    rod->transform()->SetRotation(Quat::AngleAxis(35.0f, {0.3f, 1.0f, 0.2f}));
    auto* rb = rod->GetComponent<Rigidbody>();
    rb->SetUseGravity(false);
    // Without drag the spin after one step is the acceleration times 0.02 on each world axis: 0.5
    // gives 0.01, 1.0 gives 0.02 and -0.7 gives -0.014.
    rb->SetAngularDrag(0.0f);
    World().Step(0.02f);
    rb->AddTorque({0.5f, 1.0f, -0.7f}, ForceMode::Acceleration);
    World().Step(0.02f);
    Vec3 w = rb->angularVelocity();
    EXPECT_NEAR(w.x, 0.01f, 1e-3f);
    EXPECT_NEAR(w.y, 0.02f, 1e-3f);
    EXPECT_NEAR(w.z, -0.014f, 1e-3f);
}

TEST_F(PhysicsTest, MaxAngularVelocityClampsSpin) {
    GameObject* o = Box("Spinner", {0, 5, 0}, {0.5f, 0.5f, 0.5f}, 1.0f);
    auto* rb = o->GetComponent<Rigidbody>();
    rb->SetUseGravity(false);
    // Drag is off so that the limit alone accounts for the drop from 50 to 3 within a single step.
    rb->SetAngularDrag(0.0f);
    rb->SetMaxAngularVelocity(3.0f);
    rb->SetAngularVelocity({0, 50, 0});
    World().Step(0.02f);
    EXPECT_NEAR(rb->angularVelocity().Magnitude(), 3.0f, 1e-3f);
}

// Parent and child each have a body of their own. Moving the parent's transform carries the
// child's transform along, and at the next step both bodies have to take the new place instead of
// writing their old one back.
TEST_F(PhysicsTest, MovingTheTransformTeleportsTheBodyAndItsChildren) {
    GameObject* parent = Box("Parent", {0, 5, 0}, {0.5f, 0.5f, 0.5f}, 1.0f);
    GameObject* child = Box("Child", {0, 6, 0}, {0.5f, 0.5f, 0.5f}, 1.0f, parent->transform());
    for (GameObject* o : {parent, child})
        o->GetComponent<Rigidbody>()->SetUseGravity(false);
    World().Step(0.02f);
    parent->transform()->SetPosition({3, 5, 0});
    World().Step(0.02f);
    EXPECT_NEAR(parent->GetComponent<Rigidbody>()->position().x, 3.0f, 1e-4f);
    EXPECT_NEAR(child->GetComponent<Rigidbody>()->position().x, 3.0f, 1e-4f);
    // Only x was moved, so the child keeps its height of 6, one above the parent.
    EXPECT_NEAR(child->transform()->position().y, 6.0f, 1e-4f);
}

TEST_F(PhysicsTest, ChildCollidersShiftTheCentreOfMass) {
    GameObject* body = GameObject::Create("Hand");
    body->transform()->SetPosition({1, 2, 3});
    body->AddComponent<BoxCollider>()->size = {0.1f, 0.1f, 0.1f};
    auto* rb = body->AddComponent<Rigidbody>();
    rb->SetUseGravity(false);
    // The blade gets no Rigidbody, so its collider counts toward the hand's body.
    GameObject* blade = GameObject::Create("Blade", body->transform());
    blade->transform()->SetLocalPosition({0, 0, 1});
    blade->AddComponent<BoxCollider>()->size = {0.1f, 0.1f, 0.1f};
    World().Step(0.02f);
    EXPECT_EQ(rb->attachedColliders().size(), 2u);
    // Two equal cubes at z = 3 and z = 4 balance at 3.5. The body's position stays at the object's
    // origin, so code that needs the balance point must not read position().
    EXPECT_NEAR(rb->worldCenterOfMass().z, 3.5f, 1e-4f);
    EXPECT_NEAR(rb->position().z, 3.0f, 1e-4f);
}

TEST_F(PhysicsTest, ContactBeginsOnceThenPersistsEveryStepOnBothSides) {
    GameObject* floor = Floor();
    auto* floorRec = floor->AddComponent<ContactRecorder>();
    // The box's half height is 0.25, so it starts 0.05 above the floor and the first touch comes
    // some steps into the run.
    GameObject* box = Box("Box", {0, 0.3f, 0}, {0.5f, 0.5f, 0.5f}, 1.0f);
    auto* boxRec = box->AddComponent<ContactRecorder>();
    StepFor(1.0f);
    ASSERT_FALSE(boxRec->reports.empty());
    EXPECT_TRUE(boxRec->reports.front().begin);
    EXPECT_EQ(boxRec->Count(true), 1);
    EXPECT_EQ(floorRec->Count(true), 1);
    // From the first touch on, one persist per step.
    int first = boxRec->reports.front().step;
    // With 50 steps counted and the first report in step 5, this expects 50 - 1 - 5 = 44 persists.
    // A contact that dropped out for even one step would break this count as well as the single
    // begin.
    EXPECT_EQ(boxRec->Count(false), World().stepCount() - 1 - first);
    EXPECT_EQ(floorRec->Count(false), boxRec->Count(false));

    // The last report is used because the box has settled by then. The floor has no Rigidbody, so
    // the other body is null while the other object still names the floor.
    const auto& seenByBox = boxRec->reports.back();
    EXPECT_EQ(seenByBox.thisCollider, box->GetComponent<BoxCollider>());
    EXPECT_EQ(seenByBox.otherCollider, floor->GetComponent<BoxCollider>());
    EXPECT_EQ(seenByBox.otherBody, nullptr);
    EXPECT_EQ(seenByBox.otherObject, floor);
    EXPECT_NEAR(seenByBox.normal.y, 1.0f, 1e-3f);  // pushes the box up
    EXPECT_GE(seenByBox.points, 1);

    // The same contact seen from the floor: the two colliders swap places and the normal flips.
    const auto& seenByFloor = floorRec->reports.back();
    EXPECT_EQ(seenByFloor.otherBody, box->GetComponent<Rigidbody>());
    EXPECT_EQ(seenByFloor.thisCollider, floor->GetComponent<BoxCollider>());
    EXPECT_NEAR(seenByFloor.normal.y, -1.0f, 1e-3f);
}

TEST_F(PhysicsTest, ContactRelativeVelocityAtImpact) {
    Floor();
    GameObject* ball = GameObject::Create("Ball");
    ball->transform()->SetPosition({0, 0.3f, 0});
    ball->AddComponent<SphereCollider>()->radius = 0.25f;
    // The ball's underside is 0.05 above the floor and 4 units/s covers 0.08 in one step, so the
    // first step already brings it down to the floor.
    ball->AddComponent<Rigidbody>()->SetVelocity({0, -4, 0});
    auto* rec = ball->AddComponent<ContactRecorder>();
    // The touch is found at the start of the step after the one that brought the ball down.
    for (int i = 0; i < 3 && rec->Count(true) == 0; ++i)
        World().Step(0.02f);
    ASSERT_EQ(rec->Count(true), 1);
    // The sign is the point here: the velocity is that of the ball relative to the floor, so
    // falling reads as negative y. The loose bound of -1 does not depend on how much speed the
    // solver has already taken away.
    EXPECT_LT(rec->reports[0].relativeVelocity.y, -1.0f);
}

TEST_F(PhysicsTest, ContactBeginsAgainAfterSeparating) {
    Floor();
    GameObject* ball = GameObject::Create("Ball");
    // A gap of only 0.01 closes within about 0.05 s, so 0.2 s is ample for the first touch.
    ball->transform()->SetPosition({0, 0.26f, 0});
    ball->AddComponent<SphereCollider>()->radius = 0.25f;
    auto* rb = ball->AddComponent<Rigidbody>();
    auto* rec = ball->AddComponent<ContactRecorder>();
    StepFor(0.2f);
    ASSERT_EQ(rec->Count(true), 1);
    // Thrown up at 6, the ball is back after about 2 * 6 / 9.81 = 1.2 s, inside the 2 s that
    // follow. Exactly two begins means that leaving the floor ended the first contact and landing
    // opened one new one.
    rb->SetVelocity({0, 6, 0});
    StepFor(2.0f);
    EXPECT_EQ(rec->Count(true), 2);
}

TEST_F(PhysicsTest, ChildColliderReportsGoToTheBodyUntilTheChildGetsItsOwn) {
    Floor();
    // A hand holding a sword whose blade rests on the floor.
    GameObject* hand = Box("Hand", {0, 0.6f, 0}, {0.1f, 0.1f, 0.1f}, 1.0f);
    auto* handRec = hand->AddComponent<ContactRecorder>();
    GameObject* sword = GameObject::Create("Sword", hand->transform());
    sword->transform()->SetLocalPosition({0, 0, 0});
    auto* swordRec = sword->AddComponent<ContactRecorder>();
    GameObject* blade = GameObject::Create("Blade", sword->transform());
    // The blade's centre is at 0.6 - 0.3 = 0.3 and its half length is 0.3, so its lower end just
    // meets the floor at 0 while the hand stays clear of it.
    blade->transform()->SetLocalPosition({0, -0.3f, 0});
    auto* bladeCollider = blade->AddComponent<BoxCollider>();
    bladeCollider->size = {0.04f, 0.6f, 0.04f};
    auto* bladeRec = blade->AddComponent<ContactRecorder>();
    StepFor(0.5f);
    ASSERT_GT(handRec->reports.size(), 0u);
    // The report goes to the object that holds the body, yet it names the collider that really
    // touched. Sword and blade have recorders but no body, so theirs stay empty.
    EXPECT_EQ(handRec->reports.back().thisCollider, bladeCollider);
    EXPECT_TRUE(swordRec->reports.empty());
    EXPECT_TRUE(bladeRec->reports.empty());

    // Released: the sword gets its own body and from now on reports its own contacts.
    sword->AddComponent<Rigidbody>();
    // Reports from before the release rightly name the blade, so they are dropped and only what
    // follows is judged.
    handRec->reports.clear();
    StepFor(0.5f);
    for (const auto& r : handRec->reports)
        EXPECT_NE(r.thisCollider, bladeCollider);
    ASSERT_GT(swordRec->reports.size(), 0u);
    EXPECT_EQ(swordRec->reports.back().thisCollider, bladeCollider);
    EXPECT_EQ(bladeCollider->attachedRigidbody(), sword->GetComponent<Rigidbody>());
    // The hand is left with its own box alone: the blade's collider went over to the nearer body
    // above it, the sword's.
    EXPECT_EQ(hand->GetComponent<Rigidbody>()->attachedColliders().size(), 1u);
}

// A body made ahead of the step that needs it plays no part until it joins, and then joins as a body made at
// that moment: last in creation order, after bodies made in between.
TEST_F(PhysicsTest, ABodyMadeAheadStaysOutOfTheWorldUntilItJoins) {
    GameObject* hand = Box("Hand", {0, 2, 0}, {0.1f, 0.1f, 0.1f}, 1.0f);
    GameObject* sword = GameObject::Create("Sword", hand->transform());
    auto* bladeCollider = sword->AddComponent<BoxCollider>();
    bladeCollider->size = {0.04f, 0.6f, 0.04f};
    // The body is made without an object and owned by this pointer until AttachComponent takes it
    // over. The raw pointer kept beside it goes on naming the same body afterwards.
    auto ahead = std::make_unique<Rigidbody>(Rigidbody::Detached{});
    Rigidbody* spare = ahead.get();
    // Made after the spare but in the world before it, which gives the serial comparison below
    // something to tell apart.
    Rigidbody* later = Box("Later", {5, 2, 0}, {0.2f, 0.2f, 0.2f}, 1.0f)->GetComponent<Rigidbody>();
    StepFor(0.1f);
    // Hand and Later are counted, the spare is not. The blade still belongs to the hand, and no
    // Bullet body exists for the spare yet.
    EXPECT_EQ(World().bodyCount(), 2);
    EXPECT_EQ(bladeCollider->attachedRigidbody(), hand->GetComponent<Rigidbody>());
    EXPECT_EQ(spare->bulletBody(), nullptr);

    sword->AttachComponent(std::move(ahead));
    // Joining twice must count once, or the world would hold four bodies instead of three.
    spare->JoinWorld();
    spare->JoinWorld();
    StepFor(0.1f);
    EXPECT_EQ(World().bodyCount(), 3);
    // The serial reflects the moment of joining, not of construction, so the spare comes after
    // Later.
    EXPECT_GT(spare->serial(), later->serial());
    EXPECT_EQ(bladeCollider->attachedRigidbody(), spare);
    EXPECT_EQ(hand->GetComponent<Rigidbody>()->attachedColliders().size(), 1u);
    ASSERT_NE(spare->bulletBody(), nullptr);
}

TEST_F(PhysicsTest, ColliderPairsOfOneBodyReportSeparately) {
    Floor();
    GameObject* body = Box("Body", {0, 0.25f, 0}, {0.5f, 0.5f, 0.5f}, 2.0f);
    // A mass of 0 makes Box leave out the Rigidbody, so the foot is a second collider of the
    // parent's body. Both boxes have their undersides at 0.25 - 0.25 = 0 and touch the floor in
    // the first step.
    GameObject* foot = Box("Foot", {1, 0.25f, 0}, {0.5f, 0.5f, 0.5f}, 0.0f, body->transform());
    auto* rec = body->AddComponent<ContactRecorder>();
    World().Step(0.02f);
    // One begin for each collider pair, though both pairs join the same two objects. The check is
    // fatal because the lines below index both reports.
    ASSERT_EQ(rec->Count(true), 2);
    EXPECT_NE(rec->reports[0].thisCollider, rec->reports[1].thisCollider);
    // The order of the two reports is not relied on, so the foot may be in either one.
    bool footSeen = rec->reports[0].thisCollider == foot->GetComponent<BoxCollider>() ||
                    rec->reports[1].thisCollider == foot->GetComponent<BoxCollider>();
    EXPECT_TRUE(footSeen);
}

// A part hanging from a fixed anchor by a joint.
struct HangingPart {
    GameObject* anchor;
    GameObject* part;
    Joint* joint;
};

// Joins the top of a 0.6 long part to the anchor: the part's centre is at 2.5 and the joint sits
// 0.3 above it, at 2.8. The anchor box ends at 2.9, so the two boxes do not touch and the joint
// alone carries the part.
template <typename J>
HangingPart Hang() {
    GameObject* anchor = PhysicsTest::Box("Anchor", {0, 3, 0}, {0.2f, 0.2f, 0.2f}, 1.0f);
    // A kinematic anchor is not moved by gravity or by the weight hanging on it.
    anchor->GetComponent<Rigidbody>()->SetKinematic(true);
    GameObject* part = PhysicsTest::Box("Part", {0, 2.5f, 0}, {0.1f, 0.6f, 0.1f}, 1.0f);
    J* joint = part->AddComponent<J>();
    joint->connectedBody = anchor->GetComponent<Rigidbody>();
    joint->anchor = {0, 0.3f, 0};
    return {anchor, part, joint};
}

TEST_F(PhysicsTest, CutJointBreaksAtTheNextStepAndThePartFalls) {
    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE(kind == 0 ? "hinge" : "configurable");
        // Both joint kinds run the same checks, each in an empty scene with a new world, so the
        // second is not disturbed by the first one's bodies.
        SceneManager::Reset();
        PhysicsWorld::ResetCurrent();
        HangingPart h = kind == 0 ? Hang<HingeJoint>() : Hang<ConfigurableJoint>();
        StepFor(1.0f);
        EXPECT_NEAR(h.part->transform()->position().y, 2.5f, 0.02f);  // held up
        // The joint is destroyed during the step, so the test asks a Ref, which turns false then,
        // where a raw pointer would dangle.
        Ref<Joint> joint(h.joint);
        // With both limits at 0, the part's own weight is enough to break the joint.
        joint->SetBreakForce(0.0f);
        joint->SetBreakTorque(0.0f);
        World().Step(0.02f);
        EXPECT_FALSE(joint);  // broken and gone
        EXPECT_EQ(h.part->GetComponent<Joint>(), nullptr);
        StepFor(0.5f);
        // Half a second of fall is about 1.23, which takes the part from 2.5 to about 1.27.
        EXPECT_LT(h.part->transform()->position().y, 1.5f);
        EXPECT_NEAR(h.anchor->transform()->position().y, 3.0f, 1e-4f);
    }
}

TEST_F(PhysicsTest, JointBreaksUnderALoadAboveItsBreakForce) {
    HangingPart strong = Hang<ConfigurableJoint>();
    strong.joint->SetBreakForce(1000.0f);
    StepFor(0.5f);
    EXPECT_TRUE(Ref<Joint>(strong.joint));
    // A 1 kg part hanging from a joint that holds 5 N is fine; 200 N of pull breaks it.
    strong.joint->SetBreakForce(50.0f);
    // The 1 kg part alone weighs 9.81 N, well under the limit of 50. The extra pull brings the
    // load to about 210 N, and the joint gives way in the same step.
    strong.part->GetComponent<Rigidbody>()->AddForce({0, -200, 0});
    Ref<Joint> joint(strong.joint);
    World().Step(0.02f);
    EXPECT_FALSE(joint);
}

// Pushes a hinge steadily against its stop for 50 steps. Spin, torque and hinge axis all lie along
// z, so the whole push goes into the joint's free direction.
TEST_F(PhysicsTest, HingeKeepsItsLimits) {
    HangingPart h = Hang<HingeJoint>();
    auto* hinge = static_cast<HingeJoint*>(h.joint);
    // Axis and limits are set before the first step, while the joint has not yet been simulated.
    hinge->axis = {0, 0, 1};
    hinge->minAngle = -10;
    hinge->maxAngle = 10;
    h.part->GetComponent<Rigidbody>()->SetAngularVelocity({0, 0, 5});
    for (int i = 0; i < 50; ++i) {
        h.part->GetComponent<Rigidbody>()->AddTorque({0, 0, 20}, ForceMode::Acceleration);
        World().Step(0.02f);
    }
    float angle = Quat::Angle(Quat::Identity(), h.part->transform()->rotation());
    // The stop may give by up to 4 degrees under the push. The lower bound shows that the hinge
    // did turn and was not simply locked.
    EXPECT_LT(angle, 14.0f);
    EXPECT_GT(angle, 6.0f);
}

TEST_F(PhysicsTest, RaycastAllReturnsEveryHitNearestFirst) {
    Floor();
    GameObject* upper = Box("Upper", {0, 3, 0}, {1, 0.2f, 1}, 1.0f);
    GameObject* lower = Box("Lower", {0, 1.5f, 0}, {1, 0.2f, 1}, 0.0f);
    // Kinematic, so that the step before the raycast does not let it fall and change the
    // distances.
    for (GameObject* o : {upper})
        o->GetComponent<Rigidbody>()->SetKinematic(true);
    Box("Aside", {5, 2, 0}, {1, 1, 1}, 0.0f);
    World().Step(0.02f);
    std::vector<RaycastHit> hits;
    // The direction has length 2 on purpose: distances still come out in world units. From y = 5
    // the tops at 3.1, 1.6 and 0 are 1.9, 3.4 and 5.0 away, and the box standing at x = 5 is
    // missed.
    int n = Physics::RaycastAll({0, 5, 0}, {0, -2, 0}, 10.0f, hits);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(hits[0].collider, upper->GetComponent<BoxCollider>());
    EXPECT_EQ(hits[0].rigidbody, upper->GetComponent<Rigidbody>());
    EXPECT_NEAR(hits[0].distance, 1.9f, 1e-3f);
    EXPECT_NEAR(hits[0].point.y, 3.1f, 1e-3f);
    EXPECT_NEAR(hits[0].normal.y, 1.0f, 1e-3f);
    EXPECT_EQ(hits[1].collider, lower->GetComponent<BoxCollider>());
    EXPECT_EQ(hits[1].rigidbody, nullptr);
    EXPECT_NEAR(hits[1].distance, 3.4f, 1e-3f);
    EXPECT_NEAR(hits[2].distance, 5.0f, 1e-3f);

    EXPECT_EQ(Physics::RaycastAll({0, 5, 0}, {0, -1, 0}, 2.5f, hits), 1);  // stops at the distance
    EXPECT_EQ(Physics::RaycastAll({0, 5, 0}, {0, 1, 0}, 100.0f, hits), 0);
    // A zero direction is accepted and hits nothing.
    EXPECT_EQ(Physics::RaycastAll({0, 5, 0}, {0, 0, 0}, 100.0f, hits), 0);
}

TEST_F(PhysicsTest, RaycastNamesTheChildColliderOfACompoundBody) {
    GameObject* body = Box("Body", {0, 2, 0}, {0.2f, 0.2f, 0.2f}, 1.0f);
    body->GetComponent<Rigidbody>()->SetKinematic(true);
    GameObject* child = Box("Child", {2, 2, 0}, {0.2f, 0.2f, 0.2f}, 0.0f, body->transform());
    World().Step(0.02f);
    // At x = 2 the ray passes the parent's box and meets only the child's. The hit names the
    // child's collider but the parent's body, since the child has none.
    std::vector<RaycastHit> hits = Physics::RaycastAll({2, 5, 0}, {0, -1, 0}, 10.0f);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].collider, child->GetComponent<BoxCollider>());
    EXPECT_EQ(hits[0].rigidbody, body->GetComponent<Rigidbody>());
}

TEST_F(PhysicsTest, RaycastReportsAStaticPlaneOnce) {
    // A floor made of one collider crossed by a ray that grazes two of its faces' triangles.
    Floor();
    std::vector<RaycastHit> hits = Physics::RaycastAll({0.0f, 1.0f, 0.0f}, {0, -1, 0}, 5.0f);
    ASSERT_EQ(hits.size(), 1u);
}

// A thin blade moving at speed through a 0.2-thick part must report a contact.
struct SweepCase {
    const char* name;
    bool partIsBody;
    Vec3 partSize;
};

class BladeSweepTest : public PhysicsTest, public ::testing::WithParamInterface<SweepCase> {};

TEST_P(BladeSweepTest, FastBladeReportsContact) {
    const SweepCase& c = GetParam();
    GameObject* part = Box("Part", {0, 2, 0}, c.partSize, c.partIsBody ? 3.0f : 0.0f);
    if (c.partIsBody)
        part->GetComponent<Rigidbody>()->SetUseGravity(false);
    // At 20 units/s the blade moves 0.4 per step, twice the part's thickness. Its centre goes from
    // -0.2 to 0.2 in one step, clear of a part reaching from -0.1 to 0.1 at both ends, so a check
    // of the end positions alone would miss it.
    GameObject* blade = Box("Blade", {-1.0f, 2, 0}, {0.03f, 0.9f, 0.01f}, 1.0f);
    auto* rb = blade->GetComponent<Rigidbody>();
    rb->SetUseGravity(false);
    // Continuous detection is what this test relies on to find the crossing between two steps.
    rb->SetContinuous(true);
    auto* rec = blade->AddComponent<ContactRecorder>();
    // Start at several phases within a step so the part is crossed at every point of the step.
    World().Step(0.02f);
    rb->SetVelocity({20, 0, 0});
    for (int i = 0; i < 10 && rec->reports.empty(); ++i)
        World().Step(0.02f);
    EXPECT_FALSE(rec->reports.empty());
}

TEST_P(BladeSweepTest, FastBladeReportsContactAtEveryPhase) {
    const SweepCase& c = GetParam();
    // Eight starts 0.05 apart span 0.4, exactly one step of travel, so the part is met at evenly
    // spread moments within the step.
    for (int phase = 0; phase < 8; ++phase) {
        SCOPED_TRACE(phase);
        SceneManager::Reset();
        PhysicsWorld::ResetCurrent();
        GameObject* part = Box("Part", {0, 2, 0}, c.partSize, c.partIsBody ? 3.0f : 0.0f);
        if (c.partIsBody)
            part->GetComponent<Rigidbody>()->SetUseGravity(false);
        GameObject* blade =
            Box("Blade", {-1.0f - 0.05f * static_cast<float>(phase), 2, 0}, {0.03f, 0.9f, 0.01f}, 1.0f);
        auto* rb = blade->GetComponent<Rigidbody>();
        rb->SetUseGravity(false);
        rb->SetContinuous(true);
        // The speed is set before the first step, so no step is spent at rest and the start
        // position alone decides the phase.
        rb->SetVelocity({20, 0, 0});
        auto* rec = blade->AddComponent<ContactRecorder>();
        for (int i = 0; i < 12 && rec->reports.empty(); ++i)
            World().Step(0.02f);
        EXPECT_FALSE(rec->reports.empty());
    }
}

// The last argument names each run after its case. GoogleTest needs these names to be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Parts, BladeSweepTest,
                         ::testing::Values(SweepCase{"StaticPart", false, {0.2f, 0.5f, 0.5f}},
                                           SweepCase{"BodyPart", true, {0.2f, 0.5f, 0.5f}},
                                           SweepCase{"OtherBlade", true, {0.02f, 0.9f, 0.03f}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, DestroyedBodyLeavesTheWorldAndItsCollidersBecomeStatic) {
    GameObject* o = Box("Box", {0, 2, 0}, {1, 1, 1}, 1.0f);
    World().Step(0.02f);
    // Destroys the component, not the object. The collider stays and is still hit, now without a
    // body.
    GameObject::Destroy(o->GetComponent<Rigidbody>());
    World().Step(0.02f);
    std::vector<RaycastHit> hits = Physics::RaycastAll({0, 5, 0}, {0, -1, 0}, 10.0f);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].rigidbody, nullptr);
    GameObject::Destroy(o);
    World().Step(0.02f);
    // The object is gone from raycasts after one step, before the destroyed objects are flushed.
    // The step after the flush checks that the world no longer needs them.
    EXPECT_EQ(Physics::RaycastAll({0, 5, 0}, {0, -1, 0}, 10.0f).size(), 0u);
    SceneManager::FlushDestroyed();
    World().Step(0.02f);
}

TEST_F(PhysicsTest, CapsuleRestsOnItsCap) {
    Floor();
    GameObject* o = GameObject::Create("Capsule");
    o->transform()->SetPosition({0, 1.0f, 0});
    auto* cap = o->AddComponent<CapsuleCollider>();
    cap->radius = 0.1f;
    // The height includes both caps: the capsule rests with its centre at 0.5. If the caps came on
    // top, it would be 0.6.
    cap->height = 1.0f;
    o->AddComponent<Rigidbody>();
    o->GetComponent<Rigidbody>()->SetKinematic(false);
    StepFor(0.6f);
    EXPECT_NEAR(o->transform()->position().y, 0.5f, 0.03f);
}

}  // namespace

namespace {

// A hand swinging a 1 m blade with its tip at 20 units/s (the blade is part of the hand's body, as a held
// sword is) must report the 0.2-thick part it cuts through, wherever the part stands along the blade.
TEST_F(PhysicsTest, SwungBladeReportsThePartItCrosses) {
    for (float along : {0.25f, 0.6f, 0.95f}) {
        SCOPED_TRACE(along);
        SceneManager::Reset();
        PhysicsWorld::ResetCurrent();
        GameObject* hand = Box("Hand", {0, 2, 0}, {0.08f, 0.1f, 0.08f}, 1.0f);
        auto* rb = hand->GetComponent<Rigidbody>();
        rb->SetUseGravity(false);
        rb->SetAngularDrag(0.0f);
        rb->SetContinuous(true);
        // The spin asked for below is at least 20 rad/s, so the limit is raised well out of its
        // way.
        rb->SetMaxAngularVelocity(100.0f);
        // No mass, so no body of its own. It reaches from z = 0.1 to z = 1.0 and shifts the hand's
        // centre of mass forward, which the step below brings into effect.
        GameObject* blade = Box("Blade", {0, 2, 0.55f}, {0.02f, 0.05f, 0.9f}, 0.0f, hand->transform());
        auto* rec = hand->AddComponent<ContactRecorder>();
        World().Step(0.02f);
        // The free body spins about its centre of mass; the part stands a quarter turn ahead, `along` of the
        // way from the centre of mass to the tip, thin across the blade's path.
        Vec3 com = rb->worldCenterOfMass();
        float tipRadius = 1.0f - com.z;  // the tip is 1 ahead of the hand, which stands at z = 0
        GameObject* part = Box("Part", com + Vec3{tipRadius * along, 0, 0}, {0.1f, 0.5f, 0.2f}, 0.0f);
        // Dividing by the radius gives the tip 20 units/s wherever the centre of mass lies. A
        // positive turn about y carries the blade from +z toward +x, where the part stands.
        rb->SetAngularVelocity({0, 20.0f / tipRadius, 0});
        for (int i = 0; i < 10 && rec->reports.empty(); ++i)
            World().Step(0.02f);
        ASSERT_FALSE(rec->reports.empty());
        EXPECT_EQ(rec->reports[0].thisCollider, blade->GetComponent<BoxCollider>());
        EXPECT_EQ(rec->reports[0].otherCollider, part->GetComponent<BoxCollider>());
    }
}

}  // namespace
