// Resolution and quality scaling: the worked screens, the minimum short side, the asset choice and the
// per-level controller.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/Log.h"
#include "services/ResolutionScaler.h"

using Oxnar::HyperCasual::ResolutionScaler;
using Oxnar::HyperCasual::ResolutionSettings;

namespace {

// The scaler works on the fixture's own settings, which is why tests can swap urpAssets after it
// is built and read its changes back through Active(). Its callback writes to quality and applied,
// so all three are declared before it and outlive it.
class ResolutionScalerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The start values 1 and 0.5 differ from the 2 and 1.0 that WorkedScreens expects, so its
        // checks on Active() fail if the scaler leaves the asset untouched.
        settings.urpAssets = {{"Low", 1024, 1, 0.5f}, {"Mid", 2048, 1, 0.5f}, {"High", 4096, 1, 0.5f}};
    }
    const RenderQualityAsset& Active() const {
        // An index of -1 becomes a huge size_t here, so at() throws and the test fails instead of
        // reading outside the list.
        return settings.urpAssets.at(static_cast<std::size_t>(scaler.ActiveAssetIndex()));
    }

    ResolutionSettings settings;
    RenderQuality quality;  // what the renderer was last given
    int applied = 0;
    ResolutionScaler scaler{settings, [this](const RenderQuality& q) {
                                quality = q;
                                ++applied;
                            }};
    LogCapture log;
};

TEST_F(ResolutionScalerTest, WorkedScreens) {
    struct Case {
        int w, h;
        float screenDpi, dpi;
        int renderW, renderH;
        float inEffect;
        int shadow;
    };
    // First row: 250 / 440 = 0.5681818, so 1080 becomes 613.6 and 2340 becomes 1329.5, both
    // rounded up, and 2048 is the smallest shadow size above 1329.5. In the second, 480 / 720
    // gives 320 * 0.6667 = 213.3 dpi. In the fourth the picture uses the held scale but the asset
    // choice the unheld one, 1280 * 1.25 = 1600.
    const Case cases[] = {
        {1080, 2340, 440, 250, 614, 1330, 250.0f, 2048},    // longSide 1329.5
        {720, 1280, 320, 200, 480, 854, 213.33333f, 1024},  // width 450 raised to 480
        {1280, 720, 320, 200, 854, 480, 213.33333f, 1024},  // sideways: the height is the short side
        {720, 1280, 320, 400, 720, 1280, 320.0f, 2048},     // scale 1.25 held to 1; asset for 1600
        {1000, 1000, 500, 100, 480, 480, 240.0f, 1024},     // square: the short side is the height
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " dpi " << c.dpi);
        scaler.SetPhysicalScreen(c.w, c.h, c.screenDpi);
        EXPECT_FLOAT_EQ(scaler.UpdateResolution(c.dpi, 2), c.inEffect);
        EXPECT_EQ(scaler.ScreenWidth(), c.renderW);
        EXPECT_EQ(scaler.ScreenHeight(), c.renderH);
        EXPECT_FLOAT_EQ(scaler.ScreenDpi(), c.inEffect);
        EXPECT_EQ(Active().mainLightShadowmapResolution, c.shadow);
        EXPECT_EQ(Active().msaaSampleCount, 2);
        // The asset's own scale is set from 0.5 to 1; the reduction is carried by
        // quality.renderScale instead.
        EXPECT_FLOAT_EQ(Active().renderScale, 1.0f);
        // The renderer draws the rendering resolution's share of the window with the asset's settings.
        EXPECT_EQ(static_cast<int>(std::ceil(static_cast<float>(c.w) * quality.renderScale)), c.renderW);
        EXPECT_EQ(quality.mainLightShadowmapResolution, c.shadow);
        EXPECT_EQ(quality.msaaSampleCount, 2);
    }
}

TEST_F(ResolutionScalerTest, LogLineShowsTheNumbersInTheirShortestForm) {
    scaler.SetPhysicalScreen(1080, 2340, 440);
    scaler.UpdateResolution(250, 4);
    EXPECT_TRUE(log.Contains(
        "SetReso: physicalDpi=440 settingDpi=250 1080x2340 scale=0.5681818 shadow=2048 msaa=4 index=1"));
}

TEST_F(ResolutionScalerTest, AssetChoiceTakesTheFirstOfEqualsAndFallsBackToTheLargest) {
    // The sizes are unsorted and repeated: 1000 must pass over A, which is large enough too, for
    // the tighter B, and the pairs A/C and D/E show that the earlier of equals wins.
    settings.urpAssets = {
        {"A", 2048, 1, 1}, {"B", 1024, 1, 1}, {"C", 2048, 1, 1}, {"D", 4096, 1, 1}, {"E", 4096, 1, 1}};
    EXPECT_EQ(ResolutionScaler::ChooseAsset(settings.urpAssets, 1500.0f), 0);
    EXPECT_EQ(ResolutionScaler::ChooseAsset(settings.urpAssets, 1000.0f), 1);
    EXPECT_EQ(ResolutionScaler::ChooseAsset(settings.urpAssets, 2048.0f), 3);  // larger, not equal
    EXPECT_EQ(ResolutionScaler::ChooseAsset(settings.urpAssets, 5000.0f), -1);
    EXPECT_EQ(ResolutionScaler::LargestAsset(settings.urpAssets), 3);

    scaler.SetPhysicalScreen(3000, 6000, 100);  // longSide 6000: no asset is larger
    scaler.UpdateResolution(100, 1);
    EXPECT_EQ(Active().name, "D");
    // The log keeps the result of the choice, -1, while the asset in use is the fallback D.
    EXPECT_TRUE(log.Contains("shadow=4096 msaa=1 index=-1"));
}

TEST_F(ResolutionScalerTest, InvalidMultisampleCountIsAppliedAsOne) {
    scaler.SetPhysicalScreen(1080, 2340, 440);
    for (int bad : {0, 3, 8, -2}) {
        scaler.UpdateResolution(250, bad);
        EXPECT_EQ(Active().msaaSampleCount, 1) << bad;
        EXPECT_EQ(quality.EffectiveMsaa(), 1) << bad;
    }
    EXPECT_TRUE(log.Contains("msaa=3"));  // logged as requested
}

TEST_F(ResolutionScalerTest, WithoutAssetsOnlyTheResolutionIsSet) {
    settings.urpAssets.clear();
    scaler.SetPhysicalScreen(1080, 2340, 440);
    EXPECT_FLOAT_EQ(scaler.UpdateResolution(250, 2), 250.0f);
    EXPECT_EQ(scaler.ScreenWidth(), 614);
    EXPECT_EQ(scaler.ActiveAssetIndex(), -1);
    EXPECT_FLOAT_EQ(quality.renderScale, 0.5681818f);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no render-quality asset"));
}

TEST_F(ResolutionScalerTest, ControllerMovesOneStepPerLevel) {
    struct Case {
        double avgFrameTime;
        float dpi;
        int msaa;
        float newDpi;
        int newMsaa;
        bool changed;
    };
    // Rates are 1000 / ms: 12 ms is 83 fps, above the fast limit of 55, and 50 ms is 20 fps, below
    // the slow limit of 24. Density moves by a tenth of its present value, 250 to 275 or 225.
    // Between the limits only multisampling can fall.
    const Case cases[] = {
        {12.0, 250, 1, 275, 1, true},  // fast, below the screen's density: density first
        {12.0, 440, 1, 440, 2, true},  // fast at the screen's density: multisampling up
        {12.0, 440, 2, 440, 4, true},  {12.0, 440, 4, 440, 4, false},  // nothing left to raise
        {25.0, 250, 4, 250, 2, true},                                  // 40 fps: multisampling down
        {25.0, 250, 1, 250, 1, false},                                 // 40 fps with 1: nothing
        {50.0, 250, 1, 225, 1, true},                                  // 20 fps: density down
        {50.0, 250, 2, 250, 1, true},                                  // slow, multisampling goes first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.avgFrameTime << " ms at " << c.dpi << "/" << c.msaa);
        scaler.SetPhysicalScreen(1080, 2340, 440);
        float dpi = c.dpi;
        int msaa = c.msaa;
        const int before = applied;
        EXPECT_EQ(scaler.TryChangeResolution(c.avgFrameTime, dpi, msaa), c.changed);
        EXPECT_FLOAT_EQ(dpi, c.newDpi);
        EXPECT_EQ(msaa, c.newMsaa);
        EXPECT_EQ(applied != before, c.changed);
    }
}

TEST_F(ResolutionScalerTest, FrameRateBoundariesCountAsNeitherFastNorSlow) {
    scaler.SetPhysicalScreen(1080, 2340, 440);
    float dpi = 250.0f;
    // With multisampling at 1 the middle band has nothing to lower, so false below means that
    // neither limit was crossed.
    int msaa = 1;
    EXPECT_FALSE(scaler.TryChangeResolutionAtFps(55.0, dpi, msaa));  // exactly 55 is not fast
    EXPECT_FALSE(scaler.TryChangeResolutionAtFps(24.0, dpi, msaa));  // exactly 24 is not slow
    EXPECT_TRUE(scaler.TryChangeResolutionAtFps(55.001, dpi, msaa));
    EXPECT_FLOAT_EQ(dpi, 275.0f);
    EXPECT_TRUE(scaler.TryChangeResolutionAtFps(23.999, dpi, msaa));
    // The step down is a tenth of 275, not a return to 250.
    EXPECT_FLOAT_EQ(dpi, 247.5f);
}

TEST_F(ResolutionScalerTest, ControllerLogsAndStoresTheDensityInEffect) {
    scaler.SetPhysicalScreen(720, 1280, 320);
    float dpi = 200.0f;  // below what the minimum short side allows
    int msaa = 1;
    EXPECT_TRUE(scaler.TryChangeResolution(50.0, dpi, msaa));
    EXPECT_TRUE(log.Contains("TryChangeReso: 20.00 dpi: 200 -> 180 msaa: 1 -> 1"));
    // 180 / 320 would make the width 405, so it is raised to 480 and the stored density ends at
    // 213.3, above the 200 it started from.
    EXPECT_FLOAT_EQ(dpi, 213.33333f);
    EXPECT_EQ(scaler.ScreenWidth(), 480);
}

TEST_F(ResolutionScalerTest, ControllerIgnoresAFrameTimeItCannotJudge) {
    scaler.SetPhysicalScreen(1080, 2340, 440);
    // Division would turn 0 into an infinite rate and -5 into a negative one, and NaN compares
    // false with both limits. Multisampling starts at 4 so that a wrong slow or middle verdict
    // would show as a drop.
    for (double bad : {0.0, -5.0, std::nan("")}) {
        float dpi = 250.0f;
        int msaa = 4;
        EXPECT_FALSE(scaler.TryChangeResolution(bad, dpi, msaa));
        EXPECT_EQ(msaa, 4);
    }
}

}  // namespace
