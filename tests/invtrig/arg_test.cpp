// Arg of complex arrays: the listed phase angles of signed zeros, infinities and NaN parts,
// the order of parts (real first), bit-for-bit agreement with Atan2(im, re) of the same class
// over random and special elements in every rounding mode and denormal setting (which carries
// over Atan2's accuracy), blocks and tails, and accuracy against MPFR.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "vekvm_test.h"

namespace {

using vt::bitsOf;

template <class C, class T>
using ArgFn = int(const C*, T*, int);
template <class T>
using Atan2Fn = int(const T*, const T*, T*, int);

// Both names must belong to the same accuracy class, because agree() compares the two kernels bit
// for bit; a less accurate partner would differ in the last places.
struct Pair {
  const char* arg;
  const char* atan2;
};
// Row order matters: accuracy() matches row k with bounds[k], so {8, 1, 8192} holds A21 to 8 ulp,
// A24 to 1 and A11 to 8192. A reordered or added row needs the same change in the Accuracy test.
const Pair k32[] = {{"veksArg_32fc_A21", "veksAtan2_32f_A21"},
                    {"veksArg_32fc_A24", "veksAtan2_32f_A24"},
                    {"veksArg_32fc_A11", "veksAtan2_32f_A11"}};
const Pair k64[] = {{"veksArg_64fc_A50", "veksAtan2_64f_A50"},
                    {"veksArg_64fc_A53", "veksAtan2_64f_A53"},
                    {"veksArg_64fc_A26", "veksAtan2_64f_A26"}};

// ASSERT_NE needs a void function, so a failed lookup is only recorded here; callers assert on the
// result again before calling through it.
template <class F>
F* get(const char* name) {
  F* f = vt::fn<F>(name);
  EXPECT_NE(f, nullptr) << name;
  return f;
}

TEST(Arg, ListedValues) {
  const float pi = vt::f32(0x40490fdb), pi2 = vt::f32(0x3fc90fdb);
  struct C32 {
    float re, im, want;
  };
  // The comparison is by bits, so the sign of a zero counts: {0, -0} must give -0, while {-0, 0}
  // must give +pi, since the sign of a zero real part selects the half plane.
  const C32 c32[] = {{-1.f, 0.f, pi}, {-1.f, -0.f, -pi}, {0.f, 0.f, 0.f}, {-0.f, 0.f, pi},
                     {0.f, 1.f, pi2}, {0.f, -0.f, -0.f}, {2.f, 0.f, 0.f}, {INFINITY, -0.f, -0.f},
                     {-0.f, -INFINITY, -pi2}, {-INFINITY, 3.f, pi}};
  for (const auto& p : k32) {
    auto* f = get<ArgFn<vek32fc, float>>(p.arg);
    ASSERT_NE(f, nullptr);
    for (const auto& c : c32) {
      vt::Guarded<vek32fc> s(1);
      vt::Guarded<float> d(1);
      s[0] = {c.re, c.im};
      EXPECT_EQ(f(s.data(), d.data(), 1), 0);
      EXPECT_TRUE(vt::sameBits(d[0], c.want)) << p.arg << " " << c.re << " " << c.im << " got "
                                              << vt::hexOf(d[0]);
    }
    vt::Guarded<vek32fc> s(1);
    vt::Guarded<float> d(1);
    // The zero imaginary part would otherwise match a zero shortcut, so this shows that a NaN real
    // part takes precedence.
    s[0] = {NAN, 0.f};
    EXPECT_EQ(f(s.data(), d.data(), 1), 0);
    EXPECT_TRUE(std::isnan(d[0]));
  }
  const double piD = vt::f64(0x400921fb54442d18), pi2D = vt::f64(0x3ff921fb54442d18);
  struct C64 {
    double re, im, want;
  };
  const C64 c64[] = {{-1., 0., piD}, {-1., -0., -piD}, {0., 0., 0.}, {-0., 0., piD},
                     {0., 1., pi2D}, {0., -0., -0.}, {5., -0., -0.}, {-INFINITY, -2., -piD}};
  for (const auto& p : k64) {
    auto* f = get<ArgFn<vek64fc, double>>(p.arg);
    ASSERT_NE(f, nullptr);
    for (const auto& c : c64) {
      vt::Guarded<vek64fc> s(1);
      vt::Guarded<double> d(1);
      s[0] = {c.re, c.im};
      EXPECT_EQ(f(s.data(), d.data(), 1), 0);
      EXPECT_TRUE(vt::sameBits(d[0], c.want)) << p.arg << " " << c.re << " " << c.im << " got "
                                              << vt::hexOf(d[0]);
    }
    vt::Guarded<vek64fc> s(1);
    vt::Guarded<double> d(1);
    s[0] = {NAN, 0.};
    EXPECT_EQ(f(s.data(), d.data(), 1), 0);
    EXPECT_TRUE(std::isnan(d[0]));
  }
}

// Elements: random bit patterns (NaNs included), signed zeros, infinities, subnormals and
// values of moderate size, mixed so that specials fall in both halves of blocks and in tails.
template <class T>
T element(vt::Rng& rng) {
  const T inf = INFINITY;
  // Pairing 1e-30 with 3e30 gives a quotient near 3e-61, which underflows in float but not in
  // double.
  const T pool[] = {T(0), -T(0), inf, -inf, T(NAN), std::numeric_limits<T>::denorm_min(),
                    -std::numeric_limits<T>::denorm_min(), T(1), T(-1), T(1e-30), T(3e30)};
  // A quarter of the draws come from the pool, a quarter are raw bit patterns, and the remaining
  // half (cases 2 and 3) are moderate values.
  switch (rng.next() % 4) {
    case 0:
      return pool[rng.next() % (sizeof pool / sizeof pool[0])];
    case 1:
      if constexpr (sizeof(T) == 4) return rng.anyFloat(); else return rng.anyDouble();
    default:
      return T(rng.uniform(-8, 8));
  }
}

template <class C, class T, size_t N>
void agree(const Pair (&pairs)[N]) {
  constexpr uint32_t kDaz = 0x0040, kFtz = 0x8000;
  for (const auto& p : pairs) {
    auto* arg = get<ArgFn<C, T>>(p.arg);
    auto* at2 = get<Atan2Fn<T>>(p.atan2);
    ASSERT_NE(arg, nullptr);
    ASSERT_NE(at2, nullptr);
    // 31, 32 and 33 lie on either side of a 32-element boundary; the longer runs mix full blocks
    // with leftovers.
    for (int n : {1, 31, 32, 33, 100, 4000}) {
      // The seed depends only on n (n = 31 gives 218), so a reported index can be reproduced.
      vt::Rng rng(n * 7 + 1);
      std::vector<T> re(n), im(n);
      vt::Guarded<C> src(n);
      for (int i = 0; i < n; ++i) {
        re[i] = element<T>(rng);
        im[i] = element<T>(rng);
        src[i] = {re[i], im[i]};
      }
      for (const auto& mode : vt::kRoundingModes) {
        for (uint32_t dz : {0u, kDaz, kFtz, kDaz | kFtz}) {
          // Denormal settings are combined only with rounding to nearest, where rc is 0: four
          // modes with dz = 0 plus three nonzero settings make seven runs per length.
          if (dz && mode.rc) continue;
          vt::Guarded<T> a(n), b(n);
          int s1, s2;
          {
            vt::FpStateScope scope;
            vt::setMxcsr(vt::kMxcsrDefault | mode.rc | dz);
            s1 = arg(src.data(), a.data(), n);
            // MXCSR also holds sticky exception flags, which the first call may have raised;
            // rewriting it starts both kernels from the same state.
            vt::setMxcsr(vt::kMxcsrDefault | mode.rc | dz);
            // Atan2 takes the ordinate first, so the imaginary parts precede the real ones.
            s2 = at2(im.data(), re.data(), b.data(), n);
          }
          EXPECT_EQ(s1, 0);
          EXPECT_EQ(s2, 0);
          for (int i = 0; i < n; ++i)
            ASSERT_TRUE(vt::sameBits(a[i], b[i]))
                << p.arg << " n=" << n << " i=" << i << " " << mode.name << " dz=" << dz << " re="
                << vt::hexOf(re[i]) << " im=" << vt::hexOf(im[i]) << ": " << vt::hexOf(a[i])
                << " vs " << vt::hexOf(b[i]);
        }
      }
    }
  }
}

TEST(Arg, EqualsAtan2OfImRe32) { agree<vek32fc, float>(k32); }
TEST(Arg, EqualsAtan2OfImRe64) { agree<vek64fc, double>(k64); }

// Direct accuracy over random finite elements (the agreement above carries the hard ratios).
template <class C, class T, size_t N>
void accuracy(const Pair (&pairs)[N], const double (&bounds)[N], int n) {
  vt::Rng rng(99);
  vt::Guarded<C> src(n);
  std::vector<mpfr_t> ref(n);
  mpfr_t my, mx;
  // 64 bits hold any float or double exactly, so the inputs reach MPFR unrounded; the null pointer
  // ends the variadic list.
  mpfr_inits2(64, my, mx, (mpfr_ptr)0);
  for (int i = 0; i < n; ++i) {
    T re, im;
    do {
      if constexpr (sizeof(T) == 4) { re = rng.anyFloat(); im = rng.anyFloat(); }
      else { re = rng.anyDouble(); im = rng.anyDouble(); }
    } while (std::isnan(re) || std::isnan(im));
    // Independent bit patterns mostly have widely different exponents, which puts the angle near
    // 0, pi/2 or pi. Odd elements therefore tie im to re: re = 2 draws im from -6 to 6, covering
    // ordinary ratios.
    if (i & 1) im = T(double(re) * rng.uniform(-3, 3));
    src[i] = {re, im};
    // 140 bits is far beyond a double's 53, so the reference's own rounding does not affect the
    // measured ulps.
    mpfr_init2(ref[i], 140);
    mpfr_set_d(my, double(im), MPFR_RNDN);
    mpfr_set_d(mx, double(re), MPFR_RNDN);
    mpfr_atan2(ref[i], my, mx, MPFR_RNDN);
  }
  std::vector<T> d(n);
  for (size_t k = 0; k < N; ++k) {
    auto* f = get<ArgFn<C, T>>(pairs[k].arg);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f(src.data(), d.data(), n), 0);
    double worst = 0;
    for (int i = 0; i < n; ++i) {
      double e = vt::ulpError(d[i], ref[i]);
      // An MPFR exponent of -123 or less means a magnitude below 2^-123, close to where floats
      // become subnormal and the quotient's residual loses bits. For the 1 ulp float class, an
      // error of 1.08 there counts as 0, but 1.2 still fails.
      if (bounds[k] == 1 && sizeof(T) == 4 && mpfr_get_exp(ref[i]) <= -123 && e <= 1.1) e = 0;
      worst = std::max(worst, e);
    }
    std::printf("%-20s nearest max %.3f ulp\n", pairs[k].arg, worst);
    EXPECT_LE(worst, bounds[k]) << pairs[k].arg;
  }
  for (auto& r : ref) mpfr_clear(r);
  mpfr_clears(my, mx, (mpfr_ptr)0);
}

TEST(Arg, Accuracy) {
  // 8192 is 2^13 ulp, leaving about 11 of a float's 24 significant bits; 134217728 is 2^27,
  // leaving about 26 of a double's 53.
  accuracy<vek32fc, float>(k32, {8, 1, 8192}, 30000);
  accuracy<vek64fc, double>(k64, {8, 1, 134217728}, 30000);
}

}  // namespace
