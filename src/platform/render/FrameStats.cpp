/*
 * Times frames on the calling thread's CPU clock and answers medians and percentiles from the
 * stored samples. A frame runs BeginFrame, BeginRender, EndWork, RecordDraws and the swap, and the
 * next BeginFrame closes the swap's time. A timestamp of -1 means that step has not happened.
 * Samples past the capacity are dropped, so the earliest frames are the ones kept.
 */
#include "platform/render/FrameStats.h"

#include <algorithm>
#include <cmath>
#include <ctime>

FrameStats::FrameStats(size_t capacity) : capacity_(capacity) {
    samples_.reserve(capacity);
    renderSamples_.reserve(capacity);
    updateSamples_.reserve(capacity);
    swapSamples_.reserve(capacity);
    drawCallSamples_.reserve(capacity);
    stateChangeSamples_.reserve(capacity);
    triangleSamples_.reserve(capacity);
}

void FrameStats::BeginRender() {
    renderBegin_ = ThreadCpuSeconds();
}

// Readings mean something only as differences between two calls on the same thread.
double FrameStats::ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void FrameStats::BeginFrame() {
    begin_ = ThreadCpuSeconds();
    // workEnd_ is set only by an EndWork that stored a frame, so swap sample i belongs to frame i.
    // The last frame has no swap sample until BeginFrame runs again.
    if (workEnd_ >= 0.0 && swapSamples_.size() < capacity_)
        swapSamples_.push_back(static_cast<float>(begin_ - workEnd_));
    workEnd_ = -1.0;
}

// With begin at 1.000 s, render begin at 1.006 and now 1.010, it stores 10 ms in all, 6 for the
// update and 4 for the renderer.
void FrameStats::EndWork() {
    if (begin_ < 0.0 || renderBegin_ < 0.0 || samples_.size() >= capacity_)
        return;
    double now = ThreadCpuSeconds();
    samples_.push_back(static_cast<float>(now - begin_));
    renderSamples_.push_back(static_cast<float>(now - renderBegin_));
    updateSamples_.push_back(static_cast<float>(renderBegin_ - begin_));
    // Clearing both marks makes a second EndWork without a new frame store nothing.
    begin_ = renderBegin_ = -1.0;
    workEnd_ = now;
}

void FrameStats::RecordDraws(int drawCalls, int stateChanges, double triangles) {
    // The three count vectors grow together, so the size of one stands for all.
    if (drawCallSamples_.size() >= capacity_)
        return;
    drawCallSamples_.push_back(static_cast<float>(drawCalls));
    stateChangeSamples_.push_back(static_cast<float>(stateChanges));
    triangleSamples_.push_back(static_cast<float>(triangles));
}

FrameStats FrameStats::From(size_t first) const {
    // With capacity 0 the copy is for reading only: further recording into it stores nothing.
    FrameStats part(0);
    auto tail = [first](const std::vector<float>& all) {
        return first < all.size() ? std::vector<float>(all.begin() + static_cast<std::ptrdiff_t>(first), all.end())
                                  : std::vector<float>{};
    };
    part.samples_ = tail(samples_);
    part.renderSamples_ = tail(renderSamples_);
    part.updateSamples_ = tail(updateSamples_);
    part.swapSamples_ = tail(swapSamples_);
    part.drawCallSamples_ = tail(drawCallSamples_);
    part.stateChangeSamples_ = tail(stateChangeSamples_);
    part.triangleSamples_ = tail(triangleSamples_);
    return part;
}

double FrameStats::Nth(const std::vector<float>& samples, double fraction) {
    if (samples.empty())
        return 0.0;
    // nth_element reorders its input, so it works on a copy and the samples stay in frame order
    // for From.
    std::vector<float> sorted = samples;
    // The index is rounded down: four samples at 0.5 give 1.5, so index 1, the lower of the middle
    // two.
    size_t k = static_cast<size_t>(std::clamp(fraction, 0.0, 1.0) * static_cast<double>(sorted.size() - 1));
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(k), sorted.end());
    return static_cast<double>(sorted[k]);
}
