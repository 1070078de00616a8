// The real sine of 64f arrays in the three classes.
#pragma once

namespace vekvm {

int sinKernel_64f_A50(const double* src, double* dst, int len);
int sinKernel_64f_A53(const double* src, double* dst, int len);
int sinKernel_64f_A26(const double* src, double* dst, int len);

}  // namespace vekvm
