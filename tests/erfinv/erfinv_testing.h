// Shared pieces of the inverse error function tests: kernels by export name, tables of special
// cases run alone, inside a block and in the tail, and an accuracy sweep against the MPFR
// references (computed once per input set and reused for every class and rounding mode).
// Sample counts scale with VEKVM_EXPLOG_SCALE (default 1; e.g. 20 for a long run).
#pragma once
#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <tuple>
#include <vector>

#include "../explog/explog_testing.h"
#include "erfinv_reference.h"

namespace eit {

template <class T>
using Kernel = et::Kernel<T>;

template <class T>
struct Bits;
template <>
struct Bits<float> {
  using U = uint32_t;
};
template <>
struct Bits<double> {
  using U = uint64_t;
};

template <class T>
struct Case {
  typename Bits<T>::U x, y;
  int status;
};

// Each case alone, at element 5 of a block of 40 and in the tail (element 35 of 40).
template <class T>
void runCases(Kernel<T>* k, const char* name, const std::vector<Case<T>>& cases, T filler) {
  using U = typename Bits<T>::U;
  for (const auto& c : cases)
    for (auto [pos, len] : {std::pair{0, 1}, std::pair{5, 40}, std::pair{35, 40}}) {
      T y;
      const T x = std::bit_cast<T>(U(c.x));
      const int st = et::callAt<T>(k, x, y, pos, len, filler);
      EXPECT_EQ(st, c.status) << name << " x=" << vt::hexOf(x) << " pos " << pos;
      EXPECT_EQ(std::bit_cast<U>(y), U(c.y))
          << name << " x=" << vt::hexOf(x) << " pos " << pos << " -> " << vt::hexOf(y);
    }
}

// Values of f at xs to 80 bits (beyond what an ulp measure of doubles needs), made once.
class Refs {
 public:
  template <class T>
  Refs(et::MpfrFn f, const std::vector<T>& xs) : v_(xs.size()) {
    mpfr_t mx;
    mpfr_init2(mx, 64);
    for (size_t i = 0; i < xs.size(); ++i) {
      mpfr_init2(&v_[i], 80);
      et::mpfrSet(mx, xs[i]);
      f(&v_[i], mx, MPFR_RNDN);
    }
    mpfr_clear(mx);
  }
  ~Refs() {
    for (auto& m : v_) mpfr_clear(&m);
  }
  const __mpfr_struct* operator[](size_t i) const { return &v_[i]; }

 private:
  std::vector<__mpfr_struct> v_;
};

struct Result {
  double nearest = 0, nearestAt = 0, directed = 0, directedAt = 0;
};

// Max ulp error of k over xs in each rounding mode; asserts `bound` in round-to-nearest only
// (the directed modes are reported).
template <class T>
Result sweep(const char* name, Kernel<T>* k, const std::vector<T>& xs, const Refs& refs,
             double bound) {
  Result r;
  std::vector<T> ys(xs.size());
  for (const auto& mode : vt::kRoundingModes) {
    {
      vt::FpStateScope scope;
      vt::setMxcsr(vt::kMxcsrDefault | mode.rc);
      k(xs.data(), ys.data(), int(xs.size()));
    }
    double worst = 0, at = 0;
    for (size_t i = 0; i < xs.size(); ++i) {
      const double e = vt::ulpError(ys[i], refs[i]);
      if (!(e <= worst)) {
        worst = e;
        at = double(xs[i]);
      }
    }
    if (mode.mpfr == MPFR_RNDN) {
      r.nearest = worst;
      r.nearestAt = at;
      EXPECT_LE(worst, bound) << name << " at " << at;
    } else if (worst > r.directed) {
      r.directed = worst;
      r.directedAt = at;
    }
  }
  std::printf("  %-24s nearest %.3f ulp (at %.17g), directed modes %.3f ulp (at %.17g); %zu inputs\n",
              name, r.nearest, r.nearestAt, r.directed, r.directedAt, xs.size());
  return r;
}

// f(m(x)) = -f(x) to the bit in every class of both types: n pairs (x, m(x)) of each type, drawn
// in turn from one generator (a float pair, then a double pair).
template <class K32, class K64, class Draw32, class Draw64>
void expectMirrorNegates(vt::Rng& rng, int n, const K32& k32, const K64& k64,
                         const char* const* names32, const char* const* names64, Draw32 draw32,
                         Draw64 draw64) {
  std::vector<float> xf(n), mf(n), yf(n), zf(n);
  std::vector<double> xd(n), md(n), yd(n), zd(n);
  for (int i = 0; i < n; ++i) {
    std::tie(xf[i], mf[i]) = draw32(rng);
    std::tie(xd[i], md[i]) = draw64(rng);
  }
  for (int s = 0; s < 3; ++s) {
    k32(s)(xf.data(), yf.data(), n);
    k32(s)(mf.data(), zf.data(), n);
    for (int i = 0; i < n; ++i) ASSERT_EQ(vt::bitsOf(yf[i]), vt::bitsOf(-zf[i])) << names32[s] << " " << xf[i];
  }
  for (int s = 0; s < 3; ++s) {
    k64(s)(xd.data(), yd.data(), n);
    k64(s)(md.data(), zd.data(), n);
    for (int i = 0; i < n; ++i) ASSERT_EQ(vt::bitsOf(yd[i]), vt::bitsOf(-zd[i])) << names64[s] << " " << xd[i];
  }
}

}  // namespace eit
