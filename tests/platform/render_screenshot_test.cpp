#include <gtest/gtest.h>

#include "support/Screenshot.h"

#include <cmath>
#include <string>

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/render/Camera.h"

namespace {

// The game binary drawing the scene in tests/platform/render_assets offscreen; its screenshot, loaded.
class RenderScreenshotTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        shot_.Take(std::string(STROKEBLADE_SOURCE_DIR) + "/tests/platform/render_assets", 10, "render");
    }
    static void TearDownTestSuite() { shot_.Release(); }
    void SetUp() override {
        ASSERT_EQ(shot_.exitCode, 0) << shot_.Report();
        ASSERT_NE(shot_.pixels, nullptr) << "no screenshot:\n" << shot_.Report();
        // The same view as the scene's camera, to find where things must appear.
        SceneManager::Reset();
        Screen::Set(shot_.width, shot_.height, 160.0f);
        GameObject* o = GameObject::Create("Camera");
        o->transform()->SetPosition({0, 1, -10});
        camera_ = o->AddComponent<Camera>();
        camera_->fieldOfView = 40.0f;
    }
    void TearDown() override {
        SceneManager::Reset();
        Screen::Set(540, 960, 160.0f);
    }

    // The pixel at screen point (x, y), counted from the bottom left.
    static Rgb At(float x, float y) { return shot_.At(static_cast<int>(x), static_cast<int>(y)); }
    Rgb AtWorld(const Vec3& p) const {
        Vec3 s = camera_->WorldToScreenPoint(p);
        return At(s.x, s.y);
    }

    static inline Screenshot shot_;
    Camera* camera_ = nullptr;
};

// Lit colours are the material colour times one brightness: same hue, any reasonable strength (ambient plus
// direct light may exceed the albedo).
void ExpectShadeOf(const Rgb& px, const Rgb& albedo, const char* what) {
    float k = (px.r * albedo.r + px.g * albedo.g + px.b * albedo.b) /
              (albedo.r * albedo.r + albedo.g * albedo.g + albedo.b * albedo.b);
    EXPECT_GT(k, 0.5f) << what;
    EXPECT_LT(k, 1.6f) << what;
    EXPECT_NEAR(px.r, albedo.r * k, 0.06f) << what;
    EXPECT_NEAR(px.g, albedo.g * k, 0.06f) << what;
    EXPECT_NEAR(px.b, albedo.b * k, 0.06f) << what;
}

void ExpectColor(const Rgb& px, const Rgb& c, float tol, const char* what) {
    EXPECT_NEAR(px.r, c.r, tol) << what;
    EXPECT_NEAR(px.g, c.g, tol) << what;
    EXPECT_NEAR(px.b, c.b, tol) << what;
}

TEST_F(RenderScreenshotTest, FrameHasTheWindowSize) {
    EXPECT_EQ(shot_.width, 540);
    EXPECT_EQ(shot_.height, 960);
}

TEST_F(RenderScreenshotTest, LitBoxShowsItsMaterialColourWhereTheCameraProjectsIt) {
    // The face toward the camera, at several points inside its outline.
    for (const Vec3& p : {Vec3{0, 1, -1}, Vec3{-0.7f, 0.4f, -1}, Vec3{0.7f, 1.7f, -1}}) {
        ExpectShadeOf(AtWorld(p), {0.9f, 0.15f, 0.1f}, "red box");
    }
    // Just outside its left and right edges there is no red.
    for (const Vec3& p : {Vec3{-1.15f, 1.5f, -1}, Vec3{1.15f, 1.5f, -1}}) {
        Rgb px = AtWorld(p);
        EXPECT_LT(px.r - px.b, 0.2f);
    }
}

TEST_F(RenderScreenshotTest, BackgroundFloorAndShadowFillTheRest) {
    const Rgb background{0.1f, 0.2f, 0.3f};
    ExpectColor(At(10, static_cast<float>(shot_.height) - 10), background, 0.01f, "top left");
    ExpectColor(At(static_cast<float>(shot_.width) - 10, static_cast<float>(shot_.height) - 10), background,
                0.01f, "top right");
    // The floor near the bottom of the screen, lit from above: a neutral grey.
    Rgb floor = At(static_cast<float>(shot_.width) * 0.5f, 20);
    ExpectShadeOf(floor, {0.5f, 0.5f, 0.5f}, "floor");
    // The light comes from the front left and above: the box's shadow falls on the floor behind its right
    // side.
    Rgb open = AtWorld({-1.6f, 0, -2});
    Rgb shadowed = AtWorld({1.45f, 0, 1.2f});
    ExpectShadeOf(shadowed, {0.5f, 0.5f, 0.5f}, "floor in shadow");
    EXPECT_LT(shadowed.g, open.g * 0.75f);
}

TEST_F(RenderScreenshotTest, EmissiveBoxGlowsAndLineIsDrawn) {
    Rgb core = AtWorld({1.2f, 3.4f, -0.4f});
    EXPECT_GT(core.b, 0.95f);
    EXPECT_GT(core.b, core.r + 0.3f);
    // The halo lifts the background just beyond the box's edge.
    Vec3 edge = camera_->WorldToScreenPoint({1.6f, 3.4f, -0.4f});
    Rgb beyond = At(edge.x + 2.0f, edge.y);
    Rgb far = At(edge.x + 40.0f, edge.y);
    EXPECT_GT(beyond.b, far.b + 0.03f);
    ExpectColor(far, {0.1f, 0.2f, 0.3f}, 0.01f, "beside the glow");
    ExpectColor(AtWorld({-1.2f, 3.6f, 0}), {0.1f, 0.9f, 0.2f}, 0.02f, "line");
}

}  // namespace
