// The complex exponential e^z = e^x (cos y + i sin y), z = x + iy, of 32fc and 64fc arrays.
//
// 32fc A21: e^x in float on a grid of ln2/128 (a two-float table row and a quadratic), sine and
// cosine of y in double from one reduction by the nearest multiple of pi and one odd
// polynomial, the products in float. 32fc A24: the same sine and cosine, e^x in double on a
// grid of ln2/1024, both products in double and narrowed once. Elements with a huge real part,
// an imaginary part above 10000 or an infinite or NaN real part follow the element rule, which
// takes e^x, sin y and cos y from the library's scalar routines.
//
// 64fc: double and double-double arithmetic without fused steps; elements with a part of 512
// or more (or a NaN part) are finished by the x87 routine cplxExp_64fc.
#include "explog/exp_complex.h"

#include <bit>
#include <cstdint>

#include "arith/complex_special.h"
#include "complex/cplx_explog.h"
#include "complex/element_loop.h"
#include "explog/exp.h"
#include "explog/sincos_scalar.h"
#include "frame/bits.h"
#include "frame/frame.h"
#include "frame/kernels.h"
#include "platform/barrier.h"

namespace vekvm {

#define F(b) std::bit_cast<float>(uint32_t{b})
#define D(b) std::bit_cast<double>(uint64_t{b})
#include "explog/exp_complex_tables.inc"
#undef F
#undef D

namespace {

// ---- 32fc: the element rule ---------------------------------------------------------------------
struct Pair32 {
  float re, im;
};

Pair32 elementRule32(float x0, float y0) {
  // 1.0 read from memory: quiets a signalling NaN and, under the caller's DAZ, turns a
  // subnormal part into a zero of its sign.
  const float one = opaque(1.0f);
  const float x = x0 * one, y = y0 * one;
  const uint32_t bx = bitsOf(x), by = bitsOf(y);
  const bool xNonFinite = (bx & 0x7f800000u) == 0x7f800000u;
  const bool xNaN = (bx & 0x7fffffffu) > 0x7f800000u;
  const bool yZero = (by & 0x7fffffffu) == 0;
  const bool yNonFinite = (by & 0x7f800000u) == 0x7f800000u;
  const double X = x, Y = y;
  Pair32 r;
  if (!xNonFinite) {
    if (yZero) {
      r = {float(expValue_64f(X)), y};
    } else if (yNonFinite) {
      r = {float(Y - Y), float(Y - Y)};
    } else {
      double s, c;
      sinCosValue_64f(Y, &s, &c);
      double e;
      if (((bx >> 23) & 0xff) >= 136) {  // |x| >= 512: the result overflows or underflows
        const double f = opaque(dbits(x > 0 ? 0x7fe0000000000000ull : 0x0010000000000000ull));
        e = f * f;
      } else {
        e = expValue_64f(X);
      }
      r = {float(e * c), float(e * s)};
    }
  } else if (!xNaN) {
    if (bx == 0x7f800000u) {  // +Inf
      if (yZero) {
        r = {x, y};
      } else if (yNonFinite) {
        r = {x, float(Y - Y)};
      } else {
        double s, c;
        sinCosValue_64f(Y, &s, &c);
        const double e = expValue_64f(X);
        r = {float(e * c), float(e * s)};
      }
    } else {  // -Inf
      if (yZero) {
        r = {0.0f, y};
      } else if ((by & 0x7fffffffu) == 0x7f800000u) {
        r = {0.0f, fbits(by & 0x80000000u)};
      } else if (yNonFinite) {
        r = {0.0f, 0.0f};
      } else {
        double s, c;
        sinCosValue_64f(Y, &s, &c);
        r = {float(0.0 * c), float(0.0 * s)};
      }
    }
  } else {  // NaN
    if (yZero) {
      r = {x, y};
    } else if (yNonFinite) {
      const double xx = X * X;
      r = {float(xx), float(xx * Y)};
    } else {
      double s, c;
      sinCosValue_64f(Y, &s, &c);
      const double e = expValue_64f(X);
      r = {float(e * c), float(e * s)};
    }
  }
  if (isSubnormal(r.re) || isSubnormal(r.im)) {
    const double t = opaque(dbits(0x0010000000000000ull));
    force_eval(t * t);
  }
  return r;
}

// The status rule on one element: finite nonzero parts in, an infinite part out.
inline int overflowStatus(float x, float y, Pair32 r) {
  return finiteNonzero(x) && finiteNonzero(y) && (isInf(r.re) || isInf(r.im))
             ? StatusOverflow
             : StatusOk;
}

// ---- 32fc: the vector paths -------------------------------------------------------------------
constexpr uint32_t kShift23 = 0x4b400000u;  // 12582912 = 1.5*2^23: rounds to an integer

// sin and cos of v = |y| - n pi, |v| <= pi/2, for n = the integer nearest to |y|/pi.
struct SinCosD {
  f64x8 s, c;
};

inline f64x8 oddPoly(f64x8 u) {
  const f64x8 u2 = u * u;
  // 2.605780638722852e-06, -0.00019809602902257352
  f64x8 p = fma(f64(0x3ec5dbdf0e4c7deeull), u2, f64(0xbf29f6ffeea73463ull));
  p = fma(p, u2, f64(0x3f8110ed3804ca96ull));  // 0.00833306624608569
  p = fma(p, u2, f64(0xbfc55554bc836587ull));  // -0.1666665955042783
  return fma(p, u2 * u, u);
}

inline SinCosD sinCosReduced(f64x8 ay, f64x8 n) {
  // 3.1415926535846666
  f64x8 v = fnma(n, f64(0x400921fb54440000ull), ay);  // pi head: n times it is exact
  v = fnma(n, f64(0x3d968c234c4c6629ull), v);          // 5.126688303189038e-12: pi - head
  const f64x8 g = sign_of(v);
  // cos v = -g sin(v - g pi/2)
  const f64x8 w = v - (f64(0x3ff921fb54442d18ull) | g);  // 1.5707963267948966
  return {oddPoly(v), oddPoly(w) ^ (g ^ f64(0x8000000000000000ull))};
}

// n = the integer nearest to |y|/pi, its parity as a sign bit, and its double form.
struct Turns {
  f64x8 lo, hi;  // n widened, elements 0-7 and 8-15
  i32x16 parity;  // 0x80000000 for odd n
};

inline Turns turnsOf(f32x16 ay) {
  const f32x16 shift = f32(kShift23);
  // Nearest whatever the caller's mode: a directed rounding could pick the neighbour and leave
  // |v| up to pi, far outside the range of the odd polynomial.
  const f32x16 t = fma_r<kNearest>(ay, f32(0x3ea2f983u), shift);  // 0.31830987
  const f32x16 n = t - shift;
  return {cvt_lo_f64(n), cvt_hi_f64(n), sll<31>(bits(t))};
}

inline mask16 zeroBits(f32x16 v) { return mask16(cmp_eq(bits(v) & i32(0x7fffffff), i32(0))); }

// e^x in float for |x| <= 87.34 (larger lanes give garbage, never a wild table index).
inline f32x16 expFloat(f32x16 x) {
  const f32x16 shift = f32(kShift23);
  const f32x16 t = fma(x, f32(0x4338aa3bu), shift);  // 184.66496: 128 log2 e
  const f32x16 kf = t - shift;
  f32x16 r = fnma(kf, f32(0x3bb18000u), x);  // 0.00541687: ln2/128 head
  r = fnma(kf, f32(0xb5de8083u), r);         // -1.6577691e-06: ln2/128 - head
  const f32x16 q = fma(r * r, splat(0.5f), r);
  const i32x16 j2 = sll<1>(bits(t) & i32(127));
  const f32x16 hi = gather(exp2Table128_32f, j2);
  const f32x16 lo = gather(exp2Table128_32f, j2 + i32(1));
  const f32x16 E = hi + fma(q, hi, lo);
  const f32x16 scale = from_bits(sll<16>(bits(t) + i32(0x3f80)) & i32(0x7f800000));
  return scale * E;
}

enum class C32 { kA21, kA24 };

template <C32 K>
struct Exp32fc : ComplexPairSteps<vek32fc, 16> {
  static uint32_t compute(const vek32fc* s, int n, Out& o) {
    const f32x16 zero = splat(0.0f);  // dead lanes compute e^0
    f32x16 x, y;
    loadParts(s, n, zero, x, y);
    const f32x16 ay = abs(y);
    mask16 special = mask16(cmp_gt(ay, f32(0x461c4000u)));  // |y| > 10000, ordered
    const Turns tn = turnsOf(ay);
    const SinCosD lo = sinCosReduced(cvt_lo_f64(ay), tn.lo);
    const SinCosD hi = sinCosReduced(cvt_hi_f64(ay), tn.hi);
    const f32x16 sinSign = from_bits(tn.parity) ^ sign_of(y);
    const f32x16 cosSign = from_bits(tn.parity);
    f32x16 re, im;
    if constexpr (K == C32::kA21) {
      // |x| > 87.33654022216797; NaN magnitudes compare above it as integers.
      special = special | mask16(cmp_gt(bits(x) & i32(0x7fffffff), i32(0x42aeac4f)));
      const f32x16 ex = expFloat(x);
      // The sine to the nearest float whatever the caller's mode: for a subnormal y a directed
      // narrowing would lose a unit of a short significand, thousands of ulps of e^x sin y.
      const f32x16 sn = combine(cvt_f32_r<kNearest>(lo.s), cvt_f32_r<kNearest>(hi.s)) ^ sinSign;
      const f32x16 cs = combine(cvt_f32(lo.c), cvt_f32(hi.c)) ^ cosSign;
      re = ex * cs;
      im = ex * sn;
    } else {
      const f64x8 xl = cvt_lo_f64(x), xh = cvt_hi_f64(x);
      special = special | mask16(hugeReal(xl) | (uint32_t(hugeReal(xh)) << 8));
      const f64x8 el = expDouble(xl), eh = expDouble(xh);
      const f64x8 ssl = sign_of(cvt_lo_f64(sinSign)), ssh = sign_of(cvt_hi_f64(sinSign));
      const f64x8 csl = sign_of(cvt_lo_f64(cosSign)), csh = sign_of(cvt_hi_f64(cosSign));
      re = combine(cvt_f32(el * (lo.c ^ csl)), cvt_f32(eh * (hi.c ^ csh)));
      im = combine(cvt_f32(el * (lo.s ^ ssl)), cvt_f32(eh * (hi.s ^ ssh)));
    }
    // A zero imaginary part is the result's imaginary part (e^x y): its sign is y's also where
    // a directed rounding gave the reduction a zero of the other sign.
    im = select(zeroBits(y), y, im);
    if constexpr (K == C32::kA24) {
      // Overflow of the narrowing on the vector path (88.72 < x < 708.4): finished by special(),
      // which keeps the vector result and reports it.
      const mask16 finiteNonzeroY =
          mask16(cmp_ult(bits(ay) - i32(1), i32(0x7f7fffff)));  // 3.4028235e+38: 0 < |y| < Inf
      const mask16 inf = mask16(cmp_eq(bits(abs(re)), i32(0x7f800000)) |
                                cmp_eq(bits(abs(im)), i32(0x7f800000)));
      special = special | (inf & finiteNonzeroY & ~zeroBits(x));
    }
    joinPairs(re, im, o.v0, o.v1);
    return uint32_t(special);  // lane i of x and y is element i
  }
  // hi32(|x|) > 0x4086232a (|x| from 708.3984375 on, every infinity and NaN).
  static mask8 hugeReal(f64x8 x) {
    return mask8(cmp_gt(srl<32>(bits(abs(x))), i64(0x4086232a)));  // upper word of 708.3955078125
  }
  // e^x in double for |x| < 708.4 on a grid of ln2/1024; T[j] carries 1/6, P the factor 6.
  static f64x8 expDouble(f64x8 x) {
    const f64x8 shift = f64(0x4338000000000000ull);             // 1.5*2^52
    const f64x8 t = fma(x, f64(0x40971547652b82feull), shift);  // 1477.3197218702985: 1024/ln2
    const f64x8 kd = t - shift;
    f64x8 r = fnma(kd, f64(0x3f462e42fec00000ull), x);  // 0.0006769015431018488
    r = fnma(kd, f64(0x3d5d1cf79abc9e3bull), r);        // 4.137227896298129e-13
    const f64x8 T = gather(exp2Table1024_64f, bits(t) & i64(1023));
    // 3.0000000172366073, 5.999999973728265
    const f64x8 P = fma(fma(r + f64(0x4008000002503ecdull), r, f64(0x4017fffffe3ca7b0ull)), r,
                        f64(0x4017fffffe3ca7afull));  // 5.999999973728264
    // m = k >> 10 into the exponent field: the shift constant's bits leave the word.
    return from_bits(bits(T * P) + sll<52>(srl<10>(bits(t))));
  }
  static int special(const vek32fc* in, vek32fc* out) {
    const float x = in->re, y = in->im;
    if constexpr (K == C32::kA24) {
      // upper word of 708.3955078125, 10000.0
      const bool rangeSpecial =
          (bitsOf(double(std::bit_cast<float>(bitsOf(x) & 0x7fffffffu))) >> 32) > 0x4086232aull ||
          ((bitsOf(y) & 0x7fffffffu) > 0x461c4000u && (bitsOf(y) & 0x7fffffffu) <= 0x7f800000u);
      if (!rangeSpecial) return StatusOverflow;  // the vector result stands
      const uint64_t e = uint64_t(bitsOf(x)) | (uint64_t(bitsOf(y)) << 32);
      const uint64_t r = expSpecial_32fc(e);
      const Pair32 p{fbits(uint32_t(r)), fbits(uint32_t(r >> 32))};
      *out = {p.re, p.im};
      return overflowStatus(x, y, p);
    } else {
      const Pair32 p = elementRule32(x, y);
      *out = {p.re, p.im};
      return overflowStatus(x, y, p);
    }
  }
};

// ---- 64fc ---------------------------------------------------------------------------------------
constexpr uint64_t kLow27 = 0xfffffffff8000000ull;  // clears the low 27 bits: at most 26 left
constexpr uint64_t k2p100 = 0x4630000000000000ull;  // 2^100
constexpr uint64_t k2m100 = 0x39b0000000000000ull;  // 2^-100

inline f64x8 cut(f64x8 v, uint64_t mask) { return v & from_bits(i64(int64_t(mask))); }

// One field of the signed sine-cosine rows (4 doubles a row) for row indices i (any integer).
inline f64x8 rowField(i64x8 i, int field) {
  return gather(reinterpret_cast<const double*>(sinCosPi32Signed), sll<2>(i & i64(63)) + i64(field));
}

struct Exp64fc : ComplexPairSteps<vek64fc, 8> {
  static constexpr FpEnvironmentGuard::Form kGuard = FpEnvironmentGuard::kExitOnly;
  static uint32_t compute(const vek64fc* s, int n, Out& o) {
    const f64x8 zero = splat(0.0);  // dead lanes compute e^0
    f64x8 x, y;
    loadParts(s, n, zero, x, y);
    const f64x8 lim = f64(0x4080000000000000ull);  // 512
    const mask8 special = mask8(~(cmp_lt(abs(x), lim) & cmp_lt(abs(y), lim)));
    x = select(special, zero, x);
    y = select(special, zero, y);

    // e^x = 2^(k >> 6) (hi + u), u = hi (lo + p), carried as E_h + E_l.
    const f64x8 shift = f64(0x4338000000000000ull);            // 1.5*2^52
    const f64x8 big = x * f64(0x40571547652b82feull) + shift;  // 92.33248261689366: 64/ln2
    const i64x8 k = sra<32>(sll<32>(bits(big)));                // the low 32 bits, signed
    const f64x8 kd = big - shift;
    // 0.010830424696223417, 2.572804622327669e-14
    const f64x8 r = (x - kd * f64(0x3f862e42fefa0000ull)) - kd * f64(0x3d1cf79abc9e3b3aull);
    // 0.0013888870459233254, 0.008333341995140497
    f64x8 q = f64(0x3f56c16a1c2a3ffdull) * r + f64(0x3f8111123aaf20d3ull);
    q = q * r + f64(0x3fa5555555558fccull);  // 0.04166666666677052
    q = q * r + f64(0x3fc55555555548f8ull);  // 0.1666666666665788
    q = q * r + splat(0.5);
    const f64x8 p = q * r * r + r;
    const i64x8 j2 = sll<1>(k & i64(63));
    const f64x8 hi = gather(expRelTable64, j2);
    const f64x8 lo = gather(expRelTable64, j2 + i64(1));
    const f64x8 u = (lo + p) * hi;
    const f64x8 E = hi + u;
    const f64x8 Eh = cut(E, kLow27);
    const f64x8 El = (u - (E - hi)) + (E - Eh);
    const f64x8 scale = from_bits(sll<52>((sra<6>(k) + i64(1023)) & i64(0x7ff)));

    // y = m pi/32 + w + w_lo, m nearest to 32 y/pi. Nearest whatever the caller's mode: a
    // directed rounding could pick the neighbour and cancel the sine of a tiny y.
    const f64x8 Em = add_r<kNearest>(y * f64(0x40245f306dc9c883ull), shift);  // 10.185916357881302
    const i64x8 m = sra<32>(sll<32>(bits(Em)));
    const f64x8 em = Em - shift;
    // 0.09817477042088285, 3.798187816439979e-12
    const f64x8 P1 = f64(0x3fb921fb54400000ull), P2 = f64(0x3d90b4611a600000ull),
                P3 = f64(0x3b63198a2e037073ull);  // 1.2639164054974691e-22
    const f64x8 v = y - em * P1;  // exact product: P1 has 33 significant bits, |m| < 2^13
    const f64x8 w = v - em * P2;
    const f64x8 wlo = ((v - w) - em * P2) - em * P3;
    const f64x8 r2 = w * w;
    // 2.7557319223985893e-06, -0.0001984126984126984, 0.008333333333333333, -0.16666666666666666
    const f64x8 ps = ((((f64(0x3ec71de3a556c734ull) * r2 + f64(0xbf2a01a01a01a01aull)) * r2 +
                        f64(0x3f81111111111111ull)) * r2 + f64(0xbfc5555555555555ull)) * r2) * w;
    // 2.48015873015873e-05, -0.001388888888888889, 0.041666666666666664
    const f64x8 pc = (((f64(0x3efa01a01a01a01aull) * r2 + f64(0xbf56c16c16c16c17ull)) * r2 +
                       f64(0x3fa5555555555555ull)) * r2 + splat(-0.5)) * r2;

    // cos y from row m + 16
    const i64x8 mc = m + i64(16);
    const f64x8 coC = rowField(mc, 0), shC = rowField(mc, 1), slC = rowField(mc, 2), cbC = rowField(mc, 3);
    const f64x8 PC = shC + w * cbC;
    const f64x8 HC = PC + w * coC;
    const f64x8 e1C = w * cbC + (shC - PC);
    const f64x8 e2C = w * coC + (PC - HC);
    const f64x8 tC = coC + cbC;
    const f64x8 LC = slC + wlo * (tC - w * shC);
    const f64x8 SC = pc * shC + (tC * ps + (e2C + (LC + e1C)));
    const f64x8 K = HC + SC;

    // 2^100 sin y from row m, the low sum formed negated
    const f64x8 co = rowField(m, 0), sh = rowField(m, 1), sl = rowField(m, 2), cb = rowField(m, 3);
    const f64x8 P = sh + w * cb;
    const f64x8 H = P + w * co;
    const f64x8 e1 = w * cb + (sh - P);
    const f64x8 e2 = w * co + (P - H);
    const f64x8 t = co + cb;
    const f64x8 N = ((((((w * sh - t) * wlo) - sl) - e1) - e2) - t * ps) - sh * pc;
    const f64x8 big100 = f64(k2p100), negBig100 = f64(k2p100 | 0x8000000000000000ull);
    const f64x8 Nb = N * negBig100;
    const f64x8 Hb = big100 * H;
    const f64x8 Y = Nb + Hb;

    const f64x8 Kh = cut(K, kLow27), Yh = cut(Y, kLow27);
    const f64x8 Kl = (SC - (K - HC)) + (K - Kh);
    const f64x8 Yl = (Nb - (Y - Hb)) - (Yh - Y);
    const f64x8 re = (Eh * Kh + (Eh * Kl + (Kh * El + Kl * El))) * scale;
    const f64x8 Z = Eh * Yh;  // exact: 26 by 26 bits
    const f64x8 Zh = cut(Z, 0xffffffff00000000ull);
    const f64x8 sc = scale * f64(k2m100);
    f64x8 im = Zh * sc + ((Eh * Yl + (Yh * El + El * Yl)) - (Zh - Z)) * sc;
    // In round-to-nearest the order above gives e^x (+-0) the sign of the zero; rounding down
    // turns the zero sums negative, so a zero y is taken as it stands (e^x > 0 here).
    im = select(mask8(cmp_eq(bits(abs(y)), i64(0))), y, im);
    joinPairs(re, im, o.v0, o.v1);
    return uint32_t(special);  // lane i of x and y is element i
  }
  static int special(const vek64fc* in, vek64fc* out) {
    int status = StatusOk;
    expSpecial_64fc(&status, 0, in, out);
    return status;
  }
};

}  // namespace

uint64_t expSpecial_32fc(uint64_t element) {
  const Pair32 r = elementRule32(fbits(uint32_t(element)), fbits(uint32_t(element >> 32)));
  return uint64_t(bitsOf(r.re)) | (uint64_t(bitsOf(r.im)) << 32);
}

void expSpecial_64fc(int* status, int index, const vek64fc* src, vek64fc* dst) {
  const double z[2] = {src[index].re, src[index].im};
  double r[2];
  cplxExp_64fc(r, z);
  dst[index] = {r[0], r[1]};
  const bool finiteNonzero = loop_detail::finiteNonzero(z[0]) && loop_detail::finiteNonzero(z[1]);
  if (finiteNonzero && (loop_detail::isInf(r[0]) || loop_detail::isInf(r[1]))) *status = StatusOverflow;
}

VEKVM_KERNEL(expKernel_32fc_A21, UNARY, 32fc, runUnary<Exp32fc<C32::kA21>>)
VEKVM_KERNEL(expKernel_32fc_A24, UNARY, 32fc, runUnary<Exp32fc<C32::kA24>>)
// The x87 routine of the special elements needs its control word; the MXCSR exception masks
// stay the caller's (exit step only).
int expKernel_64fc(const vek64fc* src, vek64fc* dst, int len) {
  x87ControlGuard x87;
  const int status = runUnary<Exp64fc>(src, dst, len);  // its exit step clears the x87 flags
  x87.restore();
  return status;
}

}  // namespace vekvm
