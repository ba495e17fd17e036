// One channel of the sound manager: an audio source on its own child object and the state of its sound.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <utility>

#include "platform/GameObject.h"
#include "platform/audio/AudioSource.h"
#include "sound/SoundManager.h"

namespace Oxnar {

namespace {
// Marks an instant fade-out; ApplyFade tests for it instead of multiplying it by the elapsed time.
constexpr float kNegativeInfinity = -std::numeric_limits<float>::infinity();

SoundManager::TimePoint EndTimeFrom(SoundManager::TimePoint now, float seconds) {
    return now + std::chrono::duration_cast<SoundManager::TimePoint::duration>(
                     std::chrono::duration<double>(seconds));
}
}  // namespace

SoundManager::Channel::Channel(const std::string& name, Transform* parent) {
    GameObject* object = GameObject::Create(name, parent);
    object_ = Ref<GameObject>(object);
    source_ = Ref<AudioSource>(object->AddComponent<AudioSource>());
}

std::string_view SoundManager::Channel::ClipName() const {
    return clip_ ? std::string_view(clip_->Name()) : std::string_view();
}

bool SoundManager::Channel::Looping() const {
    AudioSource* source = source_.Get();
    return source && source->loop();
}

AudioSource* SoundManager::Channel::Source() const {
    return source_.Get();
}

GameObject* SoundManager::Channel::Object() const {
    return object_.Get();
}

// A missing or failed clip returns before anything is touched, so the channel's present sound
// plays on. Otherwise that sound is stopped first, which returns its reference before the new one
// is taken, and the counts stay balanced even when the same clip restarts.
void SoundManager::Channel::RequestPlay(std::shared_ptr<Clip> clip, float baseVolume, float volumeModifier,
                                        bool loop, float pitch, float delay, float fadeDuration,
                                        bool startWithPaused, float silenceDb) {
    if (!clip || clip->Failed())
        return;
    StopImmediately();
    baseVolume_ = volume_ = baseVolume;
    AudioSource* source = source_.Get();
    if (source) {
        source->SetLoop(loop);
        source->SetPitch(pitch);
    }
    clip_ = std::move(clip);
    clip_->Refer();
    playRequested_ = true;
    if (fadeDuration > 0.0f) {
        // Fades are linear in dB: from -80 to 0 in 2 s is 40 dB per second.
        fadeSpeed_ = (baseVolume - silenceDb) / fadeDuration;  // a fade-in from silence
        fadedVolume_ = silenceDb;
    } else {
        fadeSpeed_ = 0.0f;
        fadedVolume_ = baseVolume;
    }
    // Set before playback can begin, so the first samples are not heard at the previous sound's
    // level.
    if (source)
        source->SetVolume(FromDecibel(fadedVolume_ + volumeModifier));
    delay_ = delay;
    paused_ = startWithPaused;
    // A zero-length update lets a loaded clip without delay start within this call. It may also
    // drop the clip, which is why clip_ is tested again below.
    ManualUpdate(0.0f, volumeModifier, silenceDb);
    const TimePoint now = std::chrono::steady_clock::now();
    estimatedEndTime_ = (loop || !clip_) ? TimePoint::max() : EndTimeFrom(now, clip_->Length());
}

// While paused, neither the delay nor a fade advances. A fade runs only once the sound plays, so
// time spent loading does not eat into a fade-in.
void SoundManager::Channel::ManualUpdate(float deltaTime, float volumeModifier, float silenceDb) {
    if (paused_)
        return;
    if (playRequested_)
        TryPlay(deltaTime);
    if (!playing_)
        return;
    if (fadeSpeed_ != 0.0f) {
        ApplyFade(deltaTime, silenceDb);
        if (!playing_)
            return;
    }
    UpdateVolume(volumeModifier);
}

void SoundManager::Channel::ApplyFade(float deltaTime, float silenceDb) {
    // Infinity times a zero deltaTime would be NaN, so an infinite speed is handled apart.
    if (std::isinf(fadeSpeed_)) {
        fadedVolume_ = fadeSpeed_ < 0.0f ? silenceDb : 0.0f;  // an instant fade, also with no time passed
    } else {
        fadedVolume_ += fadeSpeed_ * deltaTime;
    }
    // The upper bound is raised to silenceDb if that lies above 0, because std::clamp requires low
    // not to exceed high.
    fadedVolume_ = std::clamp(fadedVolume_, silenceDb, std::max(silenceDb, 0.0f));
    if (fadeSpeed_ < 0.0f && fadedVolume_ <= silenceDb) {
        StopImmediately();
        return;
    }
    // A fade-in ends at the requested level rather than running on to full scale.
    if (fadeSpeed_ > 0.0f && fadedVolume_ >= baseVolume_) {
        fadedVolume_ = std::clamp(baseVolume_, silenceDb, std::max(silenceDb, 0.0f));
        fadeSpeed_ = 0.0f;
    }
}

// Tests the delay as it was before this update. With 0.1 s left and steps of 0.06 s, two updates
// wait and the third starts the sound. The delay also runs down during loading, so the two waits
// overlap rather than add up.
void SoundManager::Channel::TryPlay(float deltaTime) {
    const float d = delay_;
    delay_ -= deltaTime;
    if (d > 0.0f || (clip_ && clip_->Loading()))
        return;
    playRequested_ = false;
    AudioSource* source = source_.Get();
    if (clip_ && clip_->Asset() && source) {
        source->SetClip(clip_->Asset());
        source->Play();
        playing_ = true;
        return;
    }
    // The clip failed while the request waited: the channel goes back to idle and lets go of it.
    StopImmediately();
}

void SoundManager::Channel::UpdateVolume(float volumeModifier) {
    AudioSource* source = source_.Get();
    if (!source)
        return;
    if (source->isPlaying()) {
        // Recomputed each update, so changes to the group or master level reach sounds already
        // playing.
        const float v = fadedVolume_ + volumeModifier;
        if (v != volume_) {
            volume_ = v;
            source->SetVolume(FromDecibel(v));
        }
        // Remembers that playback has moved. A source that reports not playing without having
        // moved or ended is not taken for finished, and its channel stays busy.
        if (source->timeSamples() > 0)
            actuallyStarted_ = true;
        return;
    }
    // Ended: seen moving before, or played to its end between two updates.
    if (actuallyStarted_ || source->hasEnded())
        StopImmediately();
}

void SoundManager::Channel::Stop(float fadeDuration, float silenceDb) {
    if (paused_ && !playing_) {
        // Music waiting for its turn never gets an update to fade in; it is simply dropped.
        StopImmediately();
        paused_ = false;
        return;
    }
    // The speed is based on the requested level: from 0 to -80 dB in 0.5 s is -160 dB per second.
    // A sound still fading in is quieter and so reaches silence sooner. With no duration, or a
    // level already at the floor, the fade is instant.
    const float drop = silenceDb - baseVolume_;
    fadeSpeed_ = (fadeDuration > 0.0f && drop < 0.0f) ? drop / fadeDuration : kNegativeInfinity;
}

// Returns the channel to idle and gives back its one clip reference; the cache entry itself stays
// until the cache evicts it. Fade, delay and pause state remain, and RequestPlay sets them anew.
void SoundManager::Channel::StopImmediately() {
    if (AudioSource* source = source_.Get()) {
        source->Stop();
        source->SetClip(nullptr);
    }
    if (clip_) {
        clip_->Release();
        clip_.reset();
    }
    playRequested_ = false;
    actuallyStarted_ = false;
    playing_ = false;
}

// Clearing the speed also cancels a fade-out in progress, so a sound that was being stopped plays
// on at this level.
void SoundManager::Channel::SetFadedVolume(float volumeDb) {
    fadedVolume_ = volumeDb;
    fadeSpeed_ = 0.0f;
}

void SoundManager::Channel::SetPitch(float pitch) {
    if (AudioSource* source = source_.Get())
        source->SetPitch(pitch);
}

// Stopping comes first because it needs the source, which is unreachable once the references are
// reset.
void SoundManager::Channel::Dispose() {
    StopImmediately();
    GameObject::Destroy(object_.Get());
    object_.Reset();
    source_.Reset();
}

}  // namespace Oxnar
