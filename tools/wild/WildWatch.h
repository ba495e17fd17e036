#pragma once

#include <array>
#include <string>
#include <vector>

#include "WildStrokes.h"
#include "game/LevelSimulator.h"
#include "platform/Json.h"

class PhysicsWorld;
class Rigidbody;

// Watches every physics body after each fixed step of one level run: non-finite poses or velocities, the
// fastest body of each group, and the time from the start of play until the duel is judged.
class WildWatch {
public:
    enum class Group { FighterPart, HeldSword, DroppedSword, CutLimb, Other, Count };
    static constexpr int kGroupCount = static_cast<int>(Group::Count);
    static const char* GroupName(Group group);

    struct Peak {
        float speed = 0.0f;
        int stroke = -1;
        float time = 0.0f;  // seconds since play started (negative: while drawing)
        std::string body;
    };
    struct StrokeResult {
        bool finished = false;
        bool started = false;  // the play phase began
        bool fellOff = false;  // some body dropped below the floor (off the edge of the arena)
        bool nonFinite = false;
        std::string nonFiniteBody;
        std::array<Peak, kGroupCount> peaks{};
        // Seconds from the first step of play until the duel was judged (or until the run stopped).
        float judgeSeconds = 0.0f;
        // What the game's loop allows: the curve's duration at sword speed plus the judge wait.
        float judgeBound = 0.0f;
        // Times the physics world's speed clamp slowed a body during the run (a last guard above every
        // honest speed: any use of it fails the run).
        int speedClamps = 0;
    };

    // drawSeconds: how long the game may wait for the stroke to start play before the run is stopped.
    void Begin(int strokeIndex, float drawSeconds);
    // False once the run should stop: the stroke never started play in time, or the duel overran its
    // judge time by more than overrunSeconds.
    bool Observe(const Main& main);
    static constexpr float kOverrunSeconds = 3.0f;
    StrokeResult End(const LevelSimulator::Result& result);

    // A part's joint chain no longer reaches the pelvis.
    static bool IsCutOff(const Rigidbody* part, const Rigidbody* pelvis);

private:
    void Record(Group group, float speed, const Rigidbody* body);
    void CheckBody(const Rigidbody* body);

    StrokeResult current_;
    int stroke_ = 0;
    bool playing_ = false;
    bool judged_ = false;
    double playStart_ = 0.0;
    double lastStep_ = 0.0;
    float judgeWait_ = 0.0f;
    float swordSpeed_ = 0.0f;
    float duration_ = 0.0f;
    float drawSeconds_ = 0.0f;
    // Clamps of the worlds the run has left behind, and the world it steps now (a level load makes a new
    // one).
    int earlierWorldsClamps_ = 0;
    const PhysicsWorld* world_ = nullptr;
    int worldSteps_ = 0;
    int worldClamps_ = 0;
};

// What the strokes run against one level came to, mergeable across worker processes.
struct WildLevelSummary {
    struct Bounds {
        std::array<float, WildWatch::kGroupCount> speed{};
        // Extra seconds allowed past the game's own judge time.
        float judgeSlack = 0.1f;
    };
    static constexpr size_t kKeptExamples = 8;

    int levelIndex = 0;
    std::string levelName;
    int strokes = 0;
    std::array<int, WildStrokes::kKindCount> kinds{};
    int wins = 0;
    int losses = 0;
    int draws = 0;
    int unfinished = 0;
    // Strokes that never started play (pressed outside the window or on a button): the level keeps
    // waiting for a stroke, as it should; not a failure.
    int notStarted = 0;
    // Of those, runs decided before play began (a fighter died while the stroke was being drawn).
    int decidedWhileDrawing = 0;
    // Runs in which a body fell off the arena (below the floor); counted, not a failure.
    int fellOff = 0;
    int nonFinite = 0;
    int overSpeed = 0;
    int overTime = 0;
    // Runs in which the speed clamp acted, and how often it acted in all.
    int clampedRuns = 0;
    int speedClamps = 0;
    std::array<WildWatch::Peak, WildWatch::kGroupCount> peaks{};
    float maxJudgeSeconds = 0.0f;
    int maxJudgeStroke = -1;
    // Seconds past the allowed judge time, worst case.
    float maxJudgeExcess = -1e9f;
    // Stroke indices of the first failures, to play them again.
    std::vector<int> failures;

    void Add(int strokeIndex, const LevelSimulator::Result& run, const WildWatch::StrokeResult& watched,
             const Bounds& bounds);
    void Merge(const WildLevelSummary& other);
    bool Passed() const {
        return unfinished == 0 && nonFinite == 0 && overSpeed == 0 && overTime == 0 && clampedRuns == 0;
    }
    Json ToJson() const;
    static bool FromJson(const Json& j, WildLevelSummary& out);

private:
    void Fail(int strokeIndex);
};
