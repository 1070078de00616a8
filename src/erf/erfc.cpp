// The complementary error function erfc(x) of 32f and 64f arrays in all six classes, with the
// special-case routines that finish NaNs and the arguments from the underflow limit up.
//
// Node-table scheme: |x| is rounded to a grid node x0 (clamped to the last node, whose entry is
// zero); the table holds S erfc(x0) and S (2/sqrt(pi)) exp(-x0^2) for a power-of-two scale S
// that keeps the entries normal; a short polynomial in u = x0 d and d^2 (d = |x| - x0) carries
// the value from the node to |x|; one final fused multiply-add applies 1/S and, for negative x,
// erfc(x) = 2 - erfc(|x|). A24 and A53 store extra low bits of S erfc(x0) and carry the rounding
// error of the leading product.
#include "erf/erfc.h"

#include <bit>

#include "erf/erf_common.h"
#include "erf/node_scheme.h"
#include "frame/bits.h"
#include "frame/frame.h"
#include "platform/barrier.h"

namespace vekvm {

#include "erf/erfc_tables.inc"

namespace {

using erfdetail::horner;
using erfdetail::Node32;
using erfdetail::Node64;

// ---- 32f ------------------------------------------------------------------------------------------
constexpr uint32_t kSpecial32 = 0x4120ddfbu;  // 10.054194450378418: from here up, the routine
constexpr uint32_t kShift17 = 0x48000000u;    // 2^17: six fraction bits remain, h = 1/64
constexpr uint32_t kShift18 = 0x48800000u;    // 2^18: h = 1/32
constexpr uint32_t kClamp64th = 0x41210000u;  // 10.0625
constexpr uint32_t kClampA24 = 0x4120c000u;   // 10.046875
constexpr uint32_t k2m48f = 0x27800000u;      // 2^-48
constexpr uint32_t k2m32f = 0x2f800000u;      // 2^-32
constexpr uint32_t k2m64f = 0x1f800000u;      // 2^-64
constexpr uint32_t kOne32 = 0x3f800000u;

// fma(v, sigma/S, 1 - (1 with the sign of x)): v/S for x >= +0, 2 - v/S for x <= -0.
inline f32x16 reflect32(f32x16 x, f32x16 v, uint32_t invS) {
  const f32x16 sg = sign_of(x);
  return fma(v, f32(invS) | sg, f32(kOne32) - (f32(kOne32) | sg));
}

template <class C>
struct Erfc32 {
  using T = float;
  static constexpr int kBlock = 32;
  static f32x16 apply(f32x16 x, mask16& special) {
    special = cmp_nlt(x, f32(kSpecial32));  // x < limit false: from the limit up, and NaN
    const Node32 n = erfdetail::node32(x, C::kTable, C::kClamp, C::kShift, C::kFloor);
    return reflect32(x, C::correct(n), C::kInvS);
  }
  static int special(const float* in, float* out) { return erfcSpecial_32f(in, out); }
};

struct A21_32 {
  static constexpr const uint32_t* kTable = erfcNodeTable_32f_A21;
  static constexpr uint32_t kClamp = kClamp64th, kShift = kShift17, kFloor = k2m48f, kInvS = k2m48f;
  static constexpr uint32_t kC[4] = {
      0x3e08a7cau,  // c4  0.13345256447792053
      0xbeaacf22u,  // c3 -0.33361154794692993
      0x3f2aaaa6u,  // c2  0.6666663885116577
      0xbf7ffffcu,  // c1 -0.9999997615814209
  };
  static constexpr uint32_t kE1 = 0x3f005b36u;  // e1  0.5013917684555054
  static constexpr uint32_t kE0 = 0xbeab4edbu;  // e0 -0.3345859944820404
  static f32x16 correct(const Node32& n) { return erfdetail::correct32A21<A21_32>(n); }
};

struct A11_32 {
  static constexpr const uint32_t* kTable = erfcNodeTable_32f_A11;
  static constexpr uint32_t kClamp = kClamp64th, kShift = kShift18, kFloor = k2m48f, kInvS = k2m48f;
  static constexpr uint32_t kC[3] = {
      0xbeab6147u,  // c3 -0.3347265422344208
      0x3f2b4f03u,  // c2  0.6691743731498718
      0xbf7fff8bu,  // c1 -0.9999930262565613
  };
  static f32x16 correct(const Node32& n) { return erfdetail::correct32A11<A11_32>(n); }
};

struct A24_32 {
  static constexpr const uint32_t* kTable = erfcNodeTable_32f_A24;
  static constexpr uint32_t kClamp = kClampA24, kShift = kShift17, kFloor = k2m32f, kInvS = k2m64f;
  static constexpr uint32_t kA[4] = {
      0xbd362fd7u,  // a5 -0.04447921738028526
      0x3e08a294u,  // a4  0.13343268632888794
      0xbeaaaaa7u,  // a3 -0.33333322405815125
      0x3f2aaaa8u,  // a2  0.6666665077209473
  };
  static constexpr uint32_t kB[3] = {
      0xbecd2e81u,  // b2 -0.4007454216480255
      0x3f004465u,  // b1  0.5010436177253723
      0xbeaaaa8bu,  // b0 -0.3333323895931244
  };
  static constexpr uint32_t kUnpackOffset = 0;
  static constexpr bool kHalfU = false;
  static f32x16 correct(const Node32& n) { return erfdetail::correct32A24<A24_32>(n); }
};

// ---- 64f ------------------------------------------------------------------------------------------
constexpr uint64_t kSpecial64 = 0x403b39dc41e48bfdull;  // 27.226017111108366: erfc rounds to 0 from here
constexpr uint64_t kClamp128 = 0x403b3e0000000000ull;   // 27.2421875, the zero entry (1/128 grid)
constexpr uint64_t kClampA26 = 0x403b3c0000000000ull;   // 27.234375, the zero entry (1/64 grid)
constexpr uint64_t kShift45 = 0x42c0000000000000ull;    // 2^45: h = 1/128
constexpr uint64_t kShift46 = 0x42d0000000000000ull;    // 2^46: h = 1/64
constexpr uint64_t k2m128 = 0x37f0000000000000ull;      // 2^-128: floor of |x| for d, and 1/S
constexpr uint64_t kOne64 = 0x3ff0000000000000ull;

inline f64x8 reflect64(const Node64& n, f64x8 r) {
  return fma(r, f64(k2m128) | n.sign, f64(kOne64) - (f64(kOne64) | n.sign));
}

template <class C>
struct Erfc64 {
  using T = double;
  static constexpr int kBlock = C::kBlock;
  static f64x8 apply(f64x8 x, mask8& special) {
    special = cmp_nlt(x, f64(kSpecial64));
    const Node64 n = erfdetail::node64(x, C::kTable, C::kClamp, C::kShift, k2m128);
    return reflect64(n, C::correct(n));
  }
  static int special(const double* in, double* out) { return erfcSpecial_64f(in, out); }
};

struct A26_64 {
  static constexpr int kBlock = 16;
  static constexpr const uint64_t* kTable = erfcNodeTable_64f_A26;
  static constexpr uint64_t kClamp = kClampA26, kShift = kShift46;
  static constexpr uint64_t kP2[6] = {
      0xbf6a1fdd30652ea1ull,  // -0.0031890220736040119
      0x3f8a1f05f5094fb6ull,  //  0.012754484692017214
      0xbfa6c15c3da087d4ull,  // -0.044443972132526405
      0x3fc111066671a484ull,  //  0.13333206178802837
      0xbfd555555adc4ea0ull,  // -0.33333333848097801
      0x3fe555555933bc54ull,  //  0.66666667387279199
  };
  static constexpr uint64_t kP1[4] = {
      0x3fccbc5887df9127ull,  // 0.22449785837592026
      0xbfd9e0a0fbe743d2ull,  // -0.40433525657595937
      0x3fdfff6f976a22c5ull,  // 0.4999655703218589
      0xbfd554ee2f28f34dull,  // -0.33330874066796384
  };
  static constexpr uint64_t kL = 0xbfeffffffffeb794ull;  // -0.99999999999066569
  static f64x8 correct(const Node64& n) {
    f64x8 g = horner(n.u, kP1) * n.d2;
    g = fma(n.u, f64(kL), g);
    const f64x8 q = fma(horner(n.u, kP2), n.u * n.u, g);
    f64x8 w = n.w1 * n.d;
    w = fma(q, w, w);
    return n.w0 - w;
  }
};

struct A50_64 {
  static constexpr int kBlock = 32;
  static constexpr const uint64_t* kTable = erfcNodeTable_64f_A50;
  static constexpr uint64_t kClamp = kClamp128, kShift = kShift45;
  static constexpr uint64_t kP2[8] = {
      0xbf2282c89a04c65full,  // -0.00014122675657683972
      0x3f472360bac04e70ull,  // 0.00070612166519130708
      0xbf6a019f4f234617ull,  // -0.0031746016985401237
      0x3f8a019f5aeed25full,  // 0.012698407137443355
      0xbfa6c16c16d06420ull,  // -0.044444444451251508
      0x3fc11111111ab082ull,  // 0.13333333335083714
      0xbfd555555555548aull,  // -0.33333333333332205
      0x3fe55555555554cfull,  // 0.66666666666665175
  };
  static constexpr uint64_t kP1[6] = {
      0xbf8441df86900a46ull,  // -0.0098912680568946747
      0x3fa117abf1fea28cull,  // 0.033383725443234175
      0xbfb8618412bc79ecull,  // -0.095237974714542595
      0x3fcc71c4b73b20b6ull,  // 0.22222193667244533
      0xbfd9999999f3d838ull,  // -0.40000000032830796
      0x3fe0000000379730ull,  // 0.50000000040447468
  };
  static constexpr uint64_t kP0[4] = {
      0xbfb56433674ba5c2ull,  // -0.083560192793490834
      0x3fc256e8e6045cdfull,  // 0.14327727538395771
      0xbfc5554e249ff4a7ull,  // -0.16666580951997398
      0x3fb9998f9d0729daull,  // 0.099999404751691584
  };
  static constexpr uint64_t kD = 0xbfd5555555554addull;  // -0.33333333333318454
  static f64x8 correct(const Node64& n) {
    f64x8 z = fma(horner(n.u, kP0), n.d2, f64(kD));
    z = fma(horner(n.u, kP1), n.u, z);
    z = fms(z, n.d2, n.u);
    const f64x8 q = fma(horner(n.u, kP2), n.u * n.u, z);
    f64x8 w = n.w1 * n.d;
    w = fma(q, w, w);
    return n.w0 - w;
  }
};

// The packed entry carries S erfc(x0) as W0 + c T1; the leading T0 - T1 d keeps its rounding
// error e, so r = (W0 + c T1) - T1 d (1 + q) is formed with one final rounding.
struct A53_64 {
  static constexpr int kBlock = 32;
  static constexpr const uint64_t* kTable = erfcNodeTable_64f_A53;
  static constexpr uint64_t kClamp = kClamp128, kShift = kShift45;
  static constexpr uint64_t kZ3[9] = {
      0x3efaec468d02a083ull,  // 2.5675727386570868e-05
      0xbf2282607c399dbfull,  // -0.00014121463583481421
      0x3f471de30b781626ull,  // 0.00070546709224634098
      0xbf6a019f74e36970ull,  // -0.003174601973211448
      0x3f8a01a01a0f4f8cull,  // 0.012698412699968541
      0xbfa6c16c16cc1d1dull,  // -0.044444444449306376
      0x3fc111111111108full,  // 0.13333333333332972
      0xbfd55555555554d9ull,  // -0.33333333333332643
      0x3fe5555555555555ull,  // 0.66666666666666663
  };
  static constexpr uint64_t kZ2[7] = {
      0x3f64d516d3db4588ull,  // 0.0025430150843496792
      0xbf844103d0fa9378ull,  // -0.009889631094958537
      0x3fa1110ffd4fa97full,  // 0.033333301231169614
      0xbfb861848a3ac063ull,  // -0.095238002536235863
      0x3fcc71c71cb27ab6ull,  // 0.22222222233991368
      0xbfd9999999d359a6ull,  // -0.40000000021009396
      0x3fdffffffffff778ull,  // 0.49999999999987876
  };
  static constexpr uint64_t kZ1[5] = {
      0x3fa30107685fc1efull,  // 0.037117225161526927
      0xbfb561b8921c8bc7ull,  // -0.083522353812937586
      0x3fc24921081babf0ull,  // 0.14285672088530488
      0xbfc55550d7299c73ull,  // -0.16666613107665604
      0x3fb999999b2e0d33ull,  // 0.10000000036784655
  };
  static constexpr uint64_t kZ0[2] = {
      0x3fa5766603986421ull,  // 0.041918933810116472
      0xbf9898a47706cfa8ull,  // -0.024019784703071118
  };
  static constexpr uint64_t kD = 0xbfd5555555555019ull;  // -0.33333333333325893
  static f64x8 correct(const Node64& n) {
    f64x8 T1, c;
    erfdetail::unpack64(n, 0, T1, c);
    const f64x8 W0 = n.w0, d = n.d, u = n.u, d2 = n.d2;
    const f64x8 h = fnma(d, T1, W0);
    const f64x8 g0 = W0 - h;
    const f64x8 e = fms(T1, d, g0);  // the rounding error of h
    const f64x8 z1 = fma(horner(u, kZ0), d2, horner(u, kZ1));
    const f64x8 z4 = fma(z1, d2, f64(kD));
    f64x8 z2 = fma(horner(u, kZ2), u, z4);
    z2 = fms(z2, d2 * d, c);
    f64x8 z3 = fms(horner(u, kZ3), u * u, u);
    z3 = fma(z3, d, z2);
    z3 = fma(z3, T1, e);
    return h - z3;
  }
};

}  // namespace

// NaN: quiet (sign and payload kept); +Inf: +0; the only finite input below the point where
// erfc is 2^-150 is the limit itself, whose erfc lies just above 2^-150.
int erfcSpecial_32f(const float* in, float* out) {
  const float x = *in;
  if (x != x) {
    *out = x * x;
    return StatusOk;
  }
  if (std::bit_cast<uint32_t>(x) == 0x7f800000u) {
    *out = 0.0f;
    return StatusOk;
  }
  if (double(x) >= dbits(0x40241bbf700dc3fbull)) {  // 10.054194928818097: erfc(x) = 2^-150
    const double tiny = dbits(0x0010000000000001ull);  // 2.225073858507202e-308
    *out = float(opaque(tiny) * tiny);                 // +0 with underflow
    return StatusUnderflow;
  }
  // erfc(10.054194450378418) = 7.00656005916308166e-46, about 2^-150 (1 + 9.7e-6), as a double:
  // its one rounding to single in the caller's mode is that of the exact value.
  *out = float(opaque(dbits(0x3690000a232fd96full)));
  return StatusOk;
}

int erfcSpecial_64f(const double* in, double* out) {
  const double x = *in;
  if (x != x) {
    *out = x * x;
    return StatusOk;
  }
  if (std::bit_cast<uint64_t>(x) == 0x7ff0000000000000ull) {
    *out = 0.0;
    return StatusOk;
  }
  const double tiny = dbits(0x0010000000000001ull);  // 2.225073858507202e-308
  *out = opaque(tiny) * tiny;
  return StatusUnderflow;
}

int erfcKernel_32f_A21(const float* src, float* dst, int len) { return runUnary<Lanewise<Erfc32<A21_32>>>(src, dst, len); }
int erfcKernel_32f_A24(const float* src, float* dst, int len) { return runUnary<Lanewise<Erfc32<A24_32>>>(src, dst, len); }
int erfcKernel_32f_A11(const float* src, float* dst, int len) { return runUnary<Lanewise<Erfc32<A11_32>>>(src, dst, len); }
int erfcKernel_64f_A50(const double* src, double* dst, int len) { return runUnary<Lanewise<Erfc64<A50_64>>>(src, dst, len); }
int erfcKernel_64f_A53(const double* src, double* dst, int len) { return runUnary<Lanewise<Erfc64<A53_64>>>(src, dst, len); }
int erfcKernel_64f_A26(const double* src, double* dst, int len) { return runUnary<Lanewise<Erfc64<A26_64>>>(src, dst, len); }

}  // namespace vekvm
