// The real inverse hyperbolic sine: kernels, the logarithm tables and the logarithm step that
// the Acosh kernels share (the same constants, tables and polynomial per class).
#pragma once
#include <cstdint>

#include "frame/frame.h"
#include "frame/kernels.h"
#include "platform/simd.h"

namespace vekvm {

// Entry j: -ln(1 + j/32) (32f) or -ln(1 + j/16) (64f), the logarithm of a reciprocal rounded to
// five (four) fraction bits. Split tables: hi on the 2^-13 (2^-40) grid, so that hi - n ln2_hi
// is exact for every exponent n met, and lo the rest rounded once.
struct AsinhLogTable32 {
  float hi[32], lo[32];
};
struct AsinhLogTable64 {
  double hi[16], lo[16];
};
extern const AsinhLogTable32 asinhLogTable_32f;  // 32f A21, A24
extern const float asinhLogTable_32f_A11[32];
extern const AsinhLogTable64 asinhLogTable_64f;  // 64f A50, A53
extern const double asinhLogTable_64f_A26[16];

namespace hyperbolicLog {

// The three forms of the final combination: kSplit (32f A21, 64f A50) adds the tail terms of
// the table and of ln 2 before u; kCompensated (32f A24, 64f A53) also adds u0 to the head
// with its exact error; kShort (32f A11, 64f A26) has one-column tables and a single ln 2.
enum class Form { kSplit, kCompensated, kShort };

template <class V>
struct Consts;
template <>
struct Consts<f32x16> {
  using E = float;
  using I = i32x16;
  static I addend() { return i32(0x00020000); }
  static I keep() { return i32(int32_t(0xfffc0000u)); }
  static I index(f32x16 r) { return srl<18>(bits(r)); }
  static f32x16 ln2h() { return f32(0x3f317000u); }  // 0.693115234375 = 5678 2^-13
  static f32x16 ln2l() { return f32(0x3805fdf4u); }  // 3.194618329871446e-05
  static f32x16 ln2() { return f32(0x3f317218u); }   // 0.6931471824645996
  static f32x16 hi(i32x16 j) { return permute2(load(asinhLogTable_32f.hi), j, load(asinhLogTable_32f.hi + 16)); }
  static f32x16 lo(i32x16 j) { return permute2(load(asinhLogTable_32f.lo), j, load(asinhLogTable_32f.lo + 16)); }
  static f32x16 one(i32x16 j) { return permute2(load(asinhLogTable_32f_A11), j, load(asinhLogTable_32f_A11 + 16)); }
  // q(u), ln(1 + u) ~ u + u^2 q(u).
  template <Form F>
  static f32x16 poly(f32x16 u) {
    if constexpr (F == Form::kShort) {
      return f32(0xbf000408u);  // c2 -0.5000615119934082
    } else {
      f32x16 q = fma(f32(0xbe800810u), u, f32(0x3eaab11eu));  // c4 -0.2500615119934082, c3 0.3333825469017029
      return fma(q, u, f32(0xbf000000u));                      // c2 -0.5
    }
  }
};
template <>
struct Consts<f64x8> {
  using E = double;
  using I = i64x8;
  static I addend() { return i64(0x0000800000000000ll); }
  static I keep() { return i64(int64_t(0xffff000000000000ull)); }
  static I index(f64x8 r) { return srl<48>(bits(r)); }
  static f64x8 ln2h() { return f64(0x3fe62e42fefa0000ull); }  // 0.6931471805582987 (36 bits)
  static f64x8 ln2l() { return f64(0x3d7cf79abc9e0000ull); }  // 1.6465949582866463e-12 (36 bits)
  static f64x8 ln2() { return f64(0x3fe62e42fefa39efull); }   // 0.6931471805599453
#if defined(VEKVM_SIMD_AVX2)
  // Gathers: fewer instructions there than the two-register permute.
  static f64x8 hi(i64x8 j) { return lookup16(asinhLogTable_64f.hi, j); }
  static f64x8 lo(i64x8 j) { return lookup16(asinhLogTable_64f.lo, j); }
  static f64x8 one(i64x8 j) { return lookup16(asinhLogTable_64f_A26, j); }
#else
  static f64x8 hi(i64x8 j) { return permute2(load(asinhLogTable_64f.hi), j, load(asinhLogTable_64f.hi + 8)); }
  static f64x8 lo(i64x8 j) { return permute2(load(asinhLogTable_64f.lo), j, load(asinhLogTable_64f.lo + 8)); }
  static f64x8 one(i64x8 j) { return permute2(load(asinhLogTable_64f_A26), j, load(asinhLogTable_64f_A26 + 8)); }
#endif
  template <Form F>
  static f64x8 poly(f64x8 u) {
    if constexpr (F == Form::kShort) {
      f64x8 q = fma(f64(0x3fc9a1a3ae2fcf04ull), u, f64(0xbfd00359551d29c9ull));  // c5 0.2002453423043492, c4 -0.25020440399080407
      q = fma(q, u, f64(0x3fd55554dd621e7aull));                                  // c3 0.33333322162113854
      return fma(q, u, f64(0xbfdfffffca317a90ull));                               // c2 -0.49999994988858365
    } else {
      f64x8 q = fma(f64(0xbfb9a9b040214368ull), u, f64(0x3fbc80666e249778ull));  // c10 -0.10024549070045696, c9 0.11133423031841783
      q = fma(q, u, f64(0xbfbffffb8a054bc9ull));  // c8 -0.12499973411222166
      q = fma(q, u, f64(0x3fc24922f71256f1ull));  // c7 0.14285695137066726
      q = fma(q, u, f64(0xbfc55555559ba736ull));  // c6 -0.1666666667945777
      q = fma(q, u, f64(0x3fc9999999be77afull));  // c5 0.20000000006706162
      q = fma(q, u, f64(0xbfcffffffffffc65ull));  // c4 -0.24999999999997438
      q = fma(q, u, f64(0x3fd55555555554c1ull));  // c3 0.3333333333333251
      return fma(q, u, f64(0xbfe0000000000000ull));  // c2 -0.5
    }
  }
};

// Lane conditions of the kernels: masks, or on AVX2 vectors of all-ones lanes, where a blend
// takes the place of a mask's expansion (the same choices; choose is the platform's there).
#if defined(VEKVM_SIMD_AVX2)
template <class V> inline V condNlt(V a, V b) { return lane_cond<_CMP_NLT_UQ>(a, b); }
template <class V> inline V condLt(V a, V b) { return lane_cond<_CMP_LT_OQ>(a, b); }
using vekvm::choose;
#else
inline mask16 condNlt(f32x16 a, f32x16 b) { return cmp_nlt(a, b); }
inline mask8 condNlt(f64x8 a, f64x8 b) { return cmp_nlt(a, b); }
inline mask16 condLt(f32x16 a, f32x16 b) { return mask16(~cmp_nlt(a, b)); }
inline mask8 condLt(f64x8 a, f64x8 b) { return mask8(~cmp_nlt(a, b)); }
template <class M, class V> inline V choose(M c, V a, V b) { return select(c, a, b); }
#endif

// ln(zz + zlo) for zz >= 1 (zlo = 0 in the short form), or ln(zz) + 4 ln2 in `large` lanes.
// r = rcp28(zz) kept to K fraction bits by integer rounding (a carry gives the next power of
// two), r = 2^n (1 + j/2^K), so ln zz = -n ln2 + T[j] + ln(1 + u) with u = zz r - 1, exact.
// The reciprocal (logReciprocal) and the rest (logFinish) are apart so that a kernel can take the
// reciprocals of several vectors before the rest of any; logStep is the two in a row. `finite`
// tells logFinish that no lane holds an infinity or NaN argument: then every r is a positive
// normal number (zz from 1 up to 2^1021).
template <class V>
inline V logReciprocal(V zz) {
  using C = Consts<V>;
  return from_bits((bits(rcp28(zz)) + C::addend()) & C::keep());
}
template <Form F, class V, class M>
inline V logFinish(V zz, V zlo, V r, M large, bool finite = false) {
  using C = Consts<V>;
  const V one = splat(typename C::E(1));
  const auto j = C::index(r);
#if defined(VEKVM_SIMD_AVX2)
  // A positive normal r in every lane (the usual vector): its exponent field.
  const V n = (finite || all_positive_normal(r) ? getexp_normal(r) : getexp(r)) -
              choose(large, splat(typename C::E(4)), splat(typename C::E(0)));
#else
  (void)finite;
  const V n = getexp(r) - choose(large, splat(typename C::E(4)), splat(typename C::E(0)));
#endif
  const V u0 = fms(zz, r, one);  // exact
  if constexpr (F == Form::kShort) {
    const V H = fnma(n, C::ln2(), C::one(j));
    const V P = fma(u0 * u0, C::template poly<F>(u0), u0);
    return H + P;
  } else {
    const V u = fma(r, zlo, u0);
    const V H = fnma(n, C::ln2h(), C::hi(j));  // exact
    const V q = C::template poly<F>(u);
    const V u2 = u * u;
    if constexpr (F == Form::kSplit) {
      const V L = fnma(n, C::ln2l(), C::lo(j));
      const V P = fma(u2, q, L);
      return H + (u + P);
    } else {
      // The tail's share r zlo travels in L; u0 joins the head with its exact error.
      const V L = fnma(n, C::ln2l(), fma(r, zlo, C::lo(j)));
      const V P = fma(u2, q, L);
      const V S = u0 + H;
      const V E = u0 + (H - S);
      return S + (P + E);
    }
  }
}
template <Form F, class V, class M>
inline V logStep(V zz, V zlo, M large) {
  return logFinish<F>(zz, zlo, logReciprocal(zz), large);
}

#if defined(VEKVM_SIMD_AVX2)
// A block of a lane-wise policy in stages, each stage taken for the block's vectors side by side:
// P provides `Lane` (what one vector carries from stage to stage) and
//   static void first(V x, M& special, Lane&)   the lane tests, up to a first reciprocal root
//   static void second(Lane&)                   up to the logarithm's reciprocal
//   static V third(const Lane&, bool finite)    the rest; `finite`: no special lane in the block
// and `apply`, the three in a row, for a short step (the tail). The square root, the reciprocal
// and the logarithm's polynomial are long chains of dependent operations; one vector at a time
// the processor waited on them with far fewer operations in flight than it could hold. Every
// lane sees the operations of `apply` on the same values, so the results are its results bit
// for bit; the rounding windows of the reciprocals only suppress flags, so that their order
// among the other operations changes no flag either.
template <class P>
struct StagedBlock : P {
  using T = typename P::T;
  using V = typename VecOf<T>::type;
  using M = typename VecOf<T>::mask;
  using Src = T;
  using Dst = T;
  static constexpr int kLanes = VecOf<T>::lanes;
  static constexpr int kVectors = P::kBlock / kLanes;
  static_assert(P::kBlock % kLanes == 0);
  static constexpr int kStep = P::kBlock;
  struct Out {
    V y[kVectors];
  };
  static uint64_t compute(const T* s, int n, Out& o) {
    const V fill = splat(fillOf<P>());
    uint64_t sp = 0;
    if (n < kStep) {
      for (int k = 0; k < kVectors; ++k) {
        if (k > 0 && n <= k * kLanes) break;
        M m = 0;
        o.y[k] = P::apply(loadN(s + k * kLanes, n - k * kLanes, fill), m);
        sp |= uint64_t(m) << (k * kLanes);
      }
      return sp;
    }
    typename P::Lane l[kVectors];
#pragma GCC unroll 8
    for (int k = 0; k < kVectors; ++k) {
      M m = 0;
      P::first(load(s + k * kLanes), m, l[k]);
      sp |= uint64_t(m) << (k * kLanes);
    }
#pragma GCC unroll 8
    for (int k = 0; k < kVectors; ++k) P::second(l[k]);
#pragma GCC unroll 8
    for (int k = 0; k < kVectors; ++k) o.y[k] = P::third(l[k], sp == 0);
    return sp;
  }
  static void store(T* d, int n, const Out& o) {
#pragma GCC unroll 8
    for (int k = 0; k < kVectors; ++k) {
      if (k > 0 && n <= k * kLanes) break;
      storeN(d + k * kLanes, n - k * kLanes < kLanes ? n - k * kLanes : kLanes, o.y[k]);
    }
  }
};
#endif

template <class T, Form K>
struct Series;
// Per class: the small-argument bound of Asinh and the odd series asinh(a) ~ a + a s sigma(s),
// s = a^2 (Acosh evaluates sigma on x^2 - 1).
template <Form K>
struct Series<float, K> {
  static f32x16 smallBound() { return f32(0x3c800000u); }  // 2^-6
  static f32x16 sigma(f32x16) { return f32(0xbe2aa5deu); }  // s1 -0.16664835810661316
};
template <>
struct Series<double, Form::kSplit> {  // A50
  static f64x8 smallBound() { return f64(0x3f70000000000000ull); }  // 2^-8
  static f64x8 sigma(f64x8 s) {
    return fma(f64(0x3fb333220eaf02e7ull), s, f64(0xbfc5555555521e7eull));  // s2 0.07499897821891076, s1 -0.16666666666082003
  }
};
template <>
struct Series<double, Form::kCompensated> {  // A53
  static f64x8 smallBound() { return f64(0x3f96a00000000000ull); }  // 0.0220947265625
  static f64x8 sigma(f64x8 s) {
    const f64x8 q = fma(f64(0xbfa6d78aac4ca025ull), s, f64(0x3fb333330c569eeaull));  // s3 -0.04461320260298888, s2 0.07499999095181989
    return fma(q, s, f64(0xbfc555555554d8fdull));                                    // s1 -0.16666666666578314
  }
};
template <>
struct Series<double, Form::kShort> {  // A26
  static f64x8 smallBound() { return f64(0x3f70000000000000ull); }  // 2^-8
  static f64x8 sigma(f64x8 s) {
    return fma(f64(0x3fb3221cae352644ull), s, f64(0xbfc55552221bc89dull));  // s2 0.07473925831904987, s1 -0.1666662851853901
  }
};

}  // namespace hyperbolicLog
}  // namespace vekvm
