/*
 * Works out an element's size and position from its anchors, pivot and offsets, recursing through
 * parent rectangles until a canvas or a parent without a rectangle ends the chain. Sizes are
 * computed afresh on each call, so a changed ancestor shows at once in Size, rect and CanvasRect.
 * The Transform's position, by contrast, follows only when ApplyLayout runs, which first swaps
 * placements if the screen has turned.
 */
#include "platform/ui/RectTransform.h"

#include "platform/FieldReader.h"
#include "platform/GameObject.h"
#include "platform/Time.h"
#include "platform/ui/Canvas.h"

namespace {

Vec2 Lerp(Vec2 a, Vec2 b, Vec2 t) {
    return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y};
}

Vec2 Mul(Vec2 a, Vec2 b) {
    return {a.x * b.x, a.y * b.y};
}

// A canvas that sizes itself (overlay, camera plane) decides its root's size.
const Canvas* SizingCanvas(const RectTransform& r) {
    const Canvas* c = r.GetComponent<Canvas>();
    return c && c->SizesItself() ? c : nullptr;
}

}  // namespace

// A canvas ends the chain even when its object sits under another element, so its rectangle is
// never measured against that element.
RectTransform* RectTransform::parentRect() const {
    if (!gameObject() || GetComponent<Canvas>())
        return nullptr;
    GameObject* p = gameObject()->parent();
    return p ? p->GetComponent<RectTransform>() : nullptr;
}

// In a 400 wide parent, anchors 0 and 1 with sizeDelta -20 give 380; anchors that coincide give
// sizeDelta alone. Without a parent rectangle the size is sizeDelta too.
Vec2 RectTransform::Size() const {
    if (const Canvas* c = SizingCanvas(*this))
        return c->CanvasSize();
    const RectTransform* parent = parentRect();
    Vec2 parentSize = parent ? parent->Size() : Vec2{};
    return Mul(parentSize, anchorMax - anchorMin) + sizeDelta;
}

// The corner is offset by the pivot's share of the size: 100 wide with pivot 0.25 runs from -25 to
// 75.
Rect RectTransform::rect() const {
    Vec2 size = Size();
    Vec2 origin = -Mul(pivot, size);
    return {origin.x, origin.y, size.x, size.y};
}

Vec2 RectTransform::AnchorPoint(const RectTransform* parent) const {
    if (!parent)
        return {};
    Rect pr = parent->rect();
    return pr.min() + Mul(Lerp(anchorMin, anchorMax, pivot), pr.size());
}

Rect RectTransform::CanvasRect() const {
    Vec2 size = Size();
    const RectTransform* parent = parentRect();
    if (!parent)
        return {0.0f, 0.0f, size.x, size.y};
    Rect pr = parent->CanvasRect();
    // The same sum as in ApplyLayout, but measured from the canvas's corner and not from the
    // parent's pivot, so the parents' offsets add up on the way down.
    Vec2 pivotAt = pr.min() + Mul(Lerp(anchorMin, anchorMax, pivot), pr.size()) + anchoredPosition;
    Vec2 lowerLeft = pivotAt - Mul(pivot, size);
    return {lowerLeft.x, lowerLeft.y, size.x, size.y};
}

void RectTransform::GetWorldCorners(Vec3 corners[4]) const {
    Rect r = rect();
    const Transform* t = transform();
    const Vec2 local[4] = {r.min(), {r.xMax(), r.yMin()}, r.max(), {r.xMin(), r.yMax()}};
    for (int i = 0; i < 4; ++i)
        corners[i] = t ? t->TransformPoint({local[i].x, local[i].y, 0.0f}) : Vec3{local[i].x, local[i].y, 0};
}

Vec3 RectTransform::anchoredPosition3D() const {
    float z = transform() ? transform()->localPosition().z : 0.0f;
    return {anchoredPosition.x, anchoredPosition.y, z};
}

void RectTransform::SetAnchoredPosition3D(const Vec3& p) {
    anchoredPosition = {p.x, p.y};
    if (Transform* t = transform()) {
        Vec3 local = t->localPosition();
        local.z = p.z;
        t->SetLocalPosition(local);
    }
}

// Solves Size() for sizeDelta: to be 100 wide in a 400 wide parent with anchors 0 and 1, sizeDelta
// becomes -300. With such anchors the size still changes when the parent's does later.
void RectTransform::SetSizeWithCurrentAnchors(Vec2 size) {
    const RectTransform* parent = parentRect();
    Vec2 parentSize = parent ? parent->Size() : Vec2{};
    sizeDelta = size - Mul(parentSize, anchorMax - anchorMin);
}

void RectTransform::Take(const Placement& p) {
    anchorMin = p.anchorMin;
    anchorMax = p.anchorMax;
    pivot = p.pivot;
    anchoredPosition = p.anchoredPosition;
    sizeDelta = p.sizeDelta;
}

void RectTransform::SetLandscapePlacement(const Placement& p) {
    // In portrait the new placement only waits in other_; the live fields stay as they are until
    // the screen turns.
    if (!landscapeNow_) {
        other_ = p;
        return;
    }
    if (!other_)
        other_ = Current();  // what it had was the portrait placement
    Take(p);
}

void RectTransform::FollowOrientation() {
    if (!other_)
        return;
    // A square screen counts as portrait.
    const bool landscape = Screen::width() > Screen::height();
    if (landscape == landscapeNow_)
        return;
    // The live fields are saved before they are overwritten, so whatever code moved in this
    // orientation is still there when the screen turns back.
    const Placement now = Current();
    Take(*other_);
    other_ = now;
    landscapeNow_ = landscape;
}

void RectTransform::ApplyLayout() {
    FollowOrientation();
    Transform* t = transform();
    const RectTransform* parent = parentRect();
    if (!t || !parent)
        return;
    Vec2 p = AnchorPoint(parent) + anchoredPosition;
    t->SetLocalPosition({p.x, p.y, t->localPosition().z});
}

void RectTransform::ReadPlacement(FieldReader& fields, Placement& p) {
    // Order matters: stretch, then anchors, then the single fields, each overriding the one
    // before. So "stretch" with a sizeDelta of [-20, -20] and a centred pivot leaves a margin of
    // 10 on each side.
    if (fields.Has("stretch")) {
        bool stretch = false;
        fields.Read("stretch", stretch);
        if (stretch) {
            p.anchorMin = {0, 0};
            p.anchorMax = {1, 1};
            p.sizeDelta = {0, 0};
        }
    }
    if (fields.Has("anchors")) {
        Vec2 a;
        fields.Read("anchors", a);
        p.anchorMin = p.anchorMax = a;
    }
    fields.Read("anchorMin", p.anchorMin);
    fields.Read("anchorMax", p.anchorMax);
    fields.Read("pivot", p.pivot);
    fields.Read("anchoredPosition", p.anchoredPosition);
    fields.Read("sizeDelta", p.sizeDelta);
}

void RectTransform::Configure(FieldReader& fields) {
    Placement portrait = Current();
    ReadPlacement(fields, portrait);
    Take(portrait);
    if (fields.Has("landscape")) {
        Placement landscape = portrait;
        FieldReader nested = fields.Nested("landscape");
        ReadPlacement(nested, landscape);
        SetLandscapePlacement(landscape);
    }
    // The depth is not part of a Placement, so both orientations share it.
    if (fields.Has("anchoredZ")) {
        float z = 0.0f;
        fields.Read("anchoredZ", z);
        SetAnchoredPosition3D({anchoredPosition.x, anchoredPosition.y, z});
    }
}
