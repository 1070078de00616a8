// Pow: x^y of two real arrays (src1 the bases, src2 the exponents), element by element, in all
// six classes, with the special-case routines and the tables of the scalar evaluation that the
// Powx family reuses.
//
// The vector path takes only positive finite bases with finite exponents whose product
// y log2 x stays within +-125.5 (32f) or +-1021.5 (64f): a reciprocal-table base-2 logarithm,
// the product with y rounded toward zero, and 2^t on a 1/16 or 1/32 grid. Everything else
// (zeros, negative bases, infinities, NaNs, results near or beyond the ends of the range) goes to
// powSpecial_32f / powSpecial_64f, which decide the special values and otherwise evaluate
// 2^(y log2|x|) in float-float / double-double arithmetic. The only event is StatusDomain: a zero
// base with a negative exponent (an infinite result) and a negative base with a non-integer
// exponent (the default NaN). Overflow and underflow are not reported.
#pragma once
#include <cstdint>

#include "frame/kernels.h"

namespace vekvm {

// ---- scalar evaluation tables -----------------------------------------------------------------
// Three reduction stages: short reciprocals T and {hi, lo} of their base-2 logarithms.
struct PowPair_32f {
  float hi, lo;
};
struct PowPair_64f {
  double hi, lo;
};
struct PowLogTables_32f {
  float t1[9];
  PowPair_32f l1[9];
  float t2[9];
  PowPair_32f l2[9];
  float t3[17];
  PowPair_32f l3[17];
};
struct PowLogTables_64f {
  double t1[33];
  PowPair_64f l1[33];
  double t2[33];
  PowPair_64f l2[33];
  double t3[129];
  PowPair_64f l3[129];
};
extern const PowLogTables_32f powLogTables_32f;
extern const PowLogTables_64f powLogTables_64f;
// 2^(j/128) = hi + lo, j = 0..127 (32f: hi with 23 significant bits).
extern const PowPair_32f powExp2Table128_32f[128];
extern const PowPair_64f powExp2Table128_64f[128];

// ---- vector logarithm tables ------------------------------------------------------------------
// Row j, r = 1 + j/32: hi + lo = -log2 r (j <= 15) or 1 - log2 r (j >= 16); row 0 also serves r = 2.
struct PowLog2Table32_32f {
  float hi[32];
  float lo[32];
};
struct PowLog2Table32_64f {
  double hi[32];
  double lo[32];
};
extern const PowLog2Table32_32f powLog2Table32_32f;
extern const PowLog2Table32_64f powLog2Table32_64f;
// r = 1/2 + j/32: -log2 r, minus 1 for 1 <= j <= 7 (row 0 serves r = 1 and r = 1/2).
extern const float powLog2Table16_32f[16];
// r = 1 + j/16: -log2 r (j <= 7) or 1 - log2 r (j >= 8) (row 0 serves r = 1 and r = 2).
extern const double powLog2Table16_64f[16];

// ---- routines and kernels ---------------------------------------------------------------------
// One element from copies of the base *x and exponent *y; returns 0 or StatusDomain.
int powSpecial_32f(const float* x, const float* y, float* result);
int powSpecial_64f(const double* x, const double* y, double* result);

// 0 (not an integer), 1 (odd integer) or 2 (even integer; every |y| >= 2^24 or 2^53).
int powIntClass_32f(float y);
int powIntClass_64f(double y);

}  // namespace vekvm
