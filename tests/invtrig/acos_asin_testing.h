// Shared pieces of the Acos, Asin and Atan tests: kernels by name, single-element calls, input
// sets, and an accuracy sweep against MPFR in the four rounding modes with the exact values
// computed once per input.
#pragma once
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "vekvm_test.h"

namespace it {

template <class T>
using Kernel = int(const T*, T*, int);

using vt::resolve;

// Sample counts scaled by VEKVM_INVTRIG_SCALE, else VEKVM_TEST_SCALE (default 1; e.g. 100 for a
// long run).
inline int samples(int base) { return vt::scaled(base, "VEKVM_INVTRIG_SCALE"); }

// One element through the kernel as element `pos` of `len` elements filled with `filler`, so
// that it meets the block path or the one-element tail.
template <class T>
int callAt(Kernel<T>* k, T x, T& y, int pos = 0, int len = 1, T filler = T(0.25)) {
  return vt::callAt(k, x, y, pos, len, filler);
}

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

// `count` consecutive representable numbers starting at x and going toward zero (x > 0) on
// both signs.
template <class T>
void addRun(std::vector<T>& xs, T x, int count) {
  using U = typename Bits<T>::U;
  U b = std::bit_cast<U>(x);
  for (int i = 0; i < count && b > 0; ++i, --b) {
    xs.push_back(std::bit_cast<T>(b));
    xs.push_back(-std::bit_cast<T>(b));
  }
}
// `count` consecutive representable numbers above x (x > 0), both signs.
template <class T>
void addRunUp(std::vector<T>& xs, T x, int count) {
  using U = typename Bits<T>::U;
  U b = std::bit_cast<U>(x);
  for (int i = 0; i < count; ++i, ++b) {
    xs.push_back(std::bit_cast<T>(b));
    xs.push_back(-std::bit_cast<T>(b));
  }
}
// Uniform in value over [lo, hi].
template <class T>
void addLin(std::vector<T>& xs, vt::Rng& rng, T lo, T hi, int count) {
  for (int i = 0; i < count; ++i) xs.push_back(T(rng.uniform(double(lo), double(hi))));
}
// Uniform over the bit patterns with magnitude in [lo, hi] (lo > 0), random sign.
template <class T>
void addBits(std::vector<T>& xs, vt::Rng& rng, T lo, T hi, int count) {
  using U = typename Bits<T>::U;
  const U a = std::bit_cast<U>(lo), b = std::bit_cast<U>(hi);
  for (int i = 0; i < count; ++i) {
    const uint64_t r = rng.next();
    const T v = std::bit_cast<T>(U(a + r % uint64_t(b - a + 1)));
    xs.push_back((r >> 63) ? -v : v);
  }
}

using MpfrFn = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);

// The exact values of f over xs (160 bits), computed once and reused for every kernel and mode.
class Reference {
 public:
  template <class T>
  Reference(MpfrFn f, const std::vector<T>& xs) : ys_(xs.size()) {
    mpfr_t mx;
    mpfr_init2(mx, 64);
    for (size_t i = 0; i < xs.size(); ++i) {
      if constexpr (std::is_same_v<T, float>) {
        mpfr_set_flt(mx, xs[i], MPFR_RNDN);
      } else {
        mpfr_set_d(mx, xs[i], MPFR_RNDN);
      }
      mpfr_init2(ys_[i].v, 160);
      f(ys_[i].v, mx, MPFR_RNDN);
    }
    mpfr_clear(mx);
  }
  ~Reference() {
    for (auto& y : ys_) mpfr_clear(y.v);
  }
  Reference(const Reference&) = delete;
  Reference& operator=(const Reference&) = delete;
  const mpfr_t& operator[](size_t i) const { return ys_[i].v; }

 private:
  struct M {
    mpfr_t v;
  };
  std::vector<M> ys_;
};

struct Worst {
  double ulp = 0;
  double at = 0;
};

// Max ulp error of k over xs under the rounding mode `mode` (MXCSR rounding control).
template <class T>
Worst measure(Kernel<T>* k, const std::vector<T>& xs, const Reference& ref, uint32_t rc) {
  std::vector<T> ys(xs.size());
  {
    vt::FpStateScope scope;
    vt::setMxcsr(vt::kMxcsrDefault | rc);
    k(xs.data(), ys.data(), int(xs.size()));
  }
  Worst w;
  for (size_t i = 0; i < xs.size(); ++i) {
    const double e = vt::ulpError(ys[i], ref[i]);
    if (!(e <= w.ulp)) {
      w.ulp = e;
      w.at = double(xs[i]);
    }
  }
  return w;
}

// Sweeps one kernel in the four modes and prints one line each. Round-to-nearest is held to
// `bound`; the directed modes are reported, and returned in `directed` (their largest error).
template <class T>
double sweep(const char* name, Kernel<T>* k, const std::vector<T>& xs, const Reference& ref,
             double bound, double& directed) {
  double nearest = 0;
  directed = 0;
  for (const auto& mode : vt::kRoundingModes) {
    const Worst w = measure(k, xs, ref, mode.rc);
    std::printf("  %-20s %-12s max %.3f ulp (at %.17g), %zu inputs\n", name, mode.name, w.ulp,
                w.at, xs.size());
    if (mode.mpfr == MPFR_RNDN) {
      nearest = w.ulp;
      EXPECT_LE(w.ulp, bound) << name << " at " << w.at;
    } else if (w.ulp > directed) {
      directed = w.ulp;
    }
  }
  return nearest;
}

}  // namespace it
