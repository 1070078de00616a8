// The real hyperbolic tangent of 32f and 64f arrays in all six classes: no exponential and no
// division. |x| is cut into intervals (quarter binades in single, half binades in double
// precision) found by integer arithmetic on its bits; each interval has one polynomial in
// r = |x| - centre, evaluated by Horner's rule with fused operations, and the sign of x is ORed
// back, so the function is odd bit for bit. Beyond the last polynomial interval the row is 1.
// Only NaNs, infinities and the largest finite magnitudes are finished one by one.
#include "hyperbolic/tanh.h"

#include <bit>

#include "frame/frame.h"
#include "frame/kernels.h"

namespace vekvm {

#define F(b) std::bit_cast<float>(uint32_t{b})
#define D(b) std::bit_cast<double>(uint64_t{b})
#include "hyperbolic/tanh_tables.inc"
#undef F
#undef D

namespace {

// {+1, -1} by the sign bit.
alignas(8) const float signedOneTable_32f[2] = {1.0f, -1.0f};
alignas(16) const double signedOneTable_64f[2] = {1.0, -1.0};

enum class Scheme { kPlain, kCompensated };

// The interval's polynomial of degree kDeg in r, from the columns col(q) of its row (c0 at kC0,
// c[k - 1] at kC1 + k - 1, c0lo at kC0lo): Horner's rule with fused operations (kPlain), or the
// orders two and up first, c0lo joining before c1 r and c0 last in one rounding (kCompensated).
template <Scheme kScheme, int kDeg, int kC0, int kC1, int kC0lo, class V, class Col>
V intervalPolynomial(V r, const Col& col) {
  if constexpr (kScheme == Scheme::kPlain) {
    V p = col(kC1 + kDeg - 1);
    for (int k = kDeg - 1; k >= 1; --k) p = fma(p, r, col(kC1 + k - 1));
    return fma(p, r, col(kC0));
  } else {
    V s = col(kC1 + kDeg - 1);
    for (int k = kDeg - 1; k >= 2; --k) s = fma(s, r, col(kC1 + k - 1));
    V q = s * r;
    q = fma(q, r, col(kC0lo));
    q = fma(col(kC1), r, q);
    return q + col(kC0);
  }
}

// Single: Horner to degree `kDeg` (kPlain, A21 and A11), or degree 6 with c0lo (kCompensated, A24).
template <Scheme kScheme, int kDeg>
struct Tanh32 {
  using T = float;
  static constexpr int kBlock = 32;
  static constexpr float kFill = 0.0f;
  // Columns numbered as in the double kernel: centre, c0, c[0] .. c[5], c0lo.
  static constexpr int kCentre = 0, kC0 = 1, kC1 = 2, kC0lo = 8;  // kC1 + k - 1: c[k - 1]
  static constexpr int kCols = ((kScheme == Scheme::kPlain ? kC1 + kDeg : kC0lo + 1) + 3) / 4 * 4;
  static const float* column(int q) {
    const auto& tb = tanhIntervalTable_32f;
    return q == kCentre ? tb.centre : q == kC0 ? tb.c0 : q == kC0lo ? tb.c0lo : tb.c[q - kC1];
  }
  static f32x16 apply(f32x16 x, mask16& special) {
    // Row: exponent field and two leading significand bits, from the origin 0.046875, clamped.
    const i32x16 w = bits(x) & i32(0x7fe00000);
    const i32x16 i = srl<21>(min(max(w - i32(0x3d400000), i32(0)), i32(0x03e00000)));  // 1.5*2^-5
    special = cmp_gt(w, i32(0x7f000000));  // |x| >= 1.25 * 2^127, Inf and NaN
#if defined(VEKVM_SIMD_AVX2)
    // A two-register permute takes several instructions per column here: whole rows at once.
    f32x16 row[kCols];
    gather_rows<kCols, 12>(tanhRowTable_32f[0], i, row);
    auto col = [&](int q) { return row[q]; };
#else
    auto col = [&](int q) { return permute2(load(column(q)), i, load(column(q) + 16)); };
#endif
    const f32x16 a = abs(x);
    const f32x16 r = a - col(kCentre);  // exact within the row
    const f32x16 p = intervalPolynomial<kScheme, kDeg, kC0, kC1, kC0lo>(r, col);
    // p >= 0 for a >= 0; its own sign bit is cleared first because rounding down makes -0 of
    // the zero of a = +0.
    return abs(p) | sign_of(x);
  }
  static int special(const float* in, float* out) {
    const uint32_t b = std::bit_cast<uint32_t>(*in);
    *out = (b & 0x7fffffffu) > 0x7f800000u ? *in + *in : signedOneTable_32f[b >> 31];
    return StatusOk;
  }
};

template <Scheme kScheme, int kDeg>
struct Tanh64 {
  using T = double;
  static constexpr int kBlock = 32;
  static constexpr double kFill = 0.0;
  // Columns by their place in a row of tanhRowTable_64f: centre, c0, c[0] .. c[15], c0lo.
  static constexpr int kCentre = 0, kC0 = 1, kC1 = 2, kC0lo = 18;  // kC1 + k - 1: c[k - 1]
  // The columns read, in whole pairs (A50 reads 18, its last pair of columns on its own).
  static constexpr int kCols = ((kScheme == Scheme::kPlain ? kC1 + kDeg : kC0lo + 1) + 1) / 2 * 2;
  static const double* column(int q) {
    const auto& tb = tanhIntervalTable_64f;
    return q == kCentre ? tb.centre : q == kC0 ? tb.c0 : q == kC0lo ? tb.c0lo : tb.c[q - kC1];
  }
  // The row of each lane and the lanes finished apart.
  static i64x8 rowOf(f64x8 x, mask8& special) {
    // Row from the high word: exponent field and the leading significand bit, origin 0.125.
    const i64x8 w = srl<32>(bits(x)) & i64(0x7ff80000);
    const i64x8 i = srl<19>(min(max(w - i64(0x3fc00000), i64(0)), i64(0x00780000)));
    special = cmp_gt(w, i64(0x7fe00000));  // |x| >= 1.5 * 2^1023, Inf and NaN
    return i;
  }
  static f64x8 apply(f64x8 x, mask8& special) {
    const i64x8 i = rowOf(x, special);
#if defined(VEKVM_SIMD_AVX2)
    // A two-register permute takes several instructions per column here: whole rows at once.
    f64x8 row[kCols];
    gather_rows<kCols, 20>(tanhRowTable_64f[0], i, row);
    auto col = [&](int q) { return row[q]; };
#else
    auto col = [&](int q) { return permute2(load(column(q)), i, load(column(q) + 8)); };
#endif
    const f64x8 a = abs(x);
    const f64x8 r = a - col(kCentre);
    const f64x8 p = intervalPolynomial<kScheme, kDeg, kC0, kC1, kC0lo>(r, col);
    return abs(p) | sign_of(x);
  }
  static int special(const double* in, double* out) {
    const uint64_t b = std::bit_cast<uint64_t>(*in);
    *out = (b & 0x7fffffffffffffffull) > 0x7ff0000000000000ull ? *in + *in : signedOneTable_64f[b >> 63];
    return StatusOk;
  }
};

#if defined(VEKVM_SIMD_AVX2)
// A50 on AVX2: the block's vectors two by two side by side. Horner's rule of degree 16 is a chain
// of dependent fused operations, and one vector's two chains left the processor waiting on each
// step; here every step takes four chains together. Each lane sees the operations of
// Tanh64::apply on the same values, so the results are its results bit for bit; a short step
// (the tail) takes Tanh64::apply itself.
struct Tanh64A50Block {
  using P = Tanh64<Scheme::kPlain, 16>;
  using Src = double;
  using Dst = double;
  static constexpr int kBlock = 32;
  static constexpr int kStep = 32;
  static constexpr int kVectors = 4;
  // Vectors side by side: two, so that their rows stay within the stack a signal handler has
  // (four, all rows at once, were 4% faster and 4.6 KB of rows).
  static constexpr int kSide = 2;
  struct Out {
    f64x8 y[kVectors];
  };
  static uint64_t compute(const double* s, int n, Out& o) {
    uint64_t sp = 0;
    if (n < kBlock) {
      for (int k = 0; k < kVectors; ++k) {
        if (k > 0 && n <= 8 * k) break;
        mask8 m = 0;
        o.y[k] = P::apply(loadN(s + 8 * k, n - 8 * k, splat(P::kFill)), m);
        sp |= uint64_t(m) << (8 * k);
      }
      return sp;
    }
    for (int q = 0; q < kVectors; q += kSide) {
      f64x8 x[kSide], r[kSide], p[kSide];
      f64x8 row[kSide][P::kCols];
#pragma GCC unroll 4
      for (int v = 0; v < kSide; ++v) {
        x[v] = load(s + 8 * (q + v));
        mask8 m = 0;
        gather_rows<P::kCols, 20>(tanhRowTable_64f[0], P::rowOf(x[v], m), row[v]);
        sp |= uint64_t(m) << (8 * (q + v));
        r[v] = abs(x[v]) - row[v][P::kCentre];
        p[v] = row[v][P::kC1 + 15];
      }
#pragma GCC unroll 16
      for (int k = 15; k >= 1; --k) {
#pragma GCC unroll 4
        for (int v = 0; v < kSide; ++v) p[v] = fma(p[v], r[v], row[v][P::kC1 + k - 1]);
      }
#pragma GCC unroll 4
      for (int v = 0; v < kSide; ++v) o.y[q + v] = abs(fma(p[v], r[v], row[v][P::kC0])) | sign_of(x[v]);
    }
    return sp;
  }
  static void store(double* d, int n, const Out& o) {
    for (int k = 0; k < kVectors; ++k) {
      if (k > 0 && n <= 8 * k) break;
      storeN(d + 8 * k, n - 8 * k < 8 ? n - 8 * k : 8, o.y[k]);
    }
  }
  static int special(const double* in, double* out) { return P::special(in, out); }
};
using Tanh64A50 = Tanh64A50Block;
#else
using Tanh64A50 = Lanewise<Tanh64<Scheme::kPlain, 16>>;
#endif

}  // namespace

VEKVM_KERNEL(tanhKernel_32f_A21, UNARY, 32f, runUnary<Lanewise<Tanh32<Scheme::kPlain, 6>>>)
VEKVM_KERNEL(tanhKernel_32f_A24, UNARY, 32f, runUnary<Lanewise<Tanh32<Scheme::kCompensated, 6>>>)
VEKVM_KERNEL(tanhKernel_32f_A11, UNARY, 32f, runUnary<Lanewise<Tanh32<Scheme::kPlain, 3>>>)
VEKVM_KERNEL(tanhKernel_64f_A50, UNARY, 64f, runUnary<Tanh64A50>)
VEKVM_KERNEL(tanhKernel_64f_A53, UNARY, 64f, runUnary<Lanewise<Tanh64<Scheme::kCompensated, 16>>>)
VEKVM_KERNEL(tanhKernel_64f_A26, UNARY, 64f, runUnary<Lanewise<Tanh64<Scheme::kPlain, 10>>>)

}  // namespace vekvm
