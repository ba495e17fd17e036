#include "platform/render/GlMeshes.h"

#include <algorithm>
#include <cstddef>

#include "platform/render/GlApi.h"
#include "platform/render/GlState.h"
#include "platform/render/Mesh.h"

namespace {

// Attribute locations shared with the surface and depth shaders.
constexpr GLuint kPosition = 0, kNormal = 1, kStretch = 2, kModelRow0 = 3, kNormalColumn0 = 6, kColor = 9,
                 kParams = 10;

// The per-instance attributes from a buffer of SurfaceInstance, advancing once per instance.
void DescribeInstances() {
    constexpr auto stride = static_cast<GLsizei>(sizeof(SurfaceInstance));
    auto attribute = [](GLuint location, int size, size_t offset) {
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, size, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offset));
        glVertexAttribDivisor(location, 1);
    };
    for (GLuint row = 0; row < 3; ++row)
        attribute(kModelRow0 + row, 4, offsetof(SurfaceInstance, modelRows) + row * 4 * sizeof(float));
    for (GLuint column = 0; column < 3; ++column) {
        attribute(kNormalColumn0 + column, 3,
                  offsetof(SurfaceInstance, normalColumns) + column * 3 * sizeof(float));
    }
    attribute(kColor, 4, offsetof(SurfaceInstance, color));
    attribute(kParams, 4, offsetof(SurfaceInstance, params));
}

// Grows a buffer bound to target to hold bytes (doubling), then writes them from the start.
void Stream(GLenum target, size_t bytes, const void* data, size_t& capacity) {
    if (bytes > capacity) {
        capacity = std::max(bytes, capacity * 2);
        glBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_DYNAMIC_DRAW);
    }
    if (bytes > 0)
        glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
}

}  // namespace

void GlMeshes::DescribeVertices() {
    const auto stride = static_cast<GLsizei>(sizeof(GpuVertex));
    glEnableVertexAttribArray(kPosition);
    glVertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(GpuVertex, position)));
    glEnableVertexAttribArray(kNormal);
    glVertexAttribPointer(kNormal, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(GpuVertex, normal)));
    glEnableVertexAttribArray(kStretch);
    glVertexAttribPointer(kStretch, 1, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(GpuVertex, stretch)));
}

void GlMeshes::CreateBuffers(GpuMesh& g) {
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
    state_.BindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    DescribeVertices();
}

void GlMeshes::Upload(const PrimitiveMesh& mesh, GpuMesh& g) {
    CreateBuffers(g);
    scratch_.clear();
    const bool stretch = mesh.stretch.size() == mesh.vertices.size();
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        const MeshVertex& v = mesh.vertices[i];
        scratch_.push_back({{v.position.x, v.position.y, v.position.z},
                            {v.normal.x, v.normal.y, v.normal.z},
                            stretch ? mesh.stretch[i] : 0.0f});
    }
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scratch_.size() * sizeof(GpuVertex)),
                 scratch_.data(), GL_STATIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)), mesh.indices.data(),
                 GL_STATIC_DRAW);
    g.indexCount = static_cast<int>(mesh.indices.size());
}

GlMeshes::GpuMesh& GlMeshes::Primitive(PrimitiveMesh::Shape shape, int level) {
    const int s = std::clamp(static_cast<int>(shape), 0, kShapes - 1);
    // Boxes and quads look the same at every size: one level.
    const bool round = shape == PrimitiveMesh::Shape::Sphere || shape == PrimitiveMesh::Shape::Dome ||
                       shape == PrimitiveMesh::Shape::Capsule || shape == PrimitiveMesh::Shape::Cylinder;
    const int l = round ? std::clamp(level, 0, LevelOfDetail::kLevels - 1) : 0;
    GpuMesh& g = primitives_[s][l];
    if (!g.vao)
        Upload(LevelOfDetail::Build(shape, l), g);
    return g;
}

GlMeshes::GpuMesh* GlMeshes::Built(const Mesh& mesh, int frame) {
    if (mesh.triangles().empty() || mesh.vertices().empty())
        return nullptr;
    auto it = built_.find(mesh.id());
    if (it == built_.end()) {
        it = built_.try_emplace(mesh.id()).first;
        CreateBuffers(it->second);
        it->second.version = mesh.version() + 1;  // not yet uploaded
    }
    GpuMesh& g = it->second;
    g.lastUsedFrame = frame;
    if (g.version == mesh.version())
        return &g;
    const auto& v = mesh.vertices();
    const auto& n = mesh.normals();
    const bool normals = n.size() == v.size();
    scratch_.clear();
    for (size_t i = 0; i < v.size(); ++i) {
        const Vec3 normal = normals ? n[i] : Vec3{};
        scratch_.push_back({{v[i].x, v[i].y, v[i].z}, {normal.x, normal.y, normal.z}, 0.0f});
    }
    // The index buffer is the vertex array's: bind that first.
    state_.BindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    Stream(GL_ARRAY_BUFFER, scratch_.size() * sizeof(GpuVertex), scratch_.data(), g.vertexBytes);
    const auto& t = mesh.triangles();
    Stream(GL_ELEMENT_ARRAY_BUFFER, t.size() * sizeof(std::uint32_t), t.data(), g.indexBytes);
    g.indexCount = static_cast<int>(t.size());
    g.version = mesh.version();
    return &g;
}

void GlMeshes::ReleaseStale(int frame) {
    constexpr int kKeepFrames = 120;
    for (auto it = built_.begin(); it != built_.end();) {
        if (frame - it->second.lastUsedFrame > kKeepFrames) {
            Release(it->second);
            it = built_.erase(it);
        } else {
            ++it;
        }
    }
}

void GlMeshes::Add(GpuMesh& mesh, Pass pass, const SurfaceInstance& instance) {
    Batch& b = mesh.batches[pass];
    if (b.instances.empty())
        used_[pass].push_back(&mesh);
    b.instances.push_back(instance);
}

void GlMeshes::ClearInstances() {
    for (auto& used : used_) {
        for (GpuMesh* mesh : used) {
            for (Batch& b : mesh->batches)
                b.instances.clear();
        }
        used.clear();
    }
}

void GlMeshes::EnsureBatch(GpuMesh& g, Batch& b) {
    if (b.vao)
        return;
    glGenVertexArrays(1, &b.vao);
    glGenBuffers(1, &b.vbo);
    state_.BindVertexArray(b.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    DescribeVertices();
    glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
    DescribeInstances();
}

void GlMeshes::DrawPass(Pass pass) {
    for (GpuMesh* mesh : used_[pass]) {
        Batch& b = mesh->batches[pass];
        if (b.instances.empty() || mesh->indexCount == 0)
            continue;
        EnsureBatch(*mesh, b);
        glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
        Stream(GL_ARRAY_BUFFER, b.instances.size() * sizeof(SurfaceInstance), b.instances.data(), b.capacity);
        state_.BindVertexArray(b.vao);
        state_.DrawElementsInstanced(mesh->indexCount, static_cast<int>(b.instances.size()));
    }
}

void GlMeshes::DrawSingle(const GpuMesh& mesh, const SurfaceInstance& it) {
    if (mesh.indexCount == 0)
        return;
    for (GLuint row = 0; row < 3; ++row)
        glVertexAttrib4fv(kModelRow0 + row, it.modelRows + row * 4);
    for (GLuint column = 0; column < 3; ++column)
        glVertexAttrib3fv(kNormalColumn0 + column, it.normalColumns + column * 3);
    glVertexAttrib4fv(kColor, it.color);
    glVertexAttrib4fv(kParams, it.params);
    state_.BindVertexArray(mesh.vao);
    state_.DrawElements(mesh.indexCount);
}

void GlMeshes::Release(GpuMesh& g) {
    // A deleted vertex array may be the bound one, and its name may come back for a new one.
    state_.BindVertexArray(0);
    for (Batch& b : g.batches) {
        if (b.vao)
            glDeleteVertexArrays(1, &b.vao);
        if (b.vbo)
            glDeleteBuffers(1, &b.vbo);
    }
    if (g.vao)
        glDeleteVertexArrays(1, &g.vao);
    if (g.vbo)
        glDeleteBuffers(1, &g.vbo);
    if (g.ibo)
        glDeleteBuffers(1, &g.ibo);
    g = GpuMesh{};
}

void GlMeshes::Shutdown() {
    ClearInstances();
    for (auto& shape : primitives_) {
        for (GpuMesh& g : shape)
            Release(g);
    }
    for (auto& [id, g] : built_)
        Release(g);
    built_.clear();
}
