/*
 * Times one play of a particle burst: Play resets the clock, Tick advances it until duration is
 * reached, and the ParticleSystem on the same object is driven alongside.
 */
#include "fighters/ParticleEffect.h"

#include "platform/FieldReader.h"
#include "platform/GameObject.h"
#include "platform/render/ParticleSystem.h"

void ParticleEffect::Configure(FieldReader& fields) {
    fields.Read("duration", duration);
    fields.Read("count", count);
    fields.Read("speed", speed);
    fields.Read("spread", spread);
}

void ParticleEffect::OnCreated() {
    if (!gameObject() || GetComponent<ParticleSystem>())
        return;
    // The settings are copied once, here, so values read by Configure count only if it ran
    // earlier.
    ParticleSystem* particles = gameObject()->AddComponent<ParticleSystem>();
    particles->burstCount = count;
    particles->speed = speed;
    particles->spread = spread;
    particles->lifetime = duration;
}

void ParticleEffect::Play() {
    playing_ = true;
    time_ = 0.0f;
    ++playCount_;
    if (ParticleSystem* particles = GetComponent<ParticleSystem>())
        particles->Play();
}

void ParticleEffect::Stop() {
    playing_ = false;
    if (ParticleSystem* particles = GetComponent<ParticleSystem>())
        particles->Stop();
}

void ParticleEffect::Tick(float deltaTime) {
    // Simulated before the playing check, so the particles still advance after the play's time has
    // run out.
    if (ParticleSystem* particles = GetComponent<ParticleSystem>())
        particles->Simulate(deltaTime);
    if (!playing_)
        return;
    time_ += deltaTime;
    if (time_ >= duration)
        playing_ = false;
}
