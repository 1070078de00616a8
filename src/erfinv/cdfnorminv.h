// The standard normal quantile of 32f and 64f arrays: kernels, their tables and the two
// special-case routines (poles at 0 and 1, the domain outside [0, 1], the deep tails).
#pragma once
#include <cstdint>

#include "platform/simd.h"

namespace vekvm {

// Coefficients per interval of y = min(2p, 2 - 2p), one array per coefficient.
struct CdfNormInvTable32_A21 {  // quarter-octaves from 2^-23: c0 + ... + c4 r^4; 92..95 zero
  float c0[96], c1[96], c2[96], c3[96], c4[96];
};
struct CdfNormInvTable32_A24 {  // the same intervals: (g0 + g1 s) + (q0 + ... + q5 s^5)
  float g0[96], g1[96], q0[96], q1[96], q2[96], q3[96], q4[96], q5[96];
};
struct CdfNormInvTable32_A11 {  // octave E in entry 31 + E: c0 + ... + c3 r^3; others zero
  float c0[32], c1[32], c2[32], c3[32];
};
// The routines' constants, the family's own copy of the inverse complementary error function
// tail tables (layouts as ErfcInvTail32 and ErfcInvTail64).
struct CdfNormInvTail32 {
  double pq[14], rcp[32], ln[16], sqrt[32];
};
struct CdfNormInvTail64 {
  double T[512], ln[256][2], sq[512][2], rat[4][13][2];
};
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

int cdfNormInvKernel_32f_A21(const float* src, float* dst, int len);
int cdfNormInvKernel_32f_A24(const float* src, float* dst, int len);
int cdfNormInvKernel_32f_A11(const float* src, float* dst, int len);
int cdfNormInvKernel_64f_A50(const double* src, double* dst, int len);
int cdfNormInvKernel_64f_A53(const double* src, double* dst, int len);
int cdfNormInvKernel_64f_A26(const double* src, double* dst, int len);

// Special-case routines: +-0 -> -Inf and 1 -> +Inf (StatusPole); p < 0, p > 1 and the
// infinities -> the default NaN (StatusDomain); a NaN (64f) -> quiet NaN; the tails (32f:
// 0 < p < 2^-24; 64f: 0 < p < 2^-35 and 1 - 2^-35 < p < 1) -> Phi^-1(p), 0.
int cdfNormInvSpecial_32f(const float* in, float* out);
int cdfNormInvSpecial_64f(const double* in, double* out);

}  // namespace vekvm
