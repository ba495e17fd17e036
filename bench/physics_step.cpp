// The physics step of a duel scene (two ragdolls holding swords on a floor, driven every step the way the
// fighters drive them), through the engine's physics layer and through bare Bullet stepping the same bodies.
// The layer adds transform sync, force conversion, contact reports and blade sweeps; the printed overhead is
// its cost relative to the bare step.
//
// Both run episodes of the same length from the same state (the scene built and warmed up through the
// layer). The bare episode replays the forces a recorded layer episode handed each Bullet body, with
// Bullet's own API only, so it steps exactly what the layer stepped (bare_drift_u shows it) and the ratio
// is the layer's own cost, not that of a scene that drifted apart (without the replay the bare scene
// touched ~12 % fewer contact points). One iteration is one episode; its set-up is not timed.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "fighters/FighterEquipmentComponents.h"
#include "fighters/Man.h"
#include "locus/LocusComponents.h"
#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/Templates.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsComponents.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/RenderComponents.h"

// Counts heap allocations (malloc included), to show the steady-state step allocates nothing.
#include "AllocationCounter.h"
#include "BulletReplay.h"

namespace {

constexpr float kStep = 0.02f;

struct Duel {
    std::vector<Man*> men;
    int step = 0;
};

Duel BuildDuel() {
    RegisterPhysicsComponents();
    RegisterFighterEquipmentComponents();
    RegisterLocusComponents();
    RegisterRenderComponents();
    SceneManager::Reset();
    PhysicsWorld::ResetCurrent();
    GameObject* floor = GameObject::Create("Floor");
    floor->transform()->SetPosition({0, -0.5f, 0});
    floor->AddComponent<BoxCollider>()->size = {40, 1, 40};
    Duel duel;
    const char* swords[] = {"Swords/DefaultSword", "Swords/Katana"};
    for (int i = 0; i < 2; ++i) {
        GameObject* obj = Templates::Instantiate("Fighters/Man", nullptr);
        obj->transform()->SetPosition({i == 0 ? -0.9f : 0.9f, 0, 0});
        obj->transform()->SetRotation(Quat::AngleAxis(i == 0 ? 90.0f : -90.0f, Vec3::Up()));
        Man* man = obj->GetComponent<Man>();
        man->ManualStart(nullptr, swords[i], Material::Load("BlueBlade"));
        duel.men.push_back(man);
    }
    PhysicsWorld::Current().Step(kStep);
    return duel;
}

// The per-step goals: pelvis held up, sword hand swinging, head and feet turned (accelerations).
struct Drive {
    Rigidbody* body;
    Vec3 force;
    Vec3 torque;
};

void Goals(const Duel& duel, int step, std::vector<Drive>& out) {
    out.clear();
    float s = std::sin(static_cast<float>(step) * kStep * 3.0f);
    for (Man* man : duel.men) {
        const Man::BodyParts& p = man->Parts();
        out.push_back({p.Pelvis(), {0, 9.81f + 2.0f * s, 0}, {0, 0.5f * s, 0}});
        out.push_back({p.RightHand(), {4.0f * s, 9.81f, 0}, {0, 0, 20.0f * s}});
        out.push_back({p.Head(), {}, {0.2f * s, 0, 0}});
        out.push_back({p.LeftFoot(), {0, 0, 0.5f * s}, {0, 0.1f * s, 0}});
        out.push_back({p.RightFoot(), {0, 0, -0.5f * s}, {0, -0.1f * s, 0}});
    }
}

// Contact points in the world's manifolds now: what the step had to solve.
int ContactPoints(btDiscreteDynamicsWorld* world) {
    btDispatcher* d = world->getDispatcher();
    int n = 0;
    for (int i = 0; i < d->getNumManifolds(); ++i)
        n += d->getManifoldByIndexInternal(i)->getNumContacts();
    return n;
}

// The scene and the world's settings, for the benchmark's label.
std::string SceneSettings() {
    PhysicsWorld& world = PhysicsWorld::Current();
    return fmt::format(
        "2 ragdolls with swords, {} bodies, {} joints, {} substep(s) x {} iterations, dt {} s, "
        "sleeping off",
        world.bulletWorld()->getNonStaticRigidBodies().size(), world.bulletWorld()->getNumConstraints(),
        world.settings().substeps, world.settings().solverIterations, kStep);
}

constexpr int kWarmupSteps = 50;
constexpr int kEpisodeSteps = 200;

// One step through the layer with the step's goals.
void LayerStep(Duel& duel, std::vector<Drive>& goals) {
    Goals(duel, duel.step++, goals);
    for (const Drive& d : goals) {
        d.body->AddForce(d.force, ForceMode::Acceleration);
        d.body->AddTorque(d.torque, ForceMode::Acceleration);
    }
    PhysicsWorld::Current().Step(kStep);
}

// A fresh scene, warmed up through the layer until its buffers reach their working size: every episode
// starts from the same state.
Duel StartEpisode(std::vector<Drive>& goals) {
    Duel duel = BuildDuel();
    // Sleeping off: the bare episode wakes no body, and a body at rest would drop out of one side only.
    btDiscreteDynamicsWorld& world = *PhysicsWorld::Current().bulletWorld();
    for (int i = 0; i < world.getNonStaticRigidBodies().size(); ++i)
        world.getNonStaticRigidBodies()[i]->setActivationState(DISABLE_DEACTIVATION);
    Goals(duel, 0, goals);
    for (int i = 0; i < kWarmupSteps; ++i)
        LayerStep(duel, goals);
    return duel;
}

struct Recording {
    bullet_replay::WorldState start;
    bullet_replay::WorldState end;
    std::vector<bullet_replay::StepForces> steps;
    bool complete = false;
};

// One layer episode with the forces of each of its steps.
const Recording& TheRecording() {
    static const Recording recording = [] {
        Recording r;
        std::vector<Drive> goals;
        Duel duel = StartEpisode(goals);
        btDiscreteDynamicsWorld& world = *PhysicsWorld::Current().bulletWorld();
        r.start = bullet_replay::WorldState::Of(world);
        r.steps.assign(kEpisodeSteps, {});
        bullet_replay::Recorder& recorder = bullet_replay::Recorder::Instance();
        bullet_replay::Recorder::Attach(world);
        for (int i = 0; i < kEpisodeSteps; ++i) {
            recorder.out = &r.steps[static_cast<size_t>(i)];
            recorder.pending = true;
            LayerStep(duel, goals);
        }
        bullet_replay::Recorder::Detach();
        r.end = bullet_replay::WorldState::Of(world);
        r.complete = bullet_replay::SubtractGravity(world, r.steps);
        return r;
    }();
    return recording;
}

void BM_LayerStep(benchmark::State& state) {
    std::vector<Drive> goals;
    long long allocations = 0;
    long long contacts = 0;
    // STROKEBLADE_ALLOC_TRACE set: a backtrace of every allocation in the timed steps.
    const bool trace = std::getenv("STROKEBLADE_ALLOC_TRACE") != nullptr;
    for (auto _ : state) {
        state.PauseTiming();
        Duel duel = StartEpisode(goals);
        PhysicsWorld& world = PhysicsWorld::Current();
        const long long before = g_allocations.load();
        g_traceAllocations = trace;
        state.ResumeTiming();
        for (int i = 0; i < kEpisodeSteps; ++i) {
            LayerStep(duel, goals);
            contacts += ContactPoints(world.bulletWorld());
        }
        state.PauseTiming();
        g_traceAllocations = false;
        allocations += g_allocations.load() - before;
        state.ResumeTiming();
    }
    const double steps = static_cast<double>(state.iterations()) * kEpisodeSteps;
    state.counters["allocs_per_step"] = static_cast<double>(allocations) / steps;
    state.counters["contacts_per_step"] = static_cast<double>(contacts) / steps;
    state.SetLabel(SceneSettings());
    state.counters["steps_per_s"] = benchmark::Counter(steps, benchmark::Counter::kIsRate);
}

void BM_BareBulletStep(benchmark::State& state) {
    const Recording& r = TheRecording();
    if (!r.complete) {
        state.SkipWithError("the recorder missed a step");
        return;
    }
    std::vector<Drive> goals;
    long long contacts = 0;
    float drift = 0.0f;
    std::string label;
    for (auto _ : state) {
        state.PauseTiming();
        StartEpisode(goals);
        PhysicsWorld& world = PhysicsWorld::Current();
        btDiscreteDynamicsWorld& bullet = *world.bulletWorld();
        if (bullet_replay::WorldState::Of(bullet).Distance(r.start) != 0.0f) {
            state.SkipWithError("the bare episode did not start where the recording did");
            break;
        }
        label = SceneSettings();
        bullet_replay::DetachLayer(bullet);
        const int substeps = world.settings().substeps;
        int missed = 0;
        state.ResumeTiming();
        for (const bullet_replay::StepForces& s : r.steps) {
            missed += substeps - bullet_replay::ReplayStep(bullet, s, kStep, substeps);
            contacts += ContactPoints(&bullet);
        }
        state.PauseTiming();
        drift = std::max(drift, bullet_replay::WorldState::Of(bullet).Distance(r.end));
        state.ResumeTiming();
        if (missed != 0) {
            state.SkipWithError("bare Bullet ran fewer internal steps than the layer");
            break;
        }
    }
    const double steps = static_cast<double>(state.iterations()) * kEpisodeSteps;
    state.SetLabel(label);
    state.counters["contacts_per_step"] = static_cast<double>(contacts) / steps;
    state.counters["bare_drift_u"] = drift;
    state.counters["steps_per_s"] = benchmark::Counter(steps, benchmark::Counter::kIsRate);
}

// Many short repetitions, interleaved at random (see main), so that load from other processes falls on both.
BENCHMARK(BM_BareBulletStep)->Unit(benchmark::kMicrosecond)->MinTime(0.3)->Repetitions(15);
BENCHMARK(BM_LayerStep)->Unit(benchmark::kMicrosecond)->MinTime(0.3)->Repetitions(15);

// Prints the layer's overhead over bare Bullet from the median runs.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.aggregate_name == "median")
                medians[r.run_name.function_name] = r.GetAdjustedRealTime();
        }
    }
    std::map<std::string, double> medians;
};

}  // namespace

int main(int argc, char** argv) {
    Log::SetStderrLevel(LogLevel::Warning);
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    char aggregates[] = "--benchmark_report_aggregates_only=true";
    args.insert(args.begin() + 1, {interleave, aggregates});
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto bare = reporter.medians.find("BM_BareBulletStep");
    auto layer = reporter.medians.find("BM_LayerStep");
    if (bare != reporter.medians.end() && layer != reporter.medians.end() && bare->second > 0) {
        std::printf("physics layer step / bare Bullet step = %.3f (overhead %.1f%%)\n",
                    layer->second / bare->second, (layer->second / bare->second - 1.0) * 100.0);
    }
    benchmark::Shutdown();
    return 0;
}
