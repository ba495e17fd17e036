#pragma once

#include <string>

#include "platform/Vec2.h"

// A region of the user-interface atlas: its name, its atlas coordinates (0..1, v up), its size in pixels and,
// for nine-sliced drawing, the widths in pixels of the borders that keep their size (left, bottom, right,
// top).
struct Sprite {
    std::string name;
    float u0 = 0.0f, v0 = 0.0f, u1 = 0.0f, v1 = 0.0f;
    Vec2 size{};
    float borderLeft = 0.0f, borderBottom = 0.0f, borderRight = 0.0f, borderTop = 0.0f;

    bool HasBorder() const { return borderLeft > 0 || borderBottom > 0 || borderRight > 0 || borderTop > 0; }
};
