// atanh x of 32f and 64f arrays in all six classes: (ln(1 + a) - ln(1 - a))/2 with a = |x|
// and the sign of x put back at the end.
//
// Both logarithms are reduced by rcp14 kept to a few fraction bits (an integer rounding), their
// table and exponent terms are differenced first, and one polynomial serves both reduced
// arguments. 1 + a and 1 - a carry their exact rounding errors into the reduced arguments, so
// tiny a keeps its accuracy. Special lanes are |x| >= 1 and NaN.
#include "hyperbolic/atanh.h"

#include <bit>
#include <cstddef>

#include "frame/frame.h"
#include "frame/kernels.h"
#include "platform/barrier.h"

namespace vekvm {

#define F(b) std::bit_cast<float>(uint32_t{b})
#define D(b) std::bit_cast<double>(uint64_t{b})
#include "hyperbolic/atanh_tables.inc"
#undef F
#undef D

namespace {

// The classes: kSplit (32f A21, 64f A50) halved split tables; kCompensated (32f A24, 64f A53)
// unhalved split tables and a compensated final sum; kShort (32f A11, 64f A26) one column.
enum class Form { kSplit, kCompensated, kShort };

template <class T, Form K>
struct Cls;

// Horner's rule with one fused step per coefficient, highest first; it ends with the lowest
// coefficient added (no last multiplication).
// (The count is a constant, so that the steps unroll with the coefficients in registers.)
template <class V, std::size_t N>
[[gnu::always_inline]] inline V horner(V t, const V (&c)[N]) {
  V q = c[0];
#pragma GCC unroll 16
  for (std::size_t i = 1; i < N; ++i) q = fma(q, t, c[i]);
  return q;
}

template <>
struct Cls<float, Form::kSplit> {  // A21: P(t) ~ log1p(t)/2, c1..c4
  static const AtanhLogTable32& tab() { return atanhLogTable_32f_A21; }
  static f32x16 ln2h() { return f32(0x3eb17000u); }  // 0.3465576171875
  static f32x16 ln2l() { return f32(0x3785fdf4u); }  // 1.597309164935723e-05
  static f32x16 poly(f32x16 t) {  // c4 .. c1
    // -0.12503076, 0.16669127, -0.25
    return horner<f32x16>(t, {f32(0xbe000810u), f32(0x3e2ab11eu), f32(0xbe800000u), f32(0x3f000000u)});
    // -0.1250307559967041, 0.16669127345085144, -0.25, 0.5
  }
};
template <>
struct Cls<float, Form::kCompensated> {  // A24: Q(t), log1p(t) ~ t + t^2 Q(t), c2..c4
  static const AtanhLogTable32& tab() { return atanhLogTable_32f_A24; }
  static f32x16 ln2h() { return f32(0x3f317000u); }  // 0.693115234375
  static f32x16 ln2l() { return f32(0x3805fdf4u); }  // 3.194618329871446e-05
  static f32x16 poly(f32x16 t) {  // c4 .. c2: -0.2500615119934082, 0.3333825469017029, -0.5
    // -0.2500615, 0.33338255, -0.5
    return horner<f32x16>(t, {f32(0xbe800810u), f32(0x3eaab11eu), f32(0xbf000000u)});
  }
};
template <>
struct Cls<float, Form::kShort> {  // A11: c1, c2
  static const float* tab() { return atanhLogTable_32f_A11; }
  static f32x16 ln2() { return f32(0x3eb17218u); }  // 0.3465735912322998
  static f32x16 poly(f32x16 t) {  // c2, c1: -0.2500307559967041, 0.5000205039978027
    return horner<f32x16>(t, {f32(0xbe800408u), f32(0x3f000158u)});  // -0.25003076, 0.5000205
  }
};
template <>
struct Cls<double, Form::kSplit> {  // A50: c1..c9
  static const AtanhLogTable64& tab() { return atanhLogTable_64f_A50; }
  static f64x8 ln2h() { return f64(0x3fd62e42fefa0000ull); }  // 0.34657359027914936
  static f64x8 ln2l() { return f64(0x3d6cf79abc9e0000ull); }  // 8.232974791433231e-13
  static f64x8 poly(f64x8 t) {
    return horner<f64x8>(t, {f64(0x3fac81dd40d38142ull),    // c9 0.05567828575454083
                             f64(0xbfb0073cb82e8b70ull),    // c8 -0.0626104306852946
                             f64(0x3fb2492298ffdae8ull),    // c7 0.07142845378244156
                             f64(0xbfb55553f871e5c5ull),    // c6 -0.08333325210141769
                             f64(0x3fb9999999cd394aull),    // c5 0.10000000004695156
                             f64(0xbfc00000000c2a01ull),    // c4 -0.12500000002212633
                             f64(0x3fc5555555555462ull),    // c3 0.1666666666666599
                             f64(0xbfcfffffffffffc5ull),    // c2 -0.24999999999999836
                             f64(0x3fe0000000000000ull)});  // c1 0.5
  }
};
template <>
struct Cls<double, Form::kCompensated> {  // A53: c2..c10
  static const AtanhLogTable64& tab() { return atanhLogTable_64f_A53; }
  static f64x8 ln2h() { return f64(0x3fe62e42fefa0000ull); }  // 0.6931471805582987
  static f64x8 ln2l() { return f64(0x3d7cf79abc9e0000ull); }  // 1.6465949582866463e-12
  static f64x8 poly(f64x8 t) {
    return horner<f64x8>(t, {f64(0xbfb9a9b040214368ull),    // c10 -0.10024549070045696
                             f64(0x3fbc80666e249778ull),    // c9 0.11133423031841783
                             f64(0xbfbffffb8a054bc9ull),    // c8 -0.12499973411222166
                             f64(0x3fc24922f71256f1ull),    // c7 0.14285695137066726
                             f64(0xbfc55555559ba736ull),    // c6 -0.1666666667945777
                             f64(0x3fc9999999be77afull),    // c5 0.20000000006706162
                             f64(0xbfcffffffffffc65ull),    // c4 -0.24999999999997438
                             f64(0x3fd55555555554c1ull),    // c3 0.3333333333333251
                             f64(0xbfe0000000000000ull)});  // c2 -0.5
  }
};
template <>
struct Cls<double, Form::kShort> {  // A26: c1..c5
  static const double* tab() { return atanhLogTable_64f_A26; }
  static f64x8 ln2() { return f64(0x3fd62e42fefa39efull); }  // 0.34657359027997264
  static f64x8 poly(f64x8 t) {
    return horner<f64x8>(t, {f64(0x3fb9a1a3ae2fcf04ull),    // c5 0.1001226711521746
                             f64(0xbfc00359551d29c9ull),    // c4 -0.12510220199540203
                             f64(0x3fc55554dd621e7aull),    // c3 0.16666661081056927
                             f64(0xbfcfffffca317a90ull),    // c2 -0.24999997494429183
                             f64(0x3fe0000000000000ull)});  // c1 0.5
  }
};

// Register tables: 32 floats or 16 doubles read by a two-source permute.
[[gnu::always_inline]] inline f32x16 lookup(const float* t, i32x16 j) { return permute2(load(t), j, load(t + 16)); }
[[gnu::always_inline]] inline f64x8 lookup(const double* t, i64x8 j) {
#if defined(VEKVM_SIMD_AVX2)
  return lookup16(t, j);  // gathers: fewer instructions than the permute there
#else
  return permute2(load(t), j, load(t + 8));
#endif
}

// A reciprocal kept to five (32f) or four (64f) fraction bits: add half a unit of the last kept
// bit and clear the rest; its kept bits are the table index.
inline f32x16 keepBits(f32x16 r) {
  return from_bits((bits(r) + i32(0x00020000)) & i32(int32_t(0xfffc0000u)));
}
inline f64x8 keepBits(f64x8 r) {
  return from_bits((bits(r) + i64(0x0000800000000000ll)) & i64(int64_t(0xffff000000000000ull)));
}
inline i32x16 indexOf(f32x16 r) { return srl<18>(bits(r)); }
inline i64x8 indexOf(f64x8 r) { return srl<48>(bits(r)); }

// r^2 of a reduced argument for the compensated sum. Tiny x (half the binades) makes it
// underflow, which is slow on AVX2. In round to nearest a square below 2^-1022 moves nothing
// there: r is then x or -x itself (the table terms cancel), and r^2 P(r) sums with the other
// square into a term far below half an ulp of 2x. Such lanes square zero in that mode; other
// modes and backends keep the plain product.
inline f32x16 square(f32x16 r) { return r * r; }
inline f64x8 square(f64x8 r) {
#if defined(VEKVM_SIMD_AVX2)
  if (call_rounds_to_nearest()) {
    const f64x8 rz = zero_below(r, f64(0x2000000000000000ull));  // 2^-511
    return rz * rz;
  }
#endif
  return r * r;
}

template <class E, Form K>
struct AtanhLanes {
  using T = E;
  using V = typename VecOf<T>::type;
  using M = typename VecOf<T>::mask;
  using C = Cls<T, K>;
  static constexpr int kBlock = 32;
  static constexpr T kFill = T(0);

  static V apply(V x, M& special) {
    const V one = splat(T(1));
    const V a = abs(x);
    const V s = x ^ a;
    special = cmp_nlt(a, one);  // |x| >= 1 or NaN
    // 1 + a = p + p_lo and 1 - a = m - m_lo. These sums and their errors round to nearest
    // whatever the caller's mode: only then are the errors exact; under a directed mode a tiny a
    // would lose its bits in p_lo and m_lo (results off by up to 2^-24 (2^-53), not relatively).
    const V p = add_r<kNearest>(a, one);
    const V m = sub_r<kNearest>(one, a);
    const V plo = sub_r<kNearest>(a, sub_r<kNearest>(p, one));
    const V mlo = add_r<kNearest>(a, sub_r<kNearest>(m, one));
    const V yp = keepBits(rcp14(p)), ym = keepBits(rcp14(m));
    const auto jp = indexOf(yp), jm = indexOf(ym);
#if defined(VEKVM_SIMD_AVX2)
    // Both reciprocals positive normal numbers (every lane inside (-1, 1)): their exponent fields.
    const V d = all_positive_normal(ym) && all_positive_normal(yp) ? getexp_normal(ym) - getexp_normal(yp)
                                                                   : getexp(ym) - getexp(yp);  // exact
#else
    const V d = getexp(ym) - getexp(yp);  // exact
#endif
    const V rp = fma(plo, yp, fms(yp, p, one));
    const V rm = fnma(mlo, ym, fms(ym, m, one));
    V r;
    if constexpr (K == Form::kShort) {
      const V Kt = fma(d, C::ln2(), lookup(C::tab(), jm) - lookup(C::tab(), jp));
      const V Pp = fma(C::poly(rp), rp, Kt);
      const V Qm = C::poly(rm);
      r = fnma(rm, Qm, Pp);
    } else {
      const auto& t = C::tab();
      const V H = fma(C::ln2h(), d, lookup(t.hi, jm) - lookup(t.hi, jp));
      const V L = fma(d, C::ln2l(), lookup(t.lo, jm) - lookup(t.lo, jp));
      if constexpr (K == Form::kSplit) {
        const V Pp = fma(C::poly(rp), rp, L);
        const V Qm = C::poly(rm);
        r = H + fnma(rm, Qm, Pp);
      } else {
        const V S = rp + H;
        const V serr = rp + (H - S);
        const V S2 = S - rm;
        const V e2 = rm + (S2 - S);
        const V A = fma(square(rp), C::poly(rp), L);
        const V B = fnma(square(rm), C::poly(rm), serr);
        const V low = (A + B) - e2;
        r = (S2 + low) * splat(T(0.5));
      }
    }
    // The sign bit is cleared before the sign of x is set, so that a zero coming out as -0
    // (rounding toward -Inf) cannot flip the sign of +-0.
    return abs(r) | s;
  }

  static int special(const T* in, T* out);
};

template <>
int AtanhLanes<float, Form::kSplit>::special(const float* in, float* out) { return atanhSpecial_32f(in, out); }
template <>
int AtanhLanes<float, Form::kCompensated>::special(const float* in, float* out) { return atanhSpecial_32f(in, out); }
template <>
int AtanhLanes<float, Form::kShort>::special(const float* in, float* out) { return atanhSpecial_32f(in, out); }

// The double kernels' inline finish, the same classification on the double.
int atanhSpecialLane_64f(const double* in, double* out) {
  const double x = *in;
  const uint64_t b = std::bit_cast<uint64_t>(x);
  const uint32_t hi = uint32_t(b >> 32) & 0x7fffffffu, lo = uint32_t(b);
  const double inf = std::bit_cast<double>(0x7ff0000000000000ull);
  if ((hi >> 20) == 0x7ff) {
    if ((b & 0x000fffffffffffffull) != 0) {
      *out = x * x;
      return StatusOk;
    }
    *out = x * opaque(0.0);
    return StatusDomain;
  }
  if (lo == 0 && hi == 0x3ff00000u) {
    *out = x >= 0 ? inf : -inf;
    return StatusPole;
  }
  *out = opaque(inf) * 0.0;
  return StatusDomain;
}
template <>
int AtanhLanes<double, Form::kSplit>::special(const double* in, double* out) { return atanhSpecialLane_64f(in, out); }
template <>
int AtanhLanes<double, Form::kCompensated>::special(const double* in, double* out) {
  return atanhSpecialLane_64f(in, out);
}
template <>
int AtanhLanes<double, Form::kShort>::special(const double* in, double* out) { return atanhSpecialLane_64f(in, out); }

}  // namespace

int atanhSpecial_32f(const float* in, float* out) {
  const float x = *in;
  const uint32_t b = std::bit_cast<uint32_t>(x);
  const float inf = std::bit_cast<float>(0x7f800000u);
  if (((b >> 23) & 0xff) == 0xff) {
    if ((b & 0x007fffffu) != 0) {
      *out = x * x;
      return StatusOk;
    }
    *out = x * opaque(0.0f);
    return StatusDomain;
  }
  if ((b & 0x7fffffffu) == 0x3f800000u) {
    *out = 0.0f > x ? opaque(0.0f) - inf : inf;
    return StatusPole;
  }
  *out = opaque(inf) * 0.0f;
  return StatusDomain;
}

VEKVM_KERNEL(atanhKernel_32f_A21, UNARY, 32f, runUnary<Lanewise<AtanhLanes<float, Form::kSplit>>>)
VEKVM_KERNEL(atanhKernel_32f_A24, UNARY, 32f,
             runUnary<Lanewise<AtanhLanes<float, Form::kCompensated>>>)
VEKVM_KERNEL(atanhKernel_32f_A11, UNARY, 32f, runUnary<Lanewise<AtanhLanes<float, Form::kShort>>>)
VEKVM_KERNEL(atanhKernel_64f_A50, UNARY, 64f, runUnary<Lanewise<AtanhLanes<double, Form::kSplit>>>)
VEKVM_KERNEL(atanhKernel_64f_A53, UNARY, 64f,
             runUnary<Lanewise<AtanhLanes<double, Form::kCompensated>>>)
VEKVM_KERNEL(atanhKernel_64f_A26, UNARY, 64f, runUnary<Lanewise<AtanhLanes<double, Form::kShort>>>)

}  // namespace vekvm
