#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "platform/render/LevelOfDetail.h"
#include "platform/render/PrimitiveMesh.h"

class GlState;
class Mesh;

// One drawn copy of a lit surface: where it is, how its normals turn, its colour and material.
struct SurfaceInstance {
    // The affine model matrix, rows 0..2 (object space to world).
    float modelRows[12];
    // Object-space normals to world space (rotation over scale), columns.
    float normalColumns[9];
    float color[4];
    // Emission, smoothness, capsule stretch (see PrimitiveMesh::stretch), unused.
    float params[4];
};

// The meshes the renderer draws and the world-space streams each pass draws them from. Every surface of a
// pass is turned into world space on the CPU and appended to the pass's one vertex and index list, so a pass
// is a single draw call: a software rasterizer spends far more on each draw (and on each instance of an
// instanced draw) than on the few thousand vertices the picture has. The primitives exist at every level of
// detail (built when first asked for); meshes the game builds are copied again when their version changes
// and dropped when no renderer drew them for a while. Needs a current GL context for DrawPass and Shutdown.
class GlMeshes {
public:
    // The lit picture, the shadow map, the glow's bright pass and the blended surfaces (in the order given).
    enum Pass { kMainPass, kShadowPass, kGlowPass, kTransparentPass, kPasses };

    // A mesh in its own space, as triangles over shared vertices.
    struct SourceMesh {
        struct Vertex {
            float position[3];
            float normal[3];
            float stretch;
        };
        std::vector<Vertex> vertices;
        std::vector<std::uint32_t> indices;
        // Built meshes: the version copied and when it was last drawn.
        std::uint32_t version = 0;
        int lastUsedFrame = 0;
    };
    // One vertex of a pass's stream: world position and normal (not unit length), the surface's colour and
    // its emission and smoothness.
    struct WorldVertex {
        float position[3];
        float normal[3];
        float color[4];
        float params[2];
    };

    explicit GlMeshes(GlState& state) : state_(state) {}
    GlMeshes(const GlMeshes&) = delete;
    GlMeshes& operator=(const GlMeshes&) = delete;

    // Frees the streams' buffers; the context must still be current.
    void Shutdown();

    const SourceMesh& Primitive(PrimitiveMesh::Shape shape, int level);
    // The current copy of a built mesh; none when it has no triangles.
    const SourceMesh* Built(const Mesh& mesh, int frame);
    // Drops built meshes not drawn in the last frames.
    void ReleaseStale(int frame);

    // Where a pass is seen from, so that Add leaves out the triangles its culling would discard: a point
    // (a perspective view's eye) or, when directional, the direction toward the viewer (an orthographic
    // view). A triangle stays unless it plainly turns its back to the viewer; those near edge-on stay for
    // the rasterizer to decide. Cleared (every triangle kept) by ClearInstances.
    struct Viewer {
        float x = 0, y = 0, z = 0;
        bool directional = false;
    };
    void CullFacingAway(Pass pass, const Viewer& viewer);
    // Appends the mesh turned into world space by the instance to the pass's stream (without the triangles
    // facing away from the pass's viewer, when it has one).
    void Add(const SourceMesh& mesh, Pass pass, const SurfaceInstance& instance);
    void ClearInstances();
    bool HasInstances(Pass pass) const { return !streams_[pass].indices.empty(); }
    // The pass's whole stream in one draw; its program must be in use.
    void DrawPass(Pass pass);
    // Whether the pass's stream and the key (the values besides it that decide what the pass draws: its
    // matrix, its target's size) are what they were when last remembered; remembers them either way. A pass
    // that would draw the same again need not be drawn: its target still holds it.
    bool Unchanged(Pass pass, const float* key, int keyCount);
    // The next Unchanged of the pass answers false (its target was lost, or it was not drawn).
    void Forget(Pass pass) { remembered_[pass].valid = false; }
    // What the pass's stream holds (for tests).
    const std::vector<WorldVertex>& PassVertices(Pass pass) const { return streams_[pass].vertices; }
    const std::vector<std::uint32_t>& PassIndices(Pass pass) const { return streams_[pass].indices; }

private:
    struct Stream {
        Viewer viewer;
        bool cull = false;
        unsigned vao = 0, vbo = 0, ibo = 0;
        size_t vertexBytes = 0, indexBytes = 0;
        std::vector<WorldVertex> vertices;
        std::vector<std::uint32_t> indices;
    };
    void EnsureStream(Stream& s);
    static bool FacesAway(const float* a, const float* b, const float* c, const Viewer& viewer);
    // Mesh vertex v under the instance.
    static void TransformInto(const SourceMesh::Vertex& v, const SurfaceInstance& instance, WorldVertex& out);

    GlState& state_;
    static constexpr int kShapes = 7;
    SourceMesh primitives_[kShapes][LevelOfDetail::kLevels];
    std::map<std::uint64_t, SourceMesh> built_;
    Stream streams_[kPasses];
    struct Remembered {
        std::vector<WorldVertex> vertices;
        std::vector<std::uint32_t> indices;
        std::vector<float> key;
        bool valid = false;
    };
    Remembered remembered_[kPasses];
};
