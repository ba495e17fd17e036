/*
 * Pairs a particle effect with its renderer and passes colour and play requests on to them. Either
 * may be absent, and its request then does nothing.
 */
#include "fighters/BloodEffect.h"

#include "fighters/ParticleEffect.h"
#include "platform/FieldReader.h"
#include "platform/render/MeshRenderer.h"

void BloodEffect::Configure(FieldReader& fields) {
    fields.ReadRef("effect", effect);
    fields.ReadRef("effectRenderer", effectRenderer);
}

void BloodEffect::OnCreated() {
    // A configured reference wins; the search only fills a gap.
    if (!effect)
        effect = GetComponent<ParticleEffect>();
    if (!effectRenderer)
        effectRenderer = GetComponent<MeshRenderer>();
}

void BloodEffect::SetMaterial(const MaterialPtr& material) {
    if (effectRenderer)
        effectRenderer->SetSharedMaterial(material);
}

void BloodEffect::Play() {
    if (effect)
        effect->Play();
}
