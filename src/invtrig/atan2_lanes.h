// The vector two-argument arc tangent of one step of lanes, shared by the Atan2 kernels (two
// real arrays) and the Arg kernels (the parts of complex arrays): each family compiles its own
// copy of these inline routines, with the ordinate y and the abscissa x already in lanes.
//
// From a = |x| and b = |y| every class forms a reduced quotient of magnitude at most 1 without
// a division (the 28-bit reciprocal approximation), evaluates an odd polynomial and restores
// the quadrant with sign-bit operations and one addition of pi:
//   A21/A50/A26/A11  r = b/a where b < a, r = -a/b with a base of pi/2 elsewhere; A21 takes the
//                    reciprocal of the denominator's significand and scales by the exponent
//                    difference at the end; A11 uses the bare reciprocal.
//   A24/A53          a node c (A24: 0.5, 1, 2, infinity; A53: 0.5, 1, 1.5, infinity) chosen by
//                    comparing b with rounded multiples of a, q = (b - c a)/(a + c b) (or b/a,
//                    or -a/b), the quotient's residual and atan(c)'s low part carried in a
//                    correction term.
// Lanes with an operand of extreme magnitude, zero, infinite or NaN are special: those with a
// zero operand and no NaN are finished here in vector code; the others are reported in the
// `routine` mask for the scalar atan2.
#pragma once
#include <cstdint>

#include "invtrig/lane_select.h"
#include "platform/simd.h"

namespace vekvm {
namespace atan2_detail {

enum class Cls { kA21, kA24, kA11, kA50, kA53, kA26 };

// ---- single precision ---------------------------------------------------------------------------
constexpr uint32_t kPi2F = 0x3fc90fdb;     // 1.5707963705062866
constexpr uint32_t kPiF = 0x40490fdb;      // 3.1415927410125732
constexpr uint32_t kSignF = 0x80000000u;
// Magnitude bits below 0x01000000 (2^-125) or at least 0x7d000000 (2^123) are special: after
// subtracting 0x81000000 both ends land at or above 0xfc000000 as signed integers.
constexpr uint32_t kRangeBias32 = 0x81000000u;  // -2^-125
constexpr int32_t kRangeLimit32 = int32_t(0xfc000000u);

// atan r = r P(r^2), c0..c8 (A21).
constexpr uint32_t kUnit32[9] = {
    0x3f800000,  // 1.0
    0xbeaaaa49,  // -0.3333304226398468
    0x3e4cb79f,  // 0.1999192088842392
    0xbe1161f8,  // -0.1419752836227417
    0x3dd96474,  // 0.1061486303806305
    0xbd987629,  // -0.07444412261247635
    0x3d2bc384,  // 0.041934505105018616
    0xbc7f2631,  // -0.015573070384562016
    0x3b322cc0,  // 0.0027187317609786987
};
// atan q = q + q s Q(s), Q = c1 + c2 s + c3 s^2 + c4 s^3 (A24).
constexpr uint32_t kNode32[4] = {
    0xbeaaaa6c,  // c1 -0.33333146572113037
    0x3e4caa3b,  // c2 0.1998681277036667
    0xbe0f4e4e,  // c3 -0.13994714617729187
    0x3dae1329,  // c4 0.08499748259782791
};
// atan r = c1 r + c3 r^3 + c5 r^5 + c7 r^7 (A11), by the power of r.
constexpr uint32_t kShort32[4] = {
    0x3f7ff145,  // c1 0.999775230884552
    0xbea6a8a3,  // c3 -0.3255053460597992
    0x3e1e481b,  // c5 0.15457193553447723
    0xbd324820,  // c7 -0.0435258150100708
};
// A24 thresholds on b / a and the nodes' arc tangents as hi + lo.
constexpr uint32_t kT0375 = 0x3ec00000;    // 0.375
constexpr uint32_t kT072 = 0x3f3851ec;     // 0.7200000286102295
constexpr uint32_t kT175 = 0x3fe00000;     // 1.75
constexpr uint32_t kT26875 = 0x402c0000;   // 2.6875
constexpr uint32_t kHalfF = 0x3f000000, kOneF = 0x3f800000, kTwoF = 0x40000000;
constexpr uint32_t kAtanHalfHi = 0x3eed6338, kAtanHalfLo = 0x31ac3768;  // 0.46364760398864746, 5.01215779991071e-09
constexpr uint32_t kAtanOneHi = 0x3f490fd8, kAtanOneLo = 0x34288858;    // 0.785398006439209, 1.569582082083798e-07
constexpr uint32_t kAtanTwoHi = 0x3f8db710, kAtanTwoLo = 0xb4da2880;    // 1.1071491241455078, -4.0635131881572306e-07
constexpr uint32_t kAtanInfHi = 0x3fc90fd8, kAtanInfLo = 0x34a88858;    // 1.570796012878418, 3.139164164167596e-07
// pi as 0x40490fe0 (3.1415939331054688) + 0xb5abbbd3 (-1.279515686292143e-06).
constexpr uint32_t kPiHiF = 0x40490fe0, kPiLoF = 0xb5abbbd3;

// The special lanes and, among them, the zero lanes finished by the rules below.
inline mask16 specialLanes(i32x16 ma, i32x16 mb) {
  const i32x16 bias = i32(int32_t(kRangeBias32)), lim = i32(kRangeLimit32);
#if defined(VEKVM_SIMD_AVX2)
  return mask16(~cmp_lt(max(ma - bias, mb - bias), lim));  // one comparison for both
#else
  return mask16(~(cmp_lt(ma - bias, lim) & cmp_lt(mb - bias, lim)));
#endif
}

// Zeros (integer test: subnormals are not zero here) without a NaN: 0 where y is the zero,
// pi/2 where only x is, 0 when both are (the floating comparisons let denormals-are-zero make a
// subnormal partner a zero); the sign of x adds pi, the sign of y is put on last.
inline f32x16 zeroRule(f32x16 a, f32x16 b, f32x16 sx, f32x16 sy, mask16 xneg) {
  const f32x16 zero = splat(0.0f);
  const mask16 swap = cmp_lt(b, a);
  const f32x16 larger = select(swap, a, b);
  f32x16 t = select(swap | cmp_eq(larger, zero), zero, f32(kPi2F)) | sx;
  t = select(xneg, t + f32(kPiF), t);
  return t | sy;
}

template <Cls C>
inline f32x16 atan2Lanes(f32x16 y, f32x16 x, mask16& routine) {
  using Sel = invtrig_detail::Sel<float>;
  const f32x16 a = abs(x), b = abs(y);
  const f32x16 sx = sign_of(x), sy = sign_of(y);
  const i32x16 ma = bits(a), mb = bits(b);
  const mask16 special = specialLanes(ma, mb);
  f32x16 theta;
  f32x16 pi = f32(kPiF);
  if constexpr (C == Cls::kA24) {
    const mask16 t1 = cmp_gt(b, f32(kT0375) * a);
    const mask16 t2 = cmp_gt(b, f32(kT072) * a);
    const mask16 t3 = cmp_gt(b, f32(kT175) * a);
    const mask16 t4 = cmp_gt(b, f32(kT26875) * a);
    const mask16 n1 = t1 & ~t2, n2 = t2 & ~t3, n3 = t3 & ~t4;
    f32x16 c = select(n1, f32(kHalfF), select(n2, f32(kOneF), f32(kTwoF)));
    f32x16 hi = select(n1, f32(kAtanHalfHi),
                       select(n2, f32(kAtanOneHi), select(n3, f32(kAtanTwoHi), f32(kAtanInfHi))));
    f32x16 lo = select(n1, f32(kAtanHalfLo),
                       select(n2, f32(kAtanOneLo), select(n3, f32(kAtanTwoLo), f32(kAtanInfLo))));
    f32x16 num = select(t1, fnma(c, a, b), b);
    f32x16 den = select(t1, fma(c, b, a), a);
    num = select(t4, -a, num);
    den = select(t4, b, den);
    const f32x16 rc = rcp28(den);
    const f32x16 q0 = rc * num;
    const f32x16 e = fnma(q0, den, num);
    const f32x16 d = e * rc;
    const f32x16 s = q0 * q0;
    const f32x16 s2 = s * s;
    const f32x16 Q = fma(s, fma(f32(kNode32[3]), s2, f32(kNode32[1])),
                         fma(f32(kNode32[2]), s2, f32(kNode32[0])));
    f32x16 corr = select(t1, d + lo, d);
    corr = Sel::pick(Sel::negative(x), corr - f32(kPiLoF), corr);
    const f32x16 T = fma(Q * s, q0, corr);
    theta = T + q0;
    theta = select(t1, theta + hi, theta);
    pi = f32(kPiHiF);
  } else {
    const auto swap = Sel::lt(b, a);
    const f32x16 den = Sel::pick(swap, a, b);
    const f32x16 num = Sel::pick(swap, b, -a);
    const f32x16 base = Sel::pick(swap, splat(0.0f), f32(kPi2F));
    f32x16 r;
    if constexpr (C == Cls::kA21) {
      // q1 ~ mn/md, the quotient of the significands in [1, 2) (mn with num's sign)
      auto quotient = [](f32x16 mn, f32x16 md) {
        const f32x16 rc = rcp28(md);
        const f32x16 q0 = mn * rc;
        const f32x16 e = fnma(md, q0, mn);
        return fma(e, rc, q0);
      };
#if defined(VEKVM_SIMD_AVX2)
      // No special lane: the significands straight from the bits, and the power of two
      // 2^(en - ed) from the exponent fields (en <= ed) where getmant, getexp and scale would
      // each test their operands again; when 2^(en - ed) is at least 2^-125 the scaling is that
      // one multiplication.
      const i32x16 ex = i32(0x7f800000);
      const i32x16 pw = (bits(num) & ex) - (bits(den) & ex) + i32(0x3f800000);
      if (special == 0 && cmp_gt(pw, i32(0x00ffffff)) == 0xffff) [[likely]] {
        const f32x16 md = from_bits((bits(den) & i32(0x007fffff)) | i32(0x3f800000));
        const f32x16 mn = from_bits((bits(num) & i32(int32_t(0x807fffffu))) | i32(0x3f800000));
        r = quotient(mn, md) * from_bits(pw);
      } else
#endif
      {
        const f32x16 md = getmant<kMant1To2, kSignZero>(den);
        const f32x16 mn = getmant<kMant1To2, kSignSrc>(num);
        r = scale(quotient(mn, md), getexp(num) - getexp(den));
      }
      const f32x16 s = r * r;
      const f32x16 s2 = s * s;
      const f32x16 A =
          fma(fma(fma(fma(f32(kUnit32[8]), s2, f32(kUnit32[6])), s2, f32(kUnit32[4])), s2,
                  f32(kUnit32[2])),
              s2, f32(kUnit32[0]));
      const f32x16 B =
          fma(fma(fma(f32(kUnit32[7]), s2, f32(kUnit32[5])), s2, f32(kUnit32[3])), s2,
              f32(kUnit32[1]));
      theta = fma(fma(B, s, A), r, base);
    } else {
      r = num * rcp28(den);
      const f32x16 s = r * r;
      const f32x16 s2 = s * s;
      const f32x16 P = fma(fma(f32(kShort32[3]), s2, f32(kShort32[1])), s,
                           fma(f32(kShort32[2]), s2, f32(kShort32[0])));
      theta = fma(P, r, base);
    }
  }
  // Quadrant: theta >= 0; negative x gives pi - theta; the sign of y goes on last.
  f32x16 res = theta | sx;
  res = Sel::pick(Sel::negative(x), res + pi, res);
  res = res | sy;

  if (__builtin_expect(special == 0, 1)) {
    routine = 0;
    return res;
  }
  const mask16 anyZero = cmp_eq(ma, i32(0)) | cmp_eq(mb, i32(0));
  const mask16 zeros = special & anyZero & cmp_ord(x, y);
  routine = special & ~zeros;
  return select(zeros, zeroRule(a, b, sx, sy, cmp_lt(bits(x), i32(0))), res);
}

// ---- double precision ---------------------------------------------------------------------------
constexpr uint64_t kPi2D = 0x3ff921fb54442d18ull;  // 1.5707963267948966
constexpr uint64_t kPiD = 0x400921fb54442d18ull;   // 3.141592653589793
// Magnitudes below 2^-1020 or at least 2^993 are special: the exponent field below 3 or at least
// 0x7e0, tested on the magnitude bits shifted by 0x8030000000000000 against 0xfdd0000000000000.
constexpr uint64_t kRangeBias64 = 0x8030000000000000ull;  // -2^-1020
constexpr int64_t kRangeLimit64 = int64_t(0xfdd0000000000000ull);  // -2^990

// atan r = r P(r^2), c0..c19 (A50).
constexpr uint64_t kUnit64[20] = {
    0x3ff0000000000000ull,  // 1.0
    0xbfd55555555553c5ull,  // -0.3333333333333111
    0x3fc999999997ee34ull,  // 0.19999999999696316
    0xbfc2492491ee55c7ull,  // -0.14285714269196445
    0x3fbc71c707f7d5b5ull,  // 0.11111110634359174
    0xbfb745d009bada94ull,  // -0.09090900647684413
    0x3fb3b12a49295651ull,  // 0.076922076093376
    0xbfb11084009435e0ull,  // -0.06665825857290697
    0x3fae1749bd612dcfull,  // 0.05877142369044074
    0xbfaad261eaa09954ull,  // -0.052386340991051356
    0x3fa7ec0fbc50683bull,  // 0.04672288106685626
    0xbfa4efa2e563c1bcull,  // -0.040890779973668384
    0x3fa169980cb6ad4full,  // 0.03400874285883992
    0xbf9a5e83b081f69cull,  // -0.025751168869183702
    0x3f914f4c661116a5ull,  // 0.016904062013301985
    0xbf82b2ec618e4badull,  // -0.009130331732910191
    0x3f6f5a1dae82afb3ull,  // 0.0038271503181785626
    0xbf52e67c93954c23ull,  // -0.0011535851065971401
    0x3f2ced0a36665209ull,  // 0.00022068738617221664
    0xbef4fdb537abc7a3ull,  // -2.001862183482302e-05
};
// atan r = r P(r^2), c0..c9 (A26).
constexpr uint64_t kShort64[10] = {
    0x3feffffffeb5a845ull,  // 0.9999999975964405
    0xbfd55553391ce4c9ull,  // -0.3333328302138168
    0x3fc999069c08617cull,  // 0.1999824773672677
    0xbfc2414862594647ull,  // -0.14261727144416822
    0x3fbc0236e7018ba7ull,  // 0.1094087900142272
    0xbfb56fcd7489159aull,  // -0.08373722167114864
    0x3fad6ee2dace07afull,  // 0.05748661919552888
    0xbf9f791909cb44c4ull,  // -0.03073538896825735
    0x3f85e36a8ced7474ull,  // 0.010687668252723471
    0xbf5c95b5ab286a02ull,  // -0.001744677935340833
};
// atan q = q + q s Q(s), Q = c1 + c2 s + ... + c12 s^11 (A53); entry j - 1 holds c_j.
constexpr uint64_t kNode64[12] = {
    0xbfd5555555555552ull,  // c1 -0.33333333333333315
    0x3fc9999999998f43ull,  // c2 0.19999999999992654
    0xbfc2492492441a21ull,  // c3 -0.1428571428479737
    0x3fbc71c719f99f96ull,  // c4 0.11111111053617004
    0xbfb745d119677a4full,  // c5 -0.09090906973094913
    0x3fb3b132b731e73aull,  // c6 0.07692257854969578
    0xbfb1108d326c68edull,  // c7 -0.06665880662004371
    0x3fae12f1edf7c393ull,  // c8 0.05873828916435921
    0xbfaa9e755ca13d23ull,  // c9 -0.05199019199118939
    0x3fa6ad5558fe19c9ull,  // c10 0.044291178811409156
    0xbfa04cd71f92185eull,  // c11 -0.03183624515899973
    0x3f8be4fbe6733718ull,  // c12 0.013620346040990536
};
// A53 interval bounds on b / a, node multipliers and the nodes' arc tangents as hi + lo.
constexpr uint64_t kB0 = 0x3fdc000000000000ull;  // 0.4375
constexpr uint64_t kB1 = 0x3fe6000000000000ull;  // 0.6875
constexpr uint64_t kB2 = 0x3ff3000000000000ull;  // 1.1875
constexpr uint64_t kB3 = 0x4003800000000000ull;  // 2.4375
constexpr uint64_t kHalfD = 0x3fe0000000000000ull, kOneD = 0x3ff0000000000000ull,
                   kThreeHalvesD = 0x3ff8000000000000ull;
constexpr uint64_t kAtanHalfHiD = 0x3fddac670561bb4full;  // 0.4636476090008061
constexpr uint64_t kAtanHalfLoD = 0x3c7a2b7f222f65e2ull;  // 2.2698777452961687e-17
constexpr uint64_t kPi4HiD = 0x3fe921fb54442d18ull;       // 0.7853981633974483
constexpr uint64_t kPi4LoD = 0x3c81a62633145c07ull;       // 3.061616997868383e-17
constexpr uint64_t kAtan3h2HiD = 0x3fef730bd281f69bull;   // 0.982793723247329
constexpr uint64_t kAtan3h2LoD = 0x3c7007887af0cbbdull;   // 1.3903311031230998e-17
constexpr uint64_t kPi2LoD = 0x3c91a62633145c07ull;       // 6.123233995736766e-17
// pi's low part to 15 significant bits: 1.2246741164581576e-16.
constexpr uint64_t kPiLo15 = 0x3ca1a64000000000ull;

inline mask8 specialLanes(i64x8 ma, i64x8 mb) {
  const i64x8 bias = i64(int64_t(kRangeBias64)), lim = i64(kRangeLimit64);
  return mask8(~(cmp_lt(ma - bias, lim) & cmp_lt(mb - bias, lim)));
}

// Zeros by floating comparison (denormals-are-zero makes a subnormal a zero here), no NaN:
// 0 when both are zero, else the base (0 where y is the zero, pi/2 where x is); the sign of x
// adds pi, the sign of y is put on last.
inline f64x8 zeroRule(f64x8 ax, f64x8 ay, f64x8 sx, f64x8 sy, mask8 xneg) {
  const f64x8 zero = splat(0.0);
  const mask8 swap = cmp_lt(ay, ax);
  const f64x8 den = select(swap, ax, ay);
  f64x8 t = select(swap | cmp_eq(den, zero), zero, f64(kPi2D)) | sx;
  t = select(xneg, t + f64(kPiD), t);
  return t | sy;
}

template <Cls C>
inline f64x8 atan2Lanes(f64x8 y, f64x8 x, mask8& routine) {
  const f64x8 ax = abs(x), ay = abs(y);
  const f64x8 sx = sign_of(x), sy = sign_of(y);
  const i64x8 ma = bits(ax), mb = bits(ay);
  const f64x8 zero = splat(0.0), one = f64(kOneD);
  f64x8 res;
  if constexpr (C == Cls::kA53) {
    const mask8 t1 = cmp_lt(f64(kB0) * ax, ay);
    const mask8 t2 = cmp_lt(f64(kB1) * ax, ay);
    const mask8 t3 = cmp_lt(f64(kB2) * ax, ay);
    const mask8 t4 = cmp_lt(f64(kB3) * ax, ay);
    const mask8 i1 = t1 & ~t2, i2 = t2 & ~t3;
    const f64x8 c = select(i1, f64(kHalfD), select(i2, one, f64(kThreeHalvesD)));
    const f64x8 hi = select(i1, f64(kAtanHalfHiD),
                            select(i2, f64(kPi4HiD), select(t4, f64(kPi2D), f64(kAtan3h2HiD))));
    const f64x8 lo = select(i1, f64(kAtanHalfLoD),
                            select(i2, f64(kPi4LoD), select(t4, f64(kPi2LoD), f64(kAtan3h2LoD))));
    f64x8 num = select(t1, fnma(c, ax, ay), ay);
    f64x8 den = select(t1, fma(c, ay, ax), ax);
    num = select(t4, fnma(one, ax, zero), num);
    den = select(t4, fma(one, ay, zero), den);
    const f64x8 g = rcp28(den);
    // The reciprocal's residual in every rounding mode as when rounding to nearest: rounded
    // upwards or downwards it loses the bits the quotient's second part is built from.
    const f64x8 e = fnma_r<kNearest>(den, g, one);
    const f64x8 g1 = fma(g, e, g);
    const f64x8 q = num * g1;
    const f64x8 rem = fnma(den, q, num);
    const f64x8 dq = rem * g1;
    const f64x8 s = q * q;
    const f64x8 s2 = s * s;
    f64x8 Qo = f64(kNode64[10]);
    for (int j = 8; j >= 0; j -= 2) Qo = fma(Qo, s2, f64(kNode64[j]));
    f64x8 Qe = f64(kNode64[11]);
    for (int j = 9; j >= 1; j -= 2) Qe = fma(Qe, s2, f64(kNode64[j]));
    const f64x8 Q = fma(Qe, s, Qo);
    const mask8 xlt = cmp_lt(x, zero);
    f64x8 corr = select(t1, dq + lo, dq);
    corr = select(xlt, corr - f64(kPiLo15), corr);
    const f64x8 u = fma(Q * s, q, corr);
    f64x8 v = q + u;
    v = select(t1, v + hi, v);
    v = v ^ sx;
    v = select(xlt, v + f64(kPiD), v);
    res = v | sy;
  } else {
    using Sel = invtrig_detail::Sel<double>;
    const auto swap = Sel::lt(ay, ax);
    const f64x8 num = Sel::pick(swap, ay, -ax);
    const f64x8 den = Sel::pick(swap, ax, ay);
    const f64x8 base = Sel::pick(swap, zero, f64(kPi2D));
    const f64x8 g = rcp28(den);
    const f64x8 e = fnma(den, g, one);
    const f64x8 g1 = fma(g, e, g);
    const f64x8 r = num * g1;
    const f64x8 s = r * r;
    const f64x8 s2 = s * s;
    f64x8 P;
    if constexpr (C == Cls::kA50) {
      const f64x8 s4 = s2 * s2;
      f64x8 ch[4];
      for (int k = 0; k < 4; ++k) {
        f64x8 p = f64(kUnit64[16 + k]);
        for (int j = 12 + k; j >= 0; j -= 4) p = fma(p, s4, f64(kUnit64[j]));
        ch[k] = p;
      }
      P = fma(fma(ch[3], s, ch[2]), s2, fma(ch[1], s, ch[0]));
    } else {
      f64x8 po = f64(kShort64[9]);
      for (int j = 7; j >= 1; j -= 2) po = fma(po, s2, f64(kShort64[j]));
      f64x8 pe = f64(kShort64[8]);
      for (int j = 6; j >= 0; j -= 2) pe = fma(pe, s2, f64(kShort64[j]));
      P = fma(po, s, pe);
    }
    f64x8 theta = fma(P, r, base) | sx;
    theta = Sel::pick(Sel::le(x, zero), theta + f64(kPiD), theta);
    res = theta | sy;
  }

  const mask8 special = specialLanes(ma, mb);
  if (__builtin_expect(special == 0, 1)) {
    routine = 0;
    return res;
  }
  const mask8 zeros = special & (cmp_eq(x, zero) | cmp_eq(y, zero)) & cmp_ord(x, y);
  routine = special & ~zeros;
  return select(zeros, zeroRule(ax, ay, sx, sy, cmp_lt(bits(x), i64(0))), res);
}

}  // namespace atan2_detail
}  // namespace vekvm
