// Vibration: pulse lengths, the minimum spacing, failures reported and not raised, and the SDL plugin without
// a device.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/Log.h"
#include "platform/sdk/SdkRegistry.h"
#include "platform/sdk/SdlVibrationPlugin.h"
#include "services/Vibrator.h"

using Oxnar::HyperCasual::Vibrator;

namespace {

class RecordingPlugin : public IVibrationPlugin {
public:
    bool HasVibrator() override { return hasVibrator; }
    void Vibrate(int milliseconds) override {
        if (fail)
            throw std::runtime_error("vibration service gone");
        pulses.push_back(milliseconds);
    }
    bool hasVibrator = true;
    bool fail = false;
    std::vector<int> pulses;
};

class VibratorTest : public ::testing::Test {
protected:
    void Advance(double seconds) {
        now += std::chrono::duration_cast<Clock::TimePoint::duration>(std::chrono::duration<double>(seconds));
    }

    RecordingPlugin plugin;
    Clock::TimePoint now = Clock::TimePoint(std::chrono::hours(24 * 365 * 50));
    Vibrator vibrator{plugin, [this] { return now; }};
};

TEST_F(VibratorTest, PulsesCloserThanTheMinimumSpacingAreDropped) {
    struct Case {
        double gap;
        std::size_t pulses;
    };
    for (const Case c : {Case{0.1, 1}, Case{0.2, 2}, Case{0.125, 2}, Case{0.124, 1}}) {
        SCOPED_TRACE(c.gap);
        plugin.pulses.clear();
        Advance(1.0);
        vibrator.VibrateStrong();
        Advance(c.gap);
        vibrator.VibrateStrong();
        EXPECT_EQ(plugin.pulses.size(), c.pulses);
    }
}

TEST_F(VibratorTest, WeakAndStrongPulsesHaveTheirLengthsAndShareTheSpacing) {
    vibrator.VibrateWeak();
    Advance(0.05);
    vibrator.VibrateStrong();  // too soon after the weak one
    Advance(0.2);
    vibrator.VibrateStrong();
    EXPECT_EQ(plugin.pulses, (std::vector<int>{5, 100}));
    EXPECT_TRUE(vibrator.Enabled);
}

TEST_F(VibratorTest, AFailingPluginIsLoggedAndReportedButNotRaised) {
    plugin.fail = true;
    std::string reported;
    vibrator.OnError = [&](const std::exception& e) { reported = e.what(); };
    LogCapture log;
    EXPECT_NO_THROW(vibrator.VibrateStrong());
    EXPECT_EQ(reported, "vibration service gone");
    EXPECT_TRUE(log.Contains(LogLevel::Exception, "vibration service gone"));
}

TEST(VibratorDevice, EnabledTellsWhetherTheDeviceHasAVibrator) {
    RecordingPlugin none;
    none.hasVibrator = false;
    Vibrator v(none);
    EXPECT_FALSE(v.Enabled);
    v.VibrateWeak();  // not consulted: the plugin still gets the pulse
    EXPECT_EQ(none.pulses.size(), 1u);
}

// The process-wide vibrator outlives the plugins the registry hands out: tests and simulators reset the
// registry between runs, and a pulse must reach the plugin in place now, never a destroyed one.
TEST(VibratorInstance, PulsesReachThePluginTheRegistryHoldsNow) {
    (void)Vibrator::Instance();
    auto first = std::make_unique<RecordingPlugin>();
    RecordingPlugin* firstSeen = first.get();
    SdkRegistry::SetVibration(std::move(first));
    Vibrator::Instance().VibrateStrong();
    EXPECT_EQ(firstSeen->pulses, std::vector<int>{100});
    SdkRegistry::Reset();  // the first plugin is gone
    auto second = std::make_unique<RecordingPlugin>();
    RecordingPlugin* secondSeen = second.get();
    SdkRegistry::SetVibration(std::move(second));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));  // past the pulses' minimum spacing
    Vibrator::Instance().VibrateWeak();
    EXPECT_EQ(secondSeen->pulses, std::vector<int>{5});
    SdkRegistry::Reset();
}

TEST(SdlVibrationPlugin, WithoutADeviceAPulseIsALoggedNoOp) {
    SdlVibrationPlugin plugin;
    if (plugin.HasVibrator())
        GTEST_SKIP() << "this machine has a haptic device";
    LogCapture log;
    plugin.Vibrate(100);
    plugin.Vibrate(5);
    std::size_t lines = 0;
    for (const auto& l : log.Lines())
        lines += l.message.find("no vibrator") != std::string::npos ? 1 : 0;
    EXPECT_EQ(lines, 1u);
}

}  // namespace
