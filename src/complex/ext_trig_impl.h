// Extended-precision trigonometric helpers (see ext_trig.h). All arithmetic is 80-bit long
// double under the control word of x87ControlGuard; the compiler neither contracts nor
// reassociates it (-ffp-contract=off, no fast-math), so the splits and two-sums below do what
// they say.
//
// The definitions, for inlining: the element loops include this header and call these copies
// directly; ext_trig.cpp gives them their exported names.
#pragma once
#include "complex/ext_trig.h"

#include <bit>
#include <cstdint>

#include "complex/ext_real_impl.h"
#include "complex/prelude.h"
#include "platform/barrier.h"
#include "platform/fpenv.h"

namespace vekvm::cplx_impl {
namespace {
namespace trig {

#define D(b) std::bit_cast<double>(uint64_t{b})

namespace {

constexpr LD kDefaultNan = X(0xffff, 0xc000000000000000u);  // the stored default NaN

constexpr LD kPi2 = X(0x3fff, 0xc90fdaa22168c235u);   // pi/2 = 1.5707963267948966192
constexpr LD kPi4 = X(0x3ffe, 0xc90fdaa22168c235u);   // 0.78539816339744830963: pi/4
constexpr LD kPi34 = X(0x4000, 0x96cbe3f9990e91a8u);  // 2.356194490192344929: 3pi/4
constexpr LD kPi = X(0x4000, 0xc90fdaa22168c235u);    // 3.1415926535897932385: pi

inline LD fromBits(uint64_t m, unsigned se) { return ext80(uint16_t(se), m); }

inline LD absOf(LD x) { return x < 0 ? -x : x; }

// x rounded off toward zero (away = false) or away from zero, inexact raised; for |x| < 2^-75,
// where the helper's value is x itself to within far less than an ulp.
inline LD tinyForm(LD x, bool away) {
  if (x == 0) return x;
  if (bits(x).e() == 0) {
    LD t = opaque(kTiny) * kTiny;  // +0 with underflow and inexact
    t = bits(x).neg() ? -t : t;
    return away ? x + t : x - t;
  }
  LD big = x * k2p75;
  return (away ? big + x : big - x) * k2m75;
}

struct Pair {
  LD hi, lo;
};
// a + b = s + e exactly.
inline Pair twoSum(LD a, LD b) {
  LD s = a + b;
  LD bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}
// a*b = p + e exactly (Dekker split into 32-bit halves).
inline Pair twoProd(LD a, LD b) {
  LD p = a * b;
  LD ah = dekkerHi(a), al = a - ah, bh = dekkerHi(b), bl = b - bh;
  return {p, (((ah * bh - p) + ah * bl) + al * bh) + al * bl};
}
// twoProd(c, b) for c >= 0 of at most 31 significant bits and b >= 0: (2^32 + 1)*c is exact, so
// the split of c is c itself and +0; the two products of that zero add nothing (the sum before
// them is never -0) and are left out. The other operations are twoProd's, in its order.
inline Pair twoProdShortHead(LD c, LD b) {
  LD p = c * b;
  LD bh = dekkerHi(b), bl = b - bh;
  return {p, (c * bh - p) + c * bl};
}
inline Pair renorm(LD hi, LD lo) {
  LD s = hi + lo;
  return {s, (hi - s) + lo};
}
// (nh + nl)/(dh + dl): the quotient of the heads through a rounded reciprocal, corrected once by
// the exact remainder. The operands are renormalised first: a short table head leaves a tail
// far above the head's last place, and the one correction step is only first order in the tail.
inline Pair divPair(LD nh, LD nl, LD dh, LD dl) {
  Pair nn = renorm(nh, nl), dd = renorm(dh, dl);
  nh = nn.hi, nl = nn.lo, dh = dd.hi, dl = dd.lo;
  LD y = 1.0L / dh;
  LD q0 = nh * y;
  Pair p = twoProd(q0, dh);
  LD rem = ((nh - p.hi) - p.lo) + (nl - q0 * dl);
  return renorm(q0, rem * y);
}

// ---- Reduction by pi/4 ----

struct Reduced {
  LD hi, lo;  // r = hi + lo, |lo| <= ulp(hi)/2
  int n;      // q + 1: the multiple of pi/4 taken away is n with its lowest bit cleared
};

constexpr double kFourOverPi = D(0x3ff45f306dc9c883);  // 1.2732395447351628
// pi/4 in three pieces (k*piece exact for k < 2^18) and in five (k < 2^31).
// 0.7853981633974456, 2.6951514290790658e-15, -6.2684951034662496e-30
constexpr double kPi4Three[3] = {D(0x3fe921fb54442d00), D(0x3ce8469898cc5180), D(0xb9dfc8f8cbb5bf6c)};
// 0.7853981633670628, 3.038550253151983e-11, 1.0111331243555832e-21, 4.2392138301741147e-32,
// 1.0335160549131994e-43
constexpr double kPi4Five[5] = {D(0x3fe921fb54400000), D(0x3dc0b4611a600000), D(0x3b93198a2e000000),
                                D(0x396b839a25200000), D(0x37027044533e63a0)};

// a - k*pi/4 with pi/4 in kCount pieces, renormalised (a loop of constant count: unrolled).
template <int kCount>
[[gnu::always_inline]] inline Pair minusMultiple(LD a, LD k, const double* piece) {
  LD r = a - k * LD(piece[0]);  // exact: k*piece[0] is exact and within a factor 2 of a
  LD lo = 0.0L;
  for (int i = 1; i < kCount; ++i) {
    Pair s = twoSum(r, -(k * LD(piece[i])));
    r = s.hi;
    lo += s.lo;
  }
  return renorm(r, lo);
}

// a = |x| >= 2^-5 with exponent field e.
[[gnu::always_inline]] inline Reduced reducePi4(LD a, unsigned e) {
  if (e >= 0x401d) {  // a >= 2^30
    double out[2];
    const LD big = a;  // in memory only on this path
    int q = extTrigReduce(&big, 0, out);
    Pair r = renorm(out[0], out[1]);
    return {r.hi, r.lo, int(uint32_t(q) + 1u)};  // q is taken modulo 2^32: only its low bits count
  }
  LD y = a * LD(kFourOverPi);
  if (y < 1.0L) return {a, 0.0L, 0};
  // The integer part of y (1 <= y < 2^31): a truncating conversion (fisttp), not a store and
  // reload of y's significand.
  int q = int(y);
  int n = q + 1;
  LD k = LD(n & ~1);
  Pair res = e < 0x4010 ? minusMultiple<3>(a, k, kPi4Three) : minusMultiple<5>(a, k, kPi4Five);
  return {res.hi, res.lo, n};
}

// ---- Sine and cosine of a reduced argument r = rh + rl, |r| <= pi/4 (or a little more) ----

// -0.1666259765625, -0.000040690104166666666668
constexpr LD kS3h = X(0xbffc, 0xaaa0000000000000u), kS3l = X(0xbff0, 0xaaaaaaaaaaaaaaabu);
// 0.00830078125, 0.000032552083333333333318
constexpr LD kS5h = X(0x3ff8, 0x8800000000000000u), kS5l = X(0x3ff0, 0x8888888888888884u);
// -0.00019841269841269841246, 0.000002755731922398587104, -2.5052108385431667472e-8,
// 1.6059043833549322895e-10, -7.64716305228993635e-13, 2.8113700990447835828e-15,
// -8.157726529976580877e-18
constexpr LD kSinTail[7] = {X(0xbff2, 0xd00d00d00d00cffbu), X(0x3fec, 0xb8ef1d2ab6397771u),
                            X(0xbfe5, 0xd7322b3fa9c82df0u), X(0x3fde, 0xb092309ca8e0b798u),
                            X(0xbfd6, 0xd73f9df8b7a1cef7u), X(0x3fce, 0xca949fed3a4f8a69u),
                            X(0xbfc6, 0x967bc63b3fe9053cu)};  // c7 ... c19
// 8.8882034531905546175e-24
constexpr LD kC2l = X(0x3fb2, 0xabec40714050c9afu);            // c2 = -1/2 + kC2l
// 0.041015625, 0.00065104166666666666637
constexpr LD kC4h = X(0x3ffa, 0xa800000000000000u), kC4l = X(0x3ff4, 0xaaaaaaaaaaaaaaa5u);
// -0.001388888888888888884, 0.000024801587301587260425, -2.755731922396479519e-7,
// 2.0876756981000120264e-9, -1.1470744171462833998e-11, 4.7792943912126053547e-14,
// -1.5487144594826713588e-16
constexpr LD kCosTail[7] = {X(0xbff5, 0xb60b60b60b60b5ddu), X(0x3fef, 0xd00d00d00d006edcu),
                            X(0xbfe9, 0x93f27dbbc47e5d08u), X(0x3fe2, 0x8f76c77efc0fc2cau),
                            X(0xbfda, 0xc9cba3a10e36fe20u), X(0x3fd2, 0xd73d83472c35360au),
                            X(0xbfca, 0xb28dfb9ba5869f05u)};  // c6 ... c18

// The same coefficients as pairs of doubles (see pairsMatch).
constexpr double kSinTailPair[7][2] = {
    {D(0xbf2a01a01a01a01a), D(0x3b54000000000000)},  // -0.0001984126984126984, 6.617444900424221e-23
    {D(0x3ec71de3a556c72f), D(0xbb41e00000000000)},  // 2.755731922398587e-06, -2.957170689877074e-23
    {D(0xbe5ae64567f53906), D(0x3af0800000000000)},  // -2.5052108385431668e-08, 8.530300066953098e-25
    {D(0x3de6124613951c17), D(0xba5a000000000000)},  // 1.6059043833549323e-10, -1.3126645462877636e-27
    {D(0xbd6ae7f3bf16f43a), D(0x39f0900000000000)},  // -7.647163052289936e-13, 1.3065508742723008e-29
    {D(0x3ce95293fda749f1), D(0x3983480000000000)},  // 2.8113700990447835e-15, 1.1882987756869245e-31
    {D(0xbc62cf78c767fd21), D(0x3906200000000000)}};  // -8.157726529976581e-18, 5.326400002445949e-34
constexpr double kCosTailPair[7][2] = {
    {D(0xbf56c16c16c16c17), D(0x3bf1180000000000)},  // -0.001388888888888889, 5.791587776851279e-20
    {D(0x3efa01a01a01a00e), D(0xbb82400000000000)},  // 2.480158730158726e-05, -4.830734777309682e-22
    {D(0xbe927e4fb7788fcc), D(0x3b37c00000000000)},  // -2.7557319223964797e-07, 1.9645539548134407e-23
    {D(0x3e21eed8efdf81f8), D(0x3ac6500000000000)},  // 2.087675698100012e-09, 1.4419115169991742e-25
    {D(0xbda939747421c6e0), D(0x3a3e000000000000)},  // -1.1470744171462834e-11, 3.7865323450608567e-28
    {D(0x3d2ae7b068e586a7), D(0xb9bf600000000000)},  // 4.7792943912126055e-14, -1.5469069313318278e-30
    {D(0xbca651bf7374b0d4), D(0x392f600000000000)}};  // -1.5487144594826714e-16, 3.0213026002574762e-33
static_assert(pairsMatch(kSinTailPair, kSinTail, 7) && pairsMatch(kCosTailPair, kCosTail, 7));
// kS3l, kS5l, kC2l and kC4l as pairs.
constexpr double kSinCosLowPairs[4][2] = {
    {D(0xbf05555555555555), D(0xbba5580000000000)},  // -4.0690104166666664e-05, -2.2598574334948716e-21
    {D(0x3f01111111111111), D(0x3b80800000000000)},  // 3.255208333333333e-05, 4.367513634279986e-22
    {D(0x3b257d880e280a19), D(0x37baf00000000000)},  // 8.888203453190554e-24, 3.0922733471948603e-40
    {D(0x3f45555555555555), D(0x3be5280000000000)}};  // 0.0006510416666666666, 3.5840081580697583e-20
constexpr LD kSinCosLow[4] = {kS3l, kS5l, kC2l, kC4l};
constexpr double kHalfD[1] = {0.5};  // read through a hidden pointer: an operand, not a ten-byte 1/2
static_assert(pairsMatch(kSinCosLowPairs, kSinCosLow, 4));

// horner(x, c, n) with the coefficients c[i] = hi + lo given as pairs of doubles (pairsMatch).
[[gnu::always_inline]] inline LD hornerPairs(LD x, const double (*c)[2], int n) {
  const double (*t)[2] = opaque(c);
  LD p = LD(t[n - 1][0]) + t[n - 1][1];
  _Pragma("GCC unroll 8") for (int i = n - 2; i >= 0; --i) p = (LD(t[i][0]) + t[i][1]) + x * p;
  return p;
}

// sin r = r + c3 r^3 + ... + c19 r^19: the leading parts of the r^3 and r^5 terms come from
// the 12-bit head h of r exactly, the differences r^3 - h^3 and r^5 - h^5 from the rest, and the
// tail rl of r enters through the derivative cos r ~ 1 - r^2/2.
[[gnu::always_inline]] inline LD sinReduced(LD r, LD rl) {
  LD h = cutRel(r, kCut52), l = r - h;
  LD r2 = r * r, r3 = r2 * r, r5 = r3 * r2;
  LD h2 = h * h, h3 = h2 * h, h5 = h3 * h2;
  LD d2 = l * (r + h);
  LD d3 = l * (r2 + r * h + h2);
  LD d5 = d2 * r3 + h2 * d3;
  LD tail = (r5 * r2) * horner(r2, kSinTail, 7);
  LD small = (((kS3l * r3 + kS5l * r5) + tail) + (kS3h * d3 + kS5h * d5)) + (rl - 0.5L * r2 * rl);
  return r + (kS3h * h3 + (kS5h * h5 + small));
}

// cos r = 1 + c2 r^2 + ... + c18 r^18 with c2 = -1/2 + kC2l: -h^2/2 and kC4h*h^4 exact from
// the 12-bit head, 1 - h^2/2 kept with its rounding error.
[[gnu::always_inline]] inline LD cosReduced(LD r, LD rl) {
  LD h = cutRel(r, kCut52), l = r - h;
  LD r2 = r * r, h2 = h * h;
  LD d2 = l * (r + h) + 2.0L * r * rl;  // (r + rl)^2 - h^2
  LD d4 = d2 * (r2 + h2);
  Pair one = twoSum(1.0L, -0.5L * h2);
  LD tail = (r2 * r2 * r2) * horner(r2, kCosTail, 7);
  LD small = ((kC2l * r2 + kC4l * (r2 * r2)) + tail) + (kC4h * d4 - 0.5L * d2);
  return one.hi + ((kC4h * (h2 * h2) + small) + one.lo);
}

// sin r and cos r together, by the operations of sinReduced and cosReduced (so the same values
// bit for bit), arranged so that few extended values are alive at once. The head h of r
// (12 bits), the rest l = r - h (at most 53 bits: r has 64) and h^2, h^3, h^4 (at most 48 bits)
// are exact as doubles and kept so: they are read as eight-byte operands and hold no x87
// register (reread at every use: the compiler would otherwise keep one extended copy and spill
// it in ten). The sine is finished first; the cosine keeps only what it shares with it.
[[gnu::always_inline]] inline void sinCosReduced(LD r, LD rl, LD* sinOut, LD* cosOut) {
  const double (*k)[2] = opaque(kSinCosLowPairs);
  LD hx = cutRel(r, kCut52);
  double hv = double(hx), lv = double(r - hx);
  auto h = [&] { return LD(reread(hv)); };
  auto l = [&] { return LD(reread(lv)); };
  // h^2, h^3 and h^4 are exact products of doubles, so they are formed in the vector unit (the
  // same values; an exact product raises no flag and reads no rounding mode), which leaves the
  // x87 unit, whose throughput bounds these loops, three multiplications, loads and stores fewer.
  const double hd = reread(hv);
  double h2v = hd * hd;
  auto h2 = [&] { return LD(reread(h2v)); };
  double h3v = h2v * hd;
  auto h3 = [&] { return LD(reread(h3v)); };
  double h4v = h2v * h2v;  // at most 48 bits
  auto h4 = [&] { return LD(reread(h4v)); };
  LD r2 = r * r;
  LD d2 = l() * (r + h());  // r^2 - h^2 (without the tail rl)
  // The terms of the tail rl first, so that rl dies early.
  LD d2c = d2 + 2.0L * r * rl;
  const double* half = opaque(kHalfD);
  LD sR = rl - LD(half[0]) * r2 * rl;
  // Sine: r + c3 r^3 + ... as in sinReduced.
  LD r3 = r2 * r;
  LD d3 = l() * (r2 + r * h() + h2());
  LD sB = kS3h * d3 + kS5h * (d2 * r3 + h2() * d3);
  LD r5 = r3 * r2;
  LD sA = pairSum(k[0]) * r3 + pairSum(k[1]) * r5;
  LD sTail = (r5 * r2) * hornerPairs(r2, kSinTailPair, 7);
  LD sSmall = ((sA + sTail) + sB) + sR;
  *sinOut = r + (kS3h * h3() + (kS5h * (h3() * h2()) + sSmall));
  // Cosine: 1 + c2 r^2 + ... as in cosReduced.
  LD cD = kC4h * (d2c * (r2 + h2())) - LD(half[0]) * d2c;
  LD r4 = r2 * r2;
  LD cTail = (r4 * r2) * hornerPairs(r2, kCosTailPair, 7);
  LD cSmall = ((pairSum(k[2]) * r2 + pairSum(k[3]) * r4) + cTail) + cD;
  Pair one = twoSum(1.0L, -0.5L * h2());
  *cosOut = one.hi + ((kC4h * h4() + cSmall) + one.lo);
}

// Small arguments, |x| < 2^-5 (e the exponent field of x).
inline LD sinSmall(LD x, unsigned e) {
  LD x2 = x * x, x3 = x2 * x;
  if (e >= 0x3ff4) {  // 2^-11
    // -0.16666666666666666666, -0.00019841269835938328675, 0.0083333333333333143305,
    // 0.0000027556702828429500628
    return x + (x3 * (X(0xbffc, 0xaaaaaaaaaaaaaaaau) + X(0xbff2, 0xd00d00cf1ce4a850u) * (x2 * x2)) +
                (x3 * x2) * (X(0x3ff8, 0x88888888888830e6u) + X(0x3fec, 0xb8ee0e12bdeada13u) * (x2 * x2)));
  }
  // -0.16666666666666666015, 0.008333333261821064498
  if (e >= 0x3fec) return x + x3 * (X(0xbffc, 0xaaaaaaaaaaaaa8cau) + X(0x3ff8, 0x88888874e04e0633u) * x2);
  if (e >= 0x3fb4) return x + X(0xbffc, 0xaaaaaaaaaa884444u) * x3;  // -0.16666666666663611333
  return tinyForm(x, false);
}
inline LD cosSmall(LD x, unsigned e) {
  LD x2 = x * x;
  if (e >= 0x3ff4) {
    // -0.49999999999999999997, -0.0013888888883024240158, 0.04166666666666645764,
    // 0.000024800909267773826735
    return 1.0L + x2 * (X(0xbffd, 0xffffffffffffffffu) + X(0xbff5, 0xb60b60b4c13a3733u) * (x2 * x2)) +
           (x2 * x2) * (X(0x3ffa, 0xaaaaaaaaaaa9b9adu) + X(0x3fef, 0xd00b8c0f465d9116u) * (x2 * x2));
  }
  // -0.49999999999999995444, 0.041666666166080785392
  if (e >= 0x3fec) return 1.0L + x2 * (X(0xbffd, 0xfffffffffffff96fu) + X(0x3ffa, 0xaaaaaa884444473eu) * x2);
  if (e >= 0x3fb4) return 1.0L + X(0xbffd, 0xffffffffffaa0000u) * x2;  // -0.4999999999998472333
  if (x == 0) return 1.0L;
  return 1.0L - opaque(kTiny);  // rounds to 1, inexact
}

// sin |x| and cos |x| after reduction, with the octant's swap and signs.
[[gnu::always_inline]] inline LD sinOf(const Reduced& rd, bool neg) {
  LD v = (rd.n & 2) ? cosReduced(rd.hi, rd.lo) : sinReduced(rd.hi, rd.lo);
  return (neg ^ ((rd.n >> 2) & 1)) ? -v : v;
}
[[gnu::always_inline]] inline LD cosOf(const Reduced& rd) {
  LD v = (rd.n & 2) ? sinReduced(rd.hi, rd.lo) : cosReduced(rd.hi, rd.lo);
  return (((uint32_t(rd.n) + 2u) >> 2) & 1) ? -v : v;
}

// ---- Tangent ----

// 0.33333333333333333334, 0.1333333333333333375, 0.05396825396823377182, 0.02186948857190484128,
// 0.0088632069283251792555, 0.0036026718973669117862
constexpr LD kT3 = X(0x3ffd, 0xaaaaaaaaaaaaaaabu), kT5 = X(0x3ffc, 0x88888888888889bcu),
             kT7 = X(0x3ffa, 0xdd0dd0dd0d75e827u), kT9 = X(0x3ff9, 0xb327a4464a5bed85u),
             kT11 = X(0x3ff8, 0x9136fbf9450380c3u), kT13 = X(0x3ff6, 0xec1acdfa377c81f7u);
// 0.33333333333333333334, 0.022222222222222222223, 0.0021164021164021133674,
// 0.00021164021164558428487, 0.000021377794856085453677, 0.0000021659900352145786717
constexpr LD kCotTail[6] = {X(0x3ffd, 0xaaaaaaaaaaaaaaabu), X(0x3ff9, 0xb60b60b60b60b60cu),
                            X(0x3ff6, 0x8ab355e008aafd63u), X(0x3ff2, 0xddebbc99bfaa9234u),
                            X(0x3fef, 0xb35477029ef47093u), X(0x3fec, 0x915b6ceadec1e375u)};
constexpr LD kSixtyFourOverPi = X(0x4003, 0xa2f9836e4e44152au);  // 64/pi = 20.37183271576260
// pi/64 = 0.049087385210441425 + 1.899093908283185e-12
constexpr double kPi64Hi = D(0x3fa921fb54400000), kPi64Lo = D(0x3d80b4611a626331);

// tan(r + rl) for |r| < pi/64 as a pair.
inline Pair tanReduced(LD r, LD rl) {
  LD r2 = r * r, r4 = r2 * r2, r8 = r4 * r4;
  LD p = (r2 * r) * (kT3 + kT7 * r4 + kT11 * r8) + (r4 * r) * (kT5 + kT9 * r4 + kT13 * r8);
  LD s = p + (rl + r2 * rl);  // the tail through the derivative 1 + tan^2
  return renorm(r, s);
}
// -cot(r + rl) = -1/r + r*(d0 + d1 r^2 + ... + d5 r^10) for |r| < pi/64 as a pair; -1/r is the
// rounded reciprocal corrected once by its exact remainder.
inline Pair negCotReduced(LD r, LD rl) {
  LD y = 1.0L / r;
  Pair p = twoProd(y, r);
  LD eps = ((1.0L - p.hi) - p.lo) - y * rl;  // 1 - y*(r + rl)
  LD rest = r * horner(r * r, kCotTail, 6) - y * eps;
  return renorm(-y, rest);
}

// tan |x| (n & 2 = 0) or -cot |x| with the sign of x given to r.
inline LD tanOf(Reduced rd, bool neg) {
  LD r = neg ? -rd.hi : rd.hi, rl = neg ? -rd.lo : rd.lo;
  bool cot = rd.n & 2;
  LD w = kSixtyFourOverPi * r;
  if (absOf(w) < 1.0L) {
    Pair t = cot ? negCotReduced(r, rl) : tanReduced(r, rl);
    return t.hi + t.lo;
  }
  // r = u*pi/64 + r', tan(theta_u + r') from the table rows of u.
  int u = int(w);  // toward zero
  LD uf = LD(u);
  Pair rp = twoSum(r - uf * LD(kPi64Hi), -(uf * LD(kPi64Lo)));  // first difference exact
  rp = renorm(rp.hi, rp.lo + rl);
  Pair t = tanReduced(rp.hi, rp.lo);
  const double* K = extTanTables[0][u + 17];   // tan + cot
  const double* T = extTanTables[1][u + 17];   // tan
  const double* C = extTanTables[2][u + 17];   // -cot
  // N = (tan + cot)*t; the 22-bit head times the halves of t is exact.
  LD thh = dekkerHi(t.hi), thl = t.hi - thh;
  Pair n = twoSum(LD(K[0]) * thh, LD(K[0]) * thl);
  n.lo += LD(K[0]) * t.lo + LD(K[1]) * t.hi;
  Pair d, base;
  if (!cot) {  // tan theta + (tan + cot) t/(cot - t)
    d = twoSum(-LD(C[0]), -t.hi);
    d.lo += -LD(C[1]) - t.lo;
    base = {LD(T[0]), LD(T[1])};
  } else {  // -cot theta + (tan + cot) t/(tan + t)
    d = twoSum(LD(T[0]), t.hi);
    d.lo += LD(T[1]) + t.lo;
    base = {LD(C[0]), LD(C[1])};
  }
  Pair q = divPair(n.hi, n.lo, d.hi, d.lo);
  Pair s = twoSum(base.hi, q.hi);
  return s.hi + (s.lo + (base.lo + q.lo));
}

inline LD tanSmall(LD x, unsigned e) {  // |x| < 2^-10
  LD x2 = x * x, x3 = x2 * x;
  if (e >= 0x3ff3) {  // 2^-12
    // 0.33333333333333333334, 0.053968253968243891053, 0.13333333333333333334,
    // 0.0218695054419606744
    return x + (x3 * (X(0x3ffd, 0xaaaaaaaaaaaaaaabu) + X(0x3ffa, 0xdd0dd0dd0da37ad5u) * (x2 * x2)) +
                (x3 * x2) * (X(0x3ffc, 0x8888888888888889u) + X(0x3ff9, 0xb327ad54e4ae415du) * (x2 * x2)));
  }
  // 0.33333333333333330935, 0.13333333655019018565
  if (e >= 0x3fec) return x + x3 * (X(0x3ffd, 0xaaaaaaaaaaaaa736u) + X(0x3ffc, 0x888888bfcc6b5d1au) * x2);
  if (e >= 0x3fb4) return x + X(0x3ffd, 0xaaaaaaaaab333444u) * x3;  // 0.33333333333357587265
  return tinyForm(x, true);
}

// ---- Arc tangent ----

// -0.3333333333333333326, 0.19999999999995635466, -0.1428571415939420568, 0.111093773327547280224
constexpr LD kA3 = X(0xbffd, 0xaaaaaaaaaaaaaa90u), kA5 = X(0x3ffc, 0xcccccccccc9ba8e3u),
             kA7 = X(0xbffc, 0x9249247c9586e873u), kA9 = X(0x3ffb, 0xe38521d9d93223acu);
// -0.3333333333333327921, 0.19999998403447114402
constexpr LD kAs3 = X(0xbffd, 0xaaaaaaaaaaaa5cabu), kAs5 = X(0x3ffc, 0xcccccbba83a9592eu);

// kA3 ... kA9 as pairs (see pairsMatch).
constexpr double kAtanPairs[4][2] = {
    {D(0xbfd5555555555555), D(0xbc74800000000000)},  // -0.3333333333333333, -1.7780915628762273e-17
    {D(0x3fc9999999999375), D(0x3c4c600000000000)},  // 0.19999999999995635, 3.076423664427619e-18
    {D(0xbfc249248f92b0dd), D(0xbc3cc00000000000)},  // -0.14285714159394206, -1.5585406229479126e-18
    {D(0x3fbc70a43b3b2644), D(0x3c5d600000000000)}};  // 0.11109377332754727, 6.3696877633523385e-18
constexpr LD kAtanCoeffs[4] = {kA3, kA5, kA7, kA9};
static_assert(pairsMatch(kAtanPairs, kAtanCoeffs, 4));

inline LD atanTail(LD t) {  // atan t - t for |t| < 2^-7
  const double (*k)[2] = opaque(kAtanPairs);
  LD t2 = t * t;
  return (t2 * t) * (pairSum(k[0]) + t2 * (pairSum(k[1]) + t2 * (pairSum(k[2]) + t2 * pairSum(k[3]))));
}
// atan x for |x| < 2^-7 (e its exponent field).
inline LD atanSmall(LD x, unsigned e) {
  if (e >= 0x3ff3) return x + atanTail(x);
  LD x2 = x * x;
  if (e >= 0x3fed) return x + (x2 * x) * (kAs3 + kAs5 * x2);
  if (e >= 0x3fb4) return x + X(0xbffd, 0xaaaaaaaaa2aaaaabu) * (x2 * x);  // -0.33333333332969535454
  return tinyForm(x, false);
}
inline Pair theta(int i) { return {LD(extAtanTable[i][0]), LD(extAtanTable[i][1])}; }
inline Pair negate(Pair p) { return {-p.hi, -p.lo}; }
// th + (t + atan-tail) with t = (t.hi, t.lo) small and th a table angle, as one rounded value.
[[gnu::always_inline]] inline LD thetaPlus(Pair th, Pair t) {
  Pair s = twoSum(th.hi, t.hi);
  return s.hi + (s.lo + (th.lo + (t.lo + atanTail(t.hi))));
}
// The integer nearest v >= 0 (small), as an int for the table index and as an extended number:
// the shifted sum's difference with the shifter is that integer exactly, so the value needs no
// round trip through an integer register and stays off the store and reload of the index.
struct Nearest {
  int i;
  LD v;
};
inline Nearest nearest(LD v) {
  LD t = v + kShift63;
  return {int32_t(uint32_t(bits(t).m)), t - kShift63};
}

// The multiple c of 1/128 nearest q >= 0 (small) and i = 128c: the shifter 1.5*2^56 has the
// last place 2^-7, so the shifted sum rounds q to that grid as kShift63 rounds 128q to the
// integers (the scaling by 128 is exact), without the two scalings on the chain.
struct Grid128 {
  int i;
  LD c;
};
inline Grid128 nearestGrid128(LD q) {
  constexpr LD kShift56 = X(0x4037, 0xc000000000000000u);  // 1.5*2^56
  LD t = q + kShift56;
  return {int32_t(uint32_t(bits(t).m)), t - kShift56};
}

// atan2-style table step for 0 <= num <= den (num/den = q): with i = round(128 q), c = i/128,
// atan q = theta_i + atan((num - c den)/(den + c num)).
struct TableStep {
  int i;
  Pair t;
};
inline TableStep tableStep(LD num, LD den) {
  Grid128 n = nearestGrid128(num / den);
  int i = n.i;
  LD c = n.c;
  // c = i/128 has at most 8 significant bits (0 <= i <= 128).
  Pair cd = twoProdShortHead(c, den), cn = twoProdShortHead(c, num);
  Pair nm = renorm(num - cd.hi, -cd.lo);  // num - cd.hi is exact (within a factor 2, or c = 0)
  // den + cn.hi as a pair: cn.hi = c*num rounded is at most den (c <= 1, num <= den), so
  // bb = s - den is exact (s within den ... 2 den), s - bb is den, den - den is +0, and
  // twoSum's (den - (s - bb)) + (cn.hi - bb) is cn.hi - bb: taken alone, two operations shorter
  // on the chain, the same value.
  LD s = den + cn.hi;
  Pair dn = {s, cn.hi - (s - den)};
  dn.lo += cn.lo;
  return {i, divPair(nm.hi, nm.lo, dn.hi, dn.lo)};
}

// tableStep in a shorter form, the same values, for num and den between 2^-900 and 2^900: for
// callers that take several steps side by side, where the x87 stack holds one step's values at a
// time and every value beyond eight is spilled and reloaded in ten bytes.
// - The halves of the splits of num, den and the reduced denominator (at most 33 significant
//   bits each, and in that range normal doubles exactly: the low half of v is zero or above
//   |v|*2^-66) are kept as doubles in memory and read as eight-byte operands of the products that
//   take them; they are off the chain. The split of the quotient head q0 is on the chain and stays
//   on the x87 stack (through memory it adds a store and reload to the chain). The factors
//   2^32 + 1 and 2^32 are eight-byte operands read through a hidden pointer.
// - The index is read from c = i/128 (at most 8 bits, so exact as a float) in the vector unit,
//   128*float(c) exact: no ten-byte store of the shifted sum for its significand.
// - divPair's renormalisation of the numerator is left out: nm is the exact two-sum of
//   num - cd.hi and -cd.lo (|num - cd.hi| >= |cd.lo| unless num - cd.hi is 0, as c*den lies
//   within a factor 2 of num), so its head is the rounded sum of the pair and its tail never -0;
//   renormalised again, the head stays and (hi - hi) + lo is +0 + lo = lo.
// - Independent operations come in the order that keeps the fewest values alive (n - q0*d2
//   before the split product's sum); each operation has the operands and rounding it had.
constexpr double kSplitFactors[2] = {D(0x41f0000000100000), D(0x41f0000000000000)};  // 2^32 + 1, 2^32
[[gnu::always_inline]] inline LD splitHi(LD v, const double* k) { return LD(k[0]) * v - LD(k[1]) * v; }
// v's split halves stored as doubles in h[0], h[1].
[[gnu::always_inline]] inline void splitTo(LD v, const double* k, double* h) {
  LD hi = splitHi(v, k);
  h[0] = double(hi);
  h[1] = double(v - hi);
}
[[gnu::always_inline]] inline LD half(double& h) { return reread(h); }
[[gnu::always_inline]] inline TableStep tableStepShort(LD num, LD den) {
  constexpr LD kShift56 = X(0x4037, 0xc000000000000000u);  // 1.5*2^56
  const double* k = opaque(kSplitFactors);
  double dh[2], nh[2], eh[2];
  splitTo(den, k, dh);
  splitTo(num, k, nh);
  LD c = (num / den + kShift56) - kShift56;
  const int i = int(float(c) * 128.0f);
  // twoProdShortHead(c, den), then nm = renorm(num - cd.hi, -cd.lo)
  LD cdh = c * den;
  LD b = -((c * half(dh[0]) - cdh) + c * half(dh[1]));
  LD a = num - cdh;
  LD n1 = a + b, n2 = (a - n1) + b;
  // twoProdShortHead(c, num), then den + cn.hi as a pair (see tableStep)
  LD cnh = c * num;
  LD cnl = (c * half(nh[0]) - cnh) + c * half(nh[1]);
  LD s = den + cnh;
  LD dlo = (cnh - (s - den)) + cnl;
  // divPair(n1, n2, s, dlo), its numerator already renormalised
  LD d1 = s + dlo, d2 = (s - d1) + dlo;
  splitTo(d1, k, eh);
  LD y = 1.0L / d1;
  LD q0 = n1 * y;
  LD p = q0 * d1;
  LD e2 = n2 - q0 * d2;
  LD qhi = splitHi(q0, k), qlo = q0 - qhi;  // on the chain: kept on the stack
  LD pl = (((qhi * half(eh[0]) - p) + qhi * half(eh[1])) + qlo * half(eh[0])) + qlo * half(eh[1]);
  LD r = (((n1 - p) - pl) + e2) * y;
  LD h = q0 + r;
  return {i, {h, (q0 - h) + r}};
}

// ---- Arc sine series S(v) = v + v^3 P(v^2) ----

constexpr LD kAsin3h = X(0x3ffc, 0xaaa0000000000000u);         // 0.1666259765625
// 0.00004069010416666666633, 0.07500000000000000029, 0.044642857142857043892,
// 0.030381944444462263811, 0.02237215908899419383, 0.017352764555262201963, 0.01396483763926935132,
// 0.01155199388735753843, 0.009757439933747993323, 0.008450757127518729985,
// 0.0067551340542278264514
constexpr LD kAsinSet1[12] = {X(0x3ff0, 0xaaaaaaaaaaaaaa45u),  // c3 - kAsin3h, then c5 ... c25
                              X(0x3ffb, 0x99999999999999c4u), X(0x3ffa, 0xb6db6db6db6d44c2u),
                              X(0x3ff9, 0xf8e38e38e42eb98du), X(0x3ff9, 0xb745d17419b769c6u),
                              X(0x3ff9, 0x8e276288523d9b65u), X(0x3ff8, 0xe4ccc63d185bb5e8u),
                              X(0x3ff8, 0xbd4492fcc966a166u), X(0x3ff8, 0x9fddab5a1ed5d6f2u),
                              X(0x3ff8, 0x8a750b5f4defa97bu), X(0x3ff7, 0xdd5a2bebe7917f3cu),
                              X(0x3ff8, 0x9910a6d3c4a1c288u)};  // 0.0093423489734708464676
constexpr LD kAsin5h = X(0x3ffb, 0x99a0000000000000u);          // 0.07501220703125
constexpr LD kAsinSet2[18] = {
    // 0.00004069010416666666336, -0.00001220703124999844232, 0.044642857142856851,
    // 0.030381944444473346778, 0.022372159089164048658, 0.017352764492986732758,
    // 0.0139648417875750845445, 0.0115518409316051527185, 0.009761001118104914792,
    // 0.008397333602997646685, 0.0072510709498591874772, 0.0068602185484670097954,
    // 0.0036258876874836642812, 0.013288461208990761724, -0.018281736957632491524,
    // 0.049521677704442477603, -0.05331705410720659716
    X(0x3ff0, 0xaaaaaaaaaaaaa6c3u), X(0xbfee, 0xccccccccccb010ddu),  // c3 - kAsin3h, c5 - kAsin5h
    X(0x3ffa, 0xb6db6db6db6c665eu), X(0x3ff9, 0xf8e38e38e4928d22u), X(0x3ff9, 0xb745d1741fb15458u),
    X(0x3ff9, 0x8e27627fc31e0c15u), X(0x3ff8, 0xe4cccab15f6c53fbu), X(0x3ff8, 0xbd43eec0a130d62cu),
    X(0x3ff8, 0x9fec9b2505d12803u), X(0x3ff8, 0x8994f84cb3d7c8e9u), X(0x3ff7, 0xed9a644b9976ebf2u),
    X(0x3ff7, 0xe0cbaf278fe185abu), X(0x3ff6, 0xeda04d0965eb32d5u), X(0x3ff8, 0xd9b7d893a2485751u),
    X(0xbff9, 0x95c394cb1b7e3a64u), X(0x3ffa, 0xcad73e22f028f11fu), X(0xbffa, 0xda62fbbb5a2c344au),
    X(0x3ffa, 0xa709abab5c15445bu)};  // 0.04078070696210051405: c7 ... c37

// S(v + vt) as a pair for |v| < 0.5; set 2 for |v| >= 0.25. The 12-bit head h of v gives
// kAsin3h*h^3 exactly; vt enters through the derivative 1/sqrt(1 - v^2) ~ 1 + v^2/2.
inline Pair asinSeries(LD v, LD vt) {
  LD h = cutRel(v, kCut52), l = v - h;
  LD v2 = v * v, v3 = v2 * v, v5 = v3 * v2;
  LD h2 = h * h, h3 = h2 * h;
  LD d3 = l * (v2 + v * h + h2);
  LD rest;
  if (absOf(v) < 0.25L) {
    rest = (kAsinSet1[0] * v3 + kAsin3h * d3) + v5 * horner(v2, kAsinSet1 + 1, 11);
  } else {
    rest = (kAsinSet2[0] * v3 + kAsin3h * d3) +
           (kAsin5h * v5 + (kAsinSet2[1] * v5 + (v5 * v2) * horner(v2, kAsinSet2 + 2, 16)));
  }
  rest += vt + 0.5L * v2 * vt;
  Pair s = twoSum(v, kAsin3h * h3);
  return {s.hi, s.lo + rest};
}
// S(x) for 2^-12 <= |x| < 2^-7 and below (e the exponent field).
inline LD asinSmall(LD x, unsigned e) {
  LD x2 = x * x, x3 = x2 * x;
  if (e >= 0x3ff3) {
    // 0.16666666666666666663, 0.04464285695315481101, 0.07500000000000431519,
    // 0.030385411781860553701
    return x + (x3 * (X(0x3ffc, 0xaaaaaaaaaaaaaaa8u) + X(0x3ffa, 0xb6db6da9d2265cffu) * (x2 * x2)) +
                (x3 * x2) * (X(0x3ffb, 0x9999999999a35123u) + X(0x3ff9, 0xf8ead3bc1d5c897eu) * (x2 * x2)));
  }
  // 0.16666666666666657278, 0.07500000405374801331
  if (e >= 0x3fed) return x + x3 * (X(0x3ffc, 0xaaaaaaaaaaaa8f9bu) + X(0x3ffb, 0x99999a24e2be9f00u) * x2);
  return x + X(0x3ffc, 0xaaaaaaaaaf8aaaabu) * x3;  // 0.16666666666777511334
}
// 1.5707963267341256142, 6.0771005065061926015e-11
constexpr LD kPi2Hi = X(0x3fff, 0xc90fdaa200000000u), kPi2Lo = X(0x3fdd, 0x85a308d313198a2eu);
// 3.1415926534682512283, 1.2154201013012385203e-10
constexpr LD kPiHi = X(0x4000, 0xc90fdaa200000000u), kPiLo = X(0x3fde, 0x85a308d313198a2eu);

}  // namespace

// ---- Payne-Hanek reduction ----

inline int extTrigReduce(const long double* xp, int p, double* out) {
  static constexpr double kOddAdjust[2] = {0.0, -1.0};  // read as doubles: same values
  // 0.7853981633670628, 3.038550253253096e-11
  static constexpr double kPi4Hi = D(0x3fe921fb54400000), kPi4Lo = D(0x3dc0b4611a626331);
  const LD* s = extTwoOverPiChunks;
  LD x = opaque_x87(*xp);
  int E = int(bits(x).e());
  // The slots carry 2^218 and x carries 2^-217: every sum below is (4/pi)*x.
  LD xs = x * LD(D(0x3260000000000000));  // 2^-217
  Bits b = bits(xs);
  LD xh = fromBits(b.m & 0xffffffff00000000u, b.se), xl = xs - xh;  // 32 + 32 bits
  int c = (E - 16417) / 31;  // toward zero
  int rem = (E - 16417) - 31 * c;
  // Products below slot c (and xh*s_c) are multiples of 8. Arguments below 2^30 lie outside the
  // contract; c is clamped so that no read leaves the table.
  if (c < 0) c = 0, rem = 0;
  if (c > 528) c = 528;
  LD carried = 0.0L, carriedErr = 0.0L;
  int bi = c;
  if (rem > 16) {  // the leading 40 bits of G_c are a multiple of 8: drop them
    Pair g = twoSum(xl * s[c], xh * s[c + 1]);
    LD top = fromBits(bits(g.hi).m & 0xffffffffff000000u, bits(g.hi).se);
    carried = g.hi - top;
    carriedErr = g.lo;
    bi = c + 1;
  }
  Pair s1 = twoSum(carried, xl * s[bi]);
  Pair s2 = twoSum(s1.hi, xh * s[bi + 1]);
  LD S = s2.hi;
  LD est = S + (((carriedErr + s1.lo) + s2.lo) + xl * s[bi + 1] + xh * s[bi + 2]);
  // q: the integer part of the estimate, read from its significand (low 32 bits).
  Bits be = bits(est);
  int ee = int(be.e()) - 16383;
  uint32_t q = 0;
  LD ipart = 0.0L;
  if (ee >= 0) {
    int sh = 63 - ee;
    q = uint32_t(be.m >> sh);
    ipart = fromBits(be.m & ~((uint64_t{1} << sh) - 1), be.se);
  }
  LD fh = S - ipart, fl = 0.0L;
  auto add = [&](LD t) {
    Pair r = twoSum(fh, t);
    fh = r.hi;
    fl += r.lo;
  };
  add(LD(kOddAdjust[(q + uint32_t(p)) & 1]));  // the even multiple q or q + 1
  add(carriedErr);
  add(s1.lo);
  add(s2.lo);
  add(xl * s[bi + 1]);
  add(xh * s[bi + 2]);
  add(xl * s[bi + 2]);
  add(xh * s[bi + 3]);
  add(xl * s[bi + 3]);
  add(xh * s[bi + 4]);
  for (int i = bi + 4; i <= bi + 6; ++i) add(xl * s[i] + xh * s[i + 1]);
  Pair f = renorm(fh, fl);
  LD rh = LD(kPi4Hi) * f.hi;
  LD rl = (f.hi + f.lo) * LD(kPi4Lo) + LD(kPi4Hi) * f.lo;
  LD v = rh + rl;
  LD o0 = cutRel(v, 6144.0L);  // at most 52 significant bits: exact as a double
  out[0] = double(o0);
  out[1] = double(rl + (rh - o0));
  return int(q) + p;
}

// ---- Sine, cosine, tangent ----

[[gnu::always_inline]] inline long double* extSin(long double* out, const long double* xp) {
  LD x = opaque_x87(*xp);
  Bits b = bits(x);
  unsigned e = b.e();
  if (e == 0x7fff) return *out = b.nan() ? x * 1.0L : kDefaultNan, out;
  if (e >= 0x3ffa) return *out = sinOf(reducePi4(absOf(x), e), b.neg()), out;
  return *out = sinSmall(x, e), out;
}

[[gnu::always_inline]] inline long double* extCos(long double* out, const long double* xp) {
  LD x = opaque_x87(*xp);
  Bits b = bits(x);
  unsigned e = b.e();
  if (e == 0x7fff) return *out = b.nan() ? x * 1.0L : kDefaultNan, out;
  if (e >= 0x3ffa) return *out = cosOf(reducePi4(absOf(x), e)), out;
  return *out = cosSmall(x, e), out;
}

namespace {
// sinOf and cosOf of the reduced argument, on one evaluation of its sine and cosine.
[[gnu::always_inline]] inline void sinCosOfReduced(const Reduced& rd, bool neg, LD* sinOut, LD* cosOut) {
  LD sr, cr;
  sinCosReduced(rd.hi, rd.lo, &sr, &cr);
  // Selections rather than branches, so that nothing is spilled across a branch.
  bool swap = rd.n & 2;
  LD s = swap ? cr : sr;
  LD c = swap ? sr : cr;
  LD ns = -s, nc = -c;
  *sinOut = (neg ^ ((rd.n >> 2) & 1)) ? ns : s;
  *cosOut = (((uint32_t(rd.n) + 2u) >> 2) & 1) ? nc : c;
}

// sin x and cos x for x with exponent field e, sign neg and NaN-ness nan.
[[gnu::always_inline]] inline void sinCosOf(LD x, unsigned e, bool neg, bool nan, LD* sinOut, LD* cosOut) {
  LD s, c;
  if (e == 0x7fff) {
    s = c = nan ? x * 1.0L : kDefaultNan;
  } else if (e >= 0x3ffa) {
    sinCosOfReduced(reducePi4(absOf(x), e), neg, &s, &c);
  } else {
    s = sinSmall(x, e);
    c = cosSmall(x, e);
  }
  *sinOut = s;
  *cosOut = c;
}
}  // namespace

[[gnu::always_inline]] inline void extSinCos(const long double* xp, long double* sinOut, long double* cosOut) {
  LD x = opaque_x87(*xp);
  Bits b = bits(x);
  sinCosOf(x, b.e(), b.neg(), b.nan(), sinOut, cosOut);
}

// extSinCos of x, the widening of the double v: classified from v's bits, without a store of x.
[[gnu::always_inline]] inline void sinCosWidened(LD x, double v, LD* sinOut, LD* cosOut) {
  const Part p(v);
  sinCosOf(opaque_x87(x), extField(v), p.neg(), p.nan(), sinOut, cosOut);
}

// The common case of the complex circular and hyperbolic functions, told from the doubles' bits:
// 2^-5 <= |y| < 2^16 (the short reduction by pi/4) and 0.5 <= |x| < 26.166015625 (cosh x and
// sinh x from one exponential reduction).
inline bool sinCosSinhCoshCommon(double x, double y) {
  const uint64_t ax = std::bit_cast<uint64_t>(x) & 0x7fffffffffffffffu;
  const uint64_t ay = std::bit_cast<uint64_t>(y) & 0x7fffffffffffffffu;
  return ay >= 0x3fa0000000000000u && ay < 0x40f0000000000000u &&  // 2^-5, 65536
         ax >= 0x3fe0000000000000u && ax < 0x403a2a8000000000u;    // 0.5, 26.166015625
}

// In that case, sin y and cos y as sinCosWidened gives them for the widening of y, before the
// octant's swap and signs (the reduction's n and the sign of y give those: sinCosOfReduced),
// and cosh x and sinh |x| as sinhCoshWidened gives them for the widening of x: the same
// operations on the same values. |y| and |x| are widened from the doubles' bits (the same
// values as the negated widenings), so no branch depends on a sign. The two reductions are taken
// first, so that their conversions to and from the integer unit overlap instead of following
// one another, and the hyperbolic factors are finished before the sine and cosine (measured a
// little faster than the other order).
struct SinCosSinhCoshRaw {
  LD sr, cr, ch, sh;
  int n;
};
// minusMultiple<3>(a, k, kPi4Three) for the multiples k <= 83444 of |y| < 2^16, with fewer
// operations on the chain where the first difference r0 = a - k*piece[0] is at least 2^-31 in
// magnitude. Then each partial sum is at least as large as the multiple of the next piece added
// to it (k*piece[1] < 2^-32, so the sum after it is above 2^-32, beyond k*piece[2]): in each
// two-sum s - bb is a and a - (s - bb) is +0 exactly, and its error term is b - bb alone. The
// errors' sum then differs from the general form's only in the sign of a zero, which the
// renormalisation turns into +0 in either case (the head is nonzero). The same values, bit for
// bit; the rare r0 below 2^-31 (|y| next to a multiple of pi/4) takes the general form.
[[gnu::always_inline]] inline Pair minusMultipleThree(LD a, LD k) {
  constexpr LD k2m31 = X(0x3fe0, kIntBit);  // 2^-31
  const LD r0 = a - k * LD(kPi4Three[0]);  // exact
  if (__builtin_fabsl(r0) < k2m31) [[unlikely]] {
    LD r = r0, lo = 0.0L;
    for (int i = 1; i < 3; ++i) {
      Pair s = twoSum(r, -(k * LD(kPi4Three[i])));
      r = s.hi;
      lo += s.lo;
    }
    return renorm(r, lo);
  }
  const LD b1 = -(k * LD(kPi4Three[1]));
  const LD s1 = r0 + b1;
  const LD e1 = b1 - (s1 - r0);
  const LD b2 = -(k * LD(kPi4Three[2]));
  const LD s2 = s1 + b2;
  const LD e2 = b2 - (s2 - s1);
  return renorm(s2, e1 + e2);
}

inline double absBits(double v) { return std::bit_cast<double>(std::bit_cast<uint64_t>(v) & 0x7fffffffffffffffu); }
template <bool kFactorsInDoubles = false>
[[gnu::always_inline]] inline SinCosSinhCoshRaw sinCosSinhCoshRaw(double y, double x) {
  // |y| and |x| are read as eight-byte operands at each use (held as extended values, they would
  // be spilled in ten bytes on the reductions' chains).
  double ayv = absBits(y), axv = absBits(x);
  auto ay = [&] { return LD(reread(ayv)); };
  auto ax = [&] { return LD(reread(axv)); };
  // reducePi4 for 2^-5 <= |y| < 2^16, the multiple of pi/4 taken off in three pieces. Below pi/4
  // (a quotient below 1, where reducePi4 returns |y|, a zero tail and n = 0) the multiple is
  // zero: the three pieces give |y| and +0 exactly, and n = 1 has the octant of n = 0 (no swap,
  // no sign), so no branch is taken on the size of y.
  const int q = int(ay() * LD(kFourOverPi));
  const int n = q + 1;
  const Pair res = minusMultipleThree(ay(), LD(n & ~1));
  const Reduced rd = {res.hi, res.lo, n};
  // coshSinhMidReduce of |x|.
  const LD nf = (ax() * real::kInvL + kShift63) - kShift63;
  const real::MidReduced m = {(ax() - nf * real::kL1) - nf * real::kL2, int(nf)};
  SinCosSinhCoshRaw o;
  if constexpr (kFactorsInDoubles) {
    // Each factor as the double nearest it and the rest (at most 11 bits, exact; both factors lie
    // within 1/2 ... 2^37), held in memory across the sine-cosine in eight-byte slots rather than
    // in ten-byte spills, and rebuilt exactly after it: the same values (measured 1.5-2% faster
    // for Cos, Cosh, Sin and Sinh, slower for Tanh).
    LD ch, sh;
    real::coshSinhMidFinish(m, &ch, &sh);
    double chh = double(ch);
    double chl = double(ch - LD(reread(chh)));
    double shh = double(sh);
    double shl = double(sh - LD(reread(shh)));
    sinCosReduced(rd.hi, rd.lo, &o.sr, &o.cr);
    o.ch = LD(reread(chh)) + LD(reread(chl));
    o.sh = LD(reread(shh)) + LD(reread(shl));
  } else {
    real::coshSinhMidFinish(m, &o.ch, &o.sh);
    sinCosReduced(rd.hi, rd.lo, &o.sr, &o.cr);
  }
  o.n = rd.n;
  return o;
}
// The sign bits that sinCosOfReduced gives the sine (for a negative angle when neg) and the
// cosine of an angle whose reduction took n, and the bit that swaps them.
inline unsigned sinSignBit(int n, bool neg) { return unsigned(neg) ^ ((unsigned(n) >> 2) & 1u); }
inline unsigned cosSignBit(int n) { return ((uint32_t(n) + 2u) >> 2) & 1u; }
inline unsigned swapBit(int n) { return (unsigned(n) >> 1) & 1u; }

[[gnu::always_inline]] inline long double* extTan(long double* out, const long double* xp) {
  LD x = opaque_x87(*xp);
  Bits b = bits(x);
  unsigned e = b.e();
  if (e == 0x7fff) return *out = b.nan() ? x * 1.0L : defaultNan(), out;
  if (e >= 0x3ff5) return *out = tanOf(reducePi4(absOf(x), e), b.neg()), out;
  return *out = tanSmall(x, e), out;
}

// ---- Arc tangent ----

[[gnu::always_inline]] inline long double* extAtan(long double* out, const long double* xp) {
  LD x = opaque_x87(*xp);
  Bits b = bits(x);
  unsigned e = b.e();
  LD sg = signedOne(b.neg());
  if (b.nan()) return *out = x, out;
  if (e >= 0x4040) return *out = sg * kPi2 - sg * opaque(kTiny), out;  // |x| >= 2^65, +-Inf
  LD a = absOf(x);
  if (e >= 0x400a) {  // 2^11 <= a: pi/2 + atan(-1/a)
    LD z = -sg / x;
    LD z2 = z * z;
    return *out = sg * (kPi2 + (z + (z2 * z) * (kAs3 + kAs5 * z2))), out;
  }
  if (e >= 0x3ff8) {  // 2^-7 <= a < 2^11: table step
    int i;
    Pair t;
    if (e < 0x3fff) {  // a < 1: c = i/128 near a, t = (a - c)/(1 + a c)
      Nearest n = nearest(a * 128.0L);
      i = n.i;
      LD c = n.v * 0.0078125L;
      Pair ac = twoProd(a, c);
      Pair d = twoSum(1.0L, ac.hi);
      t = divPair(a - c, 0.0L, d.hi, d.lo + ac.lo);
    } else {  // a >= 1: c = j/128 near 1/a, t = (a c - 1)/(a + c), i = 256 - j
      Nearest n = nearest(128.0L / a);
      int j = n.i;
      LD c = n.v * 0.0078125L;
      Pair ac = twoProd(a, c);
      Pair nm = renorm(ac.hi - 1.0L, ac.lo);  // ac.hi - 1 exact
      Pair d = twoSum(a, c);
      t = divPair(nm.hi, nm.lo, d.hi, d.lo);
      i = 256 - j;
    }
    return *out = sg * thetaPlus(theta(i), t), out;
  }
  return *out = atanSmall(x, e), out;
}

[[gnu::always_inline]] inline long double* extAtan2(long double* out, const long double* yp, const long double* xp) {
  // 2^8192, 2^-8192
  static constexpr LD k2p8192 = X(0x5fff, kIntBit), k2m8192 = X(0x1fff, kIntBit);
  // pi/2 = 1.5707963267341256 + 6.077100506506192e-11, pi = 3.1415926534682512 + 1.2154201013012384e-10
  static constexpr double kPi2HiD = D(0x3ff921fb54400000), kPi2LoD = D(0x3dd0b4611a626331);
  // 3.1415926534682512, 1.2154201013012384e-10
  static constexpr double kPiHiD = D(0x400921fb54400000), kPiLoD = D(0x3de0b4611a626331);
  LD y = opaque_x87(*yp), x = opaque_x87(*xp);
  Bits by = bits(y), bx = bits(x);
  LD sg = signedOne(by.neg());
  bool yInf = by.e() == 0x7fff && !by.nan(), xInf = bx.e() == 0x7fff && !bx.nan();
  LD tiny = opaque(kTiny);
  if (yInf) {
    if (bx.nan()) return *out = y * x, out;
    if (!xInf) return *out = sg * (kPi2 - tiny), out;
    return *out = sg * ((bx.neg() ? kPi34 : kPi4) - tiny), out;
  }
  if (by.nan() || bx.nan()) return *out = y * x, out;
  if (xInf) return *out = bx.neg() ? sg * (kPi - tiny) : sg * 0.0L, out;
  if (y == 0) return *out = bx.neg() ? sg * (kPi - tiny) : sg * 0.0L, out;
  if (x == 0) return *out = sg * (kPi2 - tiny), out;
  if (by.e() < 0x2000 && bx.e() < 0x2000) {
    y *= k2p8192, x *= k2p8192;
    by = bits(y), bx = bits(x);
  } else if (by.e() > 0x5ffe && bx.e() > 0x5ffe) {
    y *= k2m8192, x *= k2m8192;
    by = bits(y), bx = bits(x);
  }
  LD ay = absOf(y), ax = absOf(x);
  bool xneg = bx.neg();
  int ey = int(by.e()), ex = int(bx.e());
  if (ax <= ay) {
    int gap = ey - ex;
    if (gap > 75) return *out = sg * (kPi2 - tiny), out;
    if (gap > 12) {  // pi/2 -+ atan(ax/ay), the quotient below 2^-11
      LD q = ax / ay;
      LD at = atanSmall(q, bits(q).e());
      return *out = sg * (LD(kPi2HiD) + (xneg ? LD(kPi2LoD) + at : LD(kPi2LoD) - at)), out;
    }
    TableStep ts = tableStep(ax, ay);
    LD r = xneg ? thetaPlus(theta(256 + ts.i), ts.t) : thetaPlus(theta(256 - ts.i), negate(ts.t));
    return *out = sg * r, out;
  }
  int gap = ex - ey;
  if (gap > 75) return *out = xneg ? sg * (kPi - tiny) : y / x, out;
  if (gap > 12) {
    Pair q = divPair(ay, 0.0L, ax, 0.0L);
    if (!xneg) return *out = sg * (q.hi + (q.lo + atanTail(q.hi))), out;
    LD at = q.hi + (q.lo + atanTail(q.hi));
    return *out = sg * (LD(kPiHiD) + (LD(kPiLoD) - at)), out;
  }
  TableStep ts = tableStep(ay, ax);
  LD r = xneg ? thetaPlus(theta(512 - ts.i), negate(ts.t)) : thetaPlus(theta(ts.i), ts.t);
  return *out = sg * r, out;
}

// The table-step path of extAtan2 apart, for callers that take it for several arguments side
// by side, where y is a normal double with |y| between 2^-1000 and 2^1000 and x is given by its
// magnitude ax (between 2^-8000 and 2^8000) and its sign, so that extAtan2 neither rescales
// them nor meets a special case: atan2Half tells whether extAtan2(y, x) takes the table step
// (the exponents at most 12 apart) and records how, atan2HalfStep and atan2HalfEnd are then
// extAtan2's remaining steps. The exponent tests are comparisons of ax with powers of two formed
// from y's bits (2^Ey <= |y| < 2^(Ey + 1), and the exponent of ax is below Ey - 12 exactly when
// ax < 2^(Ey - 12)), so that x is not stored in ten bytes for its fields. yDen: the step's
// operands are (ax, |y|), else (|y|, ax).
struct Atan2Half {
  bool neg;    // y < 0: the angle negated
  int base;    // the table angle: theta(base + i) or theta(base - i)
  bool ahead;  // + the step's angle, else -
  bool yDen;
};
inline bool atan2Half(double y, LD ax, bool xneg, Atan2Half* p) {
  const uint64_t b = std::bit_cast<uint64_t>(y), e = b & 0x7ff0000000000000u;
  p->neg = b >> 63;
  if (ax <= absOf(LD(y))) {
    if (ax < LD(std::bit_cast<double>(e - (uint64_t{12} << 52)))) return false;
    p->yDen = true, p->base = 256, p->ahead = xneg;
    return true;
  }
  if (ax >= LD(std::bit_cast<double>(e + (uint64_t{13} << 52)))) return false;
  p->yDen = false, p->base = xneg ? 512 : 0, p->ahead = !xneg;
  return true;
}
// atan2Half for x a normal double as well (both parts normal): the exponents are the doubles'
// fields, and |x| <= |y| is the order of their magnitudes' bits.
inline bool atan2HalfOfDoubles(double y, double x, Atan2Half* p) {
  const uint64_t by = std::bit_cast<uint64_t>(y), bx = std::bit_cast<uint64_t>(x);
  const int ey = int(by >> 52) & 0x7ff, ex = int(bx >> 52) & 0x7ff;
  const bool xneg = bx >> 63;
  p->neg = by >> 63;
  if ((bx << 1) <= (by << 1)) {
    if (ey - ex > 12) return false;
    p->yDen = true, p->base = 256, p->ahead = xneg;
    return true;
  }
  if (ex - ey > 12) return false;
  p->yDen = false, p->base = xneg ? 512 : 0, p->ahead = !xneg;
  return true;
}
inline TableStep atan2HalfStep(const Atan2Half& p, double y, LD ax) {
  LD ay = absOf(LD(y));
  return p.yDen ? tableStep(ax, ay) : tableStep(ay, ax);
}
// The same step through tableStepShort, for |y| and ax between 2^-900 and 2^900.
inline TableStep atan2HalfStepShort(const Atan2Half& p, double y, LD ax) {
  LD ay = absOf(LD(y));
  return p.yDen ? tableStepShort(ax, ay) : tableStepShort(ay, ax);
}
// extAtan2 multiplies the angle r by +-1; r is positive and finite, so the sign flip gives its
// value without the product on the chain.
inline LD atan2HalfEnd(const Atan2Half& p, const TableStep& ts) {
  LD r = p.ahead ? thetaPlus(theta(p.base + ts.i), ts.t) : thetaPlus(theta(p.base - ts.i), negate(ts.t));
  return p.neg ? -r : r;
}

// The same path for extended arguments y and x: atan2Plain tells whether extAtan2(y, x) takes
// the table step (both exponent fields within 0x2000 ... 0x5ffe, so finite, nonzero and not
// rescaled, and the exponents at most 12 apart) and records its operands; atan2Step and
// atan2PlainEnd are then extAtan2's remaining steps.
struct Atan2Plain {
  LD num, den, sg;
  int base;    // the table angle: theta(base + i) or theta(base - i)
  bool ahead;  // + the step's angle, else -
};
inline bool atan2Plain(LD y, LD x, Atan2Plain* p) {
  Bits by = bits(y), bx = bits(x);
  if (by.e() - 0x2000u > 0x3ffeu || bx.e() - 0x2000u > 0x3ffeu) return false;
  LD ay = absOf(y), ax = absOf(x);
  bool xneg = bx.neg();
  int ey = int(by.e()), ex = int(bx.e());
  p->sg = signedOne(by.neg());
  if (ax <= ay) {
    if (ey - ex > 12) return false;
    p->num = ax, p->den = ay;
    p->base = 256, p->ahead = xneg;  // theta(256 + i) + t or theta(256 - i) - t
    return true;
  }
  if (ex - ey > 12) return false;
  p->num = ay, p->den = ax;
  p->base = xneg ? 512 : 0, p->ahead = !xneg;  // theta(512 - i) - t or theta(i) + t
  return true;
}
inline TableStep atan2Step(const Atan2Plain& p) { return tableStep(p.num, p.den); }
inline LD atan2PlainEnd(const Atan2Plain& p, const TableStep& ts) {
  LD r = p.ahead ? thetaPlus(theta(p.base + ts.i), ts.t) : thetaPlus(theta(p.base - ts.i), negate(ts.t));
  return p.sg * r;
}

// atan2(y, x) as an unevaluated pair hi + lo, for finite y and x that are not both zero: the
// steps of extAtan2 with the last sum left unrounded, for callers that multiply the angle by a
// large factor (the complex power). About 85 bits: the table angles carry 32 + 53.
inline Pair atan2Pair(LD y, LD x) {
  // 2^8192, 2^-8192
  static constexpr LD k2p8192 = X(0x5fff, kIntBit), k2m8192 = X(0x1fff, kIntBit);
  Bits by = bits(y), bx = bits(x);
  LD sg = signedOne(by.neg());
  auto scaled = [&](Pair p) { return Pair{sg * p.hi, sg * p.lo}; };
  if (y == 0) return bx.neg() ? scaled({kPiHi, kPiLo}) : Pair{sg * 0.0L, 0.0L};
  if (x == 0) return scaled({kPi2Hi, kPi2Lo});
  if (by.e() < 0x2000 && bx.e() < 0x2000) {
    y *= k2p8192, x *= k2p8192;
    by = bits(y), bx = bits(x);
  } else if (by.e() > 0x5ffe && bx.e() > 0x5ffe) {
    y *= k2m8192, x *= k2m8192;
    by = bits(y), bx = bits(x);
  }
  LD ay = absOf(y), ax = absOf(x);
  bool xneg = bx.neg();
  int ey = int(by.e()), ex = int(bx.e());
  // base + sign*(t + atan tail of t), renormalised.
  auto plus = [&](LD baseHi, LD baseLo, Pair t, bool minus) {
    LD th = minus ? -t.hi : t.hi, tl = minus ? -t.lo : t.lo, tail = minus ? -atanTail(t.hi) : atanTail(t.hi);
    Pair s = twoSum(baseHi, th);
    return scaled(renorm(s.hi, s.lo + (baseLo + (tl + tail))));
  };
  if (ax <= ay) {
    if (ey - ex > 12) return plus(kPi2Hi, kPi2Lo, divPair(ax, 0.0L, ay, 0.0L), !xneg);  // pi/2 -+ atan(ax/ay)
    TableStep ts = tableStep(ax, ay);
    Pair th = xneg ? theta(256 + ts.i) : theta(256 - ts.i);
    return plus(th.hi, th.lo, ts.t, !xneg);
  }
  if (ex - ey > 12) {
    Pair q = divPair(ay, 0.0L, ax, 0.0L);
    if (!xneg) return plus(0.0L, 0.0L, q, false);
    return plus(kPiHi, kPiLo, q, true);
  }
  TableStep ts = tableStep(ay, ax);
  Pair th = xneg ? theta(512 - ts.i) : theta(ts.i);
  return plus(th.hi, th.lo, ts.t, xneg);
}

// ---- Arc sine and arc cosine ----

namespace {
enum class Inverse { kAsin, kAcos };

// For 0.5 <= |x| < 1, |x| = 1 - 2v^2: the radicand f = v^2 = (1 - |x|)/2 (exact), and the
// result from f and v = extSqrt(f). Apart, so that a caller can take that square root side by
// side with another.
inline LD asinAcosRadicand(LD a) { return (1.0L - a) * 0.5L; }
inline LD asinAcosFromRoot(LD f, LD v, Inverse which, bool neg) {
  Pair vv = twoProd(v, v);
  LD vt = ((f - vv.hi) - vv.lo) / (v + v);  // one correction step
  Pair S = asinSeries(v, vt);
  Pair S2 = {S.hi + S.hi, S.lo + S.lo};
  if (which == Inverse::kAsin) {
    Pair d = twoSum(kPi2Hi, -S2.hi);
    return signedOne(neg) * (d.hi + (d.lo + (kPi2Lo - S2.lo)));
  }
  if (!neg) return S2.hi + S2.lo;
  Pair d = twoSum(kPiHi, -S2.hi);
  return d.hi + (d.lo + (kPiLo - S2.lo));
}

// asin x or acos x for 2^-7 <= |x| < 0.5, by the series (asinAcos's steps there), for callers
// that know the range of x and need not classify it.
[[gnu::always_inline]] inline LD asinAcosSeries(LD x, Inverse which) {
  Pair S = asinSeries(x, 0.0L);
  if (which == Inverse::kAsin) return S.hi + S.lo;
  Pair d = twoSum(kPi2Hi, -S.hi);
  return d.hi + (d.lo + (kPi2Lo - S.lo));
}

inline LD asinAcos(LD x, Inverse which) {
  Bits b = bits(x);
  unsigned e = b.e();
  bool asin = which == Inverse::kAsin;
  if (b.nan()) return x * 1.0L;
  LD a = absOf(x);
  if (e >= 0x3fff) {  // |x| >= 1 or infinite
    if (a != 1.0L) return defaultNan();
    if (asin) return signedOne(b.neg()) * kPi2;
    return b.neg() ? kPi : 0.0L;
  }
  if (e == 0x3ffe) {  // 0.5 <= a < 1: a = 1 - 2v^2 with v = sqrt((1 - a)/2)
    LD f = asinAcosRadicand(a);
    LD v;
    extSqrt(&v, &f);
    return asinAcosFromRoot(f, v, which, b.neg());
  }
  if (e >= 0x3ff8) return asinAcosSeries(x, which);  // 2^-7 <= a < 0.5
  if (e < 0x3fb4) return asin ? tinyForm(x, true) : (kPi2Lo - x) + kPi2Hi;
  LD S = asinSmall(x, e);
  return asin ? S : (kPi2Lo - S) + kPi2Hi;
}
}  // namespace

[[gnu::always_inline]] inline long double* extAsin(long double* out, const long double* xp) {
  return *out = asinAcos(opaque_x87(*xp), Inverse::kAsin), out;
}
[[gnu::always_inline]] inline long double* extAcos(long double* out, const long double* xp) {
  return *out = asinAcos(opaque_x87(*xp), Inverse::kAcos), out;
}

#undef D

}  // namespace trig

using trig::extSin;
using trig::atan2Pair;
using trig::extCos;
using trig::extTan;
using trig::extSinCos;
using trig::sinCosWidened;
using trig::sinCosSinhCoshCommon;
using trig::SinCosSinhCoshRaw;
using trig::sinCosSinhCoshRaw;
using trig::sinSignBit;
using trig::cosSignBit;
using trig::swapBit;
using trig::extTrigReduce;
using trig::extAtan;
using trig::extAtan2;
using trig::Atan2Plain;
using trig::atan2Plain;
using trig::atan2Step;
using trig::atan2PlainEnd;
using trig::Atan2Half;
using trig::atan2Half;
using trig::atan2HalfEnd;
using trig::atan2HalfStep;
using trig::atan2HalfOfDoubles;
using trig::TableStep;
using trig::extAsin;
using trig::extAcos;
using trig::Inverse;
using trig::asinAcos;
using trig::asinAcosSeries;
using trig::asinAcosRadicand;
using trig::asinAcosFromRoot;

}  // namespace
}  // namespace vekvm::cplx_impl
