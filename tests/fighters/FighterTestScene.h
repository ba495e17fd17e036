#pragma once

#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

#include "fighters/FighterEquipmentComponents.h"
#include "fighters/ISwordOwner.h"
#include "fighters/ISwordTrajectory.h"
#include "fighters/Player.h"
#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/PhysicsComponents.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/MeshRenderer.h"

// Stands in for the trail component of the layer above, which the shipped sword templates name.
struct TrailStandIn : Component, ISwordTrajectory {
    int starts = 0;
    void StartTrail(const MaterialPtr&, Transform*, Transform*) override { ++starts; }
    void UpdateTrail(float, Transform*, Transform*) override {}
    void SetTrailMaterial(const MaterialPtr&) override {}
};

// A fresh scene and physics world with the body and equipment components registered.
class FighterTest : public ::testing::Test {
public:
    void SetUp() override {
        RegisterPhysicsComponents();
        RegisterFighterEquipmentComponents();
        ComponentRegistry::Register<MeshRenderer>("MeshRenderer");
        ComponentRegistry::Register<TrailStandIn>("SwordTrajectory");
        SceneManager::Reset();
        PhysicsWorld::ResetCurrent();
    }
    void TearDown() override {
        SceneManager::Reset();
        PhysicsWorld::ResetCurrent();
    }

    static PhysicsWorld& World() { return PhysicsWorld::Current(); }
    static void StepFor(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / 0.02f + 0.5f); ++i)
            World().Step(0.02f);
    }
    static GameObject* Floor() {
        GameObject* floor = GameObject::Create("Floor");
        floor->transform()->SetPosition({0, -0.5f, 0});
        floor->AddComponent<BoxCollider>()->size = {40, 1, 40};
        return floor;
    }
};

// The fighter class receives sword contacts as an ISwordOwner; the recorder adds that interface itself only
// where the fighter class does not have it.
struct NoExtraBase {};
using SwordOwnerBase = std::conditional_t<std::is_base_of_v<ISwordOwner, Player>, NoExtraBase, ISwordOwner>;

// A fighter that records the sword contacts forwarded to it.
class RecordingFighter : public Player, public SwordOwnerBase {
public:
    int hits = 0;
    int stays = 0;
    void OnSwordHit(const Collision&) override { ++hits; }
    void OnSwordStay(const Collision&) override { ++stays; }
};
