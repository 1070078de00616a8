// The real cosine of 64f arrays.
//
// A50 and A26 write cos x = (-1)^n sin(m pi - |x|) for the half-odd m nearest below or around
// |x|/pi and evaluate one odd polynomial (A50: m from the truncated |x|/pi, pi in three pieces,
// degree 15; A26: m from the nearest multiple of pi around pi/2 - |x|, two pieces, degree 9).
// A53 shares the pi/16 reduction and tables of the A53 sine with the cosine formula. Lanes
// beyond the fast range take, in A50 and A53, the reduction by the bits of 1/(2 pi) and the
// 512-row cosine table, in A26 the scalar routine (on AVX2 the lanes below 2^30 run its steps
// eight at a time, trig/steps_64f.h); on AVX2 the A53 and A26 kernels take those lanes of a block
// packed together (PackedCos).
#include "trig/cos_64f.h"

#include "frame/frame.h"
#include "frame/kernels.h"
#include "trig/reduce_64f.h"
#include "trig/steps_64f.h"
#include "trig/trig_special_64f.h"

namespace vekvm {
namespace {

using namespace trig64;

inline f64x8 largeCos(f64x8 x, f64x8 y, mask8 flagged) {
  if (__builtin_expect(flagged == 0, 1)) return y;
  const LargeReduced lr = trigLargeReduce_64f(x);
  return select(flagged, trigTableEval_64f(cosTable512_64f, lr), y);
}

constexpr uint64_t kTiny = 0x3e40000000000000ull;  // 2^-27: below it cos x rounds to 1
// 2^52 + 8388606: the largest t of the truncating reduction that the fast path takes.
constexpr uint64_t kA50Limit = 0x43300000007ffffeull;  // 4503599635759102.0
constexpr uint64_t kTwo23 = 0x4160000000000000ull;  // 2^23

struct CosA50 {
  using T = double;
  static constexpr int kBlock = 32;
  static f64x8 apply(f64x8 x, mask8& special) {
    const f64x8 a = abs(x);
    const ReducedOddHalfPi rp = trigReduceOddHalfPiTrunc_64f(a);
    const mask8 flagged = cmp_nle(rp.t, f64(kA50Limit));
    const f64x8 rs = rp.r ^ paritySign(rp.t);
    // -7.37280909726507e-13, 1.6048055576979365e-10
    f64x8 p = fma(f64(0xbd69f0d60811aac8ull), rp.r2, f64(0x3de60e6857a2f220ull));  // r^15, r^13
    p = fma(p, rp.r2, f64(0xbe5ae63546002231ull));  // -2.505187912674299e-08
    p = fma(p, rp.r2, f64(0x3ec71de38030fea0ull));  // 2.755731658449074e-06
    p = fma(p, rp.r2, f64(0xbf2a01a019a5b87bull));  // -0.00019841269824944275
    p = fma(p, rp.r2, f64(0x3f8111111110a4a8ull));  // 0.00833333333328519
    p = fma(p, rp.r2, f64(0xbfc55555555554a7ull));  // -0.16666666666666183
    f64x8 y = fma(p, rs * rp.r2, rs);
    y = select(cmp_lt(a, f64(kTiny)), splat(1.0), y);
    special = expAllOnes(x);
    return largeCos(x, y, flagged);
  }
  static int special(const double* in, double* out) { return trigSpecial_64f(in, out); }
};

struct CosA53 {
  using T = double;
  static constexpr int kBlock = 16;
  // The fast path (always inlined: apply compiles as the one function it was); flagged: the
  // lanes beyond its range (+-Inf and NaN among them).
  [[gnu::always_inline]] static f64x8 fast(f64x8 x, mask8& flagged) {
    flagged = cmp_nle(abs(x), f64(kTwo24));
    const ReducedPi16 rp = trigReducePi16_64f(x);
    f64x8 sj, cj, low;
    trigRow16_64f(bits(rp.t), sj, cj, low);  // the row of the low four bits
    const f64x8 cjlo = low;
    const f64x8 sjlo = from_bits(sll<32>(bits(low)));
    const f64x8 r = rp.r, r2 = rp.r2;
    // 2.755128336430562e-06, -0.00019841269332253932
    f64x8 ps = fma(f64(0x3ec71c97d22a73ddull), r2, f64(0xbf2a01a00ed01edeull));  // r^9, r^7
    ps = fma(ps, r2, f64(0x3f8111111110e99dull));  // 0.008333333333315813
    ps = fma(ps, r2, f64(0xbfc5555555555555ull));  // -0.16666666666666666
    // 2.4794947980863574e-05, -0.0013888888328985587
    f64x8 pc = fma(f64(0x3ef9ffd7d9d749bcull), r2, f64(0xbf56c16c075d73f8ull));  // r^8, r^6
    pc = fma(pc, r2, f64(0x3fa555555554e8d6ull));  // 0.04166666666647394
    pc = fma(pc, r2, f64(0xbfdffffffffffffcull));  // -0.4999999999999998
    const f64x8 H = fma(-sj, r, cj);
    const f64x8 ne = fma(r, sj, -(cj - H));
    const f64x8 D = fma(cj, r, sj);
    const f64x8 z = fma(sjlo, r, ne);
    const f64x8 v = fma(-D, rp.rlo, cjlo);
    const f64x8 lowSum = v - z;
    f64x8 q = fma(-ps, sj * r, cj * pc);
    q = fma(q, r2, lowSum);
    const f64x8 h = from_bits(sll<59>(bits(rp.t)) & i64(int64_t(kSign)));
    return (H + q) ^ h;
  }
  static f64x8 apply(f64x8 x, mask8& special) {
    mask8 flagged;
    const f64x8 y = fast(x, flagged);
    special = expAllOnes(x);
    return largeCos(x, y, flagged);
  }
#if defined(VEKVM_SIMD_AVX2)
  // For PackedCos: the flagged lanes that take longPath, those left to special, the long path.
  static mask8 served(f64x8, mask8 flagged) { return flagged; }
  static mask8 left(f64x8 x, mask8, mask8) { return expAllOnes(x); }
  static f64x8 longPath(f64x8 x) { return trigTableEval_64f(cosTable512_64f, trigLargeReduce_64f(x)); }
#endif
  static int special(const double* in, double* out) { return trigSpecial_64f(in, out); }
};

struct CosA26 {
  using T = double;
  static constexpr int kBlock = 32;
  // The fast path (always inlined: apply compiles as the one function it was); flagged: the
  // lanes beyond its range (+-Inf and NaN among them).
  [[gnu::always_inline]] static f64x8 fast(f64x8 x, mask8& flagged) {
    const f64x8 a = abs(x);
    const f64x8 halfPi = f64(kHalfPi);
    const f64x8 u = halfPi - a;
    flagged = cmp_nle(abs(u), f64(kTwo23));
    const ReducedOddHalfPi rp = trigReduceOddHalfPiNearest_64f(a, u);
    const f64x8 rs = rp.r ^ paritySign(rp.t);
    // 2.602272538419318e-06, -0.0001980808536178708
    f64x8 p = fma(f64(0x3ec5d4567512bbd5ull), rp.r2, f64(0xbf29f67d9395d587ull));  // r^9, r^7
    p = fma(p, rp.r2, f64(0x3f8110ea968a0185ull));  // 0.008333046645248707
    p = fma(p, rp.r2, f64(0xbfc55554ad3eaf1full));  // -0.16666658839437162
    const f64x8 y = fma(p, rp.r2 * rs, rs);
    return select(cmp_eq(u, halfPi), splat(1.0), y);
  }
  static f64x8 apply(f64x8 x, mask8& special) {
    f64x8 y = fast(x, special);
#if defined(VEKVM_SIMD_AVX2)
    // The flagged lanes below 2^30 run the scalar routine's steps here, all at once.
    if (special != 0) {
      const CodyWaiteInto b = codyWaiteInto<false>(x, y, special);
      y = b.y;
      special = b.left;
    }
#endif
    return y;
  }
#if defined(VEKVM_SIMD_AVX2)
  // For PackedCos: the lanes of the routine's steps in vector form, those left to the routine,
  // the steps.
  static mask8 served(f64x8 x, mask8 flagged) { return codyWaite5Lanes(x, flagged); }
  static mask8 left(f64x8, mask8 flagged, mask8 served) { return mask8(flagged & ~served); }
  static f64x8 longPath(f64x8 x) {
    f64x8 s, c;
    codyWaiteSinCos<false, true>(x, s, c);
    return c;
  }
#endif
  static int special(const double* in, double* out) { return cosSpecial_64f_A26(in, out); }
};

#if defined(VEKVM_SIMD_AVX2)
// A53 and A26 on AVX2: a block (16 or 32 elements) in one step. In the benchmark's range a third
// (A53) or two thirds (A26) of the lanes lie beyond the fast range, so nearly every vector of 8
// holds a flagged lane and ran the long path (the reduction by the bits of 1/(2 pi) in A53, the
// routine's steps in A26) on all 8 of its lanes. Here the flagged lanes of the block are packed
// together and the long path runs on as few vectors as they fill; the fast path still runs on
// every lane. Each lane takes the operations of P::apply on the same value, so every result is
// its result bit for bit. Only the flags differ, of the long path on the lanes whose results
// apply throws away; as a call leaves the caller no flag but inexact (FpEnvironmentGuard), the
// packed form waits until the call's flags can no longer be seen. The tail takes P::apply too.
template <class P>
struct PackedCos {
  using Src = double;
  using Dst = double;
  // The blocks of apply's kernel, so that the same elements go to the one-at-a-time tail (whose
  // unused lanes raise flags of their own).
  static constexpr int kBlock = P::kBlock;
  static constexpr int kStep = kBlock;
  static constexpr int kVectors = kBlock / 8;
  struct Out {
    f64x8 y[kVectors];
  };
  static uint32_t compute(const double* s, int n, Out& o) {
    uint32_t special = 0;
    if (n < kBlock || !flags_unseen()) {
      for (int j = 0; 8 * j < n; ++j) {
        mask8 sp = 0;
        o.y[j] = P::apply(loadN(s + 8 * j, n - 8 * j, splat(1.0)), sp);
        special |= uint32_t(sp) << (8 * j);
      }
      return special;
    }
    // The flagged lanes' arguments and results, each followed by a vector of defined lanes.
    alignas(32) double xl[kBlock + 8], yl[kBlock + 8];
    mask8 flagged[kVectors], served[kVectors];
    int nl = 0;
    for (int j = 0; j < kVectors; ++j) {
      const f64x8 x = load(s + 8 * j);
      o.y[j] = P::fast(x, flagged[j]);
      served[j] = P::served(x, flagged[j]);
      special |= uint32_t(P::left(x, flagged[j], served[j])) << (8 * j);
      nl += pack_store(xl + nl, flagged[j], x);
    }
    vekvm::store(xl + nl, splat(1.0));
    int k = 0;
    for (; k < nl; k += 8) vekvm::store(yl + k, P::longPath(load(xl + k)));
    vekvm::store(yl + k, splat(0.0));
    for (int j = 0, p = 0; j < kVectors; ++j) {
      o.y[j] = select(served[j], spread_load(yl + p, flagged[j], o.y[j]), o.y[j]);
      p += popcount(flagged[j]);
    }
    return special;
  }
  static void store(double* d, int n, const Out& o) {
    for (int j = 0; 8 * j < n; ++j) storeN(d + 8 * j, n - 8 * j, o.y[j]);
  }
  static int special(const double* in, double* out) { return P::special(in, out); }
};
template <class P>
using CosKernel = PackedCos<P>;
#else
template <class P>
using CosKernel = Lanewise<P>;
#endif

}  // namespace

VEKVM_KERNEL(cosKernel_64f_A50, UNARY, 64f, runUnary<Lanewise<CosA50>>)
VEKVM_KERNEL(cosKernel_64f_A53, UNARY, 64f, runUnary<CosKernel<CosA53>>)
VEKVM_KERNEL(cosKernel_64f_A26, UNARY, 64f, runUnary<CosKernel<CosA26>>)

}  // namespace vekvm
