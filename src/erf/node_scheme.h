// The node-table scheme of the error-function kernels: the argument's magnitude rounded to a grid
// node by a power-of-two shifter, two words of the node's table entry gathered by the index read
// from the shifted sum's pattern, and the distance to the node. Erf (64f) uses the node step;
// Erfc and CdfNorm (32f and 64f) run whole on it: each supplies its tables, grid and limits and
// its side of the reflection, and the correction polynomials are written once.
//
// CdfNorm is erfc at -x/sqrt2 tabulated directly in x: its correction polynomial in u = x0 d and
// d^2 is erfc's with u and d^2 halved, so its coefficient of u^i d^2j is erfc's times 2^-(i+j)
// (exactly: the same bits with the exponent lowered). The coefficient arrays below give erfc's
// values and the exponent step of each term; a family's kW (0 for Erfc, 1 for CdfNorm) scales it.
#pragma once
#include <bit>
#include <cstdint>

#include "erf/erf_common.h"
#include "frame/bits.h"
#include "platform/barrier.h"
#include "platform/simd.h"
#include "vekvm.h"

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

struct Node64 {
  f64x8 sign;  // the sign bit of the scheme's argument
  f64x8 a;     // min(|v|, clamp); the clamp for a NaN
  f64x8 x0;
  f64x8 d;     // max(a, floor) - x0
  f64x8 u;     // x0 d
  f64x8 d2;    // d d
  f64x8 w0;
  f64x8 w1;
};

// The same step in double: v is the scheme's argument (x for Erf and Erfc, -x for CdfNorm).
inline Node64 node64(f64x8 v, const uint64_t* table, uint64_t clamp, uint64_t shifter,
                     uint64_t floor) {
  Node64 n;
  n.sign = v & f64(0x8000000000000000ull);
  n.a = min(abs(v), f64(clamp));
  const f64x8 t = add_r<kNearest>(n.a, f64(shifter));
  n.x0 = t - f64(shifter);
  const i64x8 k = lowIndex(t);
  const auto* tb = reinterpret_cast<const int64_t*>(table);
  const i64x8 i = sll<1>(k);
  n.w0 = from_bits(gather(tb, i));
  n.w1 = from_bits(gather(tb, i + i64(1)));
  n.d = max(n.a, f64(floor)) - n.x0;
  n.u = n.x0 * n.d;
  n.d2 = n.d * n.d;
  return n;
}

// ---- the coefficients: erfc's, scaled for a family ---------------------------------------------
// A coefficient of a term of total weight i + j (u^i d^2j) for a family of kW: erfc's bits with the
// exponent lowered by kW (i + j).
template <class U>
constexpr U scaled(U c, int kW, int weight) {
  static_assert(sizeof(U) == 4 || sizeof(U) == 8);
  return c - (U(kW * weight) << (sizeof(U) == 4 ? 23 : 52));
}

// The linear term of q: -u for erfc, -u/2 at x/sqrt2.
template <int kW>
inline f32x16 linear(f32x16 u) {
  if constexpr (kW == 0) {
    return u;
  } else {
    return f32(0x3f000000u) * u;  // 0.5 u
  }
}
template <int kW>
inline f64x8 linear(f64x8 u) {
  if constexpr (kW == 0) {
    return u;
  } else {
    return f64(0x3fe0000000000000ull) * u;  // 0.5 u
  }
}

// The packed single entry: T0 = word 0; T1 from the fraction and exponent step of word 1 on
// word 0's exponent (less `offset` in the exponent field); L = m 2^-29 from the top six bits.
inline void unpack32(const Node32& n, uint32_t offset, f32x16& T1, f32x16& L) {
  T1 = from_bits((bits(n.w1) & i32(0x03ffffff)) + (bits(n.w0) & i32(0x7f800000)) - i32(int32_t(offset)));
  L = from_bits(srl<26>(bits(n.w1)) | i32(0x3c800000)) - f32(0x3c800000u);  // 2^-6
}

// The packed double entry: T1 from the fraction and exponent step of W1 on W0's exponent (less
// `offset`), c = m 2^-61 from the top nine bits.
inline void unpack64(const Node64& n, uint64_t offset, f64x8& T1, f64x8& c) {
  T1 = from_bits((bits(n.w1) & i64(0x007fffffffffffffll)) + (bits(n.w0) & i64(0x7ff0000000000000ll)) -
                 i64(int64_t(offset)));
  // 2^-9
  c = from_bits(srl<55>(bits(n.w1)) | i64(0x3f60000000000000ll)) - f64(0x3f60000000000000ull);
}

// ---- the single-precision corrections ------------------------------------------------------------
// The correction from the node to the argument, v = w0 - w1 d (1 + q(u, d^2)), coefficients
// highest degree first.

// A21: q = u p(u) + d^2 (e0 + e1 u).
template <int kW>
struct Correct32A21 {
  static constexpr uint32_t kC[4] = {
      scaled(0x3e08a7cau, kW, 4),  // c4  0.13345256447792053
      scaled(0xbeaacf22u, kW, 3),  // c3 -0.33361154794692993
      scaled(0x3f2aaaa6u, kW, 2),  // c2  0.6666663885116577
      scaled(0xbf7ffffcu, kW, 1),  // c1 -0.9999997615814209
  };
  static constexpr uint32_t kE1 = scaled(0x3f005b36u, kW, 2);  // e1  0.5013917684555054
  static constexpr uint32_t kE0 = scaled(0xbeab4edbu, kW, 1);  // e0 -0.3345859944820404
  static f32x16 correct(const Node32& n, uint32_t) {
    const f32x16 p = horner(n.u, kC);
    const f32x16 t = fma(f32(kE1), n.u, f32(kE0)) * (n.d * n.d);
    const f32x16 q = fma(p, n.u, t);
    const f32x16 w = fma(q, n.w1, n.w1);
    return fnma(w, n.d, n.w0);
  }
};

// A11: q = u p(u).
template <int kW>
struct Correct32A11 {
  static constexpr uint32_t kC[3] = {
      scaled(0xbeab6147u, kW, 3),  // c3 -0.3347265422344208
      scaled(0x3f2b4f03u, kW, 2),  // c2  0.6691743731498718
      scaled(0xbf7fff8bu, kW, 1),  // c1 -0.9999930262565613
  };
  static f32x16 correct(const Node32& n, uint32_t) {
    const f32x16 q = horner(n.u, kC) * n.u;
    const f32x16 w = fma(q, n.w1, n.w1);
    return fnma(w, n.d, n.w0);
  }
};

// A24: the packed entry holds T0 toward zero and the low part L; the leading T0 - T1 d keeps its
// rounding error r, so T0 + T1 L - T1 d (1 + q) is formed with one final rounding.
template <int kW>
struct Correct32A24 {
  static constexpr uint32_t kA[4] = {
      scaled(0xbd362fd7u, kW, 5),  // a5 -0.04447921738028526
      scaled(0x3e08a294u, kW, 4),  // a4  0.13343268632888794
      scaled(0xbeaaaaa7u, kW, 3),  // a3 -0.33333322405815125
      scaled(0x3f2aaaa8u, kW, 2),  // a2  0.6666665077209473
  };
  static constexpr uint32_t kB[3] = {
      scaled(0xbecd2e81u, kW, 3),  // b2 -0.4007454216480255
      scaled(0x3f004465u, kW, 2),  // b1  0.5010436177253723
      scaled(0xbeaaaa8bu, kW, 1),  // b0 -0.3333323895931244
  };
  static f32x16 correct(const Node32& n, uint32_t unpackOffset) {
    f32x16 T1, L;
    unpack32(n, unpackOffset, T1, L);
    const f32x16 T0 = n.w0, d = n.d, u = n.u;
    const f32x16 E = horner(u, kB);  // the d^2 part b0 + b1 u + b2 u^2
    const f32x16 A = horner(u, kA);  // a2 + a3 u + a4 u^2 + a5 u^3
    f32x16 g = E * d;
    g = d * g;
    g = fms(g, d, L);                  // E d^3 - L
    const f32x16 h = fnma(T1, d, T0);  // T0 - T1 d, one rounding
    f32x16 r = T0 - h;
    r = fms(T1, d, r);                 // h minus the exact T0 - T1 d
    f32x16 P = fms(A, u * u, linear<kW>(u));
    P = fma(P, d, g);
    P = fma(P, T1, r);
    return h - P;                      // T0 + T1 L - T1 d (1 + q)
  }
};

// ---- the double-precision corrections ------------------------------------------------------------
// A26: q = u (l + u p2(u)) + d^2 p1(u).
template <int kW>
struct Correct64A26 {
  static constexpr uint64_t kP2[6] = {
      scaled(0xbf6a1fdd30652ea1ull, kW, 7),  // -0.0031890220736040119
      scaled(0x3f8a1f05f5094fb6ull, kW, 6),  //  0.012754484692017214
      scaled(0xbfa6c15c3da087d4ull, kW, 5),  // -0.044443972132526405
      scaled(0x3fc111066671a484ull, kW, 4),  //  0.13333206178802837
      scaled(0xbfd555555adc4ea0ull, kW, 3),  // -0.33333333848097801
      scaled(0x3fe555555933bc54ull, kW, 2),  //  0.66666667387279199
  };
  static constexpr uint64_t kP1[4] = {
      scaled(0x3fccbc5887df9127ull, kW, 4),  // 0.22449785837592026
      scaled(0xbfd9e0a0fbe743d2ull, kW, 3),  // -0.40433525657595937
      scaled(0x3fdfff6f976a22c5ull, kW, 2),  // 0.4999655703218589
      scaled(0xbfd554ee2f28f34dull, kW, 1),  // -0.33330874066796384
  };
  static constexpr uint64_t kL = scaled(0xbfeffffffffeb794ull, kW, 1);  // -0.99999999999066569
  static f64x8 correct(const Node64& n, uint64_t) {
    f64x8 g = horner(n.u, kP1) * n.d2;
    g = fma(n.u, f64(kL), g);
    const f64x8 q = fma(horner(n.u, kP2), n.u * n.u, g);
    f64x8 w = n.w1 * n.d;
    w = fma(q, w, w);
    return n.w0 - w;
  }
};

// A50: q = u^2 p2(u) - u + d^2 (d0 + u p1(u) + d^2 p0(u)).
template <int kW>
struct Correct64A50 {
  static constexpr uint64_t kP2[8] = {
      scaled(0xbf2282c89a04c65full, kW, 9),  // -0.00014122675657683972
      scaled(0x3f472360bac04e70ull, kW, 8),  // 0.00070612166519130708
      scaled(0xbf6a019f4f234617ull, kW, 7),  // -0.0031746016985401237
      scaled(0x3f8a019f5aeed25full, kW, 6),  // 0.012698407137443355
      scaled(0xbfa6c16c16d06420ull, kW, 5),  // -0.044444444451251508
      scaled(0x3fc11111111ab082ull, kW, 4),  // 0.13333333335083714
      scaled(0xbfd555555555548aull, kW, 3),  // -0.33333333333332205
      scaled(0x3fe55555555554cfull, kW, 2),  // 0.66666666666665175
  };
  static constexpr uint64_t kP1[6] = {
      scaled(0xbf8441df86900a46ull, kW, 7),  // -0.0098912680568946747
      scaled(0x3fa117abf1fea28cull, kW, 6),  // 0.033383725443234175
      scaled(0xbfb8618412bc79ecull, kW, 5),  // -0.095237974714542595
      scaled(0x3fcc71c4b73b20b6ull, kW, 4),  // 0.22222193667244533
      scaled(0xbfd9999999f3d838ull, kW, 3),  // -0.40000000032830796
      scaled(0x3fe0000000379730ull, kW, 2),  // 0.50000000040447468
  };
  static constexpr uint64_t kP0[4] = {
      scaled(0xbfb56433674ba5c2ull, kW, 5),  // -0.083560192793490834
      scaled(0x3fc256e8e6045cdfull, kW, 4),  // 0.14327727538395771
      scaled(0xbfc5554e249ff4a7ull, kW, 3),  // -0.16666580951997398
      scaled(0x3fb9998f9d0729daull, kW, 2),  // 0.099999404751691584
  };
  static constexpr uint64_t kD = scaled(0xbfd5555555554addull, kW, 1);  // -0.33333333333318454
  static f64x8 correct(const Node64& n, uint64_t) {
    f64x8 z = fma(horner(n.u, kP0), n.d2, f64(kD));
    z = fma(horner(n.u, kP1), n.u, z);
    z = fms(z, n.d2, linear<kW>(n.u));
    const f64x8 q = fma(horner(n.u, kP2), n.u * n.u, z);
    f64x8 w = n.w1 * n.d;
    w = fma(q, w, w);
    return n.w0 - w;
  }
};

// A53: the packed entry carries the scaled tail as W0 + c T1; the leading W0 - T1 d keeps its
// rounding error e, so r = (W0 + c T1) - T1 d (1 + q) is formed with one final rounding.
template <int kW>
struct Correct64A53 {
  static constexpr uint64_t kZ3[9] = {
      scaled(0x3efaec468d02a083ull, kW, 10),  // 2.5675727386570868e-05
      scaled(0xbf2282607c399dbfull, kW, 9),   // -0.00014121463583481421
      scaled(0x3f471de30b781626ull, kW, 8),   // 0.00070546709224634098
      scaled(0xbf6a019f74e36970ull, kW, 7),   // -0.003174601973211448
      scaled(0x3f8a01a01a0f4f8cull, kW, 6),   // 0.012698412699968541
      scaled(0xbfa6c16c16cc1d1dull, kW, 5),   // -0.044444444449306376
      scaled(0x3fc111111111108full, kW, 4),   // 0.13333333333332972
      scaled(0xbfd55555555554d9ull, kW, 3),   // -0.33333333333332643
      scaled(0x3fe5555555555555ull, kW, 2),   // 0.66666666666666663
  };
  static constexpr uint64_t kZ2[7] = {
      scaled(0x3f64d516d3db4588ull, kW, 8),  // 0.0025430150843496792
      scaled(0xbf844103d0fa9378ull, kW, 7),  // -0.009889631094958537
      scaled(0x3fa1110ffd4fa97full, kW, 6),  // 0.033333301231169614
      scaled(0xbfb861848a3ac063ull, kW, 5),  // -0.095238002536235863
      scaled(0x3fcc71c71cb27ab6ull, kW, 4),  // 0.22222222233991368
      scaled(0xbfd9999999d359a6ull, kW, 3),  // -0.40000000021009396
      scaled(0x3fdffffffffff778ull, kW, 2),  // 0.49999999999987876
  };
  static constexpr uint64_t kZ1[5] = {
      scaled(0x3fa30107685fc1efull, kW, 6),  // 0.037117225161526927
      scaled(0xbfb561b8921c8bc7ull, kW, 5),  // -0.083522353812937586
      scaled(0x3fc24921081babf0ull, kW, 4),  // 0.14285672088530488
      scaled(0xbfc55550d7299c73ull, kW, 3),  // -0.16666613107665604
      scaled(0x3fb999999b2e0d33ull, kW, 2),  // 0.10000000036784655
  };
  static constexpr uint64_t kZ0[2] = {
      scaled(0x3fa5766603986421ull, kW, 4),  // 0.041918933810116472
      scaled(0xbf9898a47706cfa8ull, kW, 3),  // -0.024019784703071118
  };
  static constexpr uint64_t kD = scaled(0xbfd5555555555019ull, kW, 1);  // -0.33333333333325893
  static f64x8 correct(const Node64& n, uint64_t unpackOffset) {
    f64x8 T1, c;
    unpack64(n, unpackOffset, T1, c);
    const f64x8 W0 = n.w0, d = n.d, u = n.u, d2 = n.d2;
    const f64x8 h = fnma(d, T1, W0);
    const f64x8 g0 = W0 - h;
    const f64x8 e = fms(T1, d, g0);  // the rounding error of h
    const f64x8 z1 = fma(horner(u, kZ0), d2, horner(u, kZ1));
    const f64x8 z4 = fma(z1, d2, f64(kD));
    f64x8 z2 = fma(horner(u, kZ2), u, z4);
    z2 = fms(z2, d2 * d, c);
    f64x8 z3 = fms(horner(u, kZ3), u * u, linear<kW>(u));
    z3 = fma(z3, d, z2);
    z3 = fma(z3, T1, e);
    return h - z3;
  }
};

// ---- the kernels ----------------------------------------------------------------------------------
// A family F supplies:
//   kW, kUnpack32, kUnpack64 (the offset of the packed entries' exponent step);
//   kOne32, kOne64: the reflection's sum (2 for erfc, 1 for Phi) halved;
//   specialMask(x): the lanes its special-case routine finishes (NaN among them);
//   sign32(x): the sign bit of the reflection, clear where the scaled tail itself is the result;
//   arg64(x): the double scheme's argument, whose sign plays that part;
//   special32, special64: the routines.
// A class C supplies Poly (one of the corrections above, for F::kW), kTable, kClamp, kShift,
// kFloor, kInvS (32f: 1/S) and kBlock (64f).
template <class F, class C>
struct Tail32 {
  using T = float;
  static constexpr int kBlock = 32;
  static f32x16 apply(f32x16 x, mask16& special) {
    special = F::specialMask(x);
    const Node32 n = node32(x, C::kTable, C::kClamp, C::kShift, C::kFloor);
    const f32x16 v = C::Poly::correct(n, F::kUnpack32);
    // fma(v, sigma/S, half - (half with the sign)): v/S on the tail's side, 2 half - v/S beyond.
    const f32x16 sg = F::sign32(x);
    return fma(v, f32(C::kInvS) | sg, f32(F::kOne32) - (f32(F::kOne32) | sg));
  }
  static int special(const float* in, float* out) { return F::special32(in, out); }
};

template <class F, class C>
struct Tail64 {
  using T = double;
  static constexpr int kBlock = C::kBlock;
  static constexpr uint64_t k2m128 = 0x37f0000000000000ull;  // 2^-128: floor of |v| for d, and 1/S
  static f64x8 apply(f64x8 x, mask8& special) {
    special = F::specialMask(x);
    const Node64 n = node64(F::arg64(x), C::kTable, C::kClamp, C::kShift, k2m128);
    const f64x8 r = C::Poly::correct(n, F::kUnpack64);
    return fma(r, f64(k2m128) | n.sign, f64(F::kOne64) - (f64(F::kOne64) | n.sign));
  }
  static int special(const double* in, double* out) { return F::special64(in, out); }
};

// The special-case routines: NaN quiet (sign and payload kept); the infinity on the tail's side
// +0; beyond the underflow limit +0 with underflow. F supplies kTailInf32/64 (that infinity's
// pattern), beyond32/64(x) and, for an input at the limit itself, atLimit32/64().
template <class F>
int tailSpecial32(const float* in, float* out) {
  const float x = *in;
  if (x != x) {
    *out = x * x;
    return StatusOk;
  }
  if (std::bit_cast<uint32_t>(x) == F::kTailInf32) {
    *out = 0.0f;
    return StatusOk;
  }
  if (F::beyond32(x)) {
    const double tiny = dbits(0x0010000000000001ull);  // 2.225073858507202e-308
    *out = float(opaque(tiny) * tiny);                 // +0 with underflow
    return StatusUnderflow;
  }
  *out = F::atLimit32();
  return StatusOk;
}

template <class F>
int tailSpecial64(const double* in, double* out) {
  const double x = *in;
  if (x != x) {
    *out = x * x;
    return StatusOk;
  }
  if (std::bit_cast<uint64_t>(x) == F::kTailInf64) {
    *out = 0.0;
    return StatusOk;
  }
  if (F::beyond64(x)) {
    const double tiny = dbits(0x0010000000000001ull);  // 2.225073858507202e-308
    *out = opaque(tiny) * tiny;
    return StatusUnderflow;
  }
  *out = F::atLimit64();
  return StatusOk;
}

}  // namespace vekvm::erfdetail
