/*
 * Feeds WAV images built in memory to AudioDecoder and checks the 16-bit samples or the refusal
 * that comes back. MakeWav assembles a file from raw data bytes and format values, including
 * combinations the decoder must reject. EncodeWav16 supplies the round trip and the header that is
 * cut short. No audio device or file on disk is involved.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/audio/AudioDecoder.h"

namespace {

// A WAV image with a hand-made format chunk, so that encodings other than 16-bit can be fed to the decoder.
std::vector<std::uint8_t> MakeWav(std::uint16_t format, int channels, int rate, int bits,
                                  const std::vector<std::uint8_t>& data, bool withFormat = true) {
    // Writes the RIFF header, an odd-sized LIST chunk, an optional format chunk and then the data.
    // The format values are written as given, without checks, so callers can describe impossible
    // files.
    std::vector<std::uint8_t> out;
    // RIFF numbers are little-endian, so the low byte goes first whatever the host's byte order.
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](std::uint16_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(t[i]));
    };
    tag("RIFF");
    u32(0);  // decoders must not trust the RIFF size
    tag("WAVE");
    tag("LIST");  // an unknown chunk before the format is skipped
    // The size field says 3 although four bytes follow, since RIFF leaves the pad byte out of the
    // count. A reader that skips only three bytes would look for the next chunk one byte too
    // early.
    u32(3);
    out.insert(out.end(), {1, 2, 3, 0});  // odd size plus its pad byte
    if (withFormat) {
        tag("fmt ");
        u32(16);
        u16(format);
        u16(static_cast<std::uint16_t>(channels));
        u32(static_cast<std::uint32_t>(rate));
        // Bytes per second, followed by bytes per frame: 16-bit stereo at 8000 Hz gives 32000 and
        // 4.
        u32(static_cast<std::uint32_t>(rate * channels * bits / 8));
        u16(static_cast<std::uint16_t>(channels * bits / 8));
        u16(static_cast<std::uint16_t>(bits));
    }
    tag("data");
    u32(static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

std::vector<std::uint8_t> FloatBytes(std::initializer_list<float> values) {
    // Copies the floats in host byte order, which matches the WAV layout on little-endian
    // machines.
    std::vector<std::uint8_t> out(values.size() * 4);
    std::size_t i = 0;
    for (float v : values)
        std::memcpy(&out[4 * i++], &v, 4);
    return out;
}

TEST(AudioDecoder, SixteenBitRoundTrip) {
    // Includes both ends of the 16-bit range, where a conversion through float could clip or
    // round.
    const std::vector<std::int16_t> samples = {0, 1000, -1000, 32767, -32768, 7};
    AudioDecoder::Result r = AudioDecoder::Decode(AudioDecoder::EncodeWav16(samples, 22050));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.pcm.channels, 1);
    EXPECT_EQ(r.pcm.sampleRate, 22050);
    EXPECT_EQ(r.pcm.samples, samples);
}

struct EncodingCase {
    const char* label;
    std::uint16_t format;
    int channels;
    int bits;
    std::vector<std::uint8_t> data;
    std::vector<std::int16_t> expected;
};

TEST(AudioDecoder, ConvertsEncodingsToSixteenBit) {
    // 8-bit samples are centred on 128, so 255 becomes 127 << 8 and 0 becomes -32768. Wider
    // integers keep their top 16 bits: bytes 00 34 12 are 0x123400 and give 0x1234. Floats are
    // clamped to [-1, 1] and scaled by 32767, so 0.5 gives 16383.5, rounded to 16384, and -2 gives
    // -32767. In the last case a stereo frame takes 4 bytes, so the fifth byte is dropped.
    const EncodingCase cases[] = {
        {"8-bit unsigned", 1, 1, 8, {128, 255, 0}, {0, 127 << 8, -32768}},
        {"24-bit keeps the top bits", 1, 1, 24, {0x00, 0x34, 0x12, 0xFF, 0xFF, 0xFF}, {0x1234, -1}},
        {"32-bit integer", 1, 1, 32, {0, 0, 0x00, 0x40}, {0x4000}},
        {"float clamps", 3, 1, 32, FloatBytes({0.5f, -2.0f}), {16384, -32767}},
        {"stereo frames", 1, 2, 16, {1, 0, 2, 0, 3, 0, 4, 0}, {1, 2, 3, 4}},
        {"truncated data keeps whole frames", 1, 2, 16, {1, 0, 2, 0, 3}, {1, 2}},
    };
    for (const EncodingCase& c : cases) {
        AudioDecoder::Result r = AudioDecoder::Decode(MakeWav(c.format, c.channels, 8000, c.bits, c.data));
        ASSERT_TRUE(r.ok) << c.label << ": " << r.error;
        EXPECT_EQ(r.pcm.channels, c.channels) << c.label;
        EXPECT_EQ(r.pcm.samples, c.expected) << c.label;
    }
}

TEST(AudioDecoder, RefusesBrokenAndForeignFiles) {
    struct Case {
        const char* label;
        std::vector<std::uint8_t> bytes;
        // Separates a recognised audio container that cannot be decoded from data that is not
        // audio at all.
        bool isAudio;
    };
    std::vector<std::uint8_t> truncatedHeader = AudioDecoder::EncodeWav16({1, 2, 3}, 8000);
    // Twenty bytes is less than the 44 of a plain PCM WAV header, so the samples are never
    // reached, but the RIFF and WAVE marks remain.
    truncatedHeader.resize(20);
    const Case cases[] = {
        {"three channels", MakeWav(1, 3, 8000, 16, {0, 0, 0, 0, 0, 0}), true},
        {"12-bit samples", MakeWav(1, 1, 8000, 12, {0, 0}), true},
        {"compressed WAV", MakeWav(2, 1, 8000, 4, {0}), true},
        {"zero sample rate", MakeWav(1, 1, 0, 16, {0, 0}), true},
        {"no format chunk", MakeWav(1, 1, 8000, 16, {0, 0}, false), true},
        {"header cut short", truncatedHeader, true},
        {"Ogg page of garbage", {'O', 'g', 'g', 'S', 0, 2, 0, 0, 1, 2, 3}, true},
        {"a text file", {'{', '"', 'a', '"', ':', '1', '}'}, false},
        {"nothing", {}, false},
    };
    for (const Case& c : cases) {
        AudioDecoder::Result r = AudioDecoder::Decode(c.bytes);
        EXPECT_FALSE(r.ok) << c.label;
        EXPECT_EQ(r.isAudio, c.isAudio) << c.label;
        // Every refusal must carry a message, even for empty input.
        EXPECT_FALSE(r.error.empty()) << c.label;
    }
}

}  // namespace
