/*
 * Measures how the fighters respond to scripted sword goals and turns the figures into lines of
 * text. Run starts with RunTracking, which drives the scripted paths, pools their figures and
 * notes the physics conditions; it then adds the idle, combat and random-path figures. Each kind
 * of measurement builds its own DuelHarness, so none starts from a state that another left behind.
 * Within one harness, Rebuild separates the experiments, and fighters and body parts have to be
 * fetched again after it because they belong to the level it replaces. ToJsonLines measures
 * nothing and only formats what the report already holds.
 */
#include "tuning/TuningReport.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "fighters/Level.h"
#include "fighters/Man.h"
#include "platform/physics/Joint.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace {

constexpr float kPi = 3.14159265f;
// The goal rests at the end of the arm path this long (the game holds it there through the judge wait).
constexpr float kCutTail = 0.3f;

// A fighter-relative point: forward along its facing, up, and side (toward +z).
Vec3 Local(const Player& p, float forward, float up, float side) {
    const Vec3 base = p.CenterPosition();
    const float dir = p.ToRight() ? 1.0f : -1.0f;
    // Facing mirrors x alone, and z is the world's own, not an offset from the fighter. A fighter
    // centred at x 2, y 1 and facing left turns forward 0.6, up 1.0 into x 1.4, y 2.0.
    return {base.x + dir * forward, base.y + up, side};
}

float Distance(const Rigidbody* a, const Rigidbody* b) {
    return Vec3::Distance(a->position(), b->position());
}

}  // namespace

// The points are plain values taken from the fighter's pose at the time of the call, so they do
// not follow it afterwards and stay usable after the level is rebuilt.
std::vector<std::pair<std::string, std::vector<Vec3>>> TuningReport::ScriptedPaths(const Player& p,
                                                                                   const DuelHarness& h) {
    const Vec3 start = h.BladePoint(p, 0.6f);
    std::vector<std::pair<std::string, std::vector<Vec3>>> paths;
    paths.push_back({"thrust", {start, Local(p, 1.1f, 0.4f, 0.0f)}});
    paths.push_back({"downCut", {start, Local(p, 0.6f, 1.0f, 0.0f), Local(p, 0.8f, -0.2f, 0.0f)}});
    paths.push_back({"diagonal", {start, Local(p, 0.3f, 1.1f, -0.3f), Local(p, 1.0f, 0.0f, 0.3f)}});
    std::vector<Vec3> arc{start};
    for (int i = 0; i <= 8; ++i) {
        // The angle runs from +90 to -90 degrees in nine points, a half circle bulging forward. i
        // = 0 gives forward 0.5, up 0.95; i = 4 gives forward 0.95, up 0.5; i = 8 gives forward
        // 0.5, up 0.05.
        const float a = kPi * 0.5f - kPi * static_cast<float>(i) / 8.0f;
        arc.push_back(Local(p, 0.5f + 0.45f * std::cos(a), 0.5f + 0.45f * std::sin(a), 0.0f));
    }
    paths.push_back({"arc", arc});
    paths.push_back({"sCurve",
                     {start, Local(p, 0.4f, 1.0f, -0.3f), Local(p, 0.8f, 0.6f, 0.0f),
                      Local(p, 0.5f, 0.2f, 0.3f), Local(p, 0.9f, -0.1f, 0.1f)}});
    std::vector<Vec3> sweep{start};
    for (int i = 0; i <= 8; ++i) {
        // The same half circle laid flat at height 0.5: z goes from -0.5 to 0.5 while forward
        // grows from 0.45 to 0.95 in the middle and returns.
        const float a = -kPi * 0.5f + kPi * static_cast<float>(i) / 8.0f;
        sweep.push_back(Local(p, 0.45f + 0.5f * std::cos(a), 0.5f, 0.5f * std::sin(a)));
    }
    paths.push_back({"horizontalSweep", sweep});
    return paths;
}

DuelHarness::IdleFigures TuningReport::MeasureIdle(const DuelHarness::Options& options, float seconds) {
    DuelHarness h(options);
    return h.MeasureIdle(seconds);
}

// The first second of play serves only to give ScriptedPaths a pose to place its points around.
// Each path then runs on a level of its own after another second, so no path inherits the pose or
// speed the previous one ended with.
std::vector<TuningReport::NamedPath> TuningReport::MeasurePaths(const DuelHarness::Options& options) {
    DuelHarness::Options tracking = options;
    // The opponent stands out of reach so nothing but the goal moves the sword.
    tracking.enemyShiftX = 8.0f;
    DuelHarness h(tracking);
    h.StepFor(1.0f);
    std::vector<NamedPath> result;
    for (const auto& [name, points] : ScriptedPaths(*h.hero(), h)) {
        h.Rebuild();
        h.StepFor(1.0f);
        // Recompute the start on the fresh fighter.
        std::vector<Vec3> path = points;
        // Only the start is taken anew; the later points keep the places worked out from the first
        // fighter, so the path still begins on the blade of the fighter that will follow it.
        path.front() = h.BladePoint(*h.hero(), 0.6f);
        result.push_back({name, h.FollowPath(*h.hero(), path)});
    }
    return result;
}

// Three experiments: a path through the chest, a path through the free forearm on a rebuilt level,
// and a death without contact in a separate harness.
TuningReport::CombatFigures TuningReport::MeasureCombat(const DuelHarness::Options& options) {
    CombatFigures c;
    DuelHarness h(options);
    h.StepFor(1.0f);
    {
        // These references reach into the present level, so their block closes before Rebuild
        // replaces it.
        const Man::BodyParts& e = h.enemy()->man->Parts();
        const Vec3 chest = e.chest->position();
        const float dir = h.hero()->ToRight() ? 1.0f : -1.0f;
        // The path aims at where the chest was when the path was laid out, not at the moving body.
        // With the hero facing right and the chest at x 2, the goal passes x 1.55, 2 and 2.4,
        // entering slightly above the centre and leaving slightly below.
        DuelHarness::PathFigures f =
            h.FollowPath(*h.hero(),
                         {h.BladePoint(*h.hero(), 0.6f), chest + Vec3(-dir * 0.45f, 0.15f, 0.0f), chest,
                          chest + Vec3(dir * 0.4f, -0.05f, 0.0f)},
                         0.0f);
        c.killTime = f.opponentDeathTime;
        c.killPathDuration = f.duration;
        // Read before Rebuild and the arm path, so that a death in the later experiment cannot add
        // to this count.
        c.strongVibrations = h.vibrator().strong;
        c.hpAfterKillPath = h.enemy()->MainHp();
    }
    h.Rebuild();
    h.StepFor(1.0f);
    {
        Player& enemy = *h.enemy();
        const Man::BodyParts& e = enemy.man->Parts();
        // A thrust along the line of the fight through the free (left) forearm, clear of the chest.
        const Vec3 forearm = e.leftForearm->position();
        const float dir = h.hero()->ToRight() ? 1.0f : -1.0f;
        DuelHarness::PathFigures f =
            h.FollowPath(*h.hero(),
                         {h.BladePoint(*h.hero(), 0.6f), forearm + Vec3(-dir * 0.4f, 0.1f, 0.0f), forearm,
                          forearm + Vec3(dir * 0.3f, -0.05f, 0.0f)},
                         kCutTail);
        c.cutTime = f.opponentCutTime;
        c.cutPathDuration = f.duration;
        const Player::Hp& hp = enemy.CurrentHp();
        // Tested from the shoulder outwards, so when several parts have run out of hit points the
        // one nearest the body is chosen and the others count as hanging from it. If the left arm
        // kept all its hit points, cut is null and the drift figures stay 0.
        const Rigidbody* cut = hp.leftUpperArm <= 0.0f  ? e.leftUpperArm
                               : hp.leftForearm <= 0.0f ? e.leftForearm
                               : hp.leftHand <= 0.0f    ? e.leftHand
                                                        : nullptr;
        if (cut) {
            std::vector<const Rigidbody*> beyond;
            if (cut == e.leftUpperArm)
                beyond = {e.leftForearm, e.leftHand};
            if (cut == e.leftForearm)
                beyond = {e.leftHand};
            // Distances are taken once the path and its tail are over, so the drift covers only
            // the following second. A part 0.5 from the chest now and 1.2 later has drifted 0.7; a
            // negative value means it came closer.
            const float before = Distance(cut, e.chest);
            std::vector<float> beyondBefore;
            for (const Rigidbody* r : beyond)
                beyondBefore.push_back(Distance(r, e.chest));
            h.StepFor(1.0f);
            // Infinity is the starting value for the minimum below, which keeps the part that
            // moved away least. A cut hand has nothing beyond it and reports 0.
            c.beyondDrift = beyond.empty() ? 0.0f : std::numeric_limits<float>::infinity();
            for (size_t i = 0; i < beyond.size(); ++i)
                c.beyondDrift = std::min(c.beyondDrift, Distance(beyond[i], e.chest) - beyondBefore[i]);
            c.cutJointGone = cut->GetComponent<Joint>() == nullptr;
            c.cutPartDrift = Distance(cut, e.chest) - before;
        }
    }
    // The dying fighter alone, out of reach of the other's sword.
    DuelHarness::Options apart = options;
    apart.enemyShiftX = 8.0f;
    DuelHarness alone(apart);
    alone.StepFor(1.0f);
    {
        // Hides the outer h on purpose of this block: every step and time below belongs to the
        // isolated duel.
        DuelHarness& h = alone;
        Player& enemy = *h.enemy();
        enemy.DebugKill();
        const float start = h.time();
        // Stays infinite if the sword is still held after 200 steps, which is 4 s at the default
        // step of 0.02. The measured time is a whole number of steps, so it can exceed the
        // expected time by a fraction of one.
        c.dropTime = std::numeric_limits<float>::infinity();
        for (int i = 0; i < 200 && enemy.HasSword(); ++i)
            h.Step();
        if (!enemy.HasSword()) {
            c.dropTime = h.time() - start;
            c.strengthAtDrop = enemy.Strength();
        }
        // The time in which exp(-dyingSpeed * t) falls to one fifth. At a dyingSpeed of 2 that is
        // 1.609 / 2, about 0.80 s.
        c.expectedDropTime = std::log(5.0f) / h.settings().dyingSpeed;
    }
    return c;
}

TuningReport::TrackingFigures TuningReport::TrackingFigures::Of(const std::vector<NamedPath>& paths) {
    TrackingFigures t;
    double sum = 0.0;
    for (const NamedPath& p : paths) {
        const DuelHarness::PathFigures& f = p.figures;
        ++t.paths;
        t.steps += f.trackingSteps;
        // Weighted by steps so that every fixed step counts equally, however long its path. Means
        // of 0.05 over 100 steps and 0.2 over 50 steps give 15 / 150 = 0.1, not 0.125. The shape
        // mean below is a plain average over paths instead.
        sum += static_cast<double>(f.trackingMean) * f.trackingSteps;
        t.max = std::max(t.max, f.trackingMax);
        t.shapeMean += f.meanDeviation;
        t.shapeMax = std::max(t.shapeMax, f.maxDeviation);
        // A path that blew up fails both figures.
        if (!f.finite)
            t.mean = t.max = std::numeric_limits<float>::infinity();
    }
    if (t.paths > 0)
        t.shapeMean /= static_cast<float>(t.paths);
    // An infinite mean marks a path that was not finite and must not be overwritten by the
    // average, or the verdict could turn to PASS.
    if (t.steps > 0 && std::isfinite(t.mean))
        t.mean = static_cast<float>(sum / t.steps);
    return t;
}

TuningReport::Conditions TuningReport::ConditionsOf(const DuelHarness& harness) {
    Conditions c;
    // The physics settings come from the current world, not from the harness passed in, so the
    // call belongs right after building the harness it describes.
    const PhysicsWorld::Settings& physics = PhysicsWorld::Current().settings();
    c.goalSpeed = harness.goalSpeed();
    c.fixedDeltaTime = harness.fixedDeltaTime();
    c.substeps = physics.substeps;
    c.solverIterations = physics.solverIterations;
    c.maxLinearSpeed = physics.maxLinearSpeed;
    return c;
}

TuningReport TuningReport::RunTracking(const DuelHarness::Options& options) {
    TuningReport r;
    r.paths = MeasurePaths(options);
    r.tracking = TrackingFigures::Of(r.paths);
    // The harness inside MeasurePaths is gone by now, so another is built just to read the
    // conditions from.
    DuelHarness h(options);
    r.conditions = ConditionsOf(h);
    r.goalSpeed = r.conditions.goalSpeed;
    return r;
}

TuningReport TuningReport::Run(const DuelHarness::Options& options, int randomPaths, unsigned seed) {
    TuningReport r = RunTracking(options);
    r.complete = true;
    r.idle = MeasureIdle(options, 10.0f);
    r.combat = MeasureCombat(options);
    DuelHarness h(options);
    // With zero random paths the stability figures keep their defaults, and their line is still
    // printed with a path count of 0.
    if (randomPaths > 0)
        r.stability = h.RandomPaths(randomPaths, seed);
    return r;
}

std::vector<std::string> TuningReport::ToJsonLines() const {
    std::vector<std::string> lines;
    const Conditions& k = conditions;
    // A bare member without enclosing braces, placed last inside the tracking and stability
    // objects. Doubled braces are how fmt writes a literal one.
    const std::string settings = fmt::format(
        R"("settings":{{"goalSpeed":{:.2f},"fixedDeltaTime":{},"substeps":{},"solverIterations":{},"maxLinearSpeed":{}}})",
        k.goalSpeed, k.fixedDeltaTime, k.substeps, k.solverIterations, k.maxLinearSpeed);
    if (complete) {
        lines.push_back(fmt::format(
            R"({{"idle":{{"seconds":{:.1f},"maxPelvisHeightError":{:.4f},"maxFacingErrorDeg":{:.2f},"maxFootError":{:.4f},"finite":{}}}}})",
            idle.seconds, idle.maxPelvisHeightError, idle.maxFacingErrorDeg, idle.maxFootError, idle.finite));
    }
    for (const NamedPath& p : paths) {
        const DuelHarness::PathFigures& f = p.figures;
        lines.push_back(fmt::format(
            R"({{"path":"{}","goalSpeed":{:.2f},"duration":{:.3f},"meanDeviation":{:.4f},"maxDeviation":{:.4f},"trackingMean":{:.4f},"trackingMax":{:.4f},"arrivalLag":{:.3f},"maxPartSpeed":{:.2f},"speedClamps":{},"finite":{}}})",
            p.name, goalSpeed, f.duration, f.meanDeviation, f.maxDeviation, f.trackingMean, f.trackingMax,
            f.arrivalLag, f.maxPartSpeed, f.speedClamps, f.finite));
    }
    const TrackingFigures& t = tracking;
    lines.push_back(fmt::format(
        R"({{"tracking":{{"paths":{},"steps":{},"mean":{:.4f},"meanGoal":{},"meanVerdict":"{}","max":{:.4f},"maxGoal":{},"maxVerdict":"{}","shapeMean":{:.4f},"shapeMax":{:.4f},{}}}}})",
        t.paths, t.steps, t.mean, TrackingFigures::kMeanGoal, t.MeanPasses() ? "PASS" : "FAIL", t.max,
        TrackingFigures::kMaxGoal, t.MaxPasses() ? "PASS" : "FAIL", t.shapeMean, t.shapeMax, settings));
    // A tracking-only report ends here with seven lines, six paths and the tracking; a complete
    // one has ten, with idle first and combat and stability last.
    if (!complete)
        return lines;
    const CombatFigures& c = combat;
    lines.push_back(fmt::format(
        R"({{"combat":{{"killTime":{:.3f},"killPathDuration":{:.3f},"hpAfterKillPath":{:.3f},"cutTime":{:.3f},"cutPathDuration":{:.3f},"cutJointGone":{},"cutPartDrift":{:.3f},"beyondDrift":{:.3f},"dropTime":{:.3f},"expectedDropTime":{:.3f},"strengthAtDrop":{:.3f},"strongVibrations":{}}}}})",
        c.killTime, c.killPathDuration, c.hpAfterKillPath, c.cutTime, c.cutPathDuration, c.cutJointGone,
        c.cutPartDrift, c.beyondDrift, c.dropTime, c.expectedDropTime, c.strengthAtDrop, c.strongVibrations));
    lines.push_back(fmt::format(
        R"({{"stability":{{"paths":{},"nonFinitePaths":{},"maxPartSpeed":{:.2f},"fastestPart":"{}","fastPaths":{},"speedClamps":{},"clampedPaths":{},"maxDroppedSwordSpeed":{:.2f},"rebuilds":{},{}}}}})",
        stability.paths, stability.nonFinitePaths, stability.maxPartSpeed, stability.fastestPart,
        stability.fastPaths, stability.speedClamps, stability.clampedPaths, stability.maxDroppedSwordSpeed,
        stability.rebuilds, settings));
    return lines;
}
