// The complex products of Mul (x * y) and MulByConj (x * conj(y)), written once for both with
// kConj choosing the signs. x = a + ib, y = c + id:
//   Mul        re = a c - b d,  im = b c + a d
//   MulByConj  re = a c + b d,  im = b c - a d
// Single-precision elements are computed in double precision from the widened parts, where
// every product is exact and no finite element can overflow or underflow, and narrowed once;
// double-precision elements are computed in double-double when their parts lie in a range
// where that is exact enough, and by a scalar routine with exponent separation otherwise.
#pragma once
#include <cstdint>

#include "arith/complex_special.h"
#include "arith/double_double.h"
#include "frame/frame.h"

namespace vekvm {

// The special-case routines (x -> (a, b), y -> (c, d), result -> (re, im)); they return
// StatusOverflow or 0.
int mulSpecial_32fc(const float* x, const float* y, float* result);
int mulByConjSpecial_32fc(const float* x, const float* y, float* result);
int mulSpecial_64fc(const double* x, const double* y, double* result);
int mulByConjSpecial_64fc(const double* x, const double* y, double* result);

namespace mul_detail {

// ---- special-case routines ------------------------------------------------------------------
template <bool kConj>
inline int product32fc(const float* x, const float* y, float* result) {
  const float a = x[0], b = x[1], c = y[0], d = y[1];
  if (!cplx::isNonFinite(a) && !cplx::isNonFinite(b) && !cplx::isNonFinite(c) &&
      !cplx::isNonFinite(d)) {
    // The kernel sends a finite element only when a narrowed part overflowed: the same exact
    // products, the same single rounding to double, the same narrowing.
    const double A = a, B = b, C = c, D = d;
    double re, im;
    if constexpr (kConj) {
      re = A * C + B * D;
      im = C * B - A * D;
    } else {
      re = A * C - B * D;
      im = C * B + A * D;
    }
    result[0] = float(re);
    result[1] = float(im);
    return (cplx::isInf(result[0]) || cplx::isInf(result[1])) ? StatusOverflow : StatusOk;
  }
  cplx::productOfSpecials<float, kConj>(a, b, c, d, result[0], result[1]);
  return StatusOk;
}

// A result part from its double-double value u + w and base exponent, the value being
// (u + w) * 2^base: normalised, split, rounded once into the normal or subnormal range.
inline double scaledPart(double u, double w, int base, bool& overflow) {
  if (u == 0) return u;  // the two terms cancel exactly
  const int eu = cplx::exponentOf(u);
  double s = cplx::pow2(-eu);
  u = u * s;
  w = w * s;
  int x = base + eu;
  const double big = u * dd::splitter<double>();
  double hi = big - (big - u);
  double lo = (u - hi) + w;
  double z = hi + lo;
  const int ez = cplx::exponentOf(z);
  s = cplx::pow2(-ez);
  z = z * s;
  hi = hi * s;
  lo = lo * s;
  x = x + ez;
  return cplx::rebuildPart(z, hi, lo, x, overflow);
}

// The kept factors of P = f1 g1 (exponent ep) and Q = f2 g2 (exponent eq) of one part, on
// significands: a term more than 79 binades below the other cannot reach the result's
// rounding and is dropped; otherwise g2 takes the exponent difference.
struct Terms {
  double f1, g1, f2, g2;
  int base;
};
inline Terms alignTerms(double f1, double g1, int ep, double f2, double g2, int eq) {
  if (eq + 79 < ep) return {f1, g1, 0.0, 0.0, ep};
  if (ep + 79 < eq) return {0.0, 0.0, f2, g2, eq};
  return {f1, g1, f2, g2 * cplx::pow2(eq - ep), ep};
}

template <bool kConj>
inline int product64fc(const double* x, const double* y, double* result) {
  // Multiplying by 1.0 quiets a signalling NaN and applies the caller's denormals-are-zero.
  const double one = opaque(1.0);
  const double a = x[0] * one, b = x[1] * one, c = y[0] * one, d = y[1] * one;
  double re, im;
  if (cplx::isNonFinite(a) || cplx::isNonFinite(b) || cplx::isNonFinite(c) ||
      cplx::isNonFinite(d)) {
    cplx::productOfSpecials<double, kConj>(a, b, c, d, result[0], result[1]);
    return StatusOk;
  }
  if (a == 0 || b == 0 || c == 0 || d == 0) {
    // A product with a zero factor vanishes: the part is the other product alone, rounded
    // once with the formula's sign, or the IEEE sum of two signed zeros.
    const bool acZero = a == 0 || c == 0, bdZero = b == 0 || d == 0;
    const bool bcZero = b == 0 || c == 0, adZero = a == 0 || d == 0;
    if constexpr (kConj) {
      re = (acZero && !bdZero) ? b * d : (bdZero && !acZero) ? a * c : a * c + b * d;
      im = (bcZero && !adZero) ? -(a * d) : (adZero && !bcZero) ? b * c : b * c - a * d;
    } else {
      re = (acZero && !bdZero) ? -(b * d) : (bdZero && !acZero) ? a * c : a * c - b * d;
      im = (bcZero && !adZero) ? a * d : (adZero && !bcZero) ? b * c : a * d + b * c;
    }
    result[0] = re;
    result[1] = im;
    return (cplx::isInf(re) || cplx::isInf(im)) ? StatusOverflow : StatusOk;
  }
  // Finite and nonzero, at least one part outside the kernel's range: significands and
  // exponents apart, the double-double forms on the significands, the exponent put back last.
  double ma, mb, mc, md;
  int ea, eb, ec, ed;
  cplx::splitExponent(a, ma, ea);
  cplx::splitExponent(b, mb, eb);
  cplx::splitExponent(c, mc, ec);
  cplx::splitExponent(d, md, ed);
  const Terms tr = alignTerms(ma, mc, ea + ec, mb, md, eb + ed);
  const Terms ti = alignTerms(mb, mc, eb + ec, ma, md, ea + ed);
  double ur, wr, ui, wi;
  if constexpr (kConj) {
    dd::productSum(tr.f1, tr.g1, tr.f2, tr.g2, ur, wr);
    dd::productDifference(ti.f1, ti.g1, ti.f2, ti.g2, ui, wi);
  } else {
    dd::productDifference(tr.f1, tr.g1, tr.f2, tr.g2, ur, wr);
    dd::productSum(ti.f1, ti.g1, ti.f2, ti.g2, ui, wi);
  }
  bool overflow = false;
  result[0] = scaledPart(ur, wr, tr.base, overflow);
  result[1] = scaledPart(ui, wi, ti.base, overflow);
  return overflow ? StatusOverflow : StatusOk;
}

// ---- vector kernels with special elements ----------------------------------------------------
// 32fc, 16 elements per step: parts separated, widened, the formula with one fused step per
// part (the other product is exact in double), narrowed in the caller's mode. An element is
// special when a narrowed part is +-Inf or NaN.
template <bool kConj>
struct Product32fc : ComplexPairSteps<vek32fc, 16> {
  static f64x8 real(f64x8 a, f64x8 b, f64x8 c, f64x8 d) {
    return kConj ? fma(a, c, b * d) : fma(a, c, -(b * d));
  }
  static f64x8 imag(f64x8 a, f64x8 b, f64x8 c, f64x8 d) {
    return kConj ? fma(b, c, -(a * d)) : fma(b, c, a * d);
  }
#if defined(VEKVM_SIMD_AVX2)
  // Eight elements as interleaved pairs, widened four floats at a time: (a c, b c) fused with
  // (b d, a d) by one alternating fused operation per lane, the same exact products and single
  // rounding as the separated form, without the permutes that separate and join the parts.
  static f32x8 pairs(f64x8 xd, f64x8 yd) {
    const f64x8 t = swap_pairs(xd) * dup_odd(yd);  // (b d, a d), exact
    return cvt_f32(kConj ? fmsubadd(xd, dup_even(yd), t) : fmaddsub(xd, dup_even(yd), t));
  }
  static f32x16 pairs(f32x16 x, f32x16 y) {
    return combine(pairs(cvt_lo_f64(x), cvt_lo_f64(y)), pairs(cvt_hi_f64(x), cvt_hi_f64(y)));
  }
  static f32x16 pairs(const float* x, const float* y) {
    return combine(pairs(load_f64(x), load_f64(y)), pairs(load_f64(x + 8), load_f64(y + 8)));
  }
  // A block is one step of 32 elements: one test and one branch for four pairs of result
  // vectors, and more independent work between the branches. An element's result does not depend
  // on the step it is computed in.
  static constexpr int kBlock = 32;
  static constexpr int kStep = 32;
  static constexpr TailForm kTail = TailForm::kMaskedGroups;
  struct Out {
    f32x16 v0, v1, v2, v3;
  };
  static void store(vek32fc* d, int n, const Out& o) {
    storeStep(d, n < 16 ? n : 16, 8, o.v0, o.v1);
    if (n > 16) storeStep(d + 16, n - 16, 8, o.v2, o.v3);
  }
  static uint32_t specialPairs(const Out& o) {
    return pairsToElements(is_inf_or_nan(o.v0)) | (pairsToElements(is_inf_or_nan(o.v1)) << 8) |
           (pairsToElements(is_inf_or_nan(o.v2)) << 16) | (pairsToElements(is_inf_or_nan(o.v3)) << 24);
  }
  static uint32_t compute(const vek32fc* x, const vek32fc* y, int n, Out& o) {
    const f32x16 one = f32(0x3f800000u);  // dead lanes compute 1 * 1, exactly
    if (n == kStep) {
      const float* xf = reinterpret_cast<const float*>(x);
      const float* yf = reinterpret_cast<const float*>(y);
      o.v0 = pairs(xf, yf);
      o.v1 = pairs(xf + 16, yf + 16);
      o.v2 = pairs(xf + 32, yf + 32);
      o.v3 = pairs(xf + 48, yf + 48);
      if (!any_inf_or_nan_of4(o.v0, o.v1, o.v2, o.v3)) [[likely]] return 0;
      return specialPairs(o);
    }
    f32x16 x0, x1, y0, y1;
    loadStep(x, n < 16 ? n : 16, 8, one, x0, x1);
    loadStep(y, n < 16 ? n : 16, 8, one, y0, y1);
    o.v0 = pairs(x0, y0);
    o.v1 = pairs(x1, y1);
    o.v2 = o.v3 = one;
    if (n > 16) {
      loadStep(x + 16, n - 16, 8, one, x0, x1);
      loadStep(y + 16, n - 16, 8, one, y0, y1);
      o.v2 = pairs(x0, y0);
      o.v3 = pairs(x1, y1);
    }
    return specialPairs(o);
  }
#else
  static uint32_t compute(const vek32fc* x, const vek32fc* y, int n, Out& o) {
    const f32x16 one = f32(0x3f800000u);  // dead lanes compute 1 * 1, exactly
    f32x16 a, b, c, d;
    loadParts(x, n, one, a, b);
    loadParts(y, n, one, c, d);
    const f64x8 al = cvt_lo_f64(a), bl = cvt_lo_f64(b), cl = cvt_lo_f64(c), dl = cvt_lo_f64(d);
    const f64x8 ah = cvt_hi_f64(a), bh = cvt_hi_f64(b), ch = cvt_hi_f64(c), dh = cvt_hi_f64(d);
    const f32x16 re = combine(cvt_f32(real(al, bl, cl, dl)), cvt_f32(real(ah, bh, ch, dh)));
    const f32x16 im = combine(cvt_f32(imag(al, bl, cl, dl)), cvt_f32(imag(ah, bh, ch, dh)));
    joinPairs(re, im, o.v0, o.v1);
    return uint32_t(is_inf_or_nan(re) | is_inf_or_nan(im));
  }
#endif
  [[gnu::noinline, gnu::cold]] static int special(const vek32fc* x, const vek32fc* y, vek32fc* r) {
    auto* xf = reinterpret_cast<const float*>(x);
    auto* yf = reinterpret_cast<const float*>(y);
    auto* rf = reinterpret_cast<float*>(r);
    return kConj ? mulByConjSpecial_32fc(xf, yf, rf) : mulSpecial_32fc(xf, yf, rf);
  }
};

// 64fc, 8 elements per step: the range test on the upper words of all four parts, then the
// double-double forms; every element with a part out of range goes to the routine. On AVX2 a
// block is one step, so that the block's results go from registers to the destination instead
// of through the block's result array; an element's result and the order in which special
// elements are finished do not depend on the block size.
#if defined(VEKVM_SIMD_AVX2)
inline constexpr int kProduct64fcBlock = 8;
#else
inline constexpr int kProduct64fcBlock = 16;
#endif
template <bool kConj>
struct Product64fc : ComplexPairSteps<vek64fc, kProduct64fcBlock> {
#if defined(VEKVM_SIMD_AVX2)
  // One bit per element of the step with a part outside the range (the rare case).
  [[gnu::noinline, gnu::cold]] static uint32_t outsideElements(const vek64fc* x, const vek64fc* y, int n) {
    const f64x8 one = f64(0x3ff0000000000000ull);  // in range
    f64x8 x0, x1, y0, y1;
    loadStep(x, n, 4, one, x0, x1);
    loadStep(y, n, 4, one, y0, y1);
    return cplx::pairsOutsideProductRange(x0, y0) | (cplx::pairsOutsideProductRange(x1, y1) << 4);
  }
#endif
  static uint32_t compute(const vek64fc* x, const vek64fc* y, int n, Out& o) {
    const f64x8 one = f64(0x3ff0000000000000ull);  // in range; dead lanes compute exactly
#if defined(VEKVM_SIMD_AVX2)
    // Two elements at a time as (re, im) pairs: both parts' forms in one vector, no separating
    // or joining of the parts. The range test's upper words are joined as soon as the pairs are
    // loaded (the same 32 words in any order give the same answer); the element masks, needed
    // only when the test fails, are formed out of line from the inputs read again.
    f64x8 x0, x1, y0, y1;
    loadStep(x, n, 4, one, x0, x1);
    loadStep(y, n, 4, one, y0, y1);
    // upper words of 2^-459, 4.740371477504551e+153
    const bool inside = offsets_within<0x23400000, 0x5fd6a09d>(
        upper_word_offsets<0x23400000>(lo_half(x0), hi_half(x0), lo_half(y0), hi_half(y0)),
        upper_word_offsets<0x23400000>(lo_half(x1), hi_half(x1), lo_half(y1), hi_half(y1)));
    if (n == kStep) {
      // y's parts duplicated straight from memory, (d, d) as the even lanes read one part further
      // on: loads without shuffles, except for the step's last pair of elements (read from one
      // part further on, it would reach past the step).
      const double* yd = reinterpret_cast<const double*>(y);
      auto pairs = [&](int i, f64x4 xv, f64x4 yo) { return dd::productPairs<kConj>(xv, load_dup_even(yd + i), yo); };
      o.v0 = combine(pairs(0, lo_half(x0), load_dup_even(yd + 1)), pairs(4, hi_half(x0), load_dup_even(yd + 5)));
      o.v1 = combine(pairs(8, lo_half(x1), load_dup_even(yd + 9)), pairs(12, hi_half(x1), dup_odd(hi_half(y1))));
    } else {
      o.v0 = combine(dd::productPairs<kConj>(lo_half(x0), lo_half(y0)), dd::productPairs<kConj>(hi_half(x0), hi_half(y0)));
      o.v1 = combine(dd::productPairs<kConj>(lo_half(x1), lo_half(y1)), dd::productPairs<kConj>(hi_half(x1), hi_half(y1)));
    }
    // The whole step's range test first, the element masks only when it fails.
    if (inside) [[likely]] return 0;
    return outsideElements(x, y, n);
#endif
    f64x8 a, b, c, d;
    loadParts(x, n, one, a, b);
    loadParts(y, n, one, c, d);
    const mask8 out = cplx::outsideProductRange(a, b, c, d);
    f64x8 ur, wr, ui, wi;
    if constexpr (kConj) {
      dd::productSum(a, c, b, d, ur, wr);
      dd::productDifference(b, c, a, d, ui, wi);
    } else {
      dd::productDifference(a, c, b, d, ur, wr);
      dd::productSum(b, c, a, d, ui, wi);
    }
    joinPairs(ur + wr, ui + wi, o.v0, o.v1);
    return out;
  }
  [[gnu::noinline, gnu::cold]] static int special(const vek64fc* x, const vek64fc* y, vek64fc* r) {
    auto* xd = reinterpret_cast<const double*>(x);
    auto* yd = reinterpret_cast<const double*>(y);
    auto* rd = reinterpret_cast<double*>(r);
    return kConj ? mulByConjSpecial_64fc(xd, yd, rd) : mulSpecial_64fc(xd, yd, rd);
  }
};

}  // namespace mul_detail
}  // namespace vekvm
