#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fighters/Level.h"
#include "fighters/Player.h"
#include "locus/LocusDrawer.h"
#include "platform/GameObject.h"
#include "platform/Quat.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"

// Two fighters facing each other along x with a box body part each, a camera at (0, 1, -10) looking +z and a
// locus drawer with both lines. The fighters are turned 45 degrees toward +z so their blades reach behind
// the drawing plane.
class LocusTest : public ::testing::Test {
public:
    // Body boxes: 0.4 wide, 1 high, 0.6 deep (front z = -0.3, back z = 0.3), centred at y = 1.2.
    static constexpr float kFrontZ = -0.3f;
    static constexpr float kBackZ = 0.3f;
    static constexpr float kBodyY = 1.2f;
    static constexpr float kHeroX = -1.2f;
    static constexpr float kEnemyX = 1.2f;

protected:
    void SetUp() override {
        SceneManager::Reset();
        PhysicsWorld::ResetCurrent();
        Screen::Set(540, 960, 160.0f);
        GameObject* cam = GameObject::Create("Camera");
        cam->transform()->SetPosition({0, 1, -10});
        camera = cam->AddComponent<Camera>();
        hero = MakeFighter("Hero", kHeroX, 45.0f);
        enemy = MakeFighter("Enemy", kEnemyX, -45.0f);
        hero->playable = true;

        GameObject* locus = GameObject::Create("Locus");
        drawer = locus->AddComponent<LocusDrawer>();
        heroLine = GameObject::Create("HeroLine", locus->transform())->AddComponent<LineRenderer>();
        enemyLine = GameObject::Create("EnemyLine", locus->transform())->AddComponent<LineRenderer>();
        drawer->SetRenderers(heroLine, enemyLine);
        drawer->ManualStart(settings);
    }
    void TearDown() override {
        SceneManager::Reset();
        PhysicsWorld::ResetCurrent();
    }

    Player* MakeFighter(const char* name, float x, float yaw) {
        GameObject* root = GameObject::Create(name);
        root->transform()->SetPosition({x, 0, 0});
        root->transform()->SetRotation(Quat::Euler(0, yaw, 0));
        Player* player = root->AddComponent<Player>();
        GameObject* body = GameObject::Create(std::string(name) + "Body", root->transform());
        body->transform()->SetPosition({x, kBodyY, 0});
        body->transform()->SetRotation(Quat::Identity());
        body->AddComponent<BoxCollider>()->size = {0.4f, 1.0f, 0.6f};
        Rigidbody* rb = body->AddComponent<Rigidbody>();
        rb->SetKinematic(true);
        rb->SetUseGravity(false);
        player->SetSwordObject(GameObject::Create(std::string(name) + "Sword", root->transform()));
        return player;
    }

    Vec2 ScreenOf(const Vec3& world) const {
        Vec3 s = camera->WorldToScreenPoint(world);
        return {s.x, s.y};
    }
    // Draws the stroke through the drawing-plane points, as the pointer would.
    void DrawStroke(const std::vector<Vec3>& points) {
        for (const Vec3& p : points)
            drawer->AddSample(camera, ScreenOf(p));
    }

    // A level whose enemy stroke has been read (a started level holds the points of its stored text).
    Level* MakeLevel(const std::vector<Vec3>& enemyStroke) {
        GameObject* obj = GameObject::Create("Duel");
        Level* level = obj->AddComponent<Level>();
        level->SetEnemyLocusPoints(enemyStroke);
        return level;
    }
    void StartLevel(const std::vector<Vec3>& enemyStroke) {
        drawer->OnLevelStart(MakeLevel(enemyStroke), camera, enemy, nullptr, nullptr);
    }

    // The 3D locus of a stroke for a fighter, as the curve construction computes it.
    std::vector<Vec3> LocusOf(const std::vector<Vec3>& stroke, const Player& fighter) {
        std::vector<LocusDrawer::Sample> samples;
        samples.push_back(drawer->MakeSwordStartSample(*camera, stroke.front(), fighter));
        for (size_t i = 1; i < stroke.size(); ++i)
            samples.push_back(drawer->MakeLocusSample(stroke[i], *camera, fighter));
        return drawer->Make3dLocus(*camera, samples, fighter.ToRight());
    }

    // Distance from the camera along the view ray to a point on it.
    float Depth(const Vec3& p) const { return Vec3::Distance(p, camera->transform()->position()); }

    LocusDrawer::Settings settings;
    Camera* camera = nullptr;
    Player* hero = nullptr;
    Player* enemy = nullptr;
    LocusDrawer* drawer = nullptr;
    LineRenderer* heroLine = nullptr;
    LineRenderer* enemyLine = nullptr;
};

inline void ExpectNear(const Vec3& actual, const Vec3& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}
