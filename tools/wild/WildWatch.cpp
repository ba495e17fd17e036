/*
 * Measures one simulated run step by step and condenses many such runs into a summary per level.
 * Begin resets the record, Observe updates it after each physics step and answers whether the run
 * may go on, and End completes it with the simulator's result. WildLevelSummary::Add then judges
 * the record against the bounds, and Merge joins summaries of the same level. Since results travel
 * between processes as JSON, a new counter has to be handled in Add, Merge, ToJson and FromJson
 * alike, or it is lost on the way.
 */
#include "WildWatch.h"

#include <algorithm>
#include <cmath>

#include "fighters/Level.h"
#include "fighters/Man.h"
#include "fighters/Player.h"
#include "fighters/Sword.h"
#include "locus/LocusDrawer.h"
#include "platform/GameObject.h"
#include "platform/Time.h"
#include "platform/physics/Joint.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace {

bool Finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Falls back to "?" so that a record can be written even for a body without a game object.
std::string BodyName(const Rigidbody* body) {
    return body && body->gameObject() ? body->gameObject()->name : std::string("?");
}

// Speed of a point fixed to the body.
float PointSpeed(const Rigidbody* body, const Vec3& point) {
    // Velocity of the centre of mass plus spin cross offset. A body at rest that spins at 10 rad/s
    // moves a point 1.2 u from its axis at 12 u/s.
    Vec3 v = body->velocity() + Vec3::Cross(body->angularVelocity(), point - body->worldCenterOfMass());
    return v.Magnitude();
}

}  // namespace

const char* WildWatch::GroupName(Group group) {
    switch (group) {
        case Group::FighterPart:
            return "fighterPart";
        case Group::HeldSword:
            return "heldSwordTip";
        case Group::DroppedSword:
            return "droppedSword";
        case Group::CutLimb:
            return "cutLimb";
        case Group::Other:
            return "other";
        case Group::Count:
            break;
    }
    return "?";
}

// Follows the joints from the part towards the pelvis. A missing or destroyed joint, or one with
// no connected body, means the part no longer hangs on the fighter. The pelvis itself skips the
// loop and counts as attached.
bool WildWatch::IsCutOff(const Rigidbody* part, const Rigidbody* pelvis) {
    const Rigidbody* at = part;
    // The ragdoll's chains are at most four joints long; the limit only guards against a loop.
    for (int depth = 0; depth < 16 && at != pelvis; ++depth) {
        const Joint* joint = at->GetComponent<Joint>();
        if (!joint || joint->IsDestroyed())
            return true;
        at = joint->connectedBody.Get();
        if (!at)
            return true;
    }
    return at != pelvis;
}

void WildWatch::Begin(int strokeIndex, float drawSeconds) {
    current_ = StrokeResult{};
    stroke_ = strokeIndex;
    drawSeconds_ = drawSeconds;
    playing_ = false;
    judged_ = false;
    playStart_ = 0.0;
    lastStep_ = 0.0;
    earlierWorldsClamps_ = 0;
    world_ = nullptr;
    worldSteps_ = 0;
    worldClamps_ = 0;
}

void WildWatch::Record(Group group, float speed, const Rigidbody* body) {
    Peak& peak = current_.peaks[static_cast<size_t>(group)];
    // Written as a negated comparison so that a NaN speed is rejected too; stored as a peak, it
    // would make every later comparison fail.
    if (!(speed > peak.speed))
        return;
    peak.speed = speed;
    peak.stroke = stroke_;
    // Time counts from the start of play; -1 marks a peak reached before that.
    peak.time = playing_ ? static_cast<float>(Time::time() - playStart_) : -1.0f;
    peak.body = BodyName(body);
}

void WildWatch::CheckBody(const Rigidbody* body) {
    // The floor's top is at y = 0; a body this far below it has left the arena.
    constexpr float kBelowFloor = -1.0f;
    // Tested before the early return below, so a fall is still noticed after a non-finite body was
    // found. A NaN height compares false and does not count as a fall.
    if (body->position().y < kBelowFloor)
        current_.fellOff = true;
    // Only the first offending body is named, as non-finite values can spread to others through
    // contacts and joints.
    if (current_.nonFinite)
        return;
    if (Finite(body->position()) && Finite(body->velocity()) && Finite(body->angularVelocity()))
        return;
    current_.nonFinite = true;
    current_.nonFiniteBody = BodyName(body);
}

bool WildWatch::Observe(const Main& main) {
    lastStep_ = Time::time();
    if (!playing_ && main.state() == Main::State::Playing) {
        playing_ = true;
        playStart_ = Time::time();
    }
    // Only the first step with an outcome sets the judging time; later steps leave it alone.
    if (playing_ && !judged_ && main.lastOutcome() != Main::Outcome::None) {
        judged_ = true;
        current_.judgeSeconds = static_cast<float>(Time::time() - playStart_);
    }
    judgeWait_ = main.judgeWait;
    // The floor of 1e-6 keeps a zero equalizeStep from causing a division by zero.
    swordSpeed_ = main.swordSpeed / std::max(main.locusSettings.equalizeStep, 1e-6f);
    if (main.locusDrawer)
        duration_ = main.locusDrawer->Duration();

    const PhysicsWorld& world = PhysicsWorld::Current();
    // A fresh world may take the old one's address; its step count starts again.
    if (&world != world_ || world.stepCount() < worldSteps_) {
        // The count last seen in the old world is banked before switching. With 3 clamps there and
        // 2 so far in the new one, speedClamps becomes 5. On the first step after Begin this adds
        // 0.
        earlierWorldsClamps_ += worldClamps_;
        world_ = &world;
    }
    worldSteps_ = world.stepCount();
    worldClamps_ = world.speedClampCount();
    current_.speedClamps = earlierWorldsClamps_ + worldClamps_;

    const Level* level = main.level();
    for (const Rigidbody* body : world.bodies()) {
        if (!body->bulletBody() || body->IsDestroyed())
            continue;
        CheckBody(body);
        // Only a sword that owns this very body counts as dropped. It is handled before the owner
        // lookup, so it cannot land in a fighter's groups.
        if (const Sword* sword = body->GetComponent<Sword>(); sword && sword->GetRigidbody() == body) {
            Record(Group::DroppedSword, body->velocity().Magnitude(), body);
            continue;
        }
        const Player* owner = level ? Player::GetOwner(body) : nullptr;
        const Man* man = owner ? owner->man : nullptr;
        // Bodies that belong to no fighter, and all bodies but dropped swords while there is no
        // level, go to Other.
        if (!man) {
            Record(Group::Other, body->velocity().Magnitude(), body);
            continue;
        }
        const bool cut = IsCutOff(body, man->Parts().pelvis);
        Record(cut ? Group::CutLimb : Group::FighterPart, body->velocity().Magnitude(), body);
        // The hand feeds two groups: its own speed was recorded above, and here the speed of the
        // blade's tip, taken as a point fixed to the hand.
        if (body == man->SwordHandRigidbody() && man->HasSword())
            Record(Group::HeldSword, PointSpeed(body, man->GetSwordTipPosition()), body);
    }
    // Before play begins only the drawing time limits the run, which ends a press that never
    // starts anything.
    if (!playing_)
        return Time::time() < drawSeconds_;
    // The expected judging time is duration over speed plus the wait: 3 / 2 + 1 gives 2.5 s. An
    // unjudged run gets kOverrunSeconds beyond that; a judged one is no longer limited here.
    const float bound = (swordSpeed_ > 0.0f ? duration_ / swordSpeed_ : 0.0f) + judgeWait_;
    return judged_ || Time::time() - playStart_ < bound + kOverrunSeconds;
}

WildWatch::StrokeResult WildWatch::End(const LevelSimulator::Result& result) {
    current_.finished = result.frames > 0;
    current_.started = playing_;
    // Without a verdict, the time up to the last observed step stands in, so a run that hangs
    // shows up as over its bound. A run that never began gets 0.
    if (!judged_)
        current_.judgeSeconds = playing_ ? static_cast<float>(lastStep_ - playStart_) : 0.0f;
    current_.judgeBound = (swordSpeed_ > 0.0f ? duration_ / swordSpeed_ : 0.0f) + judgeWait_;
    return current_;
}

// ---- Summary ----

void WildLevelSummary::Fail(int strokeIndex) {
    // Keeps a limited number of examples, each stroke once, although a stroke may fail for several
    // reasons. The counters go on counting when the list is full.
    if (failures.size() < kKeptExamples &&
        std::find(failures.begin(), failures.end(), strokeIndex) == failures.end())
        failures.push_back(strokeIndex);
}

void WildLevelSummary::Add(int strokeIndex, const LevelSimulator::Result& run,
                           const WildWatch::StrokeResult& watched, const Bounds& bounds) {
    ++strokes;
    ++kinds[static_cast<size_t>(WildStrokes::KindOf(strokeIndex))];
    if (!run.levelName.empty())
        levelName = run.levelName;
    // Each run lands in exactly one of notStarted, unfinished, wins, losses and draws, so these
    // add up to strokes. decidedWhileDrawing is a subset of notStarted.
    if (!watched.started) {
        ++notStarted;
        if (watched.finished)
            ++decidedWhileDrawing;
    } else if (!watched.finished) {
        ++unfinished;
        Fail(strokeIndex);
    } else if (run.outcome == Main::Outcome::Win) {
        ++wins;
    } else if (run.outcome == Main::Outcome::Loss) {
        ++losses;
    } else {
        ++draws;
    }
    // Counted for information only: a fall does not put the stroke among the failures.
    if (watched.fellOff)
        ++fellOff;
    if (watched.nonFinite) {
        ++nonFinite;
        Fail(strokeIndex);
    }
    bool fast = false;
    for (size_t g = 0; g < peaks.size(); ++g) {
        const WildWatch::Peak& p = watched.peaks[g];
        if (p.speed > peaks[g].speed)
            peaks[g] = p;
        // Compares this run's own peak, not the level's, so a slow run is not blamed for an
        // earlier fast one. A speed equal to the bound still passes.
        fast = fast || p.speed > bounds.speed[g];
    }
    if (fast) {
        ++overSpeed;
        Fail(strokeIndex);
    }
    // A single clamp fails the run, even if its peaks are within the bounds.
    if (watched.speedClamps > 0) {
        ++clampedRuns;
        speedClamps += watched.speedClamps;
        Fail(strokeIndex);
    }
    if (watched.judgeSeconds > maxJudgeSeconds) {
        maxJudgeSeconds = watched.judgeSeconds;
        maxJudgeStroke = strokeIndex;
    }
    // Negative when the verdict came early. With 7.3 s against a bound of 7.0 s the excess is 0.3
    // s, which fails for a slack of 0.2 s. A run that never started has 0 s and cannot fail here.
    const float excess = watched.judgeSeconds - watched.judgeBound;
    maxJudgeExcess = std::max(maxJudgeExcess, excess);
    if (excess > bounds.judgeSlack) {
        ++overTime;
        Fail(strokeIndex);
    }
}

// Does not compare levelIndex; the caller must pair summaries of the same level.
void WildLevelSummary::Merge(const WildLevelSummary& o) {
    // The summary of a crashed run has no name, so the first part that has one supplies it.
    if (levelName.empty())
        levelName = o.levelName;
    strokes += o.strokes;
    for (size_t k = 0; k < kinds.size(); ++k)
        kinds[k] += o.kinds[k];
    wins += o.wins;
    losses += o.losses;
    draws += o.draws;
    unfinished += o.unfinished;
    notStarted += o.notStarted;
    fellOff += o.fellOff;
    decidedWhileDrawing += o.decidedWhileDrawing;
    nonFinite += o.nonFinite;
    overSpeed += o.overSpeed;
    overTime += o.overTime;
    clampedRuns += o.clampedRuns;
    speedClamps += o.speedClamps;
    for (size_t g = 0; g < peaks.size(); ++g) {
        if (o.peaks[g].speed > peaks[g].speed)
            peaks[g] = o.peaks[g];
    }
    // The stroke moves together with its time, so the pair always describes one run.
    if (o.maxJudgeSeconds > maxJudgeSeconds) {
        maxJudgeSeconds = o.maxJudgeSeconds;
        maxJudgeStroke = o.maxJudgeStroke;
    }
    maxJudgeExcess = std::max(maxJudgeExcess, o.maxJudgeExcess);
    for (int s : o.failures)
        Fail(s);
    // The limit applies in order of arrival, so the sorted list holds the strokes kept first, not
    // necessarily the lowest ones.
    std::sort(failures.begin(), failures.end());
}

// Speeds and times are rounded to hundredths and the excess to thousandths: 12.346 becomes 12.35.
// The bounds were already checked in Add on the unrounded values, so rounding cannot change a
// failure count.
Json WildLevelSummary::ToJson() const {
    Json j = Json::object();
    j["index"] = levelIndex;
    j["name"] = levelName;
    j["strokes"] = strokes;
    Json k = Json::object();
    for (int i = 0; i < WildStrokes::kKindCount; ++i)
        k[std::string(WildStrokes::KindName(static_cast<WildStrokes::Kind>(i)))] =
            kinds[static_cast<size_t>(i)];
    j["kinds"] = k;
    j["win"] = wins;
    j["loss"] = losses;
    j["draw"] = draws;
    j["unfinished"] = unfinished;
    j["notStarted"] = notStarted;
    j["decidedWhileDrawing"] = decidedWhileDrawing;
    j["fellOff"] = fellOff;
    j["nonFinite"] = nonFinite;
    j["overSpeed"] = overSpeed;
    j["overTime"] = overTime;
    j["clampedRuns"] = clampedRuns;
    j["speedClamps"] = speedClamps;
    Json p = Json::object();
    for (int g = 0; g < WildWatch::kGroupCount; ++g) {
        const WildWatch::Peak& peak = peaks[static_cast<size_t>(g)];
        p[WildWatch::GroupName(static_cast<WildWatch::Group>(g))] = {
            {"speed", std::round(peak.speed * 100.0f) / 100.0f},
            {"stroke", peak.stroke},
            {"time", std::round(peak.time * 100.0f) / 100.0f},
            {"body", peak.body}};
    }
    j["peaks"] = p;
    j["maxJudgeSeconds"] = std::round(maxJudgeSeconds * 100.0f) / 100.0f;
    j["maxJudgeStroke"] = maxJudgeStroke;
    j["maxJudgeExcess"] = std::round(maxJudgeExcess * 1000.0f) / 1000.0f;
    j["failures"] = failures;
    return j;
}

// Returns false only for a value that is not an object, and then leaves out untouched. Missing
// keys take defaults.
bool WildLevelSummary::FromJson(const Json& j, WildLevelSummary& out) {
    if (!j.is_object())
        return false;
    // Starts from a fresh summary so that nothing left in out mixes with the values read.
    out = WildLevelSummary{};
    out.levelIndex = j.value("index", 0);
    out.levelName = j.value("name", std::string());
    out.strokes = j.value("strokes", 0);
    if (const auto k = j.find("kinds"); k != j.end() && k->is_object()) {
        // Kinds are looked up by name, so the order of keys in the text does not matter.
        for (int i = 0; i < WildStrokes::kKindCount; ++i)
            out.kinds[static_cast<size_t>(i)] =
                k->value(std::string(WildStrokes::KindName(static_cast<WildStrokes::Kind>(i))), 0);
    }
    out.wins = j.value("win", 0);
    out.losses = j.value("loss", 0);
    out.draws = j.value("draw", 0);
    out.unfinished = j.value("unfinished", 0);
    out.notStarted = j.value("notStarted", 0);
    out.fellOff = j.value("fellOff", 0);
    out.decidedWhileDrawing = j.value("decidedWhileDrawing", 0);
    out.nonFinite = j.value("nonFinite", 0);
    out.overSpeed = j.value("overSpeed", 0);
    out.overTime = j.value("overTime", 0);
    out.clampedRuns = j.value("clampedRuns", 0);
    out.speedClamps = j.value("speedClamps", 0);
    if (const auto p = j.find("peaks"); p != j.end() && p->is_object()) {
        for (int g = 0; g < WildWatch::kGroupCount; ++g) {
            const auto e = p->find(WildWatch::GroupName(static_cast<WildWatch::Group>(g)));
            // A group without an entry keeps its default peak.
            if (e == p->end() || !e->is_object())
                continue;
            WildWatch::Peak& peak = out.peaks[static_cast<size_t>(g)];
            peak.speed = e->value("speed", 0.0f);
            peak.stroke = e->value("stroke", -1);
            peak.time = e->value("time", 0.0f);
            peak.body = e->value("body", std::string());
        }
    }
    out.maxJudgeSeconds = j.value("maxJudgeSeconds", 0.0f);
    out.maxJudgeStroke = j.value("maxJudgeStroke", -1);
    // The default lies far below any real excess, so a missing value never wins the maximum in
    // Merge.
    out.maxJudgeExcess = j.value("maxJudgeExcess", -1e9f);
    if (const auto f = j.find("failures"); f != j.end() && f->is_array()) {
        for (const Json& s : *f) {
            // Entries that are not whole numbers are skipped instead of rejecting the summary.
            if (s.is_number_integer())
                out.failures.push_back(s.get<int>());
        }
    }
    return true;
}
