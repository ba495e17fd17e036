#pragma once

#include <functional>
#include <string>
#include <vector>

#include "game/Main.h"
#include "game/PointerDriver.h"
#include "platform/Vec2.h"

// Plays single levels headless with the real game loop, from a fresh start each time: for the balancer,
// tests and tools. Every run resets the engine's global state, so runs do not leak into each other.
class LevelSimulator {
public:
    struct Options {
        std::string mainScene = "Scenes/Main";
        std::string dataDir;  // the run's data folder (analytics, service files; a fresh folder per simulator); required
        int width = 540;
        int height = 960;
        unsigned seed = 1;
        // A level that has not ended after this many frames of 1/60 s of game time counts as a draw (at
        // another frame rate the run gets the frames that fill the same time).
        int maxFrames = 60 * 60;
        // Frames per second of the run: each frame lasts 1 / frameRate s.
        double frameRate = 60.0;
        // Seconds the stroke waits after the level is seen in its drawing phase before it presses.
        double strokeWait = PointerDriver::kDefaultWait;
        // Replaces the stroke driver when given: sets the pointer at the start of every frame.
        std::function<void(int frame, const Main& main, bool& down, Vec2& position)> pointer;
        // Seconds of each frame, overriding frameRate (uneven frames show that play follows the fixed
        // steps only).
        std::function<float(int frame)> frameTime;
        // Called after every fixed step of the game (the physics world has just stepped), for tools that
        // watch the simulation; returning false ends the run there.
        std::function<bool(const Main&)> fixedStepObserver;
        // Called before every fixed step of the game (with the observer: what one fixed step does).
        std::function<void(const Main&)> beforeFixedStep;
        // Ends the run with the frame that judged the duel, leaving out the seconds the level still shows
        // its end (the fall of the dead, the settled view): the outcome is the same, the run shorter.
        bool endAtVerdict = false;
    };
    struct Result {
        Main::Outcome outcome = Main::Outcome::None;
        std::string levelName;
        float playTime = 0.0f;
        float heroHp = 0.0f;
        float enemyHp = 0.0f;
        int frames = 0;  // frames run, at the run's frame rate (to the verdict with endAtVerdict)
    };

    explicit LevelSimulator(Options options) : options_(std::move(options)) {}

    // Plays level index levelIndex once with the given stroke (screen pixels; empty: never touch the screen).
    Result Play(int levelIndex, const std::vector<Vec2>& stroke);

    static const char* OutcomeName(Main::Outcome outcome);
    // Resets scenes, routines, pointer dispatch, time, physics and the SDK stand-ins to their start state.
    static void ResetEngine();

private:
    // freshPhysicsWorld false keeps the physics world, emptied of the scenes' objects.
    static void ResetEngine(bool freshPhysicsWorld);

    Options options_;
};
