#pragma once

#include "curves/BSplineBase.h"
#include "curves/ISpline1d.h"

// Scalar B-spline (ISpline1d); the dump writes values in the default float format.
class BSpline1d final : public BSplineBase<float> {
public:
    using BSplineBase<float>::BSplineBase;
};
