#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/Vec2.h"

// Random strokes in screen pixels (origin bottom left, one pointer position per frame) of the kinds a
// careless or hostile finger draws. Stroke i of a run is made from its own seed, so any single stroke can be
// made again without the ones before it.
class WildStrokes {
public:
    enum class Kind { OnePoint, ZeroLength, OffScreen, VeryLong, VeryFast, Normal, Count };
    static constexpr int kKindCount = static_cast<int>(Kind::Count);

    static std::string_view KindName(Kind kind);
    // Kinds take turns: stroke i is of kind i mod kKindCount.
    static Kind KindOf(int strokeIndex);
    static uint64_t StrokeSeed(uint64_t runSeed, int strokeIndex);
    static std::vector<Vec2> Make(Kind kind, uint64_t seed, int width, int height);
    static std::vector<Vec2> Make(uint64_t runSeed, int strokeIndex, int width, int height) {
        return Make(KindOf(strokeIndex), StrokeSeed(runSeed, strokeIndex), width, height);
    }
};
