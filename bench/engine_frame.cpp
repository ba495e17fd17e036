// A frame's engine work for a scene of about 100 objects: transform updates and routine stepping.
// Reports heap allocations per frame, which must be 0 in steady state.
#include <benchmark/benchmark.h>

#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Routine.h"
#include "platform/Scene.h"


namespace {

// Never finishes, and keeps a reference to ticks across its waits, so the counter must outlive the
// routine. At 60 steps a second the 0.05 s wait spans about three frames, so many frames resume
// nothing.
Routine Idle(int& ticks) {
    for (;;) {
        ++ticks;
        co_await Routine::NextFrame();
        co_await Routine::Seconds(0.05f);
    }
}

// Ten chains of ten objects, not a flat list. The routines refer to the ticks member, so an
// instance must stay where it was built.
struct Scene100 {
    std::vector<Transform*> transforms;
    RoutineScheduler routines;
    int ticks = 0;

    Scene100() {
        SceneManager::Reset();
        for (int r = 0; r < 10; ++r) {
            GameObject* root = GameObject::Create("root");
            transforms.push_back(root->transform());
            Transform* parent = root->transform();
            for (int c = 0; c < 9; ++c) {
                GameObject* child = GameObject::Create("part", parent);
                child->transform()->SetLocalPosition({0.1f * c, 0.2f, 0.0f});
                transforms.push_back(child->transform());
                // The next part hangs from this one, so the last object of a chain has nine
                // ancestors.
                parent = child->transform();
            }
        }
        for (int i = 0; i < 10; ++i)
            routines.Start(Idle(ticks));
    }
    ~Scene100() { SceneManager::Reset(); }

    float Frame(float t) {
        float sum = 0.0f;
        for (size_t i = 0; i < transforms.size(); ++i) {
            transforms[i]->SetLocalRotation(Quat::AngleAxis(t + static_cast<float>(i), Vec3::Up()));
        }
        // Poses are read only after every rotation is written, so each one has to reflect the new
        // rotations of its whole chain.
        for (Transform* tr : transforms)
            sum += tr->position().x + tr->forward().z;
        routines.Step(1.0f / 60.0f);
        SceneManager::FlushDestroyed();
        return sum;
    }
};

void BM_EngineFrame100Objects(benchmark::State& state) {
    Scene100 scene;
    float t = 0.0f;
    // Ten frames take the routines through both kinds of wait before counting starts, so first-use
    // allocations stay out of the figure.
    for (int i = 0; i < 10; ++i)
        scene.Frame(t += 0.016f);  // warm up
    long long before = g_allocations.load();
    long long frames = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene.Frame(t += 0.016f));
        ++frames;
    }
    // The count covers every thread. Under a sanitizer nothing is counted, so a 0 there says
    // nothing about the frame.
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(g_allocations.load() - before) / static_cast<double>(frames));
}
BENCHMARK(BM_EngineFrame100Objects);

// The same pose arithmetic without the scene graph: the floor the frame's cost is compared with.
void BM_BareTransformMath100(benchmark::State& state) {
    std::vector<Vec3> local(100, Vec3{0.1f, 0.2f, 0.0f});
    std::vector<Quat> rot(100);
    float t = 0.0f;
    for (auto _ : state) {
        t += 0.016f;
        float sum = 0.0f;
        for (int r = 0; r < 10; ++r) {
            Vec3 p{};
            Quat q{};
            for (int c = 0; c < 10; ++c) {
                // Same numbering as Scene100's transforms (chain 3, part 4 is 34), so both
                // benchmarks use the same angles.
                int i = r * 10 + c;
                rot[i] = Quat::AngleAxis(t + static_cast<float>(i), Vec3::Up());
                // p and q still hold the parent's pose here. Updating q first would let a part's
                // own rotation swing its own position.
                p = p + q * local[i];
                q = q * rot[i];
                sum += p.x + (q * Vec3::Forward()).z;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_BareTransformMath100);

}  // namespace

BENCHMARK_MAIN();
