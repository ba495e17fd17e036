// The physics step of a duel scene (two ragdolls holding swords on a floor, driven every step the way the
// fighters drive them), through the engine's physics layer and through bare Bullet stepping the same bodies.
// The layer adds transform sync, force conversion, contact reports and blade sweeps; the printed overhead is
// its cost relative to the bare step.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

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
#include "locus/LocusComponents.h"
#include "fighters/Man.h"
#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/Templates.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsComponents.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"

// Counts heap allocations (malloc included), to show the steady-state step allocates nothing.
#include "AllocationCounter.h"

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
    ComponentRegistry::Register<MeshRenderer>("MeshRenderer");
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

// Bare Bullet: the same goals, converted by hand, on the same Bullet bodies.
void ApplyBare(const std::vector<Drive>& goals) {
    for (const Drive& d : goals) {
        btRigidBody* b = d.body->bulletBody();
        btVector3 f(d.force.x, d.force.y, d.force.z);
        btVector3 a(d.torque.x, d.torque.y, d.torque.z);
        const btMatrix3x3& r = b->getWorldTransform().getBasis();
        btVector3 invI = b->getInvInertiaDiagLocal();
        btVector3 local = a * r;
        btVector3 inertia(invI.x() > 0 ? 1 / invI.x() : 0, invI.y() > 0 ? 1 / invI.y() : 0,
                          invI.z() > 0 ? 1 / invI.z() : 0);
        b->applyCentralForce(f / b->getInvMass());
        b->applyTorque(r * (local * inertia));
        b->activate(true);
    }
}

// The scene and the world's settings, for the benchmark's label.
std::string SceneSettings() {
    PhysicsWorld& world = PhysicsWorld::Current();
    return fmt::format("2 ragdolls with swords, {} bodies, {} joints, {} substep(s) x {} iterations, dt {} s",
                       world.bulletWorld()->getNonStaticRigidBodies().size(),
                       world.bulletWorld()->getNumConstraints(), world.settings().substeps,
                       world.settings().solverIterations, kStep);
}

void BM_LayerStep(benchmark::State& state) {
    Duel duel = BuildDuel();
    std::vector<Drive> goals;
    PhysicsWorld& world = PhysicsWorld::Current();
    Goals(duel, 0, goals);
    for (int i = 0; i < 50; ++i)
        world.Step(kStep);  // buffers reach their working size
    long before = g_allocations.load();
    // STROKEBLADE_ALLOC_TRACE set: a backtrace of every allocation in the timed steps.
    g_traceAllocations = std::getenv("STROKEBLADE_ALLOC_TRACE") != nullptr;
    for (auto _ : state) {
        Goals(duel, duel.step++, goals);
        for (const Drive& d : goals) {
            d.body->AddForce(d.force, ForceMode::Acceleration);
            d.body->AddTorque(d.torque, ForceMode::Acceleration);
        }
        world.Step(kStep);
    }
    g_traceAllocations = false;
    state.counters["allocs_per_step"] =
        static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations());
    state.SetLabel(SceneSettings());
    state.counters["steps_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_BareBulletStep(benchmark::State& state) {
    Duel duel = BuildDuel();
    std::vector<Drive> goals;
    PhysicsWorld& world = PhysicsWorld::Current();
    btDiscreteDynamicsWorld* bullet = world.bulletWorld();
    // Bare stepping: none of the layer's per-step work.
    bullet->setInternalTickCallback(nullptr, nullptr, false);
    bullet->setInternalTickCallback(nullptr, nullptr, true);
    int substeps = world.settings().substeps;
    state.SetLabel(SceneSettings());
    for (auto _ : state) {
        Goals(duel, duel.step++, goals);
        ApplyBare(goals);
        bullet->stepSimulation(kStep, substeps + 1, kStep / static_cast<float>(substeps));
    }
    state.counters["steps_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    PhysicsWorld::ResetCurrent();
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
