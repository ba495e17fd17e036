/*
 * Checks the camera's conversions between world, viewport, screen and ray against worked values
 * and against each other, then which camera Main picks and how templates fill in render
 * components. Screen size and scene are shared state, so the fixture sets both before and after
 * each test. Tests place their cameras with MakeCamera, and one that resets the scene midway makes
 * a new camera afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/Templates.h"
#include "platform/Time.h"
#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderComponents.h"

namespace {

class RenderCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        SceneManager::Reset();
        Screen::Set(540, 960, 160.0f);
    }
    void TearDown() override {
        SceneManager::Reset();
        Screen::Set(540, 960, 160.0f);
    }
    Camera* MakeCamera(const Vec3& position, const Quat& rotation, float fov = 40.0f) {
        GameObject* o = GameObject::Create("Camera");
        o->transform()->SetPosition(position);
        o->transform()->SetRotation(rotation);
        Camera* c = o->AddComponent<Camera>();
        c->fieldOfView = fov;
        return c;
    }
};

// Takes away the part of the offset that runs along the ray and measures the rest. The direction
// must have length 1. Points behind the origin count as on the line too, so callers have to check
// the side themselves.
float DistanceToRay(const Ray& ray, const Vec3& p) {
    Vec3 d = p - ray.origin;
    return (d - ray.direction * Vec3::Dot(d, ray.direction)).Magnitude();
}

TEST_F(RenderCameraTest, ScreenPointsAreCountedFromTheBottomLeftWithTheScreenAspect) {
    Screen::Set(100, 200, 160.0f);
    Camera* cam = MakeCamera({0, 0, 0}, Quat::Identity(), 90.0f);  // tan(fov/2) = 1 vertically, 0.5 across
    // At depth 5 the view reaches 5 up and 2.5 across. For the last case, (1, 1, 2), x is 1 / (2 *
    // 0.5) = 1, the right edge at 100, and y is 1 / 2, three quarters up at 150. The screen z is
    // the depth in front of the camera.
    struct Case {
        Vec3 world;
        Vec3 screen;
    } cases[] = {
        {{0, 0, 5}, {50, 100, 5}},      // centre
        {{0, 5, 5}, {50, 200, 5}},      // top edge
        {{0, -5, 5}, {50, 0, 5}},       // bottom edge
        {{2.5f, 0, 5}, {100, 100, 5}},  // right edge: the narrower width
        {{-1.25f, 2.5f, 5}, {25, 150, 5}}, {{1, 1, 2}, {100, 150, 2}},
    };
    for (const Case& c : cases) {
        Vec3 s = cam->WorldToScreenPoint(c.world);
        EXPECT_NEAR(s.x, c.screen.x, 1e-3f) << c.world.x << "," << c.world.y << "," << c.world.z;
        EXPECT_NEAR(s.y, c.screen.y, 1e-3f);
        EXPECT_NEAR(s.z, c.screen.z, 1e-4f);
    }
    EXPECT_FLOAT_EQ(cam->aspect(), 0.5f);
}

TEST_F(RenderCameraTest, WorldToScreenAndBackRoundTripsThroughTheRay) {
    // Portrait, landscape and nearly square screens with turned, rolled and steeply tilted
    // cameras, so that swapped axes or a wrong aspect cannot cancel out.
    struct Pose {
        Vec3 position;
        Quat rotation;
        float fov;
        int w, h;
    } poses[] = {
        {{0, 1.4f, -9}, Quat::Identity(), 40.0f, 540, 960},
        {{3, 2, -7}, Quat::LookRotation(Vec3{-0.3f, -0.2f, 1}), 40.0f, 1080, 1920},
        {{-5, 4, 2}, Quat::Euler(25, 120, 10), 60.0f, 960, 540},
        {{0, 0, 0}, Quat::Euler(-80, 0, 0), 20.0f, 300, 301},
    };
    const Vec3 offsets[] = {{0, 0, 4}, {1, -0.5f, 8}, {-2, 1.5f, 12}, {0.3f, 0.2f, 0.5f}};
    for (const Pose& pose : poses) {
        SceneManager::Reset();
        Screen::Set(pose.w, pose.h, 160.0f);
        Camera* cam = MakeCamera(pose.position, pose.rotation, pose.fov);
        for (const Vec3& o : offsets) {
            // A point in front of the camera, given in its own frame.
            Vec3 p = pose.position + pose.rotation * o;
            Vec3 s = cam->WorldToScreenPoint(p);
            EXPECT_NEAR(s.z, o.z, 1e-3f);
            Ray ray = cam->ScreenPointToRay({s.x, s.y});
            EXPECT_NEAR(ray.direction.Magnitude(), 1.0f, 1e-5f);
            // The tolerance grows with depth, because a small error in angle moves the point
            // further the farther away it is.
            EXPECT_LT(DistanceToRay(ray, p), 1e-3f * o.z);
            EXPECT_GT(Vec3::Dot(p - ray.origin, ray.direction), 0.0f);
            // The screen point carries its depth in z, which is what lets it lead back to one
            // point and not just a ray.
            Vec3 back = cam->ScreenToWorldPoint(s);
            EXPECT_LT(Vec3::Distance(back, p), 1e-3f * o.z);
            Vec3 v = cam->WorldToViewportPoint(p);
            EXPECT_LT(Vec3::Distance(cam->ViewportToWorldPoint(v), p), 1e-3f * o.z);
        }
    }
}

TEST_F(RenderCameraTest, GpuMatricesProjectLikeTheViewportConversion) {
    Screen::Set(720, 1280, 160.0f);
    Camera* cam = MakeCamera({1, 2, -6}, Quat::LookRotation(Vec3{0.2f, -0.3f, 1}), 35.0f);
    // The view matrix stands on the right because it is applied first.
    Matrix4x4 viewProj = cam->projectionMatrix() * cam->worldToCameraMatrix();
    for (const Vec3& p : {Vec3{0, 0, 0}, Vec3{2, 1, 3}, Vec3{-1, 0.5f, -2}}) {
        Vec3 ndc = viewProj.MultiplyPoint(p);
        Vec3 v = cam->WorldToViewportPoint(p);
        // Clip space runs from -1 to 1 and the viewport from 0 to 1, so a viewport x of 0.75 has
        // to match 0.5 here.
        EXPECT_NEAR(ndc.x, v.x * 2 - 1, 1e-4f);
        EXPECT_NEAR(ndc.y, v.y * 2 - 1, 1e-4f);
        EXPECT_GT(ndc.z, -1.0f);
        EXPECT_LT(ndc.z, 1.0f);
    }
    // Depth maps the near plane to -1 and the far plane to +1.
    Vec3 f = cam->transform()->forward();
    EXPECT_NEAR(viewProj.MultiplyPoint(cam->transform()->position() + f * cam->nearClipPlane).z, -1.0f,
                1e-4f);
    EXPECT_NEAR(viewProj.MultiplyPoint(cam->transform()->position() + f * cam->farClipPlane).z, 1.0f, 1e-3f);
}

TEST_F(RenderCameraTest, AspectFollowsTheScreenUnlessSet) {
    Camera* cam = MakeCamera({}, Quat::Identity());
    EXPECT_FLOAT_EQ(cam->aspect(), 540.0f / 960.0f);
    Screen::Set(1920, 1080, 160.0f);
    EXPECT_FLOAT_EQ(cam->aspect(), 1920.0f / 1080.0f);
    // A wider aspect moves an off-centre point toward the centre.
    Vec3 p{1, 0, 10};
    // With a 40 degree view the point lands near 0.58 at 16:9 and near 0.77 at an aspect of 0.5.
    float wide = cam->WorldToViewportPoint(p).x;
    // A set aspect wins over the screen's until ResetAspect hands control back.
    cam->SetAspect(0.5f);
    EXPECT_FLOAT_EQ(cam->aspect(), 0.5f);
    float narrow = cam->WorldToViewportPoint(p).x;
    EXPECT_GT(narrow, wide);
    cam->ResetAspect();
    EXPECT_FLOAT_EQ(cam->aspect(), 1920.0f / 1080.0f);
    Screen::Set(0, 0, 160.0f);
    EXPECT_FLOAT_EQ(cam->aspect(), 1.0f);  // no screen yet: no division by zero
}

TEST_F(RenderCameraTest, MainIsTheFirstEnabledCameraOnAnActiveObject) {
    EXPECT_EQ(Camera::Main(), nullptr);
    Camera* a = MakeCamera({}, Quat::Identity());
    Camera* b = MakeCamera({}, Quat::Identity());
    EXPECT_EQ(Camera::Main(), a);
    a->enabled = false;
    EXPECT_EQ(Camera::Main(), b);
    a->enabled = true;
    a->gameObject()->SetActive(false);
    EXPECT_EQ(Camera::Main(), b);
    a->gameObject()->SetActive(true);
    // A destroyed camera stops being Main at once, before the flush. The same answer after the
    // flush shows that the lookup does not depend on the removed object.
    GameObject::Destroy(a->gameObject());
    EXPECT_EQ(Camera::Main(), b);
    SceneManager::FlushDestroyed();
    EXPECT_EQ(Camera::Main(), b);
    GameObject::Destroy(b->gameObject());
    EXPECT_EQ(Camera::Main(), nullptr);
}

TEST_F(RenderCameraTest, TemplatesConfigureRenderComponentsAndBadFieldsFallBack) {
    RegisterRenderComponents();
    RegisterRenderComponents();  // twice is harmless
    Json tpl = Json::parse(R"({
        "name": "Root",
        "children": [
            { "name": "Cam", "components": [ { "type": "Camera", "fieldOfView": 55, "clearFlags": "SolidColor",
                                               "backgroundColor": [0.1, 0.2, 0.3], "aspect": 2 } ] },
            { "name": "Bad", "components": [ { "type": "Camera", "fieldOfView": 0, "clearFlags": "Stars",
                                               "nearClipPlane": 5, "farClipPlane": 1 } ] },
            { "name": "Line", "components": [ { "type": "LineRenderer", "positions": [[0, 0, 0], [1, 2, 3]],
                                                "color": [1, 0, 0], "startWidth": 0.5 } ] },
            { "name": "Box", "components": [ { "type": "MeshRenderer", "mesh": "sphere" } ] }
        ]
    })");
    // Has to exist before Instantiate, since the errors checked below are logged while the
    // template is read.
    LogCapture log;
    GameObject* root = Templates::Instantiate(tpl, nullptr, "test");
    ASSERT_NE(root, nullptr);
    Camera* cam = root->transform()->Find("Cam")->gameObject()->GetComponent<Camera>();
    ASSERT_NE(cam, nullptr);
    EXPECT_FLOAT_EQ(cam->fieldOfView, 55.0f);
    EXPECT_EQ(cam->clearFlags, Camera::ClearFlags::SolidColor);
    EXPECT_FLOAT_EQ(cam->backgroundColor.b, 0.3f);
    EXPECT_FLOAT_EQ(cam->aspect(), 2.0f);
    Camera* bad = root->transform()->Find("Bad")->gameObject()->GetComponent<Camera>();
    ASSERT_NE(bad, nullptr);
    // Each bad field is replaced on its own and logged: a view angle of 0 becomes 40, the unknown
    // clear flag becomes Skybox, and clip planes in the wrong order (5 and 1) end up in the right
    // one.
    EXPECT_FLOAT_EQ(bad->fieldOfView, 40.0f);
    EXPECT_EQ(bad->clearFlags, Camera::ClearFlags::Skybox);
    EXPECT_LT(bad->nearClipPlane, bad->farClipPlane);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "fieldOfView"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "clearFlags"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "clip planes"));
    LineRenderer* line = root->transform()->Find("Line")->gameObject()->GetComponent<LineRenderer>();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->positionCount(), 2);
    EXPECT_EQ(line->GetPosition(1), Vec3(1, 2, 3));
    // The single color entry reaches the line's end color as well.
    EXPECT_FLOAT_EQ(line->endColor.g, 0.0f);
    EXPECT_FLOAT_EQ(line->startWidth, 0.5f);
    EXPECT_NE(root->transform()->Find("Box")->gameObject()->GetComponent<MeshRenderer>(), nullptr);
    // Bad is an enabled camera too, but Cam comes first in the template.
    EXPECT_EQ(Camera::Main(), cam);
}

}  // namespace
