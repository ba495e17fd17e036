#pragma once

#include <cstdint>
#include <vector>

#include "platform/Color.h"
#include "platform/Component.h"
#include "platform/Quat.h"
#include "platform/Vec3.h"

// A burst of particles: Play emits burstCount particles at once from the object's position into a cone of
// half-angle `spread` degrees around its +z. Each flies at `speed` (less up to speedRandom of it), slowed by
// drag and pulled down by gravity, for `lifetime` seconds (less up to lifetimeRandom of it), its colour and
// size running from start to end over its life. The motion has a closed form, so a particle's state is
// computed from the time since Play: nothing is stored per particle, the same seed gives the same burst and
// a frame costs no allocation. In world space the burst stays where it was emitted; in local space it
// follows the object. Drawn by the renderer as camera-facing quads of the "Glow" sprite, added to what is
// behind (sparks) or blended.
class ParticleSystem : public Component {
public:
    int burstCount = 24;
    float lifetime = 0.5f;
    float lifetimeRandom = 0.4f;
    float speed = 2.0f;
    float speedRandom = 0.5f;
    float spread = 35.0f;
    // Downward acceleration in world units per second squared.
    float gravity = 0.0f;
    // Share of its speed a particle loses per second (exponential).
    float drag = 0.0f;
    float startSize = 0.08f;
    float endSize = 0.02f;
    Color startColor{1.0f, 0.9f, 0.5f, 1.0f};
    Color endColor{1.0f, 0.4f, 0.1f, 0.0f};
    bool additive = true;
    bool worldSpace = true;
    bool playOnAwake = false;
    // Seconds the burst has already run when it starts (a still picture of a burst for tests and content).
    float startTime = 0.0f;
    // The burst ages with the game clock (Time::time()) by itself, for effects that nobody steps; Simulate
    // then does nothing.
    bool useGameClock = false;
    std::uint32_t seed = 1;

    struct Particle {
        Vec3 position;
        Color color;
        float size = 0.0f;
    };

    // Starts a new burst (the previous one ends).
    void Play();
    // Ends the burst: nothing is drawn until the next Play.
    void Stop();
    // Advances the burst; it stops once its longest-lived particle has died.
    void Simulate(float deltaTime);
    bool isPlaying() const { return playing_ && time() < lifetime; }
    // Seconds since Play (plus startTime).
    float time() const;
    int playCount() const { return playCount_; }

    // The living particles now, appended to out (world positions).
    void CollectParticles(std::vector<Particle>& out) const;
    int AliveCount() const;

    // Fields: burstCount, lifetime, lifetimeRandom, speed, speedRandom, spread, gravity, drag, startSize,
    // endSize, startColor, endColor, additive, worldSpace, playOnAwake, startTime, useGameClock, seed.
    void Configure(FieldReader& fields) override;
    void OnCreated() override;

private:
    // The i-th particle of this burst at the current time; false once it has died.
    bool ParticleAt(int i, Particle& out) const;
    Vec3 origin_{};
    Quat rotation_{};
    float time_ = 0.0f;
    double playedAt_ = 0.0;
    bool playing_ = false;
    int playCount_ = 0;
};
