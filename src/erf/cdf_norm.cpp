// The standard normal distribution function Phi(x) of 32f and 64f arrays in all six classes,
// with the special-case routines that finish NaNs and the arguments from the underflow limit
// down.
//
// The node-table scheme of the erfc kernels, tabulated directly in x: the table holds the scaled
// lower tail S Phi(-x0) and density S phi(x0) at the nodes of |x|, a short polynomial in
// u = x0 d and d^2 carries the tail to Phi(-|x|), and one final fused multiply-add returns it
// for negative x (and -0) and 1 minus it for positive x (and +0).
#include "erf/cdf_norm.h"

#include <bit>

#include "erf/erf_common.h"
#include "erf/node_scheme.h"
#include "frame/bits.h"
#include "frame/frame.h"
#include "platform/barrier.h"

namespace vekvm {

#include "erf/cdf_norm_tables.inc"

namespace {

using erfdetail::horner;
using erfdetail::Node32;
using erfdetail::Node64;

// ---- 32f ------------------------------------------------------------------------------------------
constexpr uint32_t kSpecial32 = 0xc162b914u;  // -14.170185089111328: from here down, the routine
constexpr uint32_t kShift17 = 0x48000000u;    // 2^17: h = 1/64
constexpr uint32_t kShift18 = 0x48800000u;    // 2^18: h = 1/32
constexpr uint32_t kClamp64th = 0x4162c000u;  // 14.171875, the last entry (1/64 grid)
constexpr uint32_t kClamp32th = 0x41630000u;  // 14.1875, the last entry (1/32 grid)
constexpr uint32_t k2m48f = 0x27800000u;      // 2^-48
constexpr uint32_t k2m32f = 0x2f800000u;      // 2^-32
constexpr uint32_t k2m64f = 0x1f800000u;
constexpr uint32_t kHalf32 = 0x3f000000u;
constexpr uint32_t kSign32 = 0x80000000u;

// rho = the sign of -x: fma(v, rho/S, 0.5 - (0.5 with the sign of -x)) is v/S for x <= -0 and
// 1 - v/S for x >= +0.
inline f32x16 reflect32(f32x16 x, f32x16 v, uint32_t invS) {
  const f32x16 sg = sign_of(x) ^ f32(kSign32);
  return fma(v, f32(invS) | sg, f32(kHalf32) - (f32(kHalf32) | sg));
}

template <class C>
struct Cdf32 {
  using T = float;
  static constexpr int kBlock = 32;
  static f32x16 apply(f32x16 x, mask16& special) {
    special = cmp_nlt(f32(kSpecial32), x);  // limit < x false: from the limit down, and NaN
    const Node32 n = erfdetail::node32(x, C::kTable, C::kClamp, C::kShift, C::kFloor);
    return reflect32(x, C::correct(n), C::kInvS);
  }
  static int special(const float* in, float* out) { return cdfNormSpecial_32f(in, out); }
};

struct A21_32 {
  static constexpr const uint32_t* kTable = cdfNormNodeTable_32f_A21;
  static constexpr uint32_t kClamp = kClamp64th, kShift = kShift17, kFloor = k2m48f, kInvS = k2m48f;
  static constexpr uint32_t kC[4] = {
      0x3c08a7cau,  // c4  0.008340785279870033
      0xbd2acf22u,  // c3 -0.04170144349336624
      0x3e2aaaa6u,  // c2  0.16666659712791443
      0xbefffffcu,  // c1 -0.49999988079071045
  };
  static constexpr uint32_t kE1 = 0x3e005b36u;  // e1  0.12534794211387634
  static constexpr uint32_t kE0 = 0xbe2b4edbu;  // e0 -0.1672929972410202
  static f32x16 correct(const Node32& n) { return erfdetail::correct32A21<A21_32>(n); }
};

struct A11_32 {
  static constexpr const uint32_t* kTable = cdfNormNodeTable_32f_A11;
  static constexpr uint32_t kClamp = kClamp32th, kShift = kShift18, kFloor = k2m48f, kInvS = k2m48f;
  static constexpr uint32_t kC[3] = {
      0xbd2b6147u,  // c3 -0.0418408177793026
      0x3e2b4f03u,  // c2  0.16729359328746796
      0xbeffff8bu,  // c1 -0.49999651312828064
  };
  static f32x16 correct(const Node32& n) { return erfdetail::correct32A11<A11_32>(n); }
};

struct A24_32 {
  static constexpr const uint32_t* kTable = cdfNormNodeTable_32f_A24;
  static constexpr uint32_t kClamp = kClamp64th, kShift = kShift17, kFloor = k2m32f, kInvS = k2m64f;
  static constexpr uint32_t kA[4] = {
      0xbab62fd7u,  // a5 -0.0013899755431339145
      0x3c08a294u,  // a4  0.008339542895555496
      0xbd2aaaa7u,  // a3 -0.041666653007268906
      0x3e2aaaa8u,  // a2  0.16666662693023682
  };
  static constexpr uint32_t kB[3] = {
      0xbd4d2e81u,  // b2 -0.05009317770600319
      0x3e004465u,  // b1  0.12526090443134308
      0xbe2aaa8bu,  // b0 -0.1666661947965622
  };
  static constexpr uint32_t kUnpackOffset = 0x00800000u;  // exponent step stored plus one
  static constexpr bool kHalfU = true;                    // q starts at -u/2
  static f32x16 correct(const Node32& n) { return erfdetail::correct32A24<A24_32>(n); }
};

// ---- 64f ------------------------------------------------------------------------------------------
constexpr uint64_t kSpecial64 = 0xc0433e21dc3f3bd7ull;  // -38.485408335567335: Phi rounds to 0 below
constexpr uint64_t kClamp128 = 0x40433f0000000000ull;   // 38.4921875, the last entry (1/128 grid)
constexpr uint64_t kClampA26 = 0x4043400000000000ull;   // 38.5, the last entry (1/64 grid)
constexpr uint64_t kShift45 = 0x42c0000000000000ull;    // 2^45
constexpr uint64_t kShift46 = 0x42d0000000000000ull;    // 2^46
constexpr uint64_t k2m128 = 0x37f0000000000000ull;      // 2^-128
constexpr uint64_t kHalf64 = 0x3fe0000000000000ull;

// s = the sign of -x: fma(r, 2^-128 with s, 0.5 - (0.5 with s)).
inline f64x8 reflect64(const Node64& n, f64x8 r) {
  return fma(r, f64(k2m128) | n.sign, f64(kHalf64) - (f64(kHalf64) | n.sign));
}

template <class C>
struct Cdf64 {
  using T = double;
  static constexpr int kBlock = C::kBlock;
  static f64x8 apply(f64x8 x, mask8& special) {
    special = cmp_nlt(f64(kSpecial64), x);
    const Node64 n = erfdetail::node64(-x, C::kTable, C::kClamp, C::kShift, k2m128);
    return reflect64(n, C::correct(n));
  }
  static int special(const double* in, double* out) { return cdfNormSpecial_64f(in, out); }
};

struct A26_64 {
  static constexpr int kBlock = 16;
  static constexpr const uint64_t* kTable = cdfNormNodeTable_64f_A26;
  static constexpr uint64_t kClamp = kClampA26, kShift = kShift46;
  static constexpr uint64_t kP2[6] = {
      0xbefa1fdd30652ea1ull,  // -2.4914234950031343e-05
      0x3f2a1f05f5094fb6ull,  // 0.00019928882331276897
      0xbf56c15c3da087d4ull,  // -0.0013888741291414501
      0x3f8111066671a484ull,  // 0.0083332538617517729
      0xbfa555555adc4ea0ull,  // -0.041666667310122252
      0x3fc555555933bc54ull,  // 0.166666668468198
  };
  static constexpr uint64_t kP1[4] = {
      0x3f8cbc5887df9127ull,  // 0.014031116148495016
      0xbfa9e0a0fbe743d2ull,  // -0.050541907071994921
      0x3fbfff6f976a22c5ull,  // 0.12499139258046472
      0xbfc554ee2f28f34dull,  // -0.16665437033398192
  };
  static constexpr uint64_t kL = 0xbfdffffffffeb794ull;  // -0.49999999999533284
  static f64x8 correct(const Node64& n) {
    f64x8 g = horner(n.u, kP1) * n.d2;
    g = fma(n.u, f64(kL), g);
    const f64x8 q = fma(horner(n.u, kP2), n.u * n.u, g);
    f64x8 w = n.d * n.w1;
    w = fma(q, w, w);
    return n.w0 - w;
  }
};

struct A50_64 {
  static constexpr int kBlock = 8;
  static constexpr const uint64_t* kTable = cdfNormNodeTable_64f_A50;
  static constexpr uint64_t kClamp = kClamp128, kShift = kShift45;
  static constexpr uint64_t kP2[8] = {
      0xbe9282c89a04c65full,  // -2.7583350893914007e-07
      0x3ec72360bac04e70ull,  // 2.7582877546535433e-06
      0xbefa019f4f234617ull,  // -2.4801575769844717e-05
      0x3f2a019f5aeed25full,  // 0.00019841261152255243
      0xbf56c16c16d06420ull,  // -0.0013888888891016096
      0x3f811111111ab082ull,  // 0.008333333334427321
      0xbfa555555555548aull,  // -0.041666666666665256
      0x3fc55555555554cfull,  // 0.16666666666666294
  };
  static constexpr uint64_t kP1[6] = {
      0xbf1441df86900a46ull,  // -7.7275531694489646e-05
      0x3f4117abf1fea28cull,  // 0.00052162071005053398
      0xbf68618412bc79ecull,  // -0.0029761867098294561
      0x3f8c71c4b73b20b6ull,  // 0.013888871042027833
      0xbfa9999999f3d838ull,  // -0.050000000041038495
      0x3fc0000000379730ull,  // 0.12500000010111867
  };
  static constexpr uint64_t kP0[4] = {
      0xbf656433674ba5c2ull,  // -0.0026112560247965886
      0x3f8256e8e6045cdfull,  // 0.0089548297114973568
      0xbf95554e249ff4a7ull,  // -0.020833226189996747
      0x3f99998f9d0729daull,  // 0.024999851187922896
  };
  static constexpr uint64_t kD = 0xbfc5555555554addull;  // -0.16666666666659227
  static f64x8 correct(const Node64& n) {
    f64x8 z = fma(horner(n.u, kP0), n.d2, f64(kD));
    z = fma(horner(n.u, kP1), n.u, z);
    z = fms(z, n.d2, f64(kHalf64) * n.u);
    const f64x8 q = fma(horner(n.u, kP2), n.u * n.u, z);
    f64x8 w = n.d * n.w1;
    w = fma(q, w, w);
    return n.w0 - w;
  }
};

struct A53_64 {
  static constexpr int kBlock = 32;
  static constexpr const uint64_t* kTable = cdfNormNodeTable_64f_A53;
  static constexpr uint64_t kClamp = kClamp128, kShift = kShift45;
  static constexpr uint64_t kZ3[9] = {
      0x3e5aec468d02a083ull,  // 2.5073952525948113e-08
      0xbe9282607c399dbfull,  // -2.758098356148715e-07
      0x3ec71de30b781626ull,  // 2.7557308290872694e-06
      0xbefa019f74e36970ull,  // -2.4801577915714438e-05
      0x3f2a01a01a0f4f8cull,  // 0.00019841269843700845
      0xbf56c16c16cc1d1dull,  // -0.0013888888890408243
      0x3f8111111111108full,  // 0.0083333333333331077
      0xbfa55555555554d9ull,  // -0.041666666666665804
      0x3fc5555555555555ull,  // 0.16666666666666666
  };
  static constexpr uint64_t kZ2[7] = {
      0x3ee4d516d3db4588ull,  // 9.9336526732409343e-06
      0xbf144103d0fa9378ull,  // -7.726274292936357e-05
      0x3f41110ffd4fa97full,  // 0.00052083283173702522
      0xbf6861848a3ac063ull,  // -0.0029761875792573707
      0x3f8c71c71cb27ab6ull,  // 0.013888888896244605
      0xbfa9999999d359a6ull,  // -0.050000000026261746
      0x3fbffffffffff778ull,  // 0.12499999999996969
  };
  static constexpr uint64_t kZ1[5] = {
      0x3f430107685fc1efull,  // 0.00057995664314885824
      0xbf6561b8921c8bc7ull,  // -0.0026100735566542996
      0x3f824921081babf0ull,  // 0.0089285450553315548
      0xbf955550d7299c73ull,  // -0.020833266384582005
      0x3f9999999b2e0d33ull,  // 0.025000000091961638
  };
  static constexpr uint64_t kZ0[2] = {
      0x3f65766603986421ull,  // 0.0026199333631322795
      0xbf6898a47706cfa8ull,  // -0.0030024730878838897
  };
  static constexpr uint64_t kD = 0xbfc5555555555019ull;  // -0.16666666666662946
  static f64x8 correct(const Node64& n) {
    f64x8 T1, c;
    erfdetail::unpack64(n, 0x0010000000000000ull, T1, c);  // exponent step stored plus one
    const f64x8 W0 = n.w0, d = n.d, u = n.u, d2 = n.d2;
    const f64x8 z1 = fma(horner(u, kZ0), d2, horner(u, kZ1));
    const f64x8 z4 = fma(z1, d2, f64(kD));
    f64x8 z2 = fma(horner(u, kZ2), u, z4);
    z2 = fms(z2, d2 * d, c);
    const f64x8 h = fnma(d, T1, W0);
    const f64x8 g0 = W0 - h;
    const f64x8 e = fms(T1, d, g0);  // the rounding error of h
    f64x8 z3 = fms(horner(u, kZ3), u * u, u * f64(kHalf64));
    z3 = fma(z3, d, z2);
    z3 = fma(z3, T1, e);
    return h - z3;
  }
};

}  // namespace

// NaN: quiet (sign and payload kept); -Inf: +0; the only finite input at or above the point
// where Phi is 2^-150 is the limit itself, whose Phi lies just above 2^-150.
int cdfNormSpecial_32f(const float* in, float* out) {
  const float x = *in;
  if (x != x) {
    *out = x * x;
    return StatusOk;
  }
  if (std::bit_cast<uint32_t>(x) == 0xff800000u) {
    *out = 0.0f;
    return StatusOk;
  }
  if (double(x) < dbits(0xc02c572280000000ull)) {  // below -14.170185089111328
    const double tiny = dbits(0x0010000000000001ull);  // 2.225073858507202e-308
    *out = float(opaque(tiny) * tiny);  // +0 with underflow
    return StatusUnderflow;
  }
  // Phi(-14.170185089111328) = 7.00653446917061405e-46, about 2^-150 (1 + 6.0e-6), as a double:
  // its one rounding to single in the caller's mode is that of the exact value.
  *out = float(opaque(dbits(0x369000064ec5eefcull)));
  return StatusOk;
}

int cdfNormSpecial_64f(const double* in, double* out) {
  const double x = *in;
  if (x != x) {
    *out = x * x;
    return StatusOk;
  }
  if (std::bit_cast<uint64_t>(x) == 0xfff0000000000000ull) {
    *out = 0.0;
    return StatusOk;
  }
  if (x < dbits(kSpecial64)) {
    const double tiny = dbits(0x0010000000000001ull);  // 2.225073858507202e-308
    *out = opaque(tiny) * tiny;
    return StatusUnderflow;
  }
  // x is the limit: Phi(x) = 2^-1074 * 0.50000000000013295; the product with the double of that
  // factor rounds in the caller's mode as the exact value does (to 2^-1074 when to nearest).
  *out = opaque(dbits(0x0000000000000001ull)) * dbits(0x3fe00000000004aeull);
  return StatusOk;
}

int cdfNormKernel_32f_A21(const float* src, float* dst, int len) { return runUnary<Lanewise<Cdf32<A21_32>>>(src, dst, len); }
int cdfNormKernel_32f_A24(const float* src, float* dst, int len) { return runUnary<Lanewise<Cdf32<A24_32>>>(src, dst, len); }
int cdfNormKernel_32f_A11(const float* src, float* dst, int len) { return runUnary<Lanewise<Cdf32<A11_32>>>(src, dst, len); }
int cdfNormKernel_64f_A50(const double* src, double* dst, int len) { return runUnary<Lanewise<Cdf64<A50_64>>>(src, dst, len); }
int cdfNormKernel_64f_A53(const double* src, double* dst, int len) { return runUnary<Lanewise<Cdf64<A53_64>>>(src, dst, len); }
int cdfNormKernel_64f_A26(const double* src, double* dst, int len) { return runUnary<Lanewise<Cdf64<A26_64>>>(src, dst, len); }

}  // namespace vekvm
