/*
 * Exercises sound effects from request to release: PlaySe picks a channel and returns its index,
 * ManualUpdate moves delays, fades and endings forward, and the stop calls give the channel and
 * its clip reference back. Levels are in decibels and add up across master, group and sound. Most
 * tests run against a device that plays in its own time, so they poll for progress; the loopback
 * tests at the end render an exact number of seconds before each update, which makes positions and
 * endings predictable.
 */
#include <cmath>
#include <limits>

#include "platform/ComponentRegistry.h"
#include "platform/Log.h"
#include "sound/SoundComponents.h"
#include "sound/SoundManagerFixture.h"

namespace {

constexpr int kInvalid = SoundManager::InvalidChannelIndex;

TEST(SoundManagerDecibels, ConvertsBetweenDecibelsAndGain) {
    EXPECT_FLOAT_EQ(SoundManager::ToDecibel(1.0f), 0.0f);
    EXPECT_FLOAT_EQ(SoundManager::ToDecibel(0.1f), -20.0f);
    // Zero and negative gains have no finite logarithm; they give the lowest finite float instead
    // of minus infinity or NaN.
    EXPECT_EQ(SoundManager::ToDecibel(0.0f), -3.4028235e38f);
    EXPECT_EQ(SoundManager::ToDecibel(-1.0f), -std::numeric_limits<float>::max());
    EXPECT_FLOAT_EQ(SoundManager::FromDecibel(-20.0f), 0.1f);
    EXPECT_FLOAT_EQ(SoundManager::FromDecibel(0.0f), 1.0f);
    EXPECT_NEAR(SoundManager::FromDecibel(SoundManager::ToDecibel(0.37f)), 0.37f, 1e-6f);
    // This is one above the smallest int, far from any channel index.
    EXPECT_EQ(SoundManager::InvalidChannelIndex, -2147483647);
}

TEST_F(SoundManagerTest, CreationMakesNamedChannelObjectsAndRegistersTheInstance) {
    SoundManager& sm = Create(R"({"seChannelCount": 3})");
    EXPECT_EQ(SoundManager::Instance(), &sm);
    ASSERT_EQ(sm.SeChannelCount(), 3);
    EXPECT_EQ(Bgm(sm, 0).Object()->name, "BgmChannel0");
    EXPECT_EQ(Bgm(sm, 1).Object()->name, "BgmChannel1");
    EXPECT_EQ(Se(sm, 2).Object()->name, "SeChannel2");
    EXPECT_EQ(Se(sm, 2).Object()->parent(), object_);
    EXPECT_NE(Se(sm, 0).Source(), nullptr);
    EXPECT_EQ(sm.GetClipManager()->RootPath(), "Sounds/");

    GameObject* channelObject = Se(sm, 0).Object();
    // The reference lets the test ask, after the parent is destroyed, whether the child channel
    // object went with it.
    Ref<GameObject> channelRef(channelObject);
    GameObject::Destroy(object_);
    // Cleared so that the fixture does not keep pointing at a destroyed object.
    object_ = nullptr;
    EXPECT_EQ(SoundManager::Instance(), nullptr);
    EXPECT_FALSE(Alive(channelRef));
}

TEST_F(SoundManagerTest, ConfigurationKeepsDefaultsForMissingOrBadFields) {
    LogCapture log;
    // Negative counts and a string in place of a number are refused, each with one error, and
    // leave the defaults 4, 32 and -80. The level -6 is valid, and fields that are merely missing
    // log nothing, so the count is exactly 3.
    SoundManager& sm =
        Create(R"({"seChannelCount": -3, "clipCacheSize": -1, "silenceDb": "loud", "seVolume": -6})");
    EXPECT_EQ(sm.SeChannelCount(), 4);
    EXPECT_EQ(sm.GetClipManager()->CacheSize(), 32);
    EXPECT_FLOAT_EQ(sm.SilenceDb(), -80.0f);
    EXPECT_FLOAT_EQ(sm.SeVolume(), -6.0f);
    EXPECT_TRUE(sm.AutoUpdate());
    EXPECT_EQ(log.Count(LogLevel::Error), 3u);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "seChannelCount"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "clipCacheSize"));
}

TEST_F(SoundManagerTest, RegisteredForTemplatesUnderItsName) {
    RegisterSoundComponents();
    std::unique_ptr<Component> c = ComponentRegistry::Create("SoundManager");
    // A failed Create would give a null pointer, which the cast passes on, so this covers a
    // missing registration as well as a wrong type.
    EXPECT_NE(dynamic_cast<SoundManager*>(c.get()), nullptr);
}

TEST_F(SoundManagerTest, FifthOneShotTakesTheChannelThatEndsFirst) {
    folder.AddTone("three", 3.0);
    folder.AddTone("one", 1.0);
    folder.AddTone("four", 4.0);
    folder.AddTone("two", 2.0);
    folder.AddTone("next", 0.5);
    SoundManager& sm = Create();
    Preload(sm, {"three", "one", "four", "two", "next"});
    EXPECT_EQ(sm.PlaySe("three"), 0);
    EXPECT_EQ(sm.PlaySe("one"), 1);
    EXPECT_EQ(sm.PlaySe("four"), 2);
    EXPECT_EQ(sm.PlaySe("two"), 3);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(Se(sm, i).Playing()) << i;

    // With all four channels busy, the 1 s tone on channel 1 has the least time left and gives
    // way. The lengths lie a full second apart, so the short time between the calls does not
    // change the order.
    EXPECT_EQ(sm.PlaySe("next"), 1);
    EXPECT_EQ(Se(sm, 1).ClipName(), "next");
    EXPECT_EQ(sm.GetClipManager()->Find("one")->ReferenceCount(), 0);
    EXPECT_EQ(sm.GetClipManager()->Find("next")->ReferenceCount(), 1);
}

TEST_F(SoundManagerTest, FourLoopsRefuseAFifthButAOneShotCanBeTaken) {
    folder.AddTone("hum", 0.3);
    folder.AddTone("zap", 2.0);
    SoundManager& sm = Create();
    Preload(sm, {"hum", "zap"});
    // The fourth argument is false so that each hum gets a channel of its own instead of
    // restarting the first.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(sm.PlaySe("hum", 0, true, false), i);
    EXPECT_EQ(sm.PlaySe("zap"), 3);
    // The 0.3 s hum is shorter than the 2 s zap, so a choice by remaining time alone would hit a
    // loop.
    EXPECT_EQ(sm.PlaySe("hum", 0, true, false), 3);  // the one-shot is taken, never a loop
    EXPECT_EQ(sm.PlaySe("zap"), kInvalid);
    EXPECT_EQ(sm.PlaySe("hum", 0, false, false), kInvalid);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(Se(sm, i).Looping()) << i;
}

TEST_F(SoundManagerTest, StopSameRestartsOnTheSameChannel) {
    folder.AddTone("a", 2.0);
    folder.AddTone("b", 2.0);
    SoundManager& sm = Create();
    Preload(sm, {"a", "b"});
    ASSERT_EQ(sm.PlaySe("a"), 0);
    ASSERT_EQ(sm.PlaySe("b"), 1);
    // The tones have 8000 samples a second, so this waits until b is past its first half second. A
    // position below 4000 afterwards can then only come from a restart.
    ASSERT_TRUE(
        PollUntil([&] { return Se(sm, 1).Source()->timeSamples() > 4000; }, [&] { sm.ManualUpdate(0.0f); }));

    EXPECT_EQ(sm.PlaySe("b"), 1);
    EXPECT_TRUE(Se(sm, 1).Playing());
    EXPECT_LT(Se(sm, 1).Source()->timeSamples(), 4000);  // started again from the top
    // The restart gives up the old reference before it counts the new one, so the total stays at
    // 1.
    EXPECT_EQ(sm.GetClipManager()->Find("b")->ReferenceCount(), 1);

    EXPECT_EQ(sm.PlaySe("b", 0, false, false), 2);
    EXPECT_EQ(sm.PlaySe("B"), 3);  // names match exactly
    EXPECT_EQ(sm.GetClipManager()->Find("b")->ReferenceCount(), 2);
}

TEST_F(SoundManagerTest, NothingPlaysAtOrBelowTheSilenceFloor) {
    folder.AddTone("s", 2.0);
    struct Case {
        const char* fields;
        float volume;
        bool plays;
    };
    // The floor is -80 and must be exceeded: -10 - 5 - 65 = -80 is refused, while -10 - 5 - 64 =
    // -79 plays. Had the music level counted, the fifth row would come to -129. NaN is refused
    // although it compares as neither above nor below the floor.
    const Case cases[] = {
        {"{}", -80.0f, false},
        {"{}", -79.0f, true},
        {R"({"masterVolume": -10, "seVolume": -5})", -65.0f, false},
        {R"({"masterVolume": -10, "seVolume": -5})", -64.0f, true},
        {R"({"bgmVolume": -50})", -79.0f, true},  // the music level does not count for effects
        {R"({"silenceDb": -40})", -41.0f, false},
        {"{}", std::nanf(""), false},
        {R"({"muted": true})", 0.0f, false},
    };
    for (const Case& c : cases) {
        SoundManager& sm = Create(c.fields);
        // The clip has not been preloaded, so a valid index shows that the request was accepted,
        // not that sound has started.
        const int index = sm.PlaySe("s", c.volume);
        EXPECT_EQ(index != kInvalid, c.plays) << c.fields << " " << c.volume;
        if (!c.plays) {
            EXPECT_FALSE(Se(sm, 0).Busy()) << c.fields << " " << c.volume;
        }
        GameObject::Destroy(object_);
        object_ = nullptr;
    }
}

TEST_F(SoundManagerTest, MutedRefusesNewSoundsButLetsPlayingOnesContinue) {
    folder.AddTone("s", 2.0);
    SoundManager& sm = Create();
    Preload(sm, {"s"});
    ASSERT_EQ(sm.PlaySe("s"), 0);
    // Muting is checked when a sound is requested; the channel already playing is left alone.
    sm.SetMuted(true);
    EXPECT_EQ(sm.PlaySe("s"), kInvalid);
    sm.ManualUpdate(0.1f);
    EXPECT_TRUE(Se(sm, 0).Playing());
}

TEST_F(SoundManagerTest, RequestMadeWhileItsClipLoadsStartsWhenItArrivesAndTheDelayHasRunOut) {
    folder.AddTone("late", 1.0);
    SoundManager& sm = Create();
    const int index = sm.PlaySe("late", 0, false, true, 1.0f, 0.25f);
    ASSERT_EQ(index, 0);
    EXPECT_TRUE(Se(sm, 0).Busy());
    EXPECT_TRUE(Se(sm, 0).PlayRequested());
    EXPECT_FALSE(Se(sm, 0).Playing());
    EXPECT_TRUE(sm.IsClipLoading("late"));

    WaitLoaded(sm, {"late"});  // no time passes for the delay while waiting
    EXPECT_FALSE(Se(sm, 0).Playing());
    // The delay of 0.25 is used up by two steps of 0.125, which add without rounding. The update
    // that brings it to zero does not start the sound yet; the next one does.
    sm.ManualUpdate(0.125f);
    sm.ManualUpdate(0.125f);
    EXPECT_FALSE(Se(sm, 0).Playing());
    sm.ManualUpdate(0.125f);
    EXPECT_TRUE(Se(sm, 0).Playing());
    EXPECT_TRUE(Se(sm, 0).Source()->isPlaying());
}

TEST_F(SoundManagerTest, LoadedClipWithoutDelayStartsAtOnce) {
    folder.AddTone("now", 1.0);
    SoundManager& sm = Create();
    Preload(sm, {"now"});
    ASSERT_EQ(sm.PlaySe("now", -6.0f, false, true, 1.5f), 0);
    const SoundManager::Channel& c = Se(sm, 0);
    EXPECT_TRUE(c.Playing());
    EXPECT_FALSE(c.PlayRequested());
    EXPECT_TRUE(c.Source()->isPlaying());
    EXPECT_FLOAT_EQ(c.Source()->pitch(), 1.5f);
    // -6 dB is a gain of about 0.501.
    EXPECT_NEAR(c.Source()->volume(), SoundManager::FromDecibel(-6.0f), 1e-6f);
    EXPECT_FLOAT_EQ(c.BaseVolume(), -6.0f);
}

TEST_F(SoundManagerTest, FadeOutFromFullScaleLosesFortyDecibelsPerSecond) {
    folder.AddTone("loop", 0.5);
    SoundManager& sm = Create();
    Preload(sm, {"loop"});
    const int i = sm.PlaySe("loop", 0, true);
    sm.StopSe(i, 2.0f);
    // The fade covers the distance from 0 dB to the -80 floor in 2 s, hence -40 dB per second, or
    // -10 per step of 0.25 s. Seven steps reach -70 and still play; the eighth reaches -80, which
    // stops the source and frees the channel.
    EXPECT_FLOAT_EQ(Se(sm, i).FadeSpeed(), -40.0f);
    for (int step = 1; step <= 7; ++step) {
        sm.ManualUpdate(0.25f);
        ASSERT_TRUE(Se(sm, i).Playing()) << step;
        EXPECT_FLOAT_EQ(Se(sm, i).FadedVolume(), -10.0f * step);
        EXPECT_NEAR(Se(sm, i).Source()->volume(), SoundManager::FromDecibel(-10.0f * step), 1e-6f);
    }
    sm.ManualUpdate(0.25f);
    EXPECT_FALSE(Se(sm, i).Busy());
    EXPECT_FALSE(Se(sm, i).Source()->isPlaying());
    EXPECT_EQ(sm.GetClipManager()->Find("loop")->ReferenceCount(), 0);
}

TEST_F(SoundManagerTest, StopWithoutFadeStopsAtTheNextUpdateEvenWithNoTimePassing) {
    folder.AddTone("loop", 0.5);
    SoundManager& sm = Create();
    Preload(sm, {"loop"});
    const int i = sm.PlaySe("loop", 0, true);
    sm.StopSe(i);
    EXPECT_TRUE(Se(sm, i).Playing());
    // StopSe only marks the channel; the update carries the stop out, even with a time step of 0.
    sm.ManualUpdate(0.0f);
    EXPECT_FALSE(Se(sm, i).Busy());
}

TEST_F(SoundManagerTest, FadeOutOfAQuietSoundUnderALoudGroupStillEnds) {
    folder.AddTone("loop", 0.5);
    SoundManager& sm = Create(R"({"seVolume": 20})");
    Preload(sm, {"loop"});
    // The group's +20 lifts the sound above the floor, so it is accepted. Its own level is already
    // under -80, so a speed worked out as the distance to the floor would point upwards, and a
    // fade waiting to come down to it would not end.
    const int i = sm.PlaySe("loop", -90.0f, true);  // -70 dB in all, below the floor on its own
    ASSERT_NE(i, kInvalid);
    sm.StopSe(i, 1.0f);
    sm.ManualUpdate(0.1f);
    EXPECT_FALSE(Se(sm, i).Busy());
}

TEST_F(SoundManagerTest, ChannelControlsByIndexAndByName) {
    folder.AddTone("hum", 0.5);
    folder.AddTone("zap", 2.0);
    SoundManager& sm = Create();
    Preload(sm, {"hum", "zap"});
    const int hum = sm.PlaySe("hum", -60.0f, true, false, 0.1f);
    const int hum2 = sm.PlaySe("hum", -60.0f, true, false, 0.1f);
    const int zap = sm.PlaySe("zap");

    sm.SetSePitch(hum, 2.0f);
    EXPECT_FLOAT_EQ(Se(sm, hum).Source()->pitch(), 2.0f);
    // Pitch reaches the source at once, but a new volume is only stored until the update below.
    sm.SetSeVolume(hum, -9.0f);
    EXPECT_NEAR(Se(sm, hum).Source()->volume(), SoundManager::FromDecibel(-60.0f),
                1e-6f);  // at the next update
    sm.ManualUpdate(0.0f);
    EXPECT_NEAR(Se(sm, hum).Source()->volume(), SoundManager::FromDecibel(-9.0f), 1e-6f);

    // 4 is the first index past the default four channels. Such indices must be ignored, since
    // callers may pass on what a refused PlaySe returned.
    for (int bad : {kInvalid, -1, 4, std::numeric_limits<int>::max()}) {
        sm.SetSePitch(bad, 3.0f);
        sm.SetSeVolume(bad, 0.0f);
        sm.StopSe(bad);
    }
    // StopSe acts at an update, so one is run before checking that no channel was stopped by
    // mistake.
    sm.ManualUpdate(0.0f);
    EXPECT_TRUE(Se(sm, hum).Playing() && Se(sm, hum2).Playing() && Se(sm, zap).Playing());

    // Stopping by name reaches both channels that play hum and leaves zap without a fade.
    sm.StopSe("hum", 0.5f);
    EXPECT_LT(Se(sm, hum).FadeSpeed(), 0.0f);
    EXPECT_LT(Se(sm, hum2).FadeSpeed(), 0.0f);
    EXPECT_EQ(Se(sm, zap).FadeSpeed(), 0.0f);
}

TEST_F(SoundManagerTest, StopAllLoopSeLeavesOneShots) {
    folder.AddTone("hum", 0.5);
    folder.AddTone("zap", 2.0);
    SoundManager& sm = Create();
    Preload(sm, {"hum", "zap"});
    const int hum = sm.PlaySe("hum", 0, true);
    const int zap = sm.PlaySe("zap");
    // Unlike StopSe, this frees the channels at once, with no update in between.
    sm.StopAllLoopSe();
    EXPECT_FALSE(Se(sm, hum).Busy());
    EXPECT_TRUE(Se(sm, zap).Busy());
    sm.StopAllSe();
    EXPECT_FALSE(Se(sm, zap).Busy());
}

TEST_F(SoundManagerTest, OneShotFreesItsChannelWhenItEnds) {
    folder.AddTone("blip", 0.1);
    SoundManager& sm = Create();
    Preload(sm, {"blip"});
    ASSERT_EQ(sm.PlaySe("blip"), 0);
    // Playback runs on the device's clock, not on the 0.016 passed in, so the test polls until an
    // update finds the sound ended.
    EXPECT_TRUE(PollUntil([&] { return !Se(sm, 0).Busy(); }, [&] { sm.ManualUpdate(0.016f); }));
    EXPECT_EQ(sm.GetClipManager()->Find("blip")->ReferenceCount(), 0);
}

TEST_F(SoundManagerTest, EmptyClipFreesItsChannelAtTheNextUpdate) {
    folder.AddFile("empty.wav", AudioDecoder::EncodeWav16({}, 22050));
    SoundManager& sm = Create();
    Preload(sm, {"empty"});
    // Looping is requested on purpose: a loop without samples has no end to reach, yet it must not
    // hold its channel.
    ASSERT_EQ(sm.PlaySe("empty", 0, true), 0);
    sm.ManualUpdate(0.0f);
    EXPECT_FALSE(Se(sm, 0).Busy());
}

TEST_F(SoundManagerTest, FailedLoadsAreLoggedOnceAndPlayNothing) {
    // This file loads, but as a text asset, which gives the second kind of failure beside a
    // missing file.
    folder.AddText("words.json", "{}");
    SoundManager& sm = Create();
    LogCapture log;
    const int missing = sm.PlaySe("missing");
    const int words = sm.PlaySe("words");
    // Both requests get an index because the outcome of a load is not known yet; the channels are
    // freed once the loads have failed.
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(words, 1);
    WaitLoaded(sm, {"missing", "words"});
    EXPECT_FALSE(Se(sm, 0).Busy());
    EXPECT_FALSE(Se(sm, 1).Busy());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "can't load asset name=missing"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "asset is not an audio clip name=words type=TextAsset"));
    EXPECT_EQ(sm.GetClipManager()->Find("missing")->Exception(), "can't load asset name=missing");

    EXPECT_EQ(sm.PlaySe("missing"), 0);  // still an index, still nothing
    sm.ManualUpdate(0.1f);
    EXPECT_FALSE(Se(sm, 0).Busy());
    // The failed entry stays in the cache with its message, so asking again neither logs a third
    // error nor adds an entry.
    EXPECT_EQ(log.Count(LogLevel::Error), 2u);
    EXPECT_EQ(sm.GetClipManager()->Count(), 2);
}

TEST_F(SoundManagerTest, ShippedCombatAndInterfaceClipsAllLoad) {
    Resources::SetRoot(STROKEBLADE_ASSETS_DIR);
    // Preload takes no reference, so the cache must have room for all 13 names, or some could be
    // evicted before their lengths are read.
    SoundManager& sm = Create(R"({"clipCacheSize": 64})");
    // The escaped names are UTF-8 bytes. Their final 2 stands in a literal of its own because a
    // hex escape swallows every hex digit after it: \xAB2 would be read as one value too large for
    // a char. The compiler joins the adjacent literals.
    const char* names[] = {
        "sci-fi_weapon_blaster_laser_boom_zap_03",
        "sci-fi_weapon_blaster_laser_boom_zap_08",
        "sci-fi_weapon_blaster_laser_boom_zap_04",
        "hum_electric_light_neon_loop_02",
        "sci-fi_weapon_blaster_laser_fun_04",
        "sci-fi_weapon_laser_small_03",
        "\xE6\x89\x8B\xE6\x8C\x81\xE3\x81\xA1\xE8\x8A\xB1\xE7\x81\xAB"
        "2",
        "sci-fi_weapon_blaster_laser_boom_01",
        "sci-fi_weapon_rifle_laser_shot_02",
        "hum_electric_sparks_interference_loop_01",
        "\xE3\x82\xB7\xE3\x83\xBC\xE3\x83\xB3\xE5\x88\x87\xE3\x82\x8A\xE6\x9B\xBF\xE3\x81\x88"
        "2",
        "impact_body_ground_01",
        "ui_button_click_01"};
    LogCapture log;
    for (const char* n : names)
        sm.Preload(n);
    ASSERT_TRUE(PollUntil(
        [&] {
            return !sm.IsAnyClipLoading({std::begin(names), std::end(names)});
        },
        [&] { sm.ManualUpdate(0.0f); }));
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
    for (const char* n : names) {
        const SoundManager::Clip* clip = sm.GetClipManager()->Find(n);
        ASSERT_NE(clip, nullptr) << n;
        // The lower bound catches clips that load but are empty or cut short.
        EXPECT_GT(clip->Length(), 0.03f) << n;
        EXPECT_LT(clip->Length(), 1.5f) << n;
        EXPECT_EQ(clip->Asset()->frequency(), 22050) << n;
    }
}

}  // namespace

namespace {

// The same manager on a loopback device: sound advances only by the samples each step renders.
class SoundManagerLoopbackTest : public SoundManagerTest {
protected:
    // The device is opened before a test creates its manager; if that fails, the assertion keeps
    // the test body from running.
    void SetUp() override { ASSERT_TRUE(AudioDevice::OpenLoopback(TempSoundFolder::kRate)); }
    void TearDown() override {
        // The base class cleans up first, while the loopback device is still open.
        SoundManagerTest::TearDown();
        AudioDevice::Close();
    }
    void Step(SoundManager& sm, float seconds) {
        // Rendering comes before the update so that the update sees the position the sound has
        // reached after these seconds.
        AudioDevice::RenderLoopbackSeconds(seconds);
        sm.ManualUpdate(seconds);
    }
};

TEST_F(SoundManagerLoopbackTest, OneShotKeepsItsChannelForExactlyItsLength) {
    folder.AddTone("half", 0.5);
    SoundManager& sm = Create();
    Preload(sm, {"half"});
    ASSERT_EQ(sm.PlaySe("half"), 0);
    for (int i = 0; i < 4; ++i) {
        Step(sm, 0.1f);
        EXPECT_TRUE(Se(sm, 0).Playing()) << i;
        EXPECT_TRUE(Se(sm, 0).ActuallyStarted()) << i;
    }
    // Four steps of 0.1 s are 0.4 s, or 3200 samples at 8000 a second. The last step of 0.15 s
    // takes the total to 0.55 s, past the tone's 0.5 s.
    EXPECT_EQ(Se(sm, 0).Source()->timeSamples(), 3200);
    Step(sm, 0.15f);
    EXPECT_FALSE(Se(sm, 0).Busy());
}

TEST_F(SoundManagerLoopbackTest, OneShotThatEndsBetweenTwoUpdatesStillFreesItsChannel) {
    folder.AddTone("tick", 0.02);
    SoundManager& sm = Create();
    Preload(sm, {"tick"});
    ASSERT_EQ(sm.PlaySe("tick"), 0);
    // One step is 25 times the tone's length, so the end must be recognised without an earlier
    // update having found the source playing.
    Step(sm, 0.5f);  // the update never saw it moving
    EXPECT_FALSE(Se(sm, 0).Busy());
    EXPECT_EQ(sm.GetClipManager()->Find("tick")->ReferenceCount(), 0);
}

TEST_F(SoundManagerLoopbackTest, LoopPlaysOnUntilStopped) {
    folder.AddTone("loop", 0.1);
    SoundManager& sm = Create();
    Preload(sm, {"loop"});
    ASSERT_EQ(sm.PlaySe("loop", 0, true), 0);
    // Ten steps make one second, ten times the clip's length, so the source must have wrapped
    // round repeatedly.
    for (int i = 0; i < 10; ++i)
        Step(sm, 0.1f);
    EXPECT_TRUE(Se(sm, 0).Playing());
    EXPECT_TRUE(Se(sm, 0).Source()->isPlaying());
}

}  // namespace
