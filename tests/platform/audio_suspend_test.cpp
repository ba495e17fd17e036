// Holding the audio output while the app is in the background, on the real-time output (the sound card or
// OpenAL Soft's null output).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSuspend.h"
#include "platform/audio_test_clips.h"

namespace {

class AudioSuspendTest : public ::testing::Test {
protected:
    void SetUp() override {
        AudioDevice::Close();
        ASSERT_TRUE(AudioDevice::EnsureOpen());
    }
    void TearDown() override { AudioSuspend::Resume(); }

    // A looping tone playing and seen moving.
    void StartTone(AudioSource& source) {
        PcmData pcm;
        pcm.channels = 1;
        pcm.sampleRate = TempSoundFolder::kRate;
        pcm.samples = TempSoundFolder::Tone(1.0, 300.0, 0.3);
        source.SetClip(AudioClip::Create("tone", pcm));
        source.SetLoop(true);
        source.Play();
        ASSERT_TRUE(PollUntil([&] { return source.timeSamples() > 0; }, [] {}));
    }
    static void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

TEST_F(AudioSuspendTest, HeldPlaybackStandsStillAndGoesOnAfterResume) {
    AudioSource source;
    StartTone(source);
    ASSERT_TRUE(AudioSuspend::Suspend());
    EXPECT_TRUE(AudioSuspend::suspended());
    EXPECT_TRUE(AudioSuspend::Suspend());  // a second hold changes nothing
    const int held = source.timeSamples();
    Sleep(150);  // a dozen mixer periods of the real-time output
    EXPECT_EQ(source.timeSamples(), held);
    EXPECT_TRUE(source.isPlaying());  // held, not stopped: the sound manager sees it still playing
    AudioSuspend::Resume();
    EXPECT_FALSE(AudioSuspend::suspended());
    EXPECT_TRUE(PollUntil([&] { return source.timeSamples() != held; }, [] {}));
}

TEST_F(AudioSuspendTest, ResumeWithoutSuspendAndLoopbackOutputAreHarmless) {
    AudioSuspend::Resume();
    EXPECT_FALSE(AudioSuspend::suspended());
    ASSERT_TRUE(AudioDevice::OpenLoopback());
    EXPECT_FALSE(AudioSuspend::Suspend());  // the loopback output mixes only when asked to
    EXPECT_FALSE(AudioSuspend::suspended());
    AudioDevice::Close();
    EXPECT_FALSE(AudioSuspend::Suspend());  // nothing open
}

}  // namespace
