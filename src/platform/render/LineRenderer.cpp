/*
 * Holds a polyline's points and turns them into strip vertices that face a camera. Configure fills
 * settings and points from data, and the setters change points at run time. BuildRibbon leaves the
 * object unchanged, so it can run once per camera: it measures the whole length, then walks the
 * points again to place a pair of vertices at each one it keeps.
 */
#include "platform/render/LineRenderer.h"

#include <string>

#include "platform/FieldReader.h"
#include "platform/GameObject.h"
#include "platform/Log.h"

void LineRenderer::SetPositionCount(int count) {
    // A negative count becomes 0; cast directly to size_t it would ask for an enormous size.
    positions_.resize(static_cast<size_t>(count < 0 ? 0 : count));
}

void LineRenderer::SetPosition(int index, const Vec3& p) {
    if (index < 0 || index >= positionCount()) {
        Log::Errorf("LineRenderer: SetPosition index {} is out of range (0..{})", index, positionCount() - 1);
        return;
    }
    positions_[static_cast<size_t>(index)] = p;
}

Vec3 LineRenderer::GetPosition(int index) const {
    if (index < 0 || index >= positionCount())
        return {};
    return positions_[static_cast<size_t>(index)];
}

void LineRenderer::SetPositions(const Vec3* points, int count) {
    if (!points || count <= 0) {
        positions_.clear();
        return;
    }
    // The source must not lie inside positions_ itself, which assign does not allow.
    positions_.assign(points, points + count);
}

Vec3 LineRenderer::WorldPoint(int i) const {
    // The index is not checked here; BuildRibbon stays within 0..n-1.
    const Vec3& p = positions_[static_cast<size_t>(i)];
    const Transform* t = transform();
    return useWorldSpace || !t ? p : t->TransformPoint(p);
}

namespace {
// The direction across the line at a point: perpendicular to the line and to the view.
Vec3 Across(const Vec3& tangent, const Vec3& toCamera, const Vec3& previous) {
    // The cross product vanishes when the line points at the camera, or when the tangent is zero
    // because neighbouring points coincide.
    Vec3 side = Vec3::Cross(tangent, toCamera).Normalized();
    if (side.SqrMagnitude() > 0.0f)
        return side;
    // Looking straight along the line: keep the last direction, or any perpendicular.
    if (previous.SqrMagnitude() > 0.0f)
        return previous;
    // A vertical line is parallel to up as well, hence the last resort of Right.
    side = Vec3::Cross(tangent, Vec3::Up()).Normalized();
    return side.SqrMagnitude() > 0.0f ? side : Vec3::Right();
}
}  // namespace

void LineRenderer::BuildRibbon(const Vec3& cameraPosition, std::vector<LineVertex>& out,
                               float minSpacing) const {
    out.clear();
    int n = positionCount();
    if (n < 2)
        return;
    float total = 0.0f;
    for (int i = 1; i < n; ++i)
        total += Vec3::Distance(WorldPoint(i - 1), WorldPoint(i));
    Color tint = sharedMaterial ? sharedMaterial->color : Color::White();
    float along = 0.0f;
    Vec3 side{};
    Vec3 prevPoint = WorldPoint(0);
    Vec3 kept = prevPoint;
    for (int i = 0; i < n; ++i) {
        Vec3 p = WorldPoint(i);
        // Distance is added before the spacing test, so skipped points still count and thinning
        // does not shift widths or colours.
        if (i > 0)
            along += Vec3::Distance(prevPoint, p);
        prevPoint = p;
        // The threshold grows with distance: with minSpacing 0.01 and a point 20 units away, it is
        // dropped if within 0.2 of the last kept one.
        if (minSpacing > 0.0f && i > 0 && i + 1 < n &&
            Vec3::Distance(kept, p) < minSpacing * Vec3::Distance(cameraPosition, p)) {
            continue;
        }
        kept = p;
        // Neighbours come from the full list, including skipped points; at the two ends the point
        // itself replaces the missing neighbour.
        Vec3 before = WorldPoint(i > 0 ? i - 1 : i);
        Vec3 after = WorldPoint(i + 1 < n ? i + 1 : i);
        side = Across(after - before, cameraPosition - p, side);
        // When all points coincide the length is 0, so the index gives the fraction; n is at least
        // 2, so n - 1 is not zero.
        float t = total > 0.0f ? along / total : static_cast<float>(i) / static_cast<float>(n - 1);
        // Widths 0.2 and 0.4 at t = 0.5 with multiplier 1 give 0.15 to each side.
        float half = 0.5f * Mathf::LerpUnclamped(startWidth, endWidth, t) * widthMultiplier;
        Color c = Color::Lerp(startColor, endColor, t) * tint;
        out.push_back({p + side * half, c});
        out.push_back({p - side * half, c});
    }
}

void LineRenderer::Configure(FieldReader& fields) {
    fields.Read("enabled", enabled);
    fields.Read("depthTest", depthTest);
    fields.Read("useWorldSpace", useWorldSpace);
    fields.Read("startWidth", startWidth);
    fields.Read("endWidth", endWidth);
    fields.Read("widthMultiplier", widthMultiplier);
    Color both;
    // Handled before startColor and endColor, so either of those can still override its own end.
    if (fields.Has("color")) {
        fields.Read("color", both);
        startColor = endColor = both;
    }
    fields.Read("startColor", startColor);
    fields.Read("endColor", endColor);
    fields.Read("sortingOrder", sortingOrder);
    std::string material;
    fields.Read("material", material);
    // No name keeps the current material; a name that fails to load gets the fallback.
    if (!material.empty()) {
        sharedMaterial = Material::Load(material);
        if (!sharedMaterial)
            sharedMaterial = Material::Fallback();
    }
    if (const Json* j = fields.Get("positions")) {
        if (!j->is_array()) {
            fields.WrongType("positions", "an array of [x, y, z]");
            return;
        }
        positions_.clear();
        for (const Json& e : *j) {
            if (e.is_array() && e.size() == 3 && e[0].is_number() && e[1].is_number() && e[2].is_number()) {
                positions_.push_back({e[0].get<float>(), e[1].get<float>(), e[2].get<float>()});
            } else {
                // A bad element is reported and skipped, so later points move up one index.
                fields.WrongType("positions", "an array of [x, y, z]");
            }
        }
    }
}
