/*
 * Steps a real level by hand and measures how the fighters stand and how a sword follows a given
 * path. The constructor registers the component types, reads the fighter settings and calls
 * Rebuild, which makes a fresh scene, physics world and level. Step is the one place where time
 * advances; MeasureIdle, FollowPath and RandomPaths are loops around it that gather figures.
 * FollowPath lends Step a fighter and a curve through driven_ and curve_, and Step moves the sword
 * goal along it. Scene and physics world are global, so two harnesses alive at once would reset
 * each other's.
 */
#include "tuning/DuelHarness.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>

#include "curves/GeometryUtil.h"
#include "curves/NaturalCubicSpline.h"
#include "fighters/FighterComponents.h"
#include "fighters/Level.h"
#include "fighters/Man.h"
#include "fighters/Sword.h"
#include "locus/LocusComponents.h"
#include "platform/ComponentRegistry.h"
#include "platform/FieldReader.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/Templates.h"
#include "platform/Time.h"
#include "platform/physics/PhysicsComponents.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Material.h"
#include "platform/render/RenderComponents.h"

namespace {

// The component record of the given type anywhere in a scene tree.
const Json* FindComponent(const Json& object, const std::string& type) {
    // An object's own components are tried before its children, depth first, and the first match
    // wins. The result points into the given tree and is valid only as long as that tree.
    if (const auto c = object.find("components"); c != object.end() && c->is_array()) {
        for (const Json& component : *c) {
            if (component.is_object() && component.value("type", "") == type)
                return &component;
        }
    }
    if (const auto children = object.find("children"); children != object.end() && children->is_array()) {
        for (const Json& child : *children) {
            if (const Json* found = FindComponent(child, type))
                return found;
        }
    }
    return nullptr;
}

// Distance from p to the polyline through points.
float DistanceToPolyline(const Vec3& p, const std::vector<Vec3>& points) {
    // Infinity marks that there is no line to measure against; a single point gives the plain
    // distance to it.
    if (points.empty())
        return std::numeric_limits<float>::infinity();
    float best = Vec3::Distance(p, points.front());
    for (size_t i = 1; i < points.size(); ++i) {
        const Vec3 d = points[i] - points[i - 1];
        // A segment shorter than about a millionth of a unit has no usable direction, so its end
        // point stands in for the nearest point.
        const Vec3 q = d.SqrMagnitude() > 1e-12f
                           ? Oxnar::GeometryUtil::GetNearestInLineSegment(points[i - 1], d, p)
                           : points[i];
        best = std::min(best, Vec3::Distance(p, q));
    }
    return best;
}

bool Finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Compares directions as seen from above, ignoring y: (1,0,0) and (0,0,1) give 90. A vector with
// almost no horizontal length has no direction and yields 180, the worst error.
float HorizontalAngleDeg(const Vec3& a, const Vec3& b) {
    const float la = std::sqrt(a.x * a.x + a.z * a.z);
    const float lb = std::sqrt(b.x * b.x + b.z * b.z);
    if (la < 1e-6f || lb < 1e-6f)
        return 180.0f;
    // Rounding can push the cosine just past 1, where acos would return NaN.
    const float c = Mathf::Clamp((a.x * b.x + a.z * b.z) / (la * lb), -1.0f, 1.0f);
    return std::acos(c) * 57.29578f;
}

}  // namespace

// The component types are registered before the first template is instantiated, and the settings
// are read before Rebuild, which hands their address to the level.
DuelHarness::DuelHarness(Options options) : options_(std::move(options)) {
    RegisterPhysicsComponents();
    RegisterRenderComponents();
    RegisterFighterComponents();
    RegisterLocusComponents();
    LoadSceneSettings();
    Rebuild();
}

DuelHarness::~DuelHarness() {
    SceneManager::Reset();
    PhysicsWorld::ResetCurrent();
}

void DuelHarness::LoadSceneSettings() {
    std::shared_ptr<const Json> scene = Templates::Load(options_.scene);
    const Json* main = scene ? FindComponent(*scene, "Main") : nullptr;
    if (!main)
        Log::Errorf("DuelHarness: {} has no Main component; default fighter settings", options_.scene);
    // Lets a scene without Main run through the same reading code, with an empty object in place
    // of its fields.
    static const Json kNoFields = Json::object();
    FieldReader fields(main ? *main : kNoFields, nullptr, options_.scene);
    FieldReader player = fields.Nested("playerSettings");
    ReadPlayerSettings(player, settings_);
    float swordSpeed = 1.0f;
    float equalizeStep = 0.1f;
    fields.Read("swordSpeed", swordSpeed);
    FieldReader locus = fields.Nested("locusSettings");
    locus.Read("equalizeStep", equalizeStep);
    // Goal speed is curve length per second. The initial values give 1 / 0.1 = 10, which is also
    // the fallback for a step that is not positive.
    goalSpeed_ = equalizeStep > 0.0f ? swordSpeed / equalizeStep : 10.0f;
    if (options_.goalSpeedOverride > 0.0f)
        goalSpeed_ = options_.goalSpeedOverride;
    if (!options_.playerSettingsOverride.empty()) {
        // Exceptions are turned off here, so malformed text yields a discarded value; the scene's
        // settings then stay as they were read.
        const Json trial = Json::parse(options_.playerSettingsOverride, nullptr, false);
        if (trial.is_discarded()) {
            Log::Error("DuelHarness: the trial player settings are not JSON");
            return;
        }
        // Read into the same settings after the scene's values, so whatever the trial supplies
        // wins.
        FieldReader over(trial, nullptr, "trial playerSettings");
        ReadPlayerSettings(over, settings_);
    }
}

// Throws the running duel away, so Player pointers obtained earlier must be fetched again through
// hero() or enemy().
void DuelHarness::Rebuild() {
    // The count belongs to the world that is about to be reset, so it is saved first; otherwise
    // SpeedClamps() would drop back.
    earlierWorldsClamps_ += PhysicsWorld::Current().speedClampCount();
    SceneManager::Reset();
    PhysicsWorld::ResetCurrent();
    Time::SetFixedDeltaTime(options_.fixedDeltaTime);
    // Both may refer to the level that has just gone, and Step would follow them.
    driven_ = nullptr;
    curve_ = nullptr;
    time_ = 0.0f;
    GameObject* obj = Templates::Instantiate(options_.level, nullptr);
    level_ = obj ? obj->GetComponent<Level>() : nullptr;
    if (!level_) {
        Log::Errorf("DuelHarness: {} is not a level", options_.level);
        return;
    }
    std::vector<Player*> fighters;
    obj->GetComponentsInChildren<Player>(fighters);
    // The shift is applied before ManualStart, so the level starts with the enemy already in its
    // new place.
    if (fighters.size() > 1 && options_.enemyShiftX != 0.0f) {
        Transform* t = fighters[1]->transform();
        t->SetPosition(t->position() + Vec3(options_.enemyShiftX, 0, 0));
    }
    level_->ManualStart("Effects/LethalEffect", 8, "Effects/HitEffect", 16, &settings_, "",
                        Material::Load("BlueBlade"), "", Material::Load("RedBlade"), "", "", &vibrator_, 0);
}

Player* DuelHarness::hero() const {
    return level_ && !level_->Players().empty() ? level_->Players()[0] : nullptr;
}

Player* DuelHarness::enemy() const {
    return level_ && level_->Players().size() > 1 ? level_->Players()[1] : nullptr;
}

// The order matters: the level's fixed update runs first and still sees the goal of the previous
// step, then the goal moves, physics advances and the tracking error is taken from the result. The
// level's own update and the removal of destroyed objects come last.
void DuelHarness::Step() {
    const float dt = options_.fixedDeltaTime;
    if (level_)
        level_->ManualFixedUpdate(dt);
    bool moving = false;
    if (driven_ && curve_ && !driven_->Dead()) {
        // False once the play time reaches the end of the curve. The goal is then held at the end
        // point, and no tracking error is recorded.
        moving = playingTime_ < curve_->EndTime();
        // As the game does: this step's goal and the next step's, which the fighter steers toward in that
        // step (its fixed step runs before the goal moves).
        const float next = playingTime_ + goalSpeed_ * dt;
        driven_->MoveSword(curve_->Evaluate(std::min(playingTime_, curve_->EndTime())),
                           curve_->Evaluate(std::min(next, curve_->EndTime())));
        // With a goal speed of 10 and a step of 0.02 s, the goal moves 0.2 along the curve.
        playingTime_ = next;
    }
    PhysicsWorld::Current().Step(dt);
    // Where the step left the control point, against the goal of this step (the curve at its play time).
    trackingError_ =
        moving ? Vec3::Distance(driven_->SwordControlPosition(), driven_->SwordPositionGoal()) : -1.0f;
    if (level_)
        level_->ManualUpdate(dt);
    SceneManager::FlushDestroyed();
    time_ += dt;
}

void DuelHarness::StepFor(float seconds) {
    // Adding a half rounds to the nearest step, so 0.5 s at 0.02 s makes 25 steps even if the
    // division lands just below 25.
    const int steps = static_cast<int>(seconds / options_.fixedDeltaTime + 0.5f);
    for (int i = 0; i < steps; ++i)
        Step();
}

// Returns the speed of the fastest body part and reports dropped swords separately, so a flying
// sword does not pass for a broken body. Without a level it returns 0.
float DuelHarness::MaxPartSpeed(std::string* fastestName, float* droppedSwordSpeed) const {
    if (!level_)
        return 0.0f;
    bodies_.clear();
    level_->gameObject()->GetComponentsInChildren<Rigidbody>(bodies_);
    float fastest = 0.0f;
    float fastestSword = 0.0f;
    for (const Rigidbody* rb : bodies_) {
        const Vec3 v = rb->velocity();
        // One bad body decides the result at once. The dropped sword speed is then not written, so
        // callers must set it beforehand.
        if (!Finite(v) || !Finite(rb->position()))
            return std::numeric_limits<float>::infinity();
        // A dropped sword has a body of its own; everything else is a body part.
        if (rb->GetComponent<Sword>()) {
            fastestSword = std::max(fastestSword, v.Magnitude());
            continue;
        }
        if (v.Magnitude() > fastest) {
            fastest = v.Magnitude();
            if (fastestName)
                *fastestName = rb->gameObject()->name;
        }
    }
    if (droppedSwordSpeed)
        *droppedSwordSpeed = fastestSword;
    return fastest;
}

// A running total over all worlds of this harness; callers take the difference of two readings to
// get the clamps of one stretch.
int DuelHarness::SpeedClamps() const {
    return earlierWorldsClamps_ + PhysicsWorld::Current().speedClampCount();
}

// A part with 0 hit points or fewer counts as cut: a head at 0 and a left foot at -1, with the
// rest above 0, give 2.
int DuelHarness::CutPartCount(const Player& fighter) {
    const Player::Hp& hp = fighter.CurrentHp();
    const float parts[] = {hp.head,        hp.rightHand,     hp.leftHand,     hp.rightForearm,
                           hp.leftForearm, hp.rightUpperArm, hp.leftUpperArm, hp.rightLeg,
                           hp.leftLeg,     hp.rightFoot,     hp.leftFoot};
    return static_cast<int>(
        std::count_if(std::begin(parts), std::end(parts), [](float v) { return v <= 0.0f; }));
}

bool DuelHarness::AllFinite() const {
    // Relies on MaxPartSpeed returning infinity for any body with a non-finite position or
    // velocity.
    return std::isfinite(MaxPartSpeed());
}

// Needs a loaded level. The first second lets the fighters settle and is checked only for finite
// values: 3 s at 0.02 s makes 150 steps, of which the last 100 are measured. With one second or
// less the error figures keep their initial values.
DuelHarness::IdleFigures DuelHarness::MeasureIdle(float seconds) {
    IdleFigures f;
    f.seconds = seconds;
    const int steps = static_cast<int>(seconds / options_.fixedDeltaTime + 0.5f);
    const int settle = static_cast<int>(1.0f / options_.fixedDeltaTime + 0.5f);
    for (int i = 0; i < steps; ++i) {
        Step();
        f.finite = f.finite && AllFinite();
        if (i < settle)
            continue;
        for (Player* p : level_->Players()) {
            if (!p->man)
                continue;
            const Player* opponent = p == hero() ? enemy() : hero();
            const Rigidbody* pelvis = p->man->Parts().pelvis;
            f.maxPelvisHeightError =
                std::max(f.maxPelvisHeightError, std::fabs(pelvis->position().y - p->PelvisTarget().y));
            if (opponent) {
                const Vec3 toOpponent = opponent->CenterPosition() - p->CenterPosition();
                f.maxFacingErrorDeg =
                    std::max(f.maxFacingErrorDeg,
                             HorizontalAngleDeg(pelvis->rotation() * Vec3::Forward(), toOpponent));
            }
            // Horizontal distance only, so a foot lifted straight above its target has no error.
            auto footError = [](const Rigidbody* foot, const Vec3& target) {
                const Vec3 d = foot->position() - target;
                return std::sqrt(d.x * d.x + d.z * d.z);
            };
            f.maxFootError =
                std::max({f.maxFootError, footError(p->man->Parts().leftFoot, p->RearFootTarget()),
                          footError(p->man->Parts().rightFoot, p->FrontFootTarget())});
        }
    }
    return f;
}

Vec3 DuelHarness::BladePoint(const Player& fighter, float fraction) const {
    const Vec3 hand = fighter.SwordHandPosition();
    // A fraction of 0 is the hand and 1 the tip.
    return hand + (fighter.SwordTipPosition() - hand) * fraction;
}

// Uses the summed straight distance between points as curve time, so points at x = 0, 3 and 4 get
// times 0, 3 and 4. That is why EndTime serves as a length and dividing it by goalSpeed_ gives
// seconds.
std::unique_ptr<ISpline3d> DuelHarness::MakeCurve(std::vector<Vec3> points) {
    std::vector<float> times(points.size(), 0.0f);
    for (size_t i = 1; i < points.size(); ++i)
        times[i] = times[i - 1] + Vec3::Distance(points[i], points[i - 1]);
    return std::make_unique<NaturalCubicSpline>(std::move(points), std::move(times));
}

// Drives the fighter's sword along the points, goes on for tail seconds after the goal has
// arrived, and compares the swept path with the curve. Fewer than two points return untouched
// figures without a step being run.
DuelHarness::PathFigures DuelHarness::FollowPath(Player& fighter, std::vector<Vec3> points, float tail,
                                                 float arriveRadius) {
    PathFigures f;
    if (points.size() < 2)
        return f;
    fighter.OnStartPlay(points.front());
    // The fighter may settle on a different starting goal than the one asked for; the curve has to
    // begin there, or the goal would jump in the first step.
    points.front() = fighter.SwordPositionGoal();
    std::unique_ptr<ISpline3d> curve = MakeCurve(std::move(points));
    curve_ = curve.get();
    driven_ = &fighter;
    playingTime_ = 0.0f;
    const float length = curve->EndTime();
    f.duration = length / goalSpeed_;
    const Vec3 end = curve->Evaluate(length);
    std::vector<Vec3> swept;
    swept.push_back(fighter.SwordControlPosition());
    const float dt = options_.fixedDeltaTime;
    // Two extra steps make up for the fraction cut off by the conversion.
    const int steps = static_cast<int>((f.duration + tail) / dt) + 2;
    // Infinity means that the event has not happened. The checks in the loop use it to keep the
    // first time only.
    f.arrivalLag = std::numeric_limits<float>::infinity();
    f.opponentDeathTime = std::numeric_limits<float>::infinity();
    f.opponentCutTime = std::numeric_limits<float>::infinity();
    const int clampsBefore = SpeedClamps();
    double trackingSum = 0.0;
    for (int i = 1; i <= steps; ++i) {
        Step();
        // A negative value means that the goal was not moving in this step.
        if (trackingError_ >= 0.0f) {
            trackingSum += trackingError_;
            f.trackingMax = std::max(f.trackingMax, trackingError_);
            ++f.trackingSteps;
        }
        const Vec3 c = fighter.SwordControlPosition();
        std::string fastestNow;
        float swordNow = 0.0f;
        const float speedNow = MaxPartSpeed(&fastestNow, &swordNow);
        f.maxDroppedSwordSpeed = std::max(f.maxDroppedSwordSpeed, swordNow);
        // Written as a negation so that a NaN speed would be taken too and then end the loop
        // below.
        if (!(speedNow <= f.maxPartSpeed)) {
            f.maxPartSpeed = speedNow;
            f.fastestPart = fastestNow;
        }
        if (!Finite(c) || !std::isfinite(f.maxPartSpeed)) {
            f.finite = false;
            break;
        }
        swept.push_back(c);
        if (std::getenv("DUEL_TRACE"))
            std::fprintf(
                stderr,
                "t=%.2f goal=(%.2f %.2f %.2f) c=(%.2f %.2f %.2f) pelvis=(%.2f %.2f) tip=(%.2f %.2f %.2f)\n",
                static_cast<float>(i) * dt, fighter.SwordPositionGoal().x, fighter.SwordPositionGoal().y,
                fighter.SwordPositionGoal().z, c.x, c.y, c.z, fighter.CenterPosition().x,
                fighter.CenterPosition().y, fighter.SwordTipPosition().x, fighter.SwordTipPosition().y,
                fighter.SwordTipPosition().z);
        const float t = static_cast<float>(i) * dt;
        for (Player* other : level_->Players()) {
            if (other == &fighter)
                continue;
            if (other->Dead() && !std::isfinite(f.opponentDeathTime))
                f.opponentDeathTime = t;
            if (CutPartCount(*other) > 0 && !std::isfinite(f.opponentCutTime))
                f.opponentCutTime = t;
        }
        // Arrival counts only from half the duration on, so a path that starts near its own end is
        // not taken as finished at once. For a duration of 1 s, arriving at 1.1 s gives a lag of
        // 0.1 and at 0.9 s gives -0.1.
        if (!std::isfinite(f.arrivalLag) && t >= 0.5f * f.duration && Vec3::Distance(c, end) <= arriveRadius)
            f.arrivalLag = t - f.duration;
    }
    // curve_ points into the local curve, so it must be cleared before this method returns; the
    // loop leaves only by break, so this is reached.
    driven_ = nullptr;
    curve_ = nullptr;
    f.speedClamps = SpeedClamps() - clampsBefore;
    f.trackingMean = f.trackingSteps > 0 ? static_cast<float>(trackingSum / f.trackingSteps) : 0.0f;
    // Goal points every centimetre of the curve.
    const int samples = std::max(2, static_cast<int>(length / 0.01f) + 1);
    float sum = 0.0f;
    // Deviation ignores timing: a sword that trails far behind but stays on the line scores close
    // to 0. There are at least two samples, so the divisor is never zero and both ends of the
    // curve are measured.
    for (int i = 0; i < samples; ++i) {
        const float d =
            DistanceToPolyline(curve->Evaluate(length * static_cast<float>(i) / (samples - 1)), swept);
        sum += d;
        f.maxDeviation = std::max(f.maxDeviation, d);
    }
    f.meanDeviation = sum / static_cast<float>(samples);
    // After a break the swept path covers only part of the curve, so figures computed from it
    // would mean nothing.
    if (!f.finite) {
        f.meanDeviation = f.maxDeviation = std::numeric_limits<float>::infinity();
        f.trackingMean = f.trackingMax = std::numeric_limits<float>::infinity();
    }
    return f;
}

// Sends the hero's sword along random paths and counts those that upset the simulation. One
// generator supplies the numbers for every path, so an extra draw anywhere changes all the paths
// after it.
DuelHarness::StabilityFigures DuelHarness::RandomPaths(int count, unsigned seed, int pathsPerLevel,
                                                       float saneSpeed) {
    StabilityFigures f;
    // Zero, a negative number or NaN selects the physics world's own speed limit.
    if (!(saneSpeed > 0.0f))
        saneSpeed = PhysicsWorld::Current().settings().maxLinearSpeed;
    const int clampsBefore = SpeedClamps();
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    int onLevel = 0;
    for (int i = 0; i < count; ++i) {
        Player* h = hero();
        // A level is reused until its quota is spent or the hero can no longer fence. With 10
        // paths per level, the eleventh starts on a new one. The hero is fetched again because
        // Rebuild replaces him.
        if (!h || onLevel >= pathsPerLevel || h->Dead() || !h->HasSword()) {
            Rebuild();
            StepFor(0.5f);
            ++f.rebuilds;
            onLevel = 0;
            h = hero();
        }
        ++onLevel;
        const Vec3 base = h->CenterPosition();
        const float dir = h->ToRight() ? 1.0f : -1.0f;
        std::vector<Vec3> points;
        // Starts between 0.3 and 0.9 of the way from hand to tip.
        points.push_back(BladePoint(*h, 0.3f + 0.6f * unit(rng)));
        // Truncation gives 0 to 3, so a path has one to four further points; 3.99 keeps the result
        // at 3 even for a draw of exactly 1.
        const int n = 1 + static_cast<int>(unit(rng) * 3.99f);
        for (int k = 0; k < n; ++k) {
            // Anywhere from behind the shoulder to beyond the opponent, from the knees to above the head.
            points.push_back(base + Vec3(dir * (-0.3f + 2.3f * unit(rng)), -0.5f + 1.9f * unit(rng),
                                         -0.6f + 1.2f * unit(rng)));
        }
        PathFigures p = FollowPath(*h, points, 0.2f);
        ++f.paths;
        if (!p.finite) {
            ++f.nonFinitePaths;
            // Spends the quota, so the next path begins with a rebuild and not in a world holding
            // non-finite values.
            onLevel = pathsPerLevel;
        }
        // Infinite speeds are left out to keep the maximum meaningful; those paths are already
        // counted as non-finite.
        if (std::isfinite(p.maxPartSpeed) && p.maxPartSpeed > f.maxPartSpeed) {
            f.maxPartSpeed = p.maxPartSpeed;
            f.fastestPart = p.fastestPart;
        }
        // A clamped path counts as fast whatever speed was measured, since the clamp may have held
        // it at or below the limit.
        if (p.maxPartSpeed > saneSpeed || p.speedClamps > 0)
            ++f.fastPaths;
        f.clampedPaths += p.speedClamps > 0 ? 1 : 0;
        f.maxDroppedSwordSpeed = std::max(f.maxDroppedSwordSpeed, p.maxDroppedSwordSpeed);
    }
    f.speedClamps = SpeedClamps() - clampsBefore;
    return f;
}
