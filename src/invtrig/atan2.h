// Atan2: the angle of the points (src2[i], src1[i]) of 32f and 64f arrays in every class.
// src1 is the ordinate y, src2 the abscissa x; results in [-pi, pi] with the sign of y.
#pragma once

namespace vekvm {

int atan2Kernel_32f_A21(const float* src1, const float* src2, float* dst, int len);
int atan2Kernel_32f_A24(const float* src1, const float* src2, float* dst, int len);
int atan2Kernel_32f_A11(const float* src1, const float* src2, float* dst, int len);
int atan2Kernel_64f_A50(const double* src1, const double* src2, double* dst, int len);
int atan2Kernel_64f_A53(const double* src1, const double* src2, double* dst, int len);
int atan2Kernel_64f_A26(const double* src1, const double* src2, double* dst, int len);

}  // namespace vekvm
