#pragma once

#include "curves/ISpline.h"

// A scalar curve: float parameter to float value.
using ISpline1d = ISpline<float>;
