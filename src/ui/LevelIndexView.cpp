/*
 * Splits a number into decimal digits, gives each digit image its sprite, and centres the row
 * together with its label. Show chooses the visible positions by making their objects active, and
 * LayOut then measures those same objects. Hide disables the images but leaves their objects'
 * active state alone, so Show has to set both.
 */
#include "ui/LevelIndexView.h"

#include <algorithm>
#include <string>

#include "platform/FieldReader.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiAtlas.h"

void LevelIndexView::Configure(FieldReader& fields) {
    std::vector<std::string> names;
    fields.Read("digitSprites", names);
    // Without names in the fields, the sprites already set are kept.
    if (!names.empty()) {
        digitSprites.clear();
        for (const std::string& n : names)
            digitSprites.push_back(UiAtlas::Get().FindSprite(n));
    }
    fields.ReadRefs("digits", digits);
    fields.ReadRef("label", label);
    fields.Read("labelGap", labelGap);
    if (digitSprites.size() != 10)
        Log::Errorf("{}: LevelIndexView needs 10 digit sprites, has {}", fields.source(),
                    digitSprites.size());
}

void LevelIndexView::Show(int value) {
    value = std::clamp(value, 0, kMaxValue);
    index_ = value;
    shown_ = true;
    bool higherShown = false;
    int divisor = 10000;
    for (int p = 4; p >= 0; --p, divisor /= 10) {
        int digit = value / divisor;
        // A zero shows once a higher digit has shown, or in the units place: 305 hides the two
        // leading positions and shows 3, 0 and 5, while 0 shows a single 0.
        bool show = digit != 0 || higherShown || p == 0;
        Image* image = static_cast<size_t>(p) < digits.size() ? digits[static_cast<size_t>(p)] : nullptr;
        if (image) {
            image->gameObject()->SetActive(show);
            image->enabled = show;
            const Sprite* sprite = show && static_cast<size_t>(digit) < digitSprites.size()
                                       ? digitSprites[static_cast<size_t>(digit)]
                                       : nullptr;
            if (sprite) {
                image->sprite = sprite;
                // Digits can differ in width, so the size must follow the sprite before LayOut
                // adds up the row.
                image->SetNativeSize();
            }
        }
        higherShown |= show;
        value %= divisor;
    }
    if (label)
        label->enabled = true;
    LayOut();
}

void LevelIndexView::Hide() {
    shown_ = false;
    for (Image* image : digits) {
        if (image)
            image->enabled = false;
    }
    if (label)
        label->enabled = false;
}

// Label, gap, then the shown digits from the highest position down, the whole row centred.
void LevelIndexView::LayOut() {
    float labelWidth = 0.0f;
    RectTransform* labelRect = label ? label->rectTransform() : nullptr;
    if (labelRect) {
        // A text label counts with the width its words need, not the width of its box, which may
        // hold empty space.
        const Text* text = dynamic_cast<const Text*>(label);
        labelWidth = text ? text->PreferredSize().x : labelRect->Size().x;
    }
    float width = labelRect ? labelWidth + labelGap : 0.0f;
    for (Image* image : digits) {
        if (image && image->gameObject()->activeSelf() && image->rectTransform())
            width += image->rectTransform()->Size().x;
    }
    // With a label 100 wide, a gap of 16 and two digits of 40, the row is 196 wide and starts at
    // -98. The label's centre lands at -48 and the digits start at 18.
    float x = -width * 0.5f;
    if (labelRect) {
        labelRect->anchoredPosition.x = x + labelWidth * 0.5f;
        x += labelWidth + labelGap;
    }
    for (size_t p = digits.size(); p-- > 0;) {
        Image* image = digits[p];
        RectTransform* r = image ? image->rectTransform() : nullptr;
        if (!r || !image->gameObject()->activeSelf())
            continue;
        float w = r->Size().x;
        // x is the left edge of the digit, while anchoredPosition places its pivot, so the pivot's
        // share of the width is added.
        r->anchoredPosition.x = x + w * (r->pivot.x);
        x += w;
    }
}
