#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "platform/render/LevelOfDetail.h"
#include "platform/render/PrimitiveMesh.h"

class GlState;
class Mesh;

// One drawn copy of a lit surface, as the surface and depth shaders read it per instance.
struct SurfaceInstance {
    // The affine model matrix, rows 0..2 (object space to world).
    float modelRows[12];
    // Object-space normals to world space (rotation over scale), columns.
    float normalColumns[9];
    float color[4];
    // Emission, smoothness, capsule stretch (see PrimitiveMesh::stretch), unused.
    float params[4];
};

// The GPU copies of the meshes the renderer draws, and the instances each is drawn with in a frame. The
// primitives exist at every level of detail (uploaded when first asked for); meshes the game builds are
// uploaded again when their version changes and freed when no renderer drew them for a while. Instances
// are gathered per mesh and pass and drawn with one instanced call per
// mesh and pass. Needs a current GL context for everything but Add and ClearInstances.
class GlMeshes {
public:
    // The lit picture, the shadow map and the glow's bright pass.
    enum Pass { kMainPass, kShadowPass, kGlowPass, kPasses };

    struct Batch {
        unsigned vao = 0, vbo = 0;
        size_t capacity = 0;
        std::vector<SurfaceInstance> instances;
    };
    struct GpuMesh {
        unsigned vao = 0, vbo = 0, ibo = 0;
        int indexCount = 0;
        Batch batches[kPasses];
        // Built meshes: the version uploaded, buffer sizes and when it was last drawn.
        std::uint32_t version = 0;
        size_t vertexBytes = 0, indexBytes = 0;
        int lastUsedFrame = 0;
    };

    explicit GlMeshes(GlState& state) : state_(state) {}
    GlMeshes(const GlMeshes&) = delete;
    GlMeshes& operator=(const GlMeshes&) = delete;

    // Frees every GPU copy; the context must still be current.
    void Shutdown();

    GpuMesh& Primitive(PrimitiveMesh::Shape shape, int level);
    // The current GPU copy of a built mesh; none when it has no triangles.
    GpuMesh* Built(const Mesh& mesh, int frame);
    // Frees built meshes not drawn in the last frames.
    void ReleaseStale(int frame);

    void Add(GpuMesh& mesh, Pass pass, const SurfaceInstance& instance);
    void ClearInstances();
    bool HasInstances(Pass pass) const { return !used_[pass].empty(); }
    // Uploads and draws every mesh's instances of the pass; its program must be in use.
    void DrawPass(Pass pass);
    // One instance without an instance buffer (its values as constant attributes); the program must be in
    // use.
    void DrawSingle(const GpuMesh& mesh, const SurfaceInstance& instance);

private:
    struct GpuVertex {
        float position[3];
        float normal[3];
        float stretch;
    };
    void Upload(const PrimitiveMesh& mesh, GpuMesh& g);
    void CreateBuffers(GpuMesh& g);
    static void DescribeVertices();
    void EnsureBatch(GpuMesh& g, Batch& b);
    void Release(GpuMesh& g);

    GlState& state_;
    static constexpr int kShapes = 7;
    GpuMesh primitives_[kShapes][LevelOfDetail::kLevels];
    std::map<std::uint64_t, GpuMesh> built_;
    // Meshes with instances in this frame, per pass, in the order they were first given one.
    std::vector<GpuMesh*> used_[kPasses];
    std::vector<GpuVertex> scratch_;
};
