#pragma once

#include <vector>

#include "platform/ui/UiVertex.h"

class Canvas;
class Graphic;

// Turns a canvas into one triangle list: every graphic in drawing order, its triangles moved from the
// element's space into world space (screen pixels for overlays), its colour times its tint. Buffers are
// reused, so a steady frame allocates nothing once they have grown.
class CanvasBatcher {
public:
    // Lays the canvas out and fills out (cleared first).
    void Build(Canvas& canvas, UiVertexList& out);

private:
    std::vector<Graphic*> graphics_;
    UiVertexList local_;
};
