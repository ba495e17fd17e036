#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/AudioClip.h"

// Turns the bytes of a sound file into 16-bit PCM: RIFF WAVE (integer PCM of 8 to 32 bits, 32- or 64-bit
// float) and Ogg Vorbis, mono or stereo. The kind is told by the file's first bytes, not by its name.
class AudioDecoder {
public:
    struct Result {
        bool isAudio = false;  // the bytes start like a WAV or Ogg file
        bool ok = false;       // decoded; pcm holds the samples
        std::string error;     // why decoding failed
        PcmData pcm;
    };

    static Result Decode(const std::vector<std::uint8_t>& bytes);
    static bool LooksLikeWav(const std::vector<std::uint8_t>& bytes);
    static bool LooksLikeOgg(const std::vector<std::uint8_t>& bytes);

    // A mono 16-bit WAV file image of the samples (for tools and tests).
    static std::vector<std::uint8_t> EncodeWav16(const std::vector<std::int16_t>& samples, int sampleRate,
                                                 int channels = 1);
};
