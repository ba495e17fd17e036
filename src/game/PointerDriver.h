#pragma once

#include <vector>

#include "game/PointerTrack.h"
#include "platform/Vec2.h"

class Main;

// Plays one stroke into the pointer at every level. A stroke's points are one per kPointInterval of drawing,
// whatever the frame rate: once the level is in its drawing phase and the wait has passed, the pointer is
// pressed at the first point, then at each frame it lies where the stroke is at that moment (interpolated
// between points), and it is released one interval after the last point. The clock is the game's time.
class PointerDriver {
public:
    // Drawing time between two stroke points: the frame of the 60 Hz runs the strokes were made for.
    static constexpr double kPointInterval = 1.0 / 60.0;
    // Time between the moment a level is seen in its drawing phase and the press: as long as a player takes
    // to look before drawing, by which time the fighters have come to rest in their guard.
    static constexpr double kDefaultWait = 30.0 * kPointInterval;

    explicit PointerDriver(std::vector<Vec2> stroke, double waitSeconds = kDefaultWait)
        : track_(StrokeTrack(stroke, waitSeconds)) {}

    // Called at the start of every frame with the app's pointer state.
    void Step(const Main& main, bool& pointerDown, Vec2& position);

    // The stroke in time, from the moment its level is seen: pressed at waitSeconds on the first point, one
    // point per kPointInterval, up one interval after the last one. An empty stroke never presses.
    static PointerTrack StrokeTrack(const std::vector<Vec2>& stroke, double waitSeconds);

private:
    enum class Phase { WaitingForLevel, Drawing, Done };
    PointerTrack track_;
    Phase phase_ = Phase::WaitingForLevel;
    double start_ = 0.0;
    int levelsSeen_ = -1;
};
