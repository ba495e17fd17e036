#include "WildStrokes.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace {

class StrokeRandom {
public:
    StrokeRandom(uint64_t seed, int width, int height)
        : engine_(seed), w_(static_cast<float>(width)), h_(static_cast<float>(height)) {}

    float Range(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(engine_); }
    int Count(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(engine_); }
    bool Chance(float p) { return Range(0.0f, 1.0f) < p; }
    // A point inside the window.
    Vec2 OnScreen() { return {Range(0.0f, w_), Range(0.0f, h_)}; }
    // A point up to one window size beyond some edge.
    Vec2 OffScreen() {
        Vec2 p = OnScreen();
        switch (Count(0, 3)) {
            case 0:
                p.x = Range(-w_, -1.0f);
                break;
            case 1:
                p.x = Range(w_ + 1.0f, 2.0f * w_);
                break;
            case 2:
                p.y = Range(-h_, -1.0f);
                break;
            default:
                p.y = Range(h_ + 1.0f, 2.0f * h_);
                break;
        }
        return p;
    }
    // Where strokes usually start: near the hero, left of centre in the fighters' band.
    Vec2 NearHero() { return {Range(0.05f, 0.5f) * w_, Range(0.25f, 0.7f) * h_}; }
    float width() const { return w_; }
    float height() const { return h_; }

private:
    std::mt19937_64 engine_;
    float w_;
    float h_;
};

// count points from a to b, both ends included (count >= 2).
void AppendLine(std::vector<Vec2>& out, Vec2 a, Vec2 b, int count) {
    for (int i = 0; i < count; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(count - 1);
        out.push_back(a + (b - a) * t);
    }
}

std::vector<Vec2> ZeroLength(StrokeRandom& r) {
    return std::vector<Vec2>(static_cast<size_t>(r.Count(2, 40)), r.OnScreen());
}

// Partly outside (starts on screen and leaves it, or comes in) or wholly outside the window.
std::vector<Vec2> OffScreen(StrokeRandom& r) {
    std::vector<Vec2> out;
    const int count = r.Count(2, 60);
    switch (r.Count(0, 2)) {
        case 0:
            AppendLine(out, r.NearHero(), r.OffScreen(), count);
            break;
        case 1:
            AppendLine(out, r.OffScreen(), r.OnScreen(), count);
            break;
        default:
            AppendLine(out, r.OffScreen(), r.OffScreen(), count);
            break;
    }
    return out;
}

// Thousands of points zigzagging across the whole window at a fast finger's pace.
std::vector<Vec2> VeryLong(StrokeRandom& r) {
    std::vector<Vec2> out;
    const size_t total = static_cast<size_t>(r.Count(1000, 2500));
    out.reserve(total + 64);
    Vec2 from = r.NearHero();
    while (out.size() < total) {
        Vec2 to{r.Chance(0.5f) ? r.Range(0.0f, 0.1f) * r.width() : r.Range(0.9f, 1.0f) * r.width(),
                r.Range(0.0f, r.height())};
        const int steps = std::max(2, static_cast<int>((to - from).Magnitude() / r.Range(8.0f, 40.0f)));
        AppendLine(out, from, to, steps);
        from = to;
    }
    out.resize(total);
    return out;
}

// A swipe across most of the window in two to four frames.
std::vector<Vec2> VeryFast(StrokeRandom& r) {
    std::vector<Vec2> out;
    Vec2 a = r.NearHero();
    Vec2 b{r.Range(0.6f, 1.0f) * r.width(), r.Range(0.1f, 0.9f) * r.height()};
    AppendLine(out, a, b, r.Count(2, 4));
    return out;
}

// A line or a bent line from near the hero across the enemy side, 10 to 80 frames.
std::vector<Vec2> Normal(StrokeRandom& r) {
    std::vector<Vec2> out;
    Vec2 a = r.NearHero();
    Vec2 b{r.Range(0.55f, 0.98f) * r.width(), r.Range(0.2f, 0.8f) * r.height()};
    const int count = r.Count(10, 80);
    if (r.Chance(0.5f)) {
        AppendLine(out, a, b, count);
        return out;
    }
    Vec2 bend = (a + b) * 0.5f + Vec2{r.Range(-0.2f, 0.2f) * r.width(), r.Range(-0.25f, 0.25f) * r.height()};
    AppendLine(out, a, bend, count / 2 + 1);
    out.pop_back();
    AppendLine(out, bend, b, count - count / 2);
    return out;
}

}  // namespace

std::string_view WildStrokes::KindName(Kind kind) {
    switch (kind) {
        case Kind::OnePoint:
            return "onePoint";
        case Kind::ZeroLength:
            return "zeroLength";
        case Kind::OffScreen:
            return "offScreen";
        case Kind::VeryLong:
            return "veryLong";
        case Kind::VeryFast:
            return "veryFast";
        case Kind::Normal:
            return "normal";
        case Kind::Count:
            break;
    }
    return "unknown";
}

WildStrokes::Kind WildStrokes::KindOf(int strokeIndex) {
    return static_cast<Kind>(((strokeIndex % kKindCount) + kKindCount) % kKindCount);
}

uint64_t WildStrokes::StrokeSeed(uint64_t runSeed, int strokeIndex) {
    // splitmix64 of the pair, so neighbouring indices give unrelated streams.
    uint64_t z = runSeed * 0x9E3779B97F4A7C15ull + static_cast<uint64_t>(strokeIndex) + 1;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::vector<Vec2> WildStrokes::Make(Kind kind, uint64_t seed, int width, int height) {
    StrokeRandom r(seed, std::max(width, 1), std::max(height, 1));
    switch (kind) {
        case Kind::OnePoint:
            return {r.Chance(0.5f) ? r.OnScreen() : r.OffScreen()};
        case Kind::ZeroLength:
            return ZeroLength(r);
        case Kind::OffScreen:
            return OffScreen(r);
        case Kind::VeryLong:
            return VeryLong(r);
        case Kind::VeryFast:
            return VeryFast(r);
        case Kind::Normal:
        case Kind::Count:
            break;
    }
    return Normal(r);
}
