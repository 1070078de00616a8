// Scalar complex hyperbolic and circular cosine, sine and tangent (see cplx_trig.h). All
// long double arithmetic is 80-bit under the control word of x87ControlGuard; each result part
// is rounded to double once, by the x87 store (round to nearest). Arithmetic on doubles is kept
// to the few steps whose only purpose is an MXCSR flag or the sign of an infinity.
//
// The definitions, for inlining: the element loops include this header and call these copies
// directly; cplx_trig.cpp gives them their exported names.
#pragma once
#include "complex/cplx_trig.h"

#include <bit>
#include <cstdint>

#include "complex/ext_real_impl.h"
#include "complex/ext_trig_impl.h"
#include "complex/prelude.h"
#include "platform/barrier.h"
#include "platform/fpenv.h"

namespace vekvm::cplx_impl {
namespace {
namespace ctrig {

namespace {

#define D(b) std::bit_cast<double>(uint64_t{b})

constexpr double kInfD = D(0x7ff0000000000000);
constexpr double kOneD = D(0x3ff0000000000000);    // 1
constexpr double kDblMax = D(0x7fefffffffffffff);  // 1.7976931348623157e308
constexpr double kZeros[2] = {D(0x0000000000000000), D(0x8000000000000000)};  // +0, -0

// |x| at or above which the hyperbolic factors of cosh and sinh are taken as infinite
// (e^2048 / 2 exceeds every double even after a factor |cos y| or |sin y| >= 2^-1074), and at
// or above which tanh is +-1 to double precision (its imaginary part is below 4 e^(-1024),
// under half the smallest subnormal).
constexpr unsigned kHyperbolicInfField = 0x40a;  // 2^11
constexpr unsigned kTanhOneField = 0x408;        // 2^9

inline LD signedZero(bool neg) { return kZeros[neg]; }
inline bool negative(LD v) { return (x87_image(v).se >> 15) != 0; }
// -v, except that a NaN comes out with its sign bit clear (a positive NaN is left alone, a
// negative one is negated).
inline double negateOrClearNan(double v) {
  uint64_t b = std::bit_cast<uint64_t>(v);
  if (Part(v).nan()) return std::bit_cast<double>(b & 0x7fffffffffffffffu);
  return flip(v);
}

// The common case's results from sinCosSinhCoshRaw of y and x (negX, negY their signs).
// cosh: ch*c and sh*s; sinh: sh*c and ch*s, as the general path forms them, with the octant's
// swap and the signs taken after the rounding to double: all four products of ch and sinh|x|
// with the sine and cosine of the reduced argument are formed, the pair that the swap names is
// picked by an index, and the signs are set on the doubles' bits. Under rounding to nearest a
// negated factor negates the rounded product exactly, so these are the bits of the general
// path; no branch depends on the octant.
template <bool kSinh>
[[gnu::always_inline]] inline double* coshSinhProducts(double* out, const SinCosSinhCoshRaw& v, bool negX, bool negY) {
  double p[4] = {double(v.ch * v.cr), double(v.ch * v.sr), double(v.sh * v.cr), double(v.sh * v.sr)};
  const unsigned swap = swapBit(v.n);
  const uint64_t sinSign = uint64_t(sinSignBit(v.n, negY)) << 63;
  const uint64_t cosSign = uint64_t(cosSignBit(v.n)) << 63;
  const uint64_t shSign = uint64_t(negX) << 63;
  auto part = [&](unsigned i, uint64_t sign) { return std::bit_cast<double>(std::bit_cast<uint64_t>(p[i]) ^ sign); };
  if (kSinh) return store(out, part(2 + swap, shSign ^ cosSign), part(1 - swap, sinSign));  // sh*c, ch*s
  return store(out, part(swap, cosSign), part(3 - swap, shSign ^ sinSign));                // ch*c, sh*s
}

// The common case of tanh: the general path's sh*ch/E and s*c/E, with the signs of sh, s and c
// set on the rounded quotients' bits (under rounding to nearest a negated factor negates the
// rounded result exactly; c*c does not depend on the sign of c, and s*c = sin*cos of the reduced
// argument in either order): only the octant's swap, which picks c, is a branch.
[[gnu::always_inline]] inline double* tanhQuotients(double* out, const SinCosSinhCoshRaw& v, bool negX, bool negY) {
  const LD cc = swapBit(v.n) ? v.sr : v.cr;
  LD E = cc * cc + v.sh * v.sh;
  const uint64_t shSign = uint64_t(negX) << 63;
  const uint64_t scSign = uint64_t(sinSignBit(v.n, negY) ^ cosSignBit(v.n)) << 63;
  const double re = double(v.sh * v.ch / E), im = double(v.sr * v.cr / E);
  return store(out, std::bit_cast<double>(std::bit_cast<uint64_t>(re) ^ shSign),
               std::bit_cast<double>(std::bit_cast<uint64_t>(im) ^ scSign));
}

// cosh z (kSinh false) or sinh z (kSinh true).
template <bool kSinh>
inline double* coshOrSinh(double* out, const double* z) {
  const double x = z[0], y = z[1];
  if (sinCosSinhCoshCommon(x, y)) {  // the general path below, its classification skipped
    return coshSinhProducts<kSinh>(out, sinCosSinhCoshRaw<true>(y, x), Part(x).neg(), Part(y).neg());
  }
  const Part px(x), py(y);
  // The parts are widened where they are used (a signalling NaN becomes quiet in the x87
  // load), not held across the classification.
  if (py.zero()) {
    // Real axis, whatever the size of x: the zero imaginary part never meets an infinite
    // factor. cosh: a zero with the product of the signs (y itself beside a NaN x).
    const LD xl = x;
    LD h;
    if (kSinh) return store(out, *extSinh(&h, &xl), LD(y));
    extCosh(&h, &xl);
    return store(out, h, px.nan() ? LD(y) : signedZero(px.neg() != py.neg()));
  }
  if (px.zero()) {
    if (py.finite()) {  // imaginary axis: cos y and sin y, the other part a signed zero
      force_eval(opaque(kDblMax) - kDblMin);  // inexact
      LD s, c;
      sinCosWidened(LD(y), y, &s, &c);
      if (py.subnormal()) s = LD(y);
      return kSinh ? store(out, LD(x) * c, s) : store(out, c, LD(x) * s);
    }
    if (py.inf()) {
      LD nan = defaultNan();
      return kSinh ? store(out, LD(x), nan) : store(out, nan, signedZero(px.neg() != py.neg()));
    }
    return kSinh ? store(out, LD(x), LD(y)) : store(out, LD(y), signedZero(!px.neg()));  // y NaN
  }
  // Both parts nonzero.
  if (px.nan()) return store(out, LD(x), LD(x));
  if (!py.finite()) {
    LD nan = py.inf() ? defaultNan() : LD(y);
    if (px.inf()) return store(out, kSinh ? LD(x) : kInf, nan);
    return store(out, nan, nan);
  }
  // y finite nonzero; x finite nonzero or infinite. (Each part is read through a barrier here,
  // so that the compiler does not merge this widening with those of the other paths above and
  // hold the value across the classification.)
  LD s, c;
  sinCosWidened(LD(opaque(y)), y, &s, &c);
  if (px.field() < kHyperbolicInfField) {
    LD sh, ch;
    sinhCoshWidened(LD(opaque(x)), x, &sh, &ch);
    return kSinh ? store(out, sh * c, ch * s) : store(out, ch * c, sh * s);
  }
  // The factors cosh x and sinh x are beyond every double: +Inf and Inf with the sign of x.
  // Beside a subnormal y the sine is y itself; the product with it is formed in the x87 unit,
  // where a caller's denormals-are-zero setting cannot turn it into Inf*0.
  const LD infX = kInfD * x;
  LD sinY = py.subnormal() ? LD(y) : s;
  return kSinh ? store(out, infX * c, kInf * sinY) : store(out, kInf * c, infX * sinY);
}

}  // namespace

inline double* cplxCosh_64fc(double* out, const double* z) { return coshOrSinh<false>(out, z); }
inline double* cplxSinh_64fc(double* out, const double* z) { return coshOrSinh<true>(out, z); }

inline double* cplxTanh_64fc(double* out, const double* z) {
  const double x = z[0], y = z[1];
  // tanh z = (sinh 2x + i sin 2y) / (cosh 2x + cos 2y) = (sh ch + i s c) / (c^2 + sh^2): the
  // denominator is a sum of two squares, so nothing cancels. The common case first (the general
  // path at the end, its classification skipped).
  LD sh, ch, s, c;
  if (sinCosSinhCoshCommon(x, y)) {
    return tanhQuotients(out, sinCosSinhCoshRaw(y, x), Part(x).neg(), Part(y).neg());
  }
  const Part px(x), py(y);
  // A NaN x comes back as it came, a signalling one too (not quieted by an x87 load).
  if (px.nan()) return store(out, x, py.zero() ? y : x);
  if (px.finite() && !py.finite()) {  // an infinite or NaN angle beside any finite x
    LD nan = py.inf() ? defaultNan() : LD(y);
    return store(out, nan, nan);
  }
  if (!px.finite() || px.field() >= kTanhOneField) {
    // +-1 and a zero imaginary part: the sign of y for a zero, subnormal or infinite y, the
    // sign of sin 2y = 2 sin y cos y for other finite y, + beside a NaN. For finite x the one
    // is 1 - DBL_MIN in double (inexact; +-1 under rounding to nearest); an infinite x gives
    // exactly +-1.
    double one = px.finite() ? opaque(kOneD) - kDblMin : kOneD;
    LD re = px.neg() ? flip(one) : one;
    if (py.nan()) return store(out, re, signedZero(false));
    if (!py.finite() || py.zero() || py.subnormal()) return store(out, re, signedZero(py.neg()));
    LD s, c;
    sinCosWidened(LD(y), y, &s, &c);
    return store(out, re, signedZero(negative(s) != negative(c)));
  }
  if (px.zero()) {
    if (py.zero()) return store(out, LD(x), LD(y));
    LD t;
    const LD yl = y;
    return store(out, LD(x), *extTan(&t, &yl));
  }
  sinhCoshWidened(LD(opaque(x)), x, &sh, &ch);
  sinCosWidened(LD(opaque(y)), y, &s, &c);
  LD E = c * c + sh * sh;
  return store(out, sh * ch / E, s * c / E);
}

inline double* cplxCos_64fc(double* out, const double* z) {
  const double w[2] = {negateOrClearNan(z[1]), z[0]};
  return cplxCosh_64fc(out, w);
}

inline double* cplxSin_64fc(double* out, const double* z) {
  const double w[2] = {negateOrClearNan(z[1]), z[0]};
  double r[2];
  cplxSinh_64fc(r, w);
  out[0] = r[1];
  out[1] = negateOrClearNan(r[0]);
  return out;
}

inline double* cplxTan_64fc(double* out, const double* z) {
  const double w[2] = {negateUnlessNan(z[1]), z[0]};
  double r[2];
  cplxTanh_64fc(r, w);
  out[0] = r[1];
  out[1] = negateUnlessNan(r[0]);
  return out;
}

#undef D

}  // namespace ctrig


using ctrig::cplxCos_64fc;
using ctrig::cplxCosh_64fc;
using ctrig::cplxSin_64fc;
using ctrig::cplxSinh_64fc;
using ctrig::cplxTan_64fc;
using ctrig::cplxTanh_64fc;

}  // namespace
}  // namespace vekvm::cplx_impl
