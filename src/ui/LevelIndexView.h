#pragma once

#include <vector>

#include "platform/Component.h"

class Graphic;
class Image;
struct Sprite;

// The level number drawn with digit sprites beside a label. Leading zeros are left out; the units digit
// always shows. The shown digits and the label are laid out side by side, centred on the view's object.
class LevelIndexView : public Component {
public:
    static constexpr int kMaxValue = 99999;

    // The digits 0 to 9.
    std::vector<const Sprite*> digitSprites;
    // Element 0 shows the units, element 4 the ten-thousands.
    std::vector<Image*> digits;
    Graphic* label = nullptr;
    // Canvas units between the label and the number.
    float labelGap = 16.0f;

    void Show(int value);
    void Hide();
    int Index() const { return index_; }
    // Whether the number is on screen (Show since the last Hide).
    bool Shown() const { return shown_; }

    // Fields: digitSprites (10 sprite names), digits (object paths with an Image, units first), label
    // (object path with a Graphic), labelGap.
    void Configure(FieldReader& fields) override;

private:
    void LayOut();

    int index_ = 0;
    bool shown_ = false;
};
