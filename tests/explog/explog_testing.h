// Shared pieces of the exponential and logarithm tests: kernels by class, single-element
// calls, edge cases run alone, in a block and in the tail, and an accuracy sweep against MPFR
// under the four rounding modes.
#pragma once
#include <gtest/gtest.h>

#include <bit>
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

using vt::resolve;

// Number of random samples, scaled by VEKVM_EXPLOG_SCALE, else VEKVM_TEST_SCALE (default 1; e.g.
// 100 for a long run).
inline int samples(int base) { return vt::scaled(base, "VEKVM_EXPLOG_SCALE"); }

// One element through the kernel, as element `pos` of an array of `len` elements filled with
// `filler` (so the element meets the block path or the one-lane tail).
template <class T>
int callAt(Kernel<T>* k, T x, T& y, int pos = 0, int len = 1, T filler = T(1)) {
  return vt::callAt(k, x, y, pos, len, filler);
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

// ---- edge cases, each run three ways -------------------------------------------------------
// What a case expects of the result: given bits, or within the class bound of the reference.
enum class Want { kBits, kAccurate };

template <class U>
struct Case {
  U x;
  Want want;
  U y;
  int status;
};

// Each case alone (len 1), inside a block (element 5 of 40) and in the tail (element 35 of 40);
// the accurate ones against the MPFR function ref.
template <class T, class U>
void runCases(Kernel<T>* k, const char* name, const std::vector<Case<U>>& cases, double bound,
              MpfrFn ref) {
  for (const auto& c : cases) {
    const T x = std::bit_cast<T>(c.x);
    for (auto [pos, len] : {std::pair{0, 1}, std::pair{5, 40}, std::pair{35, 40}}) {
      T y;
      const int st = callAt<T>(k, x, y, pos, len, T(0.5));
      SCOPED_TRACE(std::string(name) + " x=" + vt::hexOf(x) + " pos " + std::to_string(pos) +
                   " -> " + vt::hexOf(y));
      EXPECT_EQ(st, c.status);
      if (c.want == Want::kBits) {
        EXPECT_EQ(std::bit_cast<U>(y), c.y);
      } else {
        EXPECT_TRUE(std::isfinite(y));
        mpfr_t mx, my;
        mpfr_init2(mx, 64);
        mpfr_init2(my, 160);
        mpfrSet(mx, x);
        ref(my, mx, MPFR_RNDN);
        EXPECT_LE(vt::ulpError(y, my), bound);
        mpfr_clear(mx);
        mpfr_clear(my);
      }
    }
  }
}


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
