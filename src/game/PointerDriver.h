#pragma once

#include <vector>

#include "platform/Vec2.h"

class Main;

// Plays one stroke into the pointer at every level: once the level is in its drawing phase and a few frames
// have passed, it presses at the first point, moves one point per frame and releases after the last.
class PointerDriver {
public:
    explicit PointerDriver(std::vector<Vec2> stroke, int waitFrames = 10)
        : stroke_(std::move(stroke)), waitFrames_(waitFrames) {}

    // Called at the start of every frame with the app's pointer state.
    void Step(const Main& main, bool& pointerDown, Vec2& position);

private:
    enum class Phase { WaitingForLevel, Waiting, Drawing, Done };
    std::vector<Vec2> stroke_;
    int waitFrames_;
    Phase phase_ = Phase::WaitingForLevel;
    int frames_ = 0;
    size_t next_ = 0;
    int levelsSeen_ = -1;
};
