// The real arc cosine and arc sine: kernels of 32f and 64f arrays in every class, and the
// special-case routines that finish the arguments outside [-1, 1].
#pragma once

namespace vekvm {

// Kernels (unary shape).
int acosKernel_32f_A21(const float* src, float* dst, int len);
int acosKernel_32f_A24(const float* src, float* dst, int len);
int acosKernel_32f_A11(const float* src, float* dst, int len);
int acosKernel_64f_A50(const double* src, double* dst, int len);
int acosKernel_64f_A53(const double* src, double* dst, int len);
int acosKernel_64f_A26(const double* src, double* dst, int len);
int asinKernel_32f_A21(const float* src, float* dst, int len);
int asinKernel_32f_A24(const float* src, float* dst, int len);
int asinKernel_32f_A11(const float* src, float* dst, int len);
int asinKernel_64f_A50(const double* src, double* dst, int len);
int asinKernel_64f_A53(const double* src, double* dst, int len);
int asinKernel_64f_A26(const double* src, double* dst, int len);

// Special-case routines, shared by the three classes of a type. The kernels send them only
// |x| > 1 and the infinities: they write the default NaN and return StatusDomain.
int acosSpecial_32f(const float* in, float* out);
int acosSpecial_64f(const double* in, double* out);
int asinSpecial_32f(const float* in, float* out);
int asinSpecial_64f(const double* in, double* out);

}  // namespace vekvm
