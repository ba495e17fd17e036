/*
 * Plays a clip through a source borrowed from the voice pool. Play takes a source, puts the stored
 * settings on it and starts it; Stop, SetClip, OnDestroy and the destructor give it back. The
 * setters store their value first, so it carries over to later plays, and pass it on only while a
 * source is held.
 */
#include "platform/audio/AudioSource.h"

#include <AL/al.h>

#include <cmath>

#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioVoicePool.h"

AudioSource::~AudioSource() {
    Release();
}

void AudioSource::OnDestroy() {
    Release();
    clip_.reset();
}

unsigned AudioSource::Source() const {
    // A new device may hand out the same id again, so one from an earlier generation is dropped
    // before it can reach another sound's source.
    if (source_ != 0 && generation_ != AudioDevice::generation())
        source_ = 0;
    return source_;
}

void AudioSource::ApplySettings(unsigned s) const {
    alSourcef(s, AL_GAIN, volume_);
    alSourcef(s, AL_PITCH, pitch_);
    alSourcei(s, AL_LOOPING, loop_ ? AL_TRUE : AL_FALSE);
    // Sounds play as they are, not placed in the world.
    alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(s, AL_POSITION, 0.0f, 0.0f, 0.0f);
}

void AudioSource::Release() {
    // With no source held this passes 0, which the pool ignores. Clearing started_ below makes
    // hasEnded false after a Stop.
    AudioVoicePool::Release(Source());
    source_ = 0;
    started_ = false;
}

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
    Release();
    playedNothing_ = false;
    clip_ = std::move(clip);
}

void AudioSource::SetVolume(float gain) {
    if (!std::isfinite(gain))
        return;
    volume_ = gain < 0.0f ? 0.0f : gain;
    if (unsigned s = Source())
        alSourcef(s, AL_GAIN, volume_);
}

void AudioSource::SetPitch(float pitch) {
    if (!std::isfinite(pitch) || pitch < 0.0f)
        return;
    pitch_ = pitch;
    if (unsigned s = Source())
        alSourcef(s, AL_PITCH, pitch_);
}

void AudioSource::SetLoop(bool loop) {
    loop_ = loop;
    if (unsigned s = Source())
        alSourcei(s, AL_LOOPING, loop_ ? AL_TRUE : AL_FALSE);
}

void AudioSource::Play() {
    const unsigned buffer = clip_ ? clip_->buffer() : 0;
    // Giving the old source back first lets Acquire take it again with the buffer still bound. It
    // also clears started_, so that flag is set afterwards.
    Release();
    unsigned s = AudioVoicePool::Acquire(buffer);
    started_ = true;
    // Nothing to play (no clip, an empty one, no device): the sound is over as soon as it starts.
    playedNothing_ = s == 0;
    if (!s)
        return;
    source_ = s;
    generation_ = AudioDevice::generation();
    ApplySettings(s);
    alSourcePlay(s);
}

void AudioSource::Stop() {
    Release();
}

bool AudioSource::isPlaying() const {
    unsigned s = Source();
    if (!s)
        return false;
    ALint state = AL_INITIAL;
    alGetSourcei(s, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

bool AudioSource::hasEnded() const {
    if (!started_)
        return false;
    if (playedNothing_)
        return true;
    unsigned s = Source();
    // A sound cut off by a change of device is neither playing nor ended.
    if (!s)
        return false;
    ALint state = AL_INITIAL;
    alGetSourcei(s, AL_SOURCE_STATE, &state);
    return state == AL_STOPPED;
}

float AudioSource::time() const {
    // The position is counted in the clip's own frames, whatever the pitch: frame 11025 of a 22050
    // Hz clip is 0.5 s.
    const int frames = timeSamples();
    return (clip_ && clip_->frequency() > 0)
               ? static_cast<float>(frames) / static_cast<float>(clip_->frequency())
               : 0.0f;
}

int AudioSource::timeSamples() const {
    unsigned s = Source();
    if (!s)
        return 0;
    ALint offset = 0;
    alGetSourcei(s, AL_SAMPLE_OFFSET, &offset);
    return offset;
}
