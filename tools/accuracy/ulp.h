// The accuracy report's ULP measure: an exact value kept as (hi + lo) 2^e, so that a result is
// measured against it in doubles, many times over, without going back to MPFR.
#pragma once
#include <mpfr.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace vka {

// The format of a result component.
struct Fmt {
  int p;           // significand bits
  long eminN;      // MPFR exponent of the smallest normal (values in [2^(e-1), 2^e))
  long emax;       // MPFR exponent beyond which nothing is finite
  double maxFinite, minNormal;
  bool single;
};
inline const Fmt kF32{24, -125, 128, 3.4028234663852886e38, 0x1p-126, true};
inline const Fmt kF64{53, -1021, 1024, 1.7976931348623157e308, 0x1p-1022, false};

// An exact value carried as (hi + lo) * 2^e, hi in [0.5, 1): no overflow, no underflow.
struct RefVal {
  enum Kind : uint8_t { Finite, Zero, Inf, NaN } kind = NaN;
  bool neg = false;
  double hi = 0, lo = 0;
  long e = 0;
};

inline RefVal toRefVal(mpfr_srcptr v) {
  RefVal r;
  if (mpfr_nan_p(v)) { r.kind = RefVal::NaN; return r; }
  r.neg = mpfr_signbit(v);
  if (mpfr_inf_p(v)) { r.kind = RefVal::Inf; return r; }
  if (mpfr_zero_p(v)) { r.kind = RefVal::Zero; return r; }
  r.kind = RefVal::Finite;
  r.e = mpfr_get_exp(v);
  mpfr_t t;
  mpfr_init2(t, mpfr_get_prec(v));
  mpfr_set(t, v, MPFR_RNDN);
  mpfr_set_exp(t, 0);
  r.hi = mpfr_get_d(t, MPFR_RNDN);
  mpfr_sub_d(t, t, r.hi, MPFR_RNDN);
  r.lo = mpfr_get_d(t, MPFR_RNDN);
  mpfr_clear(t);
  return r;
}

// |got - ref| in ulps of the format at ref (at `scaleE`'s binade for the norm-wise measure).
// +Inf: a NaN or infinity where the other is not (a wrong special result).
inline double ulpErr(double got, const RefVal& r, const Fmt& f, long scaleE = LONG_MIN) {
  if (r.kind == RefVal::NaN) return std::isnan(got) ? 0 : INFINITY;
  if (std::isnan(got)) return INFINITY;
  // Beyond the largest finite value: only an infinity of its sign (or, from a directed
  // rounding, the largest finite value) is right.
  bool beyond = r.kind == RefVal::Inf ||
                (r.kind == RefVal::Finite &&
                 (r.e > f.emax || (r.e == f.emax && r.hi + r.lo > std::ldexp(f.maxFinite, -int(f.emax)))));
  if (beyond) {
    if (std::isinf(got)) return (std::signbit(got) == r.neg) ? 0 : INFINITY;
    if (std::fabs(got) == f.maxFinite && std::signbit(got) == r.neg) return 1;  // directed rounding
    return INFINITY;
  }
  if (std::isinf(got)) return INFINITY;
  long e = r.kind == RefVal::Zero ? f.eminN : r.e;
  if (scaleE != LONG_MIN) e = std::max(e, scaleE);
  long eu = std::max(e, f.eminN) - f.p;  // ulp = 2^eu
  if (r.kind == RefVal::Zero) return std::ldexp(std::fabs(got), -int(eu));
  if (r.e <= eu) {
    // An exact value below one ulp (deep in the underflow: erfc(100) lies below 2^-14000, its
    // upward rounding is the smallest subnormal): measured in ulps directly, where the reference
    // is a fraction of one; got 2^-e would overflow.
    double g = std::ldexp(got, -int(eu));
    double v = std::ldexp(r.hi, int(r.e - eu)) + std::ldexp(r.lo, int(r.e - eu));
    return std::fabs(g - v);
  }
  double g = std::ldexp(got, -int(r.e));  // hi and lo carry the sign
  double d = std::fabs((g - r.hi) - r.lo);
  return std::ldexp(d, int(r.e - eu));
}

}  // namespace vka
