// The joint sine and cosine of 32f arrays, and cos x + i sin x of 32f arrays into 32fc: one core
// computes both numbers of every element, the two families differ only in how they store them
// and in the status of an infinite element.
//
// Up to 10000.0 in magnitude: |x| = k pi + r1 with k the nearest integer to |x|/pi. The sine is
// sign(x) (-1)^k S(r1); the cosine comes from the half-odd multiple of pi on the side of r1,
// cos |x| = (-1)^(k+1) S(|x| - (k + 1/2) pi) for r1 >= 0 and (-1)^k S(|x| - (k - 1/2) pi) below,
// so both arguments stay within pi/2 and one odd polynomial S serves both (float, degree 9 in
// A21, degree 5 in A11; in A24 the remainder and the polynomial are double and the cosine's
// argument is the sine's minus pi/2 with the sign of the remainder). Above 10000.0 the table
// reduction of |x| by 2 pi/256, the same in all classes: the sine from row j of the 256-row sine
// table, the cosine from the row a quarter period on (row j of the cosine table, bit for bit).
#include "trig/sincos_32f.h"

#include <bit>

#include "frame/frame.h"
#include "frame/kernels.h"
#include "platform/barrier.h"
#include "trig/reduce_32f.h"

namespace vekvm {
namespace {

using namespace trig32;

enum class Cls { kA21, kA24, kA11 };

struct SinCos16 {
  f32x16 s, c;
};

// sin R - R and cos R - 1 of the large-path remainder, shared by both rows.
struct RemainderTerms {
  f32x16 sp, cp;
};

// f(2 pi j/256 + rhi + rlo) from row {a, b, c, d} of the table: the table reduction's value,
// with its small terms summed from the smallest up.
inline f32x16 rowEval(const float* table, const LargeReduced& lr, const RemainderTerms& rt) {
  const i32x16 idx = sll<2>(lr.j);
  const f32x16 a = gather(table, idx), b = gather(table + 1, idx);
  const f32x16 c = gather(table + 2, idx), d = gather(table + 3, idx);
  const f32x16 R = lr.rhi;
  const f32x16 u = fma(R, d, b);
  const f32x16 V = fma(R, a, u);
  const f32x16 eu = fma(d, R, b - u);
  const f32x16 eV = fma(R, a, u - V);
  const f32x16 E = eV + eu;
  const f32x16 g = a + d;
  const f32x16 W = fnma(R, b, g);
  f32x16 acc = fma(W, lr.rlo, c);
  acc = fma(b, rt.cp, acc);
  acc = fma(W, rt.sp, acc);
  return V + (acc + E);
}

// The large path on a = |x|: sin a and cos a.
inline SinCos16 largeSinCos(f32x16 a) {
  const LargeReduced lr = largeReduce(a);
  const f32x16 z = lr.rhi * lr.rhi;
  RemainderTerms rt;
  rt.sp = (fma(f32(kS2), z, f32(kS1)) * z) * lr.rhi;
  rt.cp = fma(f32(kC2), z, f32(kC1)) * z;
  return {rowEval(sinTable256_32f, lr, rt), rowEval(cosTable256_32f, lr, rt)};
}

template <Cls C>
inline f32x16 poly(f32x16 w) {
  const f32x16 w2 = w * w;
  if constexpr (C == Cls::kA21) {
    f32x16 q = fma(f32(0x362ec335u), w2, f32(0xb94fb6cfu));  // 2.604164592412417e-06, -0.0001980915985768661
    q = fma(q, w2, f32(0x3c088768u));                        // 0.008333064615726471
    q = fma(q, w2, f32(0xbe2aaaa7u));                        // -0.16666661202907562
    q = q * w2;
    return fma(q, w, w);
  } else {
    f32x16 q = fma(f32(0x3bf84524u), w2, f32(0xbe29e72fu));  // 0.007576601579785347, -0.16592095792293549
    q = q * w2;
    return fma(q, w, w * f32(0x3f7ff87cu));  // 0.9998853206634521
  }
}

inline f64x8 poly24(f64x8 w) {
  const f64x8 w2 = w * w;
  f64x8 q = fma(f64(0x3ec5dbdf0e4c7deeull), w2, f64(0xbf29f6ffeea73463ull));  // 2.605780638722852e-06, -0.00019809602902257352
  q = fma(q, w2, f64(0x3f8110ed3804ca96ull));  // 0.00833306624608569
  q = fma(q, w2, f64(0xbfc55554bc836587ull));  // -0.1666665955042783
  q = q * w2;
  return fma(q, w, w);
}

constexpr uint64_t kHalfPiD = 0x3ff921fb54442d18ull;  // 1.5707963267948966
constexpr uint64_t kSignD = 0x8000000000000000ull;

// Both results of 16 lanes; returns the lanes whose routine finishes them (+-Inf, NaN).
template <Cls C>
inline mask16 sinCos16(f32x16 x, SinCos16& o) {
  const i32x16 sign = i32(int32_t(kSignBit));
  const i32x16 sx = bits(x) & sign;
  const f32x16 a = abs(x);
  f32x16 k;
  i32x16 p;
  roundShift(a, k, p);  // nearest whatever the caller's mode
  if constexpr (C == Cls::kA24) {
    auto half = [](f64x8 av, f64x8 kv, f32x8& s, f32x8& c) {
      const f64x8 rd = subtractPiD(av, kv);
      const f64x8 srd = sign_of(rd);
      const f64x8 rc = rd - (f64(kHalfPiD) | srd);
      s = cvt_f32(poly24(rd));
      c = cvt_f32(poly24(rc) ^ srd ^ f64(kSignD));
    };
    f32x8 s0, c0, s1, c1;
    half(cvt_lo_f64(a), cvt_lo_f64(k), s0, c0);
    half(cvt_hi_f64(a), cvt_hi_f64(k), s1, c1);
    o.s = from_bits(bits(combine(s0, s1)) ^ sx ^ p);
    o.c = from_bits(bits(combine(c0, c1)) ^ p);
    // cos(+-0) = 1 in every mode. The arithmetic gives it in round-to-nearest, but the
    // polynomial exceeds 1 by 6e-9 at pi/2, so rounding up would make it 1 + 2^-23.
    o.c = select(cmp_eq(x, splat(0.0f)), splat(1.0f), o.c);
  } else {
    constexpr Pieces kP = C == Cls::kA21 ? Pieces::kThree : Pieces::kTwo;
    f32x16 r1 = fnma(k, f32(kPi1), a);
    r1 = fnma(k, f32(kPi2), r1);
    const f32x16 rs = kP == Pieces::kThree ? fnma(k, f32(kPi3), r1) : r1;
    const i32x16 sr1 = bits(r1) & sign;
    // k + 1/2 or k - 1/2 (exact), the half-odd multiple of pi on the side of r1.
    const f32x16 kc = from_bits(sr1 | i32(int32_t(kHalf))) + k;
    const f32x16 rc = subtractPi<kP>(a, kc);
    o.s = from_bits(bits(poly<C>(from_bits(bits(rs) ^ p))) ^ sx);
    o.c = poly<C>(from_bits(bits(rc) ^ (sr1 ^ sign ^ p)));
    o.c = select(cmp_eq(x, splat(0.0f)), splat(1.0f), o.c);
  }
  const mask16 big = largeLanes(x);
  if (__builtin_expect(big != 0, 0)) {
    const SinCos16 l = largeSinCos(a);
    o.s = select(big, from_bits(bits(l.s) ^ sx), o.s);
    o.c = select(big, l.c, o.c);
  }
  // sin(+-0) = +-0 in every mode: rounding towards -Inf makes the remainder of +0 a -0.
  o.s = select(cmp_eq(x, splat(0.0f)), x, o.s);
  return nonFiniteLanes(x);
}

// Interleaves the cosines and sines of 16 lanes into 16 complex elements, cos first.
inline void storeCis(vek32fc* d, int n, const SinCos16& o) {
  alignas(64) static constexpr int32_t kLo[16] = {0, 16, 1, 17, 2, 18, 3, 19,
                                                  4, 20, 5, 21, 6, 22, 7, 23};
  alignas(64) static constexpr int32_t kHi[16] = {8,  24, 9,  25, 10, 26, 11, 27,
                                                  12, 28, 13, 29, 14, 30, 15, 31};
  float* f = reinterpret_cast<float*>(d);
  storeN(f, 2 * n, permute2(o.c, load_i32(kLo), o.s));
  if (n > 8) storeN(f + 16, 2 * n - 16, permute2(o.c, load_i32(kHi), o.s));
}

template <Cls C>
struct SinCosPolicy {
  using Src = float;
  using Dst = float;
  using Dst2 = float;
  static constexpr int kBlock = 32;
  static constexpr int kStep = 16;
  using Out = SinCos16;
  static mask16 compute(const float* s, int n, Out& o) { return sinCos16<C>(loadN(s, n, splat(1.0f)), o); }
  // The sines before the cosines: with dst1 == dst2 the array ends with the cosines.
  static void store(float* d1, float* d2, int n, const Out& o) {
    storeN(d1, n, o.s);
    storeN(d2, n, o.c);
  }
  static int special(const float* in, float* s, float* c) { return sinCosSpecial_32f(in, s, c); }
};

template <Cls C>
struct CisPolicy {
  using Src = float;
  using Dst = vek32fc;
  static constexpr int kBlock = 32;
  static constexpr int kStep = 16;
  using Out = SinCos16;
  static mask16 compute(const float* s, int n, Out& o) { return sinCos16<C>(loadN(s, n, splat(1.0f)), o); }
  static void store(vek32fc* d, int n, const Out& o) { storeCis(d, n, o); }
  static int special(const float* in, vek32fc* out) { return cisSpecial_32fc(in, out); }
};

// The result of both routines for an infinite or NaN x: x * 0 (the default NaN) or x * x.
inline bool nonFiniteValue(float x, float& r) {
  const uint32_t b = std::bit_cast<uint32_t>(x);
  if ((b & 0x7f800000u) != 0x7f800000u) return false;  // never sent
  const bool inf = (b & 0x7fffffffu) == 0x7f800000u;
  r = inf ? opaque(x) * 0.0f : opaque(x) * x;
  return true;
}

}  // namespace

int sinCosSpecial_32f(const float* in, float* sinOut, float* cosOut) {
  float r;
  if (!nonFiniteValue(*in, r)) return StatusOk;
  *sinOut = r;
  *cosOut = r;
  return (std::bit_cast<uint32_t>(*in) & 0x7fffffffu) == 0x7f800000u ? StatusDomain : StatusOk;
}

int cisSpecial_32fc(const float* in, vek32fc* out) {
  float r;
  if (nonFiniteValue(*in, r)) *out = vek32fc{r, r};
  return StatusOk;
}

VEKVM_KERNEL(sinCosKernel_32f_A21, TWOOUT, 32f, runTwoOut<SinCosPolicy<Cls::kA21>>)
VEKVM_KERNEL(sinCosKernel_32f_A24, TWOOUT, 32f, runTwoOut<SinCosPolicy<Cls::kA24>>)
VEKVM_KERNEL(sinCosKernel_32f_A11, TWOOUT, 32f, runTwoOut<SinCosPolicy<Cls::kA11>>)

VEKVM_KERNEL(cisKernel_32fc_A21, R2C, 32fc, runUnary<CisPolicy<Cls::kA21>>)
VEKVM_KERNEL(cisKernel_32fc_A24, R2C, 32fc, runUnary<CisPolicy<Cls::kA24>>)
VEKVM_KERNEL(cisKernel_32fc_A11, R2C, 32fc, runUnary<CisPolicy<Cls::kA11>>)

}  // namespace vekvm
