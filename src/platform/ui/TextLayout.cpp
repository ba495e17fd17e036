/*
 * Decodes UTF-8, breaks it into lines and places one quad for each visible glyph. A Line holds
 * byte offsets into the text and not a copy, so it is only meaningful with the string it was made
 * from. BreakLines feeds both PreferredSize and Build, which also compute the line height alike,
 * so a measured block has the height of the drawn one.
 */
#include "platform/ui/TextLayout.h"

#include <algorithm>

#include "platform/ui/Font.h"

namespace {

constexpr std::uint32_t kReplacement = 0xFFFD;

bool IsSpace(std::uint32_t c) {
    return c == ' ' || c == '\t';
}

// Horizontal (0 left, 0.5 centre, 1 right) and vertical (0 bottom .. 1 top) placement of an anchor.
float HorizontalFraction(TextAnchor a) {
    // The anchors are numbered row by row from the upper left: MiddleRight is 5, so column 2 gives
    // 1.0 here and row 1 gives 0.5 below.
    int column = static_cast<int>(a) % 3;
    return static_cast<float>(column) * 0.5f;
}
float VerticalFraction(TextAnchor a) {
    int row = static_cast<int>(a) / 3;
    return 1.0f - static_cast<float>(row) * 0.5f;
}

}  // namespace

// The caller must ensure i < text.size(). At least one byte is consumed per call, so loops over
// malformed text still end.
std::uint32_t TextLayout::NextCodepoint(std::string_view text, size_t& i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char c = byte(i++);
    if (c < 0x80)
        return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0 || c >= 0xF8)
        return kReplacement;
    // Keeps the payload bits of the lead byte: 5, 4 or 3 of them for 1, 2 or 3 further bytes. For
    // C3 A9 that is 3, then (3 << 6) | 0x29 = 0xE9.
    std::uint32_t cp = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // The byte that breaks the sequence is not consumed, so it is decoded next as a start of
        // its own.
        if (i >= text.size() || (byte(i) & 0xC0) != 0x80)
            return kReplacement;
        cp = (cp << 6) | (byte(i++) & 0x3F);
    }
    return cp;
}

float TextLayout::MeasureWidth(const Font& font, std::string_view text, float fontSize) {
    float w = 0.0f;
    for (size_t i = 0; i < text.size();)
        w += font.Advance(NextCodepoint(text, i), fontSize);
    return w;
}

void TextLayout::BreakLines(const Font& font, std::string_view text, float fontSize, float maxWidth,
                            bool wrap, std::vector<Line>& out) {
    out.clear();
    Line line;
    // The last space in the current line: where it breaks when the next word does not fit.
    size_t spaceAt = std::string_view::npos;
    float widthAtSpace = 0.0f;
    size_t i = 0;
    while (i < text.size()) {
        size_t at = i;
        std::uint32_t c = NextCodepoint(text, i);
        if (c == '\n') {
            line.end = at;
            out.push_back(line);
            line = Line{i, i, 0.0f};
            spaceAt = std::string_view::npos;
            continue;
        }
        float advance = font.Advance(c, fontSize);
        // A line needs at least one character before it can break, so a glyph wider than maxWidth
        // gets a line to itself. Spaces do not trigger a break; they run past the edge.
        bool overflows = wrap && line.width + advance > maxWidth && line.end > line.begin && !IsSpace(c);
        if (overflows) {
            if (spaceAt != std::string_view::npos) {
                // Break at the space; the word after it starts the next line.
                out.push_back({line.begin, spaceAt, widthAtSpace});
                size_t next = spaceAt;
                NextCodepoint(text, next);
                // The part of the word already read moves down and is measured anew. With "abc
                // defg", 10 units a character and a limit of 50, "e" would reach 60: "abc" goes
                // out with width 30 and "d" starts the next line with 10.
                line = Line{next, at, MeasureWidth(font, text.substr(next, at - next), fontSize)};
            } else {
                out.push_back(line);
                line = Line{at, at, 0.0f};
            }
            spaceAt = std::string_view::npos;
        }
        if (IsSpace(c)) {
            spaceAt = at;
            widthAtSpace = line.width;
        }
        line.width += advance;
        line.end = i;
    }
    // Runs unconditionally, so empty text yields one empty line and a final newline adds an empty
    // line after it.
    out.push_back(line);
}

Vec2 TextLayout::PreferredSize(const Font& font, std::string_view text, const Settings& s, float maxWidth) {
    std::vector<Line> lines;
    BreakLines(font, text, s.fontSize, maxWidth, s.wrap, lines);
    float w = 0.0f;
    for (const Line& l : lines)
        w = std::max(w, l.width);
    return {w, static_cast<float>(lines.size()) * font.LineHeight(s.fontSize) * s.lineSpacing};
}

void TextLayout::Build(const Font& font, std::string_view text, const Settings& s, const Rect& rect,
                       const Color& color, std::vector<Line>& lines, UiVertexList& out) {
    if (!font.loaded() || text.empty() || s.fontSize <= 0.0f)
        return;
    BreakLines(font, text, s.fontSize, rect.width, s.wrap, lines);
    const float k = s.fontSize / font.bakeSize;
    const float lineHeight = font.LineHeight(s.fontSize) * s.lineSpacing;
    // For a block of 40 in a rectangle of 100, the top comes out at 100, 70 or 40 above yMin for
    // upper, middle and lower anchors.
    const float blockHeight = static_cast<float>(lines.size()) * lineHeight;
    // The block's top edge inside the rectangle, then the first baseline one ascent below it.
    float top = rect.yMin() + blockHeight + (rect.height - blockHeight) * VerticalFraction(s.alignment);
    float baseline = top - font.ascent * k;
    const float hx = HorizontalFraction(s.alignment);
    for (const Line& line : lines) {
        float x = rect.xMin() + (rect.width - line.width) * hx;
        for (size_t i = line.begin; i < line.end;) {
            std::uint32_t c = NextCodepoint(text, i);
            const FontGlyph* g = font.Find(c);
            if (!g)
                continue;
            // Glyphs without an area draw nothing but still move x on by their advance.
            if (g->x1 > g->x0 && g->y1 > g->y0) {
                PushUiQuad(out, x + g->x0 * k, baseline + g->y0 * k, x + g->x1 * k, baseline + g->y1 * k,
                           g->u0, g->v0, g->u1, g->v1, color);
            }
            x += g->advance * k;
        }
        baseline -= lineHeight;
    }
}
