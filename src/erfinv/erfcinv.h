// The inverse complementary error function of 32f and 64f arrays: kernels, their tables and the
// two special-case routines (poles at 0 and 2, the domain outside [0, 2], the deep tails).
#pragma once
#include <cstdint>

#include "platform/simd.h"

namespace vekvm {

// Coefficients per interval of y = min(x, 2 - x), one array per coefficient.
struct ErfcInvTable32_A21 {  // half-octaves: -(c0 + c1 d + ... + c5 d^5); entries 48..63 zero
  float c0[64], c1[64], c2[64], c3[64], c4[64], c5[64];
};
struct ErfcInvTable32_A24 {  // quarter-octaves: (g0 + g1 t) + (q0 + ... + q5 t^5)
  float g0[96], g1[96], q0[96], q1[96], q2[96], q3[96], q4[96], q5[96];
};
struct ErfcInvTable32_A11 {  // octaves: -(c0 + ... + c3 d^3); entries 24..31 zero
  float c0[32], c1[32], c2[32], c3[32];
};
// The single routine's constants: the tail rational (p_i, q_i interleaved from degree 0), the
// reciprocals r_k of the sixteenths of [1, 2) and [2, 4), L_j = -ln r_j, S_k = sqrt(1/r_k).
struct ErfcInvTail32 {
  double pq[14], rcp[32], ln[16], sqrt[32];
};
// The double routine's constants: 21-bit reciprocals T_i of the 256ths of [1, 2) and [2, 4),
// -ln T_j and T_i^(-1/2) as (21-bit head, tail), and the tail rational's sets: numerator A,
// numerator B, denominator A, denominator B, (hi, lo) from degree 0 and the split of the
// degree-11 hi.
struct ErfcInvTail64 {
  double T[512], ln[256][2], sq[512][2], rat[4][13][2];
};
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

int erfcInvKernel_32f_A21(const float* src, float* dst, int len);
int erfcInvKernel_32f_A24(const float* src, float* dst, int len);
int erfcInvKernel_32f_A11(const float* src, float* dst, int len);
int erfcInvKernel_64f_A50(const double* src, double* dst, int len);
int erfcInvKernel_64f_A53(const double* src, double* dst, int len);
int erfcInvKernel_64f_A26(const double* src, double* dst, int len);

// Special-case routines: +-0 -> +Inf and 2 -> -Inf (StatusPole); x < 0, x > 2 and the
// infinities -> the default NaN (StatusDomain); a NaN (64f) -> quiet NaN; the tails (32f:
// 0 < x < 2^-24; 64f: 0 < x < 2^-35 and 2 - 2^-35 < x < 2) -> erfcinv(x), 0.
int erfcInvSpecial_32f(const float* in, float* out);
int erfcInvSpecial_64f(const double* in, double* out);

}  // namespace vekvm
