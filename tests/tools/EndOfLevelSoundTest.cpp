// The game heard through OpenAL's loopback device: a won level ends with the win clip, a lost one with the
// lose clip, and a level starts without a burst of sword hum.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fighters/Level.h"
#include "fighters/Player.h"
#include "game/Main.h"
#include "platform/App.h"
#include "platform/audio/AudioDecoder.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioSource.h"
#include "sound/SoundManager.h"
#include "support/ScriptedGameTest.h"
#include "ui/MainUi.h"

namespace {

constexpr int kRate = 22050;
constexpr float kFrame = 1.0f / 60.0f;
constexpr const char* kHum = "hum_electric_light_neon_loop_02";

std::vector<float> ClipSamples(const std::string& name) {
    std::ifstream in(std::string(STROKEBLADE_SOURCE_DIR) + "/assets/Sounds/" + name + ".wav",
                     std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    AudioDecoder::Result decoded = AudioDecoder::Decode(bytes);
    std::vector<float> out;
    if (!decoded.ok || decoded.pcm.channels != 1 || decoded.pcm.sampleRate != kRate)
        return out;
    for (std::int16_t s : decoded.pcm.samples)
        out.push_back(static_cast<float>(s) / 32768.0f);
    return out;
}

// How closely the recording follows the clip anywhere from sample `from` to `to` (where the clip may start):
// the best normalised correlation, 1 for the clip alone at any gain.
float Heard(const std::vector<float>& recording, const std::vector<float>& clip, size_t from, size_t to) {
    double clipEnergy = 0.0;
    for (float c : clip)
        clipEnergy += static_cast<double>(c) * c;
    float best = 0.0f;
    for (size_t lag = from; lag <= to && lag + clip.size() <= recording.size(); ++lag) {
        double dot = 0.0, energy = 0.0;
        for (size_t i = 0; i < clip.size(); ++i) {
            const double r = recording[lag + i];
            dot += r * clip[i];
            energy += r * r;
        }
        if (energy > 0.0 && clipEnergy > 0.0)
            best = std::max(best, static_cast<float>(dot / std::sqrt(energy * clipEnergy)));
    }
    return best;
}

class EndOfLevelSoundTest : public ScriptedGameTest {
protected:
    void SetUp() override {
        ScriptedGameTest::SetUp();
        ASSERT_TRUE(AudioDevice::OpenLoopback(kRate));
        // Every frame renders its share of sound and notes the loudest hum and how fast the tips moved.
        everyFrame_ = [this] {
            AudioDevice::RenderLoopbackSeconds(kFrame);
            const std::vector<float>& block = AudioDevice::LastRendered();
            recording_.insert(recording_.end(), block.begin(), block.end());
            NoteHumAndTips();
        };
    }
    void TearDown() override {
        ScriptedGameTest::TearDown();
        AudioDevice::Close();
    }
    static float LoudestHumDb() {
        Oxnar::SoundManager* sound = Oxnar::SoundManager::Instance();
        float loudest = -200.0f;
        for (int i = 0; sound && i < sound->SeChannelCount(); ++i) {
            const Oxnar::SoundManager::Channel* c = sound->SeChannel(i);
            if (c->Playing() && c->ClipName() == kHum && c->Source())
                loudest = std::max(loudest, 20.0f * std::log10(std::max(c->Source()->volume(), 1e-10f)));
        }
        return loudest;
    }
    // The hum heard in this frame was set by the last frame's update, from the tips' step since the frame
    // before: both are noted with the frame that follows them.
    void NoteHumAndTips() {
        Level* level = host_.main() ? main().level() : nullptr;
        if (!level || level->Players().size() < 2)
            return;
        const Vec3 tips[2] = {Fighter(0)->SwordTipPosition(), Fighter(1)->SwordTipPosition()};
        float speed = 0.0f;
        if (level != level_) {
            level_ = level;
            levelFrames_.push_back(humDb_.size());
        } else {
            for (int i = 0; i < 2; ++i)
                speed = std::max(speed, Vec3::Distance(tips[i], tips_[i]) / kFrame);
        }
        tips_[0] = tips[0];
        tips_[1] = tips[1];
        humDb_.push_back(LoudestHumDb());
        tipSpeed_.push_back(speed);
    }
    size_t Now() const { return recording_.size(); }
    // Plays one level: after more than a second of looking, before anything is drawn, the debug kill takes
    // fighter `victim`.
    void PlayLevelKilling(size_t victim, size_t& endOfLevel) {
        Wait(75);
        Do([this, victim] { Fighter(victim)->DebugKill(); });
        WaitFor([this, victim, &endOfLevel] {
            const bool shown =
                victim == 1 ? main().mainUi->LevelComplete().IsShown() : main().mainUi->LevelFailedShown();
            if (shown)
                endOfLevel = Now();
            return shown;
        });
        Wait(70);
    }

    std::vector<float> recording_;
    const Level* level_ = nullptr;
    Vec3 tips_[2];
    std::vector<size_t> levelFrames_;  // the first noted frame of each level
    std::vector<float> humDb_;
    std::vector<float> tipSpeed_;  // the faster tip's speed over the frame before
};

TEST_F(EndOfLevelSoundTest, AWonLevelSoundsTheWinClipALostOneTheLoseClipAndALevelStartsWithoutAHumBurst) {
    const std::vector<float> win = ClipSamples("ui_level_win_01");
    const std::vector<float> lose = ClipSamples("ui_level_lose_01");
    ASSERT_FALSE(win.empty());
    ASSERT_FALSE(lose.empty());
    size_t lost = 0, won = 0;
    // The first level is lost (and played again), then won.
    PlayLevelKilling(0, lost);
    WaitFor([this] { return main().levelsFinished() >= 1 && main().state() == Main::State::Drawing; });
    PlayLevelKilling(1, won);
    Do([] { App::Current()->RequestQuit(); });

    Run(4000, std::make_unique<NullWindow>());

    ASSERT_EQ(next_, steps_.size()) << "the script stopped at step " << next_;
    const size_t window = 60 * static_cast<size_t>(kRate * kFrame);  // within a second of the banner
    EXPECT_GT(Heard(recording_, lose, lost, lost + window), 0.6f) << "the lose clip after the lost level";
    EXPECT_LT(Heard(recording_, win, lost, lost + window), 0.3f) << "no win clip after the lost level";
    EXPECT_GT(Heard(recording_, win, won, won + window), 0.6f) << "the win clip after the won level";
    EXPECT_LT(Heard(recording_, lose, won, won + window), 0.3f) << "no lose clip after the won level";

    // Through the first second of each level the hum stays below -40 dB: the fighters come to rest before the
    // level opens and the hum starts at the tips, so neither a settling blade nor the jump from the origin
    // to the blade is heard as speed.
    ASSERT_GE(levelFrames_.size(), 2u);
    for (size_t first : levelFrames_) {
        ASSERT_LE(first + 60, humDb_.size());
        for (size_t f = first; f < first + 60; ++f)
            EXPECT_LE(humDb_[f], -40.0f) << "frame " << f - first << " of the level from frame " << first
                                         << ", the faster tip at " << tipSpeed_[f] << " u/s";
    }
}

}  // namespace
