#pragma once

#include <vector>

#include "platform/Color.h"
#include "platform/Component.h"
#include "platform/Vec3.h"
#include "platform/render/Material.h"

// One vertex of a line's ribbon: world position and colour.
struct LineVertex {
    Vec3 position;
    Color color;
};

// A polyline drawn as a flat ribbon that turns to face the camera. Widths run from startWidth at the first
// point to endWidth at the last, by distance along the line; colours likewise from startColor to endColor,
// multiplied by the material's colour. Points are world positions, or local to the object when
// useWorldSpace is off. With depthTest off the line shows over everything in the world, drawn after it (a
// stroke being drawn stays visible where the ground or a body would hide its points).
class LineRenderer : public Component {
public:
    bool enabled = true;
    bool depthTest = true;
    bool useWorldSpace = true;
    float startWidth = 0.1f;
    float endWidth = 0.1f;
    float widthMultiplier = 1.0f;
    Color startColor = Color::White();
    Color endColor = Color::White();
    MaterialPtr sharedMaterial;
    int sortingOrder = 0;

    int positionCount() const { return static_cast<int>(positions_.size()); }
    // Grows with points at the origin, shrinks from the end; capacity is kept for reuse.
    void SetPositionCount(int count);
    void SetPosition(int index, const Vec3& p);
    // The point at index; the origin when out of range.
    Vec3 GetPosition(int index) const;
    void SetPositions(const Vec3* points, int count);
    void SetPositions(const std::vector<Vec3>& points) {
        SetPositions(points.data(), static_cast<int>(points.size()));
    }
    const std::vector<Vec3>& positions() const { return positions_; }

    // The ribbon as a triangle strip: two vertices per point (left, right as seen from cameraPosition).
    // out is cleared and refilled, so a reused vector allocates nothing once it has grown. Fewer than two
    // points give no vertices. With minSpacing above 0, a point nearer to the last one kept than minSpacing
    // times its distance from the camera is left out (the first and last points always stay): a line
    // sampled finely need not be drawn finer than the pixels it covers.
    void BuildRibbon(const Vec3& cameraPosition, std::vector<LineVertex>& out, float minSpacing = 0.0f) const;

    // Fields: positions (array of [x,y,z]), useWorldSpace, startWidth, endWidth, widthMultiplier, startColor,
    // endColor, color (both), material, sortingOrder, enabled, depthTest.
    void Configure(FieldReader& fields) override;

private:
    Vec3 WorldPoint(int i) const;
    std::vector<Vec3> positions_;
};
