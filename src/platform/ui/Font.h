#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One glyph of a font baked into the user-interface atlas. Offsets are in baked pixels from the pen position
// on the baseline, y up; the atlas coordinates run v up.
struct FontGlyph {
    std::uint32_t codepoint = 0;
    float advance = 0.0f;
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
    float u0 = 0.0f, v0 = 0.0f, u1 = 0.0f, v1 = 0.0f;
};

// A TrueType font baked once at bakeSize pixels into the atlas (printable ASCII and Latin-1). Texts of any
// size scale the baked glyphs by fontSize / bakeSize. A font that could not load has no glyphs, and texts in
// it draw nothing.
class Font {
public:
    std::string name;
    float bakeSize = 48.0f;
    // Baked-pixel metrics: ascent above the baseline, descent below it (negative), the gap between lines.
    float ascent = 0.0f;
    float descent = 0.0f;
    float lineGap = 0.0f;

    bool loaded() const { return !glyphs_.empty(); }
    // The glyph of a code point; '?' stands in for one the font lacks, none when that is missing too.
    const FontGlyph* Find(std::uint32_t codepoint) const;
    // Advance of a code point at fontSize (canvas units).
    float Advance(std::uint32_t codepoint, float fontSize) const;
    // Distance between baselines at fontSize, before line spacing.
    float LineHeight(float fontSize) const { return (ascent - descent + lineGap) * fontSize / bakeSize; }

    // Replaces the glyphs (the atlas builder fills them, sorted by code point).
    void SetGlyphs(std::vector<FontGlyph> glyphs);

private:
    std::vector<FontGlyph> glyphs_;
};
