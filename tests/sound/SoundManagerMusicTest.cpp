/*
 * Checks how the sound manager moves music between its two channels, 0 and 1: immediate start,
 * fade-out with a delayed or overlapping successor, fade-in, reservation, stop, mute and group
 * levels. Each test builds a manager with three preloaded tones, issues play or stop calls, then
 * reads the channels directly. Fades advance by the seconds passed to ManualUpdate, so their
 * levels are exact numbers, while clips end in real time on the audio device and have to be polled
 * for.
 */
#include "sound/SoundManagerFixture.h"

namespace {

class SoundManagerMusicTest : public SoundManagerTest {
protected:
    // Waits for the clips to be cached, because the tests expect PlayBgm to start a channel within
    // the call itself. The tone of 0.15 s is there to run out by itself.
    SoundManager& CreateWithMusic(const std::string& fields = "{}") {
        folder.AddTone("theme", 1.0);
        folder.AddTone("battle", 1.0);
        folder.AddTone("short", 0.15);
        SoundManager& sm = Create(fields);
        Preload(sm, {"theme", "battle", "short"});
        return sm;
    }
};

TEST_F(SoundManagerMusicTest, FirstMusicStartsAtOnceOnChannelZero) {
    SoundManager& sm = CreateWithMusic();
    sm.PlayBgm("theme");
    EXPECT_TRUE(Bgm(sm, 0).Playing());
    EXPECT_EQ(sm.NextBgmChannelIndex(), 1);
    EXPECT_EQ(sm.BgmName(), "theme");
    EXPECT_TRUE(sm.BgmPlaying());
    EXPECT_TRUE(sm.BgmLooping());
}

TEST_F(SoundManagerMusicTest, SameMusicAgainDoesNothingUnlessIgnoreSameIsOff) {
    SoundManager& sm = CreateWithMusic();
    sm.PlayBgm("theme");
    sm.PlayBgm("theme");
    // The index stays at 1, so the repeated call took no channel and began no fade.
    EXPECT_EQ(sm.NextBgmChannelIndex(), 1);
    EXPECT_FALSE(Bgm(sm, 1).Busy());
    EXPECT_EQ(Bgm(sm, 0).FadeSpeed(), 0.0f);

    // With no overlap the restarted theme is requested on channel 1 while channel 0 fades out, and
    // the next index wraps back to 0.
    sm.PlayBgm("theme", 0, true, 0.5f, 0, 0, false);
    EXPECT_EQ(sm.NextBgmChannelIndex(), 0);
    EXPECT_TRUE(Bgm(sm, 1).PlayRequested());
    EXPECT_LT(Bgm(sm, 0).FadeSpeed(), 0.0f);
}

TEST_F(SoundManagerMusicTest, NewMusicWaitsForTheFadeOutLessTheOverlap) {
    struct Case {
        float fadeOut, overlap, delay;
    };
    for (const Case& c : {Case{1.0f, 0.0f, 1.0f}, Case{1.0f, 0.25f, 0.75f}, Case{0.5f, 0.5f, 0.0f}}) {
        SoundManager& sm = CreateWithMusic();
        sm.PlayBgm("theme");
        sm.PlayBgm("battle", 0, true, c.fadeOut, 0, c.overlap);
        // A fade-out covers 80 dB: 1 s gives -80 dB per second, 0.5 s gives -160. The new music's
        // delay is the fade-out less the overlap, so 1.0 - 0.25 = 0.75 s.
        EXPECT_FLOAT_EQ(Bgm(sm, 0).FadeSpeed(), -80.0f / c.fadeOut);
        EXPECT_FLOAT_EQ(Bgm(sm, 1).Delay(), c.delay);
        EXPECT_EQ(Bgm(sm, 1).Playing(), c.delay <= 0.0f);
        EXPECT_EQ(sm.BgmName(), "battle");
        GameObject::Destroy(object_);
        // Cleared so that TearDown does not destroy the last case's object a second time.
        object_ = nullptr;
    }
}

TEST_F(SoundManagerMusicTest, CrossFadeHandsOverFromOneChannelToTheOther) {
    SoundManager& sm = CreateWithMusic();
    sm.PlayBgm("theme");
    sm.PlayBgm("battle", 0, true, 0.5f, 0.5f, 0.5f);  // overlap equal to the fade-out: both fade at once
    EXPECT_TRUE(Bgm(sm, 1).Playing());
    EXPECT_FLOAT_EQ(Bgm(sm, 1).FadedVolume(), sm.SilenceDb());
    sm.ManualUpdate(0.25f);
    // Both channels move at 160 dB per second, so after 0.25 s one has fallen from 0 to -40 and
    // the other has risen from -80 to -40.
    EXPECT_FLOAT_EQ(Bgm(sm, 0).FadedVolume(), -40.0f);
    EXPECT_FLOAT_EQ(Bgm(sm, 1).FadedVolume(), -40.0f);
    sm.ManualUpdate(0.25f);
    EXPECT_FALSE(Bgm(sm, 0).Busy());
    EXPECT_FLOAT_EQ(Bgm(sm, 1).FadedVolume(), 0.0f);
    EXPECT_EQ(Bgm(sm, 1).FadeSpeed(), 0.0f);
}

TEST_F(SoundManagerMusicTest, FadeInStopsAtTheRequestedLevel) {
    SoundManager& sm = CreateWithMusic();
    sm.PlayBgm("theme", -20.0f, true, 0.5f, 1.0f);
    // From -80 to -20 dB in 1 s is 60 dB per second. The updates below add up to 2 s, twice the
    // fade, so a level that was not held at its target would overshoot.
    EXPECT_FLOAT_EQ(Bgm(sm, 0).FadeSpeed(), 60.0f);
    for (int i = 0; i < 8; ++i)
        sm.ManualUpdate(0.25f);
    EXPECT_FLOAT_EQ(Bgm(sm, 0).FadedVolume(), -20.0f);
    EXPECT_NEAR(Bgm(sm, 0).Source()->volume(), SoundManager::FromDecibel(-20.0f), 1e-6f);
}

TEST_F(SoundManagerMusicTest, ReservedMusicWaitsUntilTheCurrentOneEnds) {
    SoundManager& sm = CreateWithMusic();
    // Not looped, since a reservation is released by the current clip ending.
    sm.PlayBgm("short", 0, false);
    sm.ReserveBgm("theme");
    EXPECT_TRUE(sm.BgmReserved());
    EXPECT_TRUE(Bgm(sm, 1).Paused());
    EXPECT_EQ(Bgm(sm, 0).FadeSpeed(), 0.0f);  // the current music is left to end by itself
    // Longer than the clip, but this is just time told to the manager; the waiting channel must
    // not start on it.
    sm.ManualUpdate(0.5f);
    EXPECT_FALSE(Bgm(sm, 1).Playing());

    ASSERT_TRUE(PollUntil([&] { return !sm.BgmReserved(); }, [&] { sm.ManualUpdate(0.016f); }));
    EXPECT_FALSE(Bgm(sm, 0).Busy());
    EXPECT_FALSE(Bgm(sm, 1).Paused());
    // The end of the reservation lifts the pause; one more update runs before the channel is
    // expected to play.
    sm.ManualUpdate(0.016f);
    EXPECT_TRUE(Bgm(sm, 1).Playing());
    EXPECT_EQ(sm.BgmName(), "theme");
}

TEST_F(SoundManagerMusicTest, StoppingWhileMusicIsReservedDropsTheWaitingMusic) {
    SoundManager& sm = CreateWithMusic();
    sm.PlayBgm("theme");
    sm.ReserveBgm("battle");
    sm.StopBgm(0.0f);
    sm.ManualUpdate(0.0f);
    EXPECT_FALSE(Bgm(sm, 0).Busy());
    EXPECT_FALSE(Bgm(sm, 1).Busy());
    EXPECT_FALSE(sm.BgmPlaying());
    // The waiting channel must give its clip reference back, though it never played.
    EXPECT_EQ(sm.GetClipManager()->Find("battle")->ReferenceCount(), 0);
}

TEST_F(SoundManagerMusicTest, StopAllFadesMusicUnlessImmediateAndStopsEffects) {
    folder.AddTone("zap", 2.0);
    SoundManager& sm = CreateWithMusic();
    Preload(sm, {"zap"});
    sm.PlayBgm("theme");
    const int zap = sm.PlaySe("zap");
    sm.StopAll();
    EXPECT_FALSE(Se(sm, zap).Busy());
    // The default fade-out is 0.5 s: 80 / 0.5 = 160. The name is already empty while the channel
    // still fades.
    EXPECT_FLOAT_EQ(Bgm(sm, 0).FadeSpeed(), -160.0f);
    EXPECT_EQ(sm.BgmName(), "");

    sm.PlayBgm("battle");
    sm.StopAll(true);
    sm.ManualUpdate(0.0f);
    EXPECT_FALSE(sm.BgmPlaying());
}

TEST_F(SoundManagerMusicTest, MutedRefusesMusicButStillStopsIt) {
    SoundManager& sm = CreateWithMusic();
    sm.PlayBgm("theme");
    sm.SetMuted(true);
    sm.PlayBgm("battle");
    EXPECT_EQ(sm.BgmName(), "theme");
    sm.StopBgm(0.0f);
    sm.ManualUpdate(0.0f);
    EXPECT_FALSE(sm.BgmPlaying());
}

TEST_F(SoundManagerMusicTest, GroupLevelsReachPlayingChannelsAtTheirNextUpdate) {
    // Levels add in decibels: master -6, music -4 and the clip's own -2 make -12.
    SoundManager& sm = CreateWithMusic(R"({"masterVolume": -6, "bgmVolume": -4})");
    sm.PlayBgm("theme", -2.0f);
    EXPECT_NEAR(Bgm(sm, 0).Source()->volume(), SoundManager::FromDecibel(-12.0f), 1e-6f);
    sm.SetMasterVolume(0.0f);
    sm.SetBgmVolume(-10.0f);
    EXPECT_FLOAT_EQ(sm.BgmVolume(), -10.0f);
    sm.ManualUpdate(0.0f);
    // Now 0 - 10 - 2, again -12.
    EXPECT_FLOAT_EQ(Bgm(sm, 0).Volume(), -12.0f);
    EXPECT_NEAR(Bgm(sm, 0).Source()->volume(), SoundManager::FromDecibel(-12.0f), 1e-6f);
    sm.SetSeVolume(3.0f);
    EXPECT_FLOAT_EQ(sm.SeVolume(), 3.0f);
    sm.SetBgmVolume(0.0f);
    sm.ManualUpdate(0.0f);
    // Just the clip's own -2 remains; the effects level of 3 has no part in it.
    EXPECT_FLOAT_EQ(Bgm(sm, 0).Volume(), -2.0f);
}

}  // namespace
