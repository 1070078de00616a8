// Small inline helpers of the error-function families (Erf, Erfc, CdfNorm): Horner evaluation
// with one fused multiply-add per coefficient, from constants given as bit images.
#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>

#include "platform/simd.h"

namespace vekvm::erfdetail {

// A constant of t's vector type from its bit image.
inline f64x8 like(f64x8, uint64_t b) { return f64(b); }
inline f32x16 like(f32x16, uint32_t b) { return f32(b); }

// c[0] t^(n-1) + ... + c[n-1], highest coefficient first: p = c[0]; p = p t + c[k]. Written
// out by the pack expansion rather than a loop, which the compiler would keep (one step's
// chain at a time, each coefficient loaded per pass) and so leave the steps of a block in turn.
template <class V, class U, int N, std::size_t... K>
inline V hornerSteps(V t, const U (&c)[N], std::index_sequence<K...>) {
  V p = like(t, c[0]);
  ((p = fma(p, t, like(t, c[K + 1]))), ...);
  return p;
}
template <int N>
inline f64x8 horner(f64x8 t, const uint64_t (&c)[N]) {
  return hornerSteps<f64x8>(t, c, std::make_index_sequence<N - 1>());
}
template <int N>
inline f32x16 horner(f32x16 t, const uint32_t (&c)[N]) {
  return hornerSteps<f32x16>(t, c, std::make_index_sequence<N - 1>());
}

// The same evaluation on the two halves of a single-precision vector widened to double, the two
// chains written side by side so that they overlap (the compiler keeps the order it is given).
template <int N, std::size_t... K>
inline void hornerPairSteps(f64x8 tl, f64x8 th, const uint64_t (&c)[N], f64x8& pl, f64x8& ph,
                            std::index_sequence<K...>) {
  pl = f64(c[0]);
  ph = f64(c[0]);
  ((pl = fma(pl, tl, f64(c[K + 1])), ph = fma(ph, th, f64(c[K + 1]))), ...);
}
template <int N>
inline void hornerPair(f64x8 tl, f64x8 th, const uint64_t (&c)[N], f64x8& pl, f64x8& ph) {
  hornerPairSteps(tl, th, c, pl, ph, std::make_index_sequence<N - 1>());
}

// Row index k of a node table as 64-bit lanes: the low 32 bits of a shifted sum's pattern.
inline i64x8 lowIndex(f64x8 shifted) { return bits(shifted) & i64(0xffffffffll); }

}  // namespace vekvm::erfdetail
