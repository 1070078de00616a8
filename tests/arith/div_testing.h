// Shared pieces of the Div, Inv and quotient tests: operand generators over the whole exponent
// range, the MPFR quotient meter and accuracy statistics that the tests print.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "vekvm_test.h"

namespace divtest {

// Random operands per accuracy configuration: `dflt` in the default suite; a longer sweep with
// VEKVM_DIV_SAMPLES=<n> in the environment (else the default scaled by VEKVM_TEST_SCALE), e.g.
//   VEKVM_DIV_SAMPLES=4000000 build-h3/tests/arith_div_test --gtest_filter='*Accuracy*'
inline int samples(int dflt) {
  const char* s = std::getenv("VEKVM_DIV_SAMPLES");
  const long n = s ? std::strtol(s, nullptr, 10) : 0;
  return n > 0 ? int(n) : vt::scaled(dflt);
}

// A random finite value whose biased exponent field lies in [elo, ehi] (0 gives subnormals and
// zeros), with random sign and fraction.
inline float randFloat(vt::Rng& g, int elo, int ehi) {
  const uint64_t r = g.next();
  const uint32_t e = uint32_t(elo) + uint32_t((r >> 32) % uint64_t(ehi - elo + 1));
  return vt::f32((uint32_t(r) & 0x807fffffu) | (e << 23));
}
inline double randDouble(vt::Rng& g, int elo, int ehi) {
  const uint64_t e = uint64_t(elo) + g.next() % uint64_t(ehi - elo + 1);
  return vt::f64((g.next() & 0x800fffffffffffffull) | (e << 52));
}

// The error of got against the exact a / b, in ulps of the result format.
inline double quotientUlp(float got, float a, float b) {
  mpfr_t x, y;
  mpfr_inits2(256, x, y, (mpfr_ptr)0);
  mpfr_set_flt(x, a, MPFR_RNDN);
  mpfr_set_flt(y, b, MPFR_RNDN);
  mpfr_div(x, x, y, MPFR_RNDN);
  const double e = vt::ulpError(got, x);
  mpfr_clears(x, y, (mpfr_ptr)0);
  return e;
}
inline double quotientUlp(double got, double a, double b) {
  mpfr_t x, y;
  mpfr_inits2(256, x, y, (mpfr_ptr)0);
  mpfr_set_d(x, a, MPFR_RNDN);
  mpfr_set_d(y, b, MPFR_RNDN);
  mpfr_div(x, x, y, MPFR_RNDN);
  const double e = vt::ulpError(got, x);
  mpfr_clears(x, y, (mpfr_ptr)0);
  return e;
}

// The IEEE quotient in the current rounding mode: the correctly rounded reference.
template <class T>
T ieeeQuotient(T a, T b) {
  volatile T va = a, vb = b;
  return va / vb;
}

// Maximum ulp error and the share of results equal to the correctly rounded quotient.
struct Accuracy {
  double maxUlp = 0;
  long count = 0;
  long correct = 0;
  std::string worst;
  template <class T>
  void add(T got, T a, T b) {
    const double u = quotientUlp(got, a, b);
    ++count;
    if (vt::sameBits(got, ieeeQuotient(a, b)) || (std::isnan(got) && std::isnan(a / b))) ++correct;
    if (u > maxUlp) {
      maxUlp = u;
      worst = vt::hexOf(a) + " / " + vt::hexOf(b) + " -> " + vt::hexOf(got);
    }
  }
  double fraction() const { return count ? double(correct) / double(count) : 1.0; }
  void report(const std::string& what) const {
    std::printf("  %-34s max %.4f ulp, correctly rounded %ld/%ld (%.6f)%s%s\n", what.c_str(),
                maxUlp, correct, count, fraction(), worst.empty() ? "" : ", worst ",
                worst.c_str());
  }
};

// Runs body() with the MXCSR rounding control of mode m (all exceptions masked).
template <class F>
void inMode(const vt::RoundingMode& m, F body) {
  vt::FpStateScope scope;
  vt::setMxcsr(vt::kMxcsrDefault | m.rc);
  body();
}

}  // namespace divtest
