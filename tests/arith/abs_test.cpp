// Abs: real arrays bit-exact; complex magnitudes per class against MPFR, the special values,
// the special-lane rule and the A11 kernel without a special path.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

#include "arith/abs.h"
#include "vekvm_test.h"

namespace {

using C2R32 = int(const vek32fc*, float*, int);
using C2R64 = int(const vek64fc*, double*, int);

// ---- real ---------------------------------------------------------------------------------------
TEST(AbsReal, Rows) {
  auto a32 = vt::fn<vt::Unary32f>("veksAbs_32f_A24");
  auto a64 = vt::fn<vt::Unary64f>("veksAbs_64f_A53");
  ASSERT_TRUE(a32 && a64);
  const uint32_t in[] = {0x80000000u, 0xff800000u, 0xff800123u /* signalling */, 0xffc00005u,
                         0xbf800000u, 0x80000001u};
  const uint32_t want[] = {0u, 0x7f800000u, 0x7fc00123u, 0x7fc00005u, 0x3f800000u, 1u};
  float x[6], y[6];
  for (int i = 0; i < 6; ++i) x[i] = vt::f32(in[i]);
  EXPECT_EQ(a32(x, y, 6), 0);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(vt::bitsOf(y[i]), want[i]) << i;
  double xd[2] = {vt::f64(0xfff0000000000001ull), -0.0}, yd[2];
  EXPECT_EQ(a64(xd, yd, 2), 0);
  EXPECT_EQ(vt::bitsOf(yd[0]), 0x7ff8000000000001ull);
  EXPECT_EQ(vt::bitsOf(yd[1]), 0u);
  // Denormals-are-zero: a subnormal element gives +0.
  vt::FpStateScope scope;
  vt::setMxcsr(vt::kMxcsrDefault | 0x40);
  EXPECT_EQ(a32(&x[5], &y[5], 1), 0);
  EXPECT_EQ(vt::bitsOf(y[5]), 0u);
  xd[0] = -vt::f64(5);
  a64(xd, yd, 1);
  EXPECT_EQ(vt::bitsOf(yd[0]), 0u);
}

template <class T, class F>
void realRandom(F* k) {
  vt::FpStateScope scope;
  vt::Rng rng(41);
  for (const auto& mode : vt::kRoundingModes) {
    vt::setMxcsr(vt::kMxcsrDefault | mode.rc);
    for (int n : {1, 17, 32, 33, 100}) {
      std::vector<T> x(n);
      for (T& v : x) v = sizeof(T) == 4 ? T(rng.anyFloat()) : T(rng.anyDouble());
      vt::Guarded<T> src(x), dst(n);
      ASSERT_EQ(k(src.data(), dst.data(), n), 0);
      for (int i = 0; i < n; ++i) {
        volatile T a = std::fabs(x[i]), z = 0;
        const T want = a + z;
        ASSERT_TRUE(vt::sameBits(dst[i], want)) << mode.name << " " << vt::hexOf(x[i]);
      }
    }
  }
}
TEST(AbsReal, BitExactAgainstPlainArithmetic) {
  realRandom<float>(vt::fn<vt::Unary32f>("veksAbs_32f_A24"));
  realRandom<double>(vt::fn<vt::Unary64f>("veksAbs_64f_A53"));
}

// ---- complex ------------------------------------------------------------------------------------
struct Class32 { const char* name; double bound; bool specialPath; };
const Class32 k32[] = {{"veksAbs_32fc_A21", 8, true}, {"veksAbs_32fc_A24", 1, true},
                       {"veksAbs_32fc_A11", 8192, false}};
const Class32 k64[] = {{"veksAbs_64fc_A50", 8, true}, {"veksAbs_64fc_A53", 1, true},
                       {"veksAbs_64fc_A26", 134217728.0, true}};

template <class T> struct Cx;
template <> struct Cx<float> { using C = vek32fc; using F = C2R32; };
template <> struct Cx<double> { using C = vek64fc; using F = C2R64; };

template <class T>
T magnitude(typename Cx<T>::F* k, T re, T im, int* status = nullptr) {
  typename Cx<T>::C z{re, im};
  T r;
  const int s = k(&z, &r, 1);
  if (status) *status = s;
  return r;
}

TEST(AbsComplex, SpecialValueRows) {
  const float inf = INFINITY, nan = vt::f32(0x7fc00000u);
  for (const Class32& c : k32) {
    auto k = vt::fn<C2R32>(c.name);
    ASSERT_NE(k, nullptr) << c.name;
    int st = 1;
    const float five = magnitude<float>(k, 3, 4, &st);
    if (c.specialPath) {
      EXPECT_EQ(five, 5.0f) << c.name;
    }
    EXPECT_NEAR(five, 5.0f, 5.0 * std::ldexp(1.0, -20)) << c.name;
    EXPECT_EQ(st, 0);
    EXPECT_TRUE(vt::sameBits(magnitude<float>(k, 0, -0.0f), 0.0f)) << c.name;
    EXPECT_TRUE(std::isnan(magnitude<float>(k, 1.5f, nan))) << c.name;
    EXPECT_TRUE(std::isnan(magnitude<float>(k, nan, nan))) << c.name;
    if (c.specialPath) {
      EXPECT_EQ(magnitude<float>(k, inf, nan, &st), inf) << c.name;
      EXPECT_EQ(st, 0);
      EXPECT_EQ(magnitude<float>(k, nan, -inf), inf) << c.name;
      EXPECT_EQ(magnitude<float>(k, -inf, 2), inf) << c.name;
      const float h = magnitude<float>(k, 0x1p100f, 0x1p100f), l = magnitude<float>(k, 0x1p-100f, 0x1p-100f);
      EXPECT_NEAR(h / 0x1p100f, 1.41421356f, 1e-6) << c.name;
      EXPECT_NEAR(l / 0x1p-100f, 1.41421356f, 1e-6) << c.name;
    } else {
      // No special path: an infinite part gives Inf * 0, the default NaN.
      EXPECT_EQ(vt::bitsOf(magnitude<float>(k, inf, 0, &st)), 0xffc00000u);
      EXPECT_EQ(st, 0);
      EXPECT_TRUE(std::isnan(magnitude<float>(k, nan, -inf)));
      EXPECT_TRUE(std::isnan(magnitude<float>(k, inf, nan)));
    }
  }
  const double dinf = INFINITY, dnan = vt::f64(0x7ff8000000000000ull);
  for (const Class32& c : k64) {
    auto k = vt::fn<C2R64>(c.name);
    ASSERT_NE(k, nullptr) << c.name;
    int st = 1;
    const double five = magnitude<double>(k, 3, 4, &st);
    if (c.bound <= 8) {
      EXPECT_EQ(five, 5.0) << c.name;
    }
    EXPECT_NEAR(five, 5.0, 5.0 * std::ldexp(1.0, -28)) << c.name;
    EXPECT_EQ(st, 0);
    EXPECT_TRUE(vt::sameBits(magnitude<double>(k, 0, -0.0), 0.0)) << c.name;
    EXPECT_TRUE(std::isnan(magnitude<double>(k, 1.5, dnan))) << c.name;
    EXPECT_TRUE(std::isnan(magnitude<double>(k, dnan, dnan))) << c.name;
    EXPECT_EQ(magnitude<double>(k, dinf, dnan), dinf) << c.name;
    EXPECT_EQ(magnitude<double>(k, dnan, -dinf), dinf) << c.name;
    EXPECT_EQ(magnitude<double>(k, 1.5e308, 1.5e308, &st), dinf) << c.name;
    EXPECT_EQ(st, 0);
    EXPECT_NEAR(magnitude<double>(k, 1e308, 1e308) / 1e308, 1.4142135623730951, 1e-15) << c.name;
  }
}

// The special-lane test on its own: what leaves the vector path.
TEST(AbsComplex, SpecialLaneRule) {
  const float nan = vt::f32(0x7fc00000u), inf = INFINITY;
  struct Row { float re, im; bool special; };
  const Row rows[] = {
      {nan, 1, true},          // a NaN real part goes to the routine
      {1, nan, false},         // a NaN imaginary part stays on the vector path
      {0x1p62f, nan, false},   {0x1p63f, nan, true},  {0x1p-62f, nan, false},
      {inf, nan, true},        {nan, inf, true},      {0, 0, true},
      {0x1p63f, 1, true},      {1, 0x1p63f, true},    {0x1p62f, 0x1p62f, false},
      {0x1p-63f, 0x1p-63f, true}, {0x1p-62f, 0, false}, {1, 1, false},
      {0x1p-62f, 0x1p-62f, false},
  };
  for (int i = 0; i < 16; ++i) {
    const Row& r = rows[i % (sizeof rows / sizeof rows[0])];
    alignas(64) float re[16], im[16];
    for (int j = 0; j < 16; ++j) re[j] = im[j] = 1;
    re[i] = r.re;
    im[i] = r.im;
    const auto m = vekvm::absSpecialLanes(vekvm::load(re), vekvm::load(im));
    EXPECT_EQ(m, r.special ? (1u << i) : 0u) << r.re << " " << r.im;
  }
  struct RowD { double re, im; bool special; };
  const double dnan = vt::f64(0x7ff8000000000000ull);
  const RowD rowsD[] = {{dnan, 1, true}, {1, dnan, false}, {0x1p510, dnan, false},
                        {0x1p511, 0, true}, {0x1p-511, 0x1p-511, true}, {0x1p-510, 1e-300, false},
                        {0x1p510, 0x1p510, false}, {0x1p511, 1, true}, {0x1p-510, 0x1p-510, false}};
  for (int i = 0; i < int(sizeof rowsD / sizeof rowsD[0]); ++i) {
    const int l = i % 8;
    alignas(64) double re[8] = {1, 1, 1, 1, 1, 1, 1, 1}, im[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    re[l] = rowsD[i].re;
    im[l] = rowsD[i].im;
    const auto m = vekvm::absSpecialLanes(vekvm::load(re), vekvm::load(im));
    EXPECT_EQ(m, rowsD[i].special ? (1u << l) : 0u) << i;
  }
}

// The kernel's results for v against want, bit for bit, in round to nearest while the call has
// not raised inexact yet and after (where the short routes of round to nearest are taken).
void expectMagnitudes(const char* name, const std::vector<vek32fc>& v, const std::vector<float>& want) {
  auto k = vt::fn<C2R32>(name);
  ASSERT_TRUE(k) << name;
  const int n = int(v.size());
  vt::FpStateScope scope;
  for (const uint32_t raised : {0u, 0x20u}) {
    vt::setMxcsr(vt::kMxcsrDefault | raised);
    vt::Guarded<vek32fc> src(v);
    vt::Guarded<float> dst(n);
    ASSERT_EQ(k(src.data(), dst.data(), n), 0);
    vt::setMxcsr(vt::kMxcsrDefault);
    int differ = 0;
    for (int i = 0; i < n; ++i) {
      if (!vt::sameBits(dst[i], want[i]) && ++differ <= 5)
        ADD_FAILURE() << name << " " << vt::hexOf(v[i].re) << " " << vt::hexOf(v[i].im) << ": "
                      << vt::hexOf(dst[i]) << " instead of " << vt::hexOf(want[i]) << ", inexact raised before: " << raised;
    }
    EXPECT_EQ(differ, 0) << name << ", inexact raised before: " << raised;
  }
}

// Magnitudes within about 2^-46 of a midpoint between two floats (re the float at or just below
// a float F, im^2 the rest of a midpoint's square), where the compensated scheme and the correctly
// rounded magnitude part: A24 gives the scheme's bits, computed here by the scheme itself, both
// while its call has not raised inexact yet and after (where round to nearest takes a short route
// that must hand such elements back).
TEST(AbsComplex, NearMidpointsKeepTheSchemeBits) {
  vt::Rng rng(77);
  const int n = 4096;
  std::vector<vek32fc> v(n);
  for (auto& z : v) {
    const uint32_t f = vt::bitsOf(std::ldexp(float(rng.uniform(1, 2)), int(rng.next() % 80) - 28));
    const float re = vt::f32(f - uint32_t(rng.next() % 4));
    const uint32_t m = f + uint32_t(int(rng.next() % 4) - 1);
    const double mid = (double(vt::f32(m)) + double(vt::f32(m + 1))) / 2;
    const float im = vt::f32(vt::bitsOf(float(std::sqrt(mid * mid - double(re) * double(re)))) +
                             uint32_t(int(rng.next() % 3) - 1));
    z = {rng.next() & 1 ? re : -re, rng.next() & 1 ? im : -im};
    if (rng.next() & 1) std::swap(z.re, z.im);
  }
  std::vector<float> want(n);
  for (int i = 0; i < n; i += 16) {
    alignas(64) float re[16], im[16];
    for (int j = 0; j < 16; ++j) re[j] = v[i + j].re, im[j] = v[i + j].im;
    vekvm::store(want.data() + i, vekvm::magnitude<vekvm::MagnitudeScheme::kCompensated>(vekvm::load(re), vekvm::load(im)));
  }
  expectMagnitudes("veksAbs_32fc_A24", v, want);
}

// The plain classes (A21, and A11, which differs only where s = 0) give s * rsqrt28(s) for every
// element whose larger part lies in [2^-62, 2^63), s = fma(re, re, im^2) and rsqrt28(s) the float
// nearest 1/sqrt(s) as the double quotient 1 / sqrt(s) rounds it. Full blocks of elements where
// 1/sqrt(s) lies within 2^-38 of a midpoint between two floats, beside elements whose larger part
// sits at the ends of the short route's range (s near 2^-122 and 2^78) and ordinary ones, in
// round to nearest while the call has not raised inexact yet and after.
TEST(AbsComplex, PlainClassesNearReciprocalRootMidpoints) {
  vt::Rng rng(91);
  auto part = [&](int e) { return std::ldexp(float(rng.uniform(1, 2)), e) * (rng.next() & 1 ? 1.0f : -1.0f); };
  std::vector<vek32fc> v;
  while (v.size() < 256) {
    const float re = part(int(rng.next() % 60) - 30), im = part(int(rng.next() % 60) - 30);
    const double t = 1.0 / std::sqrt(double(std::fma(re, re, im * im)));
    const float f = float(t);
    const double other = double(std::nextafter(f, t > double(f) ? INFINITY : 0.0f));
    if (std::fabs(t - (double(f) + other) / 2) < std::ldexp(t, -38)) v.push_back({re, im});
  }
  const int ends[] = {-62, -61, -60, 37, 38, 39, 40, 62};
  while (v.size() < 1024) {
    const int e = ends[rng.next() % 8];
    vek32fc z = {part(e), rng.next() % 4 == 0 ? 0.0f : part(e - int(rng.next() % 30))};
    v.push_back(rng.next() & 1 ? z : vek32fc{z.im, z.re});
  }
  while (v.size() < 2048) v.push_back({part(int(rng.next() % 40) - 20), part(int(rng.next() % 40) - 20)});
  for (size_t i = v.size() - 1; i > 0; --i) std::swap(v[i], v[rng.next() % (i + 1)]);
  std::vector<float> want;
  for (const vek32fc& z : v) {
    const float s = std::fma(z.re, z.re, z.im * z.im);
    want.push_back(s * float(1.0 / std::sqrt(double(s))));
  }
  for (const char* name : {"veksAbs_32fc_A21", "veksAbs_32fc_A11"}) expectMagnitudes(name, v, want);
}

// ---- accuracy against MPFR ---------------------------------------------------------------------
// Random parts and hard ones: both tiny or subnormal, both huge, one part far larger, nearly
// equal parts, zeros beside numbers; placed in full blocks and in the tail.
template <class T>
T part(vt::Rng& rng, int e) {
  return std::ldexp(T(rng.uniform(0.5, 1.0)), e) * (rng.next() & 1 ? T(1) : T(-1));
}
template <class T>
std::vector<typename Cx<T>::C> inputs(vt::Rng& rng, int n, bool noExtremes) {
  using L = std::numeric_limits<T>;
  const int emin = L::min_exponent - L::digits, emax = L::max_exponent;
  const int lo = noExtremes ? L::min_exponent / 2 + 2 : emin, hi = noExtremes ? emax / 2 - 2 : emax;
  std::vector<typename Cx<T>::C> v(n);
  for (auto& z : v) {
    const int e = lo + int(rng.next() % (hi - lo));
    switch (rng.next() % 6) {
      case 0: z = {part<T>(rng, e), part<T>(rng, lo + int(rng.next() % (hi - lo)))}; break;
      case 1: z = {part<T>(rng, e), part<T>(rng, std::max(lo, e - 10 - int(rng.next() % 40)))}; break;
      case 2: z = {part<T>(rng, e), part<T>(rng, e)}; break;
      case 3: z = {rng.next() & 1 ? T(0) : part<T>(rng, e), rng.next() & 1 ? part<T>(rng, e) : T(-0.0)}; break;
      case 4: z = {part<T>(rng, lo + int(rng.next() % 40)), part<T>(rng, lo + int(rng.next() % 40))}; break;
      default: z = {part<T>(rng, hi - 1 - int(rng.next() % 3)), part<T>(rng, hi - 1 - int(rng.next() % 6))}; break;
    }
    if (rng.next() & 1) std::swap(z.re, z.im);
  }
  return v;
}

template <class T>
double maxClassError(typename Cx<T>::F* k, bool noExtremes, uint64_t seed) {
  vt::Rng rng(seed);
  mpfr_t a, b, h;
  mpfr_inits2(256, a, b, h, nullptr);
  double worst = 0;
  for (int n : {4000, 33, 7}) {
    auto v = inputs<T>(rng, n, noExtremes);
    vt::Guarded<typename Cx<T>::C> src(v);
    vt::Guarded<T> dst(n);
    EXPECT_EQ(k(src.data(), dst.data(), n), 0);
    for (int i = 0; i < n; ++i) {
      mpfr_set_d(a, v[i].re, MPFR_RNDN);
      mpfr_set_d(b, v[i].im, MPFR_RNDN);
      mpfr_hypot(h, a, b, MPFR_RNDN);
      worst = std::fmax(worst, vt::ulpError(dst[i], h));
    }
  }
  mpfr_clears(a, b, h, nullptr);
  return worst;
}

// The class bounds hold in round-to-nearest. VEKVM_ACCURACY_MODE=1, 2 or 3 (down, up, toward
// zero) reruns the measurement in a directed mode and only prints the errors: every step then
// rounds in that direction, and the A24 and A53 results can stray a little beyond one ulp.
int accuracyMode() {
  const char* m = std::getenv("VEKVM_ACCURACY_MODE");
  return m ? std::atoi(m) & 3 : 0;
}

TEST(AbsComplex, AccuracyPerClass) {
  vt::FpStateScope scope;
  const int mode = accuracyMode();
  vt::setMxcsr(vt::kMxcsrDefault | vt::kRoundingModes[mode].rc);
  std::printf("rounding %s\n", vt::kRoundingModes[mode].name);
  for (const Class32& c : k32) {
    // The A11 kernel has no special path: its parts stay where s = re^2 + im^2 is a normal float.
    const double e = maxClassError<float>(vt::fn<C2R32>(c.name), !c.specialPath, 3);
    std::printf("%s: max error %.3f ulp (bound %g)\n", c.name, e, c.bound);
    if (mode == 0) {
      EXPECT_LE(e, c.bound) << c.name;
    }
  }
  for (const Class32& c : k64) {
    const double e = maxClassError<double>(vt::fn<C2R64>(c.name), false, 4);
    std::printf("%s: max error %.3f ulp (bound %g)\n", c.name, e, c.bound);
    if (mode == 0) {
      EXPECT_LE(e, c.bound) << c.name;
    }
  }
}

}  // namespace
