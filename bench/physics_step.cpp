// The physics step of a duel scene (two ragdolls holding swords on a floor, driven every step the way the
// fighters drive them), through the engine's physics layer and through bare Bullet stepping the same bodies.
// The layer adds transform sync, force conversion, contact reports and blade sweeps; the printed overhead is
// its cost relative to the bare step.
//
// Both run episodes of the same length from the same state (the scene built and warmed up through the
// layer). The bare episode replays the forces a recorded layer episode handed each Bullet body, with
// Bullet's own API only, so it steps exactly what the layer stepped (bare_drift_u shows it) and the ratio
// is the layer's own cost, not that of a scene that drifted apart (without the replay the bare scene
// touched ~12 % fewer contact points). Each iteration is one layer and one bare episode; only the steps
// are timed.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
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
#include "EpisodeTiming.h"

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

using episode_timing::Clock;
using episode_timing::Median;
using episode_timing::Seconds;

struct EpisodeFigures {
    double seconds = 0.0;  // the timed steps, in total
    long long allocations = 0;
    long long contacts = 0;
    float drift = 0.0f;
    std::string error;
};

// The layer's episode: every step timed, its allocations counted.
EpisodeFigures LayerEpisode(std::vector<Drive>& goals) {
    EpisodeFigures f;
    Duel duel = StartEpisode(goals);
    PhysicsWorld& world = PhysicsWorld::Current();
    // STROKEBLADE_ALLOC_TRACE set: a backtrace of every allocation in the timed steps.
    const bool trace = std::getenv("STROKEBLADE_ALLOC_TRACE") != nullptr;
    for (int i = 0; i < kEpisodeSteps; ++i) {
        const long long before = g_allocations.load();
        g_traceAllocations = trace;
        const Clock::time_point a = Clock::now();
        LayerStep(duel, goals);
        const Clock::time_point b = Clock::now();
        g_traceAllocations = false;
        f.allocations += g_allocations.load() - before;
        f.seconds += Seconds(a, b);
        f.contacts += ContactPoints(world.bulletWorld());
    }
    return f;
}

// The same episode stepped by bare Bullet from the recording.
EpisodeFigures BareEpisode(const Recording& r, std::vector<Drive>& goals) {
    EpisodeFigures f;
    StartEpisode(goals);
    PhysicsWorld& world = PhysicsWorld::Current();
    btDiscreteDynamicsWorld& bullet = *world.bulletWorld();
    if (bullet_replay::WorldState::Of(bullet).Distance(r.start) != 0.0f) {
        f.error = "the bare episode did not start where the recording did";
        return f;
    }
    bullet_replay::DetachLayer(bullet);
    const int substeps = world.settings().substeps;
    int missed = 0;
    for (const bullet_replay::StepForces& s : r.steps) {
        const Clock::time_point a = Clock::now();
        missed += substeps - bullet_replay::ReplayStep(bullet, s, kStep, substeps);
        const Clock::time_point b = Clock::now();
        f.seconds += Seconds(a, b);
        f.contacts += ContactPoints(&bullet);
    }
    if (missed != 0)
        f.error = "bare Bullet ran fewer internal steps than the layer";
    f.drift = bullet_replay::WorldState::Of(bullet).Distance(r.end);
    return f;
}

// Each iteration runs one layer episode and one bare episode, in turn first, so that load from other
// processes falls on both; the overhead is the median of the iterations' ratios.
void BM_LayerStepVsBareBullet(benchmark::State& state) {
    Log::SetStderrLevel(LogLevel::Exception);
    const Recording& r = TheRecording();
    if (!r.complete) {
        state.SkipWithError("the recorder missed a step");
        return;
    }
    std::vector<Drive> goals;
    std::vector<double> ratios, layerSteps, bareSteps;
    long long allocations = 0, contacts = 0, bareContacts = 0;
    float drift = 0.0f;
    std::string label;
    bool layerFirst = true;
    for (auto _ : state) {
        EpisodeFigures layer, bare;
        if (layerFirst) {
            layer = LayerEpisode(goals);
            label = SceneSettings();
            bare = BareEpisode(r, goals);
        } else {
            bare = BareEpisode(r, goals);
            layer = LayerEpisode(goals);
            label = SceneSettings();
        }
        layerFirst = !layerFirst;
        if (!bare.error.empty()) {
            state.SkipWithError(bare.error.c_str());
            return;
        }
        ratios.push_back(layer.seconds / bare.seconds);
        layerSteps.push_back(layer.seconds / kEpisodeSteps);
        bareSteps.push_back(bare.seconds / kEpisodeSteps);
        allocations += layer.allocations;
        contacts += layer.contacts;
        bareContacts += bare.contacts;
        drift = std::max(drift, bare.drift);
        state.SetIterationTime(layer.seconds / kEpisodeSteps);
    }
    const double steps = static_cast<double>(ratios.size()) * kEpisodeSteps;
    state.SetLabel(label);
    state.counters["layer_over_bare"] = Median(ratios);
    state.counters["layer_step_us"] = Median(layerSteps) * 1e6;
    state.counters["bare_bullet_step_us"] = Median(bareSteps) * 1e6;
    state.counters["allocs_per_step"] = static_cast<double>(allocations) / steps;
    state.counters["contacts_per_step"] = static_cast<double>(contacts) / steps;
    state.counters["bare_contacts_per_step"] = static_cast<double>(bareContacts) / steps;
    state.counters["bare_drift_u"] = drift;
}

BENCHMARK(BM_LayerStepVsBareBullet)->UseManualTime()->Iterations(40)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
