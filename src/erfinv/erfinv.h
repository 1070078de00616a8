// The inverse error function of 32f and 64f arrays: kernels, their tables and the inline
// finish of the lanes the vector paths leave (ends of the domain, outside it, tiny arguments).
#pragma once
#include <cstdint>

#include "erfinv/bank.h"
#include "frame/kernels.h"
#include "platform/simd.h"

namespace vekvm {

// Coefficients per interval of the tail variable, one array per coefficient (structure of
// arrays, whole 16-entry slices, read by register permutes).
struct ErfInvTable32_A21 {  // half-octaves of y = 2 - 2|x|: c0 + c1 r + ... + c5 r^5
  float c0[48], c1[48], c2[48], c3[48], c4[48], c5[48];
};
using ErfInvTable32_A24 = coefficientBank::QuarterOctaves;  // quarter-octaves of y = 1 - |x|
using ErfInvTable32_A11 = coefficientBank::Octaves;  // octaves of y = 2 - 2|x|; entries 24..31 zero
extern const ErfInvTable32_A21 erfInvIntervalTable32_A21;
extern const ErfInvTable32_A24 erfInvIntervalTable32_A24;
extern const ErfInvTable32_A11 erfInvIntervalTable32_A11;

// Node tables of the 64f series (bit images): {w, exp(w^2)} at 5505 nodes (A50);
// {packed w to 59 bits, exp(w^2)} at 11009 nodes (A53); cubics {c0..c3} of erfinv(a)/a in
// t = y - (middle of the interval), 16 intervals per binade of y = 1 - |x| (A26).
extern const uint64_t erfInvNodeTable[5505][2];
extern const uint64_t erfInvPackedNodeTable[11009][2];
extern const uint64_t erfInvCubicTable[849][4];

// The inline finish of a special lane (the same in every class of a type): keeps the vector
// result for |x| < 1 above the tiny range, x sqrt(pi)/2 for tiny x, the poles (+-1), the
// domain errors (|x| > 1, infinities) and quiet NaNs.
int erfInvFinish_32f(const float* in, float* out);
int erfInvFinish_64f(const double* in, double* out);

}  // namespace vekvm
