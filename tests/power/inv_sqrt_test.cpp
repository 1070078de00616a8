// InvSqrt of real arrays: the seed table, the special values and their statuses (pole, domain,
// last event wins), NaN payloads, subnormals with and without denormals-are-zero, the edges of
// the vector ranges, and the accuracy of every class against MPFR.
//
// The accuracy tests measure round-to-nearest against the class bounds and print the errors of
// the three directed modes without checking them.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "frame/built.h"
#include "power/inv_sqrt.h"
#include "vekvm_test.h"

namespace {

using vt::f32;
using vt::f64;

template <class T>
using Kernel = int(const T*, T*, int);

template <class T>
struct Fn {
  const char* name;
  Kernel<T>* internal;
  double bound;
};

const Fn<float> k32[] = {
    {"veksInvSqrt_32f_A21", vekvm::invSqrtKernel_32f, 8},
    {"veksInvSqrt_32f_A24", vekvm::invSqrtKernel_32f, 1},
    {"veksInvSqrt_32f_A11", vekvm::invSqrtKernel_32f, 8192},
};
const Fn<double> k64[] = {
    {"veksInvSqrt_64f_A50", vekvm::invSqrtKernel_64f_A50, 8},
    {"veksInvSqrt_64f_A53", vekvm::invSqrtKernel_64f_A53, 1},
    {"veksInvSqrt_64f_A26", vekvm::invSqrtKernel_64f_A26, 134217728.0},
};

template <class T>
Kernel<T>* kernelOf(const Fn<T>& f) {
  if (!VEKVM_BUILT_InvSqrt) return f.internal;
  Kernel<T>* k = vt::fn<Kernel<T>>(f.name);
  EXPECT_NE(k, nullptr) << f.name;
  return k ? k : f.internal;
}

template <class T>
double exactError(T x, T got) {
  mpfr_t m, r;
  mpfr_init2(m, 64);
  mpfr_init2(r, 160);
  mpfr_set_d(m, double(x), MPFR_RNDN);
  mpfr_rec_sqrt(r, m, MPFR_RNDN);
  const double e = vt::ulpError(got, r);
  mpfr_clears(m, r, nullptr);
  return e;
}

// ---- the seed table -----------------------------------------------------------------------------
TEST(InvSqrtSeedTable65, TellingRowsAndEveryEntry) {
  const struct { int i; double v; } rows[] = {
      {0, 1.0}, {1, 0.9847412109375}, {31, 0.712646484375}, {32, 0.7071533203125},
      {33, 0.6962890625}, {63, 0.50390625}, {64, 0.5},
  };
  for (const auto& r : rows) EXPECT_EQ(vekvm::invSqrtSeedTable65[r.i], r.v) << r.i;
  mpfr_t y, c;
  mpfr_init2(y, 64);
  mpfr_init2(c, 13);
  for (int i = 0; i <= 64; ++i) {
    const double node = i <= 32 ? 1.0 + i / 32.0 : 2.0 + (i - 32) / 16.0;
    mpfr_set_d(y, node, MPFR_RNDN);
    mpfr_rec_sqrt(c, y, MPFR_RNDN);  // one rounding, to 13 significant bits
    EXPECT_EQ(vekvm::invSqrtSeedTable65[i], mpfr_get_d(c, MPFR_RNDN)) << i;
  }
  mpfr_clears(y, c, nullptr);
}

// ---- special values -----------------------------------------------------------------------------
enum class Want { kBits, kAccurate };
template <class U>
struct Case {
  U x;
  Want want;
  U y;
  int status;
};

// Each case alone, inside a block (element 5 of 40) and in the one-lane tail (element 35).
template <class T, class U>
void runCases(const Fn<T>& f, const std::vector<Case<U>>& cases) {
  Kernel<T>* k = kernelOf(f);
  for (const auto& c : cases) {
    const T x = std::bit_cast<T>(c.x);
    for (auto [pos, len] : {std::pair{0, 1}, std::pair{5, 40}, std::pair{35, 40}}) {
      vt::Guarded<T> src(len), dst(len);
      for (int i = 0; i < len; ++i) src[i] = T(2);
      src[pos] = x;
      const int st = k(src.data(), dst.data(), len);
      const T y = dst[pos];
      SCOPED_TRACE(std::string(f.name) + " " + vt::hexOf(x) + " at " + std::to_string(pos) +
                   " -> " + vt::hexOf(y));
      EXPECT_EQ(st, c.status);
      if (c.want == Want::kBits) {
        EXPECT_EQ(std::bit_cast<U>(y), c.y);
      } else {
        EXPECT_LE(exactError(x, y), f.bound);
      }
    }
  }
}

TEST(InvSqrt32f, SpecialValues) {
  using C = Case<uint32_t>;
  const std::vector<C> cases = {
      {0x40800000, Want::kBits, 0x3f000000, 0},   // 4 -> 0.5
      {0x3f800000, Want::kBits, 0x3f800000, 0},   // 1 -> 1
      {0x00000000, Want::kBits, 0x7f800000, 18},  // +0 -> +Inf, pole
      {0x80000000, Want::kBits, 0xff800000, 18},  // -0 -> -Inf, pole
      {0xbf800000, Want::kBits, 0xffc00000, 19},  // -1 -> default NaN, domain
      {0xff800000, Want::kBits, 0xffc00000, 19},  // -Inf
      {0x80000001, Want::kBits, 0xffc00000, 19},  // a negative subnormal
      {0xff7fffff, Want::kBits, 0xffc00000, 19},
      {0x7f800000, Want::kBits, 0x00000000, 0},   // +Inf -> +0
      {0x7fa12345, Want::kBits, 0x7fe12345, 0},   // signalling NaN: quiet, payload kept
      {0xffc54321, Want::kBits, 0xffc54321, 0},   // a negative NaN is no domain error
      {0x00000001, Want::kAccurate, 0, 0},        // 2^-149 -> 2^74.5
      {0x00000001, Want::kBits, 0x64b504f3, 0},
      {0x007fffff, Want::kAccurate, 0, 0},        // largest subnormal, to the routine
      {0x00800000, Want::kBits, 0x5f000000, 0},   // 2^-126 -> 2^63, the vector path
      {0x7f7fffff, Want::kAccurate, 0, 0},        // FLT_MAX
      {0x7f000000, Want::kBits, 0x1fb504f3, 0},   // 2^127 -> 2^-63.5 rounded
  };
  for (const auto& f : k32) runCases<float>(f, cases);
}

TEST(InvSqrt64f, SpecialValues) {
  using C = Case<uint64_t>;
  const std::vector<C> cases = {
      {0x4010000000000000, Want::kBits, 0x3fe0000000000000, 0},   // 4 -> 0.5
      {0x3ff0000000000000, Want::kBits, 0x3ff0000000000000, 0},
      {0x0000000000000000, Want::kBits, 0x7ff0000000000000, 18},
      {0x8000000000000000, Want::kBits, 0xfff0000000000000, 18},
      {0xbff0000000000000, Want::kBits, 0xfff8000000000000, 19},
      {0xfff0000000000000, Want::kBits, 0xfff8000000000000, 19},
      {0x8000000000000001, Want::kBits, 0xfff8000000000000, 19},
      {0x7ff0000000000000, Want::kBits, 0, 0},
      {0x7ff4000000000123, Want::kBits, 0x7ffc000000000123, 0},
      {0xfff8000000054321, Want::kBits, 0xfff8000000054321, 0},
      {0x0000000000000001, Want::kBits, 0x6180000000000000, 0},   // 2^-1074 -> 2^537
      {0x0000000000000002, Want::kAccurate, 0, 0},
      {0x000fffffffffffff, Want::kAccurate, 0, 0},
      {0x0010000000000000, Want::kBits, 0x5fe0000000000000, 0},   // 2^-1022 -> 2^511
      {0x0020000000000000, Want::kAccurate, 0, 0},                // 2^-1021: the routine
      {0x0030000000000000, Want::kBits, 0x5fd0000000000000, 0},   // 2^-1020: the vector path
      {0x034fffffffffffff, Want::kAccurate, 0, 0},                // A53: last to the routine
      {0x0350000000000000, Want::kAccurate, 0, 0},
      {0x7fcfffffffffffff, Want::kAccurate, 0, 0},                // last on the vector path
      {0x7fd0000000000000, Want::kBits, 0x2000000000000000, 0},   // 2^1022 -> 2^-511
      {0x7fe0000000000000, Want::kAccurate, 0, 0},
      {0x7fefffffffffffff, Want::kAccurate, 0, 0},                // DBL_MAX -> about 2^-512
  };
  for (const auto& f : k64) runCases<double>(f, cases);
}

// Denormals-are-zero: a subnormal is the zero of its sign for the routine's zero test.
TEST(InvSqrt, DenormalsAreZeroMakesSubnormalsPoles) {
  vt::FpStateScope scope;
  vt::setMxcsr(vt::kMxcsrDefault | 0x40);
  for (const auto& f : k32) {
    const float x[3] = {f32(0x00000001), f32(0x807fffff), 4.0f};
    float y[3];
    EXPECT_EQ(kernelOf(f)(x, y, 3), 18) << f.name;
    EXPECT_EQ(vt::bitsOf(y[0]), 0x7f800000u) << f.name;
    EXPECT_EQ(vt::bitsOf(y[1]), 0xff800000u) << f.name;
    EXPECT_EQ(y[2], 0.5f);
  }
  for (const auto& f : k64) {
    const double x[3] = {f64(0x000fffffffffffff), f64(0x8000000000000001), 4.0};
    double y[3];
    EXPECT_EQ(kernelOf(f)(x, y, 3), 18) << f.name;
    EXPECT_EQ(vt::bitsOf(y[0]), 0x7ff0000000000000u) << f.name;
    EXPECT_EQ(vt::bitsOf(y[1]), 0xfff0000000000000u) << f.name;
    EXPECT_EQ(y[2], 0.5);
  }
}

// The last event in index order is the call's status, in blocks and in the tail.
TEST(InvSqrt, LastEventWins) {
  struct Row { std::vector<double> x; int status; };
  const Row rows[] = {{{4, 0, -1}, 19}, {{-1, 0, 4}, 18}, {{-INFINITY, 1, NAN}, 19},
                      {{NAN, INFINITY, 2}, 0}};
  for (const Row& r : rows) {
    for (int len : {3, 40, 70}) {
      // The row's elements at the end of an array of twos (in the tail for 40 and 70).
      std::vector<double> d(len, 2.0);
      for (size_t i = 0; i < r.x.size(); ++i) d[len - r.x.size() + i] = r.x[i];
      std::vector<float> s(d.begin(), d.end());
      for (const auto& f : k64) {
        std::vector<double> y(len);
        EXPECT_EQ(kernelOf(f)(d.data(), y.data(), len), r.status) << f.name << " " << len;
      }
      for (const auto& f : k32) {
        std::vector<float> y(len);
        EXPECT_EQ(kernelOf(f)(s.data(), y.data(), len), r.status) << f.name << " " << len;
      }
    }
    // Inside the first block too.
    std::vector<double> e(40, 2.0), y(40);
    std::copy(r.x.begin(), r.x.end(), e.begin() + 1);
    for (const auto& f : k64) {
      EXPECT_EQ(kernelOf(f)(e.data(), y.data(), 40), r.status) << f.name;
    }
  }
}

TEST(InvSqrt, InPlace) {
  std::vector<double> x = {4, 0, -1, 1e-310, 9, 1e308};
  std::vector<double> want(x.size());
  for (const auto& f : k64) {
    std::vector<double> y = x;
    const int st = kernelOf(f)(x.data(), want.data(), int(x.size()));
    EXPECT_EQ(kernelOf(f)(y.data(), y.data(), int(y.size())), st);
    for (size_t i = 0; i < x.size(); ++i) EXPECT_TRUE(vt::sameBits(y[i], want[i])) << f.name << i;
  }
}

// ---- accuracy -----------------------------------------------------------------------------------
// Positive inputs with uniformly random bits (every binade alike, subnormals included), inputs
// around every range limit of the vector paths, and inputs next to the seed intervals' edges
// (the middle between two nodes, where eps is largest).
template <class T>
std::vector<T> inputs(int n) {
  using U = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;
  constexpr U kMax = sizeof(T) == 4 ? U(0x7f7fffff) : U(0x7fefffffffffffffull);
  vt::Rng rng(sizeof(T));
  std::vector<T> xs;
  for (int i = 0; i < n; ++i) xs.push_back(std::bit_cast<T>(U(rng.next() % kMax + 1)));
  std::vector<U> edges;
  if constexpr (sizeof(T) == 4) {
    edges = {0x00800000, 0x7f7fffff, 0x3f800000, 0x40000000, 0x00000001, 0x00400000};
  } else {
    edges = {0x0010000000000000, 0x0030000000000000, 0x0350000000000000, 0x7fd0000000000000,
             0x7fefffffffffffff, 0x3ff0000000000000, 0x4000000000000000, 0x0000000000000001,
             0x0008000000000000};
  }
  for (U c : edges)
    for (int d = -300; d <= 300; ++d)
      if (c + U(d) >= 1 && c + U(d) <= kMax) xs.push_back(std::bit_cast<T>(U(c + U(d))));
  for (int j = 0; j < 64; ++j) {
    const double mid = j < 32 ? 1.0 + (j + 0.5) / 32 : 2.0 + (j - 32 + 0.5) / 16;
    for (int e : {-1000, -140, -2, 0, 2, 60, 1000}) {
      const T v = T(std::ldexp(mid, sizeof(T) == 4 ? e / 8 : e));
      for (int d = -20; d <= 20; ++d) xs.push_back(std::bit_cast<T>(U(std::bit_cast<U>(v) + U(d))));
    }
  }
  return xs;
}

template <class T>
double maxError(Kernel<T>* k, const std::vector<T>& xs, uint32_t rc, T& at) {
  std::vector<T> ys(xs.size());
  {
    vt::FpStateScope scope;
    vt::setMxcsr(vt::kMxcsrDefault | rc);
    EXPECT_EQ(k(xs.data(), ys.data(), int(xs.size())), 0);
  }
  double worst = 0;
  for (size_t i = 0; i < xs.size(); ++i) {
    const double e = exactError(xs[i], ys[i]);
    if (!(e <= worst)) {
      worst = e;
      at = xs[i];
    }
  }
  return worst;
}

template <class T, std::size_t N>
void accuracy(const Fn<T> (&fns)[N], int n) {
  const std::vector<T> xs = inputs<T>(n);
  for (const auto& f : fns) {
    for (const auto& mode : vt::kRoundingModes) {
      T at = 0;
      const double e = maxError<T>(kernelOf(f), xs, mode.rc, at);
      std::printf("%-20s %-12s max %.3f ulp (at %a), %zu inputs\n", f.name, mode.name, e,
                  double(at), xs.size());
      if (mode.mpfr == MPFR_RNDN) {
        EXPECT_LE(e, f.bound) << f.name << " at " << vt::hexOf(at);
      }
    }
  }
}

TEST(InvSqrtAccuracy, Float) { accuracy<float>(k32, 30000); }
TEST(InvSqrtAccuracy, Double) { accuracy<double>(k64, 30000); }

// The routines on their own, over every binade and every seed interval (the kernels send them
// only zeros, negatives, subnormals and the ends of the range): at most one ulp in
// round-to-nearest; the directed modes are printed.
TEST(InvSqrtSpecial, AccurateEverywhere) {
  vt::Rng rng(99);
  std::vector<double> xs;
  for (int i = 0; i < 40000; ++i)
    xs.push_back(std::ldexp(rng.uniform(1.0, 4.0), 2 * int(rng.next() % 1070) - 1070));
  for (const auto& mode : vt::kRoundingModes) {
    vt::FpStateScope scope;
    vt::setMxcsr(vt::kMxcsrDefault | mode.rc);
    double w64 = 0, w32 = 0;
    for (double x : xs) {
      double y;
      EXPECT_EQ(vekvm::invSqrtSpecial_64f(&x, &y), 0);
      const float xf = float(x);
      float yf;
      if (xf > 0 && xf < INFINITY) {
        vekvm::invSqrtSpecial_32f(&xf, &yf);
        w32 = std::fmax(w32, exactError(xf, yf));
      }
      w64 = std::fmax(w64, exactError(x, y));
    }
    std::printf("invSqrtSpecial %-12s max 64f %.3f ulp, 32f %.3f ulp\n", mode.name, w64, w32);
    if (mode.mpfr == MPFR_RNDN) {
      EXPECT_LE(w64, 1.0);
      EXPECT_LE(w32, 1.0);
    }
  }
}

// The seed index is the nearest node in every caller mode: rounded down or up it leaves
// |eps| up to 1/32, where the series is off by some 20 ulp (these inputs went to 17 and 23 ulp).
TEST(InvSqrtSpecial, SeedIndexIsNearestInDirectedModes) {
  const double xs[] = {0x1.000000000012cp-1022, 0x1.07eff3a4c2b77p+1023, 0x1.5fffffffffffp+1022,
                       0x0.0000000000003p-1022, 0x1.0bffffffffffep-1000};
  for (const auto& mode : vt::kRoundingModes) {
    vt::FpStateScope scope;
    vt::setMxcsr(vt::kMxcsrDefault | mode.rc);
    for (double x : xs) {
      double y;
      vekvm::invSqrtSpecial_64f(&x, &y);
      EXPECT_LE(exactError(x, y), 1.01) << mode.name << " " << vt::hexOf(x);
      for (const auto& f : k64) {
        kernelOf(f)(&x, &y, 1);
        EXPECT_LE(exactError(x, y), f.bound < 2 ? 1.01 : f.bound) << f.name << " " << mode.name;
      }
    }
  }
}

}  // namespace
