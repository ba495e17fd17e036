#pragma once

#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Vec3.h"
#include "platform/render/Material.h"

class MeshRenderer;

// A spinning crystal that shows a blade colour in the selection screens.
class Crystal : public Component {
public:
    MeshRenderer* renderer = nullptr;
    // Blue, green, purple, red, yellow.
    std::vector<MaterialPtr> materials;
    // Degrees per second about its direction, in the parent's frame.
    Vec3 angularVelocity{};

    // Fields: renderer (object path), materials (material names), angularVelocity.
    void Configure(FieldReader& fields) override;

    // Drawn last in its layer; materialOverride (the locked look) wins over the colour.
    void ManualStart(const std::string& bladeMaterialName, const MaterialPtr& materialOverride);
    void SetColor(const std::string& bladeMaterialName);
    void SetColor(const MaterialPtr& bladeMaterial);
    void ManualUpdate(float deltaTime);

    // The colour index a blade material name picks: the first of Blue, Green, Purple, Red, Yellow it
    // contains, else blue.
    static int ColorIndex(const std::string& bladeMaterialName);
    // The name of the colour ColorIndex picks: "Blue", "Green", "Purple", "Red" or "Yellow".
    static const char* ColorName(const std::string& bladeMaterialName);
};
