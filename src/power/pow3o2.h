// Pow3o2: x^(3/2) = x sqrt(x) of 32f and 64f arrays; the domain is x >= 0.
//
// Vector path (positive x in [2^-83, 2^84] for 32f, [2^-680, ~2^681] for 64f, by a signed test
// on the bit pattern or its high word): x times a square root built from the 28-bit reciprocal
// square root, with Newton and remainder corrections in the higher classes. Every other element
// is finished in scalar code (inline single precision for 32f, pow3o2Special_64f for 64f):
// NaN -> itself bit for bit; +-0 -> +0; negative (and -Inf) -> the default NaN, StatusDomain;
// x >= 2^86 [2^683] and +Inf -> +Inf (x^1.5 overflows there); x < 2^-101 [2^-717] -> +0 (no
// status); else a table evaluation on cells of width 1/32 with a series in d = m/c_j - 1,
// prescaled by 2^60 below the vector range and formed at 2^-4 of its size in the top binade
// below the overflow (no status either when it overflows).
#pragma once
#include "frame/kernels.h"

namespace vekvm {

// R[j] = -1/c_j (32f) or 1/c_j (64f) for the cell midpoints c_j = 1 + j/32 + 1/64, and
// pair[32 p + j] = (hi, lo) of (2^p c_j)^1.5.
struct Pow3o2CellTable32 {
  float R[32];
  float pair[64][2];
};
struct Pow3o2CellTable64 {
  double R[32];
  double pair[64][2];
};
extern const Pow3o2CellTable32 pow3o2CellTable_32f;
extern const Pow3o2CellTable64 pow3o2CellTable_64f;

// The scalar finish of one element (the 32f kernels' inline evaluation as a function).
int pow3o2Lane_32f(const float* in, float* out);
int pow3o2Special_64f(const double* in, double* out);

}  // namespace vekvm
