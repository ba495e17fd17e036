#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/ui/Rect.h"
#include "platform/ui/UiVertex.h"

class Font;

// Where a text sits in its rectangle.
enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

// Lays a UTF-8 text out in lines: explicit line breaks, and, when wrapping, breaks at the last space that
// keeps a line within the width (a word longer than the width is broken between characters). Sizes are in
// canvas units at fontSize.
class TextLayout {
public:
    struct Line {
        size_t begin = 0;  // byte range in the text, without the break
        size_t end = 0;
        float width = 0.0f;
    };
    struct Settings {
        float fontSize = 14.0f;
        float lineSpacing = 1.0f;
        bool wrap = true;
        TextAnchor alignment = TextAnchor::UpperLeft;
    };

    // The next code point of a UTF-8 text at i (advanced past it); malformed bytes read as U+FFFD.
    static std::uint32_t NextCodepoint(std::string_view text, size_t& i);
    // The width of one line of text (no breaks considered).
    static float MeasureWidth(const Font& font, std::string_view text, float fontSize);
    // The lines of text within maxWidth (no limit when wrap is off). out is cleared first.
    static void BreakLines(const Font& font, std::string_view text, float fontSize, float maxWidth, bool wrap,
                           std::vector<Line>& out);
    // Width and height the text needs at these settings within maxWidth.
    static Vec2 PreferredSize(const Font& font, std::string_view text, const Settings& s, float maxWidth);
    // Glyph quads (two triangles each) of the text aligned in rect, appended to out. lines is scratch.
    static void Build(const Font& font, std::string_view text, const Settings& s, const Rect& rect,
                      const Color& color, std::vector<Line>& lines, UiVertexList& out);
};
