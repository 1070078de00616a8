// Powx of 32f arrays: x^y with one scalar exponent y for the whole array.
// A21: single precision, ln x from the 65-row triple table as a float-float pair, its product
//      with y split exactly, e^(Phi + Plo) by the single-precision exponential scheme.
// A24: double precision, ln x from an integer reciprocal and a 513-entry table, e^P on a 1/2048
//      grid of 2^(j/2048) with one linear step, narrowed to float once.
// A11: single precision without tables: a degree-6 logarithm around 1 and a cubic exponential.
// Lanes whose base is not a positive normal float below the largest one, whose exponent is
// infinite or NaN, or whose product y ln x leaves the kernel's range go to powxSpecial_32f.
#include <bit>
#include <cstdint>

#include "explog/ln_complex.h"
#include "frame/frame.h"
#include "power/powx.h"
#include "power/powx_scheme.h"

namespace vekvm {

#define D(b) std::bit_cast<double>(uint64_t{b})
#include "power/powx_tables.inc"
#undef D

namespace {

// Shared special tests on the float patterns: the base outside 0x00800000..0x7f7ffffe, the
// exponent infinite or NaN.
inline mask16 baseOrExponentSpecial(i32x16 bx, float y) {
  // -2^-126, -1.7014116e+38
  const mask16 base = cmp_gt(bx - i32(int32_t(0x80800000u)), i32(int32_t(0xfefffffeu)));
  const bool ySpecial = (std::bit_cast<uint32_t>(y) & 0x7fffffffu) >= 0x7f800000u;
  return ySpecial ? mask16(0xffff) : base;
}

struct PowxA21 : powx_scheme::Frame<float> {
  static uint32_t compute(const float* s, float value, int n, Out& o) {
    const f32x16 x = loadN(s, n, splat(1.0f));
    const f32x16 y = splat(value);
    const i32x16 bx = bits(x);
    const f32x16 e = cvt_f32(srl<23>(bx) - i32(127));
    const f32x16 m = from_bits((bx & i32(0x7fffff)) | i32(0x3f800000));
    const i32x16 j = srl<17>((bx & i32(0x7f0000)) + i32(0x10000));
    const i32x16 j3 = j + j + j;
    const float* t = &lnTripleTable65[0][0];
    const f32x16 hi = gather(t, j3), lo = gather(t + 1, j3), r = gather(t + 2, j3);
    const f32x16 mh = from_bits(bits(m) & i32(0x7fffc000));
    const f32x16 ml = m - mh;
    const f32x16 a = r * mh - splat(1.0f);  // exact: r has 8 bits, mh 10
    const f32x16 b = r * ml;                // exact
    const f32x16 u = a + b;
    const f32x16 q = fma(fma(splat(-0.25f), u, f32(0x3eaaaaab)), u, splat(-0.5f));  // 0.33333334
    const f32x16 w = q * (u * u);
    const f32x16 H = (hi + a) + e * f32(0x3f317000);   // ln2 head 0.693115234375
    const f32x16 Lo = w + (lo + e * f32(0x3805fdf4));  // ln2 tail 3.1946183e-05
    // Between 0.9921875 and 1.015625 the small b belongs with the high part.
    const mask16 near1 = cmp_gt(bx + i32(0x407e0000), i32(0x7ffc0000));  // 3.96875
    const f32x16 H1 = select(near1, b + H, H);
    const f32x16 Lo1 = select(near1, Lo, b + Lo);
    const f32x16 L = H1 + Lo1;
    // Both splits round to nearest in every mode: a directed split leaves a low half up to a
    // whole unit of the high half (twice the nearest one), and the larger Plo pushes the
    // exponential's remainder beyond the interval its polynomial was fitted on.
    const f32x16 K = f32(0x45800800);  // 4097
    const f32x16 tL = mul_r<kNearest>(K, L), sL = add_r<kNearest>(L, tL), Lh = sub_r<kNearest>(sL, tL);
    const f32x16 Ll = (H1 - Lh) + Lo1;
    const f32x16 c = mul_r<kNearest>(K, y), yh = sub_r<kNearest>(c, sub_r<kNearest>(c, y)), yl = y - yh;
    const f32x16 Phi = Lh * yh;
    const f32x16 Plo = fma(Ll, yh, fma(Lh, yl, Ll * yl));
    // n = Phi log2 e to the nearest integer whatever the caller's mode: a directed rounding
    // would take the neighbour and leave a remainder up to ln 2 for a polynomial made for ln2/2.
    const f32x16 sh = f32(0x4b400000);  // 1.5*2^23
    const f32x16 tt = fma_r<kNearest>(Phi, f32(0x3fb8aa3b), sh);  // 1.442695
    const f32x16 nn = tt - sh;
    f32x16 rr = fnma(nn, f32(0x3f317200), Phi);  // 0.69314575
    rr = fnma(nn, f32(0x35bfbe8e), rr);          // 1.4286068e-06
    rr = rr + Plo;
    f32x16 p = fma(f32(0x3c07d9fe), rr, f32(0x3d2b8392));  // 0.0082917195, 0.041873522
    p = fma(p, rr, f32(0x3e2aacac));                       // 0.16667432
    p = fma(p, rr, f32(0x3effff34));                       // 0.49999392
    p = fma(p, rr, f32(0x3f7ffffe));                       // 0.9999999
    p = fma(p, rr, splat(1.0f));
    o.y = from_bits(bits(p) + sll<23>(bits(tt)));
    const mask16 range = cmp_gt(bits(abs(Phi)), i32(0x42819f00));  // |Phi| > 64.810546875
    return baseOrExponentSpecial(bx, value) | range;
  }
};

struct PowxA24 : powx_scheme::Frame<float> {
  // Eight lanes in double precision; returns the range mask of those lanes.
  static f64x8 half(f64x8 x, f64x8 y, mask8& range) {
    f64x8 P;
    const f64x8 z = powx_scheme::lnExp2048(x, y, powxExp2Table2048_32f, P);
    // 103.97210693359374
    range = cmp_gt(bits(abs(P)), i64(0x4059fe36ffffffffll));  // |P| >= 103.97210693359375
    return z;
  }
  static uint32_t compute(const float* s, float value, int n, Out& o) {
    const f32x16 x = loadN(s, n, splat(1.0f));
    const f64x8 y = splat(double(value));
    mask8 r0, r1;
    const f64x8 lo = half(cvt_lo_f64(x), y, r0);
    const f64x8 hi = half(cvt_hi_f64(x), y, r1);
    o.y = combine(cvt_f32(lo), cvt_f32(hi));
    return baseOrExponentSpecial(bits(x), value) | mask16(uint32_t(r0) | (uint32_t(r1) << 8));
  }
};

struct PowxA11 : powx_scheme::Frame<float> {
  static uint32_t compute(const float* s, float value, int n, Out& o) {
    const f32x16 x = loadN(s, n, splat(1.0f));
    const f32x16 y = splat(value);
    const i32x16 bx = bits(x);
    const i32x16 d = bx - i32(0x3f2aaaab);  // 0.6666667: the pattern of 2/3: m in [2/3, 4/3)
    const f32x16 e = cvt_f32(sra<23>(d));
    const f32x16 m = from_bits((d & i32(0x7fffff)) + i32(0x3f2aaaab));  // 0.6666667
    const f32x16 f = m - splat(1.0f);
    f32x16 q = fma(f32(0x3e2b350c), f, f32(0xbe424b46));  // 0.16719455, -0.18974027
    q = fma(q, f, f32(0x3e4b62c0));                       // 0.19861889
    q = fma(q, f, f32(0xbe7f0f0f));                       // -0.24908088
    q = fma(q, f, f32(0x3eaaad03));                       // 0.33335122
    q = fma(q, f, splat(-0.5f));
    const f32x16 l = fma(q * f, f, f);
    // 1.4286068e-06, 0.69314575
    const f32x16 lnx = fma(e, f32(0x35bfbe8e), l) + e * f32(0x3f317200);
    const f32x16 P = y * lnx;
    // The nearest integer to P log2 e in every mode, as in the A21 kernel.
    const f32x16 sh = f32(0x4b400000);  // 1.5*2^23
    const f32x16 t = fma_r<kNearest>(P, f32(0x3fb8aa3b), sh);  // 1.442695
    const f32x16 nn = t - sh;
    const f32x16 r = fnma(nn, f32(0x3f317218), P);  // 0.6931472
    f32x16 p = fma(f32(0x3e2963ac), r, f32(0x3f00f2d6));  // 0.16541928, 0.5037054
    p = fma(p, r, f32(0x3f8003de));                       // 1.000118
    p = fma(p, r, splat(1.0f));
    o.y = from_bits(bits(p) + sll<23>(bits(t)));
    const mask16 range = cmp_gt(bits(abs(P)), i32(0x42ae9a00));  // |P| > 87.30078125
    return baseOrExponentSpecial(bx, value) | range;
  }
};

}  // namespace

int powxKernel_32f_A21(const float* src, float value, float* dst, int len) {
  return powx_scheme::run<PowxA21>(src, value, dst, len, true);
}
int powxKernel_32f_A24(const float* src, float value, float* dst, int len) {
  return powx_scheme::run<PowxA24>(src, value, dst, len, false);
}
int powxKernel_32f_A11(const float* src, float value, float* dst, int len) {
  return powx_scheme::run<PowxA11>(src, value, dst, len, true);
}

}  // namespace vekvm
