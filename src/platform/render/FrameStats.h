#pragma once

#include <cstddef>
#include <vector>

// The main thread's CPU time of each rendered frame from the end of one buffer swap to the moment the next
// frame's drawing has been submitted: input, fixed steps, the per-frame update, routines and the renderer's
// GL calls, but not the swap, where a software rasterizer does its drawing. Thread CPU time, so waiting is
// not counted. Samples go into storage reserved up front: recording allocates nothing.
class FrameStats {
public:
    explicit FrameStats(size_t capacity = 1 << 16);

    // After a swap: the next frame's work starts.
    void BeginFrame();
    // Before the renderer starts on the frame.
    void BeginRender();
    // After the frame's drawing is submitted, before the swap.
    void EndWork();

    size_t count() const { return samples_.size(); }
    // Milliseconds; 0 without samples. The fraction is 0.5 for the median.
    double PercentileMs(double fraction) const { return Percentile(samples_, fraction); }
    double MedianMs() const { return PercentileMs(0.5); }
    // The renderer's part alone (its GL calls, from BeginRender to EndWork).
    double RenderMedianMs() const { return Percentile(renderSamples_, 0.5); }
    // Everything before the renderer (input, fixed steps, update, routines).
    double UpdateMedianMs() const { return Percentile(updateSamples_, 0.5); }

    static double ThreadCpuSeconds();

private:
    static double Percentile(const std::vector<float>& samples, double fraction);
    std::vector<float> samples_;
    std::vector<float> renderSamples_;
    std::vector<float> updateSamples_;
    size_t capacity_;
    double begin_ = -1.0;
    double renderBegin_ = -1.0;
};
