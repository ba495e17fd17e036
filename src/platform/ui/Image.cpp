/*
 * Turns a sprite, or a plain colour, into quads covering the element's rectangle. PopulateMesh
 * remembers where the output list ended, lets one of three shapes append its quads, and passes
 * that start to AddEffects, so vertices already in the list can be told from this image's own.
 * Configure has to run before OnCreated, because the native size is applied there from the sprite
 * and flag that Configure read.
 */
#include "platform/ui/Image.h"

#include <algorithm>

#include "platform/FieldReader.h"
#include "platform/Log.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/UiAtlas.h"

namespace {

// An empty quad (a fill at 0, a border squeezed away) adds no triangles.
void Quad(UiVertexList& out, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
          const Color& c) {
    if (x1 > x0 && y1 > y0)
        PushUiQuad(out, x0, y0, x1, y1, u0, v0, u1, v1, c);
}

// Images without a sprite sample the atlas's white region, so they take the same quad path as the
// others.
const Sprite& OrWhite(const Sprite* s) {
    return s ? *s : UiAtlas::Get().white();
}

}  // namespace

void Image::SetSprite(const std::string& name) {
    sprite = name.empty() ? nullptr : UiAtlas::Get().FindSprite(name);
}

void Image::SetNativeSize() {
    RectTransform* r = rectTransform();
    if (r && sprite)
        r->SetSizeWithCurrentAnchors(sprite->size);
}

void Image::PopulateMesh(const Rect& rect, UiVertexList& out) const {
    const size_t begin = out.size();
    PopulateShape(rect, out);
    AddEffects(out, begin);
}

// Sliced without a sprite or without borders falls through to Simple. Sliced() relies on this
// check and dereferences the sprite without testing it.
void Image::PopulateShape(const Rect& rect, UiVertexList& out) const {
    if (type == Type::Sliced && sprite && sprite->HasBorder()) {
        Sliced(rect, out);
    } else if (type == Type::Filled) {
        Filled(rect, out);
    } else {
        Simple(rect, out);
    }
}

void Image::Simple(const Rect& rect, UiVertexList& out) const {
    const Sprite& s = OrWhite(sprite);
    Rect r = rect;
    // Shrinks the longer side and centres the rest. A square sprite in a 200 x 100 rectangle: 2 >
    // 1, so the width becomes 100 and x moves by 50. The size checks keep zero out of both
    // divisions.
    if (preserveAspect && sprite && s.size.x > 0 && s.size.y > 0 && r.width > 0 && r.height > 0) {
        float aspect = s.size.x / s.size.y;
        if (r.width / r.height > aspect) {
            float w = r.height * aspect;
            r.x += (r.width - w) * 0.5f;
            r.width = w;
        } else {
            float h = r.width / aspect;
            r.y += (r.height - h) * 0.5f;
            r.height = h;
        }
    }
    Quad(out, r.xMin(), r.yMin(), r.xMax(), r.yMax(), s.u0, s.v0, s.u1, s.v1, color);
}

void Image::Filled(const Rect& rect, UiVertexList& out) const {
    const Sprite& s = OrWhite(sprite);
    // The fraction cuts the quad and the u range alike, so the sprite is cropped and not squeezed:
    // 0.25 of a 200 wide rectangle draws 50 units with the first quarter of the sprite.
    float f = Mathf::Clamp01(fillAmount);
    Quad(out, rect.xMin(), rect.yMin(), rect.xMin() + rect.width * f, rect.yMax(), s.u0, s.v0,
         s.u0 + (s.u1 - s.u0) * f, s.v1, color);
}

void Image::Sliced(const Rect& rect, UiVertexList& out) const {
    const Sprite& s = *sprite;
    // Converts sprite pixels to canvas units: at pixelsPerUnit 2 a 10 pixel border is drawn 5
    // units wide. Zero or less counts as 1.
    float k = pixelsPerUnit > 0.0f ? 1.0f / pixelsPerUnit : 1.0f;
    // Borders shrink together when the rectangle is smaller than both of them.
    float bl = s.borderLeft * k, br = s.borderRight * k, bb = s.borderBottom * k, bt = s.borderTop * k;
    // Borders of 30 and 30 in a 40 wide rectangle give 40 / 60, so each is drawn 20 wide and no
    // middle band is left.
    float sx = bl + br > rect.width && bl + br > 0 ? rect.width / (bl + br) : 1.0f;
    float sy = bb + bt > rect.height && bb + bt > 0 ? rect.height / (bb + bt) : 1.0f;
    bl *= sx;
    br *= sx;
    bb *= sy;
    bt *= sy;
    const float xs[4] = {rect.xMin(), rect.xMin() + bl, rect.xMax() - br, rect.xMax()};
    const float ys[4] = {rect.yMin(), rect.yMin() + bb, rect.yMax() - bt, rect.yMax()};
    // Atlas distance covered by one sprite pixel; the floor of 1 avoids dividing by an empty size.
    // The border coordinates below use the unscaled pixel widths, so a shrunk border still shows
    // all of its artwork.
    float du = (s.u1 - s.u0) / std::max(s.size.x, 1.0f);
    float dv = (s.v1 - s.v0) / std::max(s.size.y, 1.0f);
    float us[4] = {s.u0, s.u0 + s.borderLeft * du, s.u1 - s.borderRight * du, s.u1};
    float vs[4] = {s.v0, s.v0 + s.borderBottom * dv, s.v1 - s.borderTop * dv, s.v1};
    // A middle band drawn far smaller than the sprite's would be minified on its own and sample a blurred
    // mip level (a thin line sticking out at a pill's rounded ends). It takes no more of the sprite's band
    // than the borders' pixel density gives it room for; the band is the same all along, so it looks alike.
    auto narrow = [](float& lo, float& hi, float drawn, float texelsPerUnit, float texel) {
        // The atlas span that fits the drawn length at the borders' density. A band drawn 4 units
        // long at 1 texel per unit has room for 4 texels, so a 20 texel band is cut to its central
        // 4. Dividing the density by sx or sy at the calls accounts for shrunk borders, which pack
        // more texels into a unit.
        const float room = drawn * texelsPerUnit * texel;
        if (room >= hi - lo)
            return;
        const float centre = (lo + hi) * 0.5f;
        lo = centre - room * 0.5f;
        hi = centre + room * 0.5f;
    };
    narrow(us[1], us[2], xs[2] - xs[1], (pixelsPerUnit > 0.0f ? pixelsPerUnit : 1.0f) / sx, du);
    narrow(vs[1], vs[2], ys[2] - ys[1], (pixelsPerUnit > 0.0f ? pixelsPerUnit : 1.0f) / sy, dv);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x)
            Quad(out, xs[x], ys[y], xs[x + 1], ys[y + 1], us[x], vs[y], us[x + 1], vs[y + 1], color);
    }
}

void Image::Configure(FieldReader& fields) {
    Graphic::Configure(fields);
    // Without this check a missing field would reach SetSprite as an empty name and clear a sprite
    // set earlier.
    if (fields.Has("sprite")) {
        std::string name;
        fields.Read("sprite", name);
        SetSprite(name);
    }
    std::string t;
    fields.Read("imageType", t);
    if (t == "Simple") {
        type = Type::Simple;
    } else if (t == "Sliced") {
        type = Type::Sliced;
    } else if (t == "Filled") {
        type = Type::Filled;
    } else if (!t.empty()) {
        Log::Errorf("{}: Image type '{}' is not Simple, Sliced or Filled; keeping Simple", fields.source(),
                    t);
    }
    fields.Read("fillAmount", fillAmount);
    fields.Read("preserveAspect", preserveAspect);
    fields.Read("pixelsPerUnit", pixelsPerUnit);
    fields.Read("nativeSize", nativeSizeOnCreate_);
}

void Image::OnCreated() {
    Graphic::OnCreated();
    if (nativeSizeOnCreate_)
        SetNativeSize();
}
