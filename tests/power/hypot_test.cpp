// Hypot of real arrays: the special values per class (the 32f A11 kernel without a special
// path apart), operands that would overflow or underflow when squared, status 0 throughout, in
// place, and the accuracy of every class against MPFR.
//
// The accuracy test measures round-to-nearest against the class bounds and prints the errors
// of the three directed modes without checking them.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "frame/built.h"
#include "power/hypot.h"
#include "vekvm_test.h"

namespace {

template <class T>
using Kernel = int(const T*, const T*, T*, int);

template <class T>
struct Fn {
  const char* name;
  Kernel<T>* internal;
  double bound;
  bool specialPath;
};

const Fn<float> k32[] = {
    {"veksHypot_32f_A21", vekvm::hypotKernel_32f_A21, 8, true},
    {"veksHypot_32f_A24", vekvm::hypotKernel_32f_A24, 1, true},
    {"veksHypot_32f_A11", vekvm::hypotKernel_32f_A11, 8192, false},
};
const Fn<double> k64[] = {
    {"veksHypot_64f_A50", vekvm::hypotKernel_64f_A50, 8, true},
    {"veksHypot_64f_A53", vekvm::hypotKernel_64f_A53, 1, true},
    {"veksHypot_64f_A26", vekvm::hypotKernel_64f_A26, 134217728.0, true},
};

// The export once the family is built (it must then resolve), the internal kernel before.
template <class T>
Kernel<T>* kernelOf(const Fn<T>& f) {
  if (!VEKVM_BUILT_Hypot) return f.internal;
  Kernel<T>* k = vt::fn<Kernel<T>>(f.name);
  EXPECT_NE(k, nullptr) << f.name;
  return k ? k : f.internal;
}

template <class T>
double exactError(T a, T b, T got) {
  mpfr_t x, y, h;
  mpfr_inits2(256, x, y, h, nullptr);
  mpfr_set_d(x, double(a), MPFR_RNDN);
  mpfr_set_d(y, double(b), MPFR_RNDN);
  mpfr_hypot(h, x, y, MPFR_RNDN);
  const double e = vt::ulpError(got, h);
  mpfr_clears(x, y, h, nullptr);
  return e;
}

// One pair as element `pos` of `len` elements, the others (1, 1).
template <class T>
T callAt(Kernel<T>* k, T a, T b, int pos, int len, int& status) {
  T y;
  status = vt::callAt(k, a, b, y, pos, len, T(1), T(1));
  return y;
}

enum class Want { kBits, kQuietNaN, kAccurate };
template <class U>
struct Case {
  U a, b;
  Want want;
  U y;  // the result's bits for kBits
};

// Each case alone, inside a block (element 5 of 40) and in the one-lane tail (element 35).
template <class T, class U>
void runCases(const Fn<T>& f, const std::vector<Case<U>>& cases) {
  Kernel<T>* k = kernelOf(f);
  for (const auto& c : cases) {
    const T a = std::bit_cast<T>(c.a), b = std::bit_cast<T>(c.b);
    for (auto [pos, len] : {std::pair{0, 1}, std::pair{5, 40}, std::pair{35, 40}}) {
      int st = -1;
      const T y = callAt<T>(k, a, b, pos, len, st);
      SCOPED_TRACE(std::string(f.name) + " " + vt::hexOf(a) + ", " + vt::hexOf(b) + " at " +
                   std::to_string(pos) + " -> " + vt::hexOf(y));
      EXPECT_EQ(st, 0);
      switch (c.want) {
        case Want::kBits: EXPECT_EQ(std::bit_cast<U>(y), c.y); break;
        case Want::kQuietNaN: {
          // A quiet NaN carrying the payload of one of the NaN operands.
          const U quiet = U(1) << (std::numeric_limits<T>::digits - 2);
          const U ua = c.a | quiet, ub = c.b | quiet, uy = std::bit_cast<U>(y);
          EXPECT_TRUE((std::isnan(a) && uy == ua) || (std::isnan(b) && uy == ub));
          break;
        }
        case Want::kAccurate: EXPECT_LE(exactError(a, b, y), f.bound); break;
      }
    }
  }
}

TEST(Hypot32f, SpecialValues) {
  using C = Case<uint32_t>;
  constexpr uint32_t inf = 0x7f800000, ninf = 0xff800000, qnan = 0x7fc00abc, snan = 0xff800def;
  constexpr uint32_t five = 0x40a00000, dnan = 0xffc00000;
  const std::vector<C> all = {
      {0x00000000, 0x80000000, Want::kBits, 0},            // two zeros: +0
      {0x80000000, 0x80000000, Want::kBits, 0},
      {0x40400000, 0x40800000, Want::kAccurate, 0},        // 3, 4
      {0xc0400000, 0xc0800000, Want::kAccurate, 0},        // -3, -4: +5
      {qnan, 0x3f800000, Want::kQuietNaN, 0},              // NaN, 1: the vector path
      {0x3f800000, snan, Want::kQuietNaN, 0},              // 1, NaN: the routine
      {snan, qnan, Want::kQuietNaN, 0},
      {0x2e800000, 0x3f800000, Want::kBits, 0x3f800000},   // 2^-34, 1: 1 exactly
  };
  const std::vector<C> routine = {
      {0x40400000, 0x40800000, Want::kBits, five},
      {0x3f800000, 0x7f7fffff, Want::kBits, 0x7f7fffff},   // 1, FLT_MAX
      {inf, qnan, Want::kBits, inf},                       // an infinity beats a NaN
      {qnan, ninf, Want::kBits, inf},
      {snan, inf, Want::kBits, inf},
      {ninf, 0x40000000, Want::kBits, inf},
      {0, ninf, Want::kBits, inf},
      {0x71800000, 0x71800000, Want::kAccurate, 0},        // 2^100, 2^100: 2^100.5
      {0x1c800000, 0x00000000, Want::kBits, 0x1c800000},   // 2^-70, 0: 2^-70 exactly
      {0x00000001, 0x00000001, Want::kAccurate, 0},        // subnormals
      {0x80000003, 0x00000004, Want::kBits, 0x00000005},   // 3, 4 times 2^-149
      {0x007fffff, 0x00400000, Want::kAccurate, 0},
      {0x7f7fffff, 0x7f7fffff, Want::kBits, inf},          // beyond the float range: +Inf
      {0x7f3504f3, 0x7f3504f3, Want::kAccurate, 0},        // just below it
      {0x5f000000, 0x3f800000, Want::kBits, 0x5f000000},   // 2^63, 1: to the routine
      {0x7f000000, 0x00000001, Want::kBits, 0x7f000000},   // far larger beside far smaller
  };
  const std::vector<C> a11 = {
      {0x40400000, 0x40800000, Want::kAccurate, 0},
      {ninf, 0x40000000, Want::kBits, dnan},               // Inf * 0: the default NaN
      {0x3f800000, inf, Want::kBits, dnan},
      {inf, qnan, Want::kQuietNaN, 0},                     // a NaN operand: its quiet NaN
      {inf, dnan, Want::kBits, dnan},
      {0x3f800000, 0x7f7fffff, Want::kBits, dnan},
      {0x71800000, 0x71800000, Want::kBits, dnan},         // the sum of squares overflows
      {0x5e000000, 0x5e000000, Want::kAccurate, 0},        // 2^61, 2^61: still inside
  };
  for (const auto& f : k32) {
    runCases<float>(f, all);
    runCases<float>(f, f.specialPath ? routine : a11);
  }
}

TEST(Hypot32f, A11TinySumsNeitherTrapNorStray) {
  // Both operands below about 2^-63: the sum of squares is subnormal or zero. Any result close
  // to the true hypotenuse, or zero, will do.
  Kernel<float>* k = kernelOf(k32[2]);
  for (uint32_t a : {0x1c800000u, 0x00000001u, 0x00400000u, 0x1f000000u}) {
    for (uint32_t b : {0x00000000u, 0x1c000000u, 0x00000003u}) {
      int st = -1;
      const float fa = vt::f32(a), fb = vt::f32(b);
      const float y = callAt<float>(k, fa, fb, 35, 40, st);
      EXPECT_EQ(st, 0);
      EXPECT_TRUE(y == 0.0f || exactError(fa, fb, y) <= 8192) << vt::hexOf(fa) << " " << vt::hexOf(fb);
    }
  }
}

TEST(Hypot64f, SpecialValues) {
  using C = Case<uint64_t>;
  constexpr uint64_t inf = 0x7ff0000000000000, ninf = 0xfff0000000000000;
  constexpr uint64_t qnan = 0x7ff8000000000abc, snan = 0xfff0000000000def;
  const std::vector<C> cases = {
      {0, 0x8000000000000000, Want::kBits, 0},
      {0x8000000000000000, 0x8000000000000000, Want::kBits, 0},
      {0x4008000000000000, 0x4010000000000000, Want::kAccurate, 0},  // 3, 4
      {0xc008000000000000, 0xc010000000000000, Want::kAccurate, 0},
      {qnan, 0x3ff0000000000000, Want::kQuietNaN, 0},
      {0x3ff0000000000000, snan, Want::kQuietNaN, 0},
      {snan, qnan, Want::kQuietNaN, 0},
      {inf, qnan, Want::kBits, inf},
      {qnan, ninf, Want::kBits, inf},
      {snan, inf, Want::kBits, inf},
      {ninf, 0x4000000000000000, Want::kBits, inf},
      {0x7feab36d48e1acf0, 0x7feab36d48e1acf0, Want::kBits, inf},   // 1.5e308 twice: +Inf
      {0x7fe1ccf385ebc8a0, 0x7fe1ccf385ebc8a0, Want::kAccurate, 0}, // 1e308 twice
      {0x0000000000000001, 0x0000000000000001, Want::kAccurate, 0}, // subnormals
      {0x8000000000000003, 0x0000000000000004, Want::kBits, 5},
      {0x000fffffffffffff, 0x0008000000000000, Want::kAccurate, 0},
      {0x3010000000000000, 0, Want::kBits, 0x3010000000000000},     // 2^-254: exact
      {0x5fe0000000000000, 0x3ff0000000000000, Want::kBits, 0x5fe0000000000000},  // 2^511, 1
      {0x7fe0000000000000, 0x0000000000000001, Want::kBits, 0x7fe0000000000000},
      {0x3ca0000000000000, 0x3ff0000000000000, Want::kBits, 0x3ff0000000000000},  // 2^-53, 1
  };
  for (const auto& f : k64) runCases<double>(f, cases);
  // 3, 4 -> 5 exactly in the corrected classes.
  for (int s : {0, 1}) {
    int st;
    EXPECT_EQ(callAt<double>(kernelOf(k64[s]), 3.0, 4.0, 35, 40, st), 5.0) << k64[s].name;
  }
  for (int s : {0, 1}) {
    int st;
    EXPECT_EQ(callAt<float>(kernelOf(k32[1]), 3.0f, 4.0f, 5 * s, 40, st), 5.0f);
  }
}

// A whole array with special lanes in blocks and tail never reports; in place on either source.
TEST(Hypot, StatusZeroAndInPlace) {
  std::vector<float> a(70), b(70);
  for (int i = 0; i < 70; ++i) {
    a[i] = float(i) - 30.5f;
    b[i] = 0.25f * float(i);
  }
  a[3] = INFINITY;
  b[17] = NAN;
  a[40] = 0x1p100f;
  a[66] = 0;
  b[66] = 0;
  for (const auto& f : k32) {
    Kernel<float>* k = kernelOf(f);
    std::vector<float> want(70), x = a, y = b;
    EXPECT_EQ(k(a.data(), b.data(), want.data(), 70), 0) << f.name;
    EXPECT_EQ(k(x.data(), b.data(), x.data(), 70), 0);
    EXPECT_EQ(k(a.data(), y.data(), y.data(), 70), 0);
    for (int i = 0; i < 70; ++i) {
      EXPECT_TRUE(vt::sameBits(x[i], want[i])) << f.name << " " << i;
      EXPECT_TRUE(vt::sameBits(y[i], want[i])) << f.name << " " << i;
    }
  }
  std::vector<double> c(a.begin(), a.end()), d(b.begin(), b.end());
  c[40] = 1e300;
  d[41] = 1e-300;
  for (const auto& f : k64) {
    Kernel<double>* k = kernelOf(f);
    std::vector<double> want(70), x = c;
    EXPECT_EQ(k(c.data(), d.data(), want.data(), 70), 0) << f.name;
    EXPECT_EQ(k(x.data(), d.data(), x.data(), 70), 0);
    for (int i = 0; i < 70; ++i) EXPECT_TRUE(vt::sameBits(x[i], want[i])) << f.name << " " << i;
  }
}

// ---- accuracy -----------------------------------------------------------------------------------
// Random pairs over the whole range, and the hard ones: both tiny or subnormal, both near the
// top of the range, one far larger than the other, nearly equal magnitudes, pairs on both sides
// of the special-lane limits 2^+-62/63 (64f 2^+-510/511), small integers. For the 32f A11 kernel
// (no special path) only pairs whose sum of squares is a normal float.
template <class T>
void pairsOf(vt::Rng& rng, int n, bool a11, std::vector<T>& as, std::vector<T>& bs) {
  using L = std::numeric_limits<T>;
  const int emin = a11 ? -60 : L::min_exponent - L::digits;
  const int emax = a11 ? 62 : L::max_exponent;
  const int lim = sizeof(T) == 4 ? 63 : 511;
  auto at = [&](int e) {
    e = std::max(emin, std::min(emax, e));
    return T(std::ldexp(rng.uniform(0.5, 1.0), e) * (rng.next() & 1 ? 1 : -1));
  };
  auto anyE = [&] { return emin + int(rng.next() % uint64_t(emax - emin)); };
  for (int i = 0; i < n; ++i) {
    T a, b;
    switch (rng.next() % 8) {
      case 0: a = at(anyE()); b = at(anyE()); break;
      case 1: a = at(emin + int(rng.next() % 60)); b = at(emin + int(rng.next() % 60)); break;
      case 2: a = at(emax - int(rng.next() % 4)); b = at(emax - int(rng.next() % 8)); break;
      case 3: { const int e = anyE(); a = at(e); b = at(e - 10 - int(rng.next() % 60)); break; }
      case 4: { const int e = int(rng.next() % 200) - 100; a = at(e); b = at(e - int(rng.next() % 3)); break; }
      case 5: { const int e = (rng.next() & 1 ? lim : 2 - lim) - int(rng.next() % 3); a = at(e); b = at(e - int(rng.next() % 30)); break; }
      case 6: a = T(int(rng.next() % 2000) - 1000); b = T(int(rng.next() % 2000) - 1000); break;
      default: a = at(anyE()); b = T(0); break;
    }
    if (a11 && a == 0 && b == 0) a = 1;
    if (rng.next() & 1) std::swap(a, b);
    as.push_back(a);
    bs.push_back(b);
  }
}

template <class T>
double maxError(Kernel<T>* k, const std::vector<T>& as, const std::vector<T>& bs, uint32_t rc,
                double& at1, double& at2) {
  std::vector<T> ys(as.size());
  {
    vt::FpStateScope scope;
    vt::setMxcsr(vt::kMxcsrDefault | rc);
    EXPECT_EQ(k(as.data(), bs.data(), ys.data(), int(as.size())), 0);
  }
  double worst = 0;
  for (size_t i = 0; i < as.size(); ++i) {
    const double e = exactError(as[i], bs[i], ys[i]);
    if (!(e <= worst)) {
      worst = e;
      at1 = double(as[i]);
      at2 = double(bs[i]);
    }
  }
  return worst;
}

template <class T, std::size_t N>
void accuracy(const Fn<T> (&fns)[N], uint64_t seed) {
  for (const auto& f : fns) {
    vt::Rng rng(seed);
    std::vector<T> as, bs;
    pairsOf<T>(rng, 20000 + 33, !f.specialPath, as, bs);  // 625 blocks and a tail of 1
    for (const auto& mode : vt::kRoundingModes) {
      double a = 0, b = 0;
      const double e = maxError<T>(kernelOf(f), as, bs, mode.rc, a, b);
      std::printf("%-18s %-12s max %.3f ulp (at %a, %a)\n", f.name, mode.name, e, a, b);
      if (mode.mpfr == MPFR_RNDN) {
        EXPECT_LE(e, f.bound) << f.name << " at " << a << ", " << b;
      }
    }
  }
}

TEST(HypotAccuracy, Float) { accuracy<float>(k32, 0x32f); }
TEST(HypotAccuracy, Double) { accuracy<double>(k64, 0x64f); }

}  // namespace
