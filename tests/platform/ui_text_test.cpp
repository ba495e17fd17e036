/*
 * Checks text handling from the baked fonts up to finished vertices: glyph lookup, width
 * measurement, UTF-8 decoding, line breaking and placement in a rectangle. Line-break and
 * alignment expectations are derived from the font's own measurements, not from fixed pixel
 * counts. The helpers pass the fixture's regular font to the layout functions and share one line
 * buffer, which a test may read after breaking a text. The font folder is a setting of the whole
 * process, so the test that changes it puts it back before it ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/Font.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UiAtlas.h"

namespace {

class UiTextTest : public ::testing::Test {
protected:
    const Font& font = UiAtlas::Get().font(false);
    // Refilled by each BreakLines call, so after Lines returns, lines[i] describes the i-th string
    // it returned.
    std::vector<TextLayout::Line> lines;

    // begin and end are byte offsets with end exclusive: 0 to 5 of "hello world" gives "hello".
    std::vector<std::string> Lines(const std::string& text, float size, float width, bool wrap) {
        TextLayout::BreakLines(font, text, size, width, wrap, lines);
        std::vector<std::string> out;
        for (const TextLayout::Line& l : lines)
            out.push_back(text.substr(l.begin, l.end - l.begin));
        return out;
    }
    float Width(const std::string& s, float size = 20.0f) { return TextLayout::MeasureWidth(font, s, size); }
};

TEST_F(UiTextTest, BothFontsBakeEveryPrintableCharacterAndTheDigitSprites) {
    for (bool bold : {false, true}) {
        const Font& f = UiAtlas::Get().font(bold);
        ASSERT_TRUE(f.loaded());
        // Runs to 126. The space at 32 is left out because it has no ink, so x1 > x0 would fail
        // for it.
        for (std::uint32_t c = 33; c < 127; ++c) {
            const FontGlyph* g = f.Find(c);
            ASSERT_NE(g, nullptr);
            EXPECT_EQ(g->codepoint, c);
            EXPECT_GT(g->x1, g->x0) << c;
        }
        // Compared by codepoint, so a substitute glyph would not pass.
        EXPECT_EQ(f.Find(0xE9)->codepoint, 0xE9u);  // é
        EXPECT_GT(f.ascent, 0.0f);
        EXPECT_LT(f.descent, 0.0f);
    }
    for (char d = '0'; d <= '9'; ++d) {
        const Sprite* s = UiAtlas::Get().FindSprite(std::string("Digit") + d);
        ASSERT_NE(s, nullptr);
        EXPECT_GT(s->size.y, 20.0f);
    }
}

TEST_F(UiTextTest, WidthIsTheSumOfAdvancesAndScalesWithTheSize) {
    EXPECT_EQ(Width(""), 0.0f);
    // "AV" is a pair that fonts commonly kern closer; equality with the two plain advances means
    // no kerning is applied.
    EXPECT_FLOAT_EQ(Width("AV"), font.Advance('A', 20) + font.Advance('V', 20));
    EXPECT_NEAR(Width("Level 12", 40.0f), 2.0f * Width("Level 12", 20.0f), 1e-3f);
    EXPECT_GT(Width("WWW"), Width("iii"));
    // A character the font lacks measures as the stand-in '?'.
    EXPECT_FLOAT_EQ(Width("\xE2\x98\x83"), Width("?"));  // U+2603
}

TEST_F(UiTextTest, Utf8IsDecodedAndMalformedBytesDoNotStopIt) {
    struct Case {
        std::string text;
        std::vector<std::uint32_t> codepoints;
    };
    // C3 A9 joins the low bits 3 and 0x29 into 3 * 64 + 41 = 0xE9. In the last case 0x28 is no
    // continuation byte, so only E2 becomes U+FFFD and the '(' is read as itself.
    const Case cases[] = {
        {"a\xC3\xA9z", {'a', 0xE9, 'z'}},
        {"\xE2\x82\xAC", {0x20AC}},
        {"\xF0\x9F\x98\x80!", {0x1F600, '!'}},
        {"\x80x", {0xFFFD, 'x'}},  // a lone continuation byte
        {"\xC3", {0xFFFD}},        // cut short at the end
        {"\xE2\x28x", {0xFFFD, '(', 'x'}},
    };
    for (const Case& c : cases) {
        // The loop has no increment: NextCodepoint moves i itself, and must consume at least one
        // byte even of malformed input or the loop would not end.
        std::vector<std::uint32_t> got;
        for (size_t i = 0; i < c.text.size();)
            got.push_back(TextLayout::NextCodepoint(c.text, i));
        EXPECT_EQ(got, c.codepoints) << c.text;
    }
}

TEST_F(UiTextTest, LinesBreakAtSpacesNewlinesAndInsideLongWords) {
    const float size = 20.0f;
    // One unit either side of the exact width decides whether "world" stays on the first line. The
    // space at the break belongs to neither line.
    float twoWords = Width("hello world", size);
    EXPECT_EQ(Lines("hello world foo", size, twoWords + 1.0f, true),
              (std::vector<std::string>{"hello world", "foo"}));
    EXPECT_EQ(Lines("hello world foo", size, twoWords - 1.0f, true),
              (std::vector<std::string>{"hello", "world foo"}));
    // Without wrapping only explicit breaks count.
    EXPECT_EQ(Lines("hello world\nfoo", size, 10.0f, false),
              (std::vector<std::string>{"hello world", "foo"}));
    EXPECT_EQ(Lines("a\n\nb", size, 1000.0f, true), (std::vector<std::string>{"a", "", "b"}));
    // A word wider than the line is cut between characters; nothing is lost and no line is too wide
    // (unless it holds a single character).
    std::string word = "abcdefghijklmnop";
    // Room for four letters and a little over, so the sixteen letters need several lines.
    float width = Width("abcd", size) + 0.5f;
    std::vector<std::string> parts = Lines(word, size, width, true);
    EXPECT_GT(parts.size(), 3u);
    std::string joined;
    for (size_t i = 0; i < parts.size(); ++i) {
        joined += parts[i];
        EXPECT_LE(lines[i].width, width + 1e-3f) << parts[i];
        EXPECT_NEAR(lines[i].width, Width(parts[i], size), 1e-3f);
    }
    EXPECT_EQ(joined, word);
    // Empty text still gives one empty line, not zero lines.
    EXPECT_EQ(Lines("", size, 100.0f, true), (std::vector<std::string>{""}));
}

TEST_F(UiTextTest, AlignmentPlacesTheBlockInItsRectangle) {
    const Rect rect{100, 200, 300, 120};
    const float size = 24.0f;
    struct Case {
        TextAnchor anchor;
        float fx, fy;  // where the block's centre sits: 0, 0.5 or 1 of the free space
    };
    // With y growing upward, the upper anchors have fy = 1. A block 40 wide centred in this
    // rectangle would start at 100 + (300 - 40) * 0.5 = 230.
    const Case cases[] = {{TextAnchor::UpperLeft, 0, 1},    {TextAnchor::MiddleCenter, .5f, .5f},
                          {TextAnchor::LowerRight, 1, 0},   {TextAnchor::UpperCenter, .5f, 1},
                          {TextAnchor::MiddleLeft, 0, .5f}, {TextAnchor::LowerLeft, 0, 0}};
    const std::string text = "Hi";
    const float w = Width(text, size);
    const float h = font.LineHeight(size);
    for (const Case& c : cases) {
        UiVertexList out;
        TextLayout::Settings s;
        s.fontSize = size;
        s.alignment = c.anchor;
        TextLayout::Build(font, text, s, rect, Color::White(), lines, out);
        ASSERT_EQ(out.size(), 12u);  // two glyphs, six vertices each
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
        for (const UiVertex& v : out) {
            minX = std::min(minX, v.position.x);
            maxX = std::max(maxX, v.position.x);
            minY = std::min(minY, v.position.y);
            maxY = std::max(maxY, v.position.y);
        }
        float blockLeft = rect.x + (rect.width - w) * c.fx;
        float blockBottom = rect.y + (rect.height - h) * c.fy;
        // The glyphs' ink lies inside the line's box (a little side bearing at most).
        EXPECT_GE(minX, blockLeft - 0.5f) << static_cast<int>(c.anchor);
        EXPECT_LE(maxX, blockLeft + w + 0.5f) << static_cast<int>(c.anchor);
        EXPECT_GE(minY, blockBottom - 0.5f) << static_cast<int>(c.anchor);
        EXPECT_LE(maxY, blockBottom + h + 0.5f) << static_cast<int>(c.anchor);
        // Allows the first letter a side bearing of at most 24 * 0.2 = 4.8 units.
        EXPECT_NEAR(minX, blockLeft, size * 0.2f) << static_cast<int>(c.anchor);
    }
}

TEST_F(UiTextTest, MissingFontFolderLeavesTextsEmptyNotBroken) {
    UiAtlas::SetFontDirectory("/nonexistent-font-folder");
    // Fetched again after the folder change, since the fixture's reference was taken before it.
    const Font& missing = UiAtlas::Get().font(false);
    EXPECT_FALSE(missing.loaded());
    EXPECT_EQ(TextLayout::MeasureWidth(missing, "abc", 20.0f), 0.0f);
    UiVertexList out;
    TextLayout::Settings s;
    TextLayout::Build(missing, "abc", s, {0, 0, 100, 100}, Color::White(), lines, out);
    EXPECT_TRUE(out.empty());
    // Procedural sprites do not need the fonts.
    EXPECT_NE(UiAtlas::Get().FindSprite("RoundedRect"), nullptr);
    // The checks above are EXPECTs, which do not leave the test, so this restore runs even when
    // one fails.
    UiAtlas::SetFontDirectory("/usr/share/fonts/truetype/dejavu");
    EXPECT_TRUE(UiAtlas::Get().font(false).loaded());
}

}  // namespace
