/*
 * Flattens a canvas into world-space triangles. Layout runs before collection and meshing, because
 * both the rectangles and the transforms used here come from it.
 */
#include "platform/ui/CanvasBatcher.h"

#include "platform/GameObject.h"
#include "platform/render/Matrix4x4.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

void CanvasBatcher::Build(Canvas& canvas, UiVertexList& out) {
    out.clear();
    canvas.UpdateLayout();
    canvas.CollectGraphics(graphics_);
    for (const Graphic* g : graphics_) {
        const RectTransform* r = g->rectTransform();
        const Transform* t = g->transform();
        Color c = g->color * g->tint;
        // Alpha is tested after tinting, so a graphic with color alpha 1 and tint alpha 0 is
        // skipped.
        if (!r || !t || c.a <= 0.0f)
            continue;
        // PopulateMesh appends, so the previous element's triangles must go first.
        local_.clear();
        g->PopulateMesh(r->rect(), local_);
        Matrix4x4 m = Matrix4x4::TRS(t->position(), t->rotation(), t->lossyScale());
        // Copies each vertex, leaving local_ in element space.
        for (UiVertex v : local_) {
            v.position = m.MultiplyPoint(v.position);
            v.color = v.color * g->tint;
            out.push_back(v);
        }
    }
}
