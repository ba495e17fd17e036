#pragma once

#include <string>

#include "platform/Component.h"
#include "platform/physics/ICollisionHandler.h"

// The level's floor: a body that starts touching it makes a thud, louder for heavier and faster impacts.
class Ground : public Component, public ICollisionHandler {
public:
    // Clip played on impact; empty: silent.
    std::string hitSeName;
    // Volume offset, dB.
    float seVolumeBase = -24.0f;
    // dB per decade of impact energy (mass times squared speed).
    float seVolumeFactor = 4.0f;
    // Pitch change per decade of mass.
    float sePitchFactor = 0.25f;

    // Fields: hitSeName, seVolumeBase, seVolumeFactor, sePitchFactor.
    void Configure(FieldReader& fields) override;

    void OnCollisionEnter(const Collision& collision) override;

    // The impact's volume in dB (at most 0) for a body of mass moving at relative speed.
    float ImpactVolume(float mass, float speed) const;
    // The impact's pitch for a body of mass, with random the uniform factor in 0.8 .. 1.2.
    float ImpactPitch(float mass, float random) const;
};
