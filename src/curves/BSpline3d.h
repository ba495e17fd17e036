#pragma once

#include "curves/BSplineBase.h"
#include "curves/ISpline3d.h"

// B-spline in space (ISpline3d); the dump writes values as "(x, y, z)" with two decimals.
class BSpline3d final : public BSplineBase<Vec3> {
public:
    using BSplineBase<Vec3>::BSplineBase;
};
