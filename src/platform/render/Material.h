#pragma once

#include <memory>
#include <string>

#include "platform/Color.h"

// A surface description shared by renderers: a name (the game looks materials up by name), a base colour and
// an emissive strength (blades glow). Materials are content in "Materials/<name>".
class Material {
public:
    Material() = default;
    Material(std::string name_, Color color_, float emission_ = 0.0f)
        : name(std::move(name_)), color(color_), emission(emission_) {}

    std::string name;
    Color color = Color::White();
    // 0: lit only; above 0 the colour is added unlit, scaled by this (bloom-like glow for blades).
    float emission = 0.0f;
    // Lit surfaces: 0 matte, 1 shiny.
    float smoothness = 0.3f;
    bool transparent = false;

    // The shared material at "Materials/<name>" (cached); none, logged, when missing or broken.
    static std::shared_ptr<Material> Load(const std::string& name);
    // A material that stands in when content is missing, so a renderer still shows something.
    static std::shared_ptr<Material> Fallback();
    static void ClearCache();
};

using MaterialPtr = std::shared_ptr<Material>;
