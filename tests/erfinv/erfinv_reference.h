// MPFR references of the inverse error functions: Newton's method on mpfr_erf (central range)
// or on ln mpfr_erfc (tails), started from a double-precision Newton solution, carried at the
// target precision plus 24 bits; the result is then rounded once in the requested mode.
// Signature of an MPFR function: int f(mpfr_ptr rop, mpfr_srcptr op, mpfr_rnd_t rnd); the
// returned ternary value is not meaningful (0).
#pragma once
#include <mpfr.h>

#include <cmath>

namespace erfinvref {

// erfinv(z) for 0 <= z <= 0.5 or erfcinv(y) for 0 < y < 0.5, in double (the start).
inline double startCentral(double z) {
  double w = z * 0.886226925452758;
  for (int i = 0; i < 50; ++i) {
    const double d = (std::erf(w) - z) * 0.886226925452758 * std::exp(w * w);
    w -= d;
    if (std::fabs(d) <= std::fabs(w) * 1e-17) break;
  }
  return w;
}
// In long double (64 bits), so that one Newton step at the target precision is usually the
// last (mpfr_erfc is slow for arguments between about 4 and 12).
inline long double startTail(double y, int yExp2) {
  const long double ly = std::log((long double)y) + yExp2 * 0.693147180559945309417L;
  long double w = std::sqrt(-ly) + 1.0L;  // right of the root: Newton on ln erfc - ln y decreases
  for (int i = 0; i < 200; ++i) {
    const long double e = std::erfc(w);
    if (e == 0) {  // beyond the range of erfc: asymptotic form
      w = std::sqrt(-ly - std::log(w * 1.772453850905516027298L));
      continue;
    }
    const long double g = std::log(e) - ly;
    const long double dg = -1.128379167095512573896L * std::exp(-w * w) / e;
    const long double st = g / dg;
    w -= st;
    if (std::fabs(st) <= w * 1e-19L) break;
  }
  return w;
}

// w = erfinv(z) for 0 < z <= 0.5 (z exact), by Newton on erf, to the precision of w.
inline void erfinvCentral(mpfr_t w, const mpfr_t z, const mpfr_t c) {
  const mpfr_prec_t p = mpfr_get_prec(w);
  mpfr_t t, u;
  mpfr_inits2(p + 16, t, u, (mpfr_ptr)0);
  mpfr_set_d(w, startCentral(mpfr_get_d(z, MPFR_RNDN)), MPFR_RNDN);
  if (mpfr_zero_p(w)) mpfr_mul(w, z, c, MPFR_RNDN);
  for (int i = 0; i < 60; ++i) {
    mpfr_erf(t, w, MPFR_RNDN);
    mpfr_sub(t, t, z, MPFR_RNDN);
    mpfr_sqr(u, w, MPFR_RNDN);
    mpfr_exp(u, u, MPFR_RNDN);
    mpfr_mul(t, t, u, MPFR_RNDN);
    mpfr_mul(t, t, c, MPFR_RNDN);
    mpfr_sub(w, w, t, MPFR_RNDN);
    // Quadratic convergence: a step below the square root of the precision is the last.
    if (mpfr_zero_p(t) || mpfr_get_exp(t) < mpfr_get_exp(w) - p / 2 - 8) break;
  }
  mpfr_clears(t, u, (mpfr_ptr)0);
}

// w = erfcinv(y) for 0 < y <= 1 (y exact), to the precision of w.
inline void erfcinvPositive(mpfr_t w, const mpfr_t y) {
  const mpfr_prec_t p = mpfr_get_prec(w);
  mpfr_t t, u, c;
  mpfr_inits2(p + 16, t, u, c, (mpfr_ptr)0);
  mpfr_const_pi(c, MPFR_RNDN);
  mpfr_sqrt(c, c, MPFR_RNDN);
  mpfr_div_2ui(c, c, 1, MPFR_RNDN);  // sqrt(pi)/2
  if (mpfr_cmp_d(y, 0.5) >= 0) {
    mpfr_t z;
    mpfr_init2(z, mpfr_get_prec(y) + 2);
    mpfr_ui_sub(z, 1, y, MPFR_RNDN);  // exact
    if (mpfr_zero_p(z)) mpfr_set_zero(w, 1);
    else erfinvCentral(w, z, c);
    mpfr_clear(z);
  } else {
    long ex;
    const double ym = mpfr_get_d_2exp(&ex, y, MPFR_RNDN);
    mpfr_set_ld(w, startTail(ym, int(ex)), MPFR_RNDN);
    for (int i = 0; i < 60; ++i) {  // Newton on erfc: w += (erfc w - y) c e^(w^2)
      mpfr_erfc(t, w, MPFR_RNDN);
      mpfr_sub(t, t, y, MPFR_RNDN);
      mpfr_sqr(u, w, MPFR_RNDN);
      mpfr_exp(u, u, MPFR_RNDN);
      mpfr_mul(t, t, u, MPFR_RNDN);
      mpfr_mul(t, t, c, MPFR_RNDN);
      mpfr_add(w, w, t, MPFR_RNDN);
      // Quadratic convergence: a step below the square root of the precision is the last.
    if (mpfr_zero_p(t) || mpfr_get_exp(t) < mpfr_get_exp(w) - p / 2 - 8) break;
    }
  }
  mpfr_clears(t, u, c, (mpfr_ptr)0);
}

// The three functions; poles give infinities, arguments outside the domain NaN.
inline int erfcinv(mpfr_ptr rop, mpfr_srcptr x, mpfr_rnd_t rnd) {
  if (mpfr_nan_p(x) || mpfr_cmp_ui(x, 0) < 0 || mpfr_cmp_ui(x, 2) > 0) {
    mpfr_set_nan(rop);
    return 0;
  }
  if (mpfr_zero_p(x) || mpfr_cmp_ui(x, 2) == 0) {
    mpfr_set_inf(rop, mpfr_zero_p(x) ? 1 : -1);
    return 0;
  }
  mpfr_t y, w;
  mpfr_init2(y, mpfr_get_prec(x) + 4);
  mpfr_init2(w, mpfr_get_prec(rop) + 24);
  const bool upper = mpfr_cmp_ui(x, 1) > 0;
  if (upper) mpfr_ui_sub(y, 2, x, MPFR_RNDN);  // exact (Sterbenz)
  else mpfr_set(y, x, MPFR_RNDN);
  erfcinvPositive(w, y);
  if (upper) mpfr_neg(w, w, MPFR_RNDN);
  mpfr_set(rop, w, rnd);
  mpfr_clears(y, w, (mpfr_ptr)0);
  return 0;
}

inline int erfinv(mpfr_ptr rop, mpfr_srcptr x, mpfr_rnd_t rnd) {
  if (mpfr_nan_p(x) || mpfr_cmpabs_ui(x, 1) > 0) {
    mpfr_set_nan(rop);
    return 0;
  }
  if (mpfr_zero_p(x)) return mpfr_set(rop, x, rnd), 0;
  if (mpfr_cmpabs_ui(x, 1) == 0) {
    mpfr_set_inf(rop, mpfr_sgn(x));
    return 0;
  }
  mpfr_t a, w;
  mpfr_init2(a, mpfr_get_prec(x) + 4);
  mpfr_init2(w, mpfr_get_prec(rop) + 24);
  mpfr_abs(a, x, MPFR_RNDN);
  if (mpfr_cmp_d(a, 0.5) < 0) {
    mpfr_t c;
    mpfr_init2(c, mpfr_get_prec(w) + 16);
    mpfr_const_pi(c, MPFR_RNDN);
    mpfr_sqrt(c, c, MPFR_RNDN);
    mpfr_div_2ui(c, c, 1, MPFR_RNDN);
    erfinvCentral(w, a, c);
    mpfr_clear(c);
  } else {
    mpfr_ui_sub(a, 1, a, MPFR_RNDN);  // exact for |x| >= 0.5
    erfcinvPositive(w, a);
  }
  if (mpfr_sgn(x) < 0) mpfr_neg(w, w, MPFR_RNDN);
  mpfr_set(rop, w, rnd);
  mpfr_clears(a, w, (mpfr_ptr)0);
  return 0;
}

// Phi^-1(p) = -sqrt(2) erfcinv(2p).
inline int cdfnorminv(mpfr_ptr rop, mpfr_srcptr p, mpfr_rnd_t rnd) {
  if (mpfr_nan_p(p) || mpfr_cmp_ui(p, 0) < 0 || mpfr_cmp_ui(p, 1) > 0) {
    mpfr_set_nan(rop);
    return 0;
  }
  if (mpfr_zero_p(p) || mpfr_cmp_ui(p, 1) == 0) {
    mpfr_set_inf(rop, mpfr_zero_p(p) ? -1 : 1);
    return 0;
  }
  mpfr_t y, w, s;
  mpfr_init2(y, mpfr_get_prec(p) + 4);
  mpfr_init2(w, mpfr_get_prec(rop) + 24);
  mpfr_init2(s, mpfr_get_prec(rop) + 24);
  mpfr_mul_2ui(y, p, 1, MPFR_RNDN);
  const bool upper = mpfr_cmp_d(p, 0.5) > 0;
  if (upper) mpfr_ui_sub(y, 2, y, MPFR_RNDN);  // exact
  erfcinvPositive(w, y);
  mpfr_sqrt_ui(s, 2, MPFR_RNDN);
  mpfr_mul(w, w, s, MPFR_RNDN);
  if (!upper) mpfr_neg(w, w, MPFR_RNDN);
  mpfr_set(rop, w, rnd);
  mpfr_clears(y, w, s, (mpfr_ptr)0);
  return 0;
}

}  // namespace erfinvref
