#pragma once

#include "curves/ISpline.h"
#include "platform/Vec3.h"

// A curve in space: float parameter to Vec3 point.
using ISpline3d = ISpline<Vec3>;
