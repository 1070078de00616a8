// The joint sine and cosine of 64f arrays, and cos x + i sin x of 64f arrays into 64fc: one core
// per class computes both numbers of every element; the two families differ only in how they
// store them and in the status of an infinite element.
//
// A50 and A26: |x| = k pi + r with k the nearest integer to |x|/pi; the sine is
// sign(x) (-1)^k P(r) and the cosine P of the remainder from the half-odd multiple k +- 1/2 on
// the side of r (reduced again from |x|), so both arguments stay within pi/2 and one odd
// polynomial P serves both (degree 15 with pi in three pieces in A50, degree 9 with two in A26).
// A53: x - k pi/16 to double-double and the row of k mod 16 from register tables, one reduction
// and one table read for both, with the steps of the A53 sine and cosine kernels (its results
// are theirs bit for bit). Beyond the fast range A50 and A53 reduce |x| by the bits of 1/(2 pi)
// and evaluate the 512-row sine and cosine tables at the same remainder; A26 sends those lanes
// to the scalar steps (on AVX2 those below 2^30 run them eight at a time, trig/steps_64f.h).
// On AVX2 the flagged lanes of a block of 32 take their path packed together (sinCos32).
#include "trig/sincos_64f.h"

#include <bit>

#include "explog/sincos_scalar_impl.h"
#include "frame/frame.h"
#include "frame/kernels.h"
#include "platform/barrier.h"
#include "trig/reduce_64f.h"
#include "trig/steps_64f.h"

namespace vekvm {
namespace {

using namespace trig64;

enum class Cls { kA50, kA53, kA26 };

struct SinCos8 {
  f64x8 s, c;
};

constexpr uint64_t kTwo23 = 0x4160000000000000ull;  // 2^23: the A50 and A26 fast range
constexpr uint64_t kHalfBits = 0x3fe0000000000000ull;  // 0.5

template <Cls C>
inline f64x8 poly(f64x8 v) {
  const f64x8 z = v * v;
  f64x8 p;
  if constexpr (C == Cls::kA50) {
    p = fma(f64(0xbd69f0d60811aac8ull), z, f64(0x3de60e6857a2f220ull));  // -7.37280909726507e-13, 1.6048055576979365e-10
    p = fma(p, z, f64(0xbe5ae63546002231ull));  // -2.505187912674299e-08
    p = fma(p, z, f64(0x3ec71de38030fea0ull));  // 2.755731658449074e-06
    p = fma(p, z, f64(0xbf2a01a019a5b86dull));  // -0.00019841269824944237
    p = fma(p, z, f64(0x3f8111111110a4a6ull));  // 0.008333333333285186
    p = fma(p, z, f64(0xbfc55555555554a7ull));  // -0.16666666666666183
  } else {
    p = fma(f64(0x3ec5d4567512bbd5ull), z, f64(0xbf29f67d9395d587ull));  // 2.602272538419318e-06, -0.0001980808536178708
    p = fma(p, z, f64(0x3f8110ea968a0185ull));  // 0.008333046645248707
    p = fma(p, z, f64(0xbfc55554ad3eaf1full));  // -0.16666658839437162
  }
  const f64x8 q = p * z;
  return fma(q, v, v);
}

// A50 and A26: the reduction by pi of |x| serving both results.
template <Cls C>
inline SinCos8 byPi(f64x8 x) {
  const f64x8 a = abs(x);
  const f64x8 shift = f64(kShift);
  // Nearest whatever the caller's mode: a neighbouring k would leave both remainders beyond
  // the range the polynomial is fitted to.
  const f64x8 t = fma_r<kNearest>(a, f64(kInvPi), shift);
  const f64x8 k = t - shift;
  const f64x8 par = paritySign(t);
  f64x8 r2 = fma(-k, f64(kPi1), a);
  r2 = fma(-f64(kPi2), k, r2);
  const f64x8 sr2 = sign_of(r2);
  const f64x8 kc = (f64(kHalfBits) | sr2) + k;  // k + 1/2 or k - 1/2, exact
  f64x8 rc = fma(-kc, f64(kPi1), a);
  rc = fma(-f64(kPi2), kc, rc);
  f64x8 rs = r2;
  if constexpr (C == Cls::kA50) {
    rc = fma(-kc, f64(kPi3), rc);
    rs = fma(-k, f64(kPi3), r2);
  }
  SinCos8 o;
  o.s = poly<C>(rs) ^ par ^ sign_of(x);
  o.c = poly<C>(rc) ^ par ^ sr2 ^ f64(kSign);
  const mask8 zero = cmp_eq(x, splat(0.0));
  o.c = select(zero, splat(1.0), o.c);
  // sin(+-0) = +-0 in every mode: rounding towards -Inf makes the remainder of +0 a -0.
  o.s = select(zero, x, o.s);
  return o;
}

// A53: the steps of the A53 sine and cosine kernels on one reduction and one table read.
inline SinCos8 byPi16(f64x8 x) {
  const ReducedPi16 rp = trigReducePi16_64f(x);
  f64x8 sj, cj, low;
  trigRow16_64f(bits(rp.t), sj, cj, low);  // the row of the low four bits
  const f64x8 cjlo = low;
  const f64x8 sjlo = from_bits(sll<32>(bits(low)));
  const f64x8 r = rp.r, r2 = rp.r2;
  f64x8 ps = fma(f64(0x3ec71c97d22a73ddull), r2, f64(0xbf2a01a00ed01edeull));  // 2.755128336430562e-06, -0.00019841269332253932
  ps = fma(ps, r2, f64(0x3f8111111110e99dull));  // 0.008333333333315813
  ps = fma(ps, r2, f64(0xbfc5555555555555ull));  // -0.16666666666666666
  f64x8 pc = fma(f64(0x3ef9ffd7d9d749bcull), r2, f64(0xbf56c16c075d73f8ull));  // 2.4794947980863574e-05, -0.0013888888328985587
  pc = fma(pc, r2, f64(0x3fa555555554e8d6ull));  // 0.04166666666647394
  pc = fma(pc, r2, f64(0xbfdffffffffffffcull));  // -0.4999999999999998
  // sj + cj r and cj - sj r, each with its rounding error.
  const f64x8 Hs = fma(cj, r, sj);
  const f64x8 es = fma(r, cj, -(Hs - sj));
  const f64x8 Hc = fma(-sj, r, cj);
  const f64x8 nec = fma(r, sj, -(cj - Hc));
  const f64x8 lowS = fma(cjlo, r, es) + fma(Hc, rp.rlo, sjlo);
  const f64x8 lowC = fma(-Hs, rp.rlo, cjlo) - fma(sjlo, r, nec);
  f64x8 qs = fma(ps, cj * r, sj * pc);
  qs = fma(qs, r2, lowS);
  f64x8 qc = fma(-ps, sj * r, cj * pc);
  qc = fma(qc, r2, lowC);
  // The half-turn bit (bit 4 of t) to both signs; once more to the sine's for -0, and a zero
  // takes itself, so that sin(+-0) = +-0 whatever the caller's mode.
  const i64x8 h = sll<59>(bits(rp.t)) & i64(int64_t(kSign));
  const i64x8 hs = h ^ select(cmp_eq(bits(x), i64(int64_t(kSign))), i64(int64_t(kSign)), i64(0));
  SinCos8 o;
  o.s = select(cmp_eq(x, splat(0.0)), x, (Hs + qs) ^ from_bits(hs));
  o.c = (Hc + qc) ^ from_bits(h);
  return o;
}

// Both results of 8 lanes; returns the lanes whose routine finishes them.
template <Cls C>
inline mask8 sinCos8(f64x8 x, SinCos8& o) {
  if constexpr (C == Cls::kA26) {
    o = byPi<C>(x);
    const mask8 flagged = cmp_nle(abs(x), f64(kTwo23));  // beyond the fast range, +-Inf, NaN
#if defined(VEKVM_SIMD_AVX2)
    // The flagged lanes below 2^30 run the scalar routine's steps here, all at once.
    const mask8 band = codyWaite5Lanes(x, flagged);
    if (band != 0) {
      SinCos8 b;
      codyWaiteSinCosApart<true, true>(x, b.s, b.c);
      o.s = select(band, b.s, o.s);
      o.c = select(band, b.c, o.c);
      return mask8(flagged & ~band);
    }
#endif
    return flagged;
  } else {
    const mask8 flagged = cmp_nle(abs(x), f64(C == Cls::kA53 ? kTwo24 : kTwo23));
    o = C == Cls::kA53 ? byPi16(x) : byPi<C>(x);
    if (__builtin_expect(flagged != 0, 0)) {
      const LargeReduced lr = trigLargeReduce_64f(x);
      o.s = select(flagged, trigTableEval_64f(sinTable512_64f, lr) ^ sign_of(x), o.s);
      o.c = select(flagged, trigTableEval_64f(cosTable512_64f, lr), o.c);
    }
    return expAllOnes(x);
  }
}

#if defined(VEKVM_SIMD_AVX2)
// On AVX2 the A50 and A26 kernels take a block of 32 elements in one step. In the benchmark's
// range half the lanes lie beyond the fast range, so nearly every vector of 8 holds a flagged
// lane and sinCos8 ran the long path on all 8 lanes of it. Here the flagged lanes of the block
// are packed together, and the long reduction (A50) or the vector steps of the scalar routine
// (A26) run on as few vectors as they fill; the reduction by pi still runs on every lane. Each
// lane takes the operations of sinCos8 on the same value, so every result is sinCos8's bit for
// bit. Only the flags differ, of the long path on the lanes whose results sinCos8 throws away;
// as a call leaves the caller no flag but inexact (FpEnvironmentGuard), the packed form waits
// until the call's flags can no longer be seen. The tail takes sinCos8 as well.
struct SinCos32 {
  SinCos8 v[4];
};

template <Cls C>
inline uint32_t sinCos32(const double* s, int n, SinCos32& o) {
  uint32_t special = 0;
  if (n < 32 || !flags_unseen()) {
    for (int j = 0; 8 * j < n; ++j)
      special |= uint32_t(sinCos8<C>(loadN(s + 8 * j, n - 8 * j, splat(1.0)), o.v[j])) << (8 * j);
    return special;
  }
  // The flagged lanes' arguments, followed by a vector of ones so that the last vector taken
  // holds defined lanes.
  f64x8 x[4];
  mask8 flagged[4], served[4];
  uint32_t any = 0;
  for (int j = 0; j < 4; ++j) {
    x[j] = load(s + 8 * j);
    flagged[j] = cmp_nle(abs(x[j]), f64(kTwo23));  // beyond the fast range, +-Inf, NaN
    any |= flagged[j];
  }
  // A block within the fast range: the reduction by pi alone, with no packing (nor spreading).
  if (any == 0) {
    for (int j = 0; j < 4; ++j) {
      o.v[j] = byPi<C>(x[j]);
      if constexpr (C == Cls::kA50) special |= uint32_t(expAllOnes(x[j])) << (8 * j);
    }
    return special;
  }
  alignas(32) double xl[40];
  int nl = 0;
  for (int j = 0; j < 4; ++j) {
    // The lanes that take the long path's results: in A26 those of the routine's band, the other
    // flagged lanes go to the routine.
    served[j] = C == Cls::kA50 ? flagged[j] : codyWaite5Lanes(x[j], flagged[j]);
    const mask8 left = C == Cls::kA50 ? expAllOnes(x[j]) : mask8(flagged[j] & ~served[j]);
    special |= uint32_t(left) << (8 * j);
    o.v[j] = byPi<C>(x[j]);
    nl += pack_store(xl + nl, flagged[j], x[j]);
  }
  store(xl + nl, splat(1.0));
  // Their results, followed by a vector of zeros for the spreads' reads.
  alignas(32) double sl[40], cl[40];
  int k = 0;
  for (; k < nl; k += 8) {
    const f64x8 x = load(xl + k);
    f64x8 rs, rc;
    if constexpr (C == Cls::kA50) {
      const LargeReduced lr = trigLargeReduce_64f(x);
      rs = trigTableEval_64f(sinTable512_64f, lr) ^ sign_of(x);
      rc = trigTableEval_64f(cosTable512_64f, lr);
    } else {
      codyWaiteSinCos<true, true>(x, rs, rc);
    }
    store(sl + k, rs);
    store(cl + k, rc);
  }
  store(sl + k, splat(0.0));
  store(cl + k, splat(0.0));
  for (int j = 0, p = 0; j < 4; ++j) {
    const mask8 f = flagged[j];
    const f64x8 ls = spread_load(sl + p, f, o.v[j].s), lc = spread_load(cl + p, f, o.v[j].c);
    o.v[j].s = C == Cls::kA50 ? ls : select(served[j], ls, o.v[j].s);
    o.v[j].c = C == Cls::kA50 ? lc : select(served[j], lc, o.v[j].c);
    p += popcount(f);
  }
  return special;
}

#endif

// Interleaves the cosines and sines of 8 lanes into 8 complex elements, cos first.
inline void storeCis(vek64fc* d, int n, const SinCos8& o) {
  alignas(64) static constexpr int64_t kLo[8] = {0, 8, 1, 9, 2, 10, 3, 11};
  alignas(64) static constexpr int64_t kHi[8] = {4, 12, 5, 13, 6, 14, 7, 15};
  double* f = reinterpret_cast<double*>(d);
  storeN(f, 2 * n, permute2(o.c, load_i64(kLo), o.s));
  if (n > 4) storeN(f + 8, 2 * n - 8, permute2(o.c, load_i64(kHi), o.s));
}

template <Cls C>
constexpr int kBlockOf = C == Cls::kA53 ? 16 : 32;

template <Cls C>
struct SinCosPolicy {
  using Src = double;
  using Dst = double;
  using Dst2 = double;
  static constexpr int kBlock = kBlockOf<C>;
  static constexpr int kStep = 8;
  using Out = SinCos8;
  static mask8 compute(const double* s, int n, Out& o) { return sinCos8<C>(loadN(s, n, splat(1.0)), o); }
  // The sines before the cosines: with dst1 == dst2 the array ends with the cosines.
  static void store(double* d1, double* d2, int n, const Out& o) {
    storeN(d1, n, o.s);
    storeN(d2, n, o.c);
  }
  static int special(const double* in, double* s, double* c) {
    if constexpr (C == Cls::kA26) {
      return sinCosSpecial_64f_A26(in, s, c);
    } else {
      return sinCosSpecial_64f(in, s, c);
    }
  }
};

template <Cls C>
struct CisPolicy {
  using Src = double;
  using Dst = vek64fc;
  static constexpr int kBlock = kBlockOf<C>;
  static constexpr int kStep = 8;
  using Out = SinCos8;
  static mask8 compute(const double* s, int n, Out& o) { return sinCos8<C>(loadN(s, n, splat(1.0)), o); }
  static void store(vek64fc* d, int n, const Out& o) { storeCis(d, n, o); }
  static int special(const double* in, vek64fc* out) {
    if constexpr (C == Cls::kA26) {
      return cisSpecial_64fc_A26(in, out);
    } else {
      return cisSpecial_64fc(in, out);
    }
  }
};

#if defined(VEKVM_SIMD_AVX2)
// A50 and A26 on AVX2: a block of 32 elements in one step (sinCos32), stored by vectors of 8 in
// the order of the steps above.
template <Cls C>
  requires(C != Cls::kA53)
struct SinCosPolicy<C> {
  using Src = double;
  using Dst = double;
  using Dst2 = double;
  static constexpr int kBlock = 32;
  static constexpr int kStep = 32;
  using Out = SinCos32;
  static uint32_t compute(const double* s, int n, Out& o) { return sinCos32<C>(s, n, o); }
  static void store(double* d1, double* d2, int n, const Out& o) {
    for (int j = 0; 8 * j < n; ++j) {
      storeN(d1 + 8 * j, n - 8 * j, o.v[j].s);
      storeN(d2 + 8 * j, n - 8 * j, o.v[j].c);
    }
  }
  static int special(const double* in, double* s, double* c) {
    if constexpr (C == Cls::kA26) {
      return sinCosSpecial_64f_A26(in, s, c);
    } else {
      return sinCosSpecial_64f(in, s, c);
    }
  }
};
template <Cls C>
  requires(C != Cls::kA53)
struct CisPolicy<C> {
  using Src = double;
  using Dst = vek64fc;
  static constexpr int kBlock = 32;
  static constexpr int kStep = 32;
  using Out = SinCos32;
  static uint32_t compute(const double* s, int n, Out& o) { return sinCos32<C>(s, n, o); }
  static void store(vek64fc* d, int n, const Out& o) {
    for (int j = 0; 8 * j < n; ++j) storeCis(d + 8 * j, n - 8 * j < 8 ? n - 8 * j : 8, o.v[j]);
  }
  static int special(const double* in, vek64fc* out) {
    if constexpr (C == Cls::kA26) {
      return cisSpecial_64fc_A26(in, out);
    } else {
      return cisSpecial_64fc(in, out);
    }
  }
};
#endif

bool isInf(double x) {
  return (std::bit_cast<uint64_t>(x) & 0x7fffffffffffffffull) == 0x7ff0000000000000ull;
}

// The result of the A50/A53 routines for an infinite or NaN x: x * 0 (the default NaN) or x * x.
bool nonFiniteValue(double x, double& r) {
  if ((std::bit_cast<uint64_t>(x) & 0x7ff0000000000000ull) != 0x7ff0000000000000ull) return false;
  r = isInf(x) ? opaque(x) * 0.0 : opaque(x) * x;
  return true;
}

}  // namespace

int sinCosSpecial_64f(const double* in, double* sinOut, double* cosOut) {
  double r;
  if (!nonFiniteValue(*in, r)) return StatusOk;  // never sent
  *sinOut = r;
  *cosOut = r;
  return isInf(*in) ? StatusDomain : StatusOk;
}

int cisSpecial_64fc(const double* in, vek64fc* out) {
  double r;
  if (nonFiniteValue(*in, r)) *out = vek64fc{r, r};
  return StatusOk;
}

int sinCosSpecial_64f_A26(const double* in, double* sinOut, double* cosOut) {
  sincos_steps::sinCos<false>(*in, sinOut, cosOut);
  return isInf(*in) ? StatusDomain : StatusOk;
}

int cisSpecial_64fc_A26(const double* in, vek64fc* out) {
  double s, c;
  sincos_steps::sinCos<false>(*in, &s, &c);
  *out = vek64fc{c, s};
  return StatusOk;
}

VEKVM_KERNEL(sinCosKernel_64f_A50, TWOOUT, 64f, runTwoOut<SinCosPolicy<Cls::kA50>>)
VEKVM_KERNEL(sinCosKernel_64f_A53, TWOOUT, 64f, runTwoOut<SinCosPolicy<Cls::kA53>>)
VEKVM_KERNEL(sinCosKernel_64f_A26, TWOOUT, 64f, runTwoOut<SinCosPolicy<Cls::kA26>>)

VEKVM_KERNEL(cisKernel_64fc_A50, R2C, 64fc, runUnary<CisPolicy<Cls::kA50>>)
VEKVM_KERNEL(cisKernel_64fc_A53, R2C, 64fc, runUnary<CisPolicy<Cls::kA53>>)
VEKVM_KERNEL(cisKernel_64fc_A26, R2C, 64fc, runUnary<CisPolicy<Cls::kA26>>)

}  // namespace vekvm
