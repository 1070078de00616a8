// The complex natural logarithm of 32fc and 64fc arrays.
//
// 32fc (A21, A24, A11): the square s = Re^2 + Im^2 in double (exact squares, one rounding, so
// no element with both parts in [2^-125, 2^123) can overflow or underflow it); ln s by a
// near-unit polynomial in v = s - 1 (formed without cancellation from the exact squares) or by
// a far-range scheme (a short-reciprocal table in A21/A24, a table-free polynomial in A11); the
// angle by a vector arc tangent of the smaller part over the larger. Elements with a part
// outside that range are finished by lnSpecial_32fc.
//
// 64fc (one kernel for all classes): double-double vector arithmetic. Near the unit circle
// M^2 + m^2 - 1 is carried as a pair with an error near 2^-105; elsewhere s is a pair with an
// error below 2^-76 and its logarithm follows the scalar double logarithm on that pair. The
// angle reduces b/a to one of five arc tangent nodes. Parts below 2^-500 or from 2^500 on
// (zeros, subnormals, infinities, NaNs) go to lnSpecial_64fc, which works in x87 extended
// precision.
//
// All vector arithmetic rounds in the caller's mode, with fused and separate steps as written,
// except the error-free sums of the 64fc squares and its table index and grid node, which round
// to nearest (exceptions suppressed) whatever the mode; the extended near-unit steps of
// lnSpecial_64fc likewise run in round to nearest.
#include "explog/ln_complex.h"

#include <bit>
#include <cstdint>

#include "arith/complex_special.h"
#include "complex/ext_real.h"
#include "complex/prelude.h"
#include "explog/atan2_scalar.h"
#include "explog/ln.h"
#include "frame/frame.h"
#include "frame/kernels.h"
#include "platform/barrier.h"
#include "platform/fpenv.h"

namespace vekvm {

#define F(b) std::bit_cast<float>(uint32_t{b})
#define D(b) std::bit_cast<double>(uint64_t{b})
#include "explog/ln_complex_tables.inc"
#undef F
#undef D

namespace {

// ---- 32fc: the element routine ------------------------------------------------------------------
// ln(1 + v) / v, the near-unit polynomial of the accurate class (and of the routine).
constexpr uint64_t kNear32[4] = {
    0x3feffffff513801bull,  // c0 0.9999999796527875
    0xbfdfffffd7f0886aull,  // c1 -0.4999999626908279
    0x3fd5584a45eeef6full,  // c2 0.3335138018553527
    0xbfd002f5040e29d7ull,  // c3 -0.25018048664119646
};
constexpr uint64_t kNearBand = 0x3f9eb851eb851eb8ull;  // 0.03: |s - 1| above it is far

// The finite element in double, every operation rounded on its own.
float realPart32(float x, float y) {
  const double X = x, Y = y;
  const double XX = X * X, YY = Y * Y;  // exact
  const double s = XX + YY;
  const double d = s - 1.0;
  if (d > dbits(kNearBand) || d < -dbits(kNearBand)) return float(0.5 * lnValue_64f(s));
  const double v = (XX < YY ? XX : YY) + ((XX < YY ? YY : XX) - 1.0);
  const double p = ((dbits(kNear32[3]) * v + dbits(kNear32[2])) * v + dbits(kNear32[1])) * v +
                   dbits(kNear32[0]);
  return float((0.5 * p) * v);
}

// The decision list of infinite and NaN parts, shared by both element types: true when it
// decided, with the results in re, im.
template <class T, class Atan2>
inline bool nonFiniteParts(T x, T y, T& re, T& im, Atan2 atan2v) {
  const T inf = cplx::plusInf<T>();
  if (isNaN(x)) {
    re = isInf(y) ? inf : x * y;
    im = x * x;
    return true;
  }
  if (isInf(x)) {
    re = inf;
    im = isNaN(y) ? y * y : atan2v(y, x);
    return true;
  }
  if (isNaN(y)) {
    re = y * y;
    im = y * y;
    return true;
  }
  if (isInf(y)) {
    re = inf;
    im = atan2v(y, x);
    return true;
  }
  return false;
}

}  // namespace

int lnSpecial_32fc(const float* in, float* out) {
  // The products really run: a signalling NaN becomes quiet, and the caller's denormals-are-zero
  // setting turns a subnormal part into a zero of its sign.
  const float one = opaque(1.0f);
  const float x = in[0] * one, y = in[1] * one;
  float re, im;
  if (!nonFiniteParts(x, y, re, im, atan2Value_32f)) {
    re = realPart32(x, y);
    im = atan2Value_32f(y, x);
  }
  out[0] = re;
  out[1] = im;
  return StatusOk;
}

namespace {

// ---- 32fc: vector kernels -----------------------------------------------------------------------
enum class C32 { kA21, kA24, kA11 };

// A part outside [2^-125, 2^123): biased exponent 0, 1 or at least 250.
inline mask16 outOfRange32(f32x16 v) {
  const i32x16 b = bits(abs(v));
  return mask16(cmp_lt(b, i32(0x01000000)) | cmp_gt(b, i32(0x7cffffff)));  // 1.06338233e+37
}

// The high words of 16 doubles (two vectors) as 16 integer lanes, in lane order.
inline i32x16 highWords(f64x8 lo, f64x8 hi) {
  alignas(64) static constexpr int32_t kOdd[16] = {1,  3,  5,  7,  9,  11, 13, 15,
                                                   17, 19, 21, 23, 25, 27, 29, 31};
  return bits(permute2(from_bits(as_i32(bits(lo))), load_i32(kOdd), from_bits(as_i32(bits(hi)))));
}

// The square and the near-unit argument of eight elements.
struct Square {
  f64x8 s, v;
  mask8 far;
};
inline Square square(f64x8 X, f64x8 Y) {
  const f64x8 xx = X * X, yy = Y * Y;  // exact
  const f64x8 one = splat(1.0);
  Square q;
  q.s = fma(X, X, yy);
  q.far = cmp_gt(abs(q.s - one), f64(kNearBand));
  q.v = min(xx, yy) + (max(xx, yy) - one);
  return q;
}

// The mantissa low part m - mh (exact in double) rounded to float, m = s scaled into [1, 2) and
// mh its top eight fraction bits.
inline f32x8 mantissaLow(f64x8 s) {
  const f64x8 m = from_bits((bits(s) & i64(0x000fffffffffffffll)) | i64(0x3ff0000000000000ll));
  const f64x8 mh = from_bits(bits(m) & i64(int64_t(0xfffff00000000000ull)));
  return cvt_f32(m - mh);
}

// ln s with lnTripleTable65: s = 2^e m, m = mh + ml, r the short reciprocal of row j, so that
// mh r - 1 and Thi + (mh r - 1) are exact.
inline f32x16 farTable(f64x8 sLo, f64x8 sHi) {
  const i32x16 h = highWords(sLo, sHi);
  const f32x16 e = cvt_f32(srl<20>(h & i32(0x7fffffff)) - i32(1023));
  const i32x16 j = srl<14>((h & i32(0x000fe000)) + i32(0x2000));  // 0..64
  const f32x16 mh = from_bits(i32(0x3f800000) | sll<3>(h & i32(0x000ff000)));
  const f32x16 ml = combine(mantissaLow(sLo), mantissaLow(sHi));
  const i32x16 row = j + j + j;
  const float* t = &lnTripleTable65[0][0];
  const f32x16 thi = gather(t, row), tlo = gather(t + 1, row), r = gather(t + 2, row);
  const f32x16 u = fma(mh, r, splat(-1.0f));
  const f32x16 H = thi + u;
  const f32x16 w = fma(r, ml, u);
  const f32x16 p = fma(fma(splat(-0.25f), w, f32(0x3eaaaaabu)), w, splat(-0.5f));  // 0.33333334
  const f32x16 H2 = fma(f32(0x3f314000u), e, H);     // 0.6923828125, ln 2 high
  const f32x16 L = fma(e, f32(0x3a485fdfu), tlo);    // 0.0007643680437467992, ln 2 low
  return H2 + fma(ml, r, fma(p, w * w, L));
}

// ln s without a table (A11): the mantissa cut to 20 fraction bits, halved from sqrt 2 on, so
// that x = mantissa - 1 lies in [-0.2929, 0.4143).
inline f32x16 farPoly(f64x8 sLo, f64x8 sHi) {
  const i32x16 h = highWords(sLo, sHi);
  const i32x16 f20 = h & i32(0x000fffff);
  const i32x16 c = (f20 + i32(0x00095f61)) & i32(0x00100000);  // 8.60735e-40
  const i32x16 ex = select(cmp_eq(c, i32(0)), i32(0x07f00000), i32(0x07e00000));
  const f32x16 x = from_bits(sll<3>(f20 | ex)) - splat(1.0f);
  // 2^23, 8389631.0
  const f32x16 e =
      from_bits(i32(0x4b000000) | srl<20>((h & i32(int32_t(0xfff00000u))) + c)) - f32(0x4b0003ffu);
  // 0.17787075, -0.27259192, 0.33654147
  const f32x16 Q = fma(fma(fma(fma(f32(0x3e3623c0u), x, f32(0xbe8b912bu)), x, f32(0x3eac4f2au)), x,
                           f32(0xbeffacf8u)),  // -0.49936652
                       x, f32(0x3f7ffd83u));   // 0.99996203
  return fma(Q, x, e * f32(0x3f317218u));      // 0.6931472
}

template <C32 K>
inline f32x16 nearUnit(f64x8 vLo, f64x8 vHi) {
  if constexpr (K == C32::kA24) {
    auto half = [](f64x8 v) {
      const f64x8 p = fma(fma(fma(f64(kNear32[3]), v, f64(kNear32[2])), v, f64(kNear32[1])), v,
                          f64(kNear32[0]));
      return cvt_f32(v * p);
    };
    return combine(half(vLo), half(vHi));
  } else {
    const f32x16 v = combine(cvt_f32(vLo), cvt_f32(vHi));
    if constexpr (K == C32::kA21) {
      // -0.25018048, 0.3335138, -0.49999997
      return v * fma(fma(fma(f32(0xbe8017a8u), v, f32(0x3eaac252u)), v, f32(0xbeffffffu)), v,
                     splat(1.0f));
    } else {
      return v * fma(v, f32(0xbf0009dbu), f32(0x3f8004edu));  // -0.5001504, 1.0001503
    }
  }
}

// The angle in one interval (A21, A11): q = num / den in [-1, 1], atan q by an odd polynomial,
// then the quadrant.
template <C32 K>
inline f32x16 angleOne(f32x16 re, f32x16 im) {
  const f32x16 a = abs(re), b = abs(im);
  const mask16 lower = cmp_le(b, a);
  const f32x16 num = select(lower, b, -a), den = select(lower, a, b);
  const f32x16 base = select(lower, splat(0.0f), f32(0x3fc90fdbu));  // 1.5707964: pi/2
  f32x16 q;
  if constexpr (K == C32::kA21) {
    const f32x16 nm = getmant<kMant1To2, kSignSrc>(num), dm = getmant<kMant1To2, kSignSrc>(den);
    const f32x16 R = rcp28(dm);
    const f32x16 q0 = nm * R;
    const f32x16 q1 = fma(fnma(dm, q0, nm), R, q0);
    q = scale(q1, getexp(num) - getexp(den));
  } else {
    const f32x16 R = rcp28(den);
    q = num * (fnma(den, R, splat(2.0f)) * R);
  }
  const f32x16 q2 = q * q, q4 = q2 * q2;
  f32x16 t;
  if constexpr (K == C32::kA21) {
    // 0.0027187318, 0.041934505, 0.10614863
    const f32x16 A = fma(fma(fma(fma(f32(0x3b322cc0u), q4, f32(0x3d2bc384u)), q4, f32(0x3dd96474u)),
                             q4, f32(0x3e4cb79fu)),  // 0.19991921
                         q4, splat(1.0f));
    // -0.01557307, -0.07444412, -0.14197528
    const f32x16 B = fma(fma(fma(f32(0xbc7f2631u), q4, f32(0xbd987629u)), q4, f32(0xbe1161f8u)), q4,
                         f32(0xbeaaaa49u));  // -0.33333042
    t = fma(fma(B, q2, A), q, base);
  } else {
    const f32x16 A = fma(q4, f32(0xbd324820u), f32(0xbea6a8a3u));  // -0.043525815, -0.32550535
    const f32x16 B = fma(q4, f32(0x3e1e481bu), f32(0x3f7ff145u));  // 0.15457194, 0.99977523
    t = fma(fma(A, q2, B), q, base);
  }
  const f32x16 sgn = splat(1.0f) | sign_of(re);
  // 3.1415927
  const f32x16 off = select(cmp_le(re, splat(0.0f)), f32(0x40490fdbu), splat(0.0f));  // pi
  return fma(t, sgn, off) | sign_of(im);
}

// The angle in five intervals (A24): nodes atan 0, 1/2, 1, 2 and pi/2 as float pairs, the
// reduced quotient in double with a corrected reciprocal, the polynomial on its float head.
inline f32x16 angleFive(f32x16 re, f32x16 im) {
  const f32x16 a = abs(re), b = abs(im);
  const i32x16 ib = bits(b);
  const mask16 m1 = mask16(~cmp_lt(ib, bits(f32(0x3ec00000u) * a)));  // b >= 0.375 a
  const mask16 m2 = mask16(~cmp_lt(ib, bits(f32(0x3f3851ecu) * a)));  // b >= 0.72 a
  const mask16 m3 = mask16(~cmp_lt(ib, bits(f32(0x3fe00000u) * a)));  // b >= 1.75 a
  const mask16 m4 = cmp_gt(ib, bits(f32(0x402c0000u) * a));           // b > 2.6875 a
  f32x16 c = splat(0.0f), bh = splat(0.0f), bl = splat(0.0f);
  c = select(m1, splat(0.5f), c);
  bh = select(m1, f32(0x3eed6338u), bh);  // 0.4636476
  bl = select(m1, f32(0x31ac3768u), bl);  // 5.012158e-09
  c = select(m2, splat(1.0f), c);
  bh = select(m2, f32(0x3f490fd8u), bh);  // 0.785398
  bl = select(m2, f32(0x34288858u), bl);  // 1.5695821e-07
  c = select(m3, splat(2.0f), c);
  bh = select(m3, f32(0x3f8db710u), bh);  // 1.1071491
  bl = select(m3, f32(0xb4da2880u), bl);  // -4.0635132e-07
  bh = select(m4, f32(0x3fc90fd8u), bh);  // 1.570796
  bl = select(m4, f32(0x34a88858u), bl);  // 3.1391642e-07
  // num = b - c a, den = a + c b, each rounded once (c a and c b are exact); -a and b beyond.
  const f32x16 num = select(m4, -a, fnma(c, a, b));
  const f32x16 den = select(m4, b, fma(c, b, a));
  const f32x16 R = rcp28(den);
  auto quotient = [](f64x8 n, f64x8 d, f64x8 r) {
    const f64x8 a1 = fnma(d, r, splat(2.0));  // 1 + e, e = 1 - d r
    const f64x8 p = d * r;                    // exact
    const f64x8 b1 = fma(p, p, fnma(d, r, a1));  // 1 + e^2
    return n * (r * (a1 * b1));
  };
  const f64x8 qLo = quotient(cvt_lo_f64(num), cvt_lo_f64(den), cvt_lo_f64(R));
  const f64x8 qHi = quotient(cvt_hi_f64(num), cvt_hi_f64(den), cvt_hi_f64(R));
  const i64x8 head = i64(int64_t(0xffffffffe0000000ull));
  const f64x8 qhLo = from_bits(bits(qLo) & head), qhHi = from_bits(bits(qHi) & head);
  const f32x16 qh = combine(cvt_f32(qhLo), cvt_f32(qhHi));
  const f32x16 ql = combine(cvt_f32(qLo - qhLo), cvt_f32(qHi - qhHi));
  const f32x16 q2 = qh * qh, q4 = q2 * q2;
  // -0.13994715, -0.33333147
  const f32x16 P = fma(fma(q4, f32(0x3dae1329u), f32(0x3e4caa3bu)), q4,  // 0.08499748, 0.19986813
                       q2 * fma(q4, f32(0xbe0f4e4eu), f32(0xbeaaaa6cu)));
  const mask16 neg = cmp_lt(re, splat(0.0f));
  // The low part of pi beside the head 0x40490fe0 enters before the subtraction from it.
  const f32x16 pl = select(neg, f32(0x35abbbd3u), splat(0.0f));  // 1.2795157e-06
  const f32x16 S = bh + (qh + fma(P, qh, pl + (ql + bl)));
  return select(neg, f32(0x40490fe0u) - S, S) | sign_of(im);  // 3.141594
}

template <C32 K>
struct Ln32fc : ComplexPairSteps<vek32fc, 16> {
  static constexpr int kBlock = K == C32::kA11 ? 32 : 16;
  static uint32_t compute(const vek32fc* s, int n, Out& o) {
    const f32x16 one = splat(1.0f);  // dead lanes compute ln(1 + i), in range
    f32x16 re, im;
    loadParts(s, n, one, re, im);
    const uint32_t special = outOfRange32(re) | outOfRange32(im);
    const Square lo = square(cvt_lo_f64(re), cvt_lo_f64(im));
    const Square hi = square(cvt_hi_f64(re), cvt_hi_f64(im));
    const mask16 far = mask16(lo.far | (hi.far << 8));
    const f32x16 lnFar = K == C32::kA11 ? farPoly(lo.s, hi.s) : farTable(lo.s, hi.s);
    const f32x16 lnNear = nearUnit<K>(lo.v, hi.v);
    const f32x16 real = splat(0.5f) * select(far, lnFar, lnNear);
    const f32x16 imag = K == C32::kA24 ? angleFive(re, im) : angleOne<K>(re, im);
    joinPairs(real, imag, o.v0, o.v1);
    return special;
  }
  static int special(const vek32fc* in, vek32fc* out) {
    return lnSpecial_32fc(reinterpret_cast<const float*>(in), reinterpret_cast<float*>(out));
  }
};

// ---- 64fc: the element routine ------------------------------------------------------------------
// The 80-bit type, its constants by bit image and its fields: the scalar complex routines' own.
using cplx_impl::LD;
using cplx_impl::X;

// ln(1 + v) / v near the unit circle, in extended precision (p0 ... p8).
constexpr LD kNearExt[9] = {
    // 1.0000000000000000001, -0.4999999999999976706, 0.33333333333332782644,
    // -0.25000000003443668929, 0.2000000000500981282, -0.16666652922128842621,
    // 0.14285698456401362444, -0.12520313838828492815, 0.111314270763783934446
    X(0x3fff, 0x8000000000000001u), X(0xbffd, 0xfffffffffffeb04cu), X(0x3ffd, 0xaaaaaaaaaaa7910au),
    X(0xbffd, 0x800000004bba21f4u), X(0x3ffc, 0xcccccccda9224723u), X(0xbffc, 0xaaaaa1715f801c1bu),
    X(0x3ffc, 0x924919f2d4991d50u), X(0xbffc, 0x80354062efde2951u), X(0x3ffb, 0xe3f8bc84117de984u),
};
constexpr LD kSplitExt = X(0x4020, 0x8000000040000000u);  // 8589934593 = 2^33 + 1
// ln 2 in two parts; k L1 is exact for any exponent k of a square of doubles.
constexpr LD kLn2Hi = X(0x3ffe, 0xb17217f800000000u);  // 0.6931471806019545
constexpr LD kLn2Lo = X(0xbfdc, 0xb8c21950d8713000u);  // -4.2009150726810846e-11
// ln(1 + v) - v of the reciprocal-table step (degrees 2 ... 7), those of extLn.
// -0.5000000000000000035, 0.333333333333333342, -0.24999999999633972368, 0.19999999999446893996,
// -0.16666787667321957983, 0.142858487306301137
constexpr LD kTc2 = X(0xbffe, 0x8000000000000041u), kTc3 = X(0x3ffd, 0xaaaaaaaaaaaaabeau),
             kTc4 = X(0xbffc, 0xffffffffefe6e52eu), kTc5 = X(0x3ffc, 0xccccccccb4796149u),
             kTc6 = X(0xbffc, 0xaaaafbde6bc3deddu), kTc7 = X(0x3ffc, 0x92497ecbbf12a224u);
constexpr LD kCut32 = X(0x401f, 0xc000000000000000u);  // 1.5 * 2^32: a cut to 2^-31 multiples

// x * rounding error of x^2, exact: x = hi + lo by Dekker's split (31 + 32 bits).
inline LD squareError(LD x, LD xx) {
  const LD p = kSplitExt * x;
  const LD hi = p - (p - x), lo = x - hi;
  return ((hi * hi - xx) + (hi + hi) * lo) + lo * lo;
}

// ln S for a square sum S = M^2 + m^2 with |S - 1| > 0.03: the steps of extLn, with ln 2 in two
// parts in the reciprocal-table step. S holds no subnormal (its exponent is at least -2148).
LD lnFarExt(LD S) {
  if (S == 0) return -1.0L / opaque(0.0L);
  LD r;
  const cplx_impl::Bits b = cplx_impl::bits(S);
  const uint32_t key = b.key();
  // 1.9919434, 1.9963379
  if (key >= 0x3ffef800u && key <= 0x3fff8800u) return *extLn(&r, &S);  // series, no ln 2 term
  const int k = int(b.e()) - 16383;
  Ext80Image im = std::bit_cast<Ext80Image>(S);
  im.se = 0x3fff;
  const LD m = std::bit_cast<LD>(im);  // in [1, 2)
  const LD sh = (m + kCut32) - kCut32, sl = m - sh;
  const unsigned j = unsigned(b.m >> 55) & 0xff;
  const LD rc = extLnRcpTable[j];
  const LD u = rc * sh - 1.0L, t = rc * sl, v = u + t, w = v * v;
  const LD P = (kTc2 + w * (kTc4 + w * kTc6)) + v * (kTc3 + w * (kTc5 + w * kTc7));
  const LD kf = LD(k);
  return kf * kLn2Hi + (kf * kLn2Lo + (((u + extLnTable[j][0]) + (t + extLnTable[j][1])) + w * P));
}

// 0.5 ln(x^2 + y^2) for finite x, y in extended precision, rounded to double; cw is the control
// word in force (64-bit significands, the caller's rounding).
double realPartExt(double x, double y, uint16_t cw) {
  const LD ax = absScalar_64f(x), ay = absScalar_64f(y);
  const LD M = ax < ay ? ay : ax, m = ax < ay ? ax : ay;
  const LD MM = M * M, mm = m * m;
  const LD S = MM + mm;
  const LD band = LD(dbits(kNearBand));
  const LD d = S - 1.0L;
  if (d > band || d < -band) return double(0.5L * lnFarExt(S));
  // v = S - 1 exactly, from the rounding errors of the squares and of their sum. Those are exact
  // only in round to nearest, and v can be far smaller than they are (1 + 1e-200i: v = 1e-400),
  // so a caller's directed x87 rounding gives way to nearest for these steps.
  const uint16_t nearest = uint16_t(cw & ~0x0c00u);
  if (nearest != cw) x87_set_control_word(nearest);
  const LD Mn = opaque(M), mn = opaque(m);
  const LD MMn = Mn * Mn, mmn = mn * mn;
  const LD Sn = MMn + mmn;
  const LD eS = mmn - (Sn - MMn);
  const LD v = opaque((Sn - 1.0L) + ((eS + squareError(Mn, MMn)) + squareError(mn, mmn)));
  if (nearest != cw) x87_set_control_word(cw);
  LD p = kNearExt[8];
  for (int i = 7; i >= 0; --i) p = p * v + kNearExt[i];
  return double((0.5L * p) * v);
}

}  // namespace

int lnSpecial_64fc(const double* in, double* out) {
  const double one = opaque(1.0);
  const double x = in[0] * one, y = in[1] * one;
  double re, im;
  if (!nonFiniteParts(x, y, re, im, atan2Value_64f)) {
    // 64-bit significands for the extended steps; the caller's x87 rounding stays. The
    // exception masks are set as well: a caller's unmasked x87 exception would otherwise trap
    // on ln 0 (divide by zero) or on any inexact step. Pending flags are cleared before the
    // caller's word returns.
    const uint16_t cw = x87_control_word();
    const uint16_t want = uint16_t(cw | 0x033f);
    const bool changed = want != cw;
    if (changed) x87_set_control_word(want);
    const double xs = opaque(x), ys = opaque(y);
    re = opaque(realPartExt(xs, ys, want));
    if (changed) {
      x87_clear_exceptions();
      x87_set_control_word(cw);
    }
    im = atan2Value_64f(y, x);
  }
  out[0] = re;
  out[1] = im;
  return StatusOk;
}

namespace {

// ---- 64fc: the vector kernel --------------------------------------------------------------------
// A part outside [2^-500, 2^500) by the high word of its magnitude.
inline mask8 outOfRange64(f64x8 v) {
  const i64x8 h = srl<32>(bits(v)) & i64(0x7fffffff);
  // upper word of 2^-500, upper word of 3.2733890470218667e+150
  return mask8(cmp_lt(h, i64(0x20b00000)) | cmp_gt(h, i64(0x5f2fffff)));
}

// The error-free sums round to nearest whatever the caller's mode (exceptions suppressed): their
// error terms are exact only then. Under round-to-nearest the results are the plain sums'.
inline f64x8 addN(f64x8 a, f64x8 b) { return add_r<kNearest>(a, b); }
inline f64x8 subN(f64x8 a, f64x8 b) { return sub_r<kNearest>(a, b); }

// s = a + b rounded to nearest: a + b - s (two-sum).
inline f64x8 twoSumError(f64x8 a, f64x8 b, f64x8 s) {
  const f64x8 t = subN(s, a);
  return addN(subN(a, subN(s, t)), subN(b, t));
}
// s = a + b rounded to nearest, |a| >= |b|: a + b - s (fast two-sum).
inline f64x8 fastTwoSumError(f64x8 a, f64x8 b, f64x8 s) { return subN(b, subN(s, a)); }

// The coefficients of the scalar double logarithm (lnValue_64f): c2 ... c8.
constexpr uint64_t kFarPoly[7] = {
    // -0.5, 0.33333333333334386, -0.25000000000003386, 0.19999999911565072, -0.1666666651884978,
    // 0.1428756883852146, -0.1250214602960357
    0xbfe0000000000000ull, 0x3fd5555555555613ull, 0xbfd0000000000262ull, 0x3fc9999997b36c81ull,
    0xbfc555555228b38full, 0x3fc249c02481059dull, 0xbfc000b405a2836dull,
};
// ln(1 + t) = t + t^2 Q(t) near the unit circle: c2 ... c11.
constexpr uint64_t kNearPoly[10] = {
    // -0.5000000000000009, 0.3333333333333359, -0.24999999999544206, 0.19999999999228005,
    // -0.1666666730682888, 0.1428571512348511, -0.12499633165662631, 0.1111070168270699
    0xbfe0000000000008ull, 0x3fd5555555555584ull, 0xbfcffffffffd7e87ull, 0x3fc9999999955b1dull,
    0xbfc555556314a98eull, 0x3fc24924a446d630ull, 0xbfbfffc27495ce53ull, 0x3fbc71826ba0ddf7ull,
    0xbfb9d5cf64c0cd03ull, 0x3fb7820e9766e2b0ull,  // -0.1009187336901967, 0.09182826229415286
};
// atan f = f + f q P(q), q = f^2: c1 ... c12.
constexpr uint64_t kAtanPoly[12] = {
    // -0.33333333333333315, 0.19999999999992654, -0.1428571428479737, 0.11111111053617004,
    // -0.09090906973094913, 0.07692257854969578, -0.06665880662004371, 0.05873828916435921,
    // -0.05199019199118939, 0.044291178811409156, -0.03183624515899973, 0.013620346040990536
    0xbfd5555555555552ull, 0x3fc9999999998f43ull, 0xbfc2492492441a21ull, 0x3fbc71c719f99f96ull,
    0xbfb745d119677a4full, 0x3fb3b132b731e73aull, 0xbfb1108d326c68edull, 0x3fae12f1edf7c393ull,
    0xbfaa9e755ca13d23ull, 0x3fa6ad5558fe19c9ull, 0xbfa04cd71f92185eull, 0x3f8be4fbe6733718ull,
};

struct Split {
  f64x8 h, l, lh, ll;  // x = h + l, l = lh + ll; h and lh of 26 bits
};
inline Split split(f64x8 x) {
  const i64x8 cut = i64(int64_t(0xfffffffff8000000ull));
  Split s;
  s.h = from_bits(bits(x) & cut);
  s.l = x - s.h;
  s.lh = from_bits(bits(s.l) & cut);
  s.ll = s.l - s.lh;
  return s;
}

// M^2 + m^2 - 1 as thi + tlo; ln(1 + t). t can be far smaller than the terms that cancel in
// it (1 + 1e-30i: t = 1e-60 from terms near 1), so every sum whose error term is carried rounds
// to nearest: a directed mode would leave a residue near 2^-105 of the terms.
inline f64x8 lnNear64(const Split& M, const Split& m) {
  const f64x8 Mh2 = M.h * M.h, mh2 = m.h * m.h;  // exact
  const f64x8 A = addN(Mh2, mh2);
  const f64x8 eA = fastTwoSumError(Mh2, mh2, A);
  const f64x8 A1 = A - splat(1.0);  // exact: A is within 1/16 of 1
  const f64x8 D = addN(A1, eA);
  const f64x8 eD = twoSumError(A1, eA, D);
  auto cross = [](const Split& s, f64x8& B, f64x8& eB, f64x8& C) {
    const f64x8 h2 = s.h + s.h;
    const f64x8 x1 = h2 * s.lh;                     // exact
    const f64x8 x2 = fma(s.lh, s.lh, h2 * s.ll);    // one rounding
    B = addN(x1, x2);
    eB = fastTwoSumError(x1, x2, B);
    C = fma(s.ll, s.ll, (s.lh + s.lh) * s.ll);
  };
  f64x8 BM, eBM, CM, Bm, eBm, Cm;
  cross(M, BM, eBM, CM);
  cross(m, Bm, eBm, Cm);
  const f64x8 E = addN(D, BM);
  const f64x8 eE = twoSumError(D, BM, E);
  const f64x8 thi = addN(E, Bm);
  const f64x8 eF = twoSumError(E, Bm, thi);
  const f64x8 tlo = (((eD + eE) + eF) + (eBM + CM)) + (eBm + Cm);
  f64x8 Q = f64(kNearPoly[9]);
  for (int i = 8; i >= 0; --i) Q = fma(Q, thi, f64(kNearPoly[i]));
  return thi + fma(thi * thi, Q, tlo);
}

// ln(M^2 + m^2) by the steps of the scalar double logarithm on the pair shi + slo.
inline f64x8 lnFar64(f64x8 Mv, f64x8 mv, const Split& M, const Split& m) {
  const f64x8 Mh2 = M.h * M.h, mh2 = m.h * m.h;
  const f64x8 S1 = addN(Mh2, mh2);
  const f64x8 e1 = fastTwoSumError(Mh2, mh2, S1);
  const f64x8 rM = fma(M.l, Mv, M.h * M.l);
  const f64x8 rm = fma(m.l, mv, m.h * m.l);
  const f64x8 S2 = addN(S1, rM);
  const f64x8 e2 = fastTwoSumError(S1, rM, S2);
  const f64x8 shi = addN(S2, rm);
  const f64x8 e3 = fastTwoSumError(S2, rm, shi);
  const f64x8 slo = e1 + (e2 + e3);
  const i64x8 be = srl<52>(bits(shi)) & i64(0x7ff);
  const f64x8 e = cvt_f64(be - i64(1023));
  const f64x8 mant = from_bits((bits(shi) & i64(0x000fffffffffffffll)) | i64(0x3ff0000000000000ll));
  // 64 (mant - 1) to the nearest integer (0..64) from the low bits of mant + 2^46 + 1, and below
  // m_hi the nearest node of the 2^-31 grid, whatever the caller's mode: a directed mode would
  // pick the neighbouring row, where u = mant a_j - 1 leaves the polynomial's interval.
  // 70368744177665.0
  const i64x8 j = umin(bits(addN(mant, f64(0x42d0000000000040ull))) & i64(127), i64(64));
  const i64x8 row = j + j + j;
  const double* t = &lnSplitTable65[0][0];
  const f64x8 aj = gather(t, row), bj = gather(t + 1, row), cj = gather(t + 2, row);
  const f64x8 two21 = f64(0x4140000000000000ull);  // 2^21: m_hi on a 2^-31 grid
  const f64x8 mhi = addN(mant, two21) - two21;
  const f64x8 down = from_bits(sll<52>(i64(2046) - be));  // 2^-e
  const f64x8 mlo = fma(slo, down, mant - mhi);
  const f64x8 t1 = fma(mhi, aj, splat(-1.0));
  const f64x8 H = fma(e, f64(0x3fe62e42fefa3800ull), bj) + t1;  // 0.6931471805598903
  const f64x8 u = fma(mlo, aj, t1);
  const f64x8 lo = fma(mlo, aj, fma(e, f64(0x3d2ef35793c76730ull), cj));  // 5.497923018708371e-14
  f64x8 Q = f64(kFarPoly[6]);
  for (int i = 5; i >= 0; --i) Q = fma(Q, u, f64(kFarPoly[i]));
  return H + fma(u * u, Q, lo);
}

// atan2(b, a) for a, b >= 0 by the node of its interval, then the quadrant of Re.
template <bool kTail>
inline f64x8 angle64(f64x8 a, f64x8 b, f64x8 re) {
  const i64x8 hb = srl<32>(bits(b));
  i64x8 row = i64(4);
  // 0.4375, 0.6875, 1.1875
  for (uint64_t T : {0x3fdc000000000000ull, 0x3fe6000000000000ull, 0x3ff3000000000000ull,
                     0x4003800000000000ull}) {  // 2.4375
    const mask8 above = mask8(cmp_gt(hb, srl<32>(bits(f64(T) * a))));
    row = select(above, row - i64(1), row);
  }
  const i64x8 idx = sll<2>(row);
  const double* nt = &atanNodeTable5_64f[0][0];
  const f64x8 c = gather(nt, idx), hi = gather(nt + 1, idx), lo = gather(nt + 2, idx);
  const f64x8 mask = gather(nt + 3, idx);
  const f64x8 num = fnma(c, a, mask & b);
  const f64x8 den = fma(c, b, mask & a);
  // A 14-bit reciprocal of den's leading 20 fraction bits, rescaled by den's exponent, then
  // two corrections.
  const i64x8 dbitsv = bits(den);
  const f64x8 lead = from_bits((dbitsv & i64(0x000fffff00000000ll)) | i64(0x3ff0000000000000ll));
  const f64x8 R0 = from_bits(bits(rcp14(lead)) + sll<52>(i64(1023) - (srl<52>(dbitsv) & i64(0x7ff))));
  const f64x8 one = splat(1.0);
  const f64x8 eps = fnma(den, R0, one);
  const f64x8 R1 = fma(R0, fma(eps, eps, eps), R0);
  const f64x8 eps2 = fnma(den, R1, one);
  const f64x8 R = fma(R1, eps2, R1);
  const f64x8 f = num * R;
  const f64x8 r = fnma(f, den, num);  // exact remainder
  const mask8 neg = cmp_lt(re, splat(0.0));
  // -1.2246741164581576e-16
  const f64x8 pl = select(neg, f64(0xbca1a64000000000ull), splat(0.0));  // -(pi low part)
  const f64x8 L = kTail ? ((R * r) + lo) + pl : pl + fma(R, r, lo);
  const f64x8 q = f * f, w = q * q;
  auto coef = [](int i) { return f64(kAtanPoly[i - 1]); };
  const f64x8 Pe = fma(fma(fma(fma(fma(coef(12), w, coef(10)), w, coef(8)), w, coef(6)), w, coef(4)),
                       w, coef(2));
  const f64x8 Po = fma(fma(fma(fma(fma(coef(11), w, coef(9)), w, coef(7)), w, coef(5)), w, coef(3)),
                       w, coef(1));
  const f64x8 P = fma(Pe, q, Po);
  const f64x8 S = hi + (f + fma(f, q * P, L));
  return select(neg, (-S) + f64(0x400921fb54442d18ull), S);  // 3.141592653589793
}

struct Ln64fc : ComplexPairSteps<vek64fc, 16> {
  template <bool kTail>
  static uint32_t run(const vek64fc* s, int n, Out& o) {
    const f64x8 one = splat(1.0);  // dead lanes compute ln(1 + i), in range
    f64x8 re, im;
    loadParts(s, n, one, re, im);
    const mask8 special = outOfRange64(re) | outOfRange64(im);
    const f64x8 zero = splat(0.0);
    const f64x8 a = abs(select(special, zero, re)), b = abs(select(special, zero, im));
    const f64x8 M = max(a, b), m = min(a, b);
    // 0.0625
    const mask8 near = mask8(cmp_gt(M, f64(0x3fe5e8add236a58full)) &  // 0.6846531968814576
                             cmp_le(M, f64(0x3ff07e0f66afed07ull)) &  // 1.0307764064044151
                             cmp_le(abs(fma(m, m, fma(M, M, splat(-1.0)))), f64(0x3fb0000000000000ull)));
    const Split sM = split(M), sm = split(m);
    const f64x8 lnS = select(near, lnNear64(sM, sm), lnFar64(M, m, sM, sm));
    const f64x8 real = splat(0.5) * lnS;
    const f64x8 imag = angle64<kTail>(a, b, re) | sign_of(im);
    joinPairs(real, imag, o.v0, o.v1);
    return special;
  }
  static uint32_t compute(const vek64fc* s, int n, Out& o) { return run<false>(s, n, o); }
  // The one-element tail: the angle's low sum is formed with the product rounded by itself.
  static uint32_t computeTail(const vek64fc* s, Out& o) { return run<true>(s, 1, o); }
  static int special(const vek64fc* in, vek64fc* out) {
    return lnSpecial_64fc(reinterpret_cast<const double*>(in), reinterpret_cast<double*>(out));
  }
};

}  // namespace

VEKVM_KERNEL(lnKernel_32fc_A21, UNARY, 32fc, runUnary<Ln32fc<C32::kA21>>)
VEKVM_KERNEL(lnKernel_32fc_A24, UNARY, 32fc, runUnary<Ln32fc<C32::kA24>>)
VEKVM_KERNEL(lnKernel_32fc_A11, UNARY, 32fc, runUnary<Ln32fc<C32::kA11>>)
VEKVM_KERNEL(lnKernel_64fc, UNARY, 64fc, runUnary<Ln64fc>)

}  // namespace vekvm
