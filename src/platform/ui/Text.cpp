/*
 * Draws a string by handing its fields to TextLayout, with the font taken from the atlas by the
 * bold flag. PreferredSize and PopulateMesh pass the same font and settings, so measuring and
 * drawing agree for the same rectangle width. Configure turns the style, alignment and overflow
 * names into fields; an unknown name is logged and leaves the field as it was.
 */
#include "platform/ui/Text.h"

#include <array>

#include "platform/FieldReader.h"
#include "platform/Log.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiAtlas.h"

namespace {

// The order must match TextAnchor, because Configure casts the index found here straight to the
// enum.
constexpr std::array<const char*, 9> kAnchorNames = {"UpperLeft",  "UpperCenter",  "UpperRight",
                                                     "MiddleLeft", "MiddleCenter", "MiddleRight",
                                                     "LowerLeft",  "LowerCenter",  "LowerRight"};

}  // namespace

const Font& Text::font() const {
    return UiAtlas::Get().font(bold);
}

TextLayout::Settings Text::settings() const {
    return {fontSize, lineSpacing, wrap, alignment};
}

Vec2 Text::PreferredSize() const {
    const RectTransform* r = rectTransform();
    // Without a rectangle the width is 0, so a wrapping text breaks wherever it can.
    float width = r ? r->rect().width : 0.0f;
    return TextLayout::PreferredSize(font(), text, settings(), width);
}

void Text::PopulateMesh(const Rect& rect, UiVertexList& out) const {
    const size_t begin = out.size();
    // The const method writes to lines_, a buffer kept between calls to reuse its memory, so one
    // Text must not be meshed from two threads at once.
    TextLayout::Build(font(), text, settings(), rect, color, lines_, out);
    AddEffects(out, begin);
}

void Text::Configure(FieldReader& fields) {
    Graphic::Configure(fields);
    fields.Read("text", text);
    fields.Read("fontSize", fontSize);
    fields.Read("lineSpacing", lineSpacing);
    std::string style;
    fields.Read("fontStyle", style);
    if (style == "Bold") {
        bold = true;
    } else if (style == "Normal") {
        bold = false;
    } else if (!style.empty()) {
        Log::Errorf("{}: Text fontStyle '{}' is not Normal or Bold", fields.source(), style);
    }
    std::string a;
    fields.Read("alignment", a);
    if (!a.empty()) {
        bool found = false;
        for (size_t i = 0; i < kAnchorNames.size(); ++i) {
            if (a == kAnchorNames[i]) {
                alignment = static_cast<TextAnchor>(i);
                found = true;
            }
        }
        if (!found)
            Log::Errorf("{}: Text alignment '{}' is not one of UpperLeft .. LowerRight", fields.source(), a);
    }
    std::string overflow;
    fields.Read("horizontalOverflow", overflow);
    if (overflow == "Wrap") {
        wrap = true;
    } else if (overflow == "Overflow") {
        wrap = false;
    } else if (!overflow.empty()) {
        Log::Errorf("{}: Text horizontalOverflow '{}' is not Wrap or Overflow", fields.source(), overflow);
    }
}
