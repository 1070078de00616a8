// Divisor range tests shared by the real Div and the Inv kernels: which lanes the reciprocal
// fast paths cannot serve. Integer work on the bit pattern only; no flags.
#pragma once
#include "platform/simd.h"

namespace vekvm {

// Largest magnitudes (bit patterns) the single-precision fast paths serve: Div A21 up to the
// float below 2^126, Inv A21/A24 up to 0x7e7fe800 (about 0.99991 * 2^126).
inline constexpr uint32_t kDivTop32 = 0x7e7fffffu;  // 8.5070587e+37
inline constexpr uint32_t kInvTop32 = 0x7e7fe800u;  // 8.503944e+37

// Single precision: biased exponent 0 (zeros, subnormals) or a magnitude whose bit pattern
// exceeds `top`, whatever the sign. Shifting the pattern down by the smallest normal turns the
// two ends of the range into one signed comparison.
template <uint32_t kTop>
inline mask16 outsideRange32(f32x16 b) {
  const i32x16 t = (bits(b) - i32(0x00800000)) & i32(0x7fffffff);
  return cmp_gt(t, i32(int32_t(kTop - 0x00800000u)));
}

// Double precision: |b| < 2^-1021 (zeros and subnormals included) or |b| >= 2^1022
// (infinities and NaNs included), from the upper 32 bits h with the sign cleared:
// (h - 0x80200000) wrapped to 32 bits is above -5242881 (0xffafffff) exactly there.
inline mask8 outsideRange64(f64x8 b) {
#if defined(VEKVM_SIMD_AVX2)
  // The same wrapped difference formed in the 32-bit lanes that hold the upper words (no 64-bit
  // shifts, which AVX2 lacks for the arithmetic form); one bit per double from the odd lanes.
  const i32x16 t = (as_i32(bits(b)) & i32(0x7fffffff)) - i32(int32_t(0x80200000u));  // upper word of -2^-1021
  return mask8(extract_bits(cmp_gt(t, i32(-5242881)), 0xaaaau));
#endif
  const i64x8 h = srl<32>(bits(b)) & i64(0x7fffffff);
  const i64x8 d = h - i64(0x80200000);  // upper word of -2^-1021
  const i64x8 wrapped = sra<32>(sll<32>(d));
  return cmp_gt(wrapped, i64(-5242881));
}

// Double precision: biased exponent 0 (zeros and subnormals), from the exponent field alone
// (an integer compare, so the caller's denormals-are-zero setting does not enter).
inline mask8 zeroExponent64(f64x8 b) {
  return cmp_eq(bits(b) & i64(0x7ff0000000000000), i64(0));
}

}  // namespace vekvm
