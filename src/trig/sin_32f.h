// The real sine of 32f arrays in the three classes.
#pragma once

namespace vekvm {

int sinKernel_32f_A21(const float* src, float* dst, int len);
int sinKernel_32f_A24(const float* src, float* dst, int len);
int sinKernel_32f_A11(const float* src, float* dst, int len);

}  // namespace vekvm
