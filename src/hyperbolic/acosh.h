// The real inverse hyperbolic cosine: kernels (their logarithm step, tables and series
// coefficients are those of Asinh, asinh.h).
#pragma once
#include "frame/kernels.h"
