#pragma once

// ComplexD (doubles) is the double instantiation of the complex type in Complex.h.
#include "curves/Complex.h"
