// The real hyperbolic cosine: kernels and special-case routines.
#pragma once

namespace vekvm {

// Kernels (unary shape).
int coshKernel_32f_A21(const float* src, float* dst, int len);
int coshKernel_32f_A24(const float* src, float* dst, int len);
int coshKernel_32f_A11(const float* src, float* dst, int len);
int coshKernel_64f_A50(const double* src, double* dst, int len);
int coshKernel_64f_A53(const double* src, double* dst, int len);
int coshKernel_64f_A26(const double* src, double* dst, int len);

// Special-case routines: NaN, +-Inf and magnitudes above the kernels' ranges; return 0 or
// StatusOverflow.
int coshSpecial_32f(const float* in, float* out);
int coshSpecial_64f(const double* in, double* out);

}  // namespace vekvm
