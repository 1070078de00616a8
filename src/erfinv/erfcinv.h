// The inverse complementary error function of 32f and 64f arrays: kernels, their tables and the
// two special-case routines (poles at 0 and 2, the domain outside [0, 2], the deep tails).
#pragma once
#include <cstdint>

#include "erfinv/bank.h"
#include "erfinv/erfc_tail.h"
#include "frame/kernels.h"
#include "platform/simd.h"

namespace vekvm {

// Coefficients per interval of y = min(x, 2 - x), one array per coefficient.
struct ErfcInvTable32_A21 {  // half-octaves: -(c0 + c1 d + ... + c5 d^5); entries 48..63 zero
  float c0[64], c1[64], c2[64], c3[64], c4[64], c5[64];
};
using ErfcInvTable32_A24 = coefficientBank::QuarterOctaves;  // quarter-octaves
using ErfcInvTable32_A11 = coefficientBank::Octaves;  // octaves: -(c0 + ... + c3 d^3); 24..31 zero
// The routines' constants (layouts in erfinv/erfc_tail.h).
using ErfcInvTail32 = erfcTail::Tables32;
using ErfcInvTail64 = erfcTail::Tables64;
extern const ErfcInvTable32_A21 erfcInvIntervalTable32_A21;
extern const ErfcInvTable32_A24 erfcInvIntervalTable32_A24;
extern const ErfcInvTable32_A11 erfcInvIntervalTable32_A11;
extern const ErfcInvTail32 erfcInvTail32;
extern const ErfcInvTail64 erfcInvTail64;
// Node tables (bit images): {w, exp(w^2)} (A50), {w packed to 59 bits, exp(w^2)} (A53) at the
// 11009 nodes; cubics T0..T3 of -erfcinv(y)/(1 - y) from the node, 16 per binade (A26).
extern const uint64_t erfcInvNodeTable_64f_A50[11009][2];
extern const uint64_t erfcInvNodeTable_64f_A53[11009][2];
extern const uint64_t erfcInvCubicTable_64f_A26[849][4];

// Special-case routines: +-0 -> +Inf and 2 -> -Inf (StatusPole); x < 0, x > 2 and the
// infinities -> the default NaN (StatusDomain); a NaN (64f) -> quiet NaN; the tails (32f:
// 0 < x < 2^-24; 64f: 0 < x < 2^-35 and 2 - 2^-35 < x < 2) -> erfcinv(x), 0.
int erfcInvSpecial_32f(const float* in, float* out);
int erfcInvSpecial_64f(const double* in, double* out);

}  // namespace vekvm
