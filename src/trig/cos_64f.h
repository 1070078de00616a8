// The real cosine of 64f arrays in the three classes.
#pragma once

namespace vekvm {

int cosKernel_64f_A50(const double* src, double* dst, int len);
int cosKernel_64f_A53(const double* src, double* dst, int len);
int cosKernel_64f_A26(const double* src, double* dst, int len);

}  // namespace vekvm
