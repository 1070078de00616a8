// Cbrt: the real cube root of 32f and 64f arrays, cbrt(-x) = -cbrt(x), by the cube-root scheme
// (cbrt_scheme.h) with a = 1. No special-element path and no element event: zeros, infinities,
// NaNs and subnormals come out of the same vector arithmetic (+-0, +-Inf, the NaN quietened).
#pragma once
#include "frame/kernels.h"
#include "power/cbrt_scheme.h"

namespace vekvm {

// Remainder table 2^(r/3) and grid table cbrt(32/(16+k)) (32f) or cbrt(16/(8+k)) (64f).
extern const CbrtSchemeTables32 cbrtTables_32f;
extern const CbrtSchemeTables64 cbrtTables_64f;

}  // namespace vekvm
