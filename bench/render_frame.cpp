// One rendered frame of a duel-sized scene at 540 x 960 through the real renderer on an offscreen GL context:
// about 40 meshes that move every frame, an overlay canvas with images and texts, a spark burst, two changing
// trails and two glowing blades. Reports the main thread's CPU time of the frame's draw submission, the heap
// allocations per frame made by the game's own code (renderer, components), which must be 0 in steady state,
// those the GL driver makes inside its calls (a software rasterizer allocates per draw and instance; no call
// of ours can avoid that), and the draw calls. The baseline is the same scene without the canvas, particles,
// trails and blades, so the ratio shows what they add. A software rasterizer draws at the swap, which is
// outside the timing.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <SDL.h>

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/render/Camera.h"
#include "platform/render/FrameStats.h"
#include "platform/render/IDrawableMesh.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/SdlGlWindow.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

#include "AllocationCounter.h"

namespace {

// A trail-like ribbon rebuilt every frame.
struct Ribbon : Component, IDrawableMesh {
    std::vector<Vec3> vertices;
    std::vector<int> indices;
    std::uint32_t version = 0;
    Material material{"Trail", Color{0.2f, 0.6f, 1.0f, 1.0f}, 1.0f};

    void Rebuild(float phase) {
        vertices.clear();
        indices.clear();
        for (int i = 0; i < 16; ++i) {
            float a = phase + 0.1f * static_cast<float>(i);
            vertices.push_back({std::cos(a), 1.5f + std::sin(a), 0});
            vertices.push_back({0.3f * std::cos(a), 1.5f + 0.3f * std::sin(a), 0});
        }
        for (int k = 0; k + 1 < 16; ++k) {
            int t = 2 * k, r = 2 * k + 1, nt = 2 * k + 2, nr = 2 * k + 3;
            for (int i : {t, r, nt, nt, r, t, nt, r, nr, nr, r, nt})
                indices.push_back(i);
        }
        ++version;
    }
    bool DrawEnabled() const override { return true; }
    const std::vector<Vec3>& DrawVertices() const override { return vertices; }
    const std::vector<int>& DrawIndices() const override { return indices; }
    std::uint32_t DrawVersion() const override { return version; }
    const Material* DrawMaterial() const override { return &material; }
    const Transform* DrawTransform() const override { return transform(); }
    int DrawSectionSize() const override { return 2; }
};

struct Stage {
    std::unique_ptr<SdlGlWindow> window;
    // Every mesh and where it rests.
    std::vector<std::pair<Transform*, Vec3>> parts;
    std::vector<Ribbon*> ribbons;
    ParticleSystem* sparks = nullptr;
    MaterialPtr material = std::make_shared<Material>("Grey", Color{0.6f, 0.6f, 0.6f, 1.0f});
    MaterialPtr blade = std::make_shared<Material>("BlueBlade", Color{0.2f, 0.5f, 1.0f, 1.0f}, 1.5f);

    explicit Stage(bool withExtras) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        SceneManager::Reset();
        SdlGlWindow::Options o;
        o.vsync = false;
        window = std::make_unique<SdlGlWindow>(o);
        if (!window->Open(540, 960, "bench"))
            std::abort();
        Screen::Set(window->width(), window->height(), 160.0f);
        GameObject* cam = GameObject::Create("Camera");
        cam->transform()->SetPosition({0, 1.5f, -10});
        cam->AddComponent<Camera>();
        for (int i = 0; i < 40; ++i) {
            GameObject* part = GameObject::Create("Part");
            parts.emplace_back(part->transform(), Vec3{-2.0f + 0.1f * static_cast<float>(i),
                                                       0.2f + 0.05f * static_cast<float>(i % 7), 0});
            MeshRenderer* r = part->AddComponent<MeshRenderer>();
            r->mesh = i % 2 ? "capsule" : "box";
            r->size = {0.2f, 0.5f, 0.2f};
            r->SetSharedMaterial(material);
        }
        if (withExtras)
            AddExtras();
    }
    void AddExtras() {
        GameObject* c = GameObject::Create("Canvas");
        c->AddComponent<Canvas>()->OnCreated();
        for (int i = 0; i < 10; ++i) {
            GameObject* e = GameObject::Create("Image", c->transform());
            RectTransform* r = e->AddComponent<RectTransform>();
            r->anchorMin = r->anchorMax = r->pivot = {0, 0};
            r->anchoredPosition = {20.0f + 50.0f * static_cast<float>(i), 40};
            r->sizeDelta = {40, 40};
            Image* img = e->AddComponent<Image>();
            img->SetSprite(i % 2 ? "RoundedRect" : "Circle");
            img->type = Image::Type::Sliced;
        }
        for (int i = 0; i < 5; ++i) {
            GameObject* e = GameObject::Create("Text", c->transform());
            RectTransform* r = e->AddComponent<RectTransform>();
            r->anchorMin = r->anchorMax = {0.5f, 1};
            r->anchoredPosition = {0, -60.0f - 50.0f * static_cast<float>(i)};
            r->sizeDelta = {500, 50};
            Text* t = e->AddComponent<Text>();
            t->text = "Level " + std::to_string(10 + i) + " - draw a stroke";
            t->fontSize = 32;
            t->alignment = TextAnchor::MiddleCenter;
        }
        GameObject* s = GameObject::Create("Sparks");
        s->transform()->SetPosition({0, 1.5f, 0});
        sparks = s->AddComponent<ParticleSystem>();
        sparks->burstCount = 48;
        sparks->lifetime = 1.0f;
        for (int i = 0; i < 2; ++i) {
            Ribbon* r = GameObject::Create("Trail")->AddComponent<Ribbon>();
            r->Rebuild(0);
            ribbons.push_back(r);
        }
        for (float x : {-0.6f, 0.6f}) {
            GameObject* b = GameObject::Create("Blade");
            b->transform()->SetPosition({x, 1.6f, 0});
            b->transform()->SetRotation(Quat::AngleAxis(x * 40.0f, Vec3::Forward()));
            parts.emplace_back(b->transform(), Vec3{x, 1.6f, 0});
            MeshRenderer* r = b->AddComponent<MeshRenderer>();
            r->size = {0.05f, 1.1f, 0.02f};
            r->SetSharedMaterial(blade);
        }
    }
    ~Stage() {
        SceneManager::Reset();
        window.reset();
    }
    // The fighters move in every frame of a duel: so do the parts (the blades with them), and the shadow map
    // and the glow are drawn anew each frame.
    void Frame(int index) {
        const float t = 0.5f * static_cast<float>(index);
        for (size_t i = 0; i < parts.size(); ++i) {
            const auto& [part, rest] = parts[i];
            part->SetPosition(rest + Vec3{0, 0.02f * std::sin(t + static_cast<float>(i)), 0});
        }
        if (sparks) {
            if (!sparks->isPlaying())
                sparks->Play();
            sparks->Simulate(1.0f / 60.0f);
        }
        for (Ribbon* r : ribbons)
            r->Rebuild(0.05f * static_cast<float>(index));
    }
};

void Run(benchmark::State& state, bool withExtras) {
    Stage stage(withExtras);
    int frame = 0;
    // Warm up: shaders, the atlas upload and every buffer grown.
    for (; frame < 30; ++frame) {
        stage.Frame(frame);
        stage.window->Present();
    }
    // The driver is loaded with the context: its allocations are told apart from here on.
    for (const char* driver : {"_dri.so", "libgallium", "libLLVM", "mesa", "libGL", "glapi"})
        CountLibraryApart(driver);
    long long allocations = 0, driverAllocations = 0;
    long long frames = 0;
    for (auto _ : state) {
        stage.Frame(frame++);
        const long long before = g_allocations.load(), driverBefore = g_libraryAllocations.load();
        double t0 = FrameStats::ThreadCpuSeconds();
        stage.window->renderer().Render(Camera::Main(), stage.window->width(), stage.window->height());
        double t1 = FrameStats::ThreadCpuSeconds();
        const long long driver = g_libraryAllocations.load() - driverBefore;
        driverAllocations += driver;
        allocations += g_allocations.load() - before - driver;
        ++frames;
        state.SetIterationTime(t1 - t0);
        state.PauseTiming();
        SDL_GL_SwapWindow(SDL_GL_GetCurrentWindow());
        state.ResumeTiming();
    }
    state.counters["allocs/frame"] =
        static_cast<double>(allocations) / static_cast<double>(std::max(frames, 1LL));
    state.counters["driverAllocs/frame"] =
        static_cast<double>(driverAllocations) / static_cast<double>(std::max(frames, 1LL));
    state.counters["drawCalls"] = stage.window->renderer().lastDrawCalls();
}

void BM_RenderBaselineMeshesOnly(benchmark::State& state) {
    Run(state, false);
}
void BM_RenderWithCanvasParticlesTrails(benchmark::State& state) {
    Run(state, true);
}

BENCHMARK(BM_RenderBaselineMeshesOnly)->UseManualTime()->Iterations(600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderWithCanvasParticlesTrails)
    ->UseManualTime()
    ->Iterations(600)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
