// Pow2o3: x^(2/3) = cbrt(x^2) of 32f and 64f arrays by the cube-root scheme (cbrt_scheme.h)
// applied to twice the exponent (a = 2), without a sign step: the result is never negative.
// No special-element path and no element event: +-0 -> +0, +-Inf -> +Inf, NaN -> quietened.
#pragma once
#include "frame/kernels.h"
#include "power/cbrt_scheme.h"

namespace vekvm {

// Remainder table 2^(r/3) and grid table (32/(16+k))^(2/3) (32f) or (16/(8+k))^(2/3) (64f).
extern const CbrtSchemeTables32 pow2o3Tables_32f;
extern const CbrtSchemeTables64 pow2o3Tables_64f;

}  // namespace vekvm
