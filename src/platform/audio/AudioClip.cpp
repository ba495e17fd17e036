#include "platform/audio/AudioClip.h"

#include <AL/al.h>

#include <atomic>

#include "platform/Log.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioVoicePool.h"

namespace {
std::atomic<int> g_liveClips{0};

// Sources bound to a clip when it loads, rather than at its first plays: two, for the same sound heard
// twice at once (both fighters' hums, a cut on each side).
constexpr int kPreparedVoices = 2;

ALenum FormatOf(int channels) {
    return channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
}
}  // namespace

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, const PcmData& pcm) {
    std::shared_ptr<AudioClip> clip(new AudioClip());
    ++g_liveClips;
    clip->name_ = std::move(name);
    clip->channels_ = pcm.channels;
    clip->frequency_ = pcm.sampleRate;
    clip->frames_ = pcm.frames();
    if (clip->frames_ == 0 || !AudioDevice::EnsureOpen())
        return clip;
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, FormatOf(pcm.channels), pcm.samples.data(),
                 static_cast<ALsizei>(pcm.samples.size() * sizeof(std::int16_t)), pcm.sampleRate);
    if (alGetError() != AL_NO_ERROR) {
        Log::Errorf("Audio: the samples of {} could not be uploaded", clip->name_);
        if (alIsBuffer(buffer))
            alDeleteBuffers(1, &buffer);
        return clip;
    }
    clip->buffer_ = buffer;
    clip->generation_ = AudioDevice::generation();
    AudioVoicePool::Prepare(buffer, kPreparedVoices);
    return clip;
}

AudioClip::~AudioClip() {
    --g_liveClips;
    if (buffer() != 0) {
        // A buffer still bound to a source cannot be deleted.
        AudioVoicePool::Forget(buffer_);
        alDeleteBuffers(1, &buffer_);
    }
}

float AudioClip::length() const {
    return frequency_ > 0 ? static_cast<float>(frames_) / static_cast<float>(frequency_) : 0.0f;
}

unsigned AudioClip::buffer() const {
    return (buffer_ != 0 && generation_ == AudioDevice::generation()) ? buffer_ : 0;
}

int AudioClip::LiveCount() {
    return g_liveClips.load();
}
