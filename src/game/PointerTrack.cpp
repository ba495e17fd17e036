/*
 * Keeps pointer moments in time order and answers the pointer for rising read times. Read finds
 * the last moment reached by binary search and compares it with previous_, the last one given out,
 * so that ends of presses passed between two reads are still handed over one read at a time.
 */
#include "game/PointerTrack.h"

#include <algorithm>

void PointerTrack::Add(double time, bool down, Vec2 position) {
    // Keeps the list sorted for the search in Reached: a time of 0.9 added after 1.0 is stored as
    // 1.0.
    if (!moments_.empty())
        time = std::max(time, moments_.back().time);
    moments_.push_back({time, down, position});
}

void PointerTrack::Rewind() {
    previous_ = -1;
}

long PointerTrack::Reached(double t) const {
    // With moments at 0, 1 and 2, t = 1.5 finds index 2 and returns 1; a t before the first moment
    // returns -1.
    auto after = std::upper_bound(moments_.begin(), moments_.end(), t + kTimeEpsilon,
                                  [](double time, const Moment& m) { return time < m.time; });
    return static_cast<long>(after - moments_.begin()) - 1;
}

Vec2 PointerTrack::PositionAt(long i, double t) const {
    const Moment& from = moments_[static_cast<size_t>(i)];
    const size_t next = static_cast<size_t>(i) + 1;
    // The position holds when the next moment is a release, as there is no further point to move
    // towards.
    if (next >= moments_.size() || !moments_[next].down || t - from.time <= kTimeEpsilon)
        return from.position;
    const Moment& to = moments_[next];
    const double span = to.time - from.time;
    const double f = span > 0.0 ? std::clamp((t - from.time) / span, 0.0, 1.0) : 0.0;
    return Vec2::Lerp(from.position, to.position, static_cast<float>(f));
}

void PointerTrack::Read(double t, bool& down, Vec2& position) {
    const long reached = Reached(t);
    // Moments passed since the previous read that no read has reached: a press gives its first position,
    // and a release first gives its press's last position; the frames after go on from there.
    for (long j = previous_ + 1; j <= reached; ++j) {
        const Moment& m = moments_[static_cast<size_t>(j)];
        const bool pressed = m.down && (j == 0 || !moments_[static_cast<size_t>(j - 1)].down);
        const bool releasedUnseen = !m.down && j > 0 && moments_[static_cast<size_t>(j - 1)].down &&
                                    j - 1 > previous_;
        if (pressed || releasedUnseen) {
            // previous_ takes the moment given, not the one reached, so later ends wait for later
            // reads. If down, down, up all passed at once, three reads answer the first point, the
            // last point, then up.
            previous_ = pressed ? j : j - 1;
            down = true;
            position = moments_[static_cast<size_t>(previous_)].position;
            return;
        }
    }
    previous_ = std::max(previous_, reached);
    if (reached < 0) {
        down = false;
        return;
    }
    const Moment& m = moments_[static_cast<size_t>(reached)];
    down = m.down;
    position = m.down ? PositionAt(reached, t) : m.position;
}
