#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/render/Camera.h"
#include "platform/render/GlApi.h"
#include "platform/render/IDrawableMesh.h"
#include "platform/render/Material.h"
#include "platform/render/SdlGlWindow.h"

namespace {

// A ribbon of two cross-sections, the way a sword trail is built: oldest first.
struct Ribbon : Component, IDrawableMesh {
    std::vector<Vec3> vertices;
    std::vector<int> indices{0, 1, 2, 2, 1, 3, 2, 1, 0, 3, 1, 2};
    std::uint32_t version = 1;
    Material material{"TrailBlue", Color{0.1f, 0.3f, 1.0f, 1.0f}, 0.0f};
    bool on = true;

    bool DrawEnabled() const override { return on; }
    const std::vector<Vec3>& DrawVertices() const override { return vertices; }
    const std::vector<int>& DrawIndices() const override { return indices; }
    std::uint32_t DrawVersion() const override { return version; }
    const Material* DrawMaterial() const override { return &material; }
    const Transform* DrawTransform() const override { return transform(); }
    int DrawSectionSize() const override { return 2; }
};

struct Rgb {
    float r, g, b;
};

// The real renderer drawing into an offscreen GL window of this process.
class RenderDrawableTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        SceneManager::Reset();
        SdlGlWindow::Options o;
        o.vsync = false;
        window = std::make_unique<SdlGlWindow>(o);
        ASSERT_TRUE(window->Open(200, 200, "test"));
        Screen::Set(window->width(), window->height(), 160.0f);
        GameObject* cam = GameObject::Create("Camera");
        cam->transform()->SetPosition({0, 0, -10});
        Camera* c = cam->AddComponent<Camera>();
        c->clearFlags = Camera::ClearFlags::SolidColor;
        c->backgroundColor = {0, 0, 0, 1};
        GameObject* obj = GameObject::Create("Trail");
        obj->transform()->SetPosition({0, 0, 0});
        ribbon = obj->AddComponent<Ribbon>();
        // From x = -2 (oldest) to x = 2 (newest), 2 high.
        ribbon->vertices = {{-2, 1, 0}, {-2, -1, 0}, {2, 1, 0}, {2, -1, 0}};
    }
    void TearDown() override {
        SceneManager::Reset();
        window.reset();
        Screen::Set(540, 960, 160.0f);
    }
    void Draw() {
        window->MakeCurrent();
        window->renderer().Render(Camera::Main(), window->width(), window->height());
        glFinish();
        pixels.resize(static_cast<size_t>(window->width()) * window->height() * 4);
        glReadPixels(0, 0, window->width(), window->height(), GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }
    Rgb At(const Vec3& world) const {
        Vec3 s = Camera::Main()->WorldToScreenPoint(world);
        const unsigned char* p = &pixels[(static_cast<size_t>(s.y) * static_cast<size_t>(window->width()) +
                                          static_cast<size_t>(s.x)) *
                                         4];
        return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
    }
    std::unique_ptr<SdlGlWindow> window;
    Ribbon* ribbon = nullptr;
    std::vector<unsigned char> pixels;
};

TEST_F(RenderDrawableTest, TrailIsAddedInItsColourFadingAndNarrowingWithAge) {
    Draw();
    // Near the leading edge (the first vertex of each section, y = 1).
    Rgb newest = At({1.8f, 0.8f, 0});
    Rgb middle = At({0, 0.8f, 0});
    Rgb oldest = At({-1.8f, 0.9f, 0});
    EXPECT_GT(newest.b, 0.3f);
    EXPECT_LT(newest.r, newest.b * 0.4f);
    EXPECT_GT(middle.b, newest.b * 0.3f);
    EXPECT_LT(middle.b, newest.b * 0.7f);
    EXPECT_LT(oldest.b, 0.1f);
    // The newest section spans the whole blade, the trailing edge fainter than the leading one; older ones
    // draw in toward the leading edge.
    Rgb trailing = At({1.8f, -0.8f, 0});
    EXPECT_GT(trailing.b, 0.03f);
    EXPECT_LT(trailing.b, newest.b * 0.6f);
    EXPECT_LT(At({-1.5f, 0, 0}).b, 0.01f);
    // Nothing beyond it.
    EXPECT_LT(At({0, 1.5f, 0}).b, 0.01f);
    EXPECT_LT(At({2.5f, 0, 0}).b, 0.01f);
}

TEST_F(RenderDrawableTest, VerticesFollowTheObjectAndUploadOnlyWithANewVersion) {
    Draw();
    EXPECT_GT(At({1.8f, 0.8f, 0}).b, 0.3f);
    // Moved by its transform: no upload needed.
    ribbon->transform()->SetPosition({0, 3, 0});
    Draw();
    EXPECT_LT(At({1.8f, 0.8f, 0}).b, 0.01f);
    EXPECT_GT(At({1.8f, 3.5f, 0}).b, 0.3f);
    // Changed vertices under the same version keep the uploaded copy...
    ribbon->transform()->SetPosition({0, 0, 0});
    for (Vec3& v : ribbon->vertices)
        v.y -= 3.0f;
    Draw();
    EXPECT_GT(At({1.8f, 0.8f, 0}).b, 0.3f);
    // ...and a new version shows the new ones.
    ++ribbon->version;
    Draw();
    EXPECT_LT(At({1.8f, 0.8f, 0}).b, 0.01f);
    EXPECT_GT(At({1.8f, -2.2f, 0}).b, 0.3f);
    // Switched off: not drawn.
    ribbon->on = false;
    Draw();
    EXPECT_LT(At({1.8f, -2.2f, 0}).b, 0.01f);
}

}  // namespace
