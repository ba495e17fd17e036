#pragma once

#include "platform/Component.h"

// A burst of particles on a scene object: Play starts it from the beginning and it plays for `duration`
// seconds. The level's effect pools reuse these. The particles are those of the ParticleSystem on the same
// object (one with this effect's count, speed, spread and duration is added when the template has none),
// which Play, Stop and Tick drive and the renderer draws.
class ParticleEffect : public Component {
public:
    // Seconds one play lasts.
    float duration = 1.0f;
    // Particles emitted per play (for the renderer).
    int count = 24;
    // Starting speed of the particles in world units per second, along the object's +z spread by `spread`.
    float speed = 2.0f;
    // Half-angle of the emission cone, degrees.
    float spread = 35.0f;

    // Fields: duration, count, speed, spread.
    void Configure(FieldReader& fields) override;
    void OnCreated() override;

    void Play();
    void Stop();
    // Advances a playing effect; it stops once its duration has passed.
    void Tick(float deltaTime);

    bool IsPlaying() const { return playing_; }
    float Time() const { return time_; }
    int PlayCount() const { return playCount_; }

private:
    bool playing_ = false;
    float time_ = 0.0f;
    int playCount_ = 0;
};
