// The standard normal quantile of 32f and 64f arrays: kernels, their tables and the two
// special-case routines (poles at 0 and 1, the domain outside [0, 1], the deep tails).
#pragma once
#include <cstdint>

#include "erfinv/bank.h"
#include "erfinv/erfc_tail.h"
#include "frame/kernels.h"
#include "platform/simd.h"

namespace vekvm {

// Coefficients per interval of y = min(2p, 2 - 2p), one array per coefficient.
struct CdfNormInvTable32_A21 {  // quarter-octaves from 2^-23: c0 + ... + c4 r^4; 92..95 zero
  float c0[96], c1[96], c2[96], c3[96], c4[96];
};
using CdfNormInvTable32_A24 = coefficientBank::QuarterOctaves;  // the same intervals as A21
using CdfNormInvTable32_A11 = coefficientBank::Octaves;  // octave E in entry 31 + E; others zero
// The routines' constants, the family's own copy of the inverse complementary error function
// tail tables (layouts in erfinv/erfc_tail.h).
using CdfNormInvTail32 = erfcTail::Tables32;
using CdfNormInvTail64 = erfcTail::Tables64;
extern const CdfNormInvTable32_A21 cdfNormInvIntervalTable32_A21;
extern const CdfNormInvTable32_A24 cdfNormInvIntervalTable32_A24;
extern const CdfNormInvTable32_A11 cdfNormInvIntervalTable32_A11;
extern const CdfNormInvTail32 cdfNormInvTail32;
extern const CdfNormInvTail64 cdfNormInvTail64;
// Node tables (bit images), w_j = -Phi^-1(y_j)/sqrt(2): {w, exp(w^2)} (A50), {w packed to 59
// bits, exp(w^2)} (A53) at 10881 nodes; cubics T0..T3 of Phi^-1(p)/(2p - 1) in y (A26).
extern const uint64_t cdfNormInvNodeTable_64f_A50[10881][2];
extern const uint64_t cdfNormInvNodeTable_64f_A53[10881][2];
extern const uint64_t cdfNormInvCubicTable_64f_A26[833][4];

// Special-case routines: +-0 -> -Inf and 1 -> +Inf (StatusPole); p < 0, p > 1 and the
// infinities -> the default NaN (StatusDomain); a NaN (64f) -> quiet NaN; the tails (32f:
// 0 < p < 2^-24; 64f: 0 < p < 2^-35 and 1 - 2^-35 < p < 1) -> Phi^-1(p), 0.
int cdfNormInvSpecial_32f(const float* in, float* out);
int cdfNormInvSpecial_64f(const double* in, double* out);

}  // namespace vekvm
