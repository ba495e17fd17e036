/*
 * Checks triangle meshes from their making to the streams a render pass would draw, all in memory
 * and without opening a window. PrimitiveMesh shapes are tested for winding, size and stretch, and
 * Mesh for refusing bad triangles. GlMeshes then takes such shapes as source meshes, and each Add
 * appends one to a pass in world space, leaving out triangles turned from the pass's viewer if it
 * has one. LevelOfDetail picks how finely round shapes are cut for their size on screen. One
 * winding convention, clockwise on screen for the front, ties these together, since a triangle
 * wound the other way would be culled.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/Log.h"
#include "platform/Mathf.h"
#include "platform/render/GlMeshes.h"
#include "platform/render/GlState.h"
#include "platform/render/LevelOfDetail.h"
#include "platform/render/Matrix4x4.h"
#include "platform/Quat.h"
#include "platform/render/Mesh.h"
#include "platform/render/PrimitiveMesh.h"

namespace {

// Every triangle winds outward (the renderer culls by winding) and its corners' normals agree with it. None
// is degenerate (corners on one spot, as a pole's ring would give): each costs a rasterizer work for nothing.
void ExpectOutwardWinding(const PrimitiveMesh& m, const std::string& what) {
    // A failed ASSERT leaves only this helper, so the calling test goes on with its next mesh; the
    // name in each message tells which one failed.
    ASSERT_FALSE(m.indices.empty()) << what;
    ASSERT_EQ(m.indices.size() % 3, 0u) << what;
    for (size_t t = 0; t < m.indices.size(); t += 3) {
        // Checked before the corners are read, as a bad index would read past the vertices.
        for (int k = 0; k < 3; ++k)
            ASSERT_LT(m.indices[t + k], m.vertices.size()) << what;
        const MeshVertex& a = m.vertices[m.indices[t]];
        const MeshVertex& b = m.vertices[m.indices[t + 1]];
        const MeshVertex& c = m.vertices[m.indices[t + 2]];
        // The cross product is as long as twice the triangle's area, so a squared length near zero
        // means corners that coincide or lie on one line.
        Vec3 n = Vec3::Cross(b.position - a.position, c.position - a.position);
        ASSERT_GT(n.SqrMagnitude(), 1e-12f) << what << " triangle " << t / 3 << " is degenerate";
        // The sum is not normalized because only the sign of the dot product matters.
        Vec3 avg = a.normal + b.normal + c.normal;
        EXPECT_GT(Vec3::Dot(n, avg), 0.0f) << what << " triangle " << t / 3;
    }
}

TEST(RenderMeshTest, PrimitivesWindOutwardWithUnitNormals) {
    const std::pair<const char*, PrimitiveMesh> meshes[] = {{"box", PrimitiveMesh::Box()},
                                                            {"sphere", PrimitiveMesh::Sphere()},
                                                            {"capsule", PrimitiveMesh::Capsule(2.5f)},
                                                            {"cylinder", PrimitiveMesh::Cylinder()},
                                                            {"quad", PrimitiveMesh::Quad()},
                                                            {"dome", PrimitiveMesh::Dome()}};
    for (const auto& [name, mesh] : meshes) {
        ExpectOutwardWinding(mesh, name);
        for (const MeshVertex& v : mesh.vertices)
            EXPECT_NEAR(v.normal.Magnitude(), 1.0f, 1e-4f) << name;
    }
}

TEST(RenderMeshTest, PrimitivesHaveUnitSizes) {
    struct Case {
        PrimitiveMesh mesh;
        Vec3 min, max;
    } cases[] = {
        {PrimitiveMesh::Box(), {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
        {PrimitiveMesh::Sphere(), {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
        {PrimitiveMesh::Cylinder(), {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
        {PrimitiveMesh::Capsule(3.0f), {-0.5f, -1.5f, -0.5f}, {0.5f, 1.5f, 0.5f}},
        {PrimitiveMesh::Capsule(0.5f), {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},  // too short: a sphere
        {PrimitiveMesh::Quad(), {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}},
        {PrimitiveMesh::Dome(), {-0.5f, 0, -0.5f}, {0.5f, 0.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        // Starting inside out, so the first vertex sets both corners of the bounds.
        Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
        for (const MeshVertex& v : c.mesh.vertices) {
            lo = Vec3::Min(lo, v.position);
            hi = Vec3::Max(hi, v.position);
        }
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(lo[k], c.min[k], 1e-4f);
            EXPECT_NEAR(hi[k], c.max[k], 1e-4f);
        }
    }
    // Bounds alone would also accept a shape that bulges toward the corners of its box, so the
    // round ones must have each vertex at radius 0.5.
    for (const auto& round : {PrimitiveMesh::Sphere(), PrimitiveMesh::Dome()}) {
        for (const MeshVertex& v : round.vertices)
            EXPECT_NEAR(v.position.Magnitude(), 0.5f, 1e-4f);
    }
    // The quad faces -z, toward a camera that stands on that side and looks along +z.
    EXPECT_EQ(PrimitiveMesh::Quad().vertices[0].normal, Vec3(0, 0, -1));
}

TEST(RenderMeshTest, ShapeNames) {
    // Starts as a shape that neither name below stands for, so a call that returned true without
    // setting it would be noticed.
    PrimitiveMesh::Shape s = PrimitiveMesh::Shape::Quad;
    EXPECT_TRUE(PrimitiveMesh::ShapeFromName("capsule", s));
    EXPECT_EQ(s, PrimitiveMesh::Shape::Capsule);
    EXPECT_TRUE(PrimitiveMesh::ShapeFromName("dome", s));
    EXPECT_EQ(s, PrimitiveMesh::Shape::Dome);
    // Names match by exact case, and an empty name is no shape.
    EXPECT_FALSE(PrimitiveMesh::ShapeFromName("Capsule", s));
    EXPECT_FALSE(PrimitiveMesh::ShapeFromName("", s));
}

TEST(RenderMeshTest, BuiltMeshesRejectTrianglesThatNameMissingVertices) {
    Mesh m("Trail");
    m.SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    // Taken after the vertices are set, so the rise checked below comes from SetTriangles alone.
    std::uint32_t v0 = m.version();
    m.SetTriangles({0, 1, 2, 2, 1, 3});
    EXPECT_EQ(m.triangles().size(), 6u);
    EXPECT_GT(m.version(), v0);
    LogCapture log;
    // With four vertices the highest index is 3. One bad index refuses the whole list, and the six
    // indices set before do not survive it either.
    m.SetTriangles({0, 1, 4});
    EXPECT_TRUE(m.triangles().empty());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Trail"));
    // Two indices do not make a triangle.
    m.SetTriangles({0, 1});
    EXPECT_TRUE(m.triangles().empty());
    m.SetTriangles({-1, 0, 1});
    EXPECT_TRUE(m.triangles().empty());
    // Fewer vertices than the triangles use: the triangles go.
    m.SetTriangles({0, 1, 3});
    m.SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    EXPECT_TRUE(m.triangles().empty());
    m.SetVertices({{-1, 2, 0}, {3, -4, 5}});
    // The bounds are taken per axis, so neither corner needs to be a vertex: the minimum joins x =
    // -1 of the first with y = -4 of the second.
    m.RecalculateBounds();
    EXPECT_EQ(m.boundsMin(), Vec3(-1, -4, 0));
    EXPECT_EQ(m.boundsMax(), Vec3(3, 2, 5));
    m.Clear();
    EXPECT_EQ(m.vertexCount(), 0);
    // Two empty meshes still differ by id, so an id tells meshes apart whatever they hold.
    EXPECT_NE(Mesh().id(), Mesh().id());
}

}  // namespace

namespace {

TEST(RenderMeshTest, OneStretchedCapsuleMeshServesEveryHeight) {
    // At height 1 the two caps of radius 0.5 meet and leave no straight side, so any taller
    // capsule comes from moving the caps apart.
    const PrimitiveMesh unit = PrimitiveMesh::Capsule(1.0f, 12, 3);
    ASSERT_EQ(unit.stretch.size(), unit.vertices.size());
    for (float height : {1.0f, 2.5f, 6.0f}) {
        const PrimitiveMesh tall = PrimitiveMesh::Capsule(height, 12, 3);
        ASSERT_EQ(tall.vertices.size(), unit.vertices.size());
        const float s = PrimitiveMesh::CapsuleStretch(height);
        for (size_t i = 0; i < unit.vertices.size(); ++i) {
            // Each vertex moves along y by its own stretch weight times the amount for the height.
            // At height 2.5 the top has to go from 0.5 to 1.25, a move of 0.75.
            const Vec3 moved = unit.vertices[i].position + Vec3{0, unit.stretch[i] * s, 0};
            EXPECT_NEAR((moved - tall.vertices[i].position).Magnitude(), 0.0f, 1e-5f)
                << height << " vertex " << i;
            // Moving a cap as a whole does not turn its surface, so the normals need no
            // correction, as they would if the mesh were scaled along y.
            EXPECT_NEAR((unit.vertices[i].normal - tall.vertices[i].normal).Magnitude(), 0.0f, 1e-5f);
        }
        EXPECT_EQ(tall.indices, unit.indices);
    }
    EXPECT_TRUE(PrimitiveMesh::Sphere().stretch.empty());
}

// A pass's stream holds every surface added to it in world space, each with its own triangles over its own
// vertices: positions through the model rows (a capsule's caps moved by its stretch), normals through the
// normal matrix, still winding outward, the colour and material on every vertex.
TEST(RenderMeshTest, PassStreamHoldsEachSurfaceInWorldSpaceWithItsOwnTriangles) {
    GlState state;
    GlMeshes meshes(state);
    const GlMeshes::SourceMesh& box = meshes.Primitive(PrimitiveMesh::Shape::Box, 0);
    // The box reference is still used after this second call, so Primitive must keep meshes it has
    // already handed out where they are.
    const GlMeshes::SourceMesh& capsule = meshes.Primitive(PrimitiveMesh::Shape::Capsule, 1);
    // The model is three rows of four with the translation in the last column, followed by a 3 by
    // 3 normal matrix, the colour and the parameters. This one is the identity, so the box enters
    // the stream unchanged.
    SurfaceInstance plain{
        {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {1, 0, 0, 1}, {0, 0.5f, 0, 0}};
    // Twice as wide along x, lengthened by 0.5 each cap, at (1, 2, 3); glowing.
    SurfaceInstance wide{{2, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3},
                         {0.5f, 0, 0, 0, 1, 0, 0, 0, 1},
                         {0.2f, 0.4f, 0.6f, 1},
                         {1.5f, 0.25f, 0.5f, 0}};
    meshes.Add(box, GlMeshes::kMainPass, plain);
    meshes.Add(capsule, GlMeshes::kMainPass, wide);
    const auto& v = meshes.PassVertices(GlMeshes::kMainPass);
    const auto& idx = meshes.PassIndices(GlMeshes::kMainPass);
    ASSERT_EQ(v.size(), box.vertices.size() + capsule.vertices.size());
    ASSERT_EQ(idx.size(), box.indices.size() + capsule.indices.size());
    EXPECT_TRUE(std::equal(box.indices.begin(), box.indices.end(), idx.begin()));
    // The capsule's vertices follow the box's in the stream, so its index 0 has to become base;
    // without the offset its triangles would be drawn from box corners.
    const auto base = static_cast<std::uint32_t>(box.vertices.size());
    for (size_t i = 0; i < capsule.indices.size(); ++i)
        ASSERT_EQ(idx[box.indices.size() + i], capsule.indices[i] + base);
    for (size_t i = 0; i < capsule.vertices.size(); ++i) {
        const GlMeshes::SourceMesh::Vertex& s = capsule.vertices[i];
        const GlMeshes::WorldVertex& w = v[base + i];
        // Stretch is added before the model rows apply. A vertex at x = 0.5 lands at 2 * 0.5 + 1 =
        // 2, and one with stretch 1 rises by 0.5 before the move of 2 along y.
        EXPECT_NEAR(w.position[0], 2 * s.position[0] + 1, 1e-5f);
        EXPECT_NEAR(w.position[1], s.position[1] + 0.5f * s.stretch + 2, 1e-5f);
        EXPECT_NEAR(w.position[2], s.position[2] + 3, 1e-5f);
        // The normal is stored as the matrix leaves it, not brought back to unit length.
        EXPECT_NEAR(w.normal[0], 0.5f * s.normal[0], 1e-5f);
        EXPECT_NEAR(w.normal[1], s.normal[1], 1e-5f);
        EXPECT_FLOAT_EQ(w.color[2], 0.6f);
        EXPECT_FLOAT_EQ(w.params[0], 1.5f);
        EXPECT_FLOAT_EQ(w.params[1], 0.25f);
    }
    // Goes over both surfaces through the final indices, so a wrong offset or a flipped triangle
    // shows up here as well.
    for (size_t t = 0; t < idx.size(); t += 3) {
        const GlMeshes::WorldVertex* c[3] = {&v[idx[t]], &v[idx[t + 1]], &v[idx[t + 2]]};
        auto p = [&](int k) { return Vec3{c[k]->position[0], c[k]->position[1], c[k]->position[2]}; };
        Vec3 n{};
        for (const GlMeshes::WorldVertex* x : c)
            n = n + Vec3{x->normal[0], x->normal[1], x->normal[2]};
        const Vec3 face = Vec3::Cross(p(1) - p(0), p(2) - p(0));
        ASSERT_GT(Vec3::Dot(face, n), 0.0f) << "triangle " << t / 3;
    }
    meshes.ClearInstances();
    EXPECT_FALSE(meshes.HasInstances(GlMeshes::kMainPass));
}

// A pass with a viewer leaves out exactly triangles the rasterizer's culling would discard: projected through
// the view (a camera's perspective from a point, the shadow's orthographic light from a direction), each one
// left out winds counter-clockwise on screen, and every one winding clockwise (the front) stays.
TEST(RenderMeshTest, StreamWithAViewerLeavesOutOnlyTrianglesTurnedFromIt) {
    GlState state;
    GlMeshes meshes(state);
    struct Case {
        const char* what;
        PrimitiveMesh::Shape shape;
        Quat rotation;
        Vec3 scale;
        Vec3 toViewer;
        bool directional;
    } cases[] = {
        {"box ahead", PrimitiveMesh::Shape::Box, Quat::Identity(), {1, 1, 1}, {0, 0, -1}, false},
        {"turned box from above", PrimitiveMesh::Shape::Box, Quat::Euler(20, 35, 10), {1, 2, 0.5f},
         {0.3f, 0.8f, -0.5f}, false},
        {"capsule close by", PrimitiveMesh::Shape::Capsule, Quat::Euler(0, 0, 70), {1, 1, 1},
         {0.4f, -0.2f, -0.3f}, false},
        {"mirrored capsule", PrimitiveMesh::Shape::Capsule, Quat::Euler(10, 0, 0), {-1, 1, 1},
         {0.5f, 0.5f, -2.0f}, false},
        {"cylinder under a light", PrimitiveMesh::Shape::Cylinder, Quat::Euler(40, 0, 20), {1, 3, 1},
         {-0.35f, 0.85f, -0.4f}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Away from the origin, so that mixing up a viewer's position with a direction, or
        // forgetting the translation, changes the result.
        const Vec3 centre{1, 2, 3};
        const Matrix4x4 model = Matrix4x4::TRS(centre, c.rotation, c.scale);
        // Only the model rows and alpha are filled in, because the areas below are worked out from
        // positions alone.
        SurfaceInstance it{};
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 4; ++col)
                it.modelRows[row * 4 + col] = model.at(row, col);
        }
        it.color[3] = 1;
        const Vec3 toViewer = c.toViewer.Normalized();
        // Up cannot serve as the up vector when looking almost straight along it, so Forward takes
        // over there. The steepest case here has y of about 0.85 and still uses Up.
        const Quat look = Quat::LookRotation(-toViewer, std::fabs(toViewer.y) > 0.99f ? Vec3::Forward() : Vec3::Up());
        Matrix4x4 viewProj;
        GlMeshes::Viewer viewer;
        if (c.directional) {
            // 20 units back puts the shape in the middle of the 0 to 40 depth range.
            const Vec3 eye = centre + toViewer * 20.0f;
            viewProj = Matrix4x4::Orthographic(4, 4, 0.0f, 40.0f) * Matrix4x4::View(eye, look);
            viewer = {toViewer.x, toViewer.y, toViewer.z, true};
        } else {
            // Uses the vector before normalizing: the close capsule, with a length of about 0.54,
            // is seen from about 3.2 units away and the box ahead from 6.
            const Vec3 eye = centre + c.toViewer * 6.0f;
            viewProj = Matrix4x4::Perspective(60, 0.5625f, 0.1f, 100.0f) * Matrix4x4::View(eye, look);
            viewer = {eye.x, eye.y, eye.z, false};
        }
        meshes.ClearInstances();
        // Must come after ClearInstances, which drops the viewer, and before Add, which picks the
        // triangles to keep.
        meshes.CullFacingAway(GlMeshes::kGlowPass, viewer);
        const GlMeshes::SourceMesh& mesh = meshes.Primitive(c.shape, 2);
        // The main pass has no viewer and takes the full mesh, which makes it the reference for
        // the glow pass.
        meshes.Add(mesh, GlMeshes::kMainPass, it);
        meshes.Add(mesh, GlMeshes::kGlowPass, it);
        const auto& v = meshes.PassVertices(GlMeshes::kMainPass);
        const auto& all = meshes.PassIndices(GlMeshes::kMainPass);
        const auto& kept = meshes.PassIndices(GlMeshes::kGlowPass);
        // Culling shortens only the index list. The vertices stay complete, so indices of the two
        // passes can be compared directly.
        ASSERT_EQ(meshes.PassVertices(GlMeshes::kGlowPass).size(), v.size());
        // The on-screen signed area of each triangle: clockwise (negative) is the front.
        const auto area = [&](const std::uint32_t* t) {
            Vec3 p[3];
            for (int k = 0; k < 3; ++k) {
                const float* w = v[t[k]].position;
                p[k] = viewProj.MultiplyPoint({w[0], w[1], w[2]});
            }
            // Twice the signed area, which is enough as only the sign is used. A mirroring scale
            // flips it along with the winding, just as the rasterizer would see it.
            return (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
        };
        size_t k = 0, front = 0, left = 0;
        for (size_t t = 0; t < all.size(); t += 3) {
            const float a = area(&all[t]);
            front += a < 0.0f ? 1 : 0;
            // Walks both lists at once, with k at the next kept triangle. For triangles A, B, C
            // with A and C kept, k goes from 0 to 3 at A, stays at B, which counts as left out,
            // and reaches 6 at C.
            const bool stays = k < kept.size() && std::equal(&all[t], &all[t] + 3, &kept[k]);
            if (stays) {
                k += 3;
                continue;
            }
            ++left;
            // A triangle turned away may still be kept, which costs only work, but leaving out a
            // front one would make a hole.
            EXPECT_GT(a, 0.0f) << "triangle " << t / 3 << " faces the viewer but was left out";
        }
        EXPECT_EQ(k, kept.size()) << "the kept triangles keep their order";
        // Without these two a case in which nothing was left out, or nothing faced the viewer,
        // would pass without testing anything.
        EXPECT_GT(left, 0u);
        EXPECT_GT(front, 0u);
        EXPECT_EQ(meshes.PassIndices(GlMeshes::kTransparentPass).size(), 0u);
    }
    // Without a viewer (the default after ClearInstances) every triangle stays.
    meshes.ClearInstances();
    const SurfaceInstance unit{
        {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}};
    // The glow pass had a viewer in the last case above; all 12 triangles of the box, 36 indices,
    // show that it is gone.
    meshes.Add(meshes.Primitive(PrimitiveMesh::Shape::Box, 0), GlMeshes::kGlowPass, unit);
    EXPECT_EQ(meshes.PassIndices(GlMeshes::kGlowPass).size(), 36u);
}

TEST(RenderMeshTest, LevelOfDetailKeepsTheOutlineWithinTheTolerance) {
    struct Case {
        float radius, tolerance;
        int segments;
    } cases[] = {
        {0.5f, 0.6f, 8},      // within the tolerance: the coarsest
        {5.0f, 0.6f, 8},      // 5 (1 - cos 22.5 deg) = 0.38
        {15.0f, 0.6f, 12},    // a limb across the duel
        {40.0f, 0.6f, 20},    // 40 (1 - cos 11.25 deg) = 0.77 > 0.6, 40 (1 - cos 9 deg) = 0.49
        {60.0f, 0.6f, 24},    // 60 (1 - cos 9 deg) = 0.74 > 0.6: the next level
        {5000.0f, 0.6f, 24},  // nothing is finer than the finest
        {15.0f, 0.0f, 8},     // no tolerance: not a size to tessellate for
        {std::nanf(""), 0.6f, 8},
    };
    for (const Case& c : cases) {
        // The radius and tolerance are in pixels. For 15 px, 8 segments would miss the circle by
        // 15 (1 - cos 22.5 deg) = 1.14, while 12 miss it by 0.51, within 0.6.
        const int level = LevelOfDetail::LevelFor(c.radius, c.tolerance);
        EXPECT_EQ(LevelOfDetail::Segments(level), c.segments) << c.radius << " px, tolerance " << c.tolerance;
        // The finest level is left out, as it may exceed the tolerance: at 5000 px its 24 segments
        // are off by about 43. A NaN radius fails the comparison and skips the check too.
        if (c.tolerance > 0.0f && c.radius > c.tolerance && level + 1 < LevelOfDetail::kLevels) {
            const float n = static_cast<float>(LevelOfDetail::Segments(level));
            // The middle of a polygon's side is where it lies furthest inside the circle, by r (1
            // - cos(pi / n)).
            EXPECT_LE(c.radius * (1.0f - std::cos(Mathf::Pi / n)), c.tolerance);
        }
    }
    // Each level is a real mesh of its segment count.
    // 8 segments by 4 rings of quads, the two polar rings a triangle per segment.
    EXPECT_EQ(LevelOfDetail::Build(PrimitiveMesh::Shape::Sphere, 0).indices.size(),
              (8u * 2u * 2u + 8u * 2u) * 3u);
    // A box has no curve to refine, so a finer level still gives 12 triangles.
    EXPECT_EQ(LevelOfDetail::Build(PrimitiveMesh::Shape::Box, 3).indices.size(), 36u);
}

}  // namespace

namespace {

// A dome is the sphere's upper half at the same level: the same outline from above the ground at half the
// triangles.
TEST(RenderMeshTest, DomeIsTheUpperHalfOfTheSphereAtEachLevel) {
    for (int level = 0; level < LevelOfDetail::kLevels; ++level) {
        const PrimitiveMesh sphere = LevelOfDetail::Build(PrimitiveMesh::Shape::Sphere, level);
        const PrimitiveMesh dome = LevelOfDetail::Build(PrimitiveMesh::Shape::Dome, level);
        // At level 0 the sphere has 48 triangles, so the dome must have 24: one ring of quads with
        // 16 and the polar ring with 8.
        EXPECT_EQ(dome.indices.size() * 2, sphere.indices.size()) << "level " << level;
        for (const MeshVertex& v : dome.vertices)
            ASSERT_GE(v.position.y, -1e-6f) << "level " << level;
        // Every ring of the sphere's upper half is there: its equator and its top.
        float lowest = 1.0f, highest = -1.0f;
        // The limits start outside the dome's range of 0 to 0.5, so they can only end there if
        // vertices lie on the equator and at the top.
        for (const MeshVertex& v : dome.vertices) {
            lowest = std::min(lowest, v.position.y);
            highest = std::max(highest, v.position.y);
        }
        EXPECT_NEAR(lowest, 0.0f, 1e-5f);
        EXPECT_NEAR(highest, 0.5f, 1e-5f);
    }
}

}  // namespace
