// Shared pieces of the 64f sine and cosine tests: kernels by class, inputs over the whole range
// (and next to multiples of pi/2), and the accuracy sweep against MPFR (the class bound holds in
// round-to-nearest; the directed modes are measured and printed).
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "explog/explog_testing.h"
#include "vekvm_test.h"

namespace t64 {

enum { A50, A53, A26 };
inline const double kBound[3] = {8, 1, 134217728.0};

// Random inputs: uniform on the fast range, uniform over the bit patterns of every finite
// magnitude, and the doubles nearest to k pi/2 for k up to 2^1000 (the hard cases of a reduction).
inline std::vector<double> inputs(int n) {
  vt::Rng rng(0x5147);
  std::vector<double> xs;
  for (int i = 0; i < n; ++i) xs.push_back(rng.uniform(-3.0e7, 3.0e7));
  for (int i = 0; i < n; ++i) {
    const uint64_t b = rng.next() & 0xffefffffffffffffull;  // any finite double (sign included)
    xs.push_back(vt::f64(b));
  }
  mpfr_t k, v;
  mpfr_init2(k, 64);
  mpfr_init2(v, 1200);
  for (int i = 0; i < n / 4; ++i) {
    // k with a random number of bits, x = RN(k pi/2) (and its neighbours)
    const int e = int(rng.next() % 1020);
    mpfr_set_ui(k, unsigned(rng.next() | 1), MPFR_RNDN);
    mpfr_mul_2si(k, k, e - 32, MPFR_RNDN);
    mpfr_rint(k, k, MPFR_RNDN);
    mpfr_const_pi(v, MPFR_RNDN);
    mpfr_mul(v, v, k, MPFR_RNDN);
    mpfr_div_2ui(v, v, 1, MPFR_RNDN);
    const double x = mpfr_get_d(v, MPFR_RNDN);
    if (!std::isfinite(x) || x == 0) continue;
    xs.push_back(x);
    xs.push_back(-std::nextafter(x, INFINITY));
  }
  mpfr_clear(k);
  mpfr_clear(v);
  return xs;
}

// The sweep: bound in round-to-nearest, report for the directed modes.
inline void accuracy(const char* name, et::Kernel<double>* k, et::MpfrFn f, double bound,
                     const std::vector<double>& xs) {
  for (const auto& mode : vt::kRoundingModes) {
    const et::Worst w = et::measure<double>(k, f, xs, mode);
    std::printf("  %-16s %-12s max %.3f ulp (at %.17g); %zu inputs\n", name, mode.name, w.ulp, w.at,
                xs.size());
    if (mode.mpfr == MPFR_RNDN) {
      EXPECT_LE(w.ulp, bound) << name << " at " << w.at;
    }
  }
}

struct Case {
  uint64_t in;
  uint64_t out[3];  // by class A50, A53, A26
};

// Every case through every class, as element 0 of a one-element call (the tail) and as element
// 5 of a block of 40 (the block path), in round-to-nearest.
inline void checkCases(et::Kernel<double>* const ks[3], const std::vector<Case>& cases) {
  for (const Case& c : cases)
    for (int s : {A50, A53, A26})
      for (int len : {1, 40}) {
        double y;
        const int st = et::callAt<double>(ks[s], vt::f64(c.in), y, len == 1 ? 0 : 5, len, 0.5);
        EXPECT_EQ(vt::bitsOf(y), c.out[s]) << "class " << s << " x " << vt::hexOf(vt::f64(c.in))
                                           << " got " << vt::hexOf(y) << " len " << len;
        EXPECT_EQ(st, 0);
      }
}

// +-Inf: the default NaN and StatusDomain; NaN payloads quieted with status 0; the last event
// wins and ordinary elements are untouched, in every rounding mode.
inline void checkSpecials(et::Kernel<double>* const ks[3], double ordinary(double)) {
  for (const auto& mode : vt::kRoundingModes)
    for (int s : {A50, A53, A26}) {
      vt::FpStateScope scope;
      vt::setMxcsr(vt::kMxcsrDefault | mode.rc);
      const int n = 37;
      vt::Guarded<double> src(n), dst(n);
      for (int i = 0; i < n; ++i) src[i] = 0.25 * i + 0.1;
      src[3] = INFINITY;
      src[9] = vt::f64(0x7ff0000000000001ull);
      src[20] = -INFINITY;
      src[33] = vt::f64(0xfff0000000000123ull);  // in the one-at-a-time tail
      src[35] = vt::f64(0x7ff8000000000042ull);
      EXPECT_EQ(ks[s](src.data(), dst.data(), n), StatusDomain);
      EXPECT_EQ(vt::bitsOf(dst[3]), 0xfff8000000000000ull);
      EXPECT_EQ(vt::bitsOf(dst[20]), 0xfff8000000000000ull);
      EXPECT_EQ(vt::bitsOf(dst[9]), 0x7ff8000000000001ull);
      EXPECT_EQ(vt::bitsOf(dst[33]), 0xfff8000000000123ull);
      EXPECT_EQ(vt::bitsOf(dst[35]), 0x7ff8000000000042ull);
      for (int i : {0, 2, 4, 19, 21, 32, 34, 36})
        EXPECT_NEAR(dst[i], ordinary(src[i]), 1e-7) << "class " << s << " " << mode.name;
      // NaN only: no event. Inf in the tail after a NaN: the domain error is reported.
      double y;
      EXPECT_EQ(et::callAt<double>(ks[s], vt::f64(0xfff4000000000001ull), y, 0, 3), 0);
      EXPECT_EQ(vt::bitsOf(y), 0xfffc000000000001ull);
      EXPECT_EQ(et::callAt<double>(ks[s], -INFINITY, y, 2, 3), StatusDomain);
    }
}

}  // namespace t64
