/*
 * Checks how transforms combine along a parent chain, how components are found, and what becomes
 * of objects on reparenting, deactivation and destruction. Objects come from GameObject::Create
 * and belong to the static scene, so tests use plain pointers without deleting them and the
 * fixture resets the scene around each test. Destruction has two stages: Destroy makes references
 * and lookups read as none at once, and FlushDestroyed clears the objects out later. Rotation
 * maths is tested on its own at the end.
 */
#include <gtest/gtest.h>

#include "support/VecExpect.h"

#include <cmath>
#include <string>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Scene.h"

namespace {

// Counts OnDestroy calls in a variable of the test, which can still be read when the component is
// gone. Without a pointer nothing is counted.
struct Marker : Component {
    int* destroyed = nullptr;
    void OnDestroy() override {
        if (destroyed)
            ++*destroyed;
    }
};

class SceneGraphTest : public ::testing::Test {
protected:
    void SetUp() override { SceneManager::Reset(); }
    void TearDown() override { SceneManager::Reset(); }
};

TEST_F(SceneGraphTest, WorldPoseComposesScaleRotationAndTranslation) {
    GameObject* parent = GameObject::Create("parent");
    parent->transform()->SetLocalPosition({1, 2, 3});
    parent->transform()->SetLocalRotation(Quat::AngleAxis(90, Vec3::Up()));
    parent->transform()->SetLocalScale({2, 2, 2});
    GameObject* child = GameObject::Create("child", parent->transform());
    // Traced: (1, 0, 0) scaled by 2 is (2, 0, 0), turned it is (0, 0, -2), and moved by (1, 2, 3)
    // it ends at (1, 2, 1).
    child->transform()->SetLocalPosition({1, 0, 0});
    // +x rotated 90 degrees about y is -z, scaled by 2.
    ExpectNear(child->transform()->position(), {1, 2, 1});
    ExpectNear(child->transform()->InverseTransformPoint(child->transform()->position()), {0, 0, 0});
    ExpectNear(parent->transform()->InverseTransformPoint({1, 2, 1}), {1, 0, 0});
    // Takes a world position, so the local one has to be worked back through the parent's offset,
    // turn and scale.
    child->transform()->SetPosition({5, 5, 5});
    ExpectNear(child->transform()->position(), {5, 5, 5});
}

// Plain containers (no offset, turn or scale) between posed objects leave every world value exactly as the
// same chain without them: the walks skip their steps, and must skip only what does nothing.
TEST_F(SceneGraphTest, PlainContainersChangeNoWorldValue) {
    auto pose = [](GameObject* o, Vec3 p, Quat q, Vec3 s) {
        o->transform()->SetLocalPosition(p);
        o->transform()->SetLocalRotation(q);
        o->transform()->SetLocalScale(s);
    };
    const Quat turnA = Quat::AngleAxis(37, Vec3{1, 2, 3}.Normalized());
    const Quat turnB = Quat::AngleAxis(-71, Vec3{0.3f, -1, 0.2f}.Normalized());
    GameObject* bareTop = GameObject::Create("bareTop");
    pose(bareTop, {0.7f, -1.3f, 2.1f}, turnA, {1.5f, 1.5f, 1.5f});
    GameObject* bareLeaf = GameObject::Create("bareLeaf", bareTop->transform());
    pose(bareLeaf, {0.2f, 0.9f, -0.4f}, turnB, {1, 1, 1});

    // This chain splits the bare leaf's pose over two objects, moved for the offset and leaf for
    // the turn, and adds identity containers. Both chains must come to the same world pose.
    GameObject* root = GameObject::Create("root");  // identity
    GameObject* top = GameObject::Create("top", root->transform());
    pose(top, {0.7f, -1.3f, 2.1f}, turnA, {1.5f, 1.5f, 1.5f});
    GameObject* plain = GameObject::Create("plain", top->transform());  // identity
    GameObject* moved = GameObject::Create("moved", plain->transform());
    pose(moved, {0.2f, 0.9f, -0.4f}, Quat::Identity(), {1, 1, 1});  // translation only
    GameObject* leaf = GameObject::Create("leaf", moved->transform());
    pose(leaf, {0, 0, 0}, turnB, {1, 1, 1});  // turn only

    const Transform* bare = bareLeaf->transform();
    const Transform* nested = leaf->transform();
    const Vec3 p{0.31f, -0.77f, 1.9f};
    EXPECT_EQ(nested->position(), bare->position());
    EXPECT_EQ(nested->rotation(), bare->rotation());
    EXPECT_EQ(nested->TransformPoint(p), bare->TransformPoint(p));
    // An independent reference: the inner pose first, then the outer scale, turn and offset. Its
    // operations may round differently from the transform's, so it is compared with a tolerance,
    // while the two chains are compared exactly.
    const Vec3 byHand = Vec3{0.7f, -1.3f, 2.1f} + turnA * ((Vec3{0.2f, 0.9f, -0.4f} + turnB * p) * 1.5f);
    ExpectNear(nested->TransformPoint(p), byHand);
    EXPECT_EQ(nested->InverseTransformPoint(p), bare->InverseTransformPoint(p));
    EXPECT_EQ(nested->TransformVector(p), bare->TransformVector(p));
    EXPECT_EQ(nested->InverseTransformVector(p), bare->InverseTransformVector(p));
    ExpectNear(nested->InverseTransformPoint(nested->TransformPoint(p)), p);
}

namespace {
struct Listener {
    virtual ~Listener() = default;
    virtual int Heard() const = 0;
};
struct Plain : Component {};
// Listener is a second base: a cast to it moves the pointer.
struct Loud : Component, Listener {
    int value = 0;
    int Heard() const override { return value; }
};
}  // namespace

TEST_F(SceneGraphTest, ComponentLookupsFindEachObjectsOwnComponentThroughEveryBase) {
    std::vector<Loud*> louds;
    for (int i = 0; i < 3; ++i) {
        GameObject* o = GameObject::Create("o" + std::to_string(i));
        o->AddComponent<Plain>();
        louds.push_back(o->AddComponent<Loud>());
        // Different values (10, 11, 12) show that a lookup returns this object's own component and
        // not that of an earlier one.
        louds.back()->value = 10 + i;
        EXPECT_EQ(ComponentCast<Listener>(o->GetComponent<Plain>()), nullptr);
        EXPECT_EQ(o->GetComponent<Loud>(), louds.back());
        Listener* l = ComponentCast<Listener>(louds.back());
        ASSERT_NE(l, nullptr);
        // static_cast applies the offset of the second base, which makes it the reference here.
        // Reusing the component's address unchanged would point at the wrong part of the object.
        EXPECT_EQ(l, static_cast<Listener*>(louds.back()));
        EXPECT_EQ(l->Heard(), 10 + i);
    }
    EXPECT_EQ(ComponentCast<Listener>(static_cast<Component*>(nullptr)), nullptr);
    GameObject* quiet = GameObject::Create("quiet");
    quiet->AddComponent<Plain>();
    EXPECT_EQ(quiet->GetComponent<Loud>(), nullptr);
}

TEST_F(SceneGraphTest, ReparentingKeepsTheWorldPoseAndMovesOwnership) {
    GameObject* a = GameObject::Create("a");
    a->transform()->SetLocalPosition({3, 0, 0});
    GameObject* b = GameObject::Create("b");
    b->transform()->SetLocalPosition({0, 4, 0});
    // With true the world position stays and the local one is worked out anew: (0, 4, 0) less the
    // parent's (3, 0, 0) is (-3, 4, 0).
    b->SetParent(a->transform(), true);
    ExpectNear(b->transform()->position(), {0, 4, 0});
    ExpectNear(b->transform()->localPosition(), {-3, 4, 0});
    EXPECT_EQ(a->transform()->Find("b"), b->transform());
    std::vector<GameObject*> roots;
    SceneManager::ActiveScene()->GetRootGameObjects(roots);
    // Once it has a parent, b is no longer a root, so only a is left in the list.
    EXPECT_EQ(roots.size(), 1u);
    // Destroying the old parent takes the child with it.
    Ref<GameObject> rb = b;
    GameObject::Destroy(a);
    EXPECT_FALSE(rb);
}

TEST_F(SceneGraphTest, DestroyedObjectsReadAsNoneAtOnceAndAreFreedAtFrameEnd) {
    GameObject* root = GameObject::Create("root");
    GameObject* child = GameObject::Create("child", root->transform());
    int destroyed = 0;
    Marker* m = child->AddComponent<Marker>();
    m->destroyed = &destroyed;
    Ref<GameObject> childRef = child;
    Ref<Marker> markerRef = m;
    EXPECT_EQ(root->GetComponentInChildren<Marker>(), m);
    GameObject::Destroy(child);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(markerRef);
    // OnDestroy has already run inside Destroy, not at the later flush.
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(root->GetComponentInChildren<Marker>(), nullptr);
    EXPECT_EQ(root->transform()->Find("child"), nullptr);
    // The raw pointer may still be passed because the object's memory is kept until
    // FlushDestroyed.
    GameObject::Destroy(child);  // twice is harmless
    EXPECT_EQ(destroyed, 1);
    SceneManager::FlushDestroyed();
    EXPECT_EQ(root->transform()->childCount(), 0);
}

TEST_F(SceneGraphTest, InactiveParentHidesChildrenFromLookupsUnlessAsked) {
    GameObject* root = GameObject::Create("root");
    GameObject* child = GameObject::Create("child", root->transform());
    child->AddComponent<Marker>();
    child->SetActive(false);
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_EQ(root->GetComponentInChildren<Marker>(), nullptr);
    EXPECT_NE(root->GetComponentInChildren<Marker>(true), nullptr);
    child->SetActive(true);
    // The child's own flag is on again, but activeInHierarchy also needs its parent to be active.
    root->SetActive(false);
    EXPECT_FALSE(child->activeInHierarchy());
}

TEST_F(SceneGraphTest, LookAtTurnsForwardTowardTheTarget) {
    GameObject* cam = GameObject::Create("cam");
    cam->transform()->SetPosition({0, 1, -10});
    // Forward is the local +z axis. From (0, 1, -10) the first target lies straight along +z and
    // the second, (10, 1, -10), along +x.
    cam->transform()->LookAt({0, 1, 0});
    ExpectNear(cam->transform()->forward(), {0, 0, 1});
    cam->transform()->LookAt({10, 1, -10});
    ExpectNear(cam->transform()->forward(), {1, 0, 0});
    ExpectNear(cam->transform()->up(), {0, 1, 0});
}

TEST(QuatTest, RotationsComposeAndInvert) {
    Quat a = Quat::AngleAxis(30, {0, 0, 1});
    Quat b = Quat::AngleAxis(60, {0, 0, 1});
    Vec3 v = (a * b) * Vec3{1, 0, 0};
    // 30 and 60 degrees about z add up to 90, which takes +x to +y.
    ExpectNear(v, {0, 1, 0});
    ExpectNear(a.Inverse() * (a * Vec3{1, 2, 3}), {1, 2, 3});
    Quat f = Quat::FromToRotation({1, 0, 0}, {0, 0, -1});
    ExpectNear(f * Vec3{1, 0, 0}, {0, 0, -1});
    // Opposite vectors have a zero cross product and so give no rotation axis. Any perpendicular
    // axis will do, hence only the turned vector is checked.
    Quat opposite = Quat::FromToRotation({1, 0, 0}, {-1, 0, 0});
    ExpectNear(opposite * Vec3{1, 0, 0}, {-1, 0, 0});
    Quat half = Quat::Slerp(Quat::Identity(), Quat::AngleAxis(90, {0, 1, 0}), 0.5f);
    EXPECT_NEAR(Quat::Angle(half, Quat::Identity()), 45.0f, 1e-2f);
    // A vector this short normalizes to zero instead of being divided by its tiny length.
    EXPECT_EQ(Vec3(1e-6f, 0, 0).Normalized(), Vec3(0, 0, 0));
}

}  // namespace
