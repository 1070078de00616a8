// Powx of 64f arrays: x^y with one scalar exponent y for the whole array.
// A50, A53: log2 x in double-double from a 1025-row reciprocal table (the significand times a
//      23-bit reciprocal of it lands near Lc, a short log2 e, so that a degree-6 polynomial in
//      v = m r - Lc finishes the logarithm), the product with y split exactly on 26-bit halves,
//      and 2^(y log2 x) on a 1/128 grid with the 128-row table of the scalar routine; A50 takes
//      the table's high part only, A53 both parts and a more careful sum.
// A26: the double-precision scheme of the 32f A24 kernel on doubles.
// Lanes whose base is not a positive normal double, whose exponent is 2^1017 or more in
// magnitude (infinities and NaNs included), or whose product leaves the vector range go to
// powxSpecial_64f, so every vector result is a normal double.
#include <bit>
#include <cstdint>

#include "frame/frame.h"
#include "power/pow.h"
#include "power/powx.h"
#include "power/powx_scheme.h"

namespace vekvm {

#define D(b) std::bit_cast<double>(uint64_t{b})
#include "power/powx_64f_tables.inc"
#undef D

namespace {

// The base outside the positive normal doubles (zeros, subnormals, negatives, infinities and
// NaNs; the largest finite double passes), or the exponent of magnitude 2^1017 or more.
inline mask8 baseOrExponentSpecial(i64x8 bx, double y) {
  const i64x8 d = bx - i64(0x0010000000000000ll);
  const mask8 base = cmp_ugt(d, i64(0x7fdfffffffffffffll));  // 8.988465674311579e+307
  const bool ySpecial = (std::bit_cast<uint64_t>(y) & 0x7fffffffffffffffull) >= 0x7f80000000000000ull;
  return ySpecial ? mask8(0xff) : base;
}

constexpr uint64_t kLc = 0x3ff7154740000000ull;  // 1.4426949024200439, log2 e cut to 23 bits
constexpr int64_t kHalves = int64_t(0xfffffffff8000000ull);  // keeps the upper 26 significant bits

template <bool kA53>
struct PowxLog2 : powx_scheme::Frame<double> {
  static uint32_t compute(const double* s, double value, int n, Out& o) {
    const f64x8 x = loadN(s, n, splat(1.0));
    const f64x8 y = splat(value);
    const i64x8 bx = bits(x);
    // The exponent, one higher from a significand of 1.49951171875 up (the rows j >= 512).
    const f64x8 k = cvt_f64(sra<52>(bx - i64(0x3fe7fe0000000000ll)));  // 0.749755859375
    const f64x8 m = from_bits((bx & i64(0x000fffffffffffffll)) | i64(0x3ff0000000000000ll));
    // The top eleven fraction bits rounded half up to ten: 0..1024.
    const i64x8 j = srl<42>((bx & i64(0x000ffe0000000000ll)) + i64(0x0000020000000000ll));
    const f64x8 rA = gather(powxLog2RcpTable1025, j);
    const i64x8 j2 = j + j;
    const f64x8 Thi = gather(&powxLog2Table1025[0][0], j2);
    const f64x8 Tlo = gather(&powxLog2Table1025[0][1], j2);
    // m rA = pr + e1 exactly; v = pr - Lc is exact (pr lies within a factor 1 + 2^-11 of Lc).
    const f64x8 mh = from_bits(bits(m) & i64(kHalves));
    const f64x8 ml = m - mh;
    const f64x8 pr = m * rA;
    const f64x8 e1 = fma(ml, rA, fma(mh, rA, -pr));
    const f64x8 v = pr - f64(kLc);
    const f64x8 a = k + Thi;  // exact
    const f64x8 s1 = a + v;
    const f64x8 s2 = s1 + e1;
    const f64x8 lo = (((s1 - s2) + e1) + ((a - s1) + v)) + Tlo;
    // w + Q - lo approximates log2(1 + w/Lc), its linear term being inside s2.
    const f64x8 w = v + e1;
    f64x8 q = fma(f64(0xbf9b4ea0e9419f52ull), w, f64(0x3fa7a334ddfc9f86ull));  // -0.026667131649815552, 0.04616704187202374
    q = fma(q, w, f64(0xbfb550472a8bb463ull));  // -0.08325619496072671
    q = fma(q, w, f64(0x3fc47fd462b3b816ull));  // 0.16015105075297303
    q = fma(q, w, f64(0xbfd62e4346694107ull));  // -0.3465736568077919
    q = fma(q, w, f64(0x3e79c3a6966457eeull));  // 9.597935033233511e-08 = log2 e / Lc - 1
    const f64x8 Q = fma(q, w, lo);
    const f64x8 L = s2 + Q;
    const f64x8 Llo = Q - (L - s2);
    // y (L + Llo) = Ph + Pl with Ph the exact product of the two upper halves.
    const f64x8 Lh = from_bits(bits(L) & i64(kHalves));
    const f64x8 Ll = L - Lh;
    const f64x8 yh = from_bits(bits(y) & i64(kHalves));
    const f64x8 yl = y - yh;
    const f64x8 Ph = yh * Lh;
    const f64x8 Pl = fma(yl, Lh, fma(yh, Ll, yl * Ll)) + y * Llo;
    // Ph to the nearest multiple of 1/128 whatever the caller's mode: a directed rounding would
    // take the neighbouring node and double the interval the exponential polynomial must cover.
    const f64x8 sh = f64(0x42c8000000000000ull);  // 1.5*2^45
    const f64x8 t = add_r<kNearest>(Ph, sh);
    const f64x8 nn = t - sh;
    const f64x8 g = Pl + (Ph - nn);
    // The low word of t is 128 n: its low 7 bits the table row, the rest the power of two.
    const i64x8 bt = bits(t);
    const i64x8 row = (bt & i64(0x7f)) + (bt & i64(0x7f));
    const f64x8 S = from_bits((sll<45>(bt) + i64(0x3ff0000000000000ll)) & i64(int64_t(0xfff0000000000000ull)));
    const f64x8 Ehi = gather(&powExp2Table128_64f[0].hi, row);
    const f64x8 d1 = f64(0x3fe62e42fefa39efull);  // 0.6931471805599453
    const f64x8 d2 = f64(0x3fcebfbdff82c58eull);  // 0.2402265069591007
    const f64x8 d3 = f64(0x3fac6b08d704a0bfull);  // 0.055504108664821576
    const f64x8 d4 = f64(0x3f83b2ab6fba4e77ull);  // 0.009618129107628477
    const f64x8 d5 = f64(0x3f55d87fe78a6731ull);  // 0.0013333558146428443
    if constexpr (!kA53) {
      // Scaled by S last, as in A53: for results below 2^-1021 the small term S Ehi g would lie
      // below the normal range, where the subnormal grid cuts its bits and flush-to-zero drops
      // it (the result then off by up to 0.27%). The same value wherever that term is normal.
      const f64x8 p = fma(fma(fma(fma(d5, g, d4), g, d3), g, d2), g, d1);
      o.y = fma(p, Ehi * g, Ehi) * S;
    } else {
      const f64x8 Elo = gather(&powExp2Table128_64f[0].lo, row);
      const f64x8 g2 = g * g, g4 = g2 * g2;
      const f64x8 A = fma(d5, g, d4) * g4;
      const f64x8 B = fma(d3, g, d2) * g2;
      const f64x8 r = ((A * Ehi + Elo) + B * Ehi) + (d1 * g) * Ehi;
      o.y = (r + Ehi) * S;
    }
    // |Ph| >= 1021.99951171875 or NaN.
    const mask8 range = cmp_gt(bits(abs(Ph)), i64(0x408feffeffffffffll));  // 1021.9995117187499
    return baseOrExponentSpecial(bx, value) | range;
  }
};

struct PowxA26 : powx_scheme::Frame<double> {
  static uint32_t compute(const double* s, double value, int n, Out& o) {
    const f64x8 x = loadN(s, n, splat(1.0));
    f64x8 P;
    o.y = powx_scheme::lnExp2048(x, splat(value), powxExp2Table2048_64f, P);
    // 708.3959960937499
    const mask8 range = cmp_gt(bits(abs(P)), i64(0x4086232affffffffll));  // |P| >= 708.39599609375
    return baseOrExponentSpecial(bits(x), value) | range;
  }
};

}  // namespace

int powxKernel_64f_A50(const double* src, double value, double* dst, int len) {
  return powx_scheme::run<PowxLog2<false>>(src, value, dst, len, true);
}
int powxKernel_64f_A53(const double* src, double value, double* dst, int len) {
  return powx_scheme::run<PowxLog2<true>>(src, value, dst, len, false);
}
int powxKernel_64f_A26(const double* src, double value, double* dst, int len) {
  return powx_scheme::run<PowxA26>(src, value, dst, len, true);
}

}  // namespace vekvm
