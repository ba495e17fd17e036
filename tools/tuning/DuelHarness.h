#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fighters/Player.h"
#include "platform/Vec3.h"
#include "services/IVibrator.h"

class Level;
class Rigidbody;
#include "curves/ISpline3d.h"

// Builds one level headless (no window, no sound) with the fighter settings of the main scene and drives the
// fighters' fixed steps and the physics exactly as the game controller does, so sword goals can be moved
// along scripted paths and the fighters' response measured. The designers' tuning tool and the tuning tests
// use it.
class DuelHarness {
public:
    struct Options {
        std::string level = "Levels/Level01";
        // Scene whose "Main" component carries playerSettings, swordSpeed and locusSettings.equalizeStep.
        std::string scene = "Scenes/Main";
        // Moves the enemy this far along +x from its placement (keeps it out of reach for tracking runs).
        float enemyShiftX = 0.0f;
        float fixedDeltaTime = 0.02f;
        // JSON text of a playerSettings record read over the scene's (a designer's trial values).
        std::string playerSettingsOverride;
        // Goal speed in world units per second; 0: the scene's swordSpeed / equalizeStep.
        float goalSpeedOverride = 0.0f;
    };

    // Counts strong vibrations (deaths).
    class CountingVibrator : public Oxnar::HyperCasual::IVibrator {
    public:
        int strong = 0;
        bool HasVibrator() const override { return true; }
        bool VibrationEnabled() const override { return true; }
        void SetEnableVibration(bool) override {}
        void VibrateWeak() override {}
        void VibrateStrong() override { ++strong; }
    };

    struct IdleFigures {
        float seconds = 0.0f;
        // Largest |pelvis height - target height| after the first second.
        float maxPelvisHeightError = 0.0f;
        // Largest angle (degrees) between the pelvis's horizontal forward and the direction to the opponent.
        float maxFacingErrorDeg = 0.0f;
        // Largest distance of a foot from its target, horizontally.
        float maxFootError = 0.0f;
        bool finite = true;
    };

    struct PathFigures {
        float duration = 0.0f;
        // The shape error: distance from each goal point to the nearest point of the path the control point
        // swept, whenever it passed there.
        float meanDeviation = 0.0f;
        float maxDeviation = 0.0f;
        // The error in time: at the end of every fixed step while the goal moves, the distance from the
        // control point to the goal of that step (the curve at that step's play time).
        float trackingMean = 0.0f;
        float trackingMax = 0.0f;
        int trackingSteps = 0;
        // Times the physics world's speed clamp acted during the path.
        int speedClamps = 0;
        // Seconds after the goal's arrival at the end until the control point is within arriveRadius of it
        // (negative: it was there first); +infinity when it never gets there.
        float arrivalLag = 0.0f;
        bool finite = true;
        float maxPartSpeed = 0.0f;
        // Seconds from the path's start until another fighter died / first lost a part (+infinity: never).
        float opponentDeathTime = 0.0f;
        float opponentCutTime = 0.0f;
        std::string fastestPart;
        float maxDroppedSwordSpeed = 0.0f;
    };

    struct StabilityFigures {
        int paths = 0;
        int nonFinitePaths = 0;
        float maxPartSpeed = 0.0f;
        int rebuilds = 0;
        // Paths during which some part went faster than saneSpeed, and the fastest part's name.
        int fastPaths = 0;
        std::string fastestPart;
        // Fastest sword that was dropped (it has its own body then).
        float maxDroppedSwordSpeed = 0.0f;
        // Times the physics world's speed clamp acted, and the paths during which it did (counted as fast
        // paths too).
        int speedClamps = 0;
        int clampedPaths = 0;
    };

    explicit DuelHarness(Options options);
    ~DuelHarness();
    DuelHarness(const DuelHarness&) = delete;
    DuelHarness& operator=(const DuelHarness&) = delete;

    // A fresh physics world and level, started with the scene's settings.
    void Rebuild();
    // One fixed step as the game runs it: level fixed step, then the goals, then the physics step.
    void Step();
    void StepFor(float seconds);

    Level* level() const { return level_; }
    Player* hero() const;
    Player* enemy() const;
    Player::Settings& settings() { return settings_; }
    const CountingVibrator& vibrator() const { return vibrator_; }
    // World units per second at which the game moves a sword goal along its curve.
    float goalSpeed() const { return goalSpeed_; }
    float fixedDeltaTime() const { return options_.fixedDeltaTime; }
    float time() const { return time_; }

    // Stands idle for seconds and measures the posture.
    IdleFigures MeasureIdle(float seconds);
    // Starts play for fighter on the curve through points (parameterised by distance, the way the game
    // builds its curves) and moves the goal along it at the game's speed, then holds it at the end for tail
    // seconds. The first point is replaced by the blade point nearest to it.
    PathFigures FollowPath(Player& fighter, std::vector<Vec3> points, float tail = 0.3f,
                           float arriveRadius = 0.1f);
    // A point on fighter's blade, fraction along it from the hand.
    Vec3 BladePoint(const Player& fighter, float fraction) const;
    // Random curves in front of the hero; the level is rebuilt every pathsPerLevel paths (or when a fighter
    // has lost its sword arm). A path is fast when a part went faster than saneSpeed (0: the physics
    // world's speed clamp, the last guard above every honest speed) or the clamp acted.
    StabilityFigures RandomPaths(int count, unsigned seed, int pathsPerLevel = 25, float saneSpeed = 0.0f);
    // Times the speed clamp acted in every world this harness has stepped.
    int SpeedClamps() const;
    // Fastest linear speed of any body of the level now; +infinity when a pose or speed is not finite.
    // A dropped sword's speed is given apart through droppedSwordSpeed.
    float MaxPartSpeed(std::string* fastest = nullptr, float* droppedSwordSpeed = nullptr) const;
    bool AllFinite() const;
    // Parts of the fighter whose hit points have run out.
    static int CutPartCount(const Player& fighter);

    // The curve the game would build through points (times are cumulative distances).
    static std::unique_ptr<ISpline3d> MakeCurve(std::vector<Vec3> points);

private:
    void LoadSceneSettings();

    Options options_;
    Player::Settings settings_;
    float goalSpeed_ = 10.0f;
    CountingVibrator vibrator_;
    Level* level_ = nullptr;
    float time_ = 0.0f;
    // The goal driven each step (none while idle).
    Player* driven_ = nullptr;
    const ISpline3d* curve_ = nullptr;
    float playingTime_ = 0.0f;
    // The driven goal's distance from the control point in the last step, while the goal moved (else < 0).
    float trackingError_ = -1.0f;
    // Speed clamps of the worlds already replaced.
    int earlierWorldsClamps_ = 0;
    mutable std::vector<Rigidbody*> bodies_;
};
