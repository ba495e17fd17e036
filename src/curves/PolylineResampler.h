#pragma once

#include <vector>

// Points spread evenly along a polyline by path length, for any point type with static Distance(a, b) and
// Lerp(a, b, t) (Vec2, Vec3).
class PolylineResampler {
public:
    // The polyline's length: the sum of its segments.
    template <class P>
    static float Length(const std::vector<P>& points) {
        float total = 0.0f;
        for (size_t i = 1; i < points.size(); ++i)
            total += P::Distance(points[i - 1], points[i]);
        return total;
    }

    // count points at the path lengths total * k / (count - 1), k = 0 .. count - 1: the first point, evenly
    // spaced inner points and the end point (up to rounding; inner vertices are cut). A count below 2 gives
    // the first point alone; a polyline of fewer than two points or of no length gives an empty list.
    template <class P>
    static std::vector<P> Resample(const std::vector<P>& points, int count) {
        std::vector<P> out;
        const float total = Length(points);
        if (points.size() < 2 || !(total > 0.0f))
            return out;
        if (count < 2)
            return {points.front()};
        out.reserve(static_cast<size_t>(count));
        size_t seg = 1;
        float segStart = 0.0f;
        for (int k = 0; k < count; ++k) {
            const float s = total * static_cast<float>(k) / static_cast<float>(count - 1);
            while (seg + 1 < points.size() && segStart + P::Distance(points[seg - 1], points[seg]) < s) {
                segStart += P::Distance(points[seg - 1], points[seg]);
                ++seg;
            }
            const float len = P::Distance(points[seg - 1], points[seg]);
            out.push_back(P::Lerp(points[seg - 1], points[seg], len > 0.0f ? (s - segStart) / len : 0.0f));
        }
        return out;
    }
};
