#pragma once

#include "platform/Component.h"
#include "platform/render/Material.h"

// A helmet that takes on the colours of the fighter wearing it.
class Helmet : public Component {
public:
    // On every renderer of the helmet and its active descendants, "metal_black" becomes bodyMaterial and
    // "plastic_white" becomes jointMaterial; other materials stay.
    void SetMaterials(const MaterialPtr& bodyMaterial, const MaterialPtr& jointMaterial);
};
