#pragma once

#include <cstdint>
#include <vector>

#include "platform/Vec3.h"

class Material;
class Transform;

// A mesh that a component of a higher layer builds itself (a sword's trail) and the renderer draws, unlit and
// additive in its material's colour: vertices local to DrawTransform(), a triangle list, and a version that
// grows with every change so the renderer uploads only changed meshes. Triangles facing away from the camera
// are not drawn: a two-sided mesh lists each triangle in both windings. When DrawSectionSize() is above 0 the
// vertices run in cross-sections of that many, oldest first, and the colour fades in from the first section
// to the last.
class IDrawableMesh {
public:
    virtual ~IDrawableMesh() = default;
    virtual bool DrawEnabled() const = 0;
    virtual const std::vector<Vec3>& DrawVertices() const = 0;
    virtual const std::vector<int>& DrawIndices() const = 0;
    virtual std::uint32_t DrawVersion() const = 0;
    // None draws in white.
    virtual const Material* DrawMaterial() const = 0;
    virtual const Transform* DrawTransform() const = 0;
    virtual int DrawSectionSize() const { return 0; }
};
