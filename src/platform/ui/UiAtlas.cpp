/*
 * Fills one 1024 by 1024 alpha image on the CPU: two fonts are packed into rows 0 to 767, and
 * shapes computed from distance functions go into 128-pixel cells in the rows after them. Get
 * builds while a shared flag is up, as it is at first and after SetFontDirectory or Reset. The
 * digit sprites are taken from the baked bold font. Pointers from FindSprite hold only until the
 * next build, which empties the sprite list.
 */
#include "platform/ui/UiAtlas.h"

#include <stb/stb_rect_pack.h>
#include <stb/stb_truetype.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>

#include "platform/Log.h"
#include "platform/Mathf.h"
#include "platform/Vec2.h"

namespace {

std::string& FontDirectory() {
    static std::string dir = "/usr/share/fonts/truetype/dejavu";
    return dir;
}

bool& NeedsBuild() {
    static bool needs = true;
    return needs;
}

// Rows 0..kFontRows-1 hold the fonts, the rest the sprite cells.
constexpr int kFontRows = 768;
// Eight cells fit across (1024 / 128) and two rows fit under the fonts ((1024 - 768) / 128), so
// SpriteDefs must hold no more than 16 entries; a 17th would land past the end of the image.
constexpr int kCell = 128;
// Transparent texels around each sprite cell's drawing; see DrawSprites.
constexpr int kSpriteGutter = 8;
constexpr float kBakeSize = 48.0f;

std::vector<unsigned char> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Signed distances (negative inside) of the shapes the sprites are drawn from, in cell pixels.
float Circle(Vec2 p, Vec2 c, float r) {
    return Vec2::Distance(p, c) - r;
}

// Projects p onto the segment a-b and clamps the foot to its ends, which rounds both ends. The
// 1e-6 floor keeps the division finite when a equals b; t is then 0 and the shape a circle.
float Capsule(Vec2 p, Vec2 a, Vec2 b, float r) {
    Vec2 ab = b - a;
    float t = Mathf::Clamp01(Vec2::Dot(p - a, ab) / std::max(ab.SqrMagnitude(), 1e-6f));
    return Vec2::Distance(p, a + ab * t) - r;
}

// Measures to a box shrunk by r and takes r off again, so half includes the rounding. With center
// (64, 64), half 63 and r 32, the point (127, 64) gives q = (32, -31) and 32 - 32 = 0, exactly on
// the outline.
float RoundBox(Vec2 p, Vec2 center, Vec2 half, float r) {
    Vec2 q{std::fabs(p.x - center.x) - half.x + r, std::fabs(p.y - center.y) - half.y + r};
    Vec2 outside{std::max(q.x, 0.0f), std::max(q.y, 0.0f)};
    return outside.Magnitude() + std::min(std::max(q.x, q.y), 0.0f) - r;
}

// A convex polygon, counter-clockwise: the largest distance to its edges' lines (exact inside, close
// enough outside for a one-pixel edge).
template <size_t N>
float Polygon(Vec2 p, const std::array<Vec2, N>& v) {
    float d = -1e9f;
    for (size_t i = 0; i < N; ++i) {
        Vec2 a = v[i], b = v[(i + 1) % N];
        Vec2 e = (b - a).Normalized();
        // A quarter turn clockwise points away from the inside only when the vertices run
        // counter-clockwise; the other order would give inward normals.
        Vec2 outward{e.y, -e.x};
        d = std::max(d, Vec2::Dot(p - a, outward));
    }
    return d;
}

// A soft edge one unit wide: 1 at -0.5 and deeper, 0.5 on the outline, 0 from 0.5 outwards.
float Coverage(float distance) {
    return Mathf::Clamp01(0.5f - distance);
}

using Shape = std::function<float(Vec2)>;  // alpha 0..1 at a cell pixel centre

float Hand(Vec2 p) {
    // A hand seen from the back, index finger up: palm, three folded fingers, thumb and the finger.
    float d = RoundBox(p, {66, 38}, {28, 26}, 14);
    d = std::min(d, Capsule(p, {52, 40}, {52, 112}, 11));
    for (float x : {70.0f, 84.0f})
        d = std::min(d, Capsule(p, {x, 44}, {x, 70}, 9));
    d = std::min(d, Capsule(p, {94, 42}, {94, 62}, 8));
    d = std::min(d, Capsule(p, {40, 36}, {22, 62}, 9));
    return Coverage(d);
}

float Spinner(Vec2 p) {
    Vec2 c{64, 64};
    // The smaller of two distances joins shapes, the larger intersects them, and a negated one is
    // the outside: disc 58 less disc 42 leaves a band 16 wide.
    float ring = std::max(Circle(p, c, 58), -Circle(p, c, 42));
    float angle = std::atan2(p.y - c.y, p.x - c.x);  // -pi..pi
    // Runs from 0 to 1 once round, so alpha climbs from 0.15 to 1 and jumps back on the left,
    // where atan2 wraps.
    float fade = (angle + Mathf::Pi) / (2.0f * Mathf::Pi);
    return Coverage(ring) * (0.15f + 0.85f * fade);
}

float Lock(Vec2 p) {
    float body = RoundBox(p, {64, 44}, {40, 32}, 8);
    Vec2 c{64, 78};
    float arc = std::max(Circle(p, c, 30), -Circle(p, c, 18));
    // Keeps the ring above y = 76, the top of the body; the legs at x 40 and 88 carry it down into
    // the body.
    arc = std::max(arc, 76.0f - p.y);
    float legs = std::min(Capsule(p, {40, 70}, {40, 78}, 6), Capsule(p, {88, 70}, {88, 78}, 6));
    float hole = Circle(p, {64, 48}, 8);
    return Coverage(std::max(std::min(std::min(body, arc), legs), -hole));
}

struct SpriteDef {
    const char* name;
    Shape shape;
    float border;  // nine-slice border in pixels (all sides)
};

// The order fixes each sprite's cell, and "White" must stay first because white() returns the
// front of the list.
std::vector<SpriteDef> SpriteDefs() {
    const Vec2 c{64, 64};
    return {
        {"White", [](Vec2) { return 1.0f; }, 0},
        {"RoundedRect",
         [](Vec2 p) {
             return Coverage(RoundBox(p, {64, 64}, {63, 63}, 32));
         },
         40},
        {"Circle", [c](Vec2 p) { return Coverage(Circle(p, c, 62)); }, 0},
        {"Ring", [c](Vec2 p) { return Coverage(std::max(Circle(p, c, 62), -Circle(p, c, 50))); }, 0},
        {"Glow",
         [c](Vec2 p) {
             float r = Mathf::Clamp01(Vec2::Distance(p, c) / 63.0f);
             return (1.0f - r) * (1.0f - r);
         },
         0},
        {"Hand", Hand, 0},
        {"ArrowLeft",
         [](Vec2 p) {
             return Coverage(
                 std::min(Capsule(p, {40, 64}, {84, 104}, 10), Capsule(p, {40, 64}, {84, 24}, 10)));
         },
         0},
        {"ArrowRight",
         [](Vec2 p) {
             return Coverage(
                 std::min(Capsule(p, {88, 64}, {44, 104}, 10), Capsule(p, {88, 64}, {44, 24}, 10)));
         },
         0},
        {"Play",
         [](Vec2 p) {
             return Coverage(Polygon<3>(p, {Vec2{30, 12}, Vec2{110, 64}, Vec2{30, 116}}));
         },
         0},
        {"Spinner", Spinner, 0},
        {"Check",
         [](Vec2 p) {
             return Coverage(
                 std::min(Capsule(p, {20, 64}, {52, 32}, 10), Capsule(p, {52, 32}, {108, 100}, 10)));
         },
         0},
        {"Lock", Lock, 0},
        {"Cross",
         [](Vec2 p) {
             return Coverage(
                 std::min(Capsule(p, {32, 32}, {96, 96}, 10), Capsule(p, {32, 96}, {96, 32}, 10)));
         },
         0},
    };
}

}  // namespace

UiAtlas& UiAtlas::Get() {
    static UiAtlas* atlas = new UiAtlas();  // never destroyed: graphics may ask during static destruction
    if (NeedsBuild()) {
        NeedsBuild() = false;
        atlas->Build();
    }
    return *atlas;
}

void UiAtlas::SetFontDirectory(std::string dir) {
    FontDirectory() = std::move(dir);
    NeedsBuild() = true;
}

void UiAtlas::Reset() {
    NeedsBuild() = true;
}

void UiAtlas::Build() {
    pixels_.assign(static_cast<size_t>(kWidth) * kHeight, 0);
    sprites_.clear();
    missing_.clear();
    // The shapes go first so that "White" is at the front of sprites_; the digits go last because
    // they are looked up in the bold font just baked.
    DrawSprites();
    BakeFonts();
    AddDigitSprites();
    ++version_;
}

void UiAtlas::DrawSprites() {
    const std::vector<SpriteDef> defs = SpriteDefs();
    const int perRow = kWidth / kCell;
    // Each shape is drawn into the cell less a transparent gutter, so the mip levels that minified
    // sprites sample never blend in a neighbouring cell (a solid White cell next to a rounded button's
    // edge showed as a thin line along it). Shapes are defined on a kCell square and scaled to fit.
    const int inner = kCell - 2 * kSpriteGutter;
    // 128 / 112, about 1.143 shape units per texel: texel 0 samples at 0.57 and texel 111 at
    // 127.43, so the whole shape square is covered.
    const float toShape = static_cast<float>(kCell) / static_cast<float>(inner);
    for (size_t i = 0; i < defs.size(); ++i) {
        // Entry 9, for example, is column 1 of row 1: cx = 128 + 8 = 136 and cy = 768 + 128 + 8 =
        // 904.
        const int cx = static_cast<int>(i) % perRow * kCell + kSpriteGutter;
        const int cy = kFontRows + static_cast<int>(i) / perRow * kCell + kSpriteGutter;
        for (int y = 0; y < inner; ++y) {
            for (int x = 0; x < inner; ++x) {
                const Vec2 p{(static_cast<float>(x) + 0.5f) * toShape,
                             (static_cast<float>(y) + 0.5f) * toShape};
                pixels_[static_cast<size_t>(cy + y) * kWidth + static_cast<size_t>(cx + x)] =
                    static_cast<std::uint8_t>(std::lround(Mathf::Clamp01(defs[i].shape(p)) * 255.0f));
            }
        }
        Sprite s;
        s.name = defs[i].name;
        // Half a texel in, so filtering of the full-size texture stays inside the drawn square.
        const float inset = 0.5f;
        s.u0 = (static_cast<float>(cx) + inset) / kWidth;
        s.u1 = (static_cast<float>(cx + inner) - inset) / kWidth;
        s.v0 = (static_cast<float>(cy) + inset) / kHeight;
        s.v1 = (static_cast<float>(cy + inner) - inset) / kHeight;
        // Sizes and borders stay in the shapes' kCell units: layouts do not change with the gutter.
        s.size = {static_cast<float>(kCell), static_cast<float>(kCell)};
        s.borderLeft = s.borderRight = s.borderTop = s.borderBottom = defs[i].border;
        sprites_.push_back(s);
    }
}

void UiAtlas::BakeFonts() {
    stbtt_pack_context pack;
    // The packer is given only the first kFontRows rows, so neither its initial clearing nor its
    // glyphs touch the sprite cells already drawn. The 2 is the padding between glyphs in texels.
    if (!stbtt_PackBegin(&pack, pixels_.data(), kWidth, kFontRows, kWidth, 2, nullptr)) {
        Log::Error("UiAtlas: the font atlas could not be prepared; texts stay empty");
        return;
    }
    struct Source {
        Font* font;
        const char* file;
    };
    // Each font is reset before its file is read, so a failed load leaves no glyphs of an earlier
    // build, and the other font is still tried.
    for (const Source& src : {Source{&regular_, "DejaVuSans.ttf"}, Source{&bold_, "DejaVuSans-Bold.ttf"}}) {
        *src.font = Font{};
        src.font->name = src.file;
        src.font->bakeSize = kBakeSize;
        std::string path = FontDirectory() + "/" + src.file;
        std::vector<unsigned char> data = ReadFile(path);
        // stb_truetype keeps a pointer to the file bytes instead of a copy, so data must outlive
        // info.
        stbtt_fontinfo info;
        if (data.empty() ||
            !stbtt_InitFont(&info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0))) {
            Log::Errorf("UiAtlas: the font {} could not be read; its texts stay empty", path);
            continue;
        }
        constexpr int kRanges = 2;
        // Code points 32 to 126 (printable ASCII) and 160 to 255 (the upper part of Latin-1).
        const int firsts[kRanges] = {32, 160};
        const int counts[kRanges] = {95, 96};
        std::vector<stbtt_packedchar> chars[kRanges];
        stbtt_pack_range ranges[kRanges];
        for (int r = 0; r < kRanges; ++r) {
            chars[r].resize(static_cast<size_t>(counts[r]));
            ranges[r] = {};
            ranges[r].font_size = kBakeSize;
            ranges[r].first_unicode_codepoint_in_range = firsts[r];
            ranges[r].num_chars = counts[r];
            ranges[r].chardata_for_range = chars[r].data();
        }
        if (!stbtt_PackFontRanges(&pack, data.data(), 0, ranges, kRanges)) {
            Log::Errorf("UiAtlas: not every glyph of {} fits the atlas; some characters stay empty", path);
        }
        float scale = stbtt_ScaleForPixelHeight(&info, kBakeSize);
        int ascent = 0, descent = 0, gap = 0;
        stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
        src.font->ascent = static_cast<float>(ascent) * scale;
        src.font->descent = static_cast<float>(descent) * scale;
        src.font->lineGap = static_cast<float>(gap) * scale;
        std::vector<FontGlyph> glyphs;
        for (int r = 0; r < kRanges; ++r) {
            for (int i = 0; i < counts[r]; ++i) {
                const stbtt_packedchar& c = chars[r][static_cast<size_t>(i)];
                // resize zeroed the entries and the packer leaves one it could not place
                // untouched. A space has an advance, so it is kept.
                if (c.xadvance == 0.0f && c.x1 == c.x0)
                    continue;  // did not fit
                FontGlyph g;
                g.codepoint = static_cast<std::uint32_t>(firsts[r] + i);
                g.advance = c.xadvance;
                g.x0 = c.xoff;
                g.x1 = c.xoff2;
                // stb measures y downwards from the baseline and the glyph upwards, so signs flip
                // and the ends swap: yoff -35 and yoff2 0 become y0 = 0 and y1 = 35.
                g.y0 = -c.yoff2;
                g.y1 = -c.yoff;
                g.u0 = static_cast<float>(c.x0) / kWidth;
                g.u1 = static_cast<float>(c.x1) / kWidth;
                // Atlas rows run down the glyph, and v grows with the row: the glyph's bottom is its last
                // row.
                g.v0 = static_cast<float>(c.y1) / kHeight;
                g.v1 = static_cast<float>(c.y0) / kHeight;
                glyphs.push_back(g);
            }
        }
        src.font->SetGlyphs(std::move(glyphs));
    }
    stbtt_PackEnd(&pack);
}

void UiAtlas::AddDigitSprites() {
    for (char d = '0'; d <= '9'; ++d) {
        const FontGlyph* g = bold_.Find(static_cast<std::uint32_t>(d));
        // The code point is compared too, so a glyph returned for some other character never
        // passes as the digit.
        if (!g || g->codepoint != static_cast<std::uint32_t>(d))
            continue;
        Sprite s;
        s.name = std::string("Digit") + d;
        s.u0 = g->u0;
        s.u1 = g->u1;
        s.v0 = g->v0;
        s.v1 = g->v1;
        // In pixels at kBakeSize, unlike the drawn sprites, which all report kCell.
        s.size = {g->x1 - g->x0, g->y1 - g->y0};
        sprites_.push_back(s);
    }
}

const Sprite* UiAtlas::FindSprite(const std::string& name) const {
    for (const Sprite& s : sprites_) {
        if (s.name == name)
            return &s;
    }
    // missing_ is mutable so that this const lookup can remember the name; Build clears it, so a
    // rebuild lets the name be logged again.
    if (std::find(missing_.begin(), missing_.end(), name) == missing_.end()) {
        missing_.push_back(name);
        Log::Errorf("UiAtlas: there is no sprite '{}'", name);
    }
    return nullptr;
}
