#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/Font.h"
#include "platform/ui/Sprite.h"

// The one texture of the user interface: a single alpha channel holding the two baked fonts (DejaVu Sans
// regular and bold) and the project's procedural sprites, all white shapes tinted by their graphic's colour.
// Built on first use, on the CPU (so tests and headless runs measure text without a GL context); the renderer
// uploads pixels() once.
//
// Sprites: "White" (solid), "RoundedRect" (nine-sliced, 40 px borders), "Circle", "Ring", "Glow" (soft
// round falloff, for particles), "Hand" (a pointing finger), "ArrowLeft", "ArrowRight", "Play", "Spinner",
// "Check", "Lock", and "Digit0" to "Digit9" (the bold font's digits).
class UiAtlas {
public:
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 1024;

    static UiAtlas& Get();
    // Where the fonts are read from (DejaVuSans.ttf, DejaVuSans-Bold.ttf); the Debian folder unless set.
    // Takes effect when the atlas is next built.
    static void SetFontDirectory(std::string dir);
    // Builds it again on next use (tests of a missing font folder).
    static void Reset();

    const Font& font(bool bold) const { return bold ? bold_ : regular_; }
    // None (logged once per name) when there is no such sprite.
    const Sprite* FindSprite(const std::string& name) const;
    const Sprite& white() const { return sprites_.front(); }
    const std::vector<Sprite>& sprites() const { return sprites_; }

    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    // Grows with every build, so the renderer knows when to upload again.
    int version() const { return version_; }

private:
    UiAtlas() = default;
    void Build();
    void BakeFonts();
    void DrawSprites();
    void AddDigitSprites();

    std::vector<std::uint8_t> pixels_;
    std::vector<Sprite> sprites_;
    Font regular_, bold_;
    mutable std::vector<std::string> missing_;
    int version_ = 0;
};
