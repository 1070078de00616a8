// The error function erf(x) of 32f and 64f arrays in all six classes. No element raises an
// event and there is no special-element path: saturation, zeros, infinities and NaNs all come
// out of the vector arithmetic.
//
// 32f: an odd polynomial x P(x^2) (A24) or x P(x^2)^2 (A21 in double, A11 in single), and +-1
// from the saturation point on, chosen by a masked select.
// 64f: |x| rounded to a node k/128 (clamped to the last node 767/128); erf(x0) and the scaled
// integrand at the node from a table; the rest of the integral as a short series in u = x0 d
// and v = d^2, d = |x| - x0.
#include "erf/erf.h"

#include "erf/erf_common.h"
#include "erf/node_scheme.h"
#include "frame/frame.h"
#include "frame/kernels.h"

namespace vekvm {

#include "erf/erf_tables.inc"

namespace {

using erfdetail::horner;
using erfdetail::hornerPair;

constexpr uint32_t kSign32 = 0x80000000u;
constexpr uint32_t kOne32 = 0x3f800000u;

// +-1 with the sign of x where x^2 (rounded to single) reaches the threshold, else y.
inline f32x16 saturate(f32x16 x, f32x16 t32, uint32_t threshold, f32x16 y) {
  const mask16 sat = cmp_ge(t32, f32(threshold));  // ordered: NaN never saturates
  return select(sat, (x & f32(kSign32)) | f32(kOne32), y);
}

// ---- A21: x P(t)^2, P of degree 12 in t = x^2, in double ----------------------------------------
constexpr uint64_t kErfA21[13] = {
    0xbd1c668a2871f0f1ull,  // c12 -2.5224751730595164e-14
    0x3d85eadfc762d3ebull,  // c11  2.4917286616863963e-12
    0xbdddcb2653d80f03ull,  // c10 -1.0838831651735732e-10
    0x3e2715640470db47ull,  // c9   2.687279762886615e-09
    0xbe65806ce17f0523ull,  // c8  -4.0049965288188286e-08
    0x3e94b6c0b485f30full,  // c7   3.0866083424573534e-07
    0x3ea5794b95c8e8a0ull,  // c6   6.399693962052303e-07
    0xbf0a5216b9508edeull,  // c5  -5.020267341418275e-05
    0x3f476df64a40e392ull,  // c4   0.0007150127971789924
    0xbf799309ea0c81dcull,  // c3  -0.006243742682983524
    0x3fa3a334ce602c6bull,  // c2   0.038354540054648854
    0xbfc6a948101e6367ull,  // c1  -0.17704106127782923
    0x3ff0fefbd933b903ull,  // c0   1.062251900144077 (c0^2 ~ 2/sqrt(pi))
};
constexpr uint32_t kSatA21 = 0x41558c5au;  // 13.346765518188477: erfc(sqrt T) ~ 2^-22

struct ErfA21 {
  using T = float;
  static constexpr int kBlock = 32;
  static f32x16 apply(f32x16 x, mask16&) {
    const f64x8 lo = cvt_lo_f64(x), hi = cvt_hi_f64(x);
    f64x8 pl, ph;
    hornerPair(lo * lo, hi * hi, kErfA21, pl, ph);  // x^2 exact in double
    const f32x16 s = combine(cvt_f32(pl * pl), cvt_f32(ph * ph));
    return saturate(x, x * x, kSatA21, s * x);
  }
};

// ---- A24: x P(t), P of degree 16, in double, rounded once ---------------------------------------
constexpr uint64_t kErfA24[17] = {
    0x3c4ca6f11938c219ull,  // c16  3.1064686816282615e-18
    0xbcbec22b47d823a1ull,  // c15 -4.268595603399329e-16
    0x3d1ec4f20cd1a8a2ull,  // c14  2.7328644583789552e-14
    0xbd731e5d8f72439cull,  // c13 -1.0867674471598547e-12
    0x3dc09fc73009abb4ull,  // c12  3.023912197440591e-11
    0xbe05a63b2335f935ull,  // c11 -6.300787169976373e-10
    0x3e461e396f7c7e2bull,  // c10  1.0299526106602457e-08
    0xbe826046742b0352ull,  // c9  -1.369124281360798e-07
    0x3eb98f32f5cc465aull,  // c8   1.5234572494120914e-06
    0xbeee683ac21ba632ull,  // c7  -1.44992573640367e-05
    0x3f1f51077325b817ull,  // c6   0.00011946304292617702
    0xbf4bf24742ac5608ull,  // c5  -0.0008528564406755099
    0x3f75633728782213ull,  // c4   0.0052215723621960195
    0xbf9b8254cec9607aull,  // c3  -0.02686436187863748
    0x3fbce2e5d8c9e959ull,  // c2   0.11283718626683505
    0xbfd81273ea9280efull,  // c1  -0.3761262694115563
    0x3ff20dd74f5bc259ull,  // c0   1.1283791637362326
};
constexpr uint32_t kSatA24 = 0x416b027fu;  // 14.688109397888184: erfc(sqrt T) ~ 2^-24

struct ErfA24 {
  using T = float;
  static constexpr int kBlock = 32;
  static f32x16 apply(f32x16 x, mask16&) {
    const f64x8 lo = cvt_lo_f64(x), hi = cvt_hi_f64(x);
    f64x8 pl, ph;
    hornerPair(lo * lo, hi * hi, kErfA24, pl, ph);
    const f32x16 r = combine(cvt_f32(lo * pl), cvt_f32(hi * ph));
    return saturate(x, x * x, kSatA24, r);
  }
};

// ---- A11: x P(t)^2, P of degree 5, in single ------------------------------------------------------
constexpr uint32_t kErfA11[6] = {
    0xb78f18f8u,  // c5 -1.7058555e-05
    0x39f00702u,  // c4  0.00045781588
    0xbbaf8d5du,  // c3 -0.005357428
    0x3d175fffu,  // c2  0.036956783
    0xbe34718du,  // c1 -0.17621441
    0x3f87f527u,  // c0  1.062169
};
constexpr uint32_t kSatA11 = 0x40d74e66u;  // 6.728320121765137: erfc(sqrt T) ~ 2^-12

struct ErfA11 {
  using T = float;
  static constexpr int kBlock = 32;
  static f32x16 apply(f32x16 x, mask16&) {
    const f32x16 t = x * x;
    const f32x16 p = horner(t, kErfA11);
    return saturate(x, t, kSatA11, (p * p) * x);
  }
};

// ---- 64f: the node step of the tail kernels (erf/node_scheme.h) ------------------------------------
constexpr uint64_t kClamp = 0x4017f80000000000ull;    // 767/128 = 5.9921875, the last node
constexpr uint64_t kShift45 = 0x42c0000000000000ull;  // 2^45: its last fraction bit is 1/128
constexpr uint64_t kTinyD = 0x2ff0000000000000ull;    // 2^-256: below it d^2 is taken as 0

// The node k/128 of |x| (clamped to 767/128) with its table row; d = |x| - x0 is exact (the node
// step's floor of |x| is +0). The node is the nearest one in every rounding mode: a directed
// rounding would take a tiny |x| to node 1/128, where erf(x0) and the series cancel to a result
// with no correct digit (even of the wrong sign), and would double |d| for every other argument.
struct Node : erfdetail::Node64 {
  f64x8 ax;  // |x|
  f64x8 v;   // d^2, or 0 for a tiny argument
};

inline Node node(f64x8 x, const uint64_t* table) {
  Node n;
#if defined(VEKVM_SIMD_AVX2)
  // erfdetail::node64's steps with the entry's two words read as one row of two doubles (the
  // same bits; the two gathers were about half of the kernel's time).
  n.sign = x & f64(0x8000000000000000ull);
  n.a = min(abs(x), f64(kClamp));
  const f64x8 t = add_r<kNearest>(n.a, f64(kShift45));
  n.x0 = t - f64(kShift45);
  gather_rows2(reinterpret_cast<const double*>(table), erfdetail::lowIndex(t), n.w0, n.w1);
  n.d = max(n.a, f64(0)) - n.x0;
  n.u = n.x0 * n.d;
  n.d2 = n.d * n.d;
#else
  static_cast<erfdetail::Node64&>(n) = erfdetail::node64(x, table, kClamp, kShift45, 0);
#endif
  n.ax = abs(x);
  n.v = select(cmp_gt(n.a, f64(kTinyD)), n.d2, splat(0.0));
  return n;
}

// erf(x) = sigma (A + D (1 + Q)), D = (sigma d') B, d' = min(d, |x|) carries a NaN.
inline f64x8 finishPlain(const Node& n, f64x8 A, f64x8 B, f64x8 Q) {
  const f64x8 dn = min(n.d, n.ax);
  const f64x8 D = (dn ^ n.sign) * B;
  const f64x8 R = fma(Q, D, D);
  return R + (A ^ n.sign);
}

// A50: the series through u^5, u^3 v, u v^2 and v^2.
constexpr uint64_t kA50P[4] = {
    0xbfa6c16db05bdea5ull,  // c5 (u^5) -0.044444492128545655
    0x3fc1111235a363b1ull,  // c4 (u^4)  0.13333346957258876
    0xbfd55555555547f6ull,  // c3 (u^3) -0.3333333333331433
    0x3fe5555555554b0cull,  // c2 (u^2)  0.6666666666663743
};
constexpr uint64_t kA50E[3] = {
    0x3fcc71ca1c71eb57ull,  // e3 (u^3 v)  0.2222225798503483
    0xbfd9999c2be2dda8ull,  // e2 (u^2 v) -0.4000006130767937
    0x3fdfffffffffd4cdull,  // e1 (u v)    0.4999999999993861
};
constexpr uint64_t kA50F1 = 0xbfc5555800001b4full;  // f1 (u v^2) -0.1666669845582995
constexpr uint64_t kA50F0 = 0x3fb9999e2be2f122ull;  // f0 (v^2)    0.10000027247855717
constexpr uint64_t kA50G0 = 0xbfd5555555555555ull;  // g0 (v)     -0.3333333333333333

struct ErfA50 {
  using T = double;
  static constexpr int kBlock = 16;
  static f64x8 apply(f64x8 x, mask8&) {
    const Node n = node(x, erfNodeTable);
    const f64x8 A = n.w0, B = n.w1, u = n.u;
    const f64x8 P = fms(horner(u, kA50P), u * u, u);
    const f64x8 r = fma(fma(f64(kA50F1), u, f64(kA50F0)), n.v, f64(kA50G0));
    const f64x8 q = fma(horner(u, kA50E), u, r);
    const f64x8 Q = fma(q, n.v, P);
    return finishPlain(n, A, B, Q);
  }
};

// A26: the series cut after the second-order terms.
constexpr uint64_t kA26C2 = 0x3fe55557bbbbdca6ull;  // c2' (u^2)  0.6666678110767819
constexpr uint64_t kA26C1 = 0xbff0000180001429ull;  // c1' (u)   -1.0000014305126206
constexpr uint64_t kA26E1 = 0x3fe0000400005666ull;  // e1' (u v)  0.5000019073510884
constexpr uint64_t kA26E0 = 0xbfd5555c88892f64ull;  // e0' (v)   -0.33333504994947405

struct ErfA26 {
  using T = double;
  static constexpr int kBlock = 16;
  static f64x8 apply(f64x8 x, mask8&) {
    const Node n = node(x, erfNodeTable);
    const f64x8 A = n.w0, B = n.w1, u = n.u;
    const f64x8 p = fma(f64(kA26C2), u, f64(kA26C1)) * u;
    const f64x8 r = fma(f64(kA26E1), u, f64(kA26E0));
    const f64x8 Q = fma(r, n.v, p);
    // The sign of x on the result keeps -0 at -0 (this short form's Q is -0 there, and the
    // sum then comes out +0); every other result already carries the sign of x.
    return finishPlain(n, A, B, Q) | n.sign;
  }
};

// A53: erf(x) = sigma (h + 2^-32 (d W1 (1 + Q) + h F 2^-52)); Q includes 2/sqrt(pi) - 1.
constexpr uint64_t kA53P[6] = {
    0xbfa9ad4ac8de7654ull,  // p5 (u^5) -0.05015023900999141
    0x3fc341f806247cecull,  // p4 (u^4)  0.15045070934227256
    0xbfd812746b036ad0ull,  // p3 (u^3) -0.3761263890316231
    0x3fe812746b036e4cull,  // p2 (u^2)  0.7522527780633452
    0xbff20dd750429b6dull,  // p1 (u)   -1.1283791670955126
    0x3fc06eba8214db69ull,  // p0        0.1283791670955126 = 2/sqrt(pi) - 1
};
constexpr uint64_t kA53Q[4] = {
    0x3fd00c4f4df93fe6ull,  // q3 (u^3 v)  0.25075132956135204
    0xbfdce2f500d00e98ull,  // q2 (u^2 v) -0.45135235862128686
    0x3fe20dd75042830eull,  // q1 (u v)    0.5641895835470636
    0xbfd812746b0379e7ull,  // q0 (v)     -0.37612638903183754
};
constexpr uint64_t kA53R[3] = {
    0x3fc4a21da72d2522ull,  // r2 (u^2 v^2)  0.16119738257320032
    0xbfc81277cd9c0edfull,  // r1 (u v^2)   -0.18806359805613845
    0x3fbce2f21a042be2ull,  // r0 (v^2)      0.11283791670955126
};
constexpr uint64_t kA53T1 = 0x3f7565bcd0e6a53full;  // t1 (v^4)  0.005223977625442188
constexpr uint64_t kA53T0 = 0xbf9b82ce31288b51ull;  // t0 (v^3) -0.026866170645131252
constexpr uint64_t kSeriesBound = 0x3f9c000000000000ull;  // 3.5/128: below it, the series at 0
constexpr uint64_t kPatternMask = 0x007fffffffffffffull;
constexpr uint64_t k2p1016 = 0x7f70000000000000ull;  // 2^1016
constexpr uint64_t k2m32 = 0x3df0000000000000ull;    // 2^-32
constexpr uint64_t kOne64 = 0x3ff0000000000000ull;

struct ErfA53 {
  using T = double;
  static constexpr int kBlock = 8;
  static f64x8 apply(f64x8 x, mask8&) {
    Node n = node(x, erfPackedNodeTable);
    // Below 3.5/128 the node is 0..3 (rows of h = 0, W1 = 2^32): the series at 0.
    const mask8 series = cmp_lt(n.a, f64(kSeriesBound));
    n.x0 = select(series, splat(0.0), n.x0);
    n.d = select(series, n.a, n.d);
    n.v = select(cmp_gt(n.a, f64(kTinyD)), n.d * n.d, splat(0.0));
    const f64x8 W0 = n.w0, W1 = n.w1;
    const f64x8 u = n.x0 * n.d;
    const f64x8 h = min(W0 & f64(kPatternMask), n.ax) * f64(k2p1016);
    const f64x8 onePlusF = from_bits(bits(f64(kOne64)) | srl<32>(bits(W0)));
    const f64x8 c = fms(onePlusF, h, h);
    const f64x8 D = n.d * W1;
    f64x8 S = fma(f64(kA53T1), n.v, f64(kA53T0));
    S = fma(S, n.v, horner(u, kA53R));
    S = fma(S, n.v, horner(u, kA53Q));
    S = fma(S, n.v, horner(u, kA53P));
    S = fma(S, D, c);
    S = S + D;
    return fma(S, f64(k2m32) ^ n.sign, h ^ n.sign);
  }
};

}  // namespace

VEKVM_KERNEL(erfKernel_32f_A21, UNARY, 32f, runUnary<Lanewise<ErfA21>>)
VEKVM_KERNEL(erfKernel_32f_A24, UNARY, 32f, runUnary<Lanewise<ErfA24>>)
VEKVM_KERNEL(erfKernel_32f_A11, UNARY, 32f, runUnary<Lanewise<ErfA11>>)
VEKVM_KERNEL(erfKernel_64f_A50, UNARY, 64f, runUnary<Lanewise<ErfA50>>)
VEKVM_KERNEL(erfKernel_64f_A53, UNARY, 64f, runUnary<Lanewise<ErfA53>>)
VEKVM_KERNEL(erfKernel_64f_A26, UNARY, 64f, runUnary<Lanewise<ErfA26>>)

}  // namespace vekvm
