/*
 * Exercises audio playback through OpenAL against two kinds of output. The first fixture uses the
 * process's normal output, where time passes by itself, so its tests poll or sleep. The second
 * opens a loopback device that advances only when RenderLoopback is called, which lets tests
 * compare sample positions and signal levels. The open device is shared state: clips and sources
 * hold handles that belong to it, and reopening the device makes those handles useless.
 */
#include <gtest/gtest.h>

#include <AL/al.h>

#include <cmath>

#include "platform/Log.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioVoicePool.h"
#include "platform/audio_test_clips.h"

namespace {

// Mono 200 Hz tone at the shared test rate. On a loopback device opened at the same rate, one
// rendered sample is one clip sample at pitch 1.
std::shared_ptr<AudioClip> ToneClip(double seconds, double amplitude = 0.5) {
    PcmData pcm;
    pcm.channels = 1;
    pcm.sampleRate = TempSoundFolder::kRate;
    pcm.samples = TempSoundFolder::Tone(seconds, 200.0, amplitude);
    return AudioClip::Create("tone", pcm);
}

// Root mean square level of a block, returning 0 for an empty block instead of dividing by zero.
// The squares are summed in double to keep precision over many samples.
double Rms(const std::vector<float>& samples) {
    double sum = 0.0;
    for (float s : samples)
        sum += double(s) * s;
    return samples.empty() ? 0.0 : std::sqrt(sum / samples.size());
}

// The process's normal output: the sound card, or OpenAL Soft's null output on a machine without one.
class AudioDefaultOutput : public ::testing::Test {
protected:
    // Also reached with a device already open from an earlier test, so opening has to be
    // repeatable.
    void SetUp() override { ASSERT_TRUE(AudioDevice::EnsureOpen()); }
};

TEST_F(AudioDefaultOutput, FallsBackToTheNullOutputAndSaysSoOnce) {
    if (AudioDevice::output() == AudioDevice::Output::Default)
        GTEST_SKIP() << "this machine has a sound card";
    // SetUp has already opened the device, so it is closed first to make the fallback happen again
    // while the log is being captured. The second EnsureOpen finds an open device and must not
    // repeat the message.
    AudioDevice::Close();
    LogCapture log;
    ASSERT_TRUE(AudioDevice::EnsureOpen());
    ASSERT_TRUE(AudioDevice::EnsureOpen());
    EXPECT_EQ(AudioDevice::output(), AudioDevice::Output::Null);
    int lines = 0;
    for (const LogCapture::Line& line : log.Lines())
        lines += line.message.find("null output") != std::string::npos;
    EXPECT_EQ(lines, 1);
    // Running without a sound card is a normal situation and is not reported as an error.
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST_F(AudioDefaultOutput, PlaybackStateAndPositionAdvanceInRealTime) {
    AudioSource source;
    source.SetClip(ToneClip(0.4));
    EXPECT_FALSE(source.isPlaying());
    source.Play();
    EXPECT_TRUE(source.isPlaying());
    // The position moves only as the output consumes samples, so it may still be 0 just after
    // Play.
    EXPECT_TRUE(PollUntil([&] { return source.timeSamples() > 0; }, [] {}));
    EXPECT_GT(source.time(), 0.0f);
    EXPECT_TRUE(PollUntil([&] { return !source.isPlaying(); }, [] {}));
    EXPECT_TRUE(source.hasEnded());
}

TEST_F(AudioDefaultOutput, StopEndsPlaybackAndLoopsKeepGoing) {
    AudioSource source;
    source.SetClip(ToneClip(0.05));
    source.SetLoop(true);
    source.Play();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // four times the clip's length
    EXPECT_TRUE(source.isPlaying());
    source.Stop();
    EXPECT_FALSE(source.isPlaying());
    EXPECT_FALSE(source.hasEnded());  // stopped, not played out
}

TEST_F(AudioDefaultOutput, SourceWithoutClipOrWithEmptyClipDoesNotPlay) {
    AudioSource source;
    EXPECT_FALSE(source.hasEnded());
    source.Play();
    EXPECT_FALSE(source.isPlaying());
    // Play with nothing to play counts as ended at once, so code waiting for hasEnded does not
    // wait forever. Before Play the flag is false, and setting another clip clears it again.
    EXPECT_TRUE(source.hasEnded());
    source.SetClip(AudioClip::Create("empty", PcmData{}));
    EXPECT_FALSE(source.hasEnded());
    source.Play();
    EXPECT_FALSE(source.isPlaying());
    EXPECT_TRUE(source.hasEnded());
    EXPECT_EQ(source.timeSamples(), 0);
}

TEST_F(AudioDefaultOutput, SettingsRejectValuesTheDeviceCannotTake) {
    AudioSource source;
    source.SetPitch(1.5f);
    // A negative or NaN pitch is ignored and the last valid value, 1.5, remains.
    source.SetPitch(-1.0f);
    source.SetPitch(std::nanf(""));
    EXPECT_FLOAT_EQ(source.pitch(), 1.5f);
    // Volume treats bad input in two ways: a negative value is clamped to 0, while infinity is
    // ignored and leaves the 0 already set.
    source.SetVolume(-3.0f);
    EXPECT_FLOAT_EQ(source.volume(), 0.0f);
    source.SetVolume(std::numeric_limits<float>::infinity());
    EXPECT_FLOAT_EQ(source.volume(), 0.0f);
}

// A loopback device renders exactly the samples asked for, so positions and levels are exact.
class AudioLoopback : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(AudioDevice::OpenLoopback(TempSoundFolder::kRate)); }
    // Closing here keeps the loopback device from being taken for the normal output by tests that
    // call EnsureOpen.
    void TearDown() override { AudioDevice::Close(); }
};

TEST_F(AudioLoopback, PositionFollowsRenderedSamplesAndPitch) {
    AudioSource source;
    source.SetClip(ToneClip(1.0));
    source.Play();
    EXPECT_EQ(source.timeSamples(), 0);
    AudioDevice::RenderLoopback(1000);
    EXPECT_EQ(source.timeSamples(), 1000);
    source.SetPitch(2.0f);
    AudioDevice::RenderLoopback(1000);
    // 1000 samples at pitch 1 plus 1000 at pitch 2 give 1000 + 2000 = 3000. The tolerance allows
    // for rounding in the resampler.
    EXPECT_NEAR(source.timeSamples(), 3000, 2);
    // At pitch 2 this consumes another 6000 clip samples, enough to run past the end of the
    // one-second clip.
    AudioDevice::RenderLoopback(3000);
    EXPECT_FALSE(source.isPlaying());
    EXPECT_TRUE(source.hasEnded());
}

TEST_F(AudioLoopback, GainScalesTheOutput) {
    AudioSource source;
    source.SetClip(ToneClip(1.0, 0.8));
    source.SetLoop(true);
    source.Play();
    AudioDevice::RenderLoopback(800);
    const double full = Rms(AudioDevice::LastRendered());
    // The level is the divisor of the ratio below, so a silent render has to stop the test here.
    ASSERT_GT(full, 0.1);
    source.SetVolume(0.25f);
    AudioDevice::RenderLoopback(800);  // the first block may still ramp to the new gain
    AudioDevice::RenderLoopback(800);
    EXPECT_NEAR(Rms(AudioDevice::LastRendered()) / full, 0.25, 0.02);
    source.Stop();
    // The first block after Stop may still hold the tail of the tone; only the second is measured.
    AudioDevice::RenderLoopback(800);
    AudioDevice::RenderLoopback(800);
    EXPECT_LT(Rms(AudioDevice::LastRendered()), 1e-4);
}

TEST_F(AudioLoopback, HandlesFromAClosedDeviceAreInert) {
    std::shared_ptr<AudioClip> clip = ToneClip(0.5);
    AudioSource source;
    source.SetClip(clip);
    source.Play();
    ASSERT_TRUE(source.isPlaying());
    // Opens a new device while the clip and the source still hold handles from the old one.
    ASSERT_TRUE(AudioDevice::OpenLoopback(TempSoundFolder::kRate));
    EXPECT_EQ(clip->buffer(), 0u);
    EXPECT_FALSE(source.isPlaying());
    source.Play();  // the old buffer is never given to the new device
    EXPECT_FALSE(source.isPlaying());
    // The length survives because it does not depend on the device buffer.
    EXPECT_FLOAT_EQ(clip->length(), 0.5f);
}

// Sources are shared: a loaded clip has two sources bound to it, a clip played again takes an idle source
// that already holds it, a third play at once gets a source of its own, each play gets its own settings,
// and a clip freed while stopped sources still hold its buffer takes the buffer with it.
TEST_F(AudioLoopback, StoppedSourcesAreTakenAgainByTheirClipAndFreedWithIt) {
    std::shared_ptr<AudioClip> tone = ToneClip(1.0, 0.8);
    // The raw handle is kept so that OpenAL can still be asked about it after the clip is gone.
    const unsigned buffer = tone->buffer();
    ASSERT_NE(buffer, 0u);
    const int prepared = AudioVoicePool::Count();
    EXPECT_EQ(prepared, 2);
    AudioSource sources[3];
    for (AudioSource& s : sources)
        s.SetClip(tone);
    // Volume 0 is left behind on the pooled source used by this play. If the next play took over
    // that source without applying its own gain, the block rendered below would be silent.
    sources[0].SetVolume(0.0f);
    sources[0].Play();
    sources[0].Stop();
    sources[1].Play();
    AudioDevice::RenderLoopback(800);
    EXPECT_GT(Rms(AudioDevice::LastRendered()), 0.1) << "at the second source's own gain";
    sources[0].Play();
    EXPECT_EQ(AudioVoicePool::Count(), prepared) << "the two plays at once take the two bound sources";
    // Both bound sources are busy now, so the pool has to grow by one.
    sources[2].Play();
    EXPECT_EQ(AudioVoicePool::Count(), prepared + 1);
    EXPECT_EQ(AudioVoicePool::InUse(), 3);
    EXPECT_TRUE(sources[0].isPlaying() && sources[1].isPlaying() && sources[2].isPlaying());
    // Clearing the clip returns the pooled sources, yet they stay bound to the buffer. OpenAL
    // refuses to delete a buffer that is attached to a source, so freeing the clip has to detach
    // them first.
    for (AudioSource& s : sources)
        s.SetClip(nullptr);
    EXPECT_EQ(AudioVoicePool::InUse(), 0);
    tone.reset();
    EXPECT_FALSE(alIsBuffer(buffer)) << "the buffer was deleted although idle sources held it";
}

}  // namespace
