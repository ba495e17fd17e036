// Writes the game's sound clips as mono 16-bit WAV files at 22050 Hz. Every clip is synthesised from noise,
// swept oscillators, envelopes and filters with fixed seeds, so running the tool again reproduces the
// committed files byte for byte (--check verifies that).
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "Synth.h"
#include "platform/AtomicFile.h"
#include "platform/audio/AudioDecoder.h"

using namespace synth;

namespace {

constexpr double kTwoPiD = 6.283185307179586476925;
constexpr float kPeak = 0.89f;  // -1 dBFS

// A sine at a whole number of hertz, computed from the sample index so that a one-second loop closes exactly.
Buffer LoopSine(float seconds, int hertz, float amplitude, double phase = 0.0) {
    Buffer b(static_cast<std::size_t>(Samples(seconds)));
    for (std::size_t i = 0; i < b.size(); ++i) {
        b[i] = amplitude *
               static_cast<float>(std::sin(kTwoPiD * hertz * static_cast<double>(i) / kSampleRate + phase));
    }
    return b;
}

// Noise that repeats seamlessly: the low-pass runs over the loop twice and keeps the second pass.
Buffer LoopNoise(Noise& noise, float seconds, float cutoff) {
    Buffer raw = WhiteNoise(noise, seconds);
    Buffer twice = raw;
    twice.insert(twice.end(), raw.begin(), raw.end());
    OnePoleLowPass(twice, cutoff);
    return Buffer(twice.begin() + static_cast<long>(raw.size()), twice.end());
}

// A crackle: a few milliseconds of bright noise with a sharp decay.
Buffer Crackle(Noise& noise, float seconds, float decay) {
    Buffer b = WhiteNoise(noise, seconds);
    OnePoleHighPass(b, 2500.0f);
    AttackDecay(b, 0.0005f, decay);
    return b;
}

Buffer Finish(Buffer b, bool oneShot = true) {
    if (oneShot)
        EdgeFades(b);
    Normalize(b, kPeak);
    return b;
}

// A laser zap: a square and a sine sweeping down together, a noise spit at the start and, for the
// "boom" family, a low thump under it.
struct ZapShape {
    float from, to, seconds, decay, boom;
    std::uint32_t seed;
};

Buffer LaserZap(const ZapShape& z) {
    Buffer sq = Oscillator(Wave::Square, Glide(z.from, z.to, z.seconds * 0.7f), z.seconds);
    OnePoleLowPass(sq, 5000.0f);
    Buffer sine = Oscillator(Wave::Sine, Glide(z.from * 1.5f, z.to * 1.5f, z.seconds * 0.6f), z.seconds);
    Buffer out;
    Mix(out, sq, 0.45f);
    Mix(out, sine, 0.55f);
    AttackDecay(out, 0.003f, z.decay);
    Noise noise(z.seed);
    Buffer spit = WhiteNoise(noise, 0.05f);
    OnePoleHighPass(spit, 3000.0f);
    AttackDecay(spit, 0.001f, 0.012f);
    Mix(out, spit, 0.5f);
    if (z.boom > 0.0f) {
        Buffer thump = Oscillator(Wave::Sine, Glide(110.0f, 38.0f, z.seconds * 0.8f), z.seconds);
        AttackDecay(thump, 0.004f, z.seconds * 0.35f);
        Buffer rumble = WhiteNoise(noise, z.seconds);
        OnePoleLowPass(rumble, 180.0f);
        AttackDecay(rumble, 0.005f, z.seconds * 0.25f);
        Mix(out, thump, z.boom);
        Mix(out, rumble, z.boom * 2.0f);
    }
    Saturate(out, 1.6f);
    return Finish(out);
}

Buffer LaserFun() {
    // A bouncy chirp: up, then down, with a fast vibrato.
    const float seconds = 0.32f;
    Curve pitch = [](float t) {
        const float arc = t < 0.08f ? 500.0f + t / 0.08f * 1300.0f : 1800.0f * std::exp(-(t - 0.08f) * 6.0f);
        return arc * (1.0f + 0.08f * std::sin(6.2831853f * 38.0f * t));
    };
    Buffer tri = Oscillator(Wave::Triangle, pitch, seconds);
    Buffer sq = Oscillator(Wave::Square, pitch, seconds);
    OnePoleLowPass(sq, 3500.0f);
    Buffer out;
    Mix(out, tri, 0.7f);
    Mix(out, sq, 0.3f);
    AttackDecay(out, 0.004f, 0.11f);
    return Finish(out);
}

Buffer LaserSmall() {
    Buffer sq = Oscillator(Wave::Square, Glide(2400.0f, 650.0f, 0.12f), 0.16f);
    OnePoleLowPass(sq, 6000.0f);
    AttackDecay(sq, 0.002f, 0.045f);
    return Finish(sq);
}

Buffer RifleShot() {
    const float seconds = 0.45f;
    Buffer saw = Oscillator(Wave::Saw, Glide(1900.0f, 140.0f, 0.3f), seconds);
    OnePoleLowPass(saw, 4500.0f);
    Buffer sine = Oscillator(Wave::Sine, Glide(3200.0f, 300.0f, 0.2f), seconds);
    Buffer out;
    Mix(out, saw, 0.5f);
    Mix(out, sine, 0.35f);
    AttackDecay(out, 0.001f, 0.09f);
    Noise noise(0x5EED0002u);
    Buffer crack = WhiteNoise(noise, 0.08f);
    OnePoleHighPass(crack, 1500.0f);
    AttackDecay(crack, 0.0005f, 0.018f);
    Mix(out, crack, 0.8f);
    Saturate(out, 2.0f);
    return Finish(out);
}

Buffer Sparkler() {
    // A handheld sparkler: a hiss with dozens of bright crackles scattered over it, dying away.
    const float seconds = 0.7f;
    Noise noise(0x5EED0003u);
    Buffer hiss = WhiteNoise(noise, seconds);
    BandPass(hiss, Constant(6000.0f), 1.2f);
    Buffer out;
    Mix(out, hiss, 0.25f);
    for (int i = 0; i < 55; ++i) {
        const float at = noise.Unit() * noise.Unit() * (seconds - 0.03f);  // denser at the start
        Buffer c = Crackle(noise, 0.02f, 0.002f + 0.004f * noise.Unit());
        Mix(out, c, 0.4f + 0.6f * noise.Unit(), Samples(at));
    }
    out.resize(static_cast<std::size_t>(Samples(seconds)));
    AttackDecay(out, 0.002f, 0.22f);
    return Finish(out);
}

Buffer SceneWhoosh() {
    // A scene change: air rushing past, its band sweeping up and back down under a swell.
    const float seconds = 0.85f;
    Noise noise(0x5EED0004u);
    Buffer air = WhiteNoise(noise, seconds);
    BandPass(
        air, [](float t) { return 300.0f + 2600.0f * std::sin(3.14159265f * std::min(t / 0.85f, 1.0f)); },
        2.5f);
    Buffer body = WhiteNoise(noise, seconds);
    BandPass(body, Glide(180.0f, 900.0f, 0.45f), 1.5f);
    Buffer out;
    Mix(out, air, 1.0f);
    Mix(out, body, 0.6f);
    Swell(out, 0.4f);
    return Finish(out);
}

Buffer NeonHum() {
    // Mains hum of a neon tube: harmonics of 60 Hz with a buzzy top, a faint hiss and a slow flicker. All
    // frequencies are whole hertz over one second, so the loop closes without a click.
    const float seconds = 1.0f;
    Buffer out = LoopSine(seconds, 60, 0.35f);
    const float partials[][2] = {{120, 1.0f},  {180, 0.45f}, {240, 0.5f}, {360, 0.3f},
                                 {480, 0.22f}, {600, 0.12f}, {720, 0.1f}, {960, 0.06f}};
    double phase = 0.3;
    for (const auto& p : partials) {
        Mix(out, LoopSine(seconds, static_cast<int>(p[0]), p[1], phase));
        phase += 1.1;
    }
    Noise noise(0x5EED0005u);
    Mix(out, LoopNoise(noise, seconds, 3000.0f), 0.25f);
    Tremolo(out, 3.0f, 0.12f);
    Tremolo(out, 7.0f, 0.06f);
    return Finish(out, false);
}

Buffer SparksInterference() {
    // An electric arc: a beating buzz (100 and 103 Hz) with crackle bursts kept inside the loop.
    const float seconds = 1.0f;
    Buffer out = LoopSine(seconds, 100, 0.5f);
    Mix(out, LoopSine(seconds, 103, 0.45f, 0.7));
    Mix(out, LoopSine(seconds, 200, 0.3f, 1.3));
    Mix(out, LoopSine(seconds, 300, 0.25f, 2.1));
    Mix(out, LoopSine(seconds, 500, 0.12f, 0.4));
    Saturate(out, 2.5f);
    Noise noise(0x5EED0006u);
    const int end = Samples(seconds);
    for (int i = 0; i < 40; ++i) {
        const float at = 0.01f + noise.Unit() * 0.94f;
        Buffer c = Crackle(noise, 0.03f, 0.003f + 0.006f * noise.Unit());
        Mix(out, c, 0.5f + 0.9f * noise.Unit(), Samples(at));
    }
    out.resize(static_cast<std::size_t>(end));
    return Finish(out, false);
}

Buffer GroundThud() {
    const float seconds = 0.4f;
    Buffer thump = Oscillator(Wave::Sine, Glide(95.0f, 42.0f, 0.2f), seconds);
    AttackDecay(thump, 0.002f, 0.09f);
    Noise noise(0x5EED0007u);
    Buffer dirt = WhiteNoise(noise, seconds);
    OnePoleLowPass(dirt, 900.0f);
    AttackDecay(dirt, 0.001f, 0.035f);
    Buffer out;
    Mix(out, thump, 1.0f);
    Mix(out, dirt, 1.4f);
    Saturate(out, 1.3f);
    return Finish(out);
}

// A short tone with a quick decay, for the interface sounds.
Buffer Blip(float hertz, float seconds, float decay, Wave wave = Wave::Sine) {
    Buffer b = Oscillator(wave, Constant(hertz), seconds);
    if (wave != Wave::Sine)
        OnePoleLowPass(b, 4000.0f);
    AttackDecay(b, 0.002f, decay);
    return b;
}

Buffer Notes(const std::vector<float>& hertz, float step, float decay, Wave wave) {
    Buffer out;
    for (std::size_t i = 0; i < hertz.size(); ++i) {
        Mix(out, Blip(hertz[i], step + decay * 3.0f, decay, wave), 1.0f,
            Samples(step * static_cast<float>(i)));
    }
    return Finish(out);
}

Buffer ButtonClick() {
    Buffer out = Blip(1400.0f, 0.06f, 0.012f, Wave::Triangle);
    Noise noise(0x5EED0008u);
    Buffer tick = WhiteNoise(noise, 0.01f);
    AttackDecay(tick, 0.0005f, 0.002f);
    Mix(out, tick, 0.4f);
    return Finish(out);
}

Buffer WheelTick() {
    Noise noise(0x5EED0009u);
    Buffer tick = WhiteNoise(noise, 0.035f);
    BandPass(tick, Constant(3200.0f), 4.0f);
    AttackDecay(tick, 0.0005f, 0.006f);
    return Finish(tick);
}

Buffer RewardUnlock() {
    Buffer out = Notes({784.0f, 988.0f, 1175.0f, 1568.0f}, 0.07f, 0.12f, Wave::Triangle);
    Noise noise(0x5EED000Au);
    for (int i = 0; i < 18; ++i) {
        Buffer c = Crackle(noise, 0.02f, 0.003f);
        BandPass(c, Constant(7000.0f), 3.0f);
        Mix(out, c, 0.25f, Samples(0.2f + noise.Unit() * 0.4f));
    }
    return Finish(out);
}

struct ClipSpec {
    const char* name;
    Buffer (*make)();
};

const ClipSpec kClips[] = {
    {"sci-fi_weapon_blaster_laser_boom_zap_03",
     [] {
         return LaserZap({2600, 180, 0.42f, 0.12f, 0.5f, 31});
     }},
    {"sci-fi_weapon_blaster_laser_boom_zap_04",
     [] {
         return LaserZap({3400, 240, 0.38f, 0.1f, 0.4f, 41});
     }},
    {"sci-fi_weapon_blaster_laser_boom_zap_08",
     [] {
         return LaserZap({2000, 120, 0.5f, 0.15f, 0.6f, 81});
     }},
    {"sci-fi_weapon_blaster_laser_boom_01",
     [] {
         return LaserZap({1500, 70, 0.65f, 0.2f, 1.0f, 11});
     }},
    {"sci-fi_weapon_blaster_laser_fun_04", LaserFun},
    {"sci-fi_weapon_laser_small_03", LaserSmall},
    {"sci-fi_weapon_rifle_laser_shot_02", RifleShot},
    {"hum_electric_light_neon_loop_02", NeonHum},
    {"hum_electric_sparks_interference_loop_01", SparksInterference},
    {"\xE6\x89\x8B\xE6\x8C\x81\xE3\x81\xA1\xE8\x8A\xB1\xE7\x81\xAB"
     "2",
     Sparkler},  // handheld sparkler
    {"\xE3\x82\xB7\xE3\x83\xBC\xE3\x83\xB3\xE5\x88\x87\xE3\x82\x8A\xE6\x9B\xBF\xE3\x81\x88"
     "2",
     SceneWhoosh},  // scene change
    {"impact_body_ground_01", GroundThud},
    {"ui_button_click_01", ButtonClick},
    {"ui_button_confirm_01",
     [] {
         return Notes({660.0f, 990.0f}, 0.06f, 0.05f, Wave::Triangle);
     }},
    {"ui_button_cancel_01",
     [] {
         return Notes({660.0f, 440.0f}, 0.06f, 0.05f, Wave::Triangle);
     }},
    {"ui_wheel_tick_01", WheelTick},
    {"ui_reward_unlock_01", RewardUnlock},
    {"ui_level_win_01",
     [] {
         return Notes({523.0f, 659.0f, 784.0f, 1047.0f}, 0.1f, 0.12f, Wave::Square);
     }},
    {"ui_level_lose_01",
     [] {
         return Notes({392.0f, 370.0f, 349.0f, 262.0f}, 0.16f, 0.14f, Wave::Triangle);
     }},
};

std::string Encode(const ClipSpec& clip) {
    const std::vector<std::uint8_t> wav = AudioDecoder::EncodeWav16(ToPcm16(clip.make()), kSampleRate);
    return std::string(wav.begin(), wav.end());
}

int Write(const std::string& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    for (const ClipSpec& clip : kClips) {
        const std::string path = dir + "/" + clip.name + ".wav";
        std::string error;
        if (!WriteFileAtomic(path, Encode(clip), &error)) {
            std::fprintf(stderr, "clipgen: %s: %s\n", path.c_str(), error.c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
    }
    return 0;
}

int Check(const std::string& dir) {
    int differing = 0;
    for (const ClipSpec& clip : kClips) {
        const std::string path = dir + "/" + clip.name + ".wav";
        const std::optional<std::string> committed = ReadFile(path);
        if (!committed || *committed != Encode(clip)) {
            std::fprintf(stderr, "clipgen: %s is %s\n", path.c_str(), committed ? "different" : "missing");
            ++differing;
        }
    }
    return differing == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    bool check = false;
    std::string dir = std::string(STROKEBLADE_ASSETS_DIR) + "/Sounds";
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--check") {
            check = true;
        } else if (arg == "--help" || arg == "-h") {
            std::printf("usage: clipgen [--check] [folder]  (default %s)\n", dir.c_str());
            return 0;
        } else {
            dir = std::string(arg);
        }
    }
    return check ? Check(dir) : Write(dir);
}
