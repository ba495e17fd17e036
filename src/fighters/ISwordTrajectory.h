#pragma once

#include "platform/render/Material.h"

class Transform;

// The trail behind a sword's tip, implemented by the trail component of the stroke and locus layer. The sword
// finds it on its template and drives it.
class ISwordTrajectory {
public:
    virtual ~ISwordTrajectory() = default;
    // Starts the trail between the blade's tip and root with the blade's material.
    virtual void StartTrail(const MaterialPtr& material, Transform* tip, Transform* root) = 0;
    // One rendered frame of the trail.
    virtual void UpdateTrail(float deltaTime, Transform* tip, Transform* root) = 0;
    // The trail renderer's shared material.
    virtual void SetTrailMaterial(const MaterialPtr& material) = 0;
};
