/*
 * Builds unit-sized triangle lists for the named shapes. Flat-faced shapes go through AddQuad and
 * AddTriangle, which correct the winding themselves, while round ones describe a profile from
 * bottom to top that AddRevolution sweeps around y. The helpers append to the same vertex and
 * index arrays and offset their indices by the vertex count at entry, so one mesh can combine
 * several pieces, as the cylinder does with its side and two discs.
 */
#include "platform/render/PrimitiveMesh.h"

#include <algorithm>
#include <cmath>

#include "platform/Mathf.h"

// The match is exact and case-sensitive; on failure shape keeps the caller's value.
bool PrimitiveMesh::ShapeFromName(std::string_view name, Shape& shape) {
    static constexpr std::pair<std::string_view, Shape> kNames[] = {{"box", Shape::Box},
                                                                    {"sphere", Shape::Sphere},
                                                                    {"capsule", Shape::Capsule},
                                                                    {"cylinder", Shape::Cylinder},
                                                                    {"quad", Shape::Quad},
                                                                    {"crystal", Shape::Crystal},
                                                                    {"dome", Shape::Dome}};
    for (const auto& [n, s] : kNames) {
        if (n == name) {
            shape = s;
            return true;
        }
    }
    return false;
}

// The corners must follow the outline in order, in either direction. Four new vertices are added
// per quad, so neighbouring faces share no normals and edges stay sharp.
void PrimitiveMesh::AddQuad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec3& normal) {
    auto base = static_cast<std::uint32_t>(vertices.size());
    for (const Vec3& p : {a, b, c, d})
        vertices.push_back({p, normal});
    // a b c d run around the quad; flip the pair of triangles if they face inward.
    bool outward = Vec3::Dot(Vec3::Cross(b - a, c - a), normal) > 0.0f;
    std::uint32_t order[6] = {0, 1, 2, 0, 2, 3};
    // Swapping the last two indices of each triangle turns 0 1 2, 0 2 3 into 0 2 1, 0 3 2, which
    // reverses the winding and covers the same area.
    if (!outward)
        std::swap(order[1], order[2]), std::swap(order[4], order[5]);
    for (std::uint32_t o : order)
        indices.push_back(base + o);
}

PrimitiveMesh PrimitiveMesh::Box() {
    PrimitiveMesh m;
    const float h = 0.5f;
    for (int axis = 0; axis < 3; ++axis) {
        for (float sign : {-1.0f, 1.0f}) {
            Vec3 n{};
            n[axis] = sign;
            Vec3 u{};
            // Taking the next two axes cyclically makes u cross v point along the positive axis.
            // The faces with sign -1 therefore start out inward and rely on AddQuad to flip them.
            // Six faces give 24 vertices and 36 indices.
            u[(axis + 1) % 3] = h;
            Vec3 v{};
            v[(axis + 2) % 3] = h;
            Vec3 c = n * h;
            m.AddQuad(c - u - v, c + u - v, c + u + v, c - u + v, n);
        }
    }
    return m;
}

// A face of a convex shape centred on the origin: it is turned to face away from the centre.
void PrimitiveMesh::AddTriangle(const Vec3& a, const Vec3& b, const Vec3& c) {
    Vec3 n = Vec3::Cross(b - a, c - a).Normalized();
    // The sum a + b + c is three times the face's centre, so its sign against the normal tells
    // whether the face looks away from the origin. The test fails for shapes that do not surround
    // the origin.
    const bool outward = Vec3::Dot(n, a + b + c) > 0.0f;
    if (!outward)
        n = -n;
    auto base = static_cast<std::uint32_t>(vertices.size());
    // When the normal was flipped, b and c trade places so the winding agrees with it.
    for (const Vec3& p : {a, outward ? b : c, outward ? c : b})
        vertices.push_back({p, n});
    for (std::uint32_t i = 0; i < 3; ++i)
        indices.push_back(base + i);
}

PrimitiveMesh PrimitiveMesh::Crystal(int sides) {
    PrimitiveMesh m;
    // Two sides would put the corners opposite each other, leaving their midpoint at the origin
    // with no direction for the normal.
    sides = std::max(sides, 3);
    const float r = 0.5f, band = 0.22f;
    const Vec3 top{0, 0.5f, 0}, bottom{0, -0.5f, 0};
    for (int i = 0; i < sides; ++i) {
        float a0 = 2.0f * Mathf::Pi * static_cast<float>(i) / static_cast<float>(sides);
        float a1 = 2.0f * Mathf::Pi * static_cast<float>(i + 1) / static_cast<float>(sides);
        Vec3 c0{r * std::cos(a0), 0, -r * std::sin(a0)}, c1{r * std::cos(a1), 0, -r * std::sin(a1)};
        Vec3 lo0 = c0 + Vec3{0, -band, 0}, lo1 = c1 + Vec3{0, -band, 0};
        Vec3 hi0 = c0 + Vec3{0, band, 0}, hi1 = c1 + Vec3{0, band, 0};
        // The midpoint of two neighbouring corners points straight out of the flat side between
        // them. The side spans y -0.22 to 0.22, and the tips reach 0.5 either way.
        Vec3 mid = ((c0 + c1) * 0.5f).Normalized();
        m.AddQuad(lo0, lo1, hi1, hi0, mid);
        m.AddTriangle(hi0, hi1, top);
        m.AddTriangle(lo1, lo0, bottom);
    }
    return m;
}

PrimitiveMesh PrimitiveMesh::Quad() {
    PrimitiveMesh m;
    Vec3 n = Vec3::Back();
    m.AddQuad({-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, n);
    return m;
}

// The three profile arrays need one entry per ring, and segments must be above zero. A profile
// listed top to bottom would turn the surface inside out, because the winding is fixed here rather
// than tested.
void PrimitiveMesh::AddRevolution(const std::vector<float>& radius, const std::vector<float>& height,
                                  const std::vector<Vec3>& profileNormal, int segments) {
    auto base = static_cast<std::uint32_t>(vertices.size());
    const int rings = static_cast<int>(radius.size());
    for (int r = 0; r < rings; ++r) {
        // The first column is repeated at the full turn, so i0 + 1 is a valid neighbour in the
        // last segment without wrapping. A sphere with 24 segments and 16 rings thus has 17 x 25 =
        // 425 vertices.
        for (int s = 0; s <= segments; ++s) {
            float a = 2.0f * Mathf::Pi * static_cast<float>(s) / static_cast<float>(segments);
            float ca = std::cos(a), sa = std::sin(a);
            Vec3 p{radius[r] * ca, height[r], radius[r] * sa};
            const Vec3& pn = profileNormal[r];  // (radial, y, -)
            Vec3 n = Vec3{pn.x * ca, pn.y, pn.x * sa}.Normalized();
            vertices.push_back({p, n});
        }
    }
    const auto stride = static_cast<std::uint32_t>(segments + 1);
    // A ring of radius 0 (a pole) is one point: the half of each quad lying on it would have no area.
    auto point = [&](int r) { return std::fabs(radius[static_cast<size_t>(r)]) < 1e-6f; };
    for (int r = 0; r + 1 < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            std::uint32_t i0 = base + static_cast<std::uint32_t>(r) * stride + static_cast<std::uint32_t>(s);
            std::uint32_t i1 = i0 + 1, i2 = i0 + stride, i3 = i2 + 1;
            // Rings go bottom to top and angles run from +x toward +z: (i0, i2, i1) faces outward.
            if (!point(r)) {
                for (std::uint32_t i : {i0, i2, i1})
                    indices.push_back(i);
            }
            if (!point(r + 1)) {
                for (std::uint32_t i : {i1, i2, i3})
                    indices.push_back(i);
            }
        }
    }
}

// The rim gets its own vertices with the disc's normal instead of reusing the side's, which keeps
// the cylinder's edge sharp.
void PrimitiveMesh::AddDisc(float y, float radius, bool up, int segments) {
    auto centre = static_cast<std::uint32_t>(vertices.size());
    Vec3 n = up ? Vec3::Up() : Vec3::Down();
    vertices.push_back({{0, y, 0}, n});
    for (int s = 0; s <= segments; ++s) {
        float a = 2.0f * Mathf::Pi * static_cast<float>(s) / static_cast<float>(segments);
        vertices.push_back({{radius * std::cos(a), y, radius * std::sin(a)}, n});
    }
    for (int s = 0; s < segments; ++s) {
        std::uint32_t a = centre + 1 + static_cast<std::uint32_t>(s), b = a + 1;
        // Angles run from +x toward +z, so centre, b, a faces up and centre, a, b faces down.
        if (up) {
            for (std::uint32_t i : {centre, b, a})
                indices.push_back(i);
        } else {
            for (std::uint32_t i : {centre, a, b})
                indices.push_back(i);
        }
    }
}

namespace {
// Profile of a sphere cap ring set: from angle lo to hi (radians from the south pole), centred at yCentre.
void AppendSphereProfile(float r, float yCentre, float lo, float hi, int steps, std::vector<float>& radius,
                         std::vector<float>& height, std::vector<Vec3>& normal) {
    // Adds steps + 1 rings. Angle 0 gives radius 0 at yCentre - r, a quarter turn gives the
    // equator, and pi gives the top pole. Steps must be above zero.
    for (int i = 0; i <= steps; ++i) {
        float t = lo + (hi - lo) * static_cast<float>(i) / static_cast<float>(steps);
        float s = std::sin(t), c = -std::cos(t);
        radius.push_back(r * s);
        height.push_back(yCentre + r * c);
        normal.push_back({s, c, 0});
    }
}
}  // namespace

PrimitiveMesh PrimitiveMesh::Sphere(int segments, int rings) {
    PrimitiveMesh m;
    std::vector<float> radius, height;
    std::vector<Vec3> normal;
    AppendSphereProfile(0.5f, 0.0f, 0.0f, Mathf::Pi, rings, radius, height, normal);
    m.AddRevolution(radius, height, normal, segments);
    return m;
}

PrimitiveMesh PrimitiveMesh::Dome(int segments, int rings) {
    PrimitiveMesh m;
    std::vector<float> radius, height;
    std::vector<Vec3> normal;
    // Starting at a quarter turn puts the open rim at y 0 and the top at 0.5. Eight rings here
    // have the same spacing as sixteen on the full sphere.
    AppendSphereProfile(0.5f, 0.0f, 0.5f * Mathf::Pi, Mathf::Pi, rings, radius, height, normal);
    m.AddRevolution(radius, height, normal, segments);
    return m;
}

float PrimitiveMesh::CapsuleStretch(float heightOverDiameter) {
    // A ratio of 2 gives 0.5: cap centres at -0.5 and 0.5, each with radius 0.5, make a total
    // height of 2.
    return 0.5f * (std::max(heightOverDiameter, 1.0f) - 1.0f);
}

PrimitiveMesh PrimitiveMesh::Capsule(float heightOverDiameter, int segments, int capRings) {
    PrimitiveMesh m;
    float half = CapsuleStretch(heightOverDiameter);
    std::vector<float> radius, height;
    std::vector<Vec3> normal;
    AppendSphereProfile(0.5f, -half, 0.0f, 0.5f * Mathf::Pi, capRings, radius, height, normal);
    // Both caps include an equator ring, and the band AddRevolution lays between those two rings
    // is the straight middle. At ratio 1 the rings coincide, but the band's triangles are still
    // there to be stretched.
    AppendSphereProfile(0.5f, half, 0.5f * Mathf::Pi, Mathf::Pi, capRings, radius, height, normal);
    m.AddRevolution(radius, height, normal, segments);
    // The first capRings + 1 rings are the lower cap.
    const size_t lower = static_cast<size_t>(capRings + 1) * static_cast<size_t>(segments + 1);
    m.stretch.assign(m.vertices.size(), 1.0f);
    std::fill(m.stretch.begin(), m.stretch.begin() + static_cast<std::ptrdiff_t>(lower), -1.0f);
    return m;
}

PrimitiveMesh PrimitiveMesh::Cylinder(int segments) {
    PrimitiveMesh m;
    // Both rings carry a purely radial normal, so the side shades as round while staying vertical.
    m.AddRevolution({0.5f, 0.5f}, {-0.5f, 0.5f}, {Vec3{1, 0, 0}, Vec3{1, 0, 0}}, segments);
    m.AddDisc(0.5f, 0.5f, true, segments);
    m.AddDisc(-0.5f, 0.5f, false, segments);
    return m;
}
