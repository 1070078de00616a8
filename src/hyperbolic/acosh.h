// The real inverse hyperbolic cosine: kernels (their logarithm step, tables and series
// coefficients are those of Asinh, asinh.h).
#pragma once

namespace vekvm {

int acoshKernel_32f_A21(const float* src, float* dst, int len);
int acoshKernel_32f_A24(const float* src, float* dst, int len);
int acoshKernel_32f_A11(const float* src, float* dst, int len);
int acoshKernel_64f_A50(const double* src, double* dst, int len);
int acoshKernel_64f_A53(const double* src, double* dst, int len);
int acoshKernel_64f_A26(const double* src, double* dst, int len);

}  // namespace vekvm
