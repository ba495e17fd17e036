#include <gtest/gtest.h>

#include "support/VecExpect.h"

#include <cmath>

#include "platform/GameObject.h"
#include "platform/Scene.h"

namespace {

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
    child->transform()->SetLocalPosition({1, 0, 0});
    // +x rotated 90 degrees about y is -z, scaled by 2.
    ExpectNear(child->transform()->position(), {1, 2, 1});
    ExpectNear(child->transform()->InverseTransformPoint(child->transform()->position()), {0, 0, 0});
    ExpectNear(parent->transform()->InverseTransformPoint({1, 2, 1}), {1, 0, 0});
    child->transform()->SetPosition({5, 5, 5});
    ExpectNear(child->transform()->position(), {5, 5, 5});
}

TEST_F(SceneGraphTest, ReparentingKeepsTheWorldPoseAndMovesOwnership) {
    GameObject* a = GameObject::Create("a");
    a->transform()->SetLocalPosition({3, 0, 0});
    GameObject* b = GameObject::Create("b");
    b->transform()->SetLocalPosition({0, 4, 0});
    b->SetParent(a->transform(), true);
    ExpectNear(b->transform()->position(), {0, 4, 0});
    ExpectNear(b->transform()->localPosition(), {-3, 4, 0});
    EXPECT_EQ(a->transform()->Find("b"), b->transform());
    std::vector<GameObject*> roots;
    SceneManager::ActiveScene()->GetRootGameObjects(roots);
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
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(root->GetComponentInChildren<Marker>(), nullptr);
    EXPECT_EQ(root->transform()->Find("child"), nullptr);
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
    root->SetActive(false);
    EXPECT_FALSE(child->activeInHierarchy());
}

TEST_F(SceneGraphTest, LookAtTurnsForwardTowardTheTarget) {
    GameObject* cam = GameObject::Create("cam");
    cam->transform()->SetPosition({0, 1, -10});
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
    ExpectNear(v, {0, 1, 0});
    ExpectNear(a.Inverse() * (a * Vec3{1, 2, 3}), {1, 2, 3});
    Quat f = Quat::FromToRotation({1, 0, 0}, {0, 0, -1});
    ExpectNear(f * Vec3{1, 0, 0}, {0, 0, -1});
    Quat opposite = Quat::FromToRotation({1, 0, 0}, {-1, 0, 0});
    ExpectNear(opposite * Vec3{1, 0, 0}, {-1, 0, 0});
    Quat half = Quat::Slerp(Quat::Identity(), Quat::AngleAxis(90, {0, 1, 0}), 0.5f);
    EXPECT_NEAR(Quat::Angle(half, Quat::Identity()), 45.0f, 1e-2f);
    EXPECT_EQ(Vec3(1e-6f, 0, 0).Normalized(), Vec3(0, 0, 0));
}

}  // namespace
