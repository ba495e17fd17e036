#include "fighters/ParticleEffect.h"

#include "platform/FieldReader.h"

void ParticleEffect::Configure(FieldReader& fields) {
    fields.Read("duration", duration);
    fields.Read("count", count);
    fields.Read("speed", speed);
    fields.Read("spread", spread);
}

void ParticleEffect::Play() {
    playing_ = true;
    time_ = 0.0f;
    ++playCount_;
}

void ParticleEffect::Tick(float deltaTime) {
    if (!playing_)
        return;
    time_ += deltaTime;
    if (time_ >= duration)
        playing_ = false;
}
