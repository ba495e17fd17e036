/*
 * Looks up baked glyphs by code point and scales their advances. SetGlyphs sorts the table that
 * Find searches by halving, so the order must hold whenever glyphs_ changes.
 */
#include "platform/ui/Font.h"

#include <algorithm>

const FontGlyph* Font::Find(std::uint32_t codepoint) const {
    auto lookup = [this](std::uint32_t cp) -> const FontGlyph* {
        auto it = std::lower_bound(glyphs_.begin(), glyphs_.end(), cp,
                                   [](const FontGlyph& g, std::uint32_t c) { return g.codepoint < c; });
        // lower_bound gives the first glyph not below cp, which may be a different one, hence the
        // equality check.
        return it != glyphs_.end() && it->codepoint == cp ? &*it : nullptr;
    };
    if (const FontGlyph* g = lookup(codepoint))
        return g;
    return lookup('?');
}

float Font::Advance(std::uint32_t codepoint, float fontSize) const {
    const FontGlyph* g = Find(codepoint);
    // An advance of 20 baked at 48 becomes 10 at fontSize 24.
    return g ? g->advance * fontSize / bakeSize : 0.0f;
}

void Font::SetGlyphs(std::vector<FontGlyph> glyphs) {
    std::sort(glyphs.begin(), glyphs.end(),
              [](const FontGlyph& a, const FontGlyph& b) { return a.codepoint < b.codepoint; });
    glyphs_ = std::move(glyphs);
}
