#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "curves/BSpline3d.h"
#include "fighters/ISwordTrajectory.h"
#include "locus/TrailMesh.h"
#include "platform/Component.h"
#include "platform/Vec3.h"
#include "platform/render/IDrawableMesh.h"
#include "platform/render/Material.h"

class Transform;

// The ribbon behind a moving sword: the recent positions of the blade's tip and root, kept in ring buffers
// with the time of each sample and smoothed over time by two order-2 B-splines, span a mesh rebuilt every
// rendered frame. Vertices are in this component's local space; every triangle is listed in both windings so
// the ribbon shows from both sides. The mesh is scene data: the renderer draws mesh() with material(), fading
// from the oldest cross-section (tip and root) to the newest.
class SwordTrajectory : public Component, public ISwordTrajectory, public IDrawableMesh {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    using ClockFunction = std::function<TimePoint()>;

    // Samples kept; below 2 the trail stays off.
    int pointCapacity = 16;
    // Seconds of recent motion the ribbon shows.
    float timeRange = 0.15f;
    // Seconds between two cross-sections of the ribbon; must be above 0 (otherwise the trail stays off).
    float timeStep = 0.01f;

    // Fields: pointCapacity, timeRange, timeStep.
    void Configure(FieldReader& fields) override;

    // Sets up the trail with the blade material (the transforms are not kept).
    void ManualStart(const MaterialPtr& material, Transform* tip, Transform* root);
    // Records the tip and root positions at the device clock's time and rebuilds the mesh, except in a
    // headless run, where nothing draws it (deltaTime is not used: the trail follows real time).
    void ManualUpdate(float deltaTime, Transform* tip, Transform* root);
    void SetMaterial(const MaterialPtr& material);
    // Rebuilds the mesh from the buffers, latest being the time of the newest sample.
    void UpdateMesh(TimePoint latest);

    void StartTrail(const MaterialPtr& material, Transform* tip, Transform* root) override {
        ManualStart(material, tip, root);
    }
    void UpdateTrail(float deltaTime, Transform* tip, Transform* root) override {
        ManualUpdate(deltaTime, tip, root);
    }
    void SetTrailMaterial(const MaterialPtr& material) override { SetMaterial(material); }

    const TrailMesh& mesh() const { return mesh_; }
    const MaterialPtr& material() const { return material_; }
    // Whether the trail records (ManualStart found valid settings).
    bool Running() const { return !times_.empty(); }
    // The ring slot the next sample goes to (the oldest sample after a write).
    int pointIndex() const { return pointIndex_; }
    // The clock read by ManualUpdate (the device's monotonic clock unless replaced, e.g. by tests).
    void SetClock(ClockFunction clock) { clock_ = std::move(clock); }

    bool DrawEnabled() const override { return Running() && isActiveAndEnabled(); }
    const std::vector<Vec3>& DrawVertices() const override { return mesh_.vertices; }
    const std::vector<int>& DrawIndices() const override { return mesh_.indices; }
    std::uint32_t DrawVersion() const override { return mesh_.version; }
    const Material* DrawMaterial() const override { return material_.get(); }
    const Transform* DrawTransform() const override { return transform(); }
    int DrawSectionSize() const override { return 2; }

private:
    void RecordSample(const Vec3& tip, const Vec3& root, TimePoint time);
    void BuildCrossSections(float duration);
    void BuildIndices();

    MaterialPtr material_;
    ClockFunction clock_;
    std::vector<Vec3> tipTrajectory_;
    std::vector<Vec3> rootTrajectory_;
    std::vector<TimePoint> times_;
    int pointIndex_ = 0;
    bool empty_ = true;
    bool curveErrorLogged_ = false;  // a refused ribbon curve is logged once
    TrailMesh mesh_;
    std::vector<Vec3> vertices_;
    std::vector<int> indices_;

    // Per rebuild, reused: the samples oldest first in local space, their times and the two curves.
    std::vector<Vec3> tipLocal_;
    std::vector<Vec3> rootLocal_;
    std::vector<float> sampleTimes_;
    std::optional<BSpline3d> tipCurve_;
    std::optional<BSpline3d> rootCurve_;
};
