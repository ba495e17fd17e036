// A headless duel on the shipped content, watched through the sound manager: the combat code requests its
// sounds at their moments and the sword hum follows the tip speed.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "fighters/Level.h"
#include "game/GameHost.h"
#include "game/LevelSimulator.h"
#include "game/Main.h"
#include "game/PointerDriver.h"
#include "game/StrokeScript.h"
#include "platform/App.h"
#include "platform/PlayerPrefs.h"
#include "platform/Time.h"
#include "platform/audio/AudioSource.h"
#include "sound/SoundManager.h"
#include "support/TempDir.h"

namespace {

struct Request {
    int frame;
    std::string clip;
};

class DuelSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        LevelSimulator::ResetEngine();
        Application::SetPersistentDataPath(data_.str());
        PlayerPrefs::Open(data_.str());
        Random::Seed(3);
    }
    void TearDown() override { LevelSimulator::ResetEngine(); }

    // Plays the first level with a chest stroke, noting each sound request and the hero's hum pitch.
    void PlayOneLevel() {
        GameHost host;
        PointerDriver driver(*StrokeScript::BuiltIn("chest", 540, 960));
        AppOptions options;
        options.headless = true;
        options.frames = 60 * 30;
        options.pointerScript = [&](int frame, bool& down, Vec2& pos) {
            Main* main = host.main();
            if (!main)
                return;
            driver.Step(*main, down, pos);
            Observe(frame, *main);
        };
        App app(options, std::make_unique<NullWindow>());
        host.onLevelFinished = [&](Main& main, bool) {
            outcome = main.lastOutcome();
            app.RequestQuit();
        };
        ASSERT_EQ(app.Run(host), 0);
    }

    void Observe(int frame, const Main& main) {
        Oxnar::SoundManager* sound = Oxnar::SoundManager::Instance();
        if (!sound || !main.level())
            return;
        channelClips.resize(static_cast<size_t>(sound->SeChannelCount()));
        channelRequested.resize(channelClips.size());
        for (int i = 0; i < sound->SeChannelCount(); ++i) {
            const Oxnar::SoundManager::Channel* c = sound->SeChannel(i);
            auto k = static_cast<size_t>(i);
            std::string clip(c->Busy() ? c->ClipName() : "");
            // A new request: the channel takes another clip, or a stop-same restart raises its request again.
            bool newRequest = c->PlayRequested() && !channelRequested[k];
            if ((!clip.empty() && clip != channelClips[k]) || newRequest)
                requests.push_back({frame, clip});
            channelClips[k] = clip;
            channelRequested[k] = c->PlayRequested();
            if (clip == "hum_electric_light_neon_loop_02" && c->Source()) {
                (main.state() == Main::State::Playing ? playingPitch : drawingPitch)
                    .push_back(c->Source()->pitch());
            }
        }
        const auto& players = main.level()->Players();
        for (size_t p = 0; p < players.size() && p < 2; ++p) {
            if (players[p]->Dead() && deathFrame[p] < 0)
                deathFrame[p] = frame;
        }
    }

    int FirstRequest(const std::string& clip, int fromFrame = 0) const {
        for (const Request& r : requests) {
            if (r.clip == clip && r.frame >= fromFrame)
                return r.frame;
        }
        return -1;
    }
    static float Mean(const std::vector<float>& v) {
        float s = 0.0f;
        for (float x : v)
            s += x;
        return v.empty() ? 0.0f : s / static_cast<float>(v.size());
    }

    TempDir data_;
    std::vector<std::string> channelClips;
    std::vector<bool> channelRequested;
    std::vector<Request> requests;
    std::vector<float> drawingPitch, playingPitch;
    int deathFrame[2] = {-1, -1};
    Main::Outcome outcome = Main::Outcome::None;
};

TEST_F(DuelSoundTest, SoundsComeAtTheirMomentsAndTheHumFollowsTheTip) {
    PlayOneLevel();
    // Level start: two zaps and the two hum loops, in the level's first frames.
    int zaps = 0;
    for (const Request& r : requests) {
        if (r.frame <= 12 && r.clip.rfind("sci-fi_weapon_blaster_laser_boom_zap_0", 0) == 0)
            ++zaps;
    }
    EXPECT_EQ(zaps, 2);
    EXPECT_GE(FirstRequest("hum_electric_light_neon_loop_02"), 0);
    // The hum rises while the swords travel their curves above where it had settled while the fighters
    // waited.
    ASSERT_GE(drawingPitch.size(), 40u);
    ASSERT_FALSE(playingPitch.empty());
    std::vector<float> settled(drawingPitch.end() - 40, drawingPitch.end());
    EXPECT_GT(*std::max_element(playingPitch.begin(), playingPitch.end()), Mean(settled) + 0.3f);
    // A death is heard in the frame it happens (the observer runs at the start of the next one).
    ASSERT_NE(outcome, Main::Outcome::Draw) << "the chest stroke on the first level should end with a death";
    // The first death (both may die).
    int died = deathFrame[0] < 0
                   ? deathFrame[1]
                   : (deathFrame[1] < 0 ? deathFrame[0] : std::min(deathFrame[0], deathFrame[1]));
    ASSERT_GE(died, 0);
    int deathSound = FirstRequest("シーン切り替え2");
    EXPECT_GE(deathSound, died - 1);
    EXPECT_LE(deathSound, died + 1);
    // Someone was hit before anyone died: the hit sound was requested before the death sound.
    int hit = FirstRequest("sci-fi_weapon_blaster_laser_boom_01");
    EXPECT_GE(hit, 0);
    EXPECT_LE(hit, deathSound);
}

}  // namespace
