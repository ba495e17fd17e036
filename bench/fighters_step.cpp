// One duel's fixed step: the level's fighter step (posture and sword control of both fighters) plus the
// physics step, against the bare physics step of the same scene (the same ragdolls standing undriven, so
// Bullet lets them rest) in the same run, and the level's own step alone inside the driven duel.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "fighters/FighterComponents.h"
#include "fighters/Level.h"
#include "locus/LocusComponents.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/Scene.h"
#include "platform/Templates.h"
#include "platform/Time.h"
#include "platform/physics/PhysicsComponents.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Material.h"
#include "platform/render/RenderComponents.h"

namespace {

constexpr float kStep = 0.02f;

// The main scene's gains, so the step does the work it does in play.
Player::Settings DuelSettings() {
    Player::Settings s;
    s.attack = 4.0f;
    s.pelvisPositionPidSettings = {1380, 10.8f, 64.9f};
    s.pelvisRotationPidSettings = {89.5f, 0, 8.48f};
    s.legPositionPidSettings = {341, 7.21f, 7.02f};
    s.headPidSettings = {297, 1.48f, 1.76f};
    s.footRotationPidSettings = {86.6f, 3.89f, 8.79f};
    s.swordPositionPidSettings = {1920, 70.4f, 49.4f};
    s.swordRotationPidSettings = {294, 0, 22.2f};
    return s;
}

Level* BuildDuel(const Player::Settings& settings) {
    RegisterPhysicsComponents();
    RegisterRenderComponents();
    RegisterFighterComponents();
    RegisterLocusComponents();
    Log::SetStderrLevel(LogLevel::Exception);
    SceneManager::Reset();
    PhysicsWorld::ResetCurrent();
    Time::SetFixedDeltaTime(kStep);
    GameObject* obj = Templates::Instantiate("Levels/Level01", nullptr);
    Level* level = obj ? obj->GetComponent<Level>() : nullptr;
    if (!level)
        return nullptr;
    level->ManualStart("Effects/LethalEffect", 8, "Effects/HitEffect", 16, &settings, "",
                       Material::Load("BlueBlade"), "", Material::Load("RedBlade"), "", "", nullptr, 0);
    PhysicsWorld::Current().Step(kStep);
    return level;
}

// The hero's sword goal circles in front of it, as a drawn stroke would move it.
Vec3 Goal(const Player& hero, int step) {
    const float a = static_cast<float>(step) * kStep * 6.0f;
    const Vec3 c = hero.CenterPosition();
    return {c.x + 0.5f + 0.3f * std::cos(a), c.y + 0.6f + 0.3f * std::sin(a), 0.0f};
}

// The duel with the hero's sword set off on its circling goal, or none when the level did not load (the
// benchmark is then skipped).
Level* StartDrivenDuel(benchmark::State& state, const Player::Settings& settings) {
    Level* level = BuildDuel(settings);
    if (!level) {
        state.SkipWithError("Levels/Level01 did not load");
        return nullptr;
    }
    Player* hero = level->Players()[0];
    hero->OnStartPlay(Goal(*hero, 0));
    return level;
}

void BM_LevelAndPhysicsStep(benchmark::State& state) {
    const Player::Settings settings = DuelSettings();
    Level* level = StartDrivenDuel(state, settings);
    if (!level)
        return;
    Player* hero = level->Players()[0];
    PhysicsWorld& world = PhysicsWorld::Current();
    int step = 0;
    for (auto _ : state) {
        level->ManualFixedUpdate(kStep);
        hero->MoveSword(Goal(*hero, ++step));
        world.Step(kStep);
    }
    state.counters["steps_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    SceneManager::Reset();
    PhysicsWorld::ResetCurrent();
}

// Only the level's fixed step of the driven duel (the physics step runs untimed between iterations).
void BM_LevelStepOnly(benchmark::State& state) {
    const Player::Settings settings = DuelSettings();
    Level* level = StartDrivenDuel(state, settings);
    if (!level)
        return;
    Player* hero = level->Players()[0];
    PhysicsWorld& world = PhysicsWorld::Current();
    int step = 0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        level->ManualFixedUpdate(kStep);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
        hero->MoveSword(Goal(*hero, ++step));
        world.Step(kStep);
    }
    SceneManager::Reset();
    PhysicsWorld::ResetCurrent();
}

void BM_BarePhysicsStep(benchmark::State& state) {
    const Player::Settings settings = DuelSettings();
    if (!BuildDuel(settings)) {
        state.SkipWithError("Levels/Level01 did not load");
        return;
    }
    PhysicsWorld& world = PhysicsWorld::Current();
    for (auto _ : state)
        world.Step(kStep);
    state.counters["steps_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    SceneManager::Reset();
    PhysicsWorld::ResetCurrent();
}

}  // namespace

BENCHMARK(BM_BarePhysicsStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LevelAndPhysicsStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LevelStepOnly)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
