// Shared pieces of the Erf, Erfc and CdfNorm tests: kernels by class, single-element calls,
// the MPFR references, input sets and an accuracy sweep under the four rounding modes.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "vekvm_test.h"

namespace eft {

template <class T>
using Kernel = int(const T*, T*, int);

using vt::resolve;

template <class T>
struct Fn {
  const char* name;
  Kernel<T>* kernel;
  double bound;  // ulp, round-to-nearest
};

// Sample counts scaled by VEKVM_ERF_SCALE, else VEKVM_TEST_SCALE (default 1; e.g. 100 for a
// long run).
inline int samples(int base) { return vt::scaled(base, "VEKVM_ERF_SCALE"); }

// One element through the kernel as element `pos` of `len` elements filled with `filler`.
template <class T>
int callAt(Kernel<T>* k, T x, T& y, int pos = 0, int len = 1, T filler = T(0.5)) {
  return vt::callAt(k, x, y, pos, len, filler);
}

// ---- references -----------------------------------------------------------------------------
using Ref = void (*)(mpfr_t y, double x);  // y at its own precision, x exact
inline void refErf(mpfr_t y, double x) {
  mpfr_t m;
  mpfr_init2(m, 64);
  mpfr_set_d(m, x, MPFR_RNDN);
  mpfr_erf(y, m, MPFR_RNDN);
  mpfr_clear(m);
}
inline void refErfc(mpfr_t y, double x) {
  mpfr_t m;
  mpfr_init2(m, 64);
  mpfr_set_d(m, x, MPFR_RNDN);
  mpfr_erfc(y, m, MPFR_RNDN);
  mpfr_clear(m);
}
// Phi(x) = erfc(-x/sqrt2)/2: the quotient carries 320 bits, so the relative error x^2 2^-320
// it passes on stays far below the 160 bits of the result.
inline void refCdfNorm(mpfr_t y, double x) {
  mpfr_t m, s;
  mpfr_init2(m, 320);
  mpfr_init2(s, 320);
  mpfr_set_d(m, -x, MPFR_RNDN);
  mpfr_sqrt_ui(s, 2, MPFR_RNDN);
  mpfr_div(m, m, s, MPFR_RNDN);
  mpfr_erfc(y, m, MPFR_RNDN);
  mpfr_div_2ui(y, y, 1, MPFR_RNDN);
  mpfr_clear(m);
  mpfr_clear(s);
}

// ---- inputs ---------------------------------------------------------------------------------
template <class T>
void addLinear(std::vector<T>& xs, double lo, double hi, int n, uint64_t seed = 1) {
  vt::Rng r(seed);
  for (int i = 0; i < n; ++i) xs.push_back(T(r.uniform(lo, hi)));
}
// Random bit patterns of every finite value (all binades alike).
template <class T>
void addAnyFinite(std::vector<T>& xs, int n, uint64_t seed = 2) {
  vt::Rng r(seed);
  for (int i = 0; i < n;) {
    T x;
    if constexpr (sizeof(T) == 4) x = vt::f32(uint32_t(r.next()));
    else x = vt::f64(r.next());
    if (std::isfinite(x)) { xs.push_back(x); ++i; }
  }
}
// The `n` representable values on each side of x, and x.
template <class T>
void addAround(std::vector<T>& xs, T x, int n) {
  T lo = x, hi = x;
  xs.push_back(x);
  for (int i = 0; i < n; ++i) {
    lo = std::nextafter(lo, T(-INFINITY));
    hi = std::nextafter(hi, T(INFINITY));
    xs.push_back(lo);
    xs.push_back(hi);
  }
}

// ---- the sweep ------------------------------------------------------------------------------
// Inputs with their exact values (160 bits), computed once and shared by every class and mode.
template <class T>
struct RefSet {
  std::vector<T> xs;
  std::vector<__mpfr_struct> ys;
  RefSet(std::vector<T> x, Ref ref) : xs(std::move(x)), ys(xs.size()) {
    for (size_t i = 0; i < xs.size(); ++i) {
      mpfr_init2(&ys[i], 160);
      ref(&ys[i], double(xs[i]));
    }
  }
  ~RefSet() {
    for (auto& y : ys) mpfr_clear(&y);
  }
  RefSet(const RefSet&) = delete;
  RefSet& operator=(const RefSet&) = delete;
};

struct Worst {
  double ulp = 0;
  double at = 0;
};

template <class T>
Worst measure(Kernel<T>* k, const RefSet<T>& set, const vt::RoundingMode& mode) {
  std::vector<T> ys(set.xs.size());
  {
    vt::FpStateScope scope;
    vt::setMxcsr(vt::kMxcsrDefault | mode.rc);
    k(set.xs.data(), ys.data(), int(set.xs.size()));
  }
  Worst w;
  for (size_t i = 0; i < ys.size(); ++i) {
    const double e = vt::ulpError(ys[i], &set.ys[i]);
    if (!(e <= w.ulp)) {
      w.ulp = e;
      w.at = double(set.xs[i]);
    }
  }
  return w;
}

// All four modes, one line each. Round-to-nearest is held to the class bound; the directed
// modes are reported, and held only to a loose `directedBound` that catches a broken scheme.
// Returns the round-to-nearest and worst directed errors.
template <class T>
std::pair<double, double> checkAccuracy(const Fn<T>& fn, const RefSet<T>& set,
                                        double directedBound) {
  double nearest = 0, directed = 0;
  for (const auto& mode : vt::kRoundingModes) {
    const Worst w = measure(fn.kernel, set, mode);
    std::printf("  %-22s %-12s %10.3f ulp (at %.17g); %zu inputs\n", fn.name, mode.name, w.ulp,
                w.at, set.xs.size());
    if (mode.mpfr == MPFR_RNDN) {
      EXPECT_LE(w.ulp, fn.bound) << fn.name << " " << mode.name << " at " << w.at;
      nearest = w.ulp;
    } else {
      EXPECT_LE(w.ulp, directedBound) << fn.name << " " << mode.name << " at " << w.at;
      if (w.ulp > directed) directed = w.ulp;
    }
  }
  return {nearest, directed};
}

// ---- expected results -----------------------------------------------------------------------
template <class U>
struct Case {
  U x;       // input bits
  U y;       // result bits
  int status;
};

// Each case alone (len 1), inside a block (element 5 of 40) and in the tail (element 35 of 40).
template <class T, class U>
void runCases(Kernel<T>* k, const char* name, const std::vector<Case<U>>& cases) {
  for (const auto& c : cases) {
    const T x = std::bit_cast<T>(c.x);
    for (auto [pos, len] : {std::pair{0, 1}, std::pair{5, 40}, std::pair{35, 40}}) {
      T y;
      const int st = callAt<T>(k, x, y, pos, len);
      EXPECT_EQ(st, c.status) << name << " x=" << vt::hexOf(x) << " pos " << pos;
      EXPECT_EQ(std::bit_cast<U>(y), c.y) << name << " x=" << vt::hexOf(x) << " pos " << pos
                                          << " got " << vt::hexOf(y);
    }
  }
}

}  // namespace eft
