#include "locus/LocusDrawer.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "curves/BSpline1d.h"
#include "curves/CurveError.h"
#include "curves/GeometryUtil.h"
#include "curves/NaturalCubicSpline.h"
#include "curves/PolylineResampler.h"
#include "fighters/Level.h"
#include "fighters/Player.h"
#include "platform/FieldReader.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Mathf.h"
#include "platform/Ray.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"

namespace {

// Both ray queries reach this far.
constexpr float kRayDistance = 100.0f;
// The drawn stroke is recorded here; the stroke shown while drawing lies on kShownPlaneZ, in front of it.
constexpr float kDrawingPlaneZ = 0.0f;
constexpr float kShownPlaneZ = -1.0f;

Vec2 ScreenXY(const Camera& camera, const Vec3& world) {
    Vec3 s = camera.WorldToScreenPoint(world);
    return {s.x, s.y};
}

// The camera ray through the screen projection of a world point.
Ray ViewRay(const Camera& camera, const Vec3& world) {
    return camera.ScreenPointToRay(ScreenXY(camera, world));
}

// Distance along the ray to the plane z = planeZ.
float DistanceToPlane(const Ray& ray, float planeZ) {
    return (planeZ - ray.origin.z) / ray.direction.z;
}

bool CrossesPlanes(const Ray& ray) {
    return std::fabs(ray.direction.z) > Mathf::NormalizeThreshold;
}

}  // namespace

void LocusDrawer::Configure(FieldReader& fields) {
    LineRenderer* hero = heroRenderer_.Get();
    LineRenderer* enemy = enemyRenderer_.Get();
    fields.ReadRef("heroRenderer", hero);
    fields.ReadRef("enemyRenderer", enemy);
    SetRenderers(hero, enemy);
}

void LocusDrawer::SetRenderers(LineRenderer* hero, LineRenderer* enemy) {
    heroRenderer_ = hero;
    enemyRenderer_ = enemy;
}

void LocusDrawer::ManualStart(const Settings& settings) {
    settings_ = settings;
    for (LineRenderer* line : {heroRenderer_.Get(), enemyRenderer_.Get()}) {
        if (!line)
            continue;
        ClearLine(line);
        line->startWidth = settings_.lineWidth;
        line->endWidth = settings_.lineWidth;
    }
}

void LocusDrawer::OnLevelStart(const Level* level, const Camera* camera, const Player* enemy,
                               const MaterialPtr& heroMaterial, const MaterialPtr& enemyMaterial) {
    SetMaterials(heroMaterial, enemyMaterial);
    splinesGiven_ = false;
    // The level read its stored stroke when it started (and logged a text it could not read).
    enemyDrawnPoints_ = level ? level->EnemyLocusPoints() : std::vector<Vec3>{};
    SetEnemy2dLine(enemyDrawnPoints_, camera, enemy);
    ClearLine(heroRenderer_.Get());
    heroDrawnPoints_.clear();
    heroScreenPoints_.clear();
}

void LocusDrawer::SetMaterials(const MaterialPtr& heroMaterial, const MaterialPtr& enemyMaterial) {
    if (LineRenderer* hero = heroRenderer_.Get(); hero && heroMaterial)
        hero->sharedMaterial = heroMaterial;
    if (LineRenderer* enemy = enemyRenderer_.Get(); enemy && enemyMaterial)
        enemy->sharedMaterial = enemyMaterial;
}

void LocusDrawer::AddSample(const Camera* camera, Vec2 screenPosition) {
    if (!camera)
        return;
    const Ray ray = camera->ScreenPointToRay(screenPosition);
    if (!CrossesPlanes(ray))
        return;
    heroDrawnPoints_.push_back(PlaneCrossing(ray, kDrawingPlaneZ));
    heroScreenPoints_.push_back(screenPosition);
    if (LineRenderer* line = heroRenderer_.Get()) {
        // The stroke under the finger shows wherever it is drawn, even where the ground or a body lies in
        // front of its points.
        line->depthTest = false;
        const int count = line->positionCount() + 1;
        line->SetPositionCount(count);
        line->SetPosition(count - 1, PlaneCrossing(ray, kShownPlaneZ));
    }
}

// The hero's stroke is resampled along its path, so the curve is the same whatever the frame rate it was
// drawn at; the enemy's stroke is stored data, a few points placed by hand, and is taken as it is.
void LocusDrawer::EndSamples(const Camera* camera, const Player* hero, const Player* enemy) {
    if (splinesGiven_)
        return;
    heroSpline_ = BuildCurve(camera, ResampleStroke(heroDrawnPoints_, settings_.strokeStep), hero,
                             heroRenderer_.Get(), "hero");
    enemySpline_ = BuildCurve(camera, enemyDrawnPoints_, enemy, enemyRenderer_.Get(), "enemy");
}

std::unique_ptr<ISpline3d> LocusDrawer::MakeHeroSpline(const Camera& camera, const Player& hero) {
    return MakeLocusSpline(camera, ResampleStroke(heroDrawnPoints_, settings_.strokeStep), hero);
}

std::vector<Vec3> LocusDrawer::StrokeCorners(const std::vector<Vec3>& points) {
    if (points.size() < 3)
        return points;
    std::vector<Vec3> out{points.front()};
    for (size_t i = 1; i + 1 < points.size(); ++i) {
        const Vec3& from = out.back();
        const Vec3 nearest =
            Oxnar::GeometryUtil::GetNearestInLineSegment(from, points[i + 1] - from, points[i]);
        if (Vec3::Distance(nearest, points[i]) > kStraightTolerance)
            out.push_back(points[i]);
    }
    out.push_back(points.back());
    return out;
}

std::vector<Vec3> LocusDrawer::ResampleStroke(const std::vector<Vec3>& drawn, float step) {
    const std::vector<Vec3> points = StrokeCorners(drawn);
    const float length = PolylineResampler::Length(points);
    if (points.size() < 2 || !(step > 0.0f) || !(length > 0.0f))
        return points;
    const float segments = std::ceil(length / step);
    const int count = static_cast<int>(std::min(segments + 1.0f, static_cast<float>(kMaxStrokeSamples)));
    std::vector<Vec3> out = PolylineResampler::Resample(points, count);
    out.back() = points.back();
    // Snapped to a grid far finer than a pixel (1e-4 u, about 0.02 px), so that the rounding of how the
    // frames fell on the same stroke cannot tip a close duel one way or the other.
    for (Vec3& p : out)
        p = {SnapToGrid(p.x), SnapToGrid(p.y), SnapToGrid(p.z)};
    return out;
}

float LocusDrawer::SnapToGrid(float v) {
    constexpr float kGrid = 1e-4f;
    return std::round(v / kGrid) * kGrid;
}

std::unique_ptr<ISpline3d> LocusDrawer::BuildCurve(const Camera* camera, const std::vector<Vec3>& points,
                                                   const Player* fighter, LineRenderer* line,
                                                   const char* who) {
    if (points.size() < 2)
        return nullptr;
    if (!camera || !fighter) {
        Log::Errorf("LocusDrawer: no {} curve without {}", who, camera ? "a fighter" : "a camera");
        return nullptr;
    }
    std::unique_ptr<ISpline3d> spline = MakeLocusSpline(*camera, points, *fighter);
    if (spline) {
        SetLine(line, *spline, settings_.splineEvaluateStep);
        // A curve is a path in the world: bodies and blades in front of it hide it.
        if (line)
            line->depthTest = true;
    }
    return spline;
}

float LocusDrawer::HeroDuration() const {
    return heroSpline_ ? heroSpline_->EndTime() : 0.0f;
}

float LocusDrawer::EnemyDuration() const {
    return enemySpline_ ? enemySpline_->EndTime() : 0.0f;
}

float LocusDrawer::Duration() const {
    return std::max(HeroDuration(), EnemyDuration());
}

void LocusDrawer::SetSplines(std::unique_ptr<ISpline3d> hero, std::unique_ptr<ISpline3d> enemy) {
    heroSpline_ = std::move(hero);
    enemySpline_ = std::move(enemy);
    splinesGiven_ = true;
}

void LocusDrawer::SetEnemy2dLine(const std::vector<Vec3>& points, const Camera*, const Player*) {
    if (points.size() > 1) {
        SetLine(enemyRenderer_.Get(), points);
        return;
    }
    enemySpline_.reset();
    ClearLine(enemyRenderer_.Get());
}

std::unique_ptr<ISpline3d> LocusDrawer::MakeLocusSpline(const Camera& camera, const std::vector<Vec3>& points,
                                                        const Player& fighter) {
    if (points.size() < 2)
        return nullptr;
    samples_.clear();
    samples_.push_back(MakeSwordStartSample(camera, points.front(), fighter));
    for (size_t i = 1; i < points.size(); ++i)
        samples_.push_back(MakeLocusSample(points[i], camera, fighter));
    // A stroke the curves refuse (a point that is not a number) gives no path, as a stroke too short.
    try {
        std::vector<Vec3> locus = Make3dLocus(camera, samples_, fighter.ToRight());
        std::vector<float> times(locus.size(), 0.0f);
        for (size_t i = 1; i < locus.size(); ++i)
            times[i] = times[i - 1] + Vec3::Distance(locus[i], locus[i - 1]);
        return std::make_unique<NaturalCubicSpline>(std::move(locus), std::move(times));
    } catch (const CurveError& e) {
        Log::Exception(e);
        return nullptr;
    }
}

LocusDrawer::Sample LocusDrawer::MakeSwordStartSample(const Camera& camera, const Vec3& firstPoint,
                                                      const Player& fighter) const {
    const Vec3 hand = fighter.SwordHandPosition();
    const Vec3 tip = fighter.SwordTipPosition();
    const Vec2 handScreen = ScreenXY(camera, hand);
    const Vec2 tipScreen = ScreenXY(camera, tip);
    const Vec2 blade = tipScreen - handScreen;
    float u = 0.0f;
    // A blade seen end-on has no direction on screen: the path then starts at the hand.
    if (blade.SqrMagnitude() > 0.0f) {
        u = Mathf::Clamp01(Oxnar::GeometryUtil::GetNearestTimeInLineSegment(handScreen, blade,
                                                                            ScreenXY(camera, firstPoint)));
    }
    Sample sample;
    sample.positionZ0 = PlaneCrossing(camera.ScreenPointToRay(handScreen + blade * u), kDrawingPlaneZ);
    sample.minHitPoint = hand + (tip - hand) * u;
    sample.maxHitPoint = sample.minHitPoint;
    sample.minHitObject = fighter.SwordObject();
    sample.maxHitObject = fighter.SwordObject();
    return sample;
}

LocusDrawer::Sample LocusDrawer::MakeLocusSample(const Vec3& pointZ0, const Camera& camera,
                                                 const Player& fighter) {
    const Ray ray = ViewRay(camera, pointZ0);
    Sample sample;
    RaycastHit front;
    if (FindOpponentHit(ray.origin, ray.direction, fighter, true, front)) {
        sample.minHitPoint = front.point;
        sample.minHitObject = front.collider->gameObject();
    }
    // From as far behind the drawing plane as the camera is in front of it, back toward the camera: the
    // farthest hit is the back surface of the nearest part.
    const float k = DistanceToPlane(ray, kDrawingPlaneZ);
    RaycastHit back;
    if (FindOpponentHit(ray.origin + ray.direction * (2.0f * k), -ray.direction, fighter, false, back)) {
        sample.maxHitPoint = back.point;
        sample.maxHitObject = back.collider->gameObject();
    }
    sample.positionZ0 = PlaneCrossing(ray, kDrawingPlaneZ);
    return sample;
}

bool LocusDrawer::FindOpponentHit(const Vec3& origin, const Vec3& direction, const Player& self, bool nearest,
                                  RaycastHit& best) {
    Physics::RaycastAll(origin, direction, kRayDistance, hits_);
    bool found = false;
    for (const RaycastHit& hit : hits_) {
        if (!hit.collider || !hit.rigidbody)
            continue;
        const Player* owner = Player::GetOwner(hit.rigidbody);
        if (!owner || owner == &self)
            continue;
        const bool better = !found || (nearest ? hit.distance < best.distance : hit.distance > best.distance);
        if (better) {
            best = hit;
            found = true;
        }
    }
    return found;
}

std::vector<Vec3> LocusDrawer::Make3dLocus(const Camera& camera, const std::vector<Sample>& samples,
                                           bool directionRight) const {
    std::vector<Vec3> result;
    if (samples.empty())
        return result;
    const size_t count = samples.size();
    std::vector<float> arc(count, 0.0f);
    std::vector<Ray> rays(count);
    for (size_t i = 0; i < count; ++i) {
        if (i > 0)
            arc[i] = arc[i - 1] + Vec3::Distance(samples[i].positionZ0, samples[i - 1].positionZ0);
        rays[i] = ViewRay(camera, samples[i].positionZ0);
    }

    const float w = Mathf::Clamp01(directionRight ? settings_.zLerp : 1.0f - settings_.zLerp);
    std::vector<float> keyTimes;
    std::vector<float> keyDepths;
    for (size_t i = 0; i < count; ++i) {
        const Sample& s = samples[i];
        if (!s.HasHit())
            continue;
        const Vec3 target = s.minHitPoint + (s.maxHitPoint - s.minHitPoint) * w;
        keyTimes.push_back(arc[i]);
        keyDepths.push_back(
            Oxnar::GeometryUtil::GetNearestTimeInLine(rays[i].origin, rays[i].direction, target));
    }
    if (keyDepths.size() <= 1) {
        keyTimes.push_back(arc.back());
        keyDepths.push_back(DistanceToPlane(rays.back(), kDrawingPlaneZ));
    }

    const BSpline1d depth(keyDepths, keyTimes, 2, false);
    result.reserve(count);
    for (size_t i = 0; i < count; ++i)
        result.push_back(rays[i].GetPoint(depth.Evaluate(arc[i])));
    return result;
}

void LocusDrawer::SetLine(LineRenderer* renderer, const ISpline3d& spline, float splineEvalTimeStep) {
    if (!renderer)
        return;
    std::vector<Vec3> points;
    try {
        spline.Evaluate(points, splineEvalTimeStep);
    } catch (const std::exception& e) {
        Log::Exception(e);
        return;
    }
    SetLine(renderer, points);
}

void LocusDrawer::SetLine(LineRenderer* renderer, const std::vector<Vec3>& points) {
    if (renderer)
        renderer->SetPositions(points);
}

void LocusDrawer::ClearLine(LineRenderer* renderer) {
    if (renderer)
        renderer->SetPositionCount(0);
}

Vec3 LocusDrawer::PlaneCrossing(const Ray& ray, float planeZ) {
    return ray.GetPoint(DistanceToPlane(ray, planeZ));
}
