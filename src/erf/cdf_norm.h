// The standard normal distribution function Phi(x) = erfc(-x/sqrt2)/2 of 32f and 64f arrays in
// all six classes.
#pragma once
#include <cstdint>

#include "frame/kernels.h"

namespace vekvm {

// Node tables (bit images, two words per node; the last entry contributes nothing).
extern const uint32_t cdfNormNodeTable_32f_A21[1816];
extern const uint32_t cdfNormNodeTable_32f_A24[1816];
extern const uint32_t cdfNormNodeTable_32f_A11[910];
extern const uint64_t cdfNormNodeTable_64f_A50[9856];
extern const uint64_t cdfNormNodeTable_64f_A53[9856];
extern const uint64_t cdfNormNodeTable_64f_A26[4930];

// Special-case routines for NaN and the arguments from the underflow limit down (0 or
// StatusUnderflow).
int cdfNormSpecial_32f(const float* in, float* out);
int cdfNormSpecial_64f(const double* in, double* out);

}  // namespace vekvm
