#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Vec3.h"

// A stored stroke: the enemy's stroke that every level carries, and what the designer tools write back.
// Its text is one JSON object, {"points":[{"x":..,"y":..,"z":..},...]}: world points on the drawing plane
// z = 0, in stroke order.
struct LocusData {
    std::vector<Vec3> points;

    // Fills out from text; on failure returns false with a readable error naming the field, and leaves out
    // empty.
    static bool Parse(std::string_view text, LocusData& out, std::string& error);
    std::string ToJson() const;
};
