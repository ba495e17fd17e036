#pragma once

#include "platform/Color.h"
#include "platform/Component.h"
#include "platform/Vec2.h"
#include "platform/ui/Rect.h"
#include "platform/ui/UiVertex.h"

class Canvas;
class FieldReader;
class RectTransform;

// Something a canvas draws: a colour with alpha, an enabled switch and whether the pointer hit test sees it.
// Subclasses fill the triangles of their rectangle in the element's own space.
class Graphic : public Component {
public:
    Color color = Color::White();
    // Multiplies the colour when drawn: a button's pressed or disabled look, leaving color to the game.
    Color tint = Color::White();
    bool enabled = true;
    bool raycastTarget = true;
    // Optional outline and drop shadow under the element's own triangles, so text over the world reads on
    // any background: the outline copies the shape at outlineWidth canvas units in eight directions, the
    // shadow once at shadowOffset. Their colours' alpha multiplies the element's. Alpha 0: none.
    Color outlineColor{0.0f, 0.0f, 0.0f, 0.0f};
    float outlineWidth = 0.0f;
    Color shadowColor{0.0f, 0.0f, 0.0f, 0.0f};
    Vec2 shadowOffset{0.0f, 0.0f};

    // Appends triangles in the element's own space (its rect()).
    virtual void PopulateMesh(const Rect& rect, UiVertexList& out) const = 0;

    RectTransform* rectTransform() const;
    // The nearest canvas above the element.
    Canvas* canvas() const;
    // The colour's alpha only.
    void SetAlpha(float alpha) { color.a = alpha; }

    // Fields: color, enabled, raycastTarget, outlineColor, outlineWidth, shadowColor, shadowOffset.
    void Configure(FieldReader& fields) override;
    void OnCreated() override;

protected:
    // Puts the outline and shadow copies of the triangles appended since begin in front of them.
    void AddEffects(UiVertexList& out, size_t begin) const;
};
