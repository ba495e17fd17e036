// The frame statistics of --stats: a stretch of frames from one on.
#include <gtest/gtest.h>

#include "platform/render/FrameStats.h"

namespace {

void RecordFrame(FrameStats& stats, int drawCalls) {
    stats.BeginFrame();
    stats.BeginRender();
    stats.EndWork();
    stats.RecordDraws(drawCalls, drawCalls * 2, drawCalls * 100.0);
}

TEST(FrameStats, FromCountsOnlyTheFramesFromOneOn) {
    FrameStats stats(16);
    for (int i = 0; i < 5; ++i)
        RecordFrame(stats, 20);  // a drawing screen
    for (int i = 0; i < 3; ++i)
        RecordFrame(stats, 8);  // the duel
    ASSERT_EQ(stats.count(), 8u);
    EXPECT_DOUBLE_EQ(stats.DrawCallsMedian(), 20.0);
    const FrameStats duel = stats.From(5);
    EXPECT_EQ(duel.count(), 3u);
    EXPECT_DOUBLE_EQ(duel.DrawCallsMedian(), 8.0);
    EXPECT_DOUBLE_EQ(duel.StateChangesMedian(), 16.0);
    EXPECT_DOUBLE_EQ(duel.TrianglesMedian(), 800.0);
    EXPECT_EQ(stats.From(0).count(), 8u);
    EXPECT_DOUBLE_EQ(stats.From(0).DrawCallsMedian(), 20.0);
    // Past the last frame: nothing, and the figures read 0.
    EXPECT_EQ(stats.From(8).count(), 0u);
    EXPECT_EQ(stats.From(100).MedianMs(), 0.0);
}

}  // namespace
