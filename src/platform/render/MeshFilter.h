#pragma once

#include <memory>

#include "platform/Component.h"
#include "platform/render/Mesh.h"

// Holds the mesh that the MeshRenderer on the same object draws in place of its primitive shape.
class MeshFilter : public Component {
public:
    std::shared_ptr<Mesh> sharedMesh;
};
