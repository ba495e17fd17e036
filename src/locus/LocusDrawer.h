#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "curves/ISpline3d.h"
#include "fighters/LocusData.h"
#include "platform/Component.h"
#include "platform/Object.h"
#include "platform/Vec2.h"
#include "platform/Vec3.h"
#include "platform/physics/RaycastHit.h"
#include "platform/render/Material.h"

class Camera;
class GameObject;
class Level;
class LineRenderer;
class Player;
struct Ray;

// Turns the drawn stroke and the enemy's stored stroke into the two sword-tip curves of the play phase, and
// shows strokes and curves in two line renderers.
//
// A stroke is recorded on the drawing plane z = 0. Each point becomes a 3D target for the sword tip: the
// first one lies on the fighter's own blade, the others follow the drawn shape as the camera sees it and,
// where the view ray meets the opponent's body, aim between its front and back surface (zLerp). A natural
// cubic curve through these targets, parameterised by path length, is the fighter's curve.
class LocusDrawer : public Component {
public:
    // Stroke and curve tuning; the game controller owns it and hands it in at start.
    struct Settings {
        // Start and end width of both lines.
        float lineWidth = 0.02f;
        // Read by the game controller: the play parameter advances by swordSpeed / equalizeStep per second.
        float equalizeStep = 0.1f;
        // Carried for the fitting tools; no locus operation reads it.
        float splineMaxError = 0.01f;
        // Parameter step at which curves are sampled for display.
        float splineEvaluateStep = 0.01f;
        // Where between a body's front (0) and back (1) surface a fighter facing right aims; a fighter facing
        // left aims at 1 - zLerp. Limited to 0 .. 1.
        float zLerp = 0.75f;
        // Spacing on the drawing plane (world units) at which the hero's drawn stroke is resampled before
        // it becomes samples, so that its curve does not follow how many pointer positions the frames gave:
        // about 6 pixels in the drawing view of a 540 x 960 window, finer than a 60 Hz frame's step of a
        // brisk stroke. 0 takes the drawn points as they are.
        float strokeStep = 0.03f;
    };

    // One stroke point during a conversion.
    struct Sample {
        static constexpr float kNoHit = 3.4028235e38f;

        // Where the view ray through the point crosses the drawing plane z = 0.
        Vec3 positionZ0{};
        // Where the view ray enters and leaves the opponent's nearest body part (kNoHit everywhere when it
        // meets none).
        Vec3 minHitPoint{kNoHit, kNoHit, kNoHit};
        Vec3 maxHitPoint{kNoHit, kNoHit, kNoHit};
        Ref<GameObject> minHitObject;
        Ref<GameObject> maxHitObject;

        // Both hit objects are present (and not destroyed).
        bool HasHit() const { return Alive(minHitObject) && Alive(maxHitObject); }
    };

    // The enemy stroke stored with a level (the one stored-stroke record, which the level reads).
    using LocusData = ::LocusData;

    // Fields: heroRenderer, enemyRenderer (object paths with a LineRenderer).
    void Configure(FieldReader& fields) override;

    // Keeps the settings, empties both lines and gives them the line width.
    void ManualStart(const Settings& settings);
    // A new level: line materials, the level's enemy stroke shown at once, an empty hero stroke.
    void OnLevelStart(const Level* level, const Camera* camera, const Player* enemy,
                      const MaterialPtr& heroMaterial, const MaterialPtr& enemyMaterial);
    // Line materials; a missing material leaves that line's material as it is.
    void SetMaterials(const MaterialPtr& heroMaterial, const MaterialPtr& enemyMaterial);
    // One pointer position of the stroke being drawn (screen pixels).
    void AddSample(const Camera* camera, Vec2 screenPosition);
    // Drawing ended: builds HeroSpline and EnemySpline against the fighters as they stand now and shows
    // them. A stroke of fewer than two points gives no curve.
    void EndSamples(const Camera* camera, const Player* hero, const Player* enemy);

    // The curves of the current level, or none.
    const ISpline3d* HeroSpline() const { return heroSpline_.get(); }
    const ISpline3d* EnemySpline() const { return enemySpline_.get(); }
    // A curve's end parameter (its path length), 0 without it; Duration is the larger of the two.
    float HeroDuration() const;
    float EnemyDuration() const;
    float Duration() const;

    // The hero stroke on the drawing plane and as the pointer gave it, in drawing order.
    const std::vector<Vec3>& heroDrawnPoints() const { return heroDrawnPoints_; }
    const std::vector<Vec2>& heroScreenPoints() const { return heroScreenPoints_; }
    // The enemy stroke of the current level.
    const std::vector<Vec3>& enemyDrawnPoints() const { return enemyDrawnPoints_; }
    const Settings& settings() const { return settings_; }
    LineRenderer* heroRenderer() const { return heroRenderer_.Get(); }
    LineRenderer* enemyRenderer() const { return enemyRenderer_.Get(); }
    void SetRenderers(LineRenderer* hero, LineRenderer* enemy);

    // Curves handed in from outside (tests, tools) for the current level: the next EndSamples keeps them
    // instead of building its own. The next OnLevelStart ends this.
    void SetSplines(std::unique_ptr<ISpline3d> hero, std::unique_ptr<ISpline3d> enemy);

    // Shows the raw enemy stroke (more than one point), or empties the enemy line and drops the enemy curve.
    void SetEnemy2dLine(const std::vector<Vec3>& points, const Camera* camera, const Player* enemy);
    // The hero's curve from the drawn stroke as EndSamples builds it: the stroke resampled at strokeStep,
    // then MakeLocusSpline. None for a stroke of fewer than two points.
    std::unique_ptr<ISpline3d> MakeHeroSpline(const Camera& camera, const Player& hero);
    // The stroke's corners (StrokeCorners) at even spacing along its path, from its first point to its last,
    // with at most kMaxStrokeSamples points; a step of 0 or less (or a stroke of no length) gives the
    // corners as they are.
    static float SnapToGrid(float v);
    static std::vector<Vec3> ResampleStroke(const std::vector<Vec3>& points, float step);
    // The stroke's corners: every point that lies within kStraightTolerance of the straight run from the
    // last kept point to the next one is dropped (a pointer held still, or a fast frame rate sampling the
    // same straight run more often), so the same stroke keeps the same corners whatever the frames.
    static std::vector<Vec3> StrokeCorners(const std::vector<Vec3>& points);
    static constexpr float kStraightTolerance = 1e-5f;
    static constexpr int kMaxStrokeSamples = 2000;
    // The sword-tip curve of fighter for a stroke of at least two points; none when it cannot be built.
    std::unique_ptr<ISpline3d> MakeLocusSpline(const Camera& camera, const std::vector<Vec3>& points,
                                               const Player& fighter);
    // The first sample of every locus: the point of fighter's blade nearest on screen to the first stroke
    // point.
    Sample MakeSwordStartSample(const Camera& camera, const Vec3& firstPoint, const Player& fighter) const;
    // The sample of a later stroke point: where its view ray enters and leaves the nearest body part of
    // another fighter.
    Sample MakeLocusSample(const Vec3& pointZ0, const Camera& camera, const Player& fighter);
    // One 3D target per sample: along each sample's view ray, at a depth smoothed along the stroke from the
    // blended surface depths of the samples that hit (or easing to the drawing plane when only one did).
    std::vector<Vec3> Make3dLocus(const Camera& camera, const std::vector<Sample>& samples,
                                  bool directionRight) const;
    // Shows the curve sampled at splineEvalTimeStep, or the points as they are.
    static void SetLine(LineRenderer* renderer, const ISpline3d& spline, float splineEvalTimeStep);
    static void SetLine(LineRenderer* renderer, const std::vector<Vec3>& points);

    // Where a ray crosses the plane z = planeZ.
    static Vec3 PlaneCrossing(const Ray& ray, float planeZ);

private:
    // The nearest (front) or farthest (back) hit along a ray on a body of a fighter other than self.
    bool FindOpponentHit(const Vec3& origin, const Vec3& direction, const Player& self, bool nearest,
                         RaycastHit& best);
    std::unique_ptr<ISpline3d> BuildCurve(const Camera* camera, const std::vector<Vec3>& points,
                                          const Player* fighter, LineRenderer* line, const char* who);
    static void ClearLine(LineRenderer* renderer);

    Ref<LineRenderer> heroRenderer_;
    Ref<LineRenderer> enemyRenderer_;
    Settings settings_;
    std::unique_ptr<ISpline3d> heroSpline_;
    std::unique_ptr<ISpline3d> enemySpline_;
    std::vector<Vec3> heroDrawnPoints_;
    std::vector<Vec2> heroScreenPoints_;
    std::vector<Vec3> enemyDrawnPoints_;
    bool splinesGiven_ = false;

    // Reused by the conversions and the line display.
    std::vector<Sample> samples_;
    std::vector<RaycastHit> hits_;
    std::vector<Vec3> linePoints_;
};
