#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Vec2.h"

// Strokes for headless runs, tests and the balancer: screen points in pixels from the bottom left, one
// pointer position per frame while drawing.
class StrokeScript {
public:
    // A JSON list of screen points, [[x, y], ...] or [{"x": x, "y": y}, ...]. None, with error set, when the
    // text is not such a list or a point is not finite.
    static std::optional<std::vector<Vec2>> Parse(std::string_view text, std::string& error);
    static std::optional<std::vector<Vec2>> LoadFile(const std::string& path, std::string& error);
    // A built-in shape for a width x height window; none for an unknown name. "none" is a tap that starts
    // play without a hero curve.
    static std::optional<std::vector<Vec2>> BuiltIn(std::string_view name, int width, int height);
    static const std::vector<std::string>& BuiltInNames();
    // A straight stroke from a to b (fractions of the window) with one point per frame.
    static std::vector<Vec2> Line(Vec2 a, Vec2 b, int points, int width, int height);
};
