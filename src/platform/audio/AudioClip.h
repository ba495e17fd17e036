#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Decoded 16-bit PCM, interleaved.
struct PcmData {
    int channels = 0;
    int sampleRate = 0;
    std::vector<std::int16_t> samples;

    int frames() const { return channels > 0 ? static_cast<int>(samples.size()) / channels : 0; }
};

// One loaded sound: an OpenAL buffer on the current audio device, shared by the sources that play it. The
// buffer is freed with the last reference (a source keeps its clip alive while it holds it).
class AudioClip {
public:
    // Uploads the samples (main thread). Without an audio device the clip keeps its length but plays nothing.
    static std::shared_ptr<AudioClip> Create(std::string name, const PcmData& pcm);
    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    const std::string& name() const { return name_; }
    // Seconds at pitch 1.
    float length() const;
    int channels() const { return channels_; }
    int frequency() const { return frequency_; }
    int samples() const { return frames_; }
    // The OpenAL buffer, or 0 when it belongs to a device that has since been closed.
    unsigned buffer() const;

    // Clips alive in the process (to check that unloading frees them).
    static int LiveCount();

private:
    AudioClip() = default;
    std::string name_;
    int channels_ = 0;
    int frequency_ = 0;
    int frames_ = 0;
    unsigned buffer_ = 0;
    std::uint32_t generation_ = 0;
};
