// The cube-root scheme: a branch-free |x|^(a/3) for a = 1 (Cbrt), -1 (InvCbrt) and 2 (Pow2o3),
// shared by those three families as code; each family holds its own tables and polynomials.
//
// With e = floor(log2|x|), m the significand of x in [1, 2) (sign of x), r = 1/m on a grid of
// 1/32 (32f) or 1/16 (64f) and t = m r - 1:
//   |x|^(a/3) = 2^q * 2^(+-rem/3) * T[k] * (1 + t)^(a/3),
// where a e = 3 q + rem (rem in {0, 1, 2}) is found with a shifter, T[k] = |1/r|^(a/3) comes from
// the grid table, and (1 + t)^(a/3) = 1 + t p(t) from a short polynomial. Zeros and infinities
// need no path of their own: their exponent is -Inf or +Inf, the remainder is a NaN whose index
// bits are zero, and the final scaling by 2^q gives the zero or the infinity.
#pragma once
#include <cstdint>

#include "platform/simd.h"

namespace vekvm {

// Remainder table (3 entries) and grid table (n/2 + 1 entries) of one family, as (hi, lo):
// hi the exact value rounded to nearest, lo the rounded residual; zero-padded to registers.
struct CbrtSchemeTables32 {
  float remHi[16];
  float remLo[16];
  float gridHi[32];
  float gridLo[32];
};
struct CbrtSchemeTables64 {
  double remHi[8];
  double remLo[8];
  double gridHi[16];
  double gridLo[16];
};

namespace cbrt_scheme {

// How a e is split into 3 q + rem.
enum class Exponent {
  kOne,       // a = 1:  q = floor(e/3)
  kMinusOne,  // a = -1: q = ceil(-e/3), rem = e + 3q
  kTwo,       // a = 2:  q = floor(2e/3)
};
// How much rounding error the reconstruction carries (the names of the classes using them).
enum class Recon { kA21, kA24, kA11, kA26 };
// The evaluation order of p(t).
enum class Poly {
  kHorner,  // ((a_n t + a_(n-1)) t + ...) t + a1
  kPairs,   // t2 = t^2; b_i = a_(2i) t + a_(2i-1); p = ((b5 t2 + b4) t2 + ...) t2 + b1
  kSplit,   // t2 = t^2; p = (Horner of a3.. in t) t2 + (a2 t + a1)
  kConst,   // p = p0
};

template <class T>
struct Types;
template <>
struct Types<float> {
  using V = f32x16;
  using M = mask16;
  using Tables = CbrtSchemeTables32;
  static V c(uint64_t b) { return f32(uint32_t(b)); }
  static V shifter() { return f32(0x4b400000u); }        // 1.5 * 2^23
  static V third() { return f32(0x3eaaaaabu); }          // 0.3333333432674408, rounded up
  static V minusThird() { return f32(0xbeaaaaabu); }     // -0.33333334
  static V shifterThird() { return f32(0x4a800000u); }   // 2^22 = S/3
  // |r| = j/32: k = j - 16 sits in bits 19..23 (four fraction bits and the exponent's last).
  static auto gridIndex(V r) { return srl<19>(bits(r)); }
};
template <>
struct Types<double> {
  using V = f64x8;
  using M = mask8;
  using Tables = CbrtSchemeTables64;
  static V c(uint64_t b) { return f64(b); }
  static V shifter() { return f64(0x4338000000000000ull); }       // 1.5 * 2^52
  static V third() { return f64(0x3fd5555555555556ull); }         // 0.33333333333333337, up
  static V minusThird() { return f64(0xbfd5555555555556ull); }    // -0.33333333333333337
  static V shifterThird() { return f64(0x4320000000000000ull); }  // 2^51 = S/3
  // |r| = j/16: k = j - 8 sits in bits 49..52.
  static auto gridIndex(V r) { return srl<49>(bits(r)); }
};

template <class V>
inline V rnd16(V a) {  // to the nearest multiple of 1/16, no inexact (immediate 0x48)
  return roundscale<(4 << 4) | kRsNearest | kRsNoInexact>(a);
}
template <class V>
inline V rnd32(V a) {  // to the nearest multiple of 1/32, no inexact (immediate 0x58)
  return roundscale<(5 << 4) | kRsNearest | kRsNoInexact>(a);
}

// p(t) from the coefficient images a1, a2, ... (N of them) in the given order.
template <class T, Poly P, int N>
inline typename Types<T>::V poly(typename Types<T>::V t, const uint64_t (&a)[N]) {
  using Ty = Types<T>;
  using V = typename Ty::V;
  if constexpr (P == Poly::kConst) {
    static_assert(N == 1);
    return Ty::c(a[0]);
  } else if constexpr (P == Poly::kHorner) {
    V p = Ty::c(a[N - 1]);
    for (int i = N - 2; i >= 0; --i) p = fma(p, t, Ty::c(a[i]));
    return p;
  } else if constexpr (P == Poly::kPairs) {
    static_assert(N % 2 == 0);
    const V t2 = t * t;
    V p = fma(Ty::c(a[N - 1]), t, Ty::c(a[N - 2]));
    for (int i = N / 2 - 2; i >= 0; --i) p = fma(p, t2, fma(Ty::c(a[2 * i + 1]), t, Ty::c(a[2 * i])));
    return p;
  } else {
    static_assert(N >= 4);
    const V t2 = t * t;
    V h = fma(Ty::c(a[N - 1]), t, Ty::c(a[N - 2]));
    for (int i = N - 3; i >= 2; --i) h = fma(h, t, Ty::c(a[i]));
    return fma(h, t2, fma(Ty::c(a[1]), t, Ty::c(a[0])));
  }
}

// One vector of the scheme. `nanRem` receives the lanes whose remainder R is a NaN (zeros,
// infinities, NaNs, and subnormals under denormals-are-zero).
template <class T, Exponent X, Recon C, Poly P, bool kOddSign, int N>
inline typename Types<T>::V eval(typename Types<T>::V x, const typename Types<T>::Tables& tb,
                                 const uint64_t (&a)[N], typename Types<T>::M* nanRem = nullptr) {
  using Ty = Types<T>;
  using V = typename Ty::V;
  constexpr bool k32 = sizeof(T) == 4;
  // Exponent and significand (the sign of x kept in m, so r and t are even in x).
  const V e = getexp(x);
  const V m = getmant<kMant1To2, kSignSrc>(x);
  // Reciprocal on the grid, its index, the reduced argument (exact).
  V r;
  if constexpr (k32) r = rnd32(rcp14(m)); else r = rnd16(rcp14(m));
  const auto k = Ty::gridIndex(r);
  const V t = fms(m, r, splat(T(1)));
  // a e = 3 q + rem. E c - S/3 is e c plus a small positive offset before its one rounding,
  //    so its floor (ceiling for -e) is the quotient; R = S + rem carries rem in its last bits.
  const V S = Ty::shifter();
  V q, R;
  if constexpr (X == Exponent::kMinusOne) {
    const V E = e + S;
    q = roundscale<kRsUp | kRsNoInexact>(fma(E, Ty::minusThird(), Ty::shifterThird()));
    R = fma(splat(T(3)), q, E);
  } else {
    const V E = (X == Exponent::kTwo ? e + e : e) + S;
    q = roundscale<kRsDown | kRsNoInexact>(fms(E, Ty::third(), Ty::shifterThird()));
    R = fnma(splat(T(3)), q, E);
  }
  if (nanRem) *nanRem = is_nan(R);
  const auto ri = bits(R);
  const V H = permute(load(tb.remHi), ri);
  const V T0 = permute2(load(tb.gridHi), k, load(tb.gridHi + VecOf<T>::lanes));
  const V p = poly<T, P>(t, a);
  // Reconstruction: 2^q times the grid and remainder factors times 1 + t p.
  V y;
  if constexpr (C == Recon::kA21) {
    const V L = permute(load(tb.remLo), ri);
    const V u = H * t;
    const V v = fma(u, p, L);
    const V w = H + v;
    y = scale(T0, q) * w;
  } else if constexpr (C == Recon::kA24) {
    const V L = permute(load(tb.remLo), ri);
    const V TL = permute2(load(tb.gridLo), k, load(tb.gridLo + VecOf<T>::lanes));
    const V Pr = H * T0;
    const V d = fms(H, T0, Pr);  // the exact error of Pr
    const V a1 = fma(H, TL, d);
    const V b = fma(T0, L, a1);
    const V u = Pr * t;
    const V v = fma(u, p, b);
    const V w = v + Pr;
    y = scale(w, q);
  } else if constexpr (C == Recon::kA11) {
    const V u = H * t;
    const V w = fma(p, u, H);
    y = scale(T0, q) * w;
  } else {
    const V u = H * t;
    const V w = fma(u, p, H);
    y = w * scale(T0, q);
  }
  // Odd functions take the sign of x.
  if constexpr (kOddSign) y = y | sign_of(x);
  return y;
}

// The evaluation order of each class, alike in every family: the low-accuracy classes (A11, A26)
// run the short polynomials, the others the long ones.
template <class T, Recon C>
inline constexpr Poly order = sizeof(T) == 4 ? (C == Recon::kA11 ? Poly::kConst : Poly::kHorner)
                                             : (C == Recon::kA26 ? Poly::kSplit : Poly::kPairs);

// A family's own part of the scheme, for Kernel: the exponent a of |x|^(a/3), whether the result
// takes the sign of x, its remainder and grid tables, and the coefficients of each class, fitted
// for the evaluation order order<T, C> (one array per single-precision class, one for A26, one
// for A50 and A53; a family whose classes share a fit names the array twice). A family with
// special lanes derives from it and adds its finish.
template <Exponent X, bool kOdd, const auto& Tables32, const auto& Tables64, const auto& P32A11,
          const auto& P32A21, const auto& P32A24, const auto& P64A26, const auto& P64>
struct Family {
  static constexpr Exponent kExponent = X;
  static constexpr bool kOddSign = kOdd;
  static constexpr bool kNanRemSpecial = false;
  static const auto& tables(float) { return Tables32; }
  static const auto& tables(double) { return Tables64; }
  template <class T, Recon C>
  static constexpr const auto& coeffs() {
    if constexpr (sizeof(T) == 4) {
      if constexpr (C == Recon::kA11) return P32A11;
      else if constexpr (C == Recon::kA24) return P32A24;
      else return P32A21;
    } else {
      if constexpr (C == Recon::kA26) return P64A26;
      else return P64;
    }
  }
};

// The lane-wise kernel of one family and class, for the frame. `Fam` holds what is the family's own:
//   kExponent, kOddSign     the a of |x|^(a/3) and whether the result takes the sign of x;
//   kNanRemSpecial          whether the lanes whose remainder is a NaN finish in the family's
//                           scalar `special(in, out)` (one overload per element type);
//   tables(T())             its remainder and grid tables;
//   coeffs<T, C>()          the polynomial coefficients of each class (for order<T, C>).
// Family<...> below holds them for the families of this scheme.
// The special finish exists only for families with special lanes (the frame runs it when present).
template <class Fam, class T>
struct SpecialFinish {};
template <class Fam, class T>
  requires Fam::kNanRemSpecial
struct SpecialFinish<Fam, T> {
  static int special(const T* in, T* out) { return Fam::special(in, out); }
};

template <class Fam, class ElemT, Recon C>
struct Kernel : SpecialFinish<Fam, ElemT> {
  using T = ElemT;
  static constexpr int kBlock = 32;
  static typename Types<T>::V apply(typename Types<T>::V x, typename Types<T>::M& special) {
    return eval<T, Fam::kExponent, C, order<T, C>, Fam::kOddSign>(
        x, Fam::tables(T()), Fam::template coeffs<T, C>(), Fam::kNanRemSpecial ? &special : nullptr);
  }
};

}  // namespace cbrt_scheme
}  // namespace vekvm
