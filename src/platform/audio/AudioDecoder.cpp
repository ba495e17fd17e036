/*
 * Turns the bytes of a WAV or Ogg Vorbis file into interleaved 16-bit samples, and writes such
 * samples back out as a WAV file. The leading signature picks the decoder: WAV data is walked
 * chunk by chunk, its format checked and its samples converted one at a time, while Ogg data goes
 * through stb_vorbis. Both decoders set isAudio at the start and ok only once the samples are in
 * place, so a caller can tell a damaged sound from a file of another kind.
 */
#include "platform/audio/AudioDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-value"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmisleading-indentation"
#ifndef __clang__
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"  // a g++-only warning
#endif
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wtype-limits"
// The Vorbis decoder's implementation is compiled here and only here.
#include <stb/stb_vorbis.h>
#pragma GCC diagnostic pop

namespace {

constexpr int kMaxSampleRate = 384000;
constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

std::uint32_t ReadU32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
std::uint16_t ReadU16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
bool TagIs(const std::uint8_t* p, const char* tag) {
    return std::memcmp(p, tag, 4) == 0;
}

struct WavFormat {
    std::uint16_t format = 0;
    int channels = 0;
    int sampleRate = 0;
    int bits = 0;
    int blockAlign = 0;
};

std::int16_t ToInt16(double v) {
    // Full scale is symmetric: 1.0 becomes 32767 and -1.0 becomes -32767. The callers replace NaN
    // and infinities with 0 first, as clamping would not remove a NaN.
    v = std::clamp(v, -1.0, 1.0);
    return static_cast<std::int16_t>(std::lround(v * 32767.0));
}

// One sample of the given encoding, as 16-bit.
std::int16_t ConvertSample(const std::uint8_t* p, const WavFormat& f) {
    if (f.format == kFormatFloat) {
        if (f.bits == 32) {
            float v;
            std::memcpy(&v, p, 4);
            return ToInt16(std::isfinite(v) ? v : 0.0f);
        }
        double v;
        std::memcpy(&v, p, 8);
        return ToInt16(std::isfinite(v) ? v : 0.0);
    }
    switch (f.bits) {
        case 8:
            // 8-bit WAV samples are unsigned with silence at 128, so 128 becomes 0, 255 becomes
            // 32512 and 0 becomes -32768.
            return static_cast<std::int16_t>((int(p[0]) - 128) << 8);
        case 16:
            return static_cast<std::int16_t>(ReadU16(p));
        case 24:
            // Skips the lowest byte and keeps the upper two: 0x123456, stored as 56 34 12, becomes
            // 0x1234.
            return static_cast<std::int16_t>(ReadU16(p + 1));
        default:
            return static_cast<std::int16_t>(ReadU16(p + 2));  // 32-bit: the top half
    }
}

// Returns the reason for a refusal, or an empty string when ConvertSample can handle the format.
std::string CheckFormat(const WavFormat& f) {
    if (f.format != kFormatPcm && f.format != kFormatFloat)
        return "unsupported WAV encoding";
    if (f.channels < 1 || f.channels > 2)
        return "only mono and stereo WAV files are supported";
    if (f.sampleRate < 1 || f.sampleRate > kMaxSampleRate)
        return "bad WAV sample rate";
    const bool intOk =
        f.format == kFormatPcm && (f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32);
    const bool floatOk = f.format == kFormatFloat && (f.bits == 32 || f.bits == 64);
    if (!intOk && !floatOk)
        return "unsupported WAV sample size";
    // Stereo 16-bit must have blocks of 2 * 16 / 8 = 4 bytes. Passing this check also means
    // blockAlign is not zero, which DecodeWav relies on when dividing by it.
    if (f.blockAlign != f.channels * f.bits / 8)
        return "bad WAV block size";
    return {};
}

bool ReadFormatChunk(const std::uint8_t* p, std::uint32_t size, WavFormat& f) {
    if (size < 16)
        return false;
    f.format = ReadU16(p);
    f.channels = ReadU16(p + 2);
    // Limited before the cast, since a huge unsigned value could turn negative as an int. Anything
    // over the maximum becomes 384001, which CheckFormat then refuses.
    f.sampleRate = static_cast<int>(std::min<std::uint32_t>(ReadU32(p + 4), kMaxSampleRate + 1));
    f.blockAlign = ReadU16(p + 12);
    f.bits = ReadU16(p + 14);
    // The extensible layout keeps the actual encoding in the first two bytes of its subformat
    // field, at offset 24. In a shorter chunk the extensible tag stays and CheckFormat rejects it.
    if (f.format == kFormatExtensible && size >= 26)
        f.format = ReadU16(p + 24);
    return true;
}

AudioDecoder::Result DecodeWav(const std::vector<std::uint8_t>& bytes) {
    AudioDecoder::Result r;
    r.isAudio = true;
    WavFormat f;
    bool haveFormat = false;
    const std::uint8_t* data = nullptr;
    std::size_t dataSize = 0;
    // The chunks start after the 12 bytes of "RIFF", size and "WAVE".
    std::size_t pos = 12;
    while (pos + 8 <= bytes.size()) {
        const std::uint8_t* chunk = bytes.data() + pos;
        const std::size_t size = ReadU32(chunk + 4);
        // A chunk may claim more bytes than the file has; reads are held to what is there.
        const std::size_t available = std::min(size, bytes.size() - pos - 8);
        if (TagIs(chunk, "fmt ")) {
            haveFormat = ReadFormatChunk(chunk + 8, static_cast<std::uint32_t>(available), f);
        } else if (TagIs(chunk, "data")) {
            data = chunk + 8;
            dataSize = available;  // a truncated file keeps the samples it has
            // The walk ends at the samples, so a format chunk is only found if it comes before
            // them.
            break;
        }
        // Chunks are padded to an even length: one of 5 bytes advances by 8 + 5 + 1 = 14.
        pos += 8 + size + (size & 1);
    }
    if (!haveFormat) {
        r.error = "WAV file without a format chunk";
        return r;
    }
    if (std::string e = CheckFormat(f); !e.empty()) {
        r.error = e;
        return r;
    }
    if (!data) {
        r.error = "WAV file without a data chunk";
        return r;
    }
    const int bytesPerSample = f.bits / 8;
    // Dividing first drops an incomplete last frame: 10 bytes of stereo 16-bit hold 2 whole
    // frames, so 4 samples.
    const std::size_t count = dataSize / static_cast<std::size_t>(f.blockAlign) * f.channels;
    r.pcm.channels = f.channels;
    r.pcm.sampleRate = f.sampleRate;
    r.pcm.samples.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        r.pcm.samples[i] = ConvertSample(data + i * bytesPerSample, f);
    r.ok = true;
    return r;
}

AudioDecoder::Result DecodeOgg(const std::vector<std::uint8_t>& bytes) {
    AudioDecoder::Result r;
    r.isAudio = true;
    int channels = 0;
    int rate = 0;
    short* output = nullptr;
    // The result counts samples per channel and is negative on failure. The decoder allocates
    // output with malloc, so each way out of this function has to free it.
    const int frames =
        stb_vorbis_decode_memory(bytes.data(), static_cast<int>(bytes.size()), &channels, &rate, &output);
    if (frames < 0 || !output) {
        r.error = "bad Ogg Vorbis data";
        std::free(output);
        return r;
    }
    if (channels < 1 || channels > 2 || rate < 1 || rate > kMaxSampleRate) {
        r.error = "only mono and stereo Ogg Vorbis files are supported";
        std::free(output);
        return r;
    }
    r.pcm.channels = channels;
    r.pcm.sampleRate = rate;
    r.pcm.samples.assign(output, output + static_cast<std::size_t>(frames) * channels);
    std::free(output);
    r.ok = true;
    return r;
}

// Little-endian writes into a buffer of known size.
class ByteWriter {
public:
    explicit ByteWriter(std::vector<std::uint8_t>& out) : out_(out) {}
    void U32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out_[pos_++] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    void U16(std::uint16_t v) {
        out_[pos_++] = static_cast<std::uint8_t>(v);
        out_[pos_++] = static_cast<std::uint8_t>(v >> 8);
    }
    void Tag(const char* tag) {
        for (int i = 0; i < 4; ++i)
            out_[pos_++] = static_cast<std::uint8_t>(tag[i]);
    }

private:
    std::vector<std::uint8_t>& out_;
    // Next byte to write. It is not checked against the buffer's size, so the caller must size the
    // buffer for everything it writes.
    std::size_t pos_ = 0;
};

}  // namespace

bool AudioDecoder::LooksLikeWav(const std::vector<std::uint8_t>& bytes) {
    // The length is tested first because TagIs reads four bytes unconditionally. Bytes 4 to 7 hold
    // the RIFF size, which is not examined.
    return bytes.size() >= 12 && TagIs(bytes.data(), "RIFF") && TagIs(bytes.data() + 8, "WAVE");
}

bool AudioDecoder::LooksLikeOgg(const std::vector<std::uint8_t>& bytes) {
    return bytes.size() >= 4 && TagIs(bytes.data(), "OggS");
}

AudioDecoder::Result AudioDecoder::Decode(const std::vector<std::uint8_t>& bytes) {
    if (LooksLikeWav(bytes))
        return DecodeWav(bytes);
    if (LooksLikeOgg(bytes))
        return DecodeOgg(bytes);
    Result r;
    r.error = "not a sound file";
    return r;
}

std::vector<std::uint8_t> AudioDecoder::EncodeWav16(const std::vector<std::int16_t>& samples, int sampleRate,
                                                    int channels) {
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    // The header takes 44 bytes: 12 for RIFF, 24 for the format chunk and 8 for the data chunk's
    // tag and size.
    std::vector<std::uint8_t> out(44 + dataBytes);
    ByteWriter w(out);
    w.Tag("RIFF");
    // The RIFF size leaves out its own tag and size field, 8 bytes: 100 samples make 200 data
    // bytes, a file of 244 and a value of 236 here.
    w.U32(36 + dataBytes);
    w.Tag("WAVE");
    w.Tag("fmt ");
    w.U32(16);
    w.U16(kFormatPcm);
    w.U16(static_cast<std::uint16_t>(channels));
    w.U32(static_cast<std::uint32_t>(sampleRate));
    // Bytes per second: 44100 Hz stereo gives 44100 * 2 * 2 = 176400.
    w.U32(static_cast<std::uint32_t>(sampleRate * channels * 2));
    w.U16(static_cast<std::uint16_t>(channels * 2));
    w.U16(16);
    w.Tag("data");
    w.U32(dataBytes);
    for (std::int16_t s : samples)
        w.U16(static_cast<std::uint16_t>(s));
    return out;
}
