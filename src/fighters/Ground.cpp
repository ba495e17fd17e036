/*
 * Turns the start of a contact into one sound whose volume follows the impact's energy and whose
 * pitch follows the body's mass. Contacts without a rigidbody, and those too quiet to matter, end
 * before any sound is asked for.
 */
#include "fighters/Ground.h"

#include <algorithm>
#include <cmath>

#include "platform/FieldReader.h"
#include "platform/Log.h"
#include "platform/Time.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"
#include "sound/SoundManager.h"

namespace {
// Impacts this quiet or quieter are not played.
constexpr float kSilentBelowDb = -12.0f;
}  // namespace

void Ground::Configure(FieldReader& fields) {
    fields.Read("hitSeName", hitSeName);
    fields.Read("seVolumeBase", seVolumeBase);
    fields.Read("seVolumeFactor", seVolumeFactor);
    fields.Read("sePitchFactor", sePitchFactor);
}

float Ground::ImpactVolume(float mass, float speed) const {
    // With the defaults, mass 10 at speed 100 gives -24 + 4 * 5 = -4 dB; at speed 10 it gives -12
    // dB, which is just silent.
    return std::min(seVolumeBase + seVolumeFactor * std::log10(mass * speed * speed), 0.0f);
}

float Ground::ImpactPitch(float mass, float random) const {
    // With random at 1, mass 1 gives pitch 1 and mass 10 gives 1.25.
    return random * (1.0f + sePitchFactor * std::log10(mass));
}

void Ground::OnCollisionEnter(const Collision& collision) {
    if (hitSeName.empty() || !collision.rigidbody)
        return;
    const float volume = ImpactVolume(collision.rigidbody->mass(), collision.relativeVelocity.Magnitude());
    // A resting or weightless touch gives -infinity or NaN: silent.
    if (!(volume > kSilentBelowDb))
        return;
    const float pitch = ImpactPitch(collision.rigidbody->mass(), Random::Range(0.8f, 1.2f));
    Log::Infof("Hit {} {}", volume, pitch);
    if (Oxnar::SoundManager* sound = Oxnar::SoundManager::Instance())
        sound->PlaySe(hitSeName, volume, false, false, pitch);
}
