#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Vec3.h"

// Vertices and a triangle list that the game builds itself (a sword's trail), drawn through a MeshFilter and
// the MeshRenderer beside it. Set the vertices first, then the triangles: indices must name existing
// vertices. Every change bumps version(), so the renderer uploads the mesh again only when it changed.
class Mesh {
public:
    Mesh() : id_(NextId()) {}
    explicit Mesh(std::string name_) : name(std::move(name_)), id_(NextId()) {}

    std::string name;

    const std::vector<Vec3>& vertices() const { return vertices_; }
    const std::vector<Vec3>& normals() const { return normals_; }
    const std::vector<std::uint32_t>& triangles() const { return triangles_; }
    int vertexCount() const { return static_cast<int>(vertices_.size()); }

    // Copies the points (the mesh keeps its capacity, so a reused mesh allocates nothing once grown).
    // Triangles that would name a missing vertex are dropped.
    void SetVertices(const std::vector<Vec3>& v);
    // One unit normal per vertex; any other count (or none) lets the renderer light faces toward the camera.
    void SetNormals(const std::vector<Vec3>& n);
    // A triangle list, three indices per triangle. A count that is not a multiple of three or an index
    // outside the vertices is logged and leaves the mesh without triangles.
    void SetTriangles(const std::vector<int>& indices);
    // No vertices, normals or triangles.
    void Clear();
    // The box around the vertices (both zero when there are none).
    void RecalculateBounds();
    const Vec3& boundsMin() const { return boundsMin_; }
    const Vec3& boundsMax() const { return boundsMax_; }

    std::uint64_t id() const { return id_; }
    std::uint32_t version() const { return version_; }

private:
    static std::uint64_t NextId();
    std::vector<Vec3> vertices_;
    std::vector<Vec3> normals_;
    std::vector<std::uint32_t> triangles_;
    Vec3 boundsMin_{}, boundsMax_{};
    std::uint64_t id_;
    std::uint32_t version_ = 0;
};
