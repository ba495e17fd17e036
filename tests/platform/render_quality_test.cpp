#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/render/Camera.h"
#include "platform/render/GlApi.h"
#include "platform/render/GlProgram.h"
#include "platform/render/GlShaders.h"
#include "platform/render/GlRenderer.h"
#include "platform/render/LevelOfDetail.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderQuality.h"
#include "platform/render/SdlGlWindow.h"

namespace fs = std::filesystem;

namespace {

// Draws in this process through SDL's offscreen driver: a white square turned 30 degrees on black, so its
// edges cross pixels at a slant.
class RenderQualityTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        window_ = new SdlGlWindow();
        opened_ = window_->Open(270, 480, "render quality test");
    }
    static void TearDownTestSuite() {
        delete window_;
        window_ = nullptr;
        RenderQuality::SetCurrent({});
    }
    void SetUp() override {
        ASSERT_TRUE(opened_);
        SceneManager::Reset();
        Screen::Set(window_->width(), window_->height(), 160.0f);
        GameObject* cam = GameObject::Create("Camera");
        cam->transform()->SetPosition({0, 0, -10});
        Camera* c = cam->AddComponent<Camera>();
        c->clearFlags = Camera::ClearFlags::SolidColor;
        c->backgroundColor = Color::Black();
        GameObject* box = GameObject::Create("Box");
        box->transform()->SetRotation(Quat::AngleAxis(30, Vec3::Forward()));
        auto* r = box->AddComponent<MeshRenderer>();
        r->size = {3, 3, 0.2f};
        auto m = std::make_shared<Material>("White", Color::White());
        m->smoothness = 0.0f;
        r->SetSharedMaterial(m);
        path_ = (fs::temp_directory_path() / ("strokeblade_quality_" + std::to_string(getpid()) + ".png"))
                    .string();
    }
    void TearDown() override {
        SceneManager::Reset();
        Screen::Set(540, 960, 160.0f);
        RenderQuality::SetCurrent({});
        std::error_code ec;
        fs::remove(path_, ec);
    }

    struct Counts {
        int background = 0, face = 0, between = 0;
        unsigned char faceValue = 0;
    };
    // Draws one frame at the quality and sorts the pixels of the screenshot into background, face and the
    // shades between them.
    Counts Draw(const RenderQuality& q) {
        RenderQuality::SetCurrent(q);
        window_->Present();
        Counts c;
        EXPECT_TRUE(window_->Screenshot(path_));
        int w = 0, h = 0, n = 0;
        unsigned char* px = stbi_load(path_.c_str(), &w, &h, &n, 1);
        EXPECT_NE(px, nullptr);
        if (!px)
            return c;
        EXPECT_EQ(w, window_->width());
        EXPECT_EQ(h, window_->height());
        c.faceValue = px[(h / 2) * w + w / 2];
        for (int i = 0; i < w * h; ++i) {
            if (px[i] <= 4) {
                ++c.background;
            } else if (px[i] >= c.faceValue - 4) {
                ++c.face;
            } else {
                ++c.between;
            }
        }
        stbi_image_free(px);
        return c;
    }

    // The frame as the window shows it, RGB, rows from the top.
    std::vector<unsigned char> PictureRgb() {
        EXPECT_TRUE(window_->Screenshot(path_));
        int w = 0, h = 0, n = 0;
        unsigned char* px = stbi_load(path_.c_str(), &w, &h, &n, 3);
        std::vector<unsigned char> out(px ? px : nullptr, px ? px + w * h * 3 : nullptr);
        stbi_image_free(px);
        return out;
    }

    // Leaves the picture to the objects a test adds.
    static void HideSquare() {
        std::vector<GameObject*> roots;
        SceneManager::ActiveScene()->GetRootGameObjects(roots);
        for (GameObject* o : roots) {
            if (o->name == "Box")
                o->SetActive(false);
        }
    }
    static MeshRenderer* AddPrimitive(const char* mesh, const Vec3& at, const Vec3& size,
                                      const std::shared_ptr<Material>& material) {
        GameObject* o = GameObject::Create(mesh);
        o->transform()->SetPosition(at);
        auto* r = o->AddComponent<MeshRenderer>();
        r->mesh = mesh;
        r->size = size;
        r->SetSharedMaterial(material);
        return r;
    }

    static inline SdlGlWindow* window_ = nullptr;
    static inline bool opened_ = false;
    std::string path_;
};

TEST_F(RenderQualityTest, MultisamplingSoftensEdgesAndScaleKeepsTheWindowSize) {
    Counts plain = Draw({2048, 1, 1.0f});
    EXPECT_GT(plain.faceValue, 100);
    EXPECT_GT(plain.face, 1000);
    EXPECT_GT(plain.background, 1000);
    Counts msaa = Draw({2048, 4, 1.0f});
    Counts scaled = Draw({2048, 1, 0.5f});
    // Hard edges have (almost) no in-between shades; four samples give one along every edge pixel.
    EXPECT_LT(plain.between, 20);
    EXPECT_GT(msaa.between, 200);
    EXPECT_NEAR(msaa.face + msaa.between / 2, plain.face, plain.face / 20);
    // Half the pixels, stretched back up: the same picture, blurred at the edges.
    EXPECT_GT(scaled.between, 200);
    EXPECT_NEAR(scaled.faceValue, plain.faceValue, 6);
    EXPECT_NEAR(scaled.face + scaled.between / 2, plain.face, plain.face / 10);
}

TEST_F(RenderQualityTest, OutOfRangeSettingsAreClampedAndStillDraw) {
    EXPECT_EQ((RenderQuality{0, 3, 1.0f}.EffectiveMsaa()), 1);
    EXPECT_EQ((RenderQuality{0, 4, 1.0f}.EffectiveMsaa()), 4);
    EXPECT_FLOAT_EQ((RenderQuality{0, 1, 0.0f}.EffectiveRenderScale()), 0.1f);
    EXPECT_FLOAT_EQ((RenderQuality{0, 1, 7.0f}.EffectiveRenderScale()), 1.0f);
    EXPECT_FLOAT_EQ((RenderQuality{0, 1, std::nanf("")}.EffectiveRenderScale()), 1.0f);
    Counts c = Draw({-5, 16, -1.0f});
    EXPECT_GT(c.faceValue, 100);
    EXPECT_GT(c.face, 500);
}

TEST_F(RenderQualityTest, SkyBoxClearDrawsAGradientNotTheBackgroundColour) {
    Camera* cam = Camera::Main();
    ASSERT_NE(cam, nullptr);
    cam->clearFlags = Camera::ClearFlags::Skybox;
    cam->backgroundColor = Color(1, 0, 0, 1);
    window_->Present();  // twice: state left by one frame must not hide the sky in the next
    window_->Present();
    ASSERT_TRUE(window_->Screenshot(path_));
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(path_.c_str(), &w, &h, &n, 3);
    ASSERT_NE(px, nullptr);
    const unsigned char* top = px + (2 * w + 2) * 3;           // high above the horizon
    const unsigned char* middle = px + ((h / 2) * w + 2) * 3;  // at the horizon, beside the square
    EXPECT_GT(top[2], top[0] + 40);                            // blue, not the red background
    EXPECT_GT(middle[0], top[0] + 20);                         // paler toward the horizon
    stbi_image_free(px);
}

TEST_F(RenderQualityTest, BuiltMeshIsDrawnThroughItsFilterAndFollowsChanges) {
    Counts square = Draw({2048, 1, 1.0f});
    GameObject* box = nullptr;
    std::vector<GameObject*> roots;
    SceneManager::ActiveScene()->GetRootGameObjects(roots);
    for (GameObject* o : roots) {
        if (o->name == "Box")
            box = o;
    }
    ASSERT_NE(box, nullptr);
    box->SetActive(false);
    GameObject* obj = GameObject::Create("Built");
    auto* r = obj->AddComponent<MeshRenderer>();
    r->SetSharedMaterial(box->GetComponent<MeshRenderer>()->sharedMaterial());
    auto mesh = std::make_shared<Mesh>("Ribbon");
    obj->AddComponent<MeshFilter>()->sharedMesh = mesh;
    // A 3 x 3 square with no normals, listed in both windings like a two-sided ribbon.
    mesh->SetVertices({{-1.5f, -1.5f, 0}, {1.5f, -1.5f, 0}, {-1.5f, 1.5f, 0}, {1.5f, 1.5f, 0}});
    mesh->SetTriangles({0, 1, 2, 2, 1, 0, 2, 1, 3, 3, 1, 2});
    Counts built = Draw({2048, 1, 1.0f});
    EXPECT_GT(built.faceValue, 100);
    // Lit toward the camera, its shade varies a little: count every pixel that is not background.
    int area = built.face + built.between;
    EXPECT_NEAR(area, square.face, square.face / 20);  // the same area as the turned square
    // Half the size: a quarter of the pixels, so the new vertices were uploaded.
    mesh->SetVertices({{-0.75f, -0.75f, 0}, {0.75f, -0.75f, 0}, {-0.75f, 0.75f, 0}, {0.75f, 0.75f, 0}});
    Counts smaller = Draw({2048, 1, 1.0f});
    EXPECT_NEAR(smaller.face + smaller.between, square.face / 4, square.face / 40);
    mesh->SetTriangles({});
    Counts empty = Draw({2048, 1, 1.0f});
    EXPECT_EQ(empty.face + empty.between, 0);
}

// Primitives of every shape and level draw in one call per pass; what lies outside the view is not drawn
// at all, and what is far away is drawn with fewer triangles.
TEST_F(RenderQualityTest, PrimitivesAreDrawnInOneCallPerPassCulledAndTessellatedBySize) {
    RenderQuality::SetCurrent({0, 1, 1.0f});  // no shadow pass: the picture's own draws only
    auto m = std::make_shared<Material>("Grey", Color{0.5f, 0.5f, 0.5f, 1});
    auto add = [&](const char* mesh, Vec3 at, float size) {
        GameObject* o = GameObject::Create("Part");
        o->transform()->SetPosition(at);
        auto* r = o->AddComponent<MeshRenderer>();
        r->mesh = mesh;
        r->size = {size, 2.0f * size, size};
        r->SetSharedMaterial(m);
    };
    window_->Present();
    const GlRenderer::Counters alone = window_->renderer().lastCounters();
    for (int i = 0; i < 30; ++i)
        add("box", {0.2f + 0.06f * static_cast<float>(i), -2.0f, 0}, 0.1f);
    window_->Present();
    const GlRenderer::Counters boxes = window_->renderer().lastCounters();
    EXPECT_EQ(boxes.drawCalls, alone.drawCalls);  // the square and the boxes share the pass's one draw
    // Only the faces turned to the camera are sent: each box, below it and to its right, shows its front,
    // its top and its side toward the middle.
    EXPECT_EQ(boxes.triangles - alone.triangles, 30 * 6);
    // Far behind the camera and far to the side: nothing more is drawn.
    add("sphere", {0, 0, -30}, 1.0f);
    add("sphere", {80, 0, 0}, 1.0f);
    window_->Present();
    EXPECT_EQ(window_->renderer().lastCounters().triangles, boxes.triangles);
    // The same capsule near and far: the far one coarser, both in the same draw as the boxes.
    add("capsule", {0, 0, -8}, 0.5f);
    window_->Present();
    const GlRenderer::Counters nearCapsule = window_->renderer().lastCounters();
    add("capsule", {0, 0, 200}, 0.5f);
    window_->Present();
    const GlRenderer::Counters both = window_->renderer().lastCounters();
    const auto nearTriangles = nearCapsule.triangles - boxes.triangles;
    const auto farTriangles = both.triangles - nearCapsule.triangles;
    EXPECT_GT(farTriangles, 0);
    EXPECT_LT(farTriangles * 3, nearTriangles);
    EXPECT_EQ(both.drawCalls, alone.drawCalls);
}

// A sphere is drawn as its half toward the camera: from any side, turned and squashed or not, it shows the
// outline and shading of a whole one (a capsule no longer than wide, drawn whole) with half the triangles.
TEST_F(RenderQualityTest, SphereShowsItsWholeFaceFromEverySideWithHalfTheTriangles) {
    RenderQuality::SetCurrent({0, 1, 1.0f});  // no shadow pass: the picture's own draws only
    HideSquare();
    auto m = std::make_shared<Material>("Grey", Color{0.6f, 0.6f, 0.6f, 1});
    m->smoothness = 0.5f;
    MeshRenderer* r = AddPrimitive("sphere", {0, 0, 0}, {3, 3, 3}, m);
    GameObject* ball = r->gameObject();
    Transform* cam = Camera::Main()->transform();
    const auto picture = [&](const char* mesh) {
        r->mesh = mesh;
        window_->Present();
        EXPECT_TRUE(window_->Screenshot(path_));
        int w = 0, h = 0, n = 0;
        unsigned char* px = stbi_load(path_.c_str(), &w, &h, &n, 1);
        std::vector<unsigned char> out(px ? px : nullptr, px ? px + w * h : nullptr);
        stbi_image_free(px);
        return out;
    };
    struct Case {
        const char* what;
        Vec3 toCamera;
        Quat rotation;
        Vec3 scale;
    };
    const Case cases[] = {
        {"ahead", {0, 0, -1}, Quat::Identity(), {1, 1, 1}},
        {"from behind", {0, 0, 1}, Quat::Identity(), {1, 1, 1}},
        {"from above", {0.1f, 0.95f, -0.3f}, Quat::Identity(), {1, 1, 1}},
        {"turned and squashed", {0.6f, 0.3f, -0.75f}, Quat::Euler(30, 45, 60), {1.0f, 0.6f, 1.3f}},
        {"close", {-0.5f, -0.2f, -0.5f}, Quat::Euler(-20, 10, 0), {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Vec3 dir = c.toCamera.Normalized();
        const float distance = Vec3::Dot(c.toCamera, c.toCamera) < 0.6f ? 3.0f : 6.0f;
        cam->SetPositionAndRotation(dir * distance, Quat::LookRotation(-dir));
        ball->transform()->SetRotation(c.rotation);
        ball->transform()->SetLocalScale(c.scale);
        const std::vector<unsigned char> whole = picture("capsule");
        const std::vector<unsigned char> half = picture("sphere");
        const auto triangles = window_->renderer().lastCounters().triangles;
        ASSERT_EQ(whole.size(), half.size());
        int area = 0, differing = 0;
        for (size_t i = 0; i < whole.size(); ++i) {
            area += whole[i] > 4 ? 1 : 0;
            differing += std::abs(int{whole[i]} - int{half[i]}) > 24 ? 1 : 0;
        }
        EXPECT_GT(area, 5000);
        EXPECT_LT(differing, area / 100) << "of " << area;
        // At most the dome's triangles: those at its rim that turn from the camera are not even sent.
        const auto dome = static_cast<std::int64_t>(
            LevelOfDetail::Build(PrimitiveMesh::Shape::Dome, LevelOfDetail::kLevels - 1).indices.size() / 3);
        EXPECT_LE(triangles, dome);
        EXPECT_GT(triangles, dome / 2);
    }
}

// The glow's bright pass draws an opaque surface only where it covers a glowing one nearer than it: a ball in
// front of a glowing bar is drawn there too (and its middle stays unlit by the bar), one far beside the bar
// costs the pass nothing.
TEST_F(RenderQualityTest, GlowPassTakesOnlySurfacesOverASource) {
    RenderQuality::SetCurrent({0, 1, 1.0f});  // no shadow pass: the picture's and the glow's draws only
    HideSquare();
    auto glowing = std::make_shared<Material>("Glowing", Color{0.2f, 0.5f, 1.0f, 1}, 2.0f);
    auto plain = std::make_shared<Material>("Plain", Color{0.2f, 0.5f, 1.0f, 1});
    auto grey = std::make_shared<Material>("Grey", Color{0.5f, 0.5f, 0.5f, 1});
    MeshRenderer* barRenderer = AddPrimitive("box", {0, 0, 0}, {0.2f, 1.0f, 0.2f}, plain);
    const auto trianglesWith = [&](Vec3 ballAt, const std::shared_ptr<Material>& barMaterial) {
        barRenderer->SetSharedMaterial(barMaterial);
        window_->Present();
        const auto without = window_->renderer().lastCounters().triangles;
        GameObject* ball = AddPrimitive("sphere", ballAt, {0.5f, 0.5f, 0.5f}, grey)->gameObject();
        window_->Present();
        const auto with = window_->renderer().lastCounters().triangles;
        EXPECT_TRUE(window_->renderer().lastFrameGlowed() == (barMaterial == glowing));
        GameObject::Destroy(ball);
        return with - without;
    };
    const Vec3 beside{0, 2.5f, 0}, inFront{0, 0, -2};
    EXPECT_EQ(trianglesWith(beside, glowing), trianglesWith(beside, plain));
    EXPECT_GT(trianglesWith(inFront, glowing), trianglesWith(inFront, plain));

    // The ball in front hides the bar's middle from the glow as well: its centre keeps its own shade.
    const auto centreWith = [&](const std::shared_ptr<Material>& barMaterial) {
        barRenderer->SetSharedMaterial(barMaterial);
        GameObject* ball = AddPrimitive("sphere", inFront, {0.5f, 0.5f, 0.5f}, grey)->gameObject();
        const Counts c = Draw({0, 1, 1.0f});
        GameObject::Destroy(ball);
        return static_cast<int>(c.faceValue);
    };
    EXPECT_NEAR(centreWith(glowing), centreWith(plain), 6);
}

// The glow is laid over the picture only as far as it reaches from its sources: that rectangle is a small
// part of the picture around a small glowing bar, the glow shows inside it, and along its edges (inside the
// window) it has faded to nothing, so nothing of it is cut off.
TEST_F(RenderQualityTest, GlowIsLaidOnlyWhereItReaches) {
    RenderQuality::SetCurrent({0, 1, 1.0f});
    HideSquare();
    auto glowing = std::make_shared<Material>("Glowing", Color{0.2f, 0.5f, 1.0f, 1}, 2.0f);
    auto plain = std::make_shared<Material>("Plain", Color{0.2f, 0.5f, 1.0f, 1});
    MeshRenderer* bar = AddPrimitive("box", {-0.5f, 1.0f, 0}, {0.2f, 1.0f, 0.2f}, glowing);
    const std::vector<unsigned char> glow = PictureRgb();
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    window_->renderer().lastGlowArea(x0, y0, x1, y1);
    bar->SetSharedMaterial(plain);
    const std::vector<unsigned char> none = PictureRgb();
    const int w = window_->width(), h = window_->height();
    ASSERT_EQ(glow.size(), static_cast<size_t>(w * h * 3));
    ASSERT_EQ(none.size(), glow.size());
    ASSERT_TRUE(x0 > 0 && y0 > 0 && x1 < w && y1 < h) << x0 << " " << y0 << " " << x1 << " " << y1;
    EXPECT_LT((x1 - x0) * (y1 - y0), w * h / 4);
    // Screenshot rows run top to bottom, the rectangle's from the bottom.
    const auto differs = [&](int x, int y) {
        const size_t i = (static_cast<size_t>(h - 1 - y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 3;
        return glow[i] != none[i] || glow[i + 1] != none[i + 1] || glow[i + 2] != none[i + 2];
    };
    int glowingPixels = 0, atEdge = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (!differs(x, y))
                continue;
            ++glowingPixels;
            atEdge += x == x0 || x == x1 - 1 || y == y0 || y == y1 - 1 ? 1 : 0;
        }
    }
    EXPECT_GT(glowingPixels, 1000);
    EXPECT_EQ(atEdge, 0);
    // Without a glow there is no rectangle.
    window_->renderer().lastGlowArea(x0, y0, x1, y1);
    EXPECT_TRUE(x1 <= x0 || y1 <= y0);
}

// A frame in which nothing the shadow map or the glow shows has moved leaves both as the last frame drew
// them: three draws fewer (the bright pass, the blur, the shadow map) and the same picture as when they are
// drawn; anything moved or recoloured draws them again.
TEST_F(RenderQualityTest, UnchangedShadowAndGlowAreNotDrawnAgain) {
    RenderQuality::SetCurrent({2048, 1, 1.0f});
    HideSquare();
    auto grey = std::make_shared<Material>("Grey", Color{0.5f, 0.5f, 0.5f, 1});
    auto glowing = std::make_shared<Material>("Glowing", Color{0.2f, 0.5f, 1.0f, 1}, 2.0f);
    AddPrimitive("box", {0, -1.5f, 0}, {8, 0.1f, 8}, grey);
    Transform* caster = AddPrimitive("box", {0.5f, -0.5f, 0}, {1, 1, 1}, grey)->transform();
    MeshRenderer* bar = AddPrimitive("box", {-1.5f, 0, 0}, {0.2f, 2.0f, 0.2f}, glowing);
    const auto frame = [&](int& drawCalls) {
        window_->Present();
        drawCalls = window_->renderer().lastCounters().drawCalls;
        EXPECT_TRUE(window_->renderer().lastFrameGlowed());
        return PictureRgb();
    };
    int drawn = 0, kept = 0, moved = 0, back = 0, recoloured = 0;
    frame(drawn);
    frame(kept);
    const std::vector<unsigned char> still = frame(kept);
    ASSERT_FALSE(still.empty());
    EXPECT_EQ(kept, drawn - 3);
    // Moved: the shadow map and the glow (the caster hides none of it, but the stream changed) are drawn.
    caster->SetPosition({1.5f, -0.5f, 0});
    const std::vector<unsigned char> away = frame(moved);
    EXPECT_EQ(moved, drawn);
    EXPECT_NE(away, still);
    // Back where it was, drawn afresh: the picture the kept passes gave.
    caster->SetPosition({0.5f, -0.5f, 0});
    EXPECT_EQ(frame(back), still);
    EXPECT_EQ(back, drawn);
    frame(kept);
    EXPECT_EQ(kept, drawn - 3);
    // A new glow colour alone draws the passes again (the streams carry the colour).
    bar->SetSharedMaterial(std::make_shared<Material>("Red", Color{1.0f, 0.2f, 0.1f, 1}, 2.0f));
    EXPECT_NE(frame(recoloured), still);
    EXPECT_EQ(recoloured, drawn);
}

// The surface shader's shadow filter (four filtered comparisons) gives what nine filtered comparisons at
// whole-texel offsets around the point give, at every place between texel centres and every depth, over a
// shadow map of random depths: evaluated side by side on the GPU, they differ by at most one step in eight
// bits.
TEST_F(RenderQualityTest, ShadowFilterMatchesNineComparisonsAtWholeTexelOffsets) {
    const std::string surface = GlShaders::kSurfaceFragment;
    const size_t begin = surface.find("float LightReaching(");
    const size_t end = surface.find("\n}\n", begin);
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    // The filter and the uniforms it reads, as the surface shader declares them.
    std::string uniforms;
    for (size_t at = surface.find("uniform "); at != std::string::npos; at = surface.find("uniform ", at + 1)) {
        const std::string line = surface.substr(at, surface.find('\n', at) + 1 - at);
        if (line.find(" uShadow") != std::string::npos)
            uniforms += line;
    }
    const std::string fragment = "precision highp float;\nin vec2 vUv;\n" + uniforms +
                                 "layout(location = 0) out vec4 fragColor;\n" +
                                 surface.substr(begin, end + 3 - begin) + R"(
float NineComparisons(vec3 c) {
    float lit = 0.0;
    for (int y = -1; y <= 1; ++y) {
        for (int x = -1; x <= 1; ++x)
            lit += texture(uShadowMap, vec3(c.xy + vec2(float(x), float(y)) * uShadowTexel, c.z - 0.0015));
    }
    return lit / 9.0;
}
void main() {
    // Points across the middle of the map, at depths that put them in front of some texels, behind others.
    vec3 c = vec3(0.2 + 0.6 * vUv, 0.25 + 0.5 * fract(vUv.x * 13.7 + vUv.y * 5.3));
    fragColor = vec4(LightReaching(c, vec3(0.0)), NineComparisons(c), 0.0, 1.0);
}
)";
    const GLuint program = GlProgram::Link(GlShaders::kFullScreenVertex, fragment.c_str(), "shadow filter test");
    ASSERT_NE(program, 0u);
    constexpr int kMap = 16, kOut = 128;
    std::vector<std::uint32_t> depths(kMap * kMap);
    std::uint32_t seed = 12345;
    for (std::uint32_t& d : depths) {
        seed = seed * 1664525u + 1013904223u;
        d = seed;  // a depth anywhere in [0, 1)
    }
    GLuint map = 0, colour = 0, fbo = 0, vao = 0;
    glGenTextures(1, &map);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, map);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kMap, kMap, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                 depths.data());
    // Sampled as the renderer's shadow map is: filtered comparisons, clamped at the edges.
    const GLint parameters[][2] = {{GL_TEXTURE_MIN_FILTER, GL_LINEAR},
                                   {GL_TEXTURE_MAG_FILTER, GL_LINEAR},
                                   {GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE},
                                   {GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE},
                                   {GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE},
                                   {GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL}};
    for (const auto& parameter : parameters)
        glTexParameteri(GL_TEXTURE_2D, static_cast<GLenum>(parameter[0]), parameter[1]);
    glActiveTexture(GL_TEXTURE0);
    glGenTextures(1, &colour);
    glBindTexture(GL_TEXTURE_2D, colour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kOut, kOut, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    glUseProgram(program);
    // World and map coordinates alike: clip space is twice the map's minus one.
    const float toClip[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, -1, -1, -1, 1};
    glUniformMatrix4fv(glGetUniformLocation(program, "uShadowMatrix"), 1, GL_FALSE, toClip);
    glUniform1i(glGetUniformLocation(program, "uShadowMap"), 1);
    glUniform1f(glGetUniformLocation(program, "uShadowOn"), 1.0f);
    glUniform1f(glGetUniformLocation(program, "uShadowBias"), 0.0f);
    glUniform2f(glGetUniformLocation(program, "uShadowTexel"), 1.0f / kMap, 1.0f / kMap);
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glViewport(0, 0, kOut, kOut);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    std::vector<unsigned char> px(kOut * kOut * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kOut, kOut, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    int worst = 0, partly = 0;
    for (size_t i = 0; i < px.size(); i += 4) {
        worst = std::max(worst, std::abs(int{px[i]} - int{px[i + 1]}));
        partly += px[i + 1] > 10 && px[i + 1] < 245 ? 1 : 0;
    }
    EXPECT_LE(worst, 1);
    EXPECT_GT(partly, kOut * kOut / 4);  // most points lie in a penumbra of the random map
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindVertexArray(0);
    glUseProgram(0);
    glDeleteVertexArrays(1, &vao);
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &colour);
    glDeleteTextures(1, &map);
    glDeleteProgram(program);
}

// The shaders must build on phones too: the same picture through an OpenGL ES 3.0 context.
TEST_F(RenderQualityTest, OpenGlEsContextDrawsTheSamePicture) {
    Counts desktop = Draw({2048, 1, 1.0f});
    SdlGlWindow::Options options;
    options.openGlEs = true;
    auto es = std::make_unique<SdlGlWindow>(options);
    ASSERT_TRUE(es->Open(270, 480, "render quality test (ES)"));
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    EXPECT_NE(std::string(version).find("OpenGL ES"), std::string::npos) << version;
    es->Present();
    ASSERT_TRUE(es->Screenshot(path_));
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(path_.c_str(), &w, &h, &n, 1);
    ASSERT_NE(px, nullptr);
    int face = 0;
    for (int i = 0; i < w * h; ++i)
        face += px[i] >= desktop.faceValue - 4 ? 1 : 0;
    EXPECT_EQ(px[(h / 2) * w + w / 2], desktop.faceValue);
    EXPECT_NEAR(face, desktop.face, desktop.face / 50);
    stbi_image_free(px);
    es.reset();
    window_->MakeCurrent();
}

// The shadow map follows the requested resolution up to the first power of two that reaches the picture's
// long side: a portrait phone picture needs no 4096 map, a large window keeps what it asks for.
TEST(ShadowMapSideTest, RequestedResolutionCappedByThePicturesLongSide) {
    struct Case {
        int requested, width, height, side;
    } cases[] = {
        {2048, 540, 960, 1024},  {4096, 540, 960, 1024}, {2048, 960, 540, 1024}, {2048, 1280, 720, 2048},
        {1024, 1280, 720, 1024}, {512, 540, 960, 512},   {1500, 540, 960, 1024}, {2048, 1024, 1024, 1024},
        {0, 540, 960, 0},        {-5, 540, 960, 0},      {2048, 1, 1, 64},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GlRenderer::ShadowMapSideFor(c.requested, c.width, c.height), c.side)
            << c.requested << " for " << c.width << "x" << c.height;
    }
}

}  // namespace
