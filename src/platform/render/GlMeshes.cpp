/*
 * Turns meshes into world-space vertex and index lists, one pair for each pass, and draws a pass
 * from its pair in a single call. A frame starts with ClearInstances, then sets the viewers with
 * CullFacingAway, appends surfaces with Add and ends with DrawPass. The viewer has to be set
 * before Add, because triangles are dropped while they are appended. Unchanged compares a pass's
 * lists with a remembered copy so that the caller can skip a redraw. A stream's GL objects are
 * made at its first draw and stay until Shutdown.
 */
#include "platform/render/GlMeshes.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/render/GlApi.h"
#include "platform/render/GlState.h"
#include "platform/render/Mesh.h"

namespace {

// Attribute locations shared with the surface and depth shaders.
constexpr GLuint kPosition = 0, kNormal = 1, kColor = 2, kParams = 3;

// Grows a buffer bound to target to hold bytes (doubling), then writes them from the start.
void Upload(GLenum target, size_t bytes, const void* data, size_t& capacity) {
    // With 1000 bytes held, a request for 1200 allocates 2000 and a request for 5000 allocates
    // 5000. New storage loses the old contents, so the write below has to cover everything that
    // will be drawn.
    if (bytes > capacity) {
        capacity = std::max(bytes, capacity * 2);
        glBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_DYNAMIC_DRAW);
    }
    if (bytes > 0)
        glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
}

GlMeshes::SourceMesh FromPrimitive(const PrimitiveMesh& mesh) {
    GlMeshes::SourceMesh m;
    // Stretch values count only when there is one for each vertex; otherwise the whole mesh gets
    // 0.
    const bool stretch = mesh.stretch.size() == mesh.vertices.size();
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        const MeshVertex& v = mesh.vertices[i];
        m.vertices.push_back({{v.position.x, v.position.y, v.position.z},
                              {v.normal.x, v.normal.y, v.normal.z},
                              stretch ? mesh.stretch[i] : 0.0f});
    }
    m.indices = mesh.indices;
    return m;
}

}  // namespace

void GlMeshes::TransformInto(const SourceMesh::Vertex& v, const SurfaceInstance& it, WorldVertex& w) {
    const float* m = it.modelRows;
    const float* n = it.normalColumns;
    // The stretch shifts y before the matrix applies: a vertex value of 1 with an instance value
    // of 0.5 moves it half an object-space unit, and a vertex value of 0 stays put.
    const float x = v.position[0], y = v.position[1] + v.stretch * it.params[2], z = v.position[2];
    const float nx = v.normal[0], ny = v.normal[1], nz = v.normal[2];
    for (int row = 0; row < 3; ++row) {
        w.position[row] = m[row * 4] * x + m[row * 4 + 1] * y + m[row * 4 + 2] * z + m[row * 4 + 3];
        // The normal matrix is stored by columns, unlike the model matrix, and has no translation
        // part. The result is not normalized.
        w.normal[row] = n[row] * nx + n[3 + row] * ny + n[6 + row] * nz;
    }
    for (int c = 0; c < 4; ++c)
        w.color[c] = it.color[c];
    w.params[0] = it.params[0];
    w.params[1] = it.params[1];
}

const GlMeshes::SourceMesh& GlMeshes::Primitive(PrimitiveMesh::Shape shape, int level) {
    // Clamped because the value indexes primitives_ directly.
    const int s = std::clamp(static_cast<int>(shape), 0, kShapes - 1);
    // Boxes and quads look the same at every size: one level.
    const bool round = shape == PrimitiveMesh::Shape::Sphere || shape == PrimitiveMesh::Shape::Dome ||
                       shape == PrimitiveMesh::Shape::Capsule || shape == PrimitiveMesh::Shape::Cylinder;
    const int l = round ? std::clamp(level, 0, LevelOfDetail::kLevels - 1) : 0;
    SourceMesh& m = primitives_[s][l];
    // An empty index list marks a level not built yet. The entries sit in a fixed array, so the
    // returned reference stays valid when other levels are built.
    if (m.indices.empty())
        m = FromPrimitive(LevelOfDetail::Build(shape, l));
    return m;
}

// The pointer leads into a std::map, whose entries do not move when others are inserted, so it
// holds until ReleaseStale or Shutdown erases the entry.
const GlMeshes::SourceMesh* GlMeshes::Built(const Mesh& mesh, int frame) {
    if (mesh.triangles().empty() || mesh.vertices().empty())
        return nullptr;
    auto it = built_.find(mesh.id());
    if (it == built_.end()) {
        it = built_.try_emplace(mesh.id()).first;
        // Differs from the mesh's own version, so the comparison below fails and the first copy is
        // made even for a mesh at version 0.
        it->second.version = mesh.version() + 1;  // not yet copied
    }
    SourceMesh& m = it->second;
    // Stamped before the version check, so a mesh that is drawn without changing is not dropped as
    // stale.
    m.lastUsedFrame = frame;
    if (m.version == mesh.version())
        return &m;
    const auto& v = mesh.vertices();
    const auto& n = mesh.normals();
    // Without one normal for each vertex, all normals become zero vectors.
    const bool normals = n.size() == v.size();
    m.vertices.clear();
    for (size_t i = 0; i < v.size(); ++i) {
        const Vec3 normal = normals ? n[i] : Vec3{};
        m.vertices.push_back({{v[i].x, v[i].y, v[i].z}, {normal.x, normal.y, normal.z}, 0.0f});
    }
    m.indices.assign(mesh.triangles().begin(), mesh.triangles().end());
    m.version = mesh.version();
    return &m;
}

void GlMeshes::ReleaseStale(int frame) {
    // An entry last used in frame 100 survives frame 220 and goes in frame 221.
    constexpr int kKeepFrames = 120;
    std::erase_if(built_,
                  [&](const auto& entry) { return frame - entry.second.lastUsedFrame > kKeepFrames; });
}

void GlMeshes::Add(const SourceMesh& mesh, Pass pass, const SurfaceInstance& instance) {
    Stream& s = streams_[pass];
    const size_t base = s.vertices.size(), firstIndex = s.indices.size();
    // Grown once per surface and written in place (the capacity stays from frame to frame).
    s.vertices.resize(base + mesh.vertices.size());
    // Sized for all triangles at first; when culling, the last line of the method cuts off what
    // was not written.
    s.indices.resize(firstIndex + mesh.indices.size());
    WorldVertex* out = s.vertices.data() + base;
    for (const SourceMesh::Vertex& v : mesh.vertices)
        TransformInto(v, instance, *out++);
    // Indices are shifted past the vertices already in the stream: with 24 present, the mesh's
    // index 3 becomes 27.
    const auto offset = static_cast<std::uint32_t>(base);
    std::uint32_t* index = s.indices.data() + firstIndex;
    if (!s.cull) {
        for (std::uint32_t i : mesh.indices)
            *index++ = offset + i;
        return;
    }
    const WorldVertex* world = s.vertices.data() + base;
    // The bound skips an incomplete triangle at the end. The vertices of dropped triangles stay in
    // the stream, so the offsets of the others remain right.
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const std::uint32_t a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
        if (FacesAway(world[a].position, world[b].position, world[c].position, s.viewer))
            continue;
        *index++ = offset + a;
        *index++ = offset + b;
        *index++ = offset + c;
    }
    s.indices.resize(static_cast<size_t>(index - s.indices.data()));
}

bool GlMeshes::FacesAway(const float* a, const float* b, const float* c, const Viewer& viewer) {
    // The outward normal is (b - a) x (c - a); the triangle is turned away when the viewer lies behind
    // its plane by more than a small angle's share of the lengths involved (rounding at edge-on views).
    const float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                        e1[0] * e2[1] - e1[1] * e2[0]};
    float d[3] = {viewer.x, viewer.y, viewer.z};
    if (!viewer.directional) {
        d[0] -= a[0];
        d[1] -= a[1];
        d[2] -= a[2];
    }
    const float dot = n[0] * d[0] + n[1] * d[1] + n[2] * d[2];
    // Zero covers exact edge-on views and triangles without area, whose normal is zero; both are
    // kept.
    if (dot >= 0.0f)
        return false;
    const float nn = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
    const float dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    constexpr float kEdgeOn = 1e-2f;  // sine of about half a degree
    // Squared on both sides to avoid square roots, which is valid because dot is negative here.
    // With normal (0,0,1), a viewer offset of (0,0,-5) gives 25 > 0.0025 and drops the triangle,
    // while (10,0,-0.05) gives 0.0025 against about 0.01 and keeps it.
    return dot * dot > kEdgeOn * kEdgeOn * nn * dd;
}

void GlMeshes::CullFacingAway(Pass pass, const Viewer& viewer) {
    streams_[pass].viewer = viewer;
    streams_[pass].cull = true;
}

void GlMeshes::ClearInstances() {
    for (Stream& s : streams_) {
        s.vertices.clear();
        s.indices.clear();
        s.cull = false;
    }
}

bool GlMeshes::Unchanged(Pass pass, const float* key, int keyCount) {
    const Stream& s = streams_[pass];
    Remembered& r = remembered_[pass];
    // A negative count is treated as an empty key.
    const auto keys = static_cast<size_t>(std::max(keyCount, 0));
    // Every field of a vertex is a float: comparing the bytes compares the values.
    const bool same =
        r.valid && r.vertices.size() == s.vertices.size() && r.indices == s.indices && r.key.size() == keys &&
        std::equal(key, key + keys, r.key.begin()) &&
        (s.vertices.empty() ||
         std::memcmp(r.vertices.data(), s.vertices.data(), s.vertices.size() * sizeof(WorldVertex)) == 0);
    // Copied only on a difference, since equal data is already remembered. The caller must then
    // really draw the pass or call Forget.
    if (!same) {
        r.vertices = s.vertices;
        r.indices = s.indices;
        r.key.assign(key, key + keys);
        r.valid = true;
    }
    return same;
}

void GlMeshes::EnsureStream(Stream& s) {
    if (s.vao)
        return;
    glGenVertexArrays(1, &s.vao);
    glGenBuffers(1, &s.vbo);
    glGenBuffers(1, &s.ibo);
    // The element buffer binding and the attribute pointers are recorded in the bound vertex
    // array, so it has to be bound first.
    state_.BindVertexArray(s.vao);
    glBindBuffer(GL_ARRAY_BUFFER, s.vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.ibo);
    const auto stride = static_cast<GLsizei>(sizeof(WorldVertex));
    auto attribute = [&](GLuint location, int size, size_t offset) {
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, size, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offset));
    };
    attribute(kPosition, 3, offsetof(WorldVertex, position));
    attribute(kNormal, 3, offsetof(WorldVertex, normal));
    attribute(kColor, 4, offsetof(WorldVertex, color));
    attribute(kParams, 2, offsetof(WorldVertex, params));
}

void GlMeshes::DrawPass(Pass pass) {
    Stream& s = streams_[pass];
    // An empty pass returns before any GL object is made for it.
    if (s.indices.empty())
        return;
    EnsureStream(s);
    // The index buffer is the vertex array's: bind that first.
    state_.BindVertexArray(s.vao);
    glBindBuffer(GL_ARRAY_BUFFER, s.vbo);
    Upload(GL_ARRAY_BUFFER, s.vertices.size() * sizeof(WorldVertex), s.vertices.data(), s.vertexBytes);
    Upload(GL_ELEMENT_ARRAY_BUFFER, s.indices.size() * sizeof(std::uint32_t), s.indices.data(), s.indexBytes);
    state_.DrawElements(static_cast<int>(s.indices.size()));
}

void GlMeshes::Shutdown() {
    ClearInstances();
    state_.BindVertexArray(0);
    for (Stream& s : streams_) {
        if (s.vao)
            glDeleteVertexArrays(1, &s.vao);
        for (unsigned* b : {&s.vbo, &s.ibo}) {
            if (*b)
                glDeleteBuffers(1, b);
        }
        // Also zeroes the byte capacities, so a later DrawPass makes new buffers and allocates
        // their storage again.
        s = Stream{};
    }
    for (Remembered& r : remembered_)
        r = Remembered{};
    built_.clear();
}
