// Shared pieces of the inverse error function tests: kernels by export name, tables of special
// cases run alone, inside a block and in the tail, and an accuracy sweep against the MPFR
// references (computed once per input set and reused for every class and rounding mode).
// Sample counts scale with VEKVM_EXPLOG_SCALE (default 1; e.g. 20 for a long run).
#pragma once
#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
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

}  // namespace eit
