// Extended-precision real helpers (see ext_real.h). All arithmetic is 80-bit long double under
// the control word of x87ControlGuard; the compiler neither contracts nor reassociates it
// (-ffp-contract=off, no fast-math), so the add-subtract splits below do what they say.
//
// The definitions, for inlining: the element loops include this header and call these copies
// directly; ext_real.cpp gives them their exported names.
#pragma once
#include "complex/ext_real.h"

#include "arith/inv_sqrt_seed_table.h"
#include "complex/prelude.h"
#include "platform/barrier.h"
#include "platform/fpenv.h"

namespace vekvm::cplx_impl {
namespace {
namespace real {

namespace {

constexpr LD kHuge = X(0x670f, kIntBit);   // 2^10000: squared, it overflows
constexpr LD kCut32 = X(0x401f, 0xc000000000000000u);    // 1.5*2^32
constexpr LD kCut48 = X(0x402f, 0xc000000000000000u);    // 1.5*2^48
constexpr LD kCut53 = X(0x4034, 0xc000000000000000u);    // 1.5*2^53
constexpr LD kLn2 = X(0x3ffe, 0xb17217f7d1cf79acu);      // 0.6931471805599453094

// Exponential reduction: x = n*ln2/256 + r, n = 256*k + j.
constexpr LD kInvL = X(0x4007, 0xb8aa3b295c17f000u);  // 256/ln2 = 369.3299304675746
// 0.00270760617422638461
constexpr LD kL1 = X(0x3ff6, 0xb17217f800000000u);    // ln2/256, high 32 bits
constexpr LD kL2 = X(0xbfd4, 0xb8c21950d8713000u);    // -1.6409824502660486711e-13: ln2/256 - kL1
// 0.16666666666665733585
constexpr LD kQ1 = X(0x3ffc, 0xaaaaaaaaaaa0293eu);    // e^r - 1 - r - r^2/2 ~ q1 r^3 + ...
constexpr LD kQ2 = X(0x3ffa, 0xaaaaaaaaaaa0e910u);    // 0.04166666666666450034
constexpr LD kQ3 = X(0x3ff8, 0x88888b443e6bdc82u);    // 0.008333335878865303434
constexpr LD kQ4 = X(0x3ff5, 0xb60b6439b9331bc1u);    // 0.0013888892980155269936

inline LD pow2(int k) { return X(uint16_t(16383 + k), kIntBit); }  // -16382 <= k <= 16383
// 2^k as a double, for -1022 <= k <= 1023: built in an integer register, its 8-byte store
// forwards to the x87 load (an extended image written in two parts does not).
inline double pow2d(int k) { return std::bit_cast<double>(uint64_t(k + 1023) << 52); }
// x*2^k, -16382 <= k <= 16383: the one product by the power of two.
inline LD mulPow2(LD x, int k) {
  if (k >= -1022 && k <= 1023) return x * pow2d(k);
  return x * pow2(k);
}
// A normal x brought to [1, 2) with its sign (the exponent field e replaced by 16383), exactly.
inline LD unitScale(LD x, unsigned e) {
  int k = 16383 - int(e);
  if (k < -16382) return (x * pow2(-8192)) * pow2(k + 8192);
  return mulPow2(x, k);
}
inline float pow2f(int k) { return std::bit_cast<float>(uint32_t(k + 127) << 23); }

inline LD forcedOverflow() { return opaque(kHuge) * kHuge; }
inline LD forcedUnderflow() { return opaque(kTiny) * kTiny; }

// Result x (or 1 + x) of a helper for |x| < 2^-75, rounded off x toward the true value's side
// with inexact raised: away from zero or toward zero. Zeros give themselves.
inline LD tinyForm(LD x, bool away) {
  if (x == 0) return x;
  Bits b = bits(x);
  if (b.e() == 0) {
    LD t = signedOne(b.neg()) * forcedUnderflow();  // +-0 with underflow and inexact
    return away ? x + t : x - t;
  }
  LD big = x * k2p75;
  return (away ? big + x : big - x) * k2m75;
}

// ---- The table step of the logarithm ----

// Coefficients of ln(1 + v) - v (degree 2 ... 7).
// -0.5000000000000000035, 0.333333333333333342, -0.24999999999633972368, 0.19999999999446893996,
// -0.16666787667321957983, 0.142858487306301137
constexpr LD kLc2 = X(0xbffe, 0x8000000000000041u), kLc3 = X(0x3ffd, 0xaaaaaaaaaaaaabeau),
             kLc4 = X(0xbffc, 0xffffffffefe6e52eu), kLc5 = X(0x3ffc, 0xccccccccb4796149u),
             kLc6 = X(0xbffc, 0xaaaafbde6bc3deddu), kLc7 = X(0x3ffc, 0x92497ecbbf12a224u);

enum class LnTable { kLn, kAsinh };
enum class LnOrder { kLn, kAtanh };

// ln((sh + sl)*2^k) for sh + sl in [1, 2] with sh of at most 32 significant bits; j = the top
// 8 fraction bits of the scaled value. r*sh - 1 is exact, so the table step loses nothing.
inline LD tableStep(LD sh, LD sl, int k, unsigned j, LnTable tab, LnOrder order) {
  LD r = extLnRcpTable[j];
  LD u = r * sh - 1.0L, t = r * sl, v = u + t, w = v * v;
  LD P = (kLc2 + w * (kLc4 + w * kLc6)) + v * (kLc3 + w * (kLc5 + w * kLc7));
  LD hi, lo;
  if (tab == LnTable::kLn) {
    hi = extLnTable[j][0], lo = extLnTable[j][1];
  } else {
    lo = extAsinhLnTable[j][0], hi = extAsinhLnTable[j][1];
  }
  LD kl = LD(k) * kLn2;
  if (order == LnOrder::kAtanh) return ((((t + lo) + u) + hi) + w * P) + kl;
  return kl + (((u + hi) + (t + lo)) + w * P);
}

// ln((h + l)*2^kExtra) for a positive normal h and |l| < ulp(h) or so: scaled to [1, 2) in the
// exponent field, the head cut to 32 bits with the rest moved into the tail.
// b: the fields of h, for callers that have read them already.
inline LD lnOfPair(LD h, Bits b, LD l, int kExtra, LnTable tab, LnOrder order = LnOrder::kLn) {
  int k = int(b.e()) - 16383;
  LD m = unitScale(h, b.e());
  LD ls = (l == 0) ? 0.0L : mulPow2(l, -k);
  LD sh = cutAbs(m, kCut32);
  LD sl = (m - sh) + ls;
  return tableStep(sh, sl, k + kExtra, unsigned(b.m >> 55) & 0xff, tab, order);
}
inline LD lnOfPair(LD h, LD l, int kExtra, LnTable tab, LnOrder order = LnOrder::kLn) {
  return lnOfPair(h, bits(h), l, kExtra, tab, order);
}

// extLn's table step (lnOfPair(x, bits(x), 0, 0, LnTable::kLn)) in two parts, for a positive
// normal x with 2^-1022 <= x < 2^1023: x's fields and the power of two that brings it to [1, 2)
// read first (lnFields), off the chain of whatever uses the logarithm, and the step itself later
// (lnOfFields): the same operations on the same values. extLn takes that step where x lies
// outside its series' range (keys 0x3ffef800 ... 0x3fff8800, 0.96875 ... 1.0625), which `table`
// tells; inside it extLn itself is the logarithm.
struct LnFields {
  double scale;  // 2^-k as unitScale takes it
  int k;
  unsigned j;
  bool table;
};
inline LnFields lnFields(LD x) {
  Bits b = bits(x);
  int k = int(b.e()) - 16383;
  uint32_t K = b.key();
  // 1.9919434, 1.9963379 (the keys as extLn writes them)
  return {pow2d(-k), k, unsigned(b.m >> 55) & 0xff, K < 0x3ffef800 || K > 0x3fff8800};
}
[[gnu::always_inline]] inline LD lnOfFields(LD x, const LnFields& f) {
  LD m = x * f.scale;
  LD sh = cutAbs(m, kCut32);
  LD sl = (m - sh) + 0.0L;
  return tableStep(sh, sl, f.k, f.j, LnTable::kLn, LnOrder::kLn);
}

// ln(1 + u) = u + u*S(u) for small u, with the u^2/2 and c3h*u^3 terms exact (u split into 11-12
// leading bits and the rest), the remaining terms as an even and an odd polynomial in u^2.
// c[0] = c2 + 1/2, c[1] = c3 - c3h, c[2...13] = c4 ... c15.
constexpr LD kC3h = X(0x3ffd, 0xaaa0000000000000u);  // 0.333251953125
inline LD lnSeries(LD u, const LD* c) {
  LD uh = cutRel(u, kCut52), ul = u - uh;
  LD w = u * u, uh2 = uh * uh, uh3 = uh2 * uh;
  LD d2 = ul * (u + uh);             // u^2 - uh^2
  LD d3 = ul * (w + u * uh + uh2);   // u^3 - uh^3
  LD even = c[13 - 1], odd = c[13];  // c14, c15
  for (int i = 10; i >= 2; i -= 2) even = c[i] + w * even, odd = c[i + 1] + w * odd;
  even = w * (c[0] + w * even);      // (c2 + 1/2) u^2 + c4 u^4 + ... + c14 u^14
  odd = (u * w) * (c[1] + w * odd);  // (c3 - c3h) u^3 + c5 u^5 + ... + c15 u^15
  LD corr = -0.5L * d2 + kC3h * d3;
  return u + (-0.5L * uh2 + (kC3h * uh3 + (corr + (even + odd))));
}

// x + c3 x^3 + c5 x^5 + c[0] x^7 + ... with c3 = c3h + c3l and c5 = c5h + c5l: x is split (relative
// cut q) so that the leading parts of the x^3 and x^5 terms are formed from exact powers.
inline LD oddSeries(LD x, LD q, LD c3h, LD c3l, LD c5h, LD c5l, const LD* c, int n) {
  LD xh = cutRel(x, q), xl = x - xh;
  LD x2 = x * x, x3 = x2 * x, x5 = x3 * x2;
  LD xh2 = xh * xh, xh3 = xh2 * xh, xh5 = xh3 * xh2;
  LD d2 = xl * (x + xh);            // x^2 - xh^2
  LD d3 = xl * (x2 + x * xh + xh2);  // x^3 - xh^3
  LD d5 = d2 * x3 + xh2 * d3;       // x^5 - xh^5
  LD tail = (x5 * x2) * horner(x2, c, n);
  LD small = ((c3l * x3 + c5l * x5) + tail) + (c3h * d3 + c5h * d5);
  return x + (c3h * xh3 + (c5h * xh5 + small));
}

// ---- The exponential reduction ----

struct ExpParts {
  LD hi, lo;  // e^x = (hi + lo)*2^k, hi + lo = 2^(j/256)*e^r, |lo| <= ulp(hi)/2
  int k;
};

// The 2^(j/256)*e^r part for a reduced argument r (r = rh + rl, rh of at most 32 bits) and the
// polynomial part p = e^r - 1 - r: (Th + Th*rh) + Tl*(r + p) + Th*(rl + p) + Tl, the first sum
// kept with its rounding error.
inline void expTableProduct(int j, LD r, LD rh, LD rl, LD p, LD* hi, LD* lo) {
  LD th = extExpTable[j + 128][0], tl = extExpTable[j + 128][1];
  LD prod = th * rh;
  LD a = th + prod;
  LD ea = (th - a) + prod;
  *hi = a;
  *lo = ((tl * (r + p) + th * (rl + p)) + tl) + ea;
}

struct Reduced {
  LD r;
  int n;
};
inline Reduced expReduce(LD x) {
  LD t = x * kInvL + kShift63;
  int n = int32_t(uint32_t(bits(t).m));
  LD nf = t - kShift63;
  return {(x - nf * kL1) - nf * kL2, n};
}
inline int lowByte(int n) { return int(int8_t(n & 0xff)); }

[[gnu::always_inline]] inline ExpParts expParts(LD x) {
  Reduced rd = expReduce(x);
  LD r = rd.r;
  LD rh = cutAbs(r, kCut32), rl = r - rh;
  LD p = (r * r) * (0.5L + r * kQ1 + (r * r) * (kQ2 + r * kQ3 + (r * r) * kQ4));
  int j = lowByte(rd.n);
  LD a, b;
  expTableProduct(j, r, rh, rl, p, &a, &b);
  LD hi = a + b;  // renormalised, so that lo is below half an ulp of hi
  return {hi, (a - hi) + b, (rd.n - j) >> 8};
}

// ---- Hyperbolic pieces ----

// Extended coefficients as pairs of doubles {hi, lo} whose x87 sum is exact (the coefficient
// itself): two eight-byte operands cost less than one ten-byte load. Tables of pairs are read
// through a hidden pointer, so that the sums are formed at run time (folded, they would be
// ten-byte constants again).
constexpr bool pairsMatch(const double (*pairs)[2], const LD* c, int n) {
  for (int i = 0; i < n; ++i)
    if (LD(pairs[i][0]) + LD(pairs[i][1]) != c[i]) return false;
  return true;
}
inline LD pairSum(const double* p) { return LD(p[0]) + p[1]; }

// kQ1 ... kQ4 as pairs.
#define D(b) std::bit_cast<double>(uint64_t{b})
constexpr double kQPairs[4][2] = {
    {D(0x3fc5555555555405), D(0x3c53e00000000000)},  // 0.16666666666665733, 4.30970363562988e-18
    {D(0x3fa555555555541d), D(0x3c31000000000000)},  // 0.0416666666666645, 9.215718466126788e-19
    {D(0x3f8111116887cd7c), D(0xbc2bf00000000000)},  // 0.008333335878865304, -7.572474548453445e-19
    {D(0x3f56c16c87372663), D(0x3bfe080000000000)}};  // 0.001388889298015527, 1.0174983278892283e-19
#undef D
constexpr LD kQs[4] = {kQ1, kQ2, kQ3, kQ4};
static_assert(pairsMatch(kQPairs, kQs, 4));

// f*(2^(j/256)*e^r) as the pair (a, b) = f*(hi, lo) of expTableProduct, with the operations of
// expTableProduct taken in an order that keeps few extended values alive at once (the tail
// before the head), so that they stay on the x87 stack instead of being spilled. The scale f
// (a power of two), rh and rl are exact in the narrower formats and read as memory operands.
[[gnu::always_inline]] inline void scaledTableProduct(int j, float f, LD r, double rh, double rl, LD p, LD* a, LD* b) {
  // The row's two doubles are copied to the stack and read from there at each use, so that they
  // hold no x87 register while the product is formed.
  double thv = extExpTable[j + 128][0], tlv = extExpTable[j + 128][1];
  auto th = [&] { return LD(reread(thv)); };
  auto tl = [&] { return LD(reread(tlv)); };
  LD lo = (tl() * (r + p) + th() * (LD(rl) + p)) + tl();
  LD prod = th() * LD(rh);
  LD hi = th() + prod;
  lo += (th() - hi) + prod;
  *a = f * hi;
  *b = f * lo;
}

// The reduction of coshSinhMid: a = n*ln2/256 + r.
struct MidReduced {
  LD r;
  int n;
};
[[gnu::always_inline]] inline MidReduced coshSinhMidReduce(LD a) {
  // The reduction of expReduce, with n taken from the integer nf by a truncating conversion
  // (exact) instead of from a store of t's significand.
  LD t = a * kInvL + kShift63;
  LD nf = t - kShift63;
  int n = int(nf);
  return {(a - nf * kL1) - nf * kL2, n};
}

// cosh a and sinh a for 0.5 <= a < 26.17 from e^a and e^-a on one reduction (given).
[[gnu::always_inline]] inline void coshSinhMidFinish(MidReduced m, LD* coshOut, LD* sinhOut) {
  LD r = m.r;
  int n = m.n;
  LD r2 = r * r;
  const double (*q)[2] = opaque(kQPairs);
  LD even = r2 * (0.5L + r2 * (pairSum(q[1]) + r2 * pairSum(q[3])));
  LD odd = (r2 * r) * (pairSum(q[0]) + r2 * pairSum(q[2]));
  LD p1 = even + odd, p2 = even - odd;
  // The 32-bit head of r and the rest (at most 32 bits) are exact as doubles (reread: read
  // from memory at each use rather than copied into a spilled extended value).
  LD rhx = dekkerHi(r);
  double rhv = double(rhx), rlv = double(r - rhx);
  double rh = reread(rhv), rl = reread(rlv);
  // e^a = 2^(n/256) e^r and e^-a = 2^(-n/256) e^-r; -n is split into its own k and j, since
  // j = -128 has no mirror row.
  int n1 = n, n2 = -n;
  int j1 = lowByte(n1), j2 = lowByte(n2);
  LD a1, b1, a2, b2;
  scaledTableProduct(j1, pow2f(((n1 - j1) >> 8) - 1), r, rh, rl, p1, &a1, &b1);
  scaledTableProduct(j2, pow2f(((n2 - j2) >> 8) - 1), -r, flip(reread(rhv)), flip(reread(rlv)), p2, &a2, &b2);
  if (coshOut) {
    LD s = a1 + a2;
    *coshOut = s + (((a1 - s) + a2) + (b1 + b2));
  }
  if (sinhOut) {
    LD s = a1 - a2;
    *sinhOut = s + (((a1 - s) - a2) + (b1 - b2));
  }
}
[[gnu::always_inline]] inline void coshSinhMid(LD a, LD* coshOut, LD* sinhOut) {
  coshSinhMidFinish(coshSinhMidReduce(a), coshOut, sinhOut);
}

// e^a / 2 for 26.17 <= a < 16385*ln2; the scale 2^(k-1) goes in as 2^(k-33)*2^32 so that only
// the last product can overflow.
inline LD halfExpLarge(LD a) {
  ExpParts e = expParts(a);
  return mulPow2(e.hi + e.lo, e.k - 33) * k2p32;
}

constexpr LD kCoshHi = X(0x4003, 0xd154000000000000u);       // 26.166015625
constexpr LD kCoshLimit = X(0x400c, 0xb174ddc031aec0eau);    // 11357.216553474703895: 16385*ln2

inline LD coshSmall(LD a, unsigned e) {  // a = |x| < 0.5
  if (e >= 0x3ffa) {
    static constexpr LD c4h = X(0x3ffa, 0xaaaa000000000000u);  // 0.0416660308837890625
    // 6.3578287760416863884e-7, 0.0013888888888888888382, 0.000024801587301588021989,
    // 2.755731922336331287e-7, 2.0876757322815992325e-9, 1.14706358866060292756e-11,
    // 4.799508677011206157e-14
    static constexpr LD c[] = {X(0x3fea, 0xaaaaaaaaaaab3faeu), X(0x3ff5, 0xb60b60b60b60b42du),
                               X(0x3fef, 0xd00d00d00d07750du), X(0x3fe9, 0x93f27dbbb69fd6a6u),
                               X(0x3fe2, 0x8f76c7a664af780du), X(0x3fda, 0xc9cb26c901c2c2bau),
                               X(0x3fd2, 0xd8269151b0870ad8u)};  // c4l, c6 ... c16
    LD ah = cutAbs(a, kCut48), al = a - ah;
    LD a2 = a * a, ah2 = ah * ah;
    LD d2 = al * (a + ah);  // a^2 - ah^2
    LD corr = 0.5L * d2 + c4h * (d2 * (a2 + ah2));
    LD tail = (a2 * a2) * horner(a2, c, 7);
    return 1.0L + (0.5L * ah2 + (c4h * (ah2 * ah2) + (corr + tail)));
  }
  LD a2 = a * a;
  if (e >= 0x3ff4) {
    // 0.49999999999999999986, 0.0013888888879084764058, 0.04166666666666720867,
    // 0.000024802428296384548021
    return 1.0L + a2 * (X(0x3ffd, 0xfffffffffffffffbu) + X(0x3ff5, 0xb60b60b3e37461b8u) * (a2 * a2)) +
           (a2 * a2) * (X(0x3ffa, 0xaaaaaaaaaaad1b8eu) + X(0x3fef, 0xd00ecf278bd8e035u) * (a2 * a2));
  }
  // 0.4999999999999999158, 0.04166666728754838663
  if (e >= 0x3fed) return 1.0L + a2 * (X(0x3ffd, 0xfffffffffffff3deu) + X(0x3ffa, 0xaaaaaad55555596eu) * a2);
  if (e >= 0x3fb4) return 1.0L + X(0x3ffe, 0x8000000000d55555u) * a2;  // 0.50000000000075791223
  return 1.0L + a;
}

// sinh x for |x| < 0.5; e10 and e17 are the exponent fields where the two shortest forms begin
// (2^-10 and 2^-17 in extSinh, 2^-11 and 2^-18 in extSinhCosh).
inline LD sinhSmall(LD x, unsigned e, unsigned e10, unsigned e17) {
  if (e >= 0x3ffa) {
    static constexpr LD c3h = X(0x3ffc, 0xaaaa000000000000u);  // 0.16666412353515625
    // 0.000002543131510416666652, 0.008333333333333333334, 0.00019841269841269840106,
    // 0.00000275573192239871199, 2.5052108384635251073e-8, 1.6059044173409418118e-10,
    // 7.6470764599459715275e-13, 2.8243084217785454442e-15
    static constexpr LD c[] = {X(0x3fec, 0xaaaaaaaaaaaaaa64u), X(0x3ff8, 0x8888888888888889u),
                               X(0x3ff2, 0xd00d00d00d00cc9eu), X(0x3fec, 0xb8ef1d2ab642ae79u),
                               X(0x3fe5, 0xd7322b3f8c663d3eu), X(0x3fde, 0xb09230db5a5128acu),
                               X(0x3fd6, 0xd73efe3ca397915du), X(0x3fce, 0xcb834b6da4a406b9u)};
    LD a = x < 0 ? -x : x;
    LD ah = cutAbs(a, kCut48), al = a - ah;
    LD a2 = a * a, ah2 = ah * ah;
    LD d3 = al * (a2 + a * ah + ah2);  // a^3 - ah^3
    LD tail = (a2 * a) * horner(a2, c, 8);
    LD s = a + (c3h * (ah2 * ah) + (c3h * d3 + tail));
    return x < 0 ? -s : s;
  }
  LD x2 = x * x, x3 = x2 * x;
  if (e >= e10) {
    // 0.16666666666666666667, 0.0001984126983604349119, 0.008333333333333351561,
    // 0.0000027557930854092014202
    return x + (x3 * (X(0x3ffc, 0xaaaaaaaaaaaaaaabu) + X(0x3ff2, 0xd00d00cf21a11946u) * (x2 * x2)) +
                (x3 * x2) * (X(0x3ff8, 0x888888888888dc98u) + X(0x3fec, 0xb8f02a2a23c7c93bu) * (x2 * x2)));
  }
  // 0.16666666666666647423, 0.008333333688122891883
  if (e >= e17) return x + x3 * (X(0x3ffc, 0xaaaaaaaaaaaa7333u) + X(0x3ff8, 0x888888ea0ea1072eu) * x2);
  if (e >= 0x3fb4) return x + X(0x3ffc, 0xaaaaaaaaad555555u) * x3;  // 0.16666666666727299646
  return tinyForm(x, true);
}

// The exponent field of the extended number that the double v widens to, from v's bits: 0 for
// a zero, the field of the normalised extended image for a subnormal v, 0x7fff for an infinity
// or NaN.
inline unsigned extField(double v) {
  uint64_t b = std::bit_cast<uint64_t>(v) & 0x7fffffffffffffffu;
  unsigned f = unsigned(b >> 52);
  if (f == 0x7ff) return 0x7fff;
  if (f != 0) return f + (16383 - 1023);
  if (b == 0) return 0;
  return unsigned(16383 - 1074 + 63 - std::countl_zero(b));
}

// Both results for finite |x| >= 0.5 (sign of sinh applied by the caller).
[[gnu::always_inline]] inline void coshSinhLarge(LD a, LD* c, LD* s) {
  LD ch, sh;
  if (a < kCoshHi) {
    coshSinhMid(a, c ? &ch : nullptr, s ? &sh : nullptr);
  } else if (a < kCoshLimit) {
    ch = sh = halfExpLarge(a);
  } else {
    ch = sh = forcedOverflow();
  }
  if (c) *c = ch;
  if (s) *s = sh;
}

// sqrt(v) for v = vh + vl > 0, as q + the correction (v - q^2)/(2q) with q^2 formed exactly.
inline LD sqrtCorrection(LD vh, LD vl, LD q) {
  LD qh = dekkerHi(q), ql = q - qh;
  LD res = (((vh - qh * qh) - (qh + qh) * ql) - ql * ql) + vl;
  return res / (q + q);
}

}  // namespace

// ---- Square root ----

[[gnu::always_inline]] inline long double* extSqrt(long double* out, const long double* xp) {
  LD x = opaque_x87(*xp);
  Bits b = bits(x);
  if (b.e() == 0x7fff) return *out = x + kInf, out;
  if (x == 0) return *out = x, out;
  if (b.neg()) return *out = defaultNan(), out;
  int e;
  unsigned es = b.e();  // the exponent field of x as scaled
  uint64_t mx = b.m;    // the significand of m
  if (b.e() == 0) {
    x = x * X(0x40c7, kIntBit);  // 2^200
    Bits bs = bits(x);
    es = bs.e();
    e = int(es) - 16383 - 200;
    mx = bs.m;
  } else {
    e = int(es) - 16383;
  }
  int p = e & 1;
  // y = m*2^p for the significand m of x in [1, 2), in one exact product (a power of two from
  // 2^-16382 to 2^16382, the result in [1, 4)): the same value as scaling to m and doubling.
  LD y = mulPow2(x, 16383 - int(es) + p);
  // The low 9 significand bits of m + (2^55 + 1), round(256*(m - 1)) = 0 ... 256, from the
  // significand of m itself: the sum rounds m to a multiple of 2^-8, ties to even, and adds
  // 2^8 + 2^63 in those units. The integer steps keep the addition and a store and reload of
  // its result off the chain of the square root.
  // Without a branch: one up exactly when rem + (q & 1) exceeds half of 2^55.
  uint64_t q = mx >> 55, rem = mx & ((uint64_t{1} << 55) - 1);
  q += (rem + ((uint64_t{1} << 54) - 1) + (q & 1)) >> 55;
  unsigned i = (unsigned(q + 256) & 0x1ff) + 256 * p;
  LD s = invSqrtSeedTable[i];
  LD d = -1.0L + (s * s) * y;  // s^2 y = 1 + d, |d| < 2^-8
  LD P = -0.5L + d * (0.375L + d * (-0.3125L + d * (0.2734375L + d * (-0.24609375L +
                                                                    d * (0.2255859375L - 0.20947265625L * d)))));
  // The result scale 2^(e/2) is taken into the seed beforehand, off the chain: s*2^(e/2) is
  // exact, and so is the scaling of the (normal) product, so the last product rounds to the
  // same value as the product scaled after its rounding.
  *out = (y + (d * P) * y) * mulPow2(s, e >> 1);
  return out;
}

// N square roots side by side, for callers with N independent arguments, each normal, positive
// and finite: extSqrt's steps for such an x, every step taken for all lanes before the next, so
// that the N dependent chains overlap. Lane by lane these are extSqrt's operations in extSqrt's
// order, so the results are extSqrt's.
//
// Where every lane's x = m*2^E has |E| <= 2000, the lanes take the same steps on x itself
// instead of y = x*2^k (k = p - E = -2*(E >> 1), an even power): the seed is taken as the double
// s' = s*2^-(E >> 1) (exact, s having 11 bits and s' lying between 2^-1001 and 2^1000), so
// that s'*s' = (s*s)*2^k, (s'*s')*x rounds to the value of (s*s)*y, d is the same, and
// (x + (d*P)*x)*s' rounds to the value of (y + (d*P)*y)*(s*2^(E >> 1)): every product and sum is
// the old one scaled by a power of two, far from the extended format's range limits. Two
// products by powers of two per root are saved, and y need not be kept.
template <int N>
[[gnu::always_inline]] inline void extSqrtNormalN(LD out[N], const LD in[N]) {
  LD y[N], s[N], d[N], P[N];
  int e[N];
  unsigned idx[N];
  double sc[N];
  bool near = true;
  VEKVM_LANES for (int l = 0; l < N; ++l) {
    LD x = opaque_x87(in[l]);
    // The exponent and the seed's index from x rounded to double (an eight-byte store and load
    // instead of x's ten-byte image): where that double is normal, not a power of two and not
    // halfway between two nodes, its exponent is x's (x then lies strictly inside the binade), and
    // its top bits round to the node that x's round to (rounding to 53 bits is monotonic and keeps
    // the halfway points between the nodes, which are multiples of its last place, so the two lie
    // on the same side of each of them); elsewhere the image of x, as in extSqrt.
    const uint64_t u = std::bit_cast<uint64_t>(double(x));
    const unsigned fe = unsigned(u >> 52) & 0x7ff;
    const uint64_t f = u & ((uint64_t{1} << 52) - 1);
    unsigned t;
    if (fe - 1u < 0x7feu && f != 0 && (f & ((uint64_t{1} << 44) - 1)) != (uint64_t{1} << 43)) {
      e[l] = int(fe) - 1023;
      t = unsigned((f + (uint64_t{1} << 43)) >> 44);  // 0 ... 256: 256 (m - 1) rounded
    } else {
      Bits b = bits(x);
      e[l] = int(b.e()) - 16383;
      uint64_t q = b.m >> 55, rem = b.m & ((uint64_t{1} << 55) - 1);  // as in extSqrt
      q += (rem + ((uint64_t{1} << 54) - 1) + (q & 1)) >> 55;
      t = unsigned(q + 256) & 0x1ff;
    }
    int p = e[l] & 1;
    idx[l] = t + 256 * p;
    near = near && unsigned(e[l] + 2000) <= 4000u;
    sc[l] = std::bit_cast<double>(std::bit_cast<uint64_t>(invSqrtSeedTable[idx[l]]) -
                                  (uint64_t(int64_t(e[l] >> 1)) << 52));
  }
  if (near) {
    VEKVM_LANES for (int l = 0; l < N; ++l) d[l] = -1.0L + (LD(sc[l]) * sc[l]) * opaque_x87(in[l]);
  } else {
    VEKVM_LANES for (int l = 0; l < N; ++l) {
      LD x = opaque_x87(in[l]);
      y[l] = mulPow2(x, 16383 - (e[l] + 16383) + (e[l] & 1));  // as in extSqrt
      s[l] = invSqrtSeedTable[idx[l]];
    }
    VEKVM_LANES for (int l = 0; l < N; ++l) d[l] = -1.0L + (s[l] * s[l]) * y[l];
  }
  VEKVM_LANES for (int l = 0; l < N; ++l) P[l] = 0.2255859375L - 0.20947265625L * d[l];
  VEKVM_LANES for (int l = 0; l < N; ++l) P[l] = -0.24609375L + d[l] * P[l];
  VEKVM_LANES for (int l = 0; l < N; ++l) P[l] = 0.2734375L + d[l] * P[l];
  VEKVM_LANES for (int l = 0; l < N; ++l) P[l] = -0.3125L + d[l] * P[l];
  VEKVM_LANES for (int l = 0; l < N; ++l) P[l] = 0.375L + d[l] * P[l];
  VEKVM_LANES for (int l = 0; l < N; ++l) P[l] = -0.5L + d[l] * P[l];
  if (near) {
    VEKVM_LANES for (int l = 0; l < N; ++l) {
      const LD x = opaque_x87(in[l]);
      out[l] = (x + (d[l] * P[l]) * x) * LD(sc[l]);
    }
    return;
  }
  // The seed read again from the table (a double load) rather than kept: a kept extended value
  // would be spilled and reloaded in ten bytes, which costs more. Its scale as in extSqrt.
  const double* table = invSqrtSeedTable;
  asm("" : "+r"(table));
  VEKVM_LANES for (int l = 0; l < N; ++l) out[l] = (y[l] + (d[l] * P[l]) * y[l]) * mulPow2(LD(table[idx[l]]), e[l] >> 1);
}

// ---- Logarithms ----

[[gnu::always_inline]] inline long double* extLn(long double* out, const long double* xp) {
  // -0.5, 0.33333333333333584975, -0.24999999998545224304, 0.1999923709298618626
  static constexpr LD c2 = X(0xbffe, 0x8000000000000000u), c3 = X(0x3ffd, 0xaaaaaaaaaaac1552u),
                      c4 = X(0xbffc, 0xffffffffc004ae8au), c5 = X(0x3ffc, 0xcccaccd25f7ef9aau);
  static constexpr LD cs[14] = {
      // -3.2913480022349109473e-23, 0.000081380208333333338596, -0.2499999999999999997,
      // 0.19999999999999996326, -0.16666666666666746001, 0.14285714285725659422,
      // -0.124999999999890849606, 0.11111111094170282056, -0.099999997794366580396,
      // 0.090909198767811815987, -0.08333620283726774473, 0.076915995610123984806,
      // -0.070410289170642775445, 0.053282466704617834868
      X(0xbfb4, 0x9f28ea2d2df7e646u), X(0x3ff1, 0xaaaaaaaaaaaaadc6u), X(0xbffc, 0xffffffffffffffeau),
      X(0x3ffc, 0xccccccccccccc236u), X(0xbffc, 0xaaaaaaaaaaab8f55u), X(0x3ffc, 0x9249249249a4a0c4u),
      X(0xbffb, 0xffffffffff0a3715u), X(0x3ffb, 0xe38e38ddbc1754f0u), X(0xbffb, 0xcccccc8103d7e06eu),
      X(0x3ffb, 0xba2e9a1ce811d305u), X(0xbffb, 0xaaac2bce12338b18u), X(0x3ffb, 0x9d86222d7a648ac4u),
      X(0xbffb, 0x9033450a5189d630u), X(0x3ffa, 0xda3eb73f2509bdb7u)};
  LD x = opaque_x87(*xp);
  Bits b = bits(x);
  uint32_t K = b.key();
  if (K >= 0x7fff8000) {  // negative, +Inf or NaN
    if (!b.neg() || b.nan()) return *out = x * 1.0L, out;
    if (x == 0) return *out = -1.0L / opaque(0.0L), out;
    return *out = defaultNan(), out;
  }
  if (K >= 0x3ffeffff && K <= 0x3fff8000) {  // 1.9921874: |x - 1| < 2^-15
    if (x == 1.0L) return *out = 0.0L, out;
    LD u = x - 1.0L, u2 = u * u;
    return *out = u + u2 * (c2 + c4 * u2 + u * (c3 + c5 * u2)), out;
  }
  // 1.9919434, 1.9963379
  if (K >= 0x3ffef800 && K <= 0x3fff8800) return *out = lnSeries(x - 1.0L, cs), out;
  if (b.e() == 0) {
    if (x == 0) return *out = -1.0L / opaque(x), out;
    return *out = lnOfPair(x * k2p75, 0.0L, -75, LnTable::kLn), out;
  }
  return *out = lnOfPair(x, b, 0.0L, 0, LnTable::kLn), out;  // the fields read once
}

[[gnu::always_inline]] inline long double* extLog1p(long double* out, const long double* xp) {
  static constexpr LD cs[14] = {
      // -8.0512360369949218565e-22, 0.00008138020833333333905, -0.2499999999999999923,
      // 0.19999999999999997244, -0.16666666666668792737, 0.1428571428571940774,
      // -0.124999999974095801834, 0.11111111106390188375, -0.100000016197511812484,
      // 0.09090911472569911716, -0.08332791222250757739, 0.07691637863702104097,
      // -0.072351349722183735964, 0.0676519239858546223
      X(0xbfb8, 0xf3556bedf347381bu), X(0x3ff1, 0xaaaaaaaaaaaaae0bu), X(0xbffc, 0xfffffffffffffdc8u),
      X(0x3ffc, 0xccccccccccccc4dbu), X(0xbffc, 0xaaaaaaaaaac29aa6u), X(0x3ffc, 0x92492492495e3d85u),
      X(0xbffb, 0xffffffff1c24ee70u), X(0x3ffb, 0xe38e38e1eef728d6u), X(0xbffb, 0xcccccef9579ee1abu),
      X(0x3ffb, 0xba2e8ed53dd41b7cu), X(0xbffb, 0xaaa7d30eb78f432au), X(0x3ffb, 0x9d8655962e9bf835u),
      X(0xbffb, 0x942cf1c706a18e69u), X(0x3ffb, 0x8a8d17883eebffaeu)};
  LD x = opaque_x87(*xp);
  Bits b = bits(x);
  uint32_t K = b.key();
  unsigned e = b.e();
  if (e == 0x7fff) return *out = (b.neg() && !b.nan()) ? defaultNan() : x * 1.0L, out;
  // -1.9960938
  if (K >= 0xbfff8000) return *out = (x == -1.0L) ? -1.0L / opaque(0.0L) : defaultNan(), out;
  if (e >= 0x3ffb) {  // |x| >= 2^-4: ln of 1 + x formed as a pair
    // -1.9882812, 3.1484375
    bool split = b.neg() ? K < 0xbffe8000 : K < 0x40498000;  // x > -0.5 or x < 2^74
    if (!split) return *out = lnOfPair(x + 1.0L, 0.0L, 0, LnTable::kLn), out;
    LD sh, sl;
    if (e < 0x401f) {  // |x| < 2^32
      LD xh = cutRel(x, kCut48);
      sh = 1.0L + xh, sl = x - xh;
    } else {
      LD xh = cutRel(x, X(0x4017, 0xc000000000000000u));  // 1.5*2^24
      sh = xh, sl = (x - xh) + 1.0L;
    }
    return *out = lnOfPair(sh, sl, 0, LnTable::kLn), out;
  }
  if (e >= 0x3ff1) return *out = lnSeries(x, cs), out;
  if (e >= 0x3fe6) {
    // -0.25000000077610214522, 0.20000000093141861249
    *out = x + (x * x) * (X(0xbffd, 0xffffffffffffffe5u) +  // -0.49999999999999999927
                          x * (X(0x3ffd, 0xaaaaaaaaaaaaaa6fu) +  // 0.33333333333333333172
                               x * (X(0xbffd, 0x80000006aaaaaaa0u) + x * X(0x3ffc, 0xccccccdccd38edd5u))));
    return out;
  }
  if (e >= 0x3fd9) {
    // -0.50000000000000022204, 0.33333333333333359979
    *out = x + (X(0xbffe, 0x8000000000001000u) + X(0x3ffd, 0xaaaaaaaaaaaad111u) * x) * (x * x);
    return out;
  }
  if (e >= 0x3fb4) return *out = x - 0.5L * (x * x), out;
  return *out = tinyForm(x, b.neg()), out;  // ln(1 + x) < x: toward -Inf
}

// ---- Exponential ----

// e^x for x with the fields b, the body of extExp: for callers that have classified x already.
[[gnu::always_inline]] inline LD expOf(LD x, Bits b) {
  // 11356.52340629414395
  static constexpr LD kOverflowBound = X(0x400c, 0xb17217f7d1cf79acu);   // 16384*ln2
  // -11400.191678669420504
  static constexpr LD kUnderflowBound = X(0xc00c, 0xb220c44769c201e8u);  // -16447*ln2
  // -11355.137111933024058
  static constexpr LD kSubnormalBound = X(0xc00c, 0xb16c8c671210eb2fu);  // -16382*ln2
  unsigned e = b.e();
  if (e < 0x3ffa) {
    if (e < 0x3fbc) return 1.0L + x;
    // 0.50000000000000000005
    if (e < 0x3fe5) return 1.0L + (x + X(0x3ffe, 0x8000000000000001u) * (x * x));
    if (e < 0x3fed) {
      // 0.5000000000003031649, 0.16666666666678793262
      return 1.0L + (x + (X(0x3ffe, 0x8000000000555555u) + X(0x3ffc, 0xaaaaaaaaab333333u) * x) * (x * x));
    }
    LD x2 = x * x;
    if (e < 0x3ff4) {
      // 0.49999999999999999013, 0.041666666997803583393, 0.16666666666666666103,
      // 0.008333333404291243806
      return (1.0L + x) + x * (x * (X(0x3ffd, 0xfffffffffffffe94u) + X(0x3ffa, 0xaaaaaac16c16c2eeu) * x2) +
                               x2 * (X(0x3ffc, 0xaaaaaaaaaaaaa90bu) + X(0x3ff8, 0x8888889c09c09c28u) * x2));
    }
    // 0.5, 0.04166666666666673083, 0.0013888888885603755262, 0.000024802125536051511191
    static constexpr LD ev[] = {X(0x3ffe, 0x8000000000000000u), X(0x3ffa, 0xaaaaaaaaaaaaf4a4u),
                                X(0x3ff5, 0xb60b60b55270f231u), X(0x3fef, 0xd00e28b5d143466bu)};
    // 0.16666666666666666667, 0.008333333333333349374, 0.00019841269836192784425,
    // 0.0000027557930856067978615
    static constexpr LD od[] = {X(0x3ffc, 0xaaaaaaaaaaaaaaabu), X(0x3ff8, 0x888888888888d282u),
                                X(0x3ff2, 0xd00d00cf285a5521u), X(0x3fec, 0xb8f02a2a5cbbd47au)};
    return (1.0L + x) + x2 * (horner(x2, ev, 4) + x * horner(x2, od, 4));
  }
  if (e < 0x4005) {  // |x| < 64
    ExpParts p = expParts(x);
    return (p.hi + p.lo) * pow2f(p.k);
  }
  if (b.nan()) return x;
  if (x >= kOverflowBound) return (e == 0x7fff) ? x : forcedOverflow();
  if (x <= kUnderflowBound) return (e == 0x7fff) ? 0.0L : forcedUnderflow();
  ExpParts p = expParts(x);
  // Both steps of the scaling are exact while 2^k is a normal double, so one product gives the
  // same value there.
  if (p.k >= -1022 && p.k <= 1023) return (p.hi + p.lo) * pow2d(p.k);
  if (!b.neg()) return ((p.hi + p.lo) * pow2(p.k - 8192)) * pow2(8192);
  LD s1 = pow2(p.k + 8192), s2 = pow2(-8192);
  if (x >= kSubnormalBound) return ((p.hi + p.lo) * s1) * s2;
  // Subnormal result: a head of 52 bits scales exactly onto the subnormal grid (while the result
  // has that many bits), so only the tail is rounded, once.
  LD v = p.hi + p.lo;
  LD rest = (p.hi - v) + p.lo;
  LD vh = cutRel(v, X(0x400b, 0xc000000000000000u));  // 6144 = 1.5*2^12
  rest = (v - vh) + rest;
  LD res = (vh * s1) * s2 + (rest * s1) * s2;
  if (bits(res).e() == 0) force_eval(forcedUnderflow());
  return res;
}

[[gnu::always_inline]] inline long double* extExp(long double* out, const long double* xp) {
  LD x = opaque_x87(*xp);
  return *out = expOf(x, bits(x)), out;
}

// ---- Hyperbolic functions ----

[[gnu::always_inline]] inline long double* extCosh(long double* out, const long double* xp) {
  LD x = opaque_x87(*xp);
  Bits b = bits(x);
  if (b.e() == 0x7fff) return *out = x * signedOne(b.neg()), out;
  LD a = x < 0 ? -x : x;
  if (b.e() < 0x3ffe) return *out = coshSmall(a, b.e()), out;
  coshSinhLarge(a, out, nullptr);
  return out;
}

[[gnu::always_inline]] inline long double* extSinh(long double* out, const long double* xp) {
  LD x = opaque_x87(*xp);
  Bits b = bits(x);
  if (b.e() == 0x7fff) return *out = x, out;
  if (b.e() < 0x3ffe) return *out = sinhSmall(x, b.e(), 0x3ff5, 0x3fee), out;
  LD s;
  coshSinhLarge(x < 0 ? -x : x, nullptr, &s);
  return *out = s * signedOne(b.neg()), out;
}

namespace {
// sinh x and cosh x for x with exponent field e and sign neg.
[[gnu::always_inline]] inline void sinhCoshOf(LD x, unsigned e, bool neg, LD* sinhOut, LD* coshOut) {
  if (e == 0x7fff) {
    *sinhOut = x, *coshOut = x * signedOne(neg);
    return;
  }
  LD a = x < 0 ? -x : x;
  if (e < 0x3ffe) {
    LD s = sinhSmall(x, e, 0x3ff4, 0x3fed);
    *coshOut = coshSmall(a, e);
    *sinhOut = s;
    return;
  }
  LD c, s;
  coshSinhLarge(a, &c, &s);
  *sinhOut = s * signedOne(neg), *coshOut = c;  // +-1 read as a double operand at its one use
}
}  // namespace

[[gnu::always_inline]] inline void extSinhCosh(const long double* xp, long double* sinhOut, long double* coshOut) {
  LD x = opaque_x87(*xp);
  Bits b = bits(x);
  sinhCoshOf(x, b.e(), b.neg(), sinhOut, coshOut);
}

// extSinhCosh of x, the widening of the double v: classified from v's bits, without a store of x.
[[gnu::always_inline]] inline void sinhCoshWidened(LD x, double v, LD* sinhOut, LD* coshOut) {
  sinhCoshOf(opaque_x87(x), extField(v), Part(v).neg(), sinhOut, coshOut);
}

[[gnu::always_inline]] inline long double* extTanh(long double* out, const long double* xp) {
  LD x = opaque_x87(*xp);
  Bits b = bits(x);
  unsigned e = b.e();
  LD sg = signedOne(b.neg());
  if (e >= 0x4004) {  // |x| >= 32
    if (b.nan()) return *out = x, out;
    if (e == 0x7fff) return *out = sg, out;
    return *out = sg - sg * opaque(kTiny), out;
  }
  if (e >= 0x3ffe) {  // 0.5 <= |x| < 32: s*(1 - 2/(1 + e^(2a)))
    LD a = x < 0 ? -x : x;
    ExpParts p = expParts(a + a);
    LD f = pow2f(p.k);
    LD eh = p.hi * f, el = p.lo * f;
    LD dh = 1.0L + eh;                                // 1 + e^(2a) = dh + dl
    LD dl = ((eh - dh) + 1.0L) + el;                  // eh >= 1 > 0
    // 2.0248046
    if (b.key() << 1 >= (0x40019666u << 1)) return *out = sg * (1.0L - 2.0L / (dh + dl)), out;
    LD q = 1.0L / dh;
    LD qh = dekkerHi(q), ql = q - qh, dhh = dekkerHi(dh), dhl = dh - dhh;
    LD eps = ((((1.0L - qh * dhh) - qh * dhl) - ql * dhh) - ql * dhl) - q * dl;  // 1 - q*(dh + dl)
    LD q2 = q + q;
    LD h = 1.0L - q2;
    return *out = sg * (h + (((1.0L - h) - q2) - q2 * eps)), out;
  }
  if (e >= 0x3ff8) {
    static constexpr LD c[] = {
        // -0.053968253968253958514, 0.021869488536154842868, -0.008863235529893086583,
        // 0.003592128036404985976, -0.0014558343847357955387, 0.00059002741637526924777,
        // -0.00023912891180272197318, 0.00009691407843368494209, -0.000039271809960331611635,
        // 0.000015893699875980422471, -0.000006377442309057293669, 0.0000024523806988475319984,
        // -8.06113972335694781e-7, 1.6299356258234068425e-7
        X(0xbffa, 0xdd0dd0dd0dd0d1d3u), X(0x3ff9, 0xb327a4416084919au), X(0xbff8, 0x91371aaf356dc816u),
        X(0x3ff6, 0xeb69e8707cc9b389u), X(0xbff5, 0xbed1b22444291754u), X(0x3ff4, 0x9aac11d40b828030u),
        X(0xbff2, 0xfabeadb1084039c2u), X(0x3ff1, 0xcb3e598441cc0bd7u), X(0xbff0, 0xa4b7c8ec7e0eb97du),
        X(0x3fef, 0x855375e938080bffu), X(0xbfed, 0xd5fdcff2d4b661a4u), X(0x3fec, 0xa493946060059919u),
        X(0xbfea, 0xd863baf96ddf1719u), X(0x3fe8, 0xaf03544ed6a66560u)};
    // -0.333251953125, -0.000081380208333333332105, 0.13330078125, 0.00003255208333333317213
    *out = oddSeries(x, kCut52, X(0xbffd, 0xaaa0000000000000u), X(0xbff1, 0xaaaaaaaaaaaaa9f1u),
                     X(0x3ffc, 0x8880000000000000u), X(0x3ff0, 0x888888888887ca38u), c, 14);
    return out;
  }
  LD x2 = x * x, x3 = x2 * x;
  if (e >= 0x3ff3) {
    // -0.33333333333333333326, -0.053968253845088823674, 0.13333333333332907776,
    // 0.021867798089838575521
    *out = x + (x3 * (X(0xbffd, 0xaaaaaaaaaaaaaaa8u) + X(0xbffa, 0xdd0dd0d497125d40u) * (x2 * x2)) +
                (x3 * x2) * (X(0x3ffc, 0x888888888883bdf3u) + X(0x3ff9, 0xb32418b434548180u) * (x2 * x2)));
    return out;
  }
  // -0.33333333333333312886, 0.1333333273019111411
  if (e >= 0x3fed) return *out = x + x3 * (X(0xbffd, 0xaaaaaaaaaaaa8d33u) + X(0x3ffc, 0x88888820ea0ed956u) * x2), out;
  // -0.33333333333090801412
  if (e >= 0x3fb4) return *out = x + X(0xbffd, 0xaaaaaaaaa5555555u) * x3, out;
  return *out = tinyForm(x, false), out;
}

// ---- Inverse hyperbolic functions ----

[[gnu::always_inline]] inline long double* extAsinh(long double* out, const long double* xp) {
  LD x = opaque_x87(*xp);
  Bits b = bits(x);
  unsigned e = b.e();
  if (e == 0x7fff) return *out = x, out;
  if (e >= 0x3ffe) {  // |x| >= 0.5: ln(a + sqrt(a^2 + 1)) = ln(sh + sl)
    LD a = x < 0 ? -x : x;
    LD sh, sl, ln;
    if (e < 0x4004) {  // a < 32: a^2 + 1 exactly as vh + vl
      LD ah = cutAbs(a, kCut52), al = a - ah;
      LD vh = ah * ah + 1.0L, vl = al * (a + ah);
      LD v = vh + vl, q;
      extSqrt(&q, &v);
      LD qc = sqrtCorrection(vh, vl, q);
      sh = q + a;
      sl = ((q - sh) + a) + qc;
    } else if (e < 0x4025) {  // a < 2^38: 2a + 1/(a + sqrt(a^2 + 1))
      sh = a + a;
      if (e < 0x400a) {
        LD v = a * a + 1.0L, q;
        extSqrt(&q, &v);
        sl = 1.0L / (a + q);
      } else if (e < 0x4011) {
        sl = 1.0L / (1.0L / sh + sh);
      } else {
        sl = 1.0L / sh;
      }
    }
    if (e < 0x4025) ln = lnOfPair(sh, sl, 0, LnTable::kAsinh);
    else ln = lnOfPair(unitScale(a, e), 0.0L, int(e) - 16382, LnTable::kAsinh);  // ln 2a
    return *out = ln * signedOne(b.neg()), out;
  }
  if (e >= 0x3ff8) {
    static constexpr LD c[] = {
        // -0.044642857142857092562, 0.030381944444442243583, -0.02237215909084148555,
        // 0.017352764421526855351, -0.0139648437224646164945, 0.011551800507891468719,
        // -0.009761605113408718136, 0.008390294864442573879, -0.007312214315381366738,
        // 0.0064452584992341668143, -0.0057299664028347186683, 0.005110600729725320995,
        // -0.0045119985633065650505, 0.00382355475349462133, -0.0029345105337745967507,
        // 0.0018566333353003152292, -0.00083250509531579656744, 0.00019263266129821428067
        X(0xbffa, 0xb6db6db6db6d7cdfu), X(0x3ff9, 0xf8e38e38e37a660cu), X(0xbff9, 0xb745d1745ab65679u),
        X(0x3ff9, 0x8e276275f0d8b153u), X(0xbff8, 0xe4ccccc53b2b6dadu), X(0x3ff8, 0xbd43c3590b394cc2u),
        X(0xbff8, 0x9fef23adfcd5b9b2u), X(0x3ff8, 0x89777282fb20a5dcu), X(0xbff7, 0xef9b4cac46a5d68cu),
        X(0x3ff7, 0xd332bf3bf70c20a7u), X(0xbff7, 0xbbc27127575f33f5u), X(0x3ff7, 0xa776d37fa072b97fu),
        X(0xbff7, 0x93d963226e9d4700u), X(0x3ff6, 0xfa949a9ee7d10b83u), X(0xbff6, 0xc050eac5b7611b9fu),
        X(0x3ff5, 0xf35a46e95bc481a0u), X(0xbff4, 0xda3c78a1ee10aeebu), X(0x3ff2, 0xc9fd6fafca065956u)};
    // -0.1666259765625, -0.000040690104166666661827, 0.07501220703125, -0.0000122070312500007193
    *out = oddSeries(x, kCut53, X(0xbffc, 0xaaa0000000000000u), X(0xbff0, 0xaaaaaaaaaaaaa4f4u),
                     X(0x3ffb, 0x99a0000000000000u), X(0xbfee, 0xccccccccccda1199u), c, 18);
    return out;
  }
  LD x2 = x * x;
  if (e >= 0x3ff3) {
    // -0.16666666666666666655, -0.044642856877377826276, 0.074999999999991835784,
    // 0.030377962120026313607
    *out = x + x * (x2 * (X(0xbffc, 0xaaaaaaaaaaaaaaa2u) + X(0xbffa, 0xb6db6da49d1129beu) * (x2 * x2)) +
                    (x2 * x2) * (X(0x3ffb, 0x9999999999873740u) + X(0x3ff9, 0xf8db343a637318e8u) * (x2 * x2)));
    return out;
  }
  if (e >= 0x3fed) {
    // -0.16666666666666652541, 0.07499999534338737072
    *out = x + (x2 * x) * (X(0xbffc, 0xaaaaaaaaaaaa81f4u) + X(0x3ffb, 0x999998f9999a2624u) * x2);
    return out;
  }
  // -0.1666666666653569943
  if (e >= 0x3fb4) return *out = x + X(0xbffc, 0xaaaaaaaaa4e81b4fu) * (x2 * x), out;
  return *out = tinyForm(x, false), out;
}

[[gnu::always_inline]] inline long double* extAcosh(long double* out, const long double* xp) {
  LD x = opaque_x87(*xp);
  Bits b = bits(x);
  uint32_t d = b.key() - 0x3fff8000u;
  unsigned e = b.e();
  if (d > 0x3fffffff) return *out = (b.nan() || x == kInf) ? x * 1.0L : defaultNan(), out;
  if (d > 0x1fff) {  // x >= 1.25: ln(x + sqrt(x^2 - 1)) = ln(sh + sl)
    LD sh, sl;
    if (e < 0x4004) {  // x < 32: x^2 - 1 exactly as vh + vl
      LD xh = cutAbs(x, kCut52), xl = x - xh;
      LD vh = xh * xh - 1.0L, vl = xl * (x + xh);
      LD v = vh + vl, q;
      extSqrt(&q, &v);
      LD qc = sqrtCorrection(vh, vl, q);
      sh = x + q;
      sl = ((x - sh) + q) + qc;
    } else if (e < 0x4021) {  // x < 2^34: 2x - 1/(x + sqrt(x^2 - 1))
      sh = x + x;
      if (e < 0x400a) {
        LD v = x * x - 1.0L, q;
        extSqrt(&q, &v);
        sl = -1.0L / (x + q);
      } else if (e < 0x4011) {
        sl = -1.0L / (sh - 1.0L / sh);
      } else {
        sl = -1.0L / sh;
      }
    } else {
      return *out = lnOfPair(unitScale(x, e), 0.0L, int(e) - 16382, LnTable::kLn), out;
    }
    return *out = lnOfPair(sh, sl, 0, LnTable::kLn), out;
  }
  if (x == 1.0L) return *out = 0.0L, out;
  // 1 < x < 1.25: sqrt(2t)*(1 + t*R(t)), t = x - 1.
  LD t = x - 1.0L, t2 = t + t, q;
  extSqrt(&q, &t2);
  LD qc = sqrtCorrection(t2, 0.0L, q);
  LD tr;
  if (d > 0x3f) {
    static constexpr LD c[] = {
        // -0.005580357142857111593, 0.001898871527776435072, -0.00069912997155236060833,
        // 0.00027113694333785757973, -0.00010910033067190094599, 0.000045124105191727732283,
        // -0.000019064735705695453666, 0.00000818849611298292972, -0.0000035488838158065850998,
        // 0.0000015091854775933540237, -5.6691129639356225676e-7, 1.353521124237790183e-7
        X(0xbff7, 0xb6db6db6db6c967fu), X(0x3ff5, 0xf8e38e38e2ccb7cau), X(0xbff4, 0xb745d17431b06dd9u),
        X(0x3ff3, 0x8e27626f5b60166au), X(0xbff1, 0xe4cccb455ff1265eu), X(0x3ff0, 0xbd43a3967b917d2du),
        X(0xbfef, 0x9fed354b60b23f86u), X(0x3fee, 0x896152b0b2798ecdu), X(0xbfec, 0xee295c159ca77461u),
        X(0x3feb, 0xca8f37d942ddc7f5u), X(0xbfea, 0x982dd8ff30af193du), X(0x3fe8, 0x91554e2c4d5a887bu)};
    // 0.0187530517578125, -0.0000030517578125004542707
    LD r2 = X(0x3ff9, 0x99a0000000000000u) + (X(0xbfec, 0xccccccccccee51bbu) + t * horner(t, c, 12));
    // -0.083343505859375, 0.000010172526041666670312
    tr = t * (X(0xbffb, 0xaab0000000000000u) + (X(0x3fee, 0xaaaaaaaaaaaabbe2u) + t * r2));
  } else {
    // -0.083333333333333333336, 0.018749999999999996697, -0.005580357142851524277,
    // 0.0018988715223317939685, -0.0006991269498684796878, 0.0002702437746079848117
    static constexpr LD c[] = {X(0xbffb, 0xaaaaaaaaaaaaaaabu), X(0x3ff9, 0x99999999999991fcu),
                               X(0xbff7, 0xb6db6db6daa3489au), X(0x3ff5, 0xf8e38e2ce9bd3dc5u),
                               X(0xbff4, 0xb7459d8ab016d1dfu), X(0x3ff3, 0x8daf81641fdbbd0cu)};
    tr = t * horner(t, c, 6);
  }
  return *out = q + (q * tr + qc), out;
}

[[gnu::always_inline]] inline long double* extAtanh(long double* out, const long double* xp) {
  static constexpr double kHalfSigned[2] = {0.5, -0.5};  // read as doubles: same values
  LD x = opaque_x87(*xp);
  Bits b = bits(x);
  unsigned e = b.e();
  LD a = x < 0 ? -x : x;
  if (b.nan()) return *out = x * 1.0L, out;
  if (e >= 0x3fff) {  // |x| >= 1 or infinite
    return *out = (a == 1.0L) ? signedOne(b.neg()) / opaque(0.0L) : defaultNan(), out;
  }
  if (e >= 0x3ffd) {  // 0.25 <= a < 1: +-0.5*ln((1 + a)/(1 - a))
    LD nh = 1.0L + a, nl = (1.0L - nh) + a;
    LD dh = 1.0L - a, dl = (1.0L - dh) - a;
    LD y = 1.0L / dh;
    LD h = nh * y;  // quotient head; its remainder n - h*d formed with exact split products
    LD hh = dekkerHi(h), hl = h - hh, dhh = dekkerHi(dh), dhl = dh - dhh;
    LD rem = ((((nh - hh * dhh) - hh * dhl) - hl * dhh) - hl * dhl) + (nl - h * dl);
    LD ln = lnOfPair(h, rem * y, 0, LnTable::kLn, LnOrder::kAtanh);
    return *out = ln * LD(kHalfSigned[b.neg()]), out;
  }
  if (e >= 0x3ff8) {
    static constexpr LD c[] = {
        // 0.14285714285714203922, 0.11111111111124890416, 0.090909090894918602136,
        // 0.07692307787147849855, 0.06666662382842824501, 0.05882485813504871281,
        // 0.052603287374181118433, 0.04802403121497445262, 0.03978253607802335451
        X(0x3ffc, 0x924924924923a689u), X(0x3ffb, 0xe38e38e38f6f2bd7u), X(0x3ffb, 0xba2e8ba26c10fbd1u),
        X(0x3ffb, 0x9d89d8be20131b39u), X(0x3ffb, 0x888882c89f673ca2u), X(0x3ffa, 0xf0f2559e1c27ac5cu),
        X(0x3ffa, 0xd7768b6ef27933b4u), X(0x3ffa, 0xc4b4d8b7d8ac035bu), X(0x3ffa, 0xa2f3033683474af2u),
        X(0x3ffa, 0xf19fc1302505c9a7u)};  // 0.058990244522932619487
    // 0.333251953125, 0.00008138020833333332943, 0.199951171875, 0.000048828125000002660862
    *out = oddSeries(x, kCut52, X(0x3ffd, 0xaaa0000000000000u), X(0x3ff1, 0xaaaaaaaaaaaaa85du),
                     X(0x3ffc, 0xccc0000000000000u), X(0x3ff0, 0xccccccccccd91231u), c, 10);
    return out;
  }
  LD x2 = x * x, x3 = x2 * x;
  if (e >= 0x3ff3) {
    // 0.3333333333333333332, 0.14285714211437042501, 0.2000000000000162361, 0.111124997485933800925
    *out = x + (x3 * (X(0x3ffd, 0xaaaaaaaaaaaaaaa6u) + X(0x3ffc, 0x92492485866528c7u) * (x2 * x2)) +
                (x3 * x2) * (X(0x3ffc, 0xccccccccccdf148au) + X(0x3ffb, 0xe39580afc2e762a5u) * (x2 * x2)));
    return out;
  }
  // 0.33333333333333304692, 0.20000001278489766703
  if (e >= 0x3fed) return *out = x + x3 * (X(0x3ffd, 0xaaaaaaaaaaaa8164u) + X(0x3ffc, 0xcccccda8715fe46eu) * x2), out;
  // 0.33333333333624655856
  if (e >= 0x3fb4) return *out = x + X(0x3ffd, 0xaaaaaaaab112aaabu) * x3, out;
  return *out = tinyForm(x, true), out;
}

// ---- Absolute values ----

inline long double* extAbs(long double* out, const long double* xp) {
  LD x = opaque_x87(*xp);
  Bits b = bits(x);
  if (b.nan()) return *out = std::bit_cast<LD>(Ext80Image{b.m, uint16_t(b.e()), {0, 0, 0}}), out;  // sign cleared
  return *out = x * signedOne(b.neg()), out;
}

inline double absScalar_64f(double x) {
  return std::bit_cast<double>(std::bit_cast<uint64_t>(x) & 0x7fffffffffffffffu);
}

}  // namespace real

using real::extSqrt;
using real::extSqrtNormalN;
using real::extLn;
using real::extLog1p;
using real::extExp;
using real::extCosh;
using real::extSinh;
using real::extTanh;
using real::extSinhCosh;
using real::sinhCoshWidened;
using real::extField;
using real::pairsMatch;
using real::pairSum;
using real::extAsinh;
using real::extAcosh;
using real::extAtanh;
using real::extAbs;
using real::absScalar_64f;

}  // namespace
}  // namespace vekvm::cplx_impl
