/*
 * Stores CPU-side geometry behind setters that keep each triangle index below the vertex count.
 * The setters raise the version even when input is rejected, while the bounds move only in
 * RecalculateBounds and Clear.
 */
#include "platform/render/Mesh.h"

#include <atomic>

#include "platform/Log.h"

// The counter is atomic, so meshes constructed on different threads still draw distinct ids; the
// first is 1.
std::uint64_t Mesh::NextId() {
    static std::atomic<std::uint64_t> next{1};
    return next++;
}

void Mesh::SetVertices(const std::vector<Vec3>& v) {
    vertices_.assign(v.begin(), v.end());
    // Shrinking from 8 to 4 vertices while an index 5 exists empties the whole list; indices that
    // still fit survive.
    for (std::uint32_t i : triangles_) {
        if (i >= vertices_.size()) {
            triangles_.clear();
            break;
        }
    }
    ++version_;
}

void Mesh::SetNormals(const std::vector<Vec3>& n) {
    normals_.assign(n.begin(), n.end());
    ++version_;
}

void Mesh::SetTriangles(const std::vector<int>& indices) {
    ++version_;
    triangles_.clear();
    if (indices.size() % 3 != 0) {
        Log::Errorf("Mesh {}: {} triangle indices are not whole triangles", name, indices.size());
        return;
    }
    for (int i : indices) {
        if (i < 0 || i >= vertexCount()) {
            Log::Errorf("Mesh {}: triangle index {} is outside the {} vertices", name, i, vertexCount());
            // Triangles accepted before the bad index go too, so no partial list remains.
            triangles_.clear();
            return;
        }
        triangles_.push_back(static_cast<std::uint32_t>(i));
    }
}

void Mesh::Clear() {
    vertices_.clear();
    normals_.clear();
    triangles_.clear();
    boundsMin_ = boundsMax_ = Vec3{};
    ++version_;
}

void Mesh::RecalculateBounds() {
    if (vertices_.empty()) {
        boundsMin_ = boundsMax_ = Vec3{};
        return;
    }
    boundsMin_ = boundsMax_ = vertices_[0];
    for (const Vec3& p : vertices_) {
        boundsMin_ = Vec3::Min(boundsMin_, p);
        boundsMax_ = Vec3::Max(boundsMax_, p);
    }
}
