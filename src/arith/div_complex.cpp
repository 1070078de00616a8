// Complex Div: x / y with x = a + ib, y = c + id,
//   re = (a c + b d) / (c^2 + d^2),  im = (b c - a d) / (c^2 + d^2).
// 32fc A21/A24: double precision from the widened parts (no finite element can overflow or
// underflow there) with the normalised reciprocal of the denominator, narrowed once; an element
// whose narrowed result has an infinite or NaN part is finished by divSpecial_32fc.
// 64fc A50/A53: double-double numerators and denominator for elements whose parts all lie in a
// range where every product and the reciprocal stay normal; every other element goes to
// divSpecial_64fc, which handles zeros, infinities and NaNs and separates exponents from
// significands for finite quotients of any size.
// 32fc A11 and 64fc A26: the plain formula with the reciprocal approximation, no checks.
// Division by a complex zero gives the limits below and reports nothing.
#include "arith/div_complex.h"

#include "arith/complex_special.h"
#include "arith/double_double.h"
#include "arith/quotient.h"
#include "frame/frame.h"
#include "frame/kernels.h"

namespace vekvm {
namespace {

using cplx::isInf;

// ---- the scaled quotient of divSpecial_64fc -------------------------------------------------------
// One result part from its numerator N_hi + N_lo (significand, |N_hi| in [1, 2), exponent
// numExp) and the reciprocal Ln + cL (|Ln| in [1, 2)) of the scaled denominator, whose
// exponents together are recExp: the product formed with a split of Ln N_hi, the exponent put
// back last.
inline double quotientPart(double nhi, double nlo, int numExp, double ln, double cl, int recExp,
                           bool& overflow) {
  if (nhi == 0) return ln * nhi;
  const double x = ln * nhi;
  const double big = x * dd::splitter<double>();
  const double xh = (x - big) + big;
  const double y = dd::fmaOp(ln, nlo, cl * nhi);
  const double xl = dd::fmaOp(ln, nhi, -xh);
  const double t = y + xl;
  const double z = xh + t;
  const int ez = cplx::exponentOf(z);
  const double s = cplx::pow2(-ez);
  return cplx::rebuildPart(z * s, xh * s, t * s, numExp + recExp + ez, overflow);
}

// Significand and exponent, a zero kept as a signed zero with exponent 0.
inline void splitOrZero(double v, double& m, int& e) {
  if (v == 0) {
    m = v;
    e = 0;
  } else {
    cplx::splitExponent(v, m, e);
  }
}

// The numerator normalised: both words by 2^-EN, EN the exponent of the high word.
inline void normalise(double& hi, double& lo, int& e) {
  if (hi == 0) return;
  const int en = cplx::exponentOf(hi);
  const double s = cplx::pow2(-en);
  hi = hi * s;
  lo = lo * s;
  e = e + en;
}

inline int finiteQuotient64fc(double a, double b, double c, double d, double& re, double& im) {
  if ((c == 0) != (d == 0)) {
    // A real or an imaginary divisor: component division.
    if (d == 0) {
      re = a != 0 ? a / c : a * c + b * d;
      im = b != 0 ? b / c : b * c - a * d;
    } else {
      re = b != 0 ? b / d : a * c + b * d;
      im = a != 0 ? a / (-d) : b * c - a * d;
    }
    return (isInf(re) || isInf(im)) ? StatusOverflow : StatusOk;
  }
  if (a == 0 && b == 0) {
    re = a * c + b * d;
    im = b * c - a * d;
    return StatusOk;
  }
  double ma, mb, mc, md;
  int ea, eb, ec, ed;
  splitOrZero(a, ma, ea);
  splitOrZero(b, mb, eb);
  cplx::splitExponent(c, mc, ec);
  cplx::splitExponent(d, md, ed);
  // The denominator: a square more than 79 binades below the other is dropped.
  double dhi, dlo;
  int f;
  if (2 * ec > 2 * ed + 79) {
    dd::sumOfSquares(mc, 0.0, dhi, dlo);
    f = ec;
  } else if (2 * ed > 2 * ec + 79) {
    dd::sumOfSquares(md, 0.0, dhi, dlo);
    f = ed;
  } else {
    dd::sumOfSquares(mc, md * cplx::pow2(ed - ec), dhi, dlo);
    f = ec;
  }
  const double l = 1.0 / dhi;
  const double e = dd::fmaOp(-l, dlo, dd::fmaOp(-l, dhi, 1.0));
  const int el = cplx::exponentOf(l);
  const double sl = cplx::pow2(-el);
  const double ln = l * sl, cl = (l * e) * sl;
  // Real numerator a c + b d, imaginary numerator b c - a d, each from the products that can
  // reach its rounding.
  double rhi, rlo, ihi, ilo;
  int er, ei;
  const int eac = ea + ec, ebd = eb + ed, ebc = eb + ec, ead = ea + ed;
  if (b == 0 || (eac > ebd + 79 && a != 0)) {
    dd::numeratorSum(ma, mc, 0.0, 0.0, rhi, rlo);
    er = eac;
  } else if (a == 0 || eac + 79 < ebd) {
    dd::numeratorSum(0.0, 0.0, mb, md, rhi, rlo);
    er = ebd;
  } else {
    dd::numeratorSum(ma, mc, mb, md * cplx::pow2(ebd - eac), rhi, rlo);
    er = eac;
  }
  if (a == 0 || (ebc > ead + 79 && b != 0)) {
    dd::numeratorDifference(mb, mc, 0.0, 0.0, ihi, ilo);
    ei = ebc;
  } else if (b == 0 || ead > ebc + 79) {
    dd::numeratorDifference(0.0, 0.0, ma, md, ihi, ilo);
    ei = ead;
  } else {
    dd::numeratorDifference(mb, mc, ma, md * cplx::pow2(ead - ebc), ihi, ilo);
    ei = ebc;
  }
  normalise(rhi, rlo, er);
  normalise(ihi, ilo, ei);
  bool overflow = false;
  re = quotientPart(rhi, rlo, er, ln, cl, el - 2 * f, overflow);
  im = quotientPart(ihi, ilo, ei, ln, cl, el - 2 * f, overflow);
  return overflow ? StatusOverflow : StatusOk;
}

// ---- vector kernels -------------------------------------------------------------------------------
#if defined(VEKVM_SIMD_AVX2)
// On AVX2 one step is the whole block (four vectors of interleaved pairs per array), so that the
// frame keeps the block's results in registers instead of passing two steps through the block's
// array.
template <class C, class V, int kBlockElements>
struct WholeBlockSteps {
  using Src = C;
  using Dst = C;
  static constexpr int kBlock = kBlockElements;
  static constexpr int kStep = kBlockElements;
  static constexpr int kHalf = kBlockElements / 2;
  struct Out {
    V v0, v1, v2, v3;
  };
  static void store(C* d, int n, const Out& o) {
    storeStep(d, n, kHalf / 2, o.v0, o.v1);
    if (n > kHalf) storeStep(d + kHalf, n - kHalf, kHalf / 2, o.v2, o.v3);
  }
};
#endif

// 32fc, 16 elements per step (the whole block of 32 on AVX2), parts separated and widened.
#if defined(VEKVM_SIMD_AVX2)
using Quotient32fcSteps = WholeBlockSteps<vek32fc, f32x16, 32>;
#else
using Quotient32fcSteps = ComplexPairSteps<vek32fc, 32>;
#endif

struct Quotient32fc : Quotient32fcSteps {
  static void half(f64x8 a, f64x8 b, f64x8 c, f64x8 d, f32x8& re, f32x8& im) {
    const f64x8 nre = fma(c, a, b * d);
    const f64x8 nim = fma(b, c, -(a * d));
    const f64x8 inv = normalisedReciprocal(fma(c, c, d * d));
    re = cvt_f32(nre * inv);
    im = cvt_f32(nim * inv);
  }
#if defined(VEKVM_SIMD_AVX2)
  // Four elements from their pairs widened (xd = a0 b0 a1 b1 a2 b2 a3 b3, yd the same of y),
  // parts separated by in-lane interleaves (element order 0, 2, 1, 3, undone by the
  // interleaves of the results): the operations of half() with the reciprocal as the IEEE
  // division, which is the normalised reciprocal wherever c^2 + d^2 is a finite nonzero number
  // (it lies in [2^-298, 2^257) for finite parts); a zero, infinite or NaN denominator belongs to
  // an element that is special (its quotient has an Inf or NaN part in either form), and
  // neither form raises inexact for it.
  // The operations up to the two products by the reciprocal (front, the reciprocal first) and
  // those after (back). A full block runs the fronts of its eight groups kAhead groups ahead of
  // the backs, so that each division starts well before its quotient is needed and the
  // conversions and interleaves of the neighbouring groups fill its latency: the same
  // operations on the same values in another order (the flags are the same set), 4-12% faster
  // than one group after another (two to four groups ahead measure alike).
  static constexpr int kAhead = 3;
  struct Front {
    f64x4 nre, nim, inv;
  };
  static Front front(f64x8 xd, f64x8 yd) {
    const f64x4 a = unpack_lo(lo_half(xd), hi_half(xd)), b = unpack_hi(lo_half(xd), hi_half(xd));
    const f64x4 c = unpack_lo(lo_half(yd), hi_half(yd)), d = unpack_hi(lo_half(yd), hi_half(yd));
    Front g;
    g.inv = f64x4c(0x3ff0000000000000ull) / fma(c, c, d * d);  // 1.0
    g.nre = fma(c, a, b * d);
    g.nim = fms(b, c, a * d);
    return g;
  }
  static f32x8 back(const Front& g) {
    const f64x4 re = g.nre * g.inv, im = g.nim * g.inv;
    return cvt_f32(combine(unpack_lo(re, im), unpack_hi(re, im)));
  }
  static f32x8 four(f64x8 xd, f64x8 yd) { return back(front(xd, yd)); }
  // Four elements read from memory four floats per widening conversion (group k of a block).
  static Front frontAt(const float* x, const float* y, int k) {
    return front(load_f64(x + 8 * k), load_f64(y + 8 * k));
  }
  // Sixteen elements as two vectors of pairs (from registers).
  static void sixteen(f32x16 x0, f32x16 x1, f32x16 y0, f32x16 y1, f32x16& v0, f32x16& v1) {
    v0 = combine(four(cvt_lo_f64(x0), cvt_lo_f64(y0)), four(cvt_hi_f64(x0), cvt_hi_f64(y0)));
    v1 = combine(four(cvt_lo_f64(x1), cvt_lo_f64(y1)), four(cvt_hi_f64(x1), cvt_hi_f64(y1)));
  }
  static uint32_t specialPairs(f32x16 v0, f32x16 v1) {
    return pairsToElements(is_inf_or_nan(v0)) | (pairsToElements(is_inf_or_nan(v1)) << 8);
  }
  // The first n elements (1 to 16) of sixteen.
  static uint32_t part(const vek32fc* x, const vek32fc* y, int n, f32x16& v0, f32x16& v1) {
    const f32x16 one = f32(0x3f800000u);  // dead lanes divide 1 + i by 1 + i, exactly
    f32x16 x0, x1, y0, y1;
    loadStep(x, n, 8, one, x0, x1);
    loadStep(y, n, 8, one, y0, y1);
    sixteen(x0, x1, y0, y1, v0, v1);
    return specialPairs(v0, v1);
  }
  static uint32_t computeTail(const vek32fc* x, const vek32fc* y, Out& o) {
    return part(x, y, 1, o.v0, o.v1);
  }
#endif
  static uint32_t compute(const vek32fc* x, const vek32fc* y, int n, Out& o) {
    const f32x16 one = f32(0x3f800000u);  // dead lanes divide 1 + i by 1 + i, exactly
#if defined(VEKVM_SIMD_AVX2)
    if (n == kStep) [[likely]] {
      const float* xf = reinterpret_cast<const float*>(x);
      const float* yf = reinterpret_cast<const float*>(y);
      Front g[8];
      f32x8 r[8];
#pragma GCC unroll 8
      for (int j = 0; j < kAhead; ++j) g[j] = frontAt(xf, yf, j);
#pragma GCC unroll 8
      for (int j = 0; j < 8; ++j) {
        if (j + kAhead < 8) g[j + kAhead] = frontAt(xf, yf, j + kAhead);
        r[j] = back(g[j]);
      }
      o.v0 = combine(r[0], r[1]);
      o.v1 = combine(r[2], r[3]);
      o.v2 = combine(r[4], r[5]);
      o.v3 = combine(r[6], r[7]);
      if (!any_inf_or_nan(o.v0, o.v1) && !any_inf_or_nan(o.v2, o.v3)) [[likely]] return 0;
      return specialPairs(o.v0, o.v1) | (specialPairs(o.v2, o.v3) << 16);
    }
    uint32_t m = part(x, y, n < 16 ? n : 16, o.v0, o.v1);
    if (n > 16) m |= part(x + 16, y + 16, n - 16, o.v2, o.v3) << 16;
    return m;
#endif
    f32x16 a, b, c, d;
    loadParts(x, n, one, a, b);
    loadParts(y, n, one, c, d);
    f32x8 rl, il, rh, ih;
    half(cvt_lo_f64(a), cvt_lo_f64(b), cvt_lo_f64(c), cvt_lo_f64(d), rl, il);
    half(cvt_hi_f64(a), cvt_hi_f64(b), cvt_hi_f64(c), cvt_hi_f64(d), rh, ih);
    const f32x16 re = combine(rl, rh), im = combine(il, ih);
    joinPairs(re, im, o.v0, o.v1);
    return uint32_t(is_inf_or_nan(re) | is_inf_or_nan(im));
  }
  static int special(const vek32fc* x, const vek32fc* y, vek32fc* r) {
    return divSpecial_32fc(reinterpret_cast<const float*>(x), reinterpret_cast<const float*>(y),
                           reinterpret_cast<float*>(r));
  }
};

// 64fc: range test, double-double denominator, its reciprocal with a correction, double-double
// numerators. 8 elements per step; on AVX2 a block is one step of 8, so that no block's results
// wait in registers or on the stack beside the forms of a second step.
#if defined(VEKVM_SIMD_AVX2)
using Quotient64fcSteps = ComplexPairSteps<vek64fc, 8>;
#else
using Quotient64fcSteps = ComplexPairSteps<vek64fc, 16>;
#endif

struct Quotient64fc : Quotient64fcSteps {
#if defined(VEKVM_SIMD_AVX2)
  // Four elements at a time: parts separated by in-lane interleaves (element order 0, 2, 1, 3,
  // undone by the interleaves of the results), the two groups of eight elements' denominators
  // joined for the reciprocal, the range test on the pairs as loaded, eight elements at a time
  // as in the other backends. The same operations on the same values.
  struct Parts {
    f64x4 a, b, c, d, dhi, dlo;
  };
  static Parts parts(f64x8 xv, f64x8 yv) {
    Parts p;
    p.a = unpack_lo(lo_half(xv), hi_half(xv));
    p.b = unpack_hi(lo_half(xv), hi_half(xv));
    p.c = unpack_lo(lo_half(yv), hi_half(yv));
    p.d = unpack_hi(lo_half(yv), hi_half(yv));
    dd::sumOfSquares(p.c, p.d, p.dhi, p.dlo);
    return p;
  }
  // Each fused step takes first the operand that dies there (the instruction overwrites it), so
  // that yr needs no register copies; the products are the same.
  static f64x8 quotients(const Parts& p, f64x4 yr) {
    const f64x4 one = f64x4c(0x3ff0000000000000ull);  // 1.0
    const f64x4 e1 = fnma(p.dhi, yr, one);
    const f64x4 e = fnma(p.dlo, yr, e1);
    const f64x4 yc = e * yr;  // 1 / (dhi + dlo) ~ yr + yc
    f64x4 rhi, rlo, ihi, ilo;
    dd::numeratorSum(p.a, p.c, p.b, p.d, rhi, rlo);
    dd::numeratorDifference(p.b, p.c, p.a, p.d, ihi, ilo);
    const f64x4 re = fma(rhi, yr, fma(rlo, yr, rhi * yc));
    const f64x4 im = fma(ihi, yr, fma(ilo, yr, ihi * yc));
    return combine(unpack_lo(re, im), unpack_hi(re, im));
  }
  // Eight elements with every part in range: c^2 + d^2 then lies in [2^-918, 2^944), inside
  // the exponents where the reciprocal is the IEEE division.
  static void inside(f64x8 x0, f64x8 y0, f64x8 x1, f64x8 y1, f64x8& v0, f64x8& v1) {
    const Parts p0 = parts(x0, y0), p1 = parts(x1, y1);
    const f64x8 yr = f64(0x3ff0000000000000ull) / combine(p0.dhi, p1.dhi);  // 1.0
    v0 = quotients(p0, lo_half(yr));
    v1 = quotients(p1, hi_half(yr));
  }
  // The first n elements (1 to 8) of eight, any parts: the reciprocal's own test where the
  // range test fails.
  static uint32_t eight(const vek64fc* x, const vek64fc* y, int n, f64x8& v0, f64x8& v1) {
    const f64x8 one = f64(0x3ff0000000000000ull);  // in range; dead lanes compute exactly
    f64x8 x0, x1, y0, y1;
    loadStep(x, n, 4, one, x0, x1);
    loadStep(y, n, 4, one, y0, y1);
    if (cplx::pairsInsideQuotientRange(x0, y0, x1, y1)) {
      inside(x0, y0, x1, y1, v0, v1);
      return 0;
    }
    const Parts p0 = parts(x0, y0), p1 = parts(x1, y1);
    const f64x8 yr = reciprocal(combine(p0.dhi, p1.dhi));
    v0 = quotients(p0, lo_half(yr));
    v1 = quotients(p1, hi_half(yr));
    return cplx::pairsOutsideQuotientRange(x0, y0) | (cplx::pairsOutsideQuotientRange(x1, y1) << 4);
  }
  // A block with a part out of range (or a tail), kept out of line and reading its elements
  // again, so that the loaded vectors need not stay live beside the forms of the ordinary block.
  [[gnu::noinline]] static uint32_t outsideBlock(const vek64fc* x, const vek64fc* y, int n, Out& o) {
    return eight(x, y, n, o.v0, o.v1);
  }
  static uint32_t computeTail(const vek64fc* x, const vek64fc* y, Out& o) {
    return eight(x, y, 1, o.v0, o.v1);
  }
#endif
  static uint32_t compute(const vek64fc* x, const vek64fc* y, int n, Out& o) {
    const f64x8 one = f64(0x3ff0000000000000ull);  // in range; dead lanes compute exactly
#if defined(VEKVM_SIMD_AVX2)
    if (n == kStep) [[likely]] {
      const f64x8 x0 = loadN(x, 4, one), x1 = loadN(x + 4, 4, one);
      const f64x8 y0 = loadN(y, 4, one), y1 = loadN(y + 4, 4, one);
      if (cplx::pairsInsideQuotientRange(x0, y0, x1, y1)) [[likely]] {
        inside(x0, y0, x1, y1, o.v0, o.v1);
        return 0;
      }
    }
    return outsideBlock(x, y, n, o);
#else
    f64x8 a, b, c, d;
    loadParts(x, n, one, a, b);
    loadParts(y, n, one, c, d);
    const mask8 out = cplx::outsideQuotientRange(a, b, c, d);
    f64x8 dhi, dlo;
    dd::sumOfSquares(c, d, dhi, dlo);
    const f64x8 yr = normalisedReciprocal(dhi);
    const f64x8 e1 = fnma(yr, dhi, one);
    const f64x8 e = fnma(yr, dlo, e1);
    const f64x8 yc = e * yr;  // 1 / (dhi + dlo) ~ yr + yc
    f64x8 rhi, rlo, ihi, ilo;
    dd::numeratorSum(a, c, b, d, rhi, rlo);
    dd::numeratorDifference(b, c, a, d, ihi, ilo);
    const f64x8 re = fma(yr, rhi, fma(yr, rlo, rhi * yc));
    const f64x8 im = fma(yr, ihi, fma(yr, ilo, ihi * yc));
    joinPairs(re, im, o.v0, o.v1);
    return out;
#endif
  }
  static int special(const vek64fc* x, const vek64fc* y, vek64fc* r) {
    return divSpecial_64fc(reinterpret_cast<const double*>(x), reinterpret_cast<const double*>(y),
                           reinterpret_cast<double*>(r));
  }
};

// 32fc A11 on interleaved pairs: re = fma(d, b, a c), im = fma(c, b, -(a d)),
// den = d d + c c, each part times rcp(den). Blocks, whole vectors, one last masked vector.
struct PlainQuotient32fc {
  using Src = vek32fc;
  using Dst = vek32fc;
  static constexpr int kBlock = 32;
  static constexpr int kStep = 8;
  static constexpr TailForm kTail = TailForm::kMaskedGroups;
  struct Out {
    f32x16 y;
  };
  static uint32_t compute(const vek32fc* xs, const vek32fc* ys, int n, Out& o) {
    const f32x16 one = f32(0x3f800000u);
    const f32x16 x = loadN(xs, n, one), y = loadN(ys, n, one);
    const f32x16 t = dup_even(x) * y;                           // (a c, a d)
    const f32x16 addend = select(mask16(0xaaaa), -t, t);        // (a c, -(a d))
    const f32x16 num = fma(swap_pairs(y), dup_odd(x), addend);  // (d b + a c, c b - a d)
    const f32x16 sq = y * y;                                    // (c c, d d)
    const f32x16 den = swap_pairs(sq) + sq;                     // d d + c c in both lanes
    o.y = num * rcp28(den);
    return 0;
  }
  static void store(vek32fc* d, int n, const Out& o) { storeN(d, n, o.y); }
};

// 64fc A26 on interleaved pairs: den = fma(c, c, d d), re = rcp(den) fma(c, a, b d),
// im = rcp(den) fma(c, b, -(a d)). Blocks of 16, then single elements through the same code.
struct PlainQuotient64fc {
  using Src = vek64fc;
  using Dst = vek64fc;
  static constexpr int kBlock = 16;
  static constexpr int kStep = 4;
  struct Out {
    f64x8 y;
  };
  static uint32_t compute(const vek64fc* xs, const vek64fc* ys, int n, Out& o) {
    const f64x8 one = f64(0x3ff0000000000000ull);
    const f64x8 x = loadN(xs, n, one), y = loadN(ys, n, one);
    const f64x8 den = dup_even(fma(y, y, swap_pairs(y * y)));  // fma(c, c, d d)
    const f64x8 t = swap_pairs(x) * dup_odd(y);                // (b d, a d)
    const f64x8 addend = select(mask8(0xaa), -t, t);           // (b d, -(a d))
    o.y = rcp28(den) * fma(dup_even(y), x, addend);           // (c a + b d, c b - a d)
    return 0;
  }
  static void store(vek64fc* d, int n, const Out& o) { storeN(d, n, o.y); }
};

}  // namespace

int divSpecial_32fc(const float* x, const float* y, float* result) {
  const float a = x[0], b = x[1], c = y[0], d = y[1];
  if (cplx::quotientOfSpecials(a, b, c, d, result[0], result[1])) return StatusOk;
  // Finite, c and d not both zero: the kernel sends such an element only when its quotient
  // overflowed single precision; the products are exact in double, each sum and quotient is
  // rounded once, then narrowed.
  const double A = a, B = b, C = c, D = d;
  const double den = C * C + D * D;
  result[0] = float((A * C + B * D) / den);
  result[1] = float((C * B - A * D) / den);
  return (isInf(result[0]) || isInf(result[1])) ? StatusOverflow : StatusOk;
}

int divSpecial_64fc(const double* x, const double* y, double* result) {
  // Multiplying by 1.0 quiets a signalling NaN and applies the caller's denormals-are-zero.
  const double one = opaque(1.0);
  const double a = x[0] * one, b = x[1] * one, c = y[0] * one, d = y[1] * one;
  if (cplx::quotientOfSpecials(a, b, c, d, result[0], result[1])) return StatusOk;
  return finiteQuotient64fc(a, b, c, d, result[0], result[1]);
}

VEKVM_KERNEL(divKernel_32fc_A21, BINARY, 32fc, runBinary<Quotient32fc>)
VEKVM_FLATTEN_ON_AVX2 VEKVM_KERNEL(divKernel_64fc_A50, BINARY, 64fc, runBinary<Quotient64fc>)
VEKVM_KERNEL(divKernel_32fc_A11, BINARY, 32fc, runBinary<PlainQuotient32fc>)
VEKVM_KERNEL(divKernel_64fc_A26, BINARY, 64fc, runBinary<PlainQuotient64fc>)

}  // namespace vekvm
