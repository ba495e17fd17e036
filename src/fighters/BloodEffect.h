#pragma once

#include "platform/Component.h"
#include "platform/render/Material.h"

class MeshRenderer;
class ParticleEffect;

// A particle effect with the renderer that draws it, for content that wants its colour set per use.
class BloodEffect : public Component {
public:
    ParticleEffect* effect = nullptr;
    MeshRenderer* effectRenderer = nullptr;

    // Fields: effect (object path with a ParticleEffect), effectRenderer (object path with a MeshRenderer);
    // both default to the components on this object.
    void Configure(FieldReader& fields) override;
    void OnCreated() override;

    // The renderer's shared material; nothing without a renderer.
    void SetMaterial(const MaterialPtr& material);
    void Play();
};
