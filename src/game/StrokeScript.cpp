/*
 * Produces pointer strokes in pixels from two sources: JSON text, whose points are checked and
 * kept as given, and shapes defined in window fractions, which are resampled and then scaled to
 * the window. LoadFile only adds file reading and the path in the error to what Parse does. Line
 * and the built-in shapes other than the tap go through Polyline.
 */
#include "game/StrokeScript.h"

#include <cmath>

#include "curves/PolylineResampler.h"
#include "platform/AtomicFile.h"
#include "platform/Json.h"

namespace {

constexpr size_t kMaxPoints = 100000;
constexpr int kPointsPerStroke = 30;

bool ReadPoint(const Json& j, Vec2& out) {
    double x = 0, y = 0;
    // An array must hold exactly two numbers, so [1, 2, 3] is refused, while an object may carry
    // keys besides x and y.
    if (j.is_array() && j.size() == 2 && j[0].is_number() && j[1].is_number()) {
        x = j[0].get<double>();
        y = j[1].get<double>();
    } else if (j.is_object() && j.contains("x") && j.contains("y") && j["x"].is_number() &&
               j["y"].is_number()) {
        x = j["x"].get<double>();
        y = j["y"].get<double>();
    } else {
        return false;
    }
    // Checked on the doubles, before narrowing to float: 1e7 itself passes, 1.1e7 does not.
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e7 || std::fabs(y) > 1e7)
        return false;
    out = {static_cast<float>(x), static_cast<float>(y)};
    return true;
}

// A shape drawn through fractions of the window, resampled to one point per frame.
std::vector<Vec2> Polyline(const std::vector<Vec2>& fractions, int points, int width, int height) {
    std::vector<Vec2> out;
    // Resampling comes before scaling, so spacing is measured in fractions; in a window that is
    // not square, legs of different slant get different pixel steps.
    for (const Vec2& f : PolylineResampler::Resample(fractions, points))
        out.push_back({f.x * static_cast<float>(width), f.y * static_cast<float>(height)});
    return out;
}

std::vector<Vec2> Arc(Vec2 center, float rx, float ry, float from, float to, int points) {
    std::vector<Vec2> f;
    // Nine points make eight equal angle steps, so i = 8 lands on the end angle.
    for (int i = 0; i < 9; ++i) {
        float a = from + (to - from) * static_cast<float>(i) / 8.0f;
        f.push_back({center.x + rx * std::cos(a), center.y + ry * std::sin(a)});
    }
    (void)points;
    return f;
}

}  // namespace

std::optional<std::vector<Vec2>> StrokeScript::Parse(std::string_view text, std::string& error) {
    std::optional<Json> json = ParseJson(text, error);
    if (!json)
        return std::nullopt;
    if (!json->is_array()) {
        error = "a stroke must be a JSON list of points";
        return std::nullopt;
    }
    if (json->size() > kMaxPoints) {
        error = "a stroke may have at most 100000 points";
        return std::nullopt;
    }
    std::vector<Vec2> points;
    points.reserve(json->size());
    // The first bad point rejects the whole stroke, and its index in the message counts from 0. An
    // empty list passes and gives an empty stroke.
    for (size_t i = 0; i < json->size(); ++i) {
        Vec2 p;
        if (!ReadPoint((*json)[i], p)) {
            error =
                "point " + std::to_string(i) + " must be [x, y] or {\"x\": x, \"y\": y} with finite numbers";
            return std::nullopt;
        }
        points.push_back(p);
    }
    return points;
}

std::optional<std::vector<Vec2>> StrokeScript::LoadFile(const std::string& path, std::string& error) {
    std::optional<std::string> text = ReadFile(path);
    if (!text) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    std::optional<std::vector<Vec2>> points = Parse(*text, error);
    if (!points)
        error = path + ": " + error;
    return points;
}

std::vector<Vec2> StrokeScript::Line(Vec2 a, Vec2 b, int points, int width, int height) {
    return Polyline({a, b}, points, width, height);
}

// Each name here needs its own branch in BuiltIn, so a new shape must be added in both places.
const std::vector<std::string>& StrokeScript::BuiltInNames() {
    static const std::vector<std::string> names = {"none",   "chest",   "head", "low",
                                                   "rising", "falling", "arc",  "zigzag"};
    return names;
}

// The hero stands left of centre and the enemy right of it; the shapes start near the hero's blade and cross
// the enemy at different heights.
std::optional<std::vector<Vec2>> StrokeScript::BuiltIn(std::string_view name, int width, int height) {
    const int n = kPointsPerStroke;
    // A tap: play starts, but one point gives the hero no curve to follow.
    if (name == "none")
        return std::vector<Vec2>{{0.5f * static_cast<float>(width), 0.1f * static_cast<float>(height)}};
    // In a 540 x 960 window this runs from (216, 480) to (486, 480).
    if (name == "chest")
        return Polyline({{0.40f, 0.50f}, {0.90f, 0.50f}}, n, width, height);
    if (name == "head")
        return Polyline({{0.40f, 0.55f}, {0.90f, 0.62f}}, n, width, height);
    if (name == "low")
        return Polyline({{0.40f, 0.45f}, {0.90f, 0.36f}}, n, width, height);
    if (name == "rising")
        return Polyline({{0.40f, 0.38f}, {0.90f, 0.62f}}, n, width, height);
    if (name == "falling")
        return Polyline({{0.40f, 0.65f}, {0.90f, 0.38f}}, n, width, height);
    // The angle falls from pi to 0, so the stroke starts at (0.40, 0.48), peaks at (0.65, 0.62)
    // and ends at (0.90, 0.48).
    if (name == "arc")
        return Polyline(Arc({0.65f, 0.48f}, 0.25f, 0.14f, 3.1416f, 0.0f, n), n, width, height);
    if (name == "zigzag") {
        return Polyline({{0.40f, 0.50f}, {0.60f, 0.60f}, {0.70f, 0.40f}, {0.80f, 0.60f}, {0.90f, 0.45f}}, n,
                        width, height);
    }
    return std::nullopt;
}
