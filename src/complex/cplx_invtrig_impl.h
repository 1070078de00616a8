// Scalar complex inverse circular and inverse hyperbolic functions (see cplx_invtrig.h). All
// long double arithmetic is 80-bit under the control word of x87ControlGuard; the compiler
// neither contracts nor reassociates it (-ffp-contract=off, no fast-math). Each result part is
// rounded to double once, by the x87 store (round to nearest).
//
// acos, acosh and asinh share one scheme on the point (a, b) of the first quadrant: with
// R = |(a, b) - (-1, 0)| and S = |(a, b) - (1, 0)|, A = (R + S)/2 >= 1 is the semi-major axis of
// the ellipse through (a, b) with foci +-1, and
//   acos(a + ib) = acos(a/A) - i acosh(A).
// acos(a/A) loses accuracy as a/A nears 1, so past a crossover the angle is taken as
// atan2(sqrt(A^2 - a^2), a), with A - a formed from quotients in which nothing cancels; acosh(A)
// near A = 1 is log1p of A - 1, which is formed the same way. The extended format holds the
// squares of any pair of doubles, so huge and tiny parts need no rescaling.
//
// The definitions, for inlining: the element loops include this header and call these copies
// directly; cplx_invtrig.cpp gives them their exported names.
#pragma once
#include "complex/cplx_invtrig.h"

#include <bit>
#include <cstdint>

#include "complex/ext_real_impl.h"
#include "complex/ext_trig_impl.h"
#include "complex/prelude.h"
#include "platform/barrier.h"

namespace vekvm::cplx_impl {
namespace {
namespace invtrig {

namespace {

#define D(b) std::bit_cast<double>(uint64_t{b})

constexpr LD kPiX = X(0x4000, 0xc90fdaa22168c235u);        // pi = 3.14159265358979323851
constexpr LD kAcosCross = X(0x3ffe, 0xa4467381d7dbf488u);  // 0.6417
constexpr LD kAsinCross = X(0x3ffe, 0xe666666666666666u);  // 0.9
constexpr LD kOneHalfX = X(0x3fff, 0xc000000000000000u);   // 1.5
constexpr LD kAsinSeriesLow = X(0x3ff8, 0x8000000000000000u);  // 2^-7
constexpr LD kNearUnit = X(0x3ff9, 0xf5c28f5c28f5c000u);   // 0.03, the double 0.03 widened

constexpr double kPi = D(0x400921fb54442d18);     // 3.141592653589793
constexpr double kPi2 = D(0x3ff921fb54442d18);    // 1.5707963267948966
constexpr double kPi4 = D(0x3fe921fb54442d18);    // 0.7853981633974483
constexpr double k3Pi4 = D(0x4002d97c7f3321d2);   // 2.356194490192345
constexpr double kInfD = D(0x7ff0000000000000);

// One of the angles pi, pi/2, pi/4, 3pi/4 as a result part: the double constant, with the
// inexact flag raised in MXCSR by a discarded addition of DBL_MIN.
inline double angle(double c, bool neg) {
  force_eval(opaque(c) + kDblMin);
  return withSign(c, neg);
}

// The quiet NaN of whichever of x, y is a NaN (x first), made quiet by the x87 load.
inline double nanOf(double x, double y) {
  LD xl = x, yl = y;
  return double(xl + yl);
}

inline LD ld(double v) { return v; }
inline LD call1(long double* (*f)(long double*, const long double*), LD x) {
  LD r;
  f(&r, &x);
  return r;
}
inline LD sqrtX(LD x) { return call1(extSqrt, x); }
inline LD atan2X(LD y, LD x) {
  LD r;
  extAtan2(&r, &y, &x);
  return r;
}
// extAtan2 for the ellipse scheme: one out-of-line copy with every helper inlined into it (the
// arc tangent's tail among them, which would otherwise be a call that spills the table step's
// live values). Its table-step path, which most of the scheme's angles take, goes through
// the split form of that path (atan2Plain ... atan2PlainEnd, extAtan2's own operations): laid out
// apart from extAtan2's other paths, it keeps more of its values on the x87 stack.
[[gnu::flatten, gnu::noinline]] inline LD ellipseAtan2(LD y, LD x) {
  Atan2Plain pl;
  if (atan2Plain(y, x, &pl)) return atan2PlainEnd(pl, atan2Step(pl));
  LD r;
  extAtan2(&r, &y, &x);
  return r;
}

// The lanes' angle, atan2(a, t) for asinForm, else atan2(t, a), for a normal double a between
// 2^-500 and 2^500 and an extended t > 0 within 2^-8000 ... 2^8000, so that extAtan2 neither
// rescales them nor meets a special case. Where its exponents are at most 12 apart extAtan2
// takes the table step; that test compares t with powers of two formed from a's bits (2^Ea <= a <
// 2^(Ea + 1), and t's exponent is at most Ea + 12 exactly when t < 2^(Ea + 13), at least Ea - 12
// exactly when t >= 2^(Ea - 12)), so that neither part is stored in ten bytes for its fields, and
// a is passed as the double it is. The angle is positive and finite, and extAtan2's product of it
// by +1 is left out (the same value). Elsewhere, ellipseAtan2.
template <bool kAsinForm>
[[gnu::flatten, gnu::noinline]] inline LD lanesAngle(double a, LD t) {
  if constexpr (kAsinForm) {
    Atan2Half h;
    if (atan2Half(a, t, false, &h)) return atan2HalfEnd(h, atan2HalfStep(h, a, t));
    return ellipseAtan2(LD(a), t);
  } else {
    const uint64_t e = std::bit_cast<uint64_t>(a) & 0x7ff0000000000000u;
    const LD al = a;
    if (al <= t) {  // extAtan2's |x| <= |y|: the step's operands (a, t), the angle pi/2 - its angle
      if (t < LD(std::bit_cast<double>(e + (uint64_t{13} << 52)))) {
        const trig::TableStep ts = trig::tableStep(al, t);
        return trig::thetaPlus(trig::theta(256 - ts.i), trig::negate(ts.t));
      }
    } else if (t >= LD(std::bit_cast<double>(e - (uint64_t{12} << 52)))) {
      const trig::TableStep ts = trig::tableStep(t, al);
      return trig::thetaPlus(trig::theta(ts.i), ts.t);
    }
    return ellipseAtan2(t, LD(a));
  }
}

// ln x for a finite x > 1.5 (the lanes' eta): extLn's table step, which is its path for such an
// x, with x's fields read from x rounded to double (an eight-byte store instead of the ten-byte
// image) where that double is normal and its top 8 fraction bits are x's: the rounding to 53 bits
// carries into them only where the double's lower 44 fraction bits come out zero. Elsewhere extLn.
[[gnu::always_inline]] inline LD lnAboveOneHalf(LD x) {
  const uint64_t u = std::bit_cast<uint64_t>(double(x));
  const unsigned fe = unsigned(u >> 52) & 0x7ff;
  const uint64_t f = u & ((uint64_t{1} << 52) - 1);
  if (fe - 1u < 0x7feu && (f & ((uint64_t{1} << 44) - 1)) != 0) {
    const Bits b{kIntBit | (f << 11), fe + (16383 - 1023)};
    return real::lnOfPair(x, b, 0.0L, 0, real::LnTable::kLn);
  }
  return call1(extLn, x);
}

// Two square roots of positive, normal, finite arguments side by side (extSqrt's values).
[[gnu::always_inline]] inline void sqrtPair(LD u, LD v, LD* su, LD* sv) {
  const LD in[2] = {u, v};
  LD r[2];
  extSqrtNormalN<2>(r, in);
  *su = r[0], *sv = r[1];
}

// The scheme on a, b > 0 (finite, as extended numbers): theta, the angle (acos(a/A) for the
// arc cosine routines, asin(a/A) for asinh, which passes the parts swapped), and
// eta = acosh(A). Every radicand here is positive, normal and finite (b*b is far above the
// extended format's least normal), and theta and eta are independent once A is known, so the
// square roots go in pairs: R with S, then the one of theta (if it takes one) with eta's. The
// steps between and after the pairs are apart (ellipseMid, ellipseEnd) for EllipseLanes, which
// takes the pairs of several elements at once.
enum class ThetaForm { kSeries, kHalf, kAtan2 };
struct EllipseMid {
  LD A, am1, etaRadicand, thetaRadicand, x;
  bool lnForm;
  ThetaForm form;
};

// From R = |(a, b) - (-1, 0)| and S = |(a, b) - (1, 0)|: A and the radicands of eta and theta.
[[gnu::always_inline]] inline void ellipseMid(LD a, LD p, LD m, LD bb, LD R, LD S, bool asinForm, EllipseMid& e) {
  const LD L = S - m;  // S + (1 - a): no cancellation for a <= 1, where it is used
  const LD A = 0.5L * (R + S);
  e.A = A;
  // eta = ln(A + sqrt(A^2 - 1)), or near A = 1 log1p(am1 + sqrt(am1 (A + 1))) with
  // A - 1 = am1 = (R - p + S - |m|)/2, both differences formed as quotients.
  e.lnForm = A > kOneHalfX;
  e.am1 = 0;
  if (e.lnForm) {
    e.etaRadicand = A * A - 1.0L;
  } else {
    e.am1 = 0.5L * (bb / (R + p) + (a < 1.0L ? bb / L : S + m));
    e.etaRadicand = e.am1 * (A + 1.0L);
  }
  if (asinForm ? a <= kAsinCross * A : a < kAcosCross * A) {
    // theta = asin or acos of x = a/A, in (0, 1); from 0.5 on, through a square root.
    e.x = a / A;
    e.form = e.x >= 0.5L ? ThetaForm::kHalf : ThetaForm::kSeries;  // x < 1: its exponent field 0x3ffe
    if (e.form == ThetaForm::kHalf) e.thetaRadicand = asinAcosRadicand(e.x);
  } else {
    // t = sqrt(A^2 - a^2) = sqrt((A + a)(A - a)), with R - p = bb/(R + p) and S - m = L, or
    // bb/(S + m) above a = 1: A - a = (bb/(R + p) + L)/2 for a <= 1, and
    // A - a = bb/2 * (1/(R + p) + 1/(S + m)) above (t is then b times the root).
    e.form = ThetaForm::kAtan2;
    if (a > 1.0L) e.thetaRadicand = 0.5L * ((A + a) / (R + p) + (A + a) / (S + m));
    else e.thetaRadicand = 0.5L * (A + a) * (bb / (R + p) + L);
  }
}

// theta from the square root of its radicand (thetaRoot unused for kSeries).
[[gnu::always_inline]] inline LD ellipseTheta(LD a, LD b, bool asinForm, const EllipseMid& e, LD thetaRoot) {
  const Inverse which = asinForm ? Inverse::kAsin : Inverse::kAcos;
  if (e.form == ThetaForm::kHalf) return asinAcosFromRoot(e.thetaRadicand, thetaRoot, which, false);
  // 0 < x < 0.5: from 2^-7 on, the series without asinAcos's classification of x.
  if (e.form == ThetaForm::kSeries) return e.x >= kAsinSeriesLow ? asinAcosSeries(e.x, which) : asinAcos(e.x, which);
  const LD t = a > 1.0L ? b * thetaRoot : thetaRoot;
  return asinForm ? ellipseAtan2(a, t) : ellipseAtan2(t, a);
}
// eta from the square root of its radicand.
[[gnu::always_inline]] inline LD ellipseEta(const EllipseMid& e, LD etaRoot) {
  return e.lnForm ? call1(extLn, e.A + etaRoot) : call1(extLog1p, e.am1 + etaRoot);
}
// theta and eta from the square roots of their radicands.
[[gnu::always_inline]] inline void ellipseEnd(LD a, LD b, bool asinForm, const EllipseMid& e, LD thetaRoot,
                                              LD etaRoot, LD* theta, LD* eta) {
  *theta = ellipseTheta(a, b, asinForm, e, thetaRoot);
  *eta = ellipseEta(e, etaRoot);
}

inline void ellipseScheme(LD a, LD b, bool asinForm, LD* theta, LD* eta) {
  const LD p = a + 1.0L, m = a - 1.0L, bb = b * b;
  LD R, S;
  sqrtPair(p * p + bb, m * m + bb, &R, &S);
  EllipseMid e;
  ellipseMid(a, p, m, bb, R, S, asinForm, e);
  LD thetaRoot = 0, etaRoot;
  if (e.form == ThetaForm::kSeries) etaRoot = sqrtX(e.etaRadicand);
  else sqrtPair(e.thetaRadicand, e.etaRadicand, &thetaRoot, &etaRoot);
  ellipseEnd(a, b, asinForm, e, thetaRoot, etaRoot, theta, eta);
}

// Real part of atanh(x + iy) for finite x, y with x nonzero: ln(P/Q)/4 with P = |1 + z|^2 and
// Q = |1 - z|^2; where P/Q is within 3% of 1 the logarithm would cancel, and
// atanh(2x/(1 + |z|^2))/2 (the same value) is taken instead.
// Apart, for AtanhLanes: the argument of the logarithm (P/Q) or of atanh, then the function.
struct AtanhRealArg {
  LD v;
  bool ln;
};
inline AtanhRealArg atanhRealArg(LD x, LD xx, LD yy) {
  const LD P = (1.0L + x) * (1.0L + x) + yy, Q = (x - 1.0L) * (x - 1.0L) + yy;
  const LD d = P - Q;
  if (!((d < 0 ? -d : d) > kNearUnit * Q)) return {2.0L * x / ((yy + xx) + 1.0L), false};
  return {P / Q, true};
}
inline LD atanhRealOf(const AtanhRealArg& a) {
  return a.ln ? 0.25L * call1(extLn, a.v) : 0.5L * call1(extAtanh, a.v);
}
inline LD atanhReal(LD x, LD xx, LD yy) { return atanhRealOf(atanhRealArg(x, xx, yy)); }

// The result pairs of the routines from the scheme's theta and eta (parts px, py of the
// element as the routine sees it).
inline double* acosFromEllipse(double* out, const Part& px, const Part& py, LD theta, LD eta) {
  const double re = double(px.neg() ? kPiX - theta : theta);
  return store(out, re, double(withSign(eta, !py.neg())));
}
inline double* acoshFromEllipse(double* out, const Part& px, const Part& py, LD theta, LD eta) {
  const LD im = px.neg() ? kPiX - theta : theta;
  return store(out, double(eta), double(withSign(im, py.neg())));
}
inline double* asinhFromEllipse(double* out, const Part& px, const Part& py, LD theta, LD eta) {
  return store(out, double(withSign(eta, px.neg())), double(withSign(theta, py.neg())));
}

}  // namespace

inline double* cplxAcos_64fc(double* out, const double* z) {
  const double x = z[0], y = z[1];
  const Part px(x), py(y);
  if (px.zero()) {  // acos(+-0 + iy) = pi/2 - i asinh(y), for every y
    const double im = double(-call1(extAsinh, ld(y)));
    return store(out, angle(kPi2, false), im);
  }
  if (px.finite() && py.finite()) {
    if (py.zero()) {  // on the real axis: above 1 in magnitude, the cut
      const LD xl = x;
      if (xl < 1.0L && xl > -1.0L) return store(out, double(call1(extAcos, xl)), withSign(0.0, !py.neg()));
      const double re = px.neg() ? angle(kPi, false) : 0.0;
      return store(out, re, double(withSign(call1(extAcosh, xl < 0 ? -xl : xl), !py.neg())));
    }
    LD theta, eta;
    ellipseScheme(absScalar_64f(x), absScalar_64f(y), false, &theta, &eta);
    return acosFromEllipse(out, px, py, theta, eta);
  }
  // An infinite or NaN part.
  if (py.inf()) {
    double re;
    if (px.nan()) re = nanOf(x, x);
    else if (px.inf()) re = angle(px.neg() ? k3Pi4 : kPi4, false);
    else re = angle(kPi2, false);
    return store(out, re, withSign(kInfD, !py.neg()));
  }
  if (px.inf()) {
    if (py.nan()) return store(out, nanOf(y, y), kInfD);
    return store(out, px.neg() ? angle(kPi, false) : 0.0, withSign(kInfD, !py.neg()));
  }
  const double n = nanOf(x, y);
  return store(out, n, n);
}

inline double* cplxAcosh_64fc(double* out, const double* z) {
  const double x = z[0], y = z[1];
  const Part px(x), py(y);
  if (px.finite() && py.zero()) {  // on the real axis: below 1, the cut
    const LD xl = x;
    if (px.zero()) return store(out, 0.0, angle(kPi2, py.neg()));
    if (xl < 1.0L && xl > -1.0L) return store(out, 0.0, double(withSign(call1(extAcos, xl), py.neg())));
    const double im = px.neg() ? angle(kPi, py.neg()) : withSign(0.0, py.neg());
    return store(out, double(call1(extAcosh, xl < 0 ? -xl : xl)), im);
  }
  if (px.zero() && !py.nan()) {  // acosh(+-0 + iy) = asinh|y| +- i pi/2
    return store(out, double(call1(extAsinh, ld(absScalar_64f(y)))), angle(kPi2, py.neg()));
  }
  if (px.finite() && py.finite()) {
    LD theta, eta;
    ellipseScheme(absScalar_64f(x), absScalar_64f(y), false, &theta, &eta);
    return acoshFromEllipse(out, px, py, theta, eta);
  }
  if (py.inf()) {
    double im;
    if (px.nan()) im = nanOf(x, x);
    else if (px.inf()) im = angle(px.neg() ? k3Pi4 : kPi4, py.neg());
    else im = angle(kPi2, py.neg());
    return store(out, kInfD, im);
  }
  if (px.inf()) {
    if (py.nan()) return store(out, kInfD, nanOf(y, y));
    return store(out, kInfD, px.neg() ? angle(kPi, py.neg()) : withSign(0.0, py.neg()));
  }
  const double n = nanOf(x, y);
  return store(out, n, n);
}

inline double* cplxAsinh_64fc(double* out, const double* z) {
  const double x = z[0], y = z[1];
  const Part px(x), py(y);
  if (py.zero()) return store(out, double(call1(extAsinh, ld(x))), y);  // any x
  if (px.zero() && !py.nan()) {  // on the imaginary axis: beyond +-i, the cut
    const LD yl = y, ay = yl < 0 ? -yl : yl;
    if (ay < 1.0L) return store(out, x, double(call1(extAsin, yl)));
    return store(out, double(withSign(call1(extAcosh, ay), px.neg())), angle(kPi2, py.neg()));
  }
  if (px.finite() && py.finite()) {
    LD theta, eta;
    ellipseScheme(absScalar_64f(y), absScalar_64f(x), true, &theta, &eta);
    return asinhFromEllipse(out, px, py, theta, eta);
  }
  if (px.inf()) {
    double im;
    if (py.nan()) im = nanOf(y, y);
    else if (py.inf()) im = angle(kPi4, py.neg());
    else im = withSign(0.0, py.neg());
    return store(out, x, im);
  }
  if (py.inf()) {
    if (px.nan()) return store(out, kInfD, nanOf(x, x));
    return store(out, withSign(kInfD, px.neg()), angle(kPi2, py.neg()));
  }
  const double n = nanOf(x, y);
  return store(out, n, n);
}

inline double* cplxAtanh_64fc(double* out, const double* z) {
  const double x = z[0], y = z[1];
  const Part px(x), py(y);
  if (px.zero()) {  // atanh(+-0 + iy) = +-0 + i atan(y), for every y
    const double im = py.inf() ? angle(kPi2, py.neg()) : double(call1(extAtan, ld(y)));
    return store(out, x, im);
  }
  if (px.finite() && py.finite()) {
    const LD xl = x, yl = y, xx = xl * xl, yy = yl * yl;
    if (py.zero()) {  // on the real axis: beyond +-1, the cut
      const LD ax = xl < 0 ? -xl : xl;
      if (ax <= 1.0L) return store(out, double(call1(extAtanh, xl)), y);
      return store(out, double(atanhReal(xl, xx, 0.0L)), angle(kPi2, py.neg()));
    }
    // Im atanh z = arg((1 + z)(1 - conj z))/2 = arg(1 - |z|^2 + 2iy)/2; near |z| = 1, where
    // 1 - |z|^2 cancels, as (arg(1 + z) - arg(1 - z))/2.
    const LD d = (1.0L - xx) - yy;
    LD im;
    if ((d < 0 ? -d : d) >= kNearUnit) im = 0.5L * atan2X(2.0L * yl, d);
    else im = 0.5L * (atan2X(yl, 1.0L + xl) - atan2X(-yl, 1.0L - xl));
    return store(out, double(atanhReal(xl, xx, yy)), double(im));
  }
  if (py.inf()) {  // x finite, infinite or NaN: the real part is a zero
    return store(out, px.nan() ? 0.0 : withSign(0.0, px.neg()), angle(kPi2, py.neg()));
  }
  if (px.inf()) {
    const double im = py.nan() ? nanOf(y, y) : angle(kPi2, py.neg());
    return store(out, withSign(0.0, px.neg()), im);
  }
  const double n = nanOf(x, y);
  return store(out, n, n);
}

// asin z = -i asinh(iz) and atan z = -i atanh(iz): w = iz = (-y, x), result (v, -u) from
// (u, v) = f(w). NaN parts are not negated, so their bits pass through the rotations as they are.
namespace {
inline double* rotated(double* (*f)(double*, const double*), double* out, const double* z) {
  const double w[2] = {negateUnlessNan(z[1]), z[0]};
  double r[2];
  f(r, w);
  out[0] = r[1];
  out[1] = negateUnlessNan(r[0]);
  return out;
}
}  // namespace

inline double* cplxAsin_64fc(double* out, const double* z) { return rotated(cplxAsinh_64fc, out, z); }
inline double* cplxAtan_64fc(double* out, const double* z) { return rotated(cplxAtanh_64fc, out, z); }

// Two elements of cplxAcos_64fc, cplxAcosh_64fc, cplxAsinh_64fc or cplxAsin_64fc side by side
// (a lanes routine of the element loop): each pair of square roots of the scheme is taken for
// both elements at once, four roots side by side, and the rest element by element with the
// routine's own steps. Parts from 2^-500 to 2^500 in magnitude take the scheme, and none gives a
// subnormal result part (theta and eta are then above 2^-1002), so the lanes raise nothing in
// MXCSR.
enum class EllipseRoutine { kAcos, kAcosh, kAsinh, kAsin };
template <EllipseRoutine kR>
struct EllipseLanes {
  static constexpr int kLanes = 2;
  static constexpr bool kAsinForm = kR == EllipseRoutine::kAsinh || kR == EllipseRoutine::kAsin;
  static bool eligible(const double* z, const double*) {
    return Part(z[0]).field() - 523u < 1000u && Part(z[1]).field() - 523u < 1000u;
  }
  // Flattened: every helper inlined (the rare paths' too), so that no call splits the steps and
  // spills the extended values alive across it; the angle's arc tangent stays one call.
  [[gnu::flatten]] static void run(double out[][2], const double z[][2], const double (*)[2]) {
    constexpr int N = kLanes;
    double w[N][2];  // the element the scheme's routine takes: asin z = -i asinh(iz), iz = (-y, x)
    VEKVM_LANES for (int l = 0; l < N; ++l) {
      if (kR == EllipseRoutine::kAsin) w[l][0] = negateUnlessNan(z[l][1]), w[l][1] = z[l][0];
      else w[l][0] = z[l][0], w[l][1] = z[l][1];
    }
    // a and b are doubles: they are kept as such (eight-byte reloads), and a + 1, a - 1 and b*b
    // are formed again where they are used after the first roots rather than kept across them
    // in ten bytes (the same operations on the same values).
    double ad[N], bd[N];
    LD rad[2 * N], root[2 * N];
    VEKVM_LANES for (int l = 0; l < N; ++l) {
      ad[l] = absScalar_64f(w[l][kAsinForm ? 1 : 0]);
      bd[l] = absScalar_64f(w[l][kAsinForm ? 0 : 1]);
    }
    VEKVM_LANES for (int l = 0; l < N; ++l) {
      const LD a = ad[l], b = bd[l], p = a + 1.0L, m = a - 1.0L, bb = b * b;
      rad[2 * l] = p * p + bb, rad[2 * l + 1] = m * m + bb;
    }
    extSqrtNormalN<2 * N>(root, rad);
    EllipseMid e[N];
    VEKVM_LANES for (int l = 0; l < N; ++l) {
      const LD a = opaque(ad[l]), b = opaque(bd[l]);
      ellipseMid(a, a + 1.0L, a - 1.0L, b * b, root[2 * l], root[2 * l + 1], kAsinForm, e[l]);
    }
    VEKVM_LANES for (int l = 0; l < N; ++l) {
      // 1.25: a root not used (not a power of two, whose seed index would take the image of x)
      rad[2 * l] = e[l].form == ThetaForm::kSeries ? 1.25L : e[l].thetaRadicand;
      rad[2 * l + 1] = e[l].etaRadicand;
    }
    extSqrtNormalN<2 * N>(root, rad);
    for (int l = 0; l < N; ++l) {
      // ellipseEnd's steps, with the angle and the logarithm in the forms above
      LD theta, eta;
      const LD thetaRoot = root[2 * l];
      if (e[l].form == ThetaForm::kAtan2) {
        const LD t = opaque(ad[l]) > 1.0L ? opaque(bd[l]) * thetaRoot : thetaRoot;
        theta = lanesAngle<kAsinForm>(ad[l], t);
      } else {
        theta = ellipseTheta(opaque(ad[l]), opaque(bd[l]), kAsinForm, e[l], thetaRoot);
      }
      eta = e[l].lnForm ? lnAboveOneHalf(e[l].A + root[2 * l + 1]) : ellipseEta(e[l], root[2 * l + 1]);
      const Part px(w[l][0]), py(w[l][1]);
      if (kR == EllipseRoutine::kAcos) {
        acosFromEllipse(out[l], px, py, theta, eta);
      } else if (kR == EllipseRoutine::kAcosh) {
        acoshFromEllipse(out[l], px, py, theta, eta);
      } else if (kR == EllipseRoutine::kAsinh) {
        asinhFromEllipse(out[l], px, py, theta, eta);
      } else {  // as rotated()
        double r[2];
        asinhFromEllipse(r, px, py, theta, eta);
        out[l][0] = r[1];
        out[l][1] = negateUnlessNan(r[0]);
      }
    }
  }
};

// Four elements of cplxAtanh_64fc, or of cplxAtan_64fc (kRotated), side by side: the steps of
// the general path for all four, the angles' quantities first; where all take extAtan2's
// table step, two elements' table steps one after the other, then each one's logarithm and
// angle's end, so that the chains overlap (the angle's chain is the long one, and a logarithm
// taken after all the angles ran 15% slower). Parts from 2^-250 to 2^250 in magnitude take the
// general path, and no result part is then subnormal (the real part is above 2^-752, the angle
// above 2^-252), so the lanes raise nothing in MXCSR.
template <bool kRotated>
struct AtanhLanes {
  static constexpr int kLanes = 4;
  static bool eligible(const double* z, const double*) {
    return Part(z[0]).field() - 773u < 500u && Part(z[1]).field() - 773u < 500u;
  }
  static void run(double out[][2], const double z[][2], const double (*)[2]) {
    constexpr int N = kLanes;
    // The parts are doubles and are kept as such (eight-byte reloads); their squares are formed
    // again where they are used rather than held across the steps in ten bytes (the same
    // operations on the same values).
    double xd[N], yd[N];
    VEKVM_LANES for (int l = 0; l < N; ++l) {
      // atan z = -i atanh(iz), iz = (-y, x), as rotated()
      xd[l] = kRotated ? negateUnlessNan(z[l][1]) : z[l][0];
      yd[l] = kRotated ? z[l][0] : z[l][1];
    }
    // The angles' quantities first (their chain is the long one), then the real parts'.
    LD ad[N];
    Atan2Half ah[N];
    bool plain = true;
    VEKVM_LANES for (int l = 0; l < N; ++l) {
      const LD x = opaque(xd[l]), y = opaque(yd[l]);
      const LD d = (1.0L - x * x) - y * y;
      ad[l] = d < 0 ? -d : d;
      // 2y is a double (|y| < 2^250); |d| >= 0.03 and below 2^502 is in extAtan2's plain range
      plain = plain && ad[l] >= kNearUnit && atan2Half(yd[l] + yd[l], ad[l], d < 0, &ah[l]);
    }
    // The real parts' arguments, and for the logarithm of P/Q (2^-1001 < P/Q < 2^1001) its fields
    // now, off the logarithm's chain; extLn's table step from them where extLn takes it.
    AtanhRealArg ra[N];
    real::LnFields lf[N];
    VEKVM_LANES for (int l = 0; l < N; ++l) {
      const LD x = opaque(xd[l]), y = opaque(yd[l]);
      ra[l] = atanhRealArg(x, x * x, y * y);
      lf[l] = real::lnFields(ra[l].v);
    }
    double im[N], re[N];
    if (plain) {
      TableStep ts[N];
      for (int k = 0; k < N; k += 2) {
        ts[k] = atan2HalfStepShort(ah[k], yd[k] + yd[k], ad[k]);
        ts[k + 1] = atan2HalfStepShort(ah[k + 1], yd[k + 1] + yd[k + 1], ad[k + 1]);
        for (int l = k; l < k + 2; ++l) {
          re[l] = double(!ra[l].ln     ? 0.5L * call1(extAtanh, ra[l].v)
                         : lf[l].table ? 0.25L * real::lnOfFields(ra[l].v, lf[l])
                                       : 0.25L * call1(extLn, ra[l].v));
          im[l] = double(0.5L * atan2HalfEnd(ah[l], ts[l]));
        }
      }
    } else {
      for (int l = 0; l < N; ++l) {
        const LD x = opaque(xd[l]), y = opaque(yd[l]);
        const LD d = (1.0L - x * x) - y * y;
        if ((d < 0 ? -d : d) >= kNearUnit) im[l] = double(0.5L * atan2X(2.0L * y, d));
        else im[l] = double(0.5L * (atan2X(y, 1.0L + x) - atan2X(-y, 1.0L - x)));
        re[l] = double(atanhRealOf(ra[l]));
      }
    }
    for (int l = 0; l < N; ++l) {
      if (kRotated) {
        double r[2];
        store(r, re[l], im[l]);
        out[l][0] = r[1];
        out[l][1] = negateUnlessNan(r[0]);
      } else {
        store(out[l], re[l], im[l]);
      }
    }
  }
};

}  // namespace invtrig

using invtrig::cplxAcos_64fc;
using invtrig::cplxAcosh_64fc;
using invtrig::cplxAsin_64fc;
using invtrig::cplxAsinh_64fc;
using invtrig::cplxAtan_64fc;
using invtrig::cplxAtanh_64fc;
using invtrig::EllipseLanes;
using invtrig::EllipseRoutine;
using invtrig::AtanhLanes;

}  // namespace
}  // namespace vekvm::cplx_impl
