// The node-table scheme of the erfc-type kernels (Erfc and CdfNorm, 32f and 64f): the argument's
// magnitude rounded to a grid node by a power-of-two shifter, two words of the node's table
// entry gathered by the index read from the shifted sum's pattern, and the distance to the node.
// Each family supplies its own tables and constants; the single-precision correction steps
// below are shared (the two families differ only in the coefficients and, for A24, in how the
// table packs the exponent step and in the weight of the linear term), while the final
// reflection and the double-precision corrections are each family's own.
#pragma once
#include <cstdint>

#include "erf/erf_common.h"
#include "platform/simd.h"

namespace vekvm::erfdetail {

struct Node32 {
  f32x16 x0;  // the node
  f32x16 d;   // max(a, floor) - x0
  f32x16 u;   // x0 d
  f32x16 w0;  // the entry's two words
  f32x16 w1;
};

// a = min(|x|, clamp) (the clamp for a NaN); s = shifter + a rounded to nearest whatever the
// caller's mode, x0 = s - shifter (exact); entry k = pattern(s) - pattern(shifter).
//
// The node is the nearest one in every rounding mode (the shifted sum is rounded to nearest,
// without flags; every other operation rounds in the caller's mode). A directed rounding of the
// sum would double |d| and |u|, far outside the range the correction polynomials are fitted on:
// near the underflow end that costs up to about 15000 ulp in the double A50 kernel and 600 in
// A53. The clamp is a node, so k still stays between 0 and the zero entry.
inline Node32 node32(f32x16 x, const uint32_t* table, uint32_t clamp, uint32_t shifter,
                     uint32_t floor) {
  Node32 n;
  const f32x16 a = min(abs(x), f32(clamp));
  const f32x16 s = add_r<kNearest>(f32(shifter), a);
  n.x0 = s - f32(shifter);
  const i32x16 k = bits(s) - bits(f32(shifter));
  const auto* t = reinterpret_cast<const int32_t*>(table);
  const i32x16 i = sll<1>(k);
  n.w0 = from_bits(gather(t, i));
  n.w1 = from_bits(gather(t, i + i32(1)));
  n.d = max(a, f32(floor)) - n.x0;
  n.u = n.x0 * n.d;
  return n;
}

// The packed single entry: T0 = word 0; T1 from the fraction and exponent step of word 1 on
// word 0's exponent (less `offset` in the exponent field); L = m 2^-29 from the top six bits.
inline void unpack32(const Node32& n, uint32_t offset, f32x16& T1, f32x16& L) {
  T1 = from_bits((bits(n.w1) & i32(0x03ffffff)) + (bits(n.w0) & i32(0x7f800000)) - i32(int32_t(offset)));
  L = from_bits(srl<26>(bits(n.w1)) | i32(0x3c800000)) - f32(0x3c800000u);  // 2^-6
}

// The correction from the node to the argument, v = w0 - w1 d (1 + q(u, d^2)), for the three
// single classes. C supplies the coefficient arrays (bit images, highest degree first):
//   A21: kC (q's u part over u), kE1, kE0 (the d^2 part e0 + e1 u);
//   A11: kC (q over u);
//   A24: kA, kB, kUnpackOffset (added to the exponent step in the packed entry) and kHalfU
//        (the linear term of q is -u/2 rather than -u).
template <class C>
inline f32x16 correct32A21(const Node32& n) {
  const f32x16 p = horner(n.u, C::kC);
  const f32x16 t = fma(f32(C::kE1), n.u, f32(C::kE0)) * (n.d * n.d);
  const f32x16 q = fma(p, n.u, t);
  const f32x16 w = fma(q, n.w1, n.w1);
  return fnma(w, n.d, n.w0);
}

template <class C>
inline f32x16 correct32A11(const Node32& n) {
  const f32x16 q = horner(n.u, C::kC) * n.u;
  const f32x16 w = fma(q, n.w1, n.w1);
  return fnma(w, n.d, n.w0);
}

// The packed entry holds T0 toward zero and the low part L; the leading T0 - T1 d keeps its
// rounding error r, so T0 + T1 L - T1 d (1 + q) is formed with one final rounding.
template <class C>
inline f32x16 correct32A24(const Node32& n) {
  f32x16 T1, L;
  unpack32(n, C::kUnpackOffset, T1, L);
  const f32x16 T0 = n.w0, d = n.d, u = n.u;
  const f32x16 E = horner(u, C::kB);  // the d^2 part b0 + b1 u + b2 u^2
  const f32x16 A = horner(u, C::kA);  // a2 + a3 u + a4 u^2 + a5 u^3
  f32x16 g = E * d;
  g = d * g;
  g = fms(g, d, L);                   // E d^3 - L
  const f32x16 h = fnma(T1, d, T0);   // T0 - T1 d, one rounding
  f32x16 r = T0 - h;
  r = fms(T1, d, r);                  // h minus the exact T0 - T1 d
  f32x16 P;
  if constexpr (C::kHalfU) {
    P = fms(A, u * u, f32(0x3f000000u) * u);  // 0.5 u
  } else {
    P = fms(A, u * u, u);
  }
  P = fma(P, d, g);
  P = fma(P, T1, r);
  return h - P;                       // T0 + T1 L - T1 d (1 + q)
}

struct Node64 {
  f64x8 sign;  // the sign bit of the scheme's argument
  f64x8 x0;
  f64x8 d;     // max(ac, floor) - x0
  f64x8 u;     // x0 d
  f64x8 d2;    // d d
  f64x8 w0;
  f64x8 w1;
};

// The same step in double: v is the scheme's argument (x for Erfc, -x for CdfNorm).
inline Node64 node64(f64x8 v, const uint64_t* table, uint64_t clamp, uint64_t shifter,
                     uint64_t floor) {
  Node64 n;
  n.sign = v & f64(0x8000000000000000ull);
  const f64x8 ac = min(abs(v), f64(clamp));
  const f64x8 t = add_r<kNearest>(ac, f64(shifter));
  n.x0 = t - f64(shifter);
  const i64x8 k = bits(t) & i64(0xffffffffll);
  const auto* tb = reinterpret_cast<const int64_t*>(table);
  const i64x8 i = sll<1>(k);
  n.w0 = from_bits(gather(tb, i));
  n.w1 = from_bits(gather(tb, i + i64(1)));
  n.d = max(ac, f64(floor)) - n.x0;
  n.u = n.x0 * n.d;
  n.d2 = n.d * n.d;
  return n;
}

// The packed double entry: T1 from the fraction and exponent step of W1 on W0's exponent (less
// `offset`), c = m 2^-61 from the top nine bits.
inline void unpack64(const Node64& n, uint64_t offset, f64x8& T1, f64x8& c) {
  T1 = from_bits((bits(n.w1) & i64(0x007fffffffffffffll)) + (bits(n.w0) & i64(0x7ff0000000000000ll)) -
                 i64(int64_t(offset)));
  // 2^-9
  c = from_bits(srl<55>(bits(n.w1)) | i64(0x3f60000000000000ll)) - f64(0x3f60000000000000ull);
}

}  // namespace vekvm::erfdetail
