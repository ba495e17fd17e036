#pragma once

#include <cstdint>
#include <memory>

#include "platform/Component.h"
#include "platform/audio/AudioClip.h"

// Plays one clip at a time on the audio device: gain, pitch, loop, play, stop, playing state and position.
// Each Play takes an OpenAL source of the shared voice pool (one already holding the clip's buffer when there
// is one) and keeps it until Stop, a new clip, the next Play or destruction; without a device the audio
// source keeps its settings and never plays.
class AudioSource : public Component {
public:
    AudioSource() = default;
    ~AudioSource() override;

    // Stops playback; the source then holds the new clip (none clears it).
    void SetClip(std::shared_ptr<AudioClip> clip);
    const std::shared_ptr<AudioClip>& clip() const { return clip_; }

    // Linear gain, 0 or more (1 is full scale; OpenAL limits it to 1).
    float volume() const { return volume_; }
    void SetVolume(float gain);
    // Playback-rate factor; negative and non-finite values are ignored.
    float pitch() const { return pitch_; }
    void SetPitch(float pitch);
    bool loop() const { return loop_; }
    void SetLoop(bool loop);

    // Starts the clip from its beginning (restarts it when playing).
    void Play();
    void Stop();
    bool isPlaying() const;
    // Played to its end by itself since the last Play (a loop never ends); also true at once when Play had
    // nothing to play (no clip, an empty clip, no audio device).
    bool hasEnded() const;
    // Playback position in seconds of the clip, and in sample frames.
    float time() const;
    int timeSamples() const;

    void OnDestroy() override;

private:
    // The pool's source this plays on, while it is on the current device; 0 when none.
    unsigned Source() const;
    void ApplySettings(unsigned source) const;
    // Gives the source back to the pool (stopped).
    void Release();

    std::shared_ptr<AudioClip> clip_;
    float volume_ = 1.0f;
    float pitch_ = 1.0f;
    bool loop_ = false;
    bool started_ = false;
    bool playedNothing_ = false;
    mutable unsigned source_ = 0;
    mutable std::uint32_t generation_ = 0;
};
