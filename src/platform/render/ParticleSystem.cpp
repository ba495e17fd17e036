/*
 * Computes a burst of particles from a few numbers instead of simulating them. Play fixes the
 * origin, rotation and start time, and the age then comes either from Simulate or from the game
 * clock. CollectParticles and AliveCount both run each index through the same formula, so they
 * agree on who is alive at a given time.
 */
#include "platform/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/FieldReader.h"
#include "platform/Time.h"
#include "platform/Transform.h"

namespace {

// A well-mixed 32-bit hash (the low bias of a plain multiply would show as stripes in the cone).
std::uint32_t Hash(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// Uniform in [0, 1) from a particle's key and a channel.
float Unit(std::uint32_t key, std::uint32_t channel) {
    return static_cast<float>(Hash(key * 0x9e3779b9U + channel) >> 8) / 16777216.0f;
}

}  // namespace

// The pose is captured here for world space. Whether the burst runs is also decided here, so
// raising burstCount or lifetime from zero later does not start it.
void ParticleSystem::Play() {
    const Transform* t = transform();
    origin_ = t ? t->position() : Vec3{};
    rotation_ = t ? t->rotation() : Quat{};
    time_ = std::max(startTime, 0.0f);
    playedAt_ = Time::time();
    playing_ = burstCount > 0 && lifetime > 0.0f;
    // The count feeds the particle key, so replaying with the same seed gives a different burst.
    ++playCount_;
}

void ParticleSystem::Stop() {
    playing_ = false;
}

float ParticleSystem::time() const {
    return useGameClock ? time_ + static_cast<float>(Time::time() - playedAt_) : time_;
}

// Negative steps count as zero, so the burst never runs backwards.
void ParticleSystem::Simulate(float deltaTime) {
    if (!playing_ || useGameClock)
        return;
    time_ += std::max(deltaTime, 0.0f);
    if (time_ >= lifetime)
        playing_ = false;
}

bool ParticleSystem::ParticleAt(int i, Particle& out) const {
    const std::uint32_t key =
        Hash(seed + static_cast<std::uint32_t>(playCount_) * 7919U) + static_cast<std::uint32_t>(i);
    // With lifetime 0.5 and lifetimeRandom 0.4, lives fall between 0.3 and 0.5 seconds; none
    // outlasts lifetime, which is why isPlaying can test against it.
    const float life = lifetime * (1.0f - Mathf::Clamp01(lifetimeRandom) * Unit(key, 1));
    const float t = time();
    if (t >= life || life <= 0.0f)
        return false;
    // A direction in the cone: uniform over the cap's area.
    const float cosMax = std::cos(std::clamp(spread, 0.0f, 180.0f) * Mathf::Deg2Rad);
    // Equal steps in the cosine cover equal areas of a sphere; drawing the angle itself evenly
    // would crowd particles around the axis.
    const float cosTheta = 1.0f - Unit(key, 2) * (1.0f - cosMax);
    const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
    const float phi = Unit(key, 3) * 2.0f * Mathf::Pi;
    const Vec3 localDir{sinTheta * std::cos(phi), sinTheta * std::sin(phi), cosTheta};
    const float v0 = speed * (1.0f - Mathf::Clamp01(speedRandom) * Unit(key, 4));
    // Distance along the direction with drag k: v0 (1 - e^-kt) / k; the plain v0 t without it.
    const float travelled = drag > 1e-4f ? v0 * (1.0f - std::exp(-drag * t)) / drag : v0 * t;
    const Transform* tr = transform();
    const bool local = !worldSpace && tr;
    const Vec3 origin = local ? tr->position() : origin_;
    const Quat rotation = local ? tr->rotation() : rotation_;
    out.position = origin + (rotation * localDir) * travelled + Vec3{0, -0.5f * gravity * t * t, 0};
    const float age = t / life;
    out.color = Color::Lerp(startColor, endColor, age);
    out.size = Mathf::Lerp(startSize, endSize, age);
    return true;
}

void ParticleSystem::CollectParticles(std::vector<Particle>& out) const {
    if (!isPlaying())
        return;
    Particle p;
    for (int i = 0; i < burstCount; ++i) {
        if (ParticleAt(i, p))
            out.push_back(p);
    }
}

int ParticleSystem::AliveCount() const {
    if (!isPlaying())
        return 0;
    int n = 0;
    Particle p;
    for (int i = 0; i < burstCount; ++i)
        n += ParticleAt(i, p) ? 1 : 0;
    return n;
}

void ParticleSystem::Configure(FieldReader& fields) {
    fields.Read("burstCount", burstCount);
    fields.Read("lifetime", lifetime);
    fields.Read("lifetimeRandom", lifetimeRandom);
    fields.Read("speed", speed);
    fields.Read("speedRandom", speedRandom);
    fields.Read("spread", spread);
    fields.Read("gravity", gravity);
    fields.Read("drag", drag);
    fields.Read("startSize", startSize);
    fields.Read("endSize", endSize);
    fields.Read("startColor", startColor);
    fields.Read("endColor", endColor);
    fields.Read("additive", additive);
    fields.Read("worldSpace", worldSpace);
    fields.Read("playOnAwake", playOnAwake);
    fields.Read("startTime", startTime);
    fields.Read("useGameClock", useGameClock);
    // The seed passes through an int, and a negative value wraps to a large unsigned one.
    int s = static_cast<int>(seed);
    fields.Read("seed", s);
    seed = static_cast<std::uint32_t>(s);
    // Bounds the per-particle loops; a count assigned directly in code bypasses this limit.
    burstCount = std::clamp(burstCount, 0, 10000);
}

void ParticleSystem::OnCreated() {
    if (playOnAwake)
        Play();
}
