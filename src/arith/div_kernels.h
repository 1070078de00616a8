// The real Div and the Inv kernels, for the unit tests that call them before (or besides)
// their exported names. Each has the frame's two-source or unary signature.
#pragma once

namespace vekvm {

int divKernel_32f_A11(const float* src1, const float* src2, float* dst, int len);
int divKernel_32f_A21(const float* src1, const float* src2, float* dst, int len);
int divKernel_32f_A24(const float* src1, const float* src2, float* dst, int len);
int divKernel_64f_A26(const double* src1, const double* src2, double* dst, int len);
int divKernel_64f_A50(const double* src1, const double* src2, double* dst, int len);
int divKernel_64f_A53(const double* src1, const double* src2, double* dst, int len);

int invKernel_32f_A11(const float* src, float* dst, int len);
int invKernel_32f_A21(const float* src, float* dst, int len);
int invKernel_32f_A24(const float* src, float* dst, int len);
int invKernel_64f_A26(const double* src, double* dst, int len);
int invKernel_64f_A50(const double* src, double* dst, int len);
int invKernel_64f_A53(const double* src, double* dst, int len);

}  // namespace vekvm
