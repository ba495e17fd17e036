/*
 * Generates and shapes mono float buffers from which sound clips are built. Oscillator and
 * WhiteNoise create buffers, the envelopes and filters rewrite one in place, Mix layers one onto
 * another, and ToPcm16 converts the result to integers. Mixing may push samples beyond 1, so
 * Normalize belongs before ToPcm16, which clips. The only state kept between calls is in Noise,
 * where every draw advances the generator, so reordering draws changes the sound.
 */
#include "Synth.h"

#include <algorithm>
#include <cmath>

namespace synth {

namespace {
constexpr float kTwoPi = 6.28318530717958647692f;

float WaveAt(Wave wave, float phase) {
    // Fraction of a turn from 0 up to 1, for negative phases too: a phase of 3 pi gives 1.5 - 1 =
    // 0.5, where the triangle peaks.
    const float cycle = phase / kTwoPi - std::floor(phase / kTwoPi);
    switch (wave) {
        case Wave::Sine:
            return std::sin(phase);
        case Wave::Square:
            return cycle < 0.5f ? 1.0f : -1.0f;
        case Wave::Saw:
            return 2.0f * cycle - 1.0f;
        case Wave::Triangle:
            return 1.0f - 4.0f * std::fabs(cycle - 0.5f);
    }
    return 0.0f;
}
}  // namespace

float Noise::Next() {
    return Unit() * 2.0f - 1.0f;
}

float Noise::Unit() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // The top 24 bits fit a float exactly, so the largest result is 16777215 / 16777216 and never
    // rounds up to 1.
    return static_cast<float>(state_ >> 8) / 16777216.0f;
}

int Samples(float seconds) {
    return static_cast<int>(std::lround(seconds * kSampleRate));
}

float TimeOf(int sample) {
    return static_cast<float>(sample) / kSampleRate;
}

Curve Constant(float value) {
    return [value](float) { return value; };
}

Curve Glide(float a, float b, float seconds) {
    return [a, b, seconds](float t) {
        const float x = std::clamp(t / seconds, 0.0f, 1.0f);
        // Equal times give equal ratios: halfway from 400 to 100 is 200, not 250. Both ends must
        // be non-zero and of the same sign.
        return a * std::pow(b / a, x);
    };
}

Buffer Oscillator(Wave wave, const Curve& freq, float seconds, float phase) {
    Buffer b(static_cast<std::size_t>(Samples(seconds)));
    for (std::size_t i = 0; i < b.size(); ++i) {
        b[i] = WaveAt(wave, phase);
        phase += kTwoPi * freq(TimeOf(static_cast<int>(i))) / kSampleRate;
    }
    return b;
}

Buffer WhiteNoise(Noise& noise, float seconds) {
    Buffer b(static_cast<std::size_t>(Samples(seconds)));
    for (float& s : b)
        s = noise.Next();
    return b;
}

void AttackDecay(Buffer& b, float attack, float decay) {
    for (std::size_t i = 0; i < b.size(); ++i) {
        const float t = TimeOf(static_cast<int>(i));
        // Both branches meet at 1 when t equals attack. An attack of 0 is fine, as the division is
        // then never reached.
        b[i] *= t < attack ? t / attack : std::exp(-(t - attack) / decay);
    }
}

void Swell(Buffer& b, float peakTime) {
    const float total = TimeOf(static_cast<int>(b.size()));
    for (std::size_t i = 0; i < b.size(); ++i) {
        const float t = TimeOf(static_cast<int>(i));
        // x runs from 0 to 1 at the peak and on to 2 at the end, so the cosine gain below goes 0,
        // 1, 0 even when the peak is off centre.
        const float x = t < peakTime ? t / peakTime : 1.0f + (t - peakTime) / (total - peakTime);
        b[i] *= 0.5f - 0.5f * std::cos(kTwoPi * 0.5f * x);
    }
}

void EdgeFades(Buffer& b, float seconds) {
    // Capped at half the buffer so that the two fades never overlap in a short clip.
    const std::size_t n = std::min(b.size() / 2, static_cast<std::size_t>(Samples(seconds)));
    for (std::size_t i = 0; i < n; ++i) {
        const float g = static_cast<float>(i) / static_cast<float>(n);
        b[i] *= g;
        b[b.size() - 1 - i] *= g;
    }
}

void Tremolo(Buffer& b, float rate, float depth) {
    for (std::size_t i = 0; i < b.size(); ++i) {
        const float lfo = 0.5f + 0.5f * std::sin(kTwoPi * rate * TimeOf(static_cast<int>(i)));
        b[i] *= 1.0f - depth + depth * lfo;
    }
}

void OnePoleLowPass(Buffer& b, float cutoff) {
    const float a = 1.0f - std::exp(-kTwoPi * cutoff / kSampleRate);
    float y = 0.0f;
    for (float& s : b) {
        y += a * (s - y);
        s = y;
    }
}

void OnePoleHighPass(Buffer& b, float cutoff) {
    const float a = 1.0f - std::exp(-kTwoPi * cutoff / kSampleRate);
    float low = 0.0f;
    for (float& s : b) {
        low += a * (s - low);
        // What the low-pass keeps is taken away, leaving the highs.
        s -= low;
    }
}

void BandPass(Buffer& b, const Curve& centre, float q) {
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        // Keeps the centre above zero and below half the sample rate, at most 9922.5 Hz. The
        // coefficients are worked out anew for each sample because the centre may move.
        const float f = std::clamp(centre(TimeOf(static_cast<int>(i))), 20.0f, kSampleRate * 0.45f);
        const float w = kTwoPi * f / kSampleRate;
        const float alpha = std::sin(w) / (2.0f * q);
        const float a0 = 1.0f + alpha;
        // Copied because b[i] is overwritten below, while the history needs the unfiltered input.
        const float x = b[i];
        const float y = (alpha * x - alpha * x2 + 2.0f * std::cos(w) * y1 - (1.0f - alpha) * y2) / a0;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        b[i] = y;
    }
}

void Mix(Buffer& dst, const Buffer& src, float gain, int start) {
    const std::size_t offset = static_cast<std::size_t>(std::max(start, 0));
    if (dst.size() < offset + src.size())
        dst.resize(offset + src.size(), 0.0f);
    for (std::size_t i = 0; i < src.size(); ++i)
        dst[offset + i] += gain * src[i];
}

void Saturate(Buffer& b, float drive) {
    // Dividing by this keeps an input of 1 at 1. A drive of 0 would divide zero by zero.
    const float norm = std::tanh(drive);
    for (float& s : b)
        s = std::tanh(drive * s) / norm;
}

void Normalize(Buffer& b, float peak) {
    float m = 0.0f;
    for (float s : b)
        m = std::max(m, std::fabs(s));
    // A silent or empty buffer stays as it is, which avoids dividing by zero.
    if (m <= 0.0f)
        return;
    for (float& s : b)
        s *= peak / m;
}

std::vector<std::int16_t> ToPcm16(const Buffer& b) {
    std::vector<std::int16_t> out(b.size());
    for (std::size_t i = 0; i < b.size(); ++i) {
        // Clamped before the cast so that loud samples clip instead of wrapping; -1 becomes
        // -32767, so -32768 is never produced.
        out[i] = static_cast<std::int16_t>(std::lround(std::clamp(b[i], -1.0f, 1.0f) * 32767.0f));
    }
    return out;
}

}  // namespace synth
