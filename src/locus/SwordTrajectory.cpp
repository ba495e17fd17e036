#include "locus/SwordTrajectory.h"

#include <algorithm>

#include "curves/CurveError.h"
#include "curves/FiniteInput.h"
#include "platform/App.h"
#include "platform/FieldReader.h"
#include "platform/Log.h"
#include "platform/Transform.h"

namespace {

constexpr int kCurveOrder = 2;

float SecondsBetween(SwordTrajectory::TimePoint from, SwordTrajectory::TimePoint to) {
    return std::chrono::duration<float>(to - from).count();
}

}  // namespace

void SwordTrajectory::Configure(FieldReader& fields) {
    fields.Read("pointCapacity", pointCapacity);
    fields.Read("timeRange", timeRange);
    fields.Read("timeStep", timeStep);
}

void SwordTrajectory::ManualStart(const MaterialPtr& material, Transform*, Transform*) {
    SetMaterial(material);
    empty_ = true;
    pointIndex_ = 0;
    tipTrajectory_.clear();
    rootTrajectory_.clear();
    times_.clear();
    if (pointCapacity < 2)
        return;
    if (!(timeStep > 0.0f)) {
        Log::Errorf("SwordTrajectory: timeStep must be above 0 (it is {}); the trail stays off", timeStep);
        return;
    }
    const size_t capacity = static_cast<size_t>(pointCapacity);
    tipTrajectory_.assign(capacity, Vec3{});
    rootTrajectory_.assign(capacity, Vec3{});
    times_.assign(capacity, TimePoint{});
    tipLocal_.assign(capacity, Vec3{});
    rootLocal_.assign(capacity, Vec3{});
    sampleTimes_.assign(capacity, 0.0f);
    tipCurve_.emplace(tipLocal_, sampleTimes_, kCurveOrder, false);
    rootCurve_.emplace(rootLocal_, sampleTimes_, kCurveOrder, false);
    mesh_.name = "SwordTrajectory";
    mesh_.Clear();
    vertices_.clear();
    indices_.clear();
}

void SwordTrajectory::SetMaterial(const MaterialPtr& material) {
    material_ = material;
}

void SwordTrajectory::ManualUpdate(float, Transform* tip, Transform* root) {
    if (!Running() || !tip || !root)
        return;
    const TimePoint now = clock_ ? clock_() : std::chrono::steady_clock::now();
    RecordSample(tip->position(), root->position(), now);
    // The ribbon is only ever drawn: a run without a window records the samples and builds no mesh.
    if (!App::RunsHeadless())
        UpdateMesh(now);
}

void SwordTrajectory::RecordSample(const Vec3& tip, const Vec3& root, TimePoint time) {
    // A sword whose position is not a number (a body the physics lost) leaves no sample: the ribbon's
    // curves cannot be built through it.
    if (!FiniteInput::IsFinite(tip) || !FiniteInput::IsFinite(root))
        return;
    if (empty_) {
        // The first sample stands for the whole history, so the ribbon grows out of the sword.
        std::fill(tipTrajectory_.begin(), tipTrajectory_.end(), tip);
        std::fill(rootTrajectory_.begin(), rootTrajectory_.end(), root);
        std::fill(times_.begin(), times_.end(), time);
        empty_ = false;
    } else {
        const size_t slot = static_cast<size_t>(pointIndex_);
        tipTrajectory_[slot] = tip;
        rootTrajectory_[slot] = root;
        times_[slot] = time;
    }
    pointIndex_ = (pointIndex_ + 1) % pointCapacity;
}

void SwordTrajectory::UpdateMesh(TimePoint latest) {
    if (!Running() || !gameObject())
        return;
    const size_t capacity = times_.size();
    const TimePoint oldest = times_[static_cast<size_t>(pointIndex_)];
    for (size_t i = 0; i < capacity; ++i) {
        const size_t slot = (i + static_cast<size_t>(pointIndex_)) % capacity;
        tipLocal_[i] = transform()->InverseTransformPoint(tipTrajectory_[slot]);
        rootLocal_[i] = transform()->InverseTransformPoint(rootTrajectory_[slot]);
        sampleTimes_[i] = SecondsBetween(oldest, times_[slot]);
    }
    // The trail's own object lost by the physics (a pose that is not a number) leaves the ribbon as it was.
    try {
        tipCurve_->Reset(tipLocal_, sampleTimes_, kCurveOrder, false);
        rootCurve_->Reset(rootLocal_, sampleTimes_, kCurveOrder, false);
    } catch (const CurveError& e) {
        if (!curveErrorLogged_)
            Log::Exception(e);
        curveErrorLogged_ = true;
        return;
    }

    BuildCrossSections(SecondsBetween(oldest, latest));
    BuildIndices();
    mesh_.Clear();
    mesh_.SetVertices(vertices_);
    mesh_.SetTriangles(indices_);
}

void SwordTrajectory::BuildCrossSections(float duration) {
    vertices_.clear();
    for (float t = duration - timeRange; t < duration;) {
        vertices_.push_back(tipCurve_->Evaluate(t));
        vertices_.push_back(rootCurve_->Evaluate(t));
        const float next = t + timeStep;
        // A step too small to move t any further ends the ribbon here instead of looping forever.
        if (!(next > t))
            break;
        t = next;
    }
    vertices_.push_back(tipCurve_->Evaluate(duration));
    vertices_.push_back(rootCurve_->Evaluate(duration));
}

void SwordTrajectory::BuildIndices() {
    indices_.clear();
    const int sections = static_cast<int>(vertices_.size()) / 2;
    for (int k = 0; k + 1 < sections; ++k) {
        const int tip = 2 * k;
        const int root = 2 * k + 1;
        const int nextTip = 2 * k + 2;
        const int nextRoot = 2 * k + 3;
        // Two triangles, each in both windings.
        for (int index :
             {tip, root, nextTip, nextTip, root, tip, nextTip, root, nextRoot, nextRoot, root, nextTip})
            indices_.push_back(index);
    }
}
