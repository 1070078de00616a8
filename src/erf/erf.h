// The error function erf of 32f and 64f arrays in all six classes.
#pragma once
#include <cstdint>

#include "frame/kernels.h"

namespace vekvm {

// 768 rows {erf(k/128), (2/sqrt(pi)) exp(-(k/128)^2)} as double bit images (A50, A26).
extern const uint64_t erfNodeTable[1536];
// 768 packed rows {n << 55 | pattern of h 2^-1016, 2^32 exp(-(k/128)^2)} (A53).
extern const uint64_t erfPackedNodeTable[1536];

}  // namespace vekvm
