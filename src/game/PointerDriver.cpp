/*
 * Turns a stroke into a timed track and plays it once for each new level seen in its drawing
 * phase. Step waits for such a level, rewinds the track and restarts the clock, then reads the
 * track each frame until the release has been given out.
 */
#include "game/PointerDriver.h"

#include "game/Main.h"
#include "platform/Time.h"

PointerTrack PointerDriver::StrokeTrack(const std::vector<Vec2>& stroke, double waitSeconds) {
    PointerTrack track;
    for (size_t i = 0; i < stroke.size(); ++i)
        track.Add(waitSeconds + static_cast<double>(i) * kPointInterval, true, stroke[i]);
    if (!stroke.empty())
        track.Add(waitSeconds + static_cast<double>(stroke.size()) * kPointInterval, false, stroke.back());
    return track;
}

void PointerDriver::Step(const Main& main, bool& pointerDown, Vec2& position) {
    if (phase_ != Phase::Drawing) {
        const bool drawingNewLevel =
            main.state() == Main::State::Drawing && main.level() && main.levelsFinished() != levelsSeen_;
        if (drawingNewLevel) {
            levelsSeen_ = main.levelsFinished();
            phase_ = track_.empty() ? Phase::Done : Phase::Drawing;  // an empty stroke never presses
            start_ = Time::time();
            track_.Rewind();
        }
        pointerDown = false;
        return;
    }
    const double t = Time::time() - start_;
    track_.Read(t, pointerDown, position);
    // After a long frame, a read past the end can still answer the first or last point with the
    // pointer down, so time alone doesn't end the stroke.
    if (!pointerDown && t + PointerTrack::kTimeEpsilon >= track_.EndTime())
        phase_ = Phase::Done;
}
