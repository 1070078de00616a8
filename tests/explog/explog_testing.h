// Shared pieces of the exponential and logarithm tests: kernels by class, single-element
// calls, and an accuracy sweep against MPFR under the four rounding modes.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "vekvm_test.h"

namespace et {

template <class T>
using Kernel = int(const T*, T*, int);

template <class T>
struct Fn {
  const char* name;  // the export
  Kernel<T>* kernel;
  double bound;  // ulp
};

// The export when the group is built (it must then resolve), the internal kernel before.
template <class T>
Kernel<T>* resolve(bool built, const char* name, Kernel<T>* internal) {
  if (!built) return internal;
  Kernel<T>* f = vt::fn<Kernel<T>>(name);
  EXPECT_NE(f, nullptr) << name;
  return f ? f : internal;
}

// Number of random samples, scaled by VEKVM_EXPLOG_SCALE (default 1; e.g. 100 for a long run).
inline int samples(int base) {
  const char* s = std::getenv("VEKVM_EXPLOG_SCALE");
  const double k = s ? std::atof(s) : 1.0;
  return int(base * (k > 0 ? k : 1.0));
}

// One element through the kernel, as element `pos` of an array of `len` elements filled with
// `filler` (so the element meets the block path or the one-lane tail).
template <class T>
int callAt(Kernel<T>* k, T x, T& y, int pos = 0, int len = 1, T filler = T(1)) {
  vt::Guarded<T> src(len), dst(len);
  for (int i = 0; i < len; ++i) src[i] = filler;
  src[pos] = x;
  const int st = k(src.data(), dst.data(), len);
  y = dst[pos];
  return st;
}

using MpfrFn = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);

inline void mpfrSet(mpfr_t m, float x) { mpfr_set_flt(m, x, MPFR_RNDN); }
inline void mpfrSet(mpfr_t m, double x) { mpfr_set_d(m, x, MPFR_RNDN); }

// Distance in representable numbers between a and b (0 when both are NaN).
inline double ordinalDistance(float a, float b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b) ? 0 : INFINITY;
  auto ord = [](float v) { const int64_t u = vt::bitsOf(v) & 0x7fffffff; return vt::bitsOf(v) >> 31 ? -u : u; };
  return double(std::llabs(ord(a) - ord(b)));
}
inline double ordinalDistance(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b) ? 0 : INFINITY;
  auto ord = [](double v) {
    const __int128 u = vt::bitsOf(v) & 0x7fffffffffffffffull;
    return vt::bitsOf(v) >> 63 ? -u : u;
  };
  const __int128 d = ord(a) - ord(b);
  return double(d < 0 ? -d : d);
}
inline float mpfrGet(const mpfr_t m, mpfr_rnd_t r, float*) { return mpfr_get_flt(m, r); }
inline double mpfrGet(const mpfr_t m, mpfr_rnd_t r, double*) { return mpfr_get_d(m, r); }

struct Worst {
  double ulp = 0;   // against the exact value
  double at = 0;
  double step = 0;  // representable numbers away from the exact value rounded in the same mode
  double stepAt = 0;
};

// Max error of k over xs under rounding mode `mode`; the exact value is computed with 160 bits.
// In round-to-nearest the error is measured in ulps against the exact value; a directed mode
// costs up to one ulp by itself, so there the error is also counted in representable numbers
// from the exact value rounded in that mode (0 = correctly rounded in the caller's mode).
template <class T>
Worst measure(Kernel<T>* k, MpfrFn f, const std::vector<T>& xs, const vt::RoundingMode& mode) {
  std::vector<T> ys(xs.size());
  {
    vt::FpStateScope scope;
    vt::setMxcsr(vt::kMxcsrDefault | mode.rc);
    k(xs.data(), ys.data(), int(xs.size()));
  }
  Worst w;
  mpfr_t mx, my;
  mpfr_init2(mx, 64);
  mpfr_init2(my, 160);
  for (size_t i = 0; i < xs.size(); ++i) {
    mpfrSet(mx, xs[i]);
    f(my, mx, MPFR_RNDN);
    const double e = vt::ulpError(ys[i], my);
    if (!(e <= w.ulp)) {
      w.ulp = e;
      w.at = double(xs[i]);
    }
    const double d = ordinalDistance(ys[i], mpfrGet(my, mode.mpfr, static_cast<T*>(nullptr)));
    if (!(d <= w.step)) {
      w.step = d;
      w.stepAt = double(xs[i]);
    }
  }
  mpfr_clear(mx);
  mpfr_clear(my);
  return w;
}

// Runs the sweep in all four modes, prints one line per mode and checks the class bound: in
// round-to-nearest on the ulp error, in the directed modes on the distance from the result
// rounded in that mode. `worst` collects the largest ulp error (against the exact value).
template <class T>
void checkAccuracy(const Fn<T>& fn, MpfrFn f, const std::vector<T>& xs, double& worst,
                   double& worstDirected) {
  for (const auto& mode : vt::kRoundingModes) {
    const Worst w = measure(fn.kernel, f, xs, mode);
    const bool nearest = mode.mpfr == MPFR_RNDN;
    std::printf("  %-18s %-12s %.3f ulp (at %.9g); %.0f steps from the mode's rounding (at %.9g); %zu inputs\n",
                fn.name, mode.name, w.ulp, w.at, w.step, w.stepAt, xs.size());
    if (nearest) {
      EXPECT_LE(w.ulp, fn.bound) << fn.name << " " << mode.name << " at " << w.at;
      if (w.ulp > worst) worst = w.ulp;
    } else {
      EXPECT_LE(w.step, fn.bound) << fn.name << " " << mode.name << " at " << w.stepAt;
      if (w.ulp > worstDirected) worstDirected = w.ulp;
    }
  }
}

}  // namespace et
