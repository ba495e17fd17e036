#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/Vec3.h"

// One vertex of a lit mesh: position and unit normal.
struct MeshVertex {
    Vec3 position;
    Vec3 normal;
};

// Triangle lists for the primitive shapes, on the CPU. Sizes are unit: box and quad span -0.5..0.5, sphere
// and cylinder have diameter 1, cylinder and capsule stand along y with height 1 (the capsule's height is
// given relative to its diameter). Triangles wind so that cross(b - a, c - a) points out of the surface.
class PrimitiveMesh {
public:
    enum class Shape { Box, Sphere, Capsule, Cylinder, Quad, Crystal, Dome };

    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;
    // Capsules only, one per vertex: -1 on the lower cap, +1 on the upper one. Moving every vertex by
    // stretch * s along y lengthens the straight middle by 2 s, so one mesh serves capsules of any height.
    std::vector<float> stretch;

    // The shape named "box", "sphere", "capsule", "cylinder", "quad", "crystal" or "dome"; false for any other
    // name.
    static bool ShapeFromName(std::string_view name, Shape& shape);
    static PrimitiveMesh Box();
    static PrimitiveMesh Sphere(int segments = 24, int rings = 16);
    // The upper half of the sphere, open below its equator: for round shapes (hills, mounds) whose lower half
    // lies under the ground, where the sphere's lower half would cost triangles nobody sees.
    static PrimitiveMesh Dome(int segments = 24, int rings = 8);
    // Diameter 1, total height heightOverDiameter (at least 1: shorter capsules are spheres).
    static PrimitiveMesh Capsule(float heightOverDiameter, int segments = 24, int capRings = 8);
    // How far each cap of a capsule with this height over diameter is stretched from the centre: the s of
    // `stretch` (0 for 1 and below).
    static float CapsuleStretch(float heightOverDiameter);
    static PrimitiveMesh Cylinder(int segments = 24);
    // In the x-y plane, facing -z (toward a camera on the negative z side).
    static PrimitiveMesh Quad();
    // A gem along y, diameter 1 and height 1: a prism of `sides` flat faces with a pointed tip at each end,
    // every face flat-shaded so the facets catch the light.
    static PrimitiveMesh Crystal(int sides = 6);

private:
    void AddTriangle(const Vec3& a, const Vec3& b, const Vec3& c);
    void AddQuad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec3& normal);
    // Rings of a surface of revolution about y: radius and height per ring, normals from the profile.
    void AddRevolution(const std::vector<float>& radius, const std::vector<float>& height,
                       const std::vector<Vec3>& profileNormal, int segments);
    void AddDisc(float y, float radius, bool up, int segments);
};
