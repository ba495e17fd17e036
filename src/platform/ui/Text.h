#pragma once

#include <string>
#include <vector>

#include "platform/ui/Graphic.h"
#include "platform/ui/TextLayout.h"

class Font;

// A text drawn in the element's rectangle with DejaVu Sans (regular or bold) at fontSize canvas units,
// aligned by alignment, wrapped at the rectangle's width unless horizontalOverflow is Overflow.
class Text : public Graphic {
public:
    std::string text;
    float fontSize = 14.0f;
    bool bold = false;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true;
    float lineSpacing = 1.0f;

    const Font& font() const;
    TextLayout::Settings settings() const;
    // Width and height the text needs within the rectangle's width.
    Vec2 PreferredSize() const;

    void PopulateMesh(const Rect& rect, UiVertexList& out) const override;

    // Fields: text, fontSize, fontStyle ("Normal" | "Bold"), alignment ("UpperLeft" .. "LowerRight"),
    // horizontalOverflow ("Wrap" | "Overflow"), lineSpacing, and those of Graphic.
    void Configure(FieldReader& fields) override;

private:
    mutable std::vector<TextLayout::Line> lines_;
};
