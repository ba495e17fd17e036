#pragma once

#include <cstddef>
#include <vector>

// The main thread's CPU time of each rendered frame from the end of one buffer swap to the moment the next
// frame's drawing has been submitted: input, fixed steps, the per-frame update, routines and the renderer's
// GL calls, but not the swap, where a software rasterizer does its drawing. Thread CPU time, so waiting is
// not counted. The swap's own CPU time (the driver finishing and presenting the frame on this thread) is kept
// apart, so nothing the thread does goes uncounted. Samples go into storage reserved up front: recording
// allocates nothing.
class FrameStats {
public:
    explicit FrameStats(size_t capacity = 1 << 16);

    // After a swap: the next frame's work starts.
    void BeginFrame();
    // Before the renderer starts on the frame.
    void BeginRender();
    // After the frame's drawing is submitted, before the swap.
    void EndWork();
    // The renderer's counts of the frame just submitted (after EndWork).
    void RecordDraws(int drawCalls, int stateChanges, double triangles);

    size_t count() const { return samples_.size(); }
    // Milliseconds; 0 without samples. The fraction is 0.5 for the median.
    double PercentileMs(double fraction) const { return Percentile(samples_, fraction); }
    double MedianMs() const { return PercentileMs(0.5); }
    // The renderer's part alone (its GL calls, from BeginRender to EndWork).
    double RenderMedianMs() const { return Percentile(renderSamples_, 0.5); }
    // Everything before the renderer (input, fixed steps, update, routines).
    double UpdateMedianMs() const { return Percentile(updateSamples_, 0.5); }
    // The swap after the frame, from EndWork to the next BeginFrame.
    double SwapMedianMs() const { return Percentile(swapSamples_, 0.5); }
    // Median draw calls, GL state changes and triangles per frame.
    double DrawCallsMedian() const { return Nth(drawCallSamples_, 0.5); }
    double StateChangesMedian() const { return Nth(stateChangeSamples_, 0.5); }
    double TrianglesMedian() const { return Nth(triangleSamples_, 0.5); }

    // The same figures over the frames from index first on (0 is the first frame recorded): the frames of
    // one stretch of play, such as the duel of a replay, without the screens before it.
    FrameStats From(size_t first) const;

    static double ThreadCpuSeconds();

private:
    // The sample at the fraction of the sorted samples; 0 without samples.
    static double Nth(const std::vector<float>& samples, double fraction);
    // Of samples in seconds, in milliseconds.
    static double Percentile(const std::vector<float>& samples, double fraction) {
        return Nth(samples, fraction) * 1000.0;
    }
    std::vector<float> samples_;
    std::vector<float> renderSamples_;
    std::vector<float> updateSamples_;
    std::vector<float> swapSamples_;
    std::vector<float> drawCallSamples_;
    std::vector<float> stateChangeSamples_;
    std::vector<float> triangleSamples_;
    size_t capacity_;
    double begin_ = -1.0;
    double renderBegin_ = -1.0;
    double workEnd_ = -1.0;
};
