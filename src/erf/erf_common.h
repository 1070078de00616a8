// Small inline helpers of the error-function families (Erf, Erfc, CdfNorm): Horner evaluation
// with one fused multiply-add per coefficient, from constants given as bit images.
#pragma once
#include <cstdint>

#include "platform/simd.h"

namespace vekvm::erfdetail {

// c[0] t^(n-1) + ... + c[n-1], highest coefficient first: p = c[0]; p = p t + c[k].
template <int N>
inline f64x8 horner(f64x8 t, const uint64_t (&c)[N]) {
  f64x8 p = f64(c[0]);
  for (int k = 1; k < N; ++k) p = fma(p, t, f64(c[k]));
  return p;
}
template <int N>
inline f32x16 horner(f32x16 t, const uint32_t (&c)[N]) {
  f32x16 p = f32(c[0]);
  for (int k = 1; k < N; ++k) p = fma(p, t, f32(c[k]));
  return p;
}

// Row index k of a node table as 64-bit lanes: the low 32 bits of a shifted sum's pattern.
inline i64x8 lowIndex(f64x8 shifted) { return bits(shifted) & i64(0xffffffffll); }

}  // namespace vekvm::erfdetail
