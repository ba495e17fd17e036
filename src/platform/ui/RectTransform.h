#pragma once

#include <optional>

#include "platform/Component.h"
#include "platform/Vec2.h"
#include "platform/Vec3.h"
#include "platform/ui/Rect.h"

// The rectangle of a user-interface element, placed in the rectangle of its parent element. The anchors (0..1
// of the parent's size) mark a box in the parent; the element's size is that box's size plus sizeDelta, and
// its pivot (0..1 of its own size) sits at anchoredPosition from the anchors' point at the pivot's fractions.
// The layout writes x and y of the object's local position; z, rotation and scale stay the object's own, so
// elements can turn and scale (the selection wheel turns its items).
//
// An element may have a second placement for landscape screens (wider than tall): while the screen is
// landscape the layout uses it, and the fields above hold it; on a portrait screen they hold the first one
// again. Code that moves such an element moves it in the current orientation only.
class RectTransform : public Component {
public:
    struct Placement {
        Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    };

    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{};
    Vec2 sizeDelta{100.0f, 100.0f};

    // The element's rectangle in its own space (the pivot at the origin), in canvas units.
    Rect rect() const;
    // The element's width and height in canvas units.
    Vec2 Size() const;
    // The rectangle in canvas units from the canvas's lower left corner, ignoring rotation and scale below
    // the canvas (their bounds would be a different box); for layout tests and screens that place things.
    Rect CanvasRect() const;
    // Corners of the rectangle in world space (screen pixels for overlay canvases), lower left first,
    // counter-clockwise.
    void GetWorldCorners(Vec3 corners[4]) const;

    // anchoredPosition with the object's local z (the wheel's items sit at a depth).
    Vec3 anchoredPosition3D() const;
    void SetAnchoredPosition3D(const Vec3& p);
    // Makes the element's size (w, h) whatever its anchors are.
    void SetSizeWithCurrentAnchors(Vec2 size);

    // The parent element's rectangle transform; none at the top of a canvas or outside one.
    RectTransform* parentRect() const;

    // Writes the local position from the anchors and the parent's rectangle (after taking the placement of
    // the screen's orientation).
    void ApplyLayout();

    void SetLandscapePlacement(const Placement& p);
    bool HasLandscapePlacement() const { return other_.has_value(); }
    // Takes the placement for the screen's current orientation.
    void FollowOrientation();

    // Fields: anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta (each [x, y]); "anchors": [x, y] sets
    // both anchors to one point and "stretch": true sets them to the parent's corners. "landscape": an
    // object with the same fields for landscape screens; what it leaves out stays as in portrait.
    void Configure(FieldReader& fields) override;

private:
    Placement Current() const { return {anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta}; }
    void Take(const Placement& p);
    static void ReadPlacement(FieldReader& fields, Placement& p);

    // The placement of the other orientation, for elements that have two.
    std::optional<Placement> other_;
    bool landscapeNow_ = false;

    // The reference point of the anchors in the parent's own space.
    Vec2 AnchorPoint(const RectTransform* parent) const;
};
