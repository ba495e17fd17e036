// One fixed step of a driven duel against bare Bullet stepping the same bodies and joints, in the same run.
//
// The duel: Levels/Level01 with the main scene's fighter settings (the tuning harness reads them as the game
// does), both fighters awake and driven: each sword goal circles above and in front of its own shoulder,
// out of the other fighter's reach. A fixed step is what the game controller runs: the level's fixed step
// (posture and sword control of both fighters), the two sword goals, the physics step. Sleeping is off, and
// an episode whose timed steps cut or damage a part, lose a joint or let a body sleep stops the benchmark
// with an error, so the figure is always that of two whole, awake fighters.
//
// The baseline: a recording of the same duel keeps, for every timed step, the force and torque the physics
// layer handed each Bullet body. A bare episode builds the same duel, warms it up the same way through the
// game, detaches the layer from the Bullet world and then steps that world with Bullet's own API only
// (applyCentralForce, applyTorque, stepSimulation) at the world's substeps and solver iterations, replaying
// the recorded forces. It follows the recorded duel exactly (the drift counter shows it), so both sides do
// the same Bullet work and the ratio is the cost of our layer and the fighters' control on top of Bullet.
//
// Each iteration is one duel episode followed by one bare episode; the ratio is the median over episodes.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "fighters/Level.h"
#include "fighters/Player.h"
#include "platform/Log.h"
#include "platform/physics/PhysicsWorld.h"
#include "tuning/DuelHarness.h"

// Counts heap allocations (malloc included), to show the duel's steady-state step allocates nothing.
#include "AllocationCounter.h"
#include "BulletReplay.h"
#include "EpisodeTiming.h"

namespace {

using episode_timing::Clock;

constexpr int kWarmupSteps = 50;
constexpr int kTimedSteps = 250;
constexpr int kEpisodes = 8;
// The goal moves from the blade point it started on onto its circle within this many steps.
constexpr int kEnterSteps = 25;

using episode_timing::Median;
using episode_timing::Seconds;

using bullet_replay::Recorder;
using bullet_replay::StepForces;
using bullet_replay::WorldState;

struct Recording {
    WorldState start;
    WorldState end;
    // Per timed step: the forces to hand each body (gravity taken out) and the torques.
    std::vector<StepForces> steps;
};

// What every episode counts.
struct EpisodeFigures {
    double seconds = 0.0;       // timed steps, in total
    double levelSeconds = 0.0;  // of which the level's fixed step
    long long allocations = 0;
    std::string error;
};

class DrivenDuel {
public:
    DrivenDuel() : harness_(DuelHarness::Options{}) {}

    btDiscreteDynamicsWorld& bullet() const { return *PhysicsWorld::Current().bulletWorld(); }
    float dt() const { return dt_; }

    // A fresh level, its first step (the bodies join the world), sleeping off, play started for both
    // fighters on their circling goals, then the warm-up.
    bool Start(std::string& error) {
        harness_.Rebuild();
        Level* level = harness_.level();
        if (!level || !harness_.hero() || !harness_.enemy()) {
            error = "Levels/Level01 did not load with two fighters";
            return false;
        }
        step_ = 0;
        // The last episode's fighters went with its level: no goal is driven until play starts.
        for (Drive& d : drives_)
            d = Drive{};
        StepOnce();
        for (int i = 0; i < bullet().getNonStaticRigidBodies().size(); ++i)
            bullet().getNonStaticRigidBodies()[i]->setActivationState(DISABLE_DEACTIVATION);
        for (Player* p : {harness_.hero(), harness_.enemy()}) {
            Drive& d = p == harness_.hero() ? drives_[0] : drives_[1];
            d.player = p;
            d.start = harness_.BladePoint(*p, 0.5f);
            const float dir = p->ToRight() ? 1.0f : -1.0f;
            // Above and a little in front of the shoulder: the blade points up, well clear of the other
            // fighter; the two circles turn opposite ways so the blades move apart and together in turn.
            d.center = p->CenterPosition() + Vec3(dir * 0.15f, 1.05f, 0.0f);
            d.phase = p == harness_.hero() ? 0.0f : 3.14159265f;
            p->OnStartPlay(d.start);
        }
        startHp_[0] = harness_.hero()->CurrentHp();
        startHp_[1] = harness_.enemy()->CurrentHp();
        joints_ = bullet().getNumConstraints();
        bodies_ = bullet().getNonStaticRigidBodies().size();
        for (int i = 0; i < kWarmupSteps; ++i) {
            StepOnce();
            if (!Intact(error))
                return false;
        }
        return true;
    }

    // One fixed step as the game controller runs it; levelSeconds gets the level's part.
    void StepOnce(double* levelSeconds = nullptr) {
        const Clock::time_point a = Clock::now();
        harness_.level()->ManualFixedUpdate(dt_);
        const Clock::time_point b = Clock::now();
        for (const Drive& d : drives_) {
            if (d.player)
                d.player->MoveSword(Goal(d, step_));
        }
        ++step_;
        PhysicsWorld::Current().Step(dt_);
        if (levelSeconds)
            *levelSeconds += Seconds(a, b);
    }

    // Both fighters whole and undamaged, every joint in place, every body awake.
    bool Intact(std::string& error) const {
        const Player* fighters[] = {harness_.hero(), harness_.enemy()};
        for (int i = 0; i < 2; ++i) {
            if (!SameHp(fighters[i]->CurrentHp(), startHp_[i])) {
                error = fmt::format("a blade touched the {} at step {}: the duel is not whole",
                                    i == 0 ? "hero" : "enemy", step_);
                return false;
            }
        }
        if (bullet().getNumConstraints() != joints_ || bullet().getNonStaticRigidBodies().size() != bodies_) {
            error = fmt::format("a joint or body left the world at step {}", step_);
            return false;
        }
        for (int i = 0; i < bodies_; ++i) {
            if (!bullet().getNonStaticRigidBodies()[i]->isActive()) {
                error = fmt::format("a body fell asleep at step {}", step_);
                return false;
            }
        }
        return true;
    }

    // The duel's timed steps.
    EpisodeFigures RunEpisode() {
        EpisodeFigures f;
        if (!Start(f.error))
            return f;
        // STROKEBLADE_ALLOC_TRACE=N: a backtrace of every allocation in the first N timed steps.
        const char* trace = std::getenv("STROKEBLADE_ALLOC_TRACE");
        const int tracedSteps = trace ? std::atoi(trace) : 0;
        for (int i = 0; i < kTimedSteps; ++i) {
            const long long before = g_allocations.load();
            g_traceAllocations = i < tracedSteps;
            const Clock::time_point a = Clock::now();
            StepOnce(&f.levelSeconds);
            const Clock::time_point b = Clock::now();
            g_traceAllocations = false;
            f.allocations += g_allocations.load() - before;
            f.seconds += Seconds(a, b);
            if (!Intact(f.error))
                return f;
        }
        return f;
    }

    // Plays one episode through the game, keeping the forces of each timed step.
    bool Record(Recording& r, std::string& error) {
        if (!Start(error))
            return false;
        r.start = WorldState::Of(bullet());
        r.steps.assign(kTimedSteps, {});
        Recorder& recorder = Recorder::Instance();
        Recorder::Attach(bullet());
        for (int i = 0; i < kTimedSteps; ++i) {
            recorder.out = &r.steps[static_cast<size_t>(i)];
            recorder.pending = true;
            StepOnce();
            if (!Intact(error))
                return false;
        }
        Recorder::Detach();
        r.end = WorldState::Of(bullet());
        if (!bullet_replay::SubtractGravity(bullet(), r.steps)) {
            error = "the recorder missed a step";
            return false;
        }
        return true;
    }

    // The same episode stepped by bare Bullet from the recording; drift is how far it ended from the
    // recorded duel (0: the same simulation).
    EpisodeFigures RunBareEpisode(const Recording& r, float& drift) {
        EpisodeFigures f;
        if (!Start(f.error))
            return f;
        if (WorldState::Of(bullet()).Distance(r.start) != 0.0f) {
            f.error = "the bare episode did not start where the recording did";
            return f;
        }
        btDiscreteDynamicsWorld& world = bullet();
        bullet_replay::DetachLayer(world);
        const int substeps = PhysicsWorld::Current().settings().substeps;
        int missedSubsteps = 0;
        for (const StepForces& s : r.steps) {
            const long long before = g_allocations.load();
            const Clock::time_point a = Clock::now();
            const int ran = bullet_replay::ReplayStep(world, s, dt_, substeps);
            const Clock::time_point b = Clock::now();
            f.allocations += g_allocations.load() - before;
            f.seconds += Seconds(a, b);
            missedSubsteps += substeps - ran;
        }
        if (missedSubsteps != 0) {
            f.error = fmt::format("bare Bullet ran {} internal steps fewer than the layer", missedSubsteps);
            return f;
        }
        drift = WorldState::Of(world).Distance(r.end);
        return f;
    }

    std::string Settings() const {
        const PhysicsWorld::Settings& s = PhysicsWorld::Current().settings();
        return fmt::format(
            "Level01, 2 fighters driven, {} bodies, {} joints, {} substep(s) x {} iterations, "
            "dt {} s, sleeping off",
            bodies_, joints_, s.substeps, s.solverIterations, dt_);
    }
    int bodies() const { return bodies_; }
    int joints() const { return joints_; }

private:
    struct Drive {
        Player* player = nullptr;
        Vec3 start;
        Vec3 center;
        float phase = 0.0f;
    };

    // The goal circles at 6 rad/s with a radius of 0.2 u in the fighter's own plane, entered from the blade
    // point it started on.
    Vec3 Goal(const Drive& d, int step) const {
        const float a = d.phase + 6.0f * dt_ * static_cast<float>(step);
        const Vec3 onCircle = d.center + Vec3(0.2f * std::cos(a), 0.2f * std::sin(a), 0.0f);
        return Vec3::Lerp(d.start, onCircle, static_cast<float>(step) / kEnterSteps);
    }

    static bool SameHp(const Player::Hp& a, const Player::Hp& b) {
        return a.main == b.main && a.head == b.head && a.rightHand == b.rightHand &&
               a.leftHand == b.leftHand && a.rightForearm == b.rightForearm &&
               a.leftForearm == b.leftForearm && a.rightUpperArm == b.rightUpperArm &&
               a.leftUpperArm == b.leftUpperArm && a.rightLeg == b.rightLeg && a.leftLeg == b.leftLeg &&
               a.rightFoot == b.rightFoot && a.leftFoot == b.leftFoot;
    }

    DuelHarness harness_;
    float dt_ = 0.02f;
    int step_ = 0;
    Drive drives_[2];
    Player::Hp startHp_[2];
    int joints_ = 0;
    int bodies_ = 0;
};

void BM_DuelStepVsBareBullet(benchmark::State& state) {
    Log::SetStderrLevel(LogLevel::Exception);
    DrivenDuel duel;
    Recording recording;
    std::string error;
    if (!duel.Record(recording, error)) {
        state.SkipWithError(("recording the duel: " + error).c_str());
        return;
    }
    std::vector<double> ratios, duelSteps, bareSteps, levelSteps;
    long long duelAllocations = 0, bareAllocations = 0;
    float maxDrift = 0.0f;
    for (auto _ : state) {
        const EpisodeFigures d = duel.RunEpisode();
        float drift = 0.0f;
        const EpisodeFigures b = d.error.empty() ? duel.RunBareEpisode(recording, drift) : EpisodeFigures{};
        if (!d.error.empty() || !b.error.empty()) {
            state.SkipWithError((d.error.empty() ? "bare episode: " + b.error : "duel: " + d.error).c_str());
            break;
        }
        duelSteps.push_back(d.seconds / kTimedSteps);
        bareSteps.push_back(b.seconds / kTimedSteps);
        levelSteps.push_back(d.levelSeconds / kTimedSteps);
        ratios.push_back(d.seconds / b.seconds);
        duelAllocations += d.allocations;
        bareAllocations += b.allocations;
        maxDrift = std::max(maxDrift, drift);
        state.SetIterationTime(d.seconds / kTimedSteps);
    }
    if (ratios.empty())
        return;
    const double steps = static_cast<double>(ratios.size()) * kTimedSteps;
    state.SetLabel(duel.Settings());
    state.counters["duel_step_us"] = Median(duelSteps) * 1e6;
    state.counters["bare_bullet_step_us"] = Median(bareSteps) * 1e6;
    state.counters["level_step_us"] = Median(levelSteps) * 1e6;
    state.counters["duel_over_bare"] = Median(ratios);
    state.counters["allocs_per_step"] = static_cast<double>(duelAllocations) / steps;
    state.counters["bare_allocs_per_step"] = static_cast<double>(bareAllocations) / steps;
    state.counters["bare_drift_u"] = maxDrift;
    state.counters["bodies"] = duel.bodies();
    state.counters["joints"] = duel.joints();
    state.counters["substeps"] = PhysicsWorld::Current().settings().substeps;
    state.counters["solver_iterations"] = PhysicsWorld::Current().settings().solverIterations;
}

}  // namespace

BENCHMARK(BM_DuelStepVsBareBullet)->UseManualTime()->Iterations(kEpisodes)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
