#pragma once

#include "platform/Component.h"
#include "platform/render/Material.h"

// The colours of one fighter: put on a fighter's body template, it gives every renderer below it that is
// drawn in the body template's own "Body" and "Joint" materials this set's two materials instead, so the
// hero and the enemy read apart. Their names keep "Body" and "Joint" in them, which is how a helmet finds
// the colours to take on.
class BodyMaterialSet : public Component {
public:
    MaterialPtr body;
    MaterialPtr joint;

    // Fields: body, joint (material names).
    void Configure(FieldReader& fields) override;
    void OnCreated() override { Apply(); }
    void Apply();
};
