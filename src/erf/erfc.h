// The complementary error function erfc of 32f and 64f arrays in all six classes.
#pragma once
#include <cstdint>

#include "frame/kernels.h"

namespace vekvm {

// Node tables (bit images, two words per node; the last entry is the zero entry).
extern const uint32_t erfcNodeTable_32f_A21[1290];
extern const uint32_t erfcNodeTable_32f_A24[1288];
extern const uint32_t erfcNodeTable_32f_A11[646];
extern const uint64_t erfcNodeTable_64f_A50[6976];
extern const uint64_t erfcNodeTable_64f_A53[6976];
extern const uint64_t erfcNodeTable_64f_A26[3488];

// Special-case routines for NaN and the arguments from the underflow limit up (0 or
// StatusUnderflow).
int erfcSpecial_32f(const float* in, float* out);
int erfcSpecial_64f(const double* in, double* out);

}  // namespace vekvm
