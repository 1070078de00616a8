// Pow2o3: x^(2/3) = cbrt(x^2) of 32f and 64f arrays by the cube-root scheme (cbrt_scheme.h)
// applied to twice the exponent (a = 2), without a sign step: the result is never negative.
// No special-element path and no element event: +-0 -> +0, +-Inf -> +Inf, NaN -> quietened.
#pragma once
#include "power/cbrt_scheme.h"

namespace vekvm {

// Remainder table 2^(r/3) and grid table (32/(16+k))^(2/3) (32f) or (16/(8+k))^(2/3) (64f).
extern const CbrtSchemeTables32 pow2o3Tables_32f;
extern const CbrtSchemeTables64 pow2o3Tables_64f;

int pow2o3Kernel_32f_A21(const float* src, float* dst, int len);
int pow2o3Kernel_32f_A24(const float* src, float* dst, int len);
int pow2o3Kernel_32f_A11(const float* src, float* dst, int len);
int pow2o3Kernel_64f_A50(const double* src, double* dst, int len);
int pow2o3Kernel_64f_A53(const double* src, double* dst, int len);
int pow2o3Kernel_64f_A26(const double* src, double* dst, int len);

}  // namespace vekvm
