#pragma once

#include <cstddef>
#include <vector>

#include "platform/Vec2.h"

// A pointer's path in time: moments at which the pointer is down at a position or up, each holding until
// the next. Read once per frame at any frame rate, it answers the pointer of that moment: between two down
// moments the position is interpolated, so the frames draw the same shape whatever their length.
//
// A frame never misses either end of a press: a read after a press moment that no read has met answers the
// press's first position, and a read after a release whose press's last position has not been given yet
// answers that last position (still down), the release coming with the next read. A stroke therefore
// always starts and ends where it was drawn, and a tap shorter than a frame is still a tap.
class PointerTrack {
public:
    struct Moment {
        double time = 0.0;
        bool down = false;
        Vec2 position{};
    };

    // Moments whose times lie within this of a read count as reached, so frames whose summed lengths carry
    // rounding still land exactly on the moments they were meant to meet.
    static constexpr double kTimeEpsilon = 1e-6;

    // Appends a moment; times must not decrease.
    void Add(double time, bool down, Vec2 position = {});
    // The pointer at time t (seconds on the track's clock); reads come with rising t. Before the first
    // moment the pointer is up.
    void Read(double t, bool& down, Vec2& position);
    // Back to before the first read.
    void Rewind();

    bool empty() const { return moments_.empty(); }
    const std::vector<Moment>& moments() const { return moments_; }
    // The time of the last moment (0 for an empty track).
    double EndTime() const { return moments_.empty() ? 0.0 : moments_.back().time; }

private:
    // The last moment reached at time t, or -1 before the first.
    long Reached(double t) const;
    // Inside a press, the position at time t between moment i and the next.
    Vec2 PositionAt(long i, double t) const;

    std::vector<Moment> moments_;
    // The moment reached at the previous read (-1 before the first read).
    long previous_ = -1;
};
