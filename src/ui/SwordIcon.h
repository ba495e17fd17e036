#pragma once

#include <string>

#include "platform/Color.h"
#include "platform/Component.h"
#include "platform/render/Material.h"

// A flat picture of a sword template on a button: each box of the template becomes a bar and each sphere
// a disc, laid out along the element's up axis as the parts lie along the sword, the blade in the blade
// material's colour (with a soft glow behind it) and the other parts in their own materials' colours. The
// sword is scaled to fit `length` canvas units; parts thinner than `minWidth` are drawn that wide.
class SwordIcon : public Component {
public:
    float length = 120.0f;
    float minWidth = 5.0f;
    // Widths are drawn this many times as wide as the sword's proportions, so a slim blade reads as small
    // as an icon is.
    float widthScale = 1.0f;
    // Glow around the blade, as a share of the blade's width; 0 for none.
    float glowWidth = 3.0f;

    // Draws the sword template at swordPrefab ("Swords/Katana"); nothing changes when it cannot be read.
    void Show(const std::string& swordPrefab, const MaterialPtr& bladeMaterial);
    // The template shown last ("" before the first Show).
    const std::string& ShownPrefab() const { return shownPrefab_; }
    // How a material looks on the icon: its colour, brightened by its glow.
    static Color IconColor(const Material& material);

    // Fields: length, minWidth, widthScale, glowWidth.
    void Configure(FieldReader& fields) override;

private:
    void Clear();
    void AddPart(const std::string& sprite, float centre, float width, float height, const Color& color);

    std::string shownPrefab_;
    MaterialPtr shownMaterial_;
};
