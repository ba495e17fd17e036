/*
 * Supplies what drawable elements share: access to their rectangle and canvas, template fields,
 * and outline and shadow triangles. A subclass appends its own triangles and then calls AddEffects
 * with the size the list had before.
 */
#include "platform/ui/Graphic.h"

#include "platform/FieldReader.h"
#include "platform/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

RectTransform* Graphic::rectTransform() const {
    return GetComponent<RectTransform>();
}

Canvas* Graphic::canvas() const {
    return GetComponentInParent<Canvas>();
}

void Graphic::Configure(FieldReader& fields) {
    fields.Read("color", color);
    fields.Read("enabled", enabled);
    fields.Read("raycastTarget", raycastTarget);
    fields.Read("outlineColor", outlineColor);
    fields.Read("outlineWidth", outlineWidth);
    fields.Read("shadowColor", shadowColor);
    fields.Read("shadowOffset", shadowOffset);
}

void Graphic::AddEffects(UiVertexList& out, size_t begin) const {
    const bool outline = outlineColor.a > 0.0f && outlineWidth > 0.0f;
    const bool shadow = shadowColor.a > 0.0f;
    // With no effect wanted or nothing appended, the list stays untouched.
    if ((!outline && !shadow) || begin >= out.size())
        return;
    // The shape is copied out because the list is cut back to begin and rebuilt; the buffer keeps
    // its capacity per thread.
    static thread_local UiVertexList shape;
    shape.assign(out.begin() + static_cast<std::ptrdiff_t>(begin), out.end());
    out.resize(begin);
    auto copy = [&](Vec2 offset, const Color& c) {
        for (UiVertex v : shape) {
            v.position.x += offset.x;
            v.position.y += offset.y;
            // The effect's colour replaces the vertex's, but alphas multiply: 0.5 over a 0.4
            // vertex gives 0.2.
            v.color = {c.r, c.g, c.b, c.a * v.color.a};
            out.push_back(v);
        }
    };
    // Later triangles draw over earlier ones, so the order is shadow, outline, shape.
    if (shadow)
        copy(shadowOffset, shadowColor);
    if (outline) {
        // 0.7071 is about 1/√2, so diagonal copies lie as far out as straight ones: w = 2 gives d
        // = 1.414, a distance of 2.
        const float w = outlineWidth, d = outlineWidth * 0.7071f;
        const Vec2 offsets[8] = {{w, 0}, {-w, 0}, {0, w}, {0, -w}, {d, d}, {-d, d}, {d, -d}, {-d, -d}};
        for (const Vec2& o : offsets)
            copy(o, outlineColor);
    }
    // With both effects on, 6 vertices become 6 * (1 + 8 + 1) = 60.
    out.insert(out.end(), shape.begin(), shape.end());
}

void Graphic::OnCreated() {
    // Every element has a rectangle; one left out of a template gets the default 100 x 100.
    if (gameObject() && !GetComponent<RectTransform>())
        gameObject()->AddComponent<RectTransform>();
}
