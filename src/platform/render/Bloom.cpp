/*
 * Loads the glow settings from fields as they are written and bounds the level count only when it
 * is asked for.
 */
#include "platform/render/Bloom.h"

#include <algorithm>

#include "platform/FieldReader.h"

void Bloom::Configure(FieldReader& fields) {
    fields.Read("enabled", settings.enabled);
    fields.Read("intensity", settings.intensity);
    fields.Read("radius", settings.radius);
    fields.Read("levels", settings.levels);
    fields.Read("glowPerEmission", settings.glowPerEmission);
    fields.Read("coreWhite", settings.coreWhite);
}

// Levels 0 gives 1 and 9 gives 4, so arrays of kMaxLevels entries hold every level in use.
int Bloom::Settings::EffectiveLevels() const {
    return std::clamp(levels, 1, kMaxLevels);
}
