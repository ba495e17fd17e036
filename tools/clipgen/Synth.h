#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// Small deterministic synthesis kit for the game's clips: noise, oscillators with swept frequency, envelopes
// and filters on float buffers at one sample rate.
namespace synth {

constexpr int kSampleRate = 22050;
using Buffer = std::vector<float>;

// xorshift32: the same seed gives the same noise on every machine.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : state_(seed ? seed : 1u) {}
    // Uniform in [-1, 1).
    float Next();
    // Uniform in [0, 1).
    float Unit();

private:
    std::uint32_t state_;
};

int Samples(float seconds);
float TimeOf(int sample);

// A frequency as a function of time in seconds.
using Curve = std::function<float(float t)>;
Curve Constant(float value);
// Exponential glide from a to b over seconds, then held at b.
Curve Glide(float a, float b, float seconds);

enum class Wave { Sine, Square, Saw, Triangle };
// An oscillator following freq(t); phase accumulates so sweeps stay continuous.
Buffer Oscillator(Wave wave, const Curve& freq, float seconds, float phase = 0.0f);
Buffer WhiteNoise(Noise& noise, float seconds);

// Linear attack, then exponential decay with the given time constant.
void AttackDecay(Buffer& b, float attack, float decay);
// Multiplies by a raised-cosine swell that peaks at peakTime and is zero at both ends.
void Swell(Buffer& b, float peakTime);
// Short linear fades at both ends so that one-shots start and stop without a click.
void EdgeFades(Buffer& b, float seconds = 0.004f);
// Sine amplitude modulation: 1 - depth + depth * (0.5 + 0.5 sin(2 pi rate t)).
void Tremolo(Buffer& b, float rate, float depth);

void OnePoleLowPass(Buffer& b, float cutoff);
void OnePoleHighPass(Buffer& b, float cutoff);
// Resonant band-pass whose centre follows centre(t).
void BandPass(Buffer& b, const Curve& centre, float q);

// dst += gain * src, from sample offset start (dst grows when needed).
void Mix(Buffer& dst, const Buffer& src, float gain = 1.0f, int start = 0);
// Soft saturation with drive, keeping the sign.
void Saturate(Buffer& b, float drive);
// Scales the peak to peak (linear).
void Normalize(Buffer& b, float peak);

std::vector<std::int16_t> ToPcm16(const Buffer& b);

}  // namespace synth
