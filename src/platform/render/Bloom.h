#pragma once

#include "platform/Component.h"

// How strongly emissive surfaces glow, set on the camera's object (the renderer uses the defaults without
// one). Each emissive surface glows by its material's emission; these settings scale and spread that glow
// over the whole picture.
class Bloom : public Component {
public:
    struct Settings {
        bool enabled = true;
        // The glow added over the picture, times the surfaces' own strength.
        float intensity = 1.0f;
        // Spread of each blur level, 1 as designed; 0 keeps the glow on the surfaces.
        float radius = 1.0f;
        // Blur levels, each at half the size of the one before (1..kMaxLevels): more levels reach farther.
        int levels = 3;
        // How much glow one unit of a material's emission gives (the glow is at most 1).
        float glowPerEmission = 0.5f;
        // How far a glowing surface itself turns white at full glow (0 keeps its colour).
        float coreWhite = 0.6f;

        // The level count in use (1..kMaxLevels).
        int EffectiveLevels() const;
        // Whether the glow shows at all.
        bool Active() const { return enabled && intensity > 0.0f && glowPerEmission > 0.0f; }
    };
    static constexpr int kMaxLevels = 4;

    Settings settings;

    // Fields: enabled, intensity, radius, levels, glowPerEmission, coreWhite.
    void Configure(FieldReader& fields) override;
};
