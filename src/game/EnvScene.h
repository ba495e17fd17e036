#pragma once

#include "platform/Color.h"
#include "platform/Component.h"

// Marker on the root object of an environment scene: how the camera clears behind it.
class EnvScene : public Component {
public:
    bool useBackgroundColor = false;
    Color backgroundColor{0.2f, 0.25f, 0.35f, 1.0f};

    bool UseBackgroundColor() const { return useBackgroundColor; }
    const Color& BackgroundColor() const { return backgroundColor; }

    void Configure(FieldReader& fields) override;
};
