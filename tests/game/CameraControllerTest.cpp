/*
 * Checks how the camera controller frames a set of points and moves the camera there. FitByMove
 * only sets the position and target goals; the camera itself follows through ManualUpdate, which
 * closes part of the gap, or Converge, which closes all of it. Tests that look through the camera
 * therefore converge first.
 */
#include <gtest/gtest.h>

#include "support/VecExpect.h"

#include <cmath>

#include "game/CameraController.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/render/Camera.h"

namespace {

class CameraControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        SceneManager::Reset();
        GameObject* obj = GameObject::Create("Camera");
        obj->transform()->SetPosition({0, 1, -10});
        camera = obj->AddComponent<Camera>();
        camera->fieldOfView = 40.0f;
        camera->SetAspect(0.5f);
        // The field of view is vertical, so half of it, 20 degrees, gives tanY = 0.364; the aspect
        // of 0.5 halves that to tanX = 0.182. A point at distance d is on the screen's edge when
        // it lies d * tanX to the side.
        tanY = std::tan(40.0f * 0.5f * 0.017453292f);
        tanX = tanY * 0.5f;
    }
    void TearDown() override { SceneManager::Reset(); }
    // The goals start from the camera's pose at this moment, so the camera must be placed before
    // the call.
    Oxnar::CameraController Make() { return Oxnar::CameraController(camera, camera->transform(), false); }
    Camera* camera = nullptr;
    float tanX = 0, tanY = 0;
};

TEST_F(CameraControllerTest, StartsOnTheCameraPose) {
    Oxnar::CameraController c = Make();
    ExpectNear(c.PositionGoal, {0, 1, -10});
    ExpectNear(c.TargetGoal, {0, 1, -9});
    EXPECT_FLOAT_EQ(c.FieldOfViewGoal, 40.0f);
    EXPECT_FLOAT_EQ(c.Stiffness, 1.0f);
}

// One point has no spread to fit, so the camera goal lands on the point itself, with the target
// one unit further along forward.
TEST_F(CameraControllerTest, SinglePointBecomesTheGoalWhateverTheMargins) {
    Oxnar::CameraController c = Make();
    c.FitByMove({0, 0, 1}, 0.1f, 0.2f, 0.05f, 0.05f, {{2, 3, 4}});
    ExpectNear(c.PositionGoal, {2, 3, 4});
    ExpectNear(c.TargetGoal, {2, 3, 5});
}

TEST_F(CameraControllerTest, SymmetricPairIsCentredAtTheFittingDistance) {
    Oxnar::CameraController c = Make();
    const float a = 2.0f;
    c.FitByMove({0, 0, 1}, 0, 0, 0, 0, {{-a, 1, 0}, {a, 1, 0}});
    // Half the width over tanX is the distance: 2 / 0.182 puts the camera about 10.99 in front of
    // the points.
    ExpectNear(c.PositionGoal, {0, 1, -a / tanX});
}

TEST_F(CameraControllerTest, WidePointsLetTheHorizontalFitDecideAndMarginsTouchTheEdges) {
    Oxnar::CameraController c = Make();
    // The width needs a distance of 3 / 0.182 = 16.5, the height only 0.75 / 0.364 = 2.1, and the
    // larger one wins.
    std::vector<Vec3> points = {{-3, 0, 0}, {3, 0, 0}, {0, 0.5f, 0}, {0, 1.5f, 0}};
    c.FitByMove({0, 0, 1}, 0, 0, 0, 0, points);
    c.Converge();
    // With zero margins the outermost points sit exactly on the screen edges.
    Vec3 right = camera->WorldToViewportPoint({3, 0, 0});
    Vec3 left = camera->WorldToViewportPoint({-3, 0, 0});
    EXPECT_NEAR(right.x, 1.0f, 1e-4f);
    EXPECT_NEAR(left.x, 0.0f, 1e-4f);
    // The vertical centre still comes from the vertical solution: midway between y = 0 and y = 1.5.
    EXPECT_NEAR(c.PositionGoal.y, 0.75f, 1e-4f);
}

TEST_F(CameraControllerTest, StiffnessFourAtSixtyFramesClosesOneFifteenth) {
    Oxnar::CameraController c = Make();
    c.Stiffness = 4.0f;
    c.PositionGoal = {0, 1, 5};
    c.TargetGoal = {0, 1, 6};
    c.ManualUpdate(1.0f / 60.0f);
    // The step covers Stiffness * dt = 4 / 60 of the gap, linearly: a fifteenth of the 15 units
    // from -10 to 5 moves z to -9.
    EXPECT_NEAR(c.position().z, -10.0f + 15.0f / 15.0f, 1e-4f);
    ExpectNear(camera->transform()->position(), c.position());
}

TEST_F(CameraControllerTest, ConvergeStandsOnTheGoalLookingAtTheTarget) {
    Oxnar::CameraController c = Make();
    c.FitByMove({1, -1, 1}, 0.1f, 0.2f, 0.05f, 0.05f, {{-1, 0, 0}, {1, 2, 0}});
    c.Converge();
    ExpectNear(camera->transform()->position(), c.PositionGoal);
    ExpectNear(camera->transform()->forward(), (c.TargetGoal - c.PositionGoal).Normalized());
}

TEST_F(CameraControllerTest, NoPointsKeepsThePlaceAndLooksAlongForward) {
    Oxnar::CameraController c = Make();
    c.FitByMove({1, 0, 0}, 0.1f, 0.2f, 0.05f, 0.05f, {});
    ExpectNear(c.PositionGoal, {0, 1, -10});
    ExpectNear(c.TargetGoal, {1, 1, -10});
}

}  // namespace
