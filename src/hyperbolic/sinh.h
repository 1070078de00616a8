// The real hyperbolic sine: kernels, special-case routines, and the tables and large-argument
// evaluation that the real hyperbolic cosine shares.
#pragma once
#include <cstdint>

#include "frame/kernels.h"

namespace vekvm {

// Half powers of two split into a nearest head and an absolute tail, j = 0..N-1:
// uHi[j] + uLo[j] = 2^(j/N)/2 and vHi[j] + vLo[j] = 2^(-j/N)/2 to about twice the precision.
// Each column fills two registers (read by a two-register permute).
struct SinhCoshSplit32_32f {
  float uHi[32];
  float uLo[32];
  float vHi[32];
  float vLo[32];
};
struct SinhCoshSplit16_64f {
  double uHi[16];
  double uLo[16];
  double vHi[16];
  double vLo[16];
};
extern const SinhCoshSplit32_32f sinhCoshSplit32_32f;
extern const SinhCoshSplit16_64f sinhCoshSplit16_64f;
// Rows {sinh(j ln2/128), 2^(-j/128)/2}, j = 0..127, row j at [2j] and [2j + 1].
extern const double sinhPairTable128[256];
// Rows {hi, lo} of 2^(i/64), i = 0..64, lo absolute, row i at [2i] and [2i + 1].
extern const double sinhCoshExpTable[130];

// e^a/2 for a double a from 31 ln2 up to the double overflow threshold of sinh, in double
// arithmetic without fused operations (no status; nothing of the sign).
double sinhCoshHalfExp(double a);

// Special-case routines: NaN, +-Inf and magnitudes above the kernels' ranges; return 0 or
// StatusOverflow.
int sinhSpecial_32f(const float* in, float* out);
int sinhSpecial_64f(const double* in, double* out);

}  // namespace vekvm
