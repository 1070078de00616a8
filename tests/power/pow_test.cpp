// Pow of real arrays: the special-value table (every class, block and tail positions), the
// status rule, the exponent classification, exact powers at the ends of the vector range, and
// accuracy against MPFR over random and hard inputs. VEKVM_POW_SCALE multiplies the sample sizes.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

#include "frame/built.h"
#include "power/pow.h"
#include "vekvm.h"
#include "vekvm_test.h"

namespace {

template <class T>
using Kernel = int(const T*, const T*, T*, int);

template <class T>
struct Fn {
  const char* name;
  Kernel<T>* kernel;
  double bound;  // ulp, round to nearest
};

using vt::resolve;

std::vector<Fn<float>> fns32() {
  return {{"veksPow_32f_A21", resolve(VEKVM_BUILT_Pow_32f, "veksPow_32f_A21", vekvm::powKernel_32f_A21), 8},
          {"veksPow_32f_A24", resolve(VEKVM_BUILT_Pow_32f, "veksPow_32f_A24", vekvm::powKernel_32f_A24), 1},
          {"veksPow_32f_A11", resolve(VEKVM_BUILT_Pow_32f, "veksPow_32f_A11", vekvm::powKernel_32f_A11), 8192}};
}
std::vector<Fn<double>> fns64() {
  return {{"veksPow_64f_A50", resolve(VEKVM_BUILT_Pow_64f, "veksPow_64f_A50", vekvm::powKernel_64f_A50), 8},
          {"veksPow_64f_A53", resolve(VEKVM_BUILT_Pow_64f, "veksPow_64f_A53", vekvm::powKernel_64f_A53), 1},
          {"veksPow_64f_A26", resolve(VEKVM_BUILT_Pow_64f, "veksPow_64f_A26", vekvm::powKernel_64f_A26),
           134217728.0}};
}

// One element at position pos of an array of len elements filled with 2^1 (so it meets the
// block path or the one-lane tail).
template <class T>
int callAt(Kernel<T>* k, T x, T y, T& out, int pos, int len) {
  return vt::callAt(k, x, y, out, pos, len, T(2), T(1));
}

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kDefaultNaN = -kNaN;  // marker: the default NaN (sign set) is expected

struct Case {
  double x, y, want;
  int status;
};

// Values representable in both formats; the type-specific rows follow.
const Case kCommon[] = {
    {1, kNaN, 1, 0},           {1, -kInf, 1, 0},          {kNaN, -0.0, 1, 0},        {kNaN, 0.0, 1, 0},
    {-kInf, 0.0, 1, 0},        {0.0, 0.0, 1, 0},          {-3, 0.0, 1, 0},           {kNaN, 2, kNaN, 0},
    {2, kNaN, kNaN, 0},        {-1, kNaN, kNaN, 0},       {-0.0, -3, -kInf, 19},     {-0.0, -2, kInf, 19},
    {0.0, -3, kInf, 19},       {0.0, -kInf, kInf, 19},    {-0.0, -0.5, kInf, 19},    {-0.0, 3, -0.0, 0},
    {-0.0, 2.5, 0.0, 0},       {-0.0, kInf, 0.0, 0},      {0.0, 3, 0.0, 0},          {-1, kInf, 1, 0},
    {-1, -kInf, 1, 0},         {-1, 3, -1, 0},            {-1, -4, 1, 0},            {-1, 0.5, kDefaultNaN, 19},
    {-8, 1.0 / 3, kDefaultNaN, 19}, {-8, 3, -512, 0},     {-2, -1, -0.5, 0},         {0.5, kInf, 0.0, 0},
    {0.5, -kInf, kInf, 0},     {-0.5, kInf, 0.0, 0},      {-0.5, -kInf, kInf, 0},    {2, -kInf, 0.0, 0},
    {-2, kInf, kInf, 0},       {-2, -kInf, 0.0, 0},       {-kInf, 3, -kInf, 0},      {-kInf, 2, kInf, 0},
    {-kInf, -3, -0.0, 0},      {-kInf, -2, 0.0, 0},       {-kInf, 0.5, kInf, 0},     {-kInf, -0.5, 0.0, 0},
    {kInf, -0.5, 0.0, 0},      {kInf, 2, kInf, 0},        {kInf, kInf, kInf, 0},     {kInf, -kInf, 0.0, 0},
    {8, 2, 64, 0},             {0.5, 3, 0.125, 0},        {-2, 3, -8, 0},
    {-2.5, 2, 6.25, 0},        {1, 1e30, 1, 0},
};
const Case k32Only[] = {
    {-1, 16777216.0, 1, 0},         {-2, 16777218.0, kInf, 0},  {10, 1000, kInf, 0},  {10, -1000, 0.0, 0},
    {-2, -151, -0.0, 0},            {-2, -149, -0x1p-149, 0},   {2, -150, 0.0, 0},    {2, 128, kInf, 0},
    {2, 127, 0x1p127, 0},           {2, -149, 0x1p-149, 0},     {0x1p-140, 0.5, 0x1p-70, 0},
    {0x1p-140, -0.5, 0x1p70, 0},    {10, 0x1p-70, 1, 0},        {0x1p100, 0x1p100, kInf, 0},
    {0x1p100, -0x1p100, 0.0, 0},    {-3, 16777217.0 * 2, kInf, 0}, {-16, -41, -0.0, 0},
};
const Case k64Only[] = {
    {-1, 0x1p53, 1, 0},        {-2, 0x1p53 + 2, kInf, 0}, {10, 1e6, kInf, 0},     {10, -1e6, 0.0, 0},
    {2, -1074, 0x1p-1074, 0},  {2, -1075, 0.0, 0},        {2, 1023, 0x1p1023, 0}, {2, 1024, kInf, 0},
    {-2, -1075, -0.0, 0},      {-2, -1073, -0x1p-1073, 0}, {0x1p-1070, 0.5, 0x1p-535, 0},
    {0.5, 1022, 0x1p-1022, 0}, {0.5, 1074, 0x1p-1074, 0}, {0x1p900, 0x1p900, kInf, 0},
};

template <class T>
bool matches(T got, double want) {
  if (std::isnan(want)) {
    if (!std::isnan(got)) return false;
    if (std::signbit(want)) return vt::sameBits(got, -std::numeric_limits<T>::quiet_NaN());
    return true;
  }
  return vt::sameBits(got, T(want));
}

template <class T>
void runTable(const std::vector<Fn<T>>& fns, const Case* extra, size_t nExtra) {
  std::vector<Case> rows(std::begin(kCommon), std::end(kCommon));
  rows.insert(rows.end(), extra, extra + nExtra);
  for (const auto& fn : fns) {
    for (const Case& c : rows) {
      for (int pos : {5, 33}) {  // in a block of 32, and in the one-lane tail
        T got;
        const int st = callAt<T>(fn.kernel, T(c.x), T(c.y), got, pos, 34);
        EXPECT_TRUE(matches(got, c.want)) << fn.name << " x=" << c.x << " y=" << c.y << " got "
                                          << vt::hexOf(got) << " pos " << pos;
        EXPECT_EQ(st, c.status) << fn.name << " x=" << c.x << " y=" << c.y << " pos " << pos;
      }
    }
  }
}

TEST(Pow32f, SpecialValues) { runTable(fns32(), k32Only, std::size(k32Only)); }
TEST(Pow64f, SpecialValues) { runTable(fns64(), k64Only, std::size(k64Only)); }

// A signalling NaN comes back quiet, with its payload.
TEST(Pow32f, SignallingNaNIsQuieted) {
  for (const auto& fn : fns32()) {
    float got;
    callAt<float>(fn.kernel, vt::f32(0x7fa00001u), 2.0f, got, 0, 1);
    EXPECT_EQ(vt::bitsOf(got), 0x7fe00001u) << fn.name;
    callAt<float>(fn.kernel, 3.0f, vt::f32(0xffa00002u), got, 0, 1);
    EXPECT_EQ(vt::bitsOf(got), 0xffe00002u) << fn.name;
  }
}

// The call's status is that of the last element with an event; an event leaves the other
// elements computed.
template <class T>
void statusRule(const std::vector<Fn<T>>& fns) {
  for (const auto& fn : fns) {
    for (int len : {1, 7, 32, 45}) {
      std::vector<T> a(len, T(3)), b(len, T(2)), d(len);
      EXPECT_EQ(fn.kernel(a.data(), b.data(), d.data(), len), 0) << fn.name;
      a[0] = T(-2), b[0] = T(0.5);  // domain, default NaN
      a[len - 1] = T(0), b[len - 1] = T(-1);  // domain, +Inf
      EXPECT_EQ(fn.kernel(a.data(), b.data(), d.data(), len), 19) << fn.name << " len " << len;
      EXPECT_TRUE(std::isinf(d[len - 1])) << fn.name;
      if (len > 2) { EXPECT_TRUE(std::fabs(d[1] - T(9)) <= T(9) * T(1e-3)) << fn.name; }
    }
  }
}
TEST(Pow32f, StatusOfLastEvent) { statusRule(fns32()); }
TEST(Pow64f, StatusOfLastEvent) { statusRule(fns64()); }

TEST(PowIntClass, Table) {
  struct C { double y; int c32, c64; };
  const C cases[] = {{0.5, 0, 0}, {-0.75, 0, 0}, {1, 1, 1}, {-1, 1, 1}, {2, 2, 2}, {3, 1, 1}, {2.5, 0, 0},
                     {kInf, 0, 0}, {kNaN, 0, 0}, {16777215.0, 1, 1}, {16777216.0, 2, 2}, {0x1p30, 2, 2},
                     {0x1p52 + 1, 2, 1}, {0x1p53, 2, 2}, {1e30, 2, 2}, {4503599627370495.5, 2, 0}};
  for (const C& c : cases) {
    EXPECT_EQ(vekvm::powIntClass_32f(float(c.y)), c.c32) << c.y;
    EXPECT_EQ(vekvm::powIntClass_64f(c.y), c.c64) << c.y;
  }
}

// Powers of two stay exact at both sides of the vector path's limit.
TEST(Pow32f, ExactPowersOfTwoAcrossTheRangeLimit) {
  for (const auto& fn : fns32())
    for (int k = -149; k <= 127; ++k) {
      float got;
      EXPECT_EQ(callAt<float>(fn.kernel, 2.0f, float(k), got, 3, 32), 0);
      EXPECT_EQ(got, std::ldexp(1.0f, k)) << fn.name << " k " << k;
      callAt<float>(fn.kernel, 0.5f, float(-k), got, 3, 32);
      EXPECT_EQ(got, std::ldexp(1.0f, k)) << fn.name << " 0.5^" << -k;
    }
}
TEST(Pow64f, ExactPowersOfTwoAcrossTheRangeLimit) {
  for (const auto& fn : fns64())
    for (int k = -1074; k <= 1023; ++k) {
      double got;
      EXPECT_EQ(callAt<double>(fn.kernel, 2.0, double(k), got, 3, 32), 0);
      EXPECT_EQ(got, std::ldexp(1.0, k)) << fn.name << " k " << k;
    }
}

// x = 1 gives exactly 1 on the vector path for any finite y; y = +-0 gives 1 for any x.
template <class T>
void onesExact(const std::vector<Fn<T>>& fns) {
  vt::Rng rng(7);
  for (const auto& fn : fns) {
    std::vector<T> a(64), b(64), d(64);
    for (int i = 0; i < 64; ++i) {
      const bool first = i < 32;
      T r;
      if constexpr (sizeof(T) == 4) r = rng.anyFloat(); else r = rng.anyDouble();
      a[i] = first ? T(1) : (std::isnan(r) ? T(-3) : r);
      b[i] = first ? (std::isfinite(r) ? r : T(5)) : (i & 1 ? T(0) : -T(0));
    }
    fn.kernel(a.data(), b.data(), d.data(), 64);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(d[i], T(1)) << fn.name << " " << a[i] << "^" << b[i];
  }
}
TEST(Pow32f, OnesExact) { onesExact(fns32()); }
TEST(Pow64f, OnesExact) { onesExact(fns64()); }

// Bases just below and above 1 with products y log2 x far beyond the range: the result is the
// overflow or underflow value of the caller's rounding mode, never 1 (a directed rounding of the
// reduced significand must not hide the logarithm from the early range test).
template <class T>
void nearOneFarOut(const std::vector<Fn<T>>& fns) {
  const T one = T(1);
  const T bases[] = {std::nextafter(one, T(0)), std::nextafter(std::nextafter(one, T(0)), T(0)),
                     std::nextafter(one, T(2))};
  const T ys[] = {sizeof(T) == 4 ? T(3e10) : T(7e18), sizeof(T) == 4 ? T(-3e10) : T(-7e18)};
  mpfr_t mx, my, mz;
  mpfr_inits2(64, mx, my, mz, nullptr);
  for (const auto& fn : fns)
    for (const auto& mode : vt::kRoundingModes)
      for (T x : bases)
        for (T y : ys) {
          T got;
          {
            vt::FpStateScope scope;
            vt::setMxcsr(vt::kMxcsrDefault | mode.rc);
            callAt<T>(fn.kernel, x, y, got, 0, 1);
          }
          mpfr_set_d(mx, double(x), MPFR_RNDN);
          mpfr_set_d(my, double(y), MPFR_RNDN);
          mpfr_pow(mz, mx, my, MPFR_RNDN);
          // Far outside the range: the mode decides between the infinity and the largest finite
          // value; a result below the subnormal range is +0 (within one subnormal step of the
          // exact value in every mode, the smallest subnormal also being right when rounding up).
          const bool big = mpfr_cmp_ui(mz, 1) > 0;
          const bool away = mode.mpfr == MPFR_RNDU;
          T want = big ? (away || mode.mpfr == MPFR_RNDN ? std::numeric_limits<T>::infinity()
                                                          : std::numeric_limits<T>::max())
                       : (away ? std::numeric_limits<T>::denorm_min() : T(0));
          if (!big && away && got == T(0)) want = T(0);
          EXPECT_TRUE(vt::sameBits(got, want)) << fn.name << " " << mode.name << " " << vt::hexOf(x) << "^" << y
                                               << " got " << vt::hexOf(got);
        }
  mpfr_clears(mx, my, mz, nullptr);
}
TEST(Pow32f, NearOneBasesFarOutOfRangeInEveryMode) { nearOneFarOut(fns32()); }
TEST(Pow64f, NearOneBasesFarOutOfRangeInEveryMode) { nearOneFarOut(fns64()); }

// ---- accuracy -----------------------------------------------------------------------------
template <class T>
std::vector<std::pair<T, T>> inputs(int n) {
  constexpr bool k32 = sizeof(T) == 4;
  const double emax = k32 ? 128 : 1024, emin = k32 ? -149 : -1074;
  vt::Rng rng(k32 ? 1234 : 5678);
  std::vector<std::pair<T, T>> v;
  auto push = [&](double x, double y) {
    if (T(x) > 0 && std::isfinite(T(x)) && std::isfinite(T(y))) v.push_back({T(x), T(y)});
  };
  for (int i = 0; i < n; ++i) {
    // Random: x over its whole exponent range, y with the result in range.
    const double x = std::exp2(rng.uniform(emin + 1, emax - 1)) * rng.uniform(1, 2);
    const double lx = std::log2(x);
    const double target = rng.uniform(emin, emax);
    push(x, target / lx);
    // Moderate bases and exponents.
    push(rng.uniform(0, 4), rng.uniform(-30, 30));
    // Near overflow, the subnormal range and underflow.
    const double edge = rng.next() & 1 ? rng.uniform(emax - 4, emax + 0.5) : rng.uniform(emin - 1, -(k32 ? 120 : 1018));
    const double xb = rng.uniform(1.01, 1000);
    push(xb, edge / std::log2(xb));
    // Bases near 1 with large exponents.
    const double d = std::exp2(-rng.uniform(8, k32 ? 23 : 52)) * (rng.next() & 1 ? 1 : -1);
    const double xn = 1 + d;
    push(xn, rng.uniform(-emax, emax) / std::log2(T(xn)));
    // Integer exponents of negative bases.
    const double ym = double(int(rng.uniform(-40, 40)));
    const double xm = -rng.uniform(0.1, 6);
    if (ym != 0) v.push_back({T(xm), T(ym)});
  }
  return v;
}

template <class T>
double measure(const Fn<T>& fn, const std::vector<std::pair<T, T>>& in, const vt::RoundingMode& mode,
               T& atX, T& atY) {
  const int n = int(in.size());
  std::vector<T> a(n), b(n), d(n);
  for (int i = 0; i < n; ++i) a[i] = in[i].first, b[i] = in[i].second;
  {
    vt::FpStateScope scope;
    vt::setMxcsr(vt::kMxcsrDefault | mode.rc);
    fn.kernel(a.data(), b.data(), d.data(), n);
  }
  mpfr_t mx, my, mz;
  mpfr_init2(mx, 64);
  mpfr_init2(my, 64);
  mpfr_init2(mz, 200);
  mpfr_set_emin(mpfr_get_emin_min());
  mpfr_set_emax(mpfr_get_emax_max());
  double worst = 0;
  for (int i = 0; i < n; ++i) {
    mpfr_set_d(mx, double(a[i]), MPFR_RNDN);
    mpfr_set_d(my, double(b[i]), MPFR_RNDN);
    mpfr_pow(mz, mx, my, MPFR_RNDN);
    const double e = vt::ulpError(d[i], mz);
    if (!(e <= worst)) worst = e, atX = a[i], atY = b[i];
  }
  mpfr_clears(mx, my, mz, nullptr);
  return worst;
}

template <class T>
void accuracy(const std::vector<Fn<T>>& fns, int n) {
  const auto in = inputs<T>(vt::scaled(n, "VEKVM_POW_SCALE"));
  for (const auto& fn : fns) {
    for (const auto& mode : vt::kRoundingModes) {
      T x = 0, y = 0;
      const double w = measure(fn, in, mode, x, y);
      std::printf("  %-16s %-12s %.3f ulp at %.9g ^ %.9g (%zu inputs)\n", fn.name, mode.name, w, double(x),
                  double(y), in.size());
      if (mode.mpfr == MPFR_RNDN) { EXPECT_LE(w, fn.bound) << fn.name << " at " << x << "^" << y; }
    }
  }
}
TEST(Pow32f, AccuracyAgainstMpfr) { accuracy(fns32(), 4000); }
TEST(Pow64f, AccuracyAgainstMpfr) { accuracy(fns64(), 4000); }

// The scalar evaluation on its own (it finishes every special lane): within 0.51 ulp over the
// normal range; subnormal results are measured in ulps of the subnormal spacing and printed.
template <class T>
void routineAccuracy(int (*routine)(const T*, const T*, T*), double bound) {
  const auto in = inputs<T>(vt::scaled(4000, "VEKVM_POW_SCALE"));
  mpfr_t mx, my, mz;
  mpfr_inits2(200, mx, my, mz, nullptr);
  double worst = 0, worstSub = 0;
  T wx = 0, wy = 0;
  for (const auto& [x, y] : in) {
    T r;
    routine(&x, &y, &r);
    mpfr_set_d(mx, double(x), MPFR_RNDN);
    mpfr_set_d(my, double(y), MPFR_RNDN);
    mpfr_pow(mz, mx, my, MPFR_RNDN);
    const double e = vt::ulpError(r, mz);
    if (std::fabs(r) < std::numeric_limits<T>::min()) {
      if (e > worstSub) worstSub = e;
    } else if (!(e <= worst)) {
      worst = e, wx = x, wy = y;
    }
  }
  mpfr_clears(mx, my, mz, nullptr);
  std::printf("  scalar routine: %.3f ulp at %.9g ^ %.9g (normal results), %.3f ulp (subnormal results)\n",
              worst, double(wx), double(wy), worstSub);
  EXPECT_LE(worstSub, 1.0);
  EXPECT_LE(worst, bound);
}
// 0.51 ulp holds for random inputs; bases next to 1 with exponents near 2^27 lose a few hundredths
// in the rounding of the cross products of the float-float product with y.
TEST(Pow32f, SpecialRoutineAccuracy) { routineAccuracy<float>(vekvm::powSpecial_32f, 0.6); }
TEST(Pow64f, SpecialRoutineAccuracy) { routineAccuracy<double>(vekvm::powSpecial_64f, 0.51); }

// Under the directed modes: within one step of the mode's own rounding of the exact value (the
// 1/128 grid node rounds to nearest in every mode; taken in the caller's mode it is the
// neighbouring node and the remainder leaves the exponential polynomial's interval).
template <class T>
void routineDirected(int (*routine)(const T*, const T*, T*), double bound) {
  const auto in = inputs<T>(vt::scaled(4000, "VEKVM_POW_SCALE"));
  mpfr_t mx, my, mz;
  mpfr_inits2(200, mx, my, mz, nullptr);
  for (const auto& mode : vt::kRoundingModes) {
    if (mode.mpfr == MPFR_RNDN) continue;
    double worst = 0;
    T wx = 0, wy = 0;
    for (const auto& [x, y] : in) {
      T r;
      vt::setMxcsr(vt::kMxcsrDefault | mode.rc);
      routine(&x, &y, &r);
      vt::setMxcsr(vt::kMxcsrDefault);
      if (std::fabs(r) < std::numeric_limits<T>::min()) continue;
      mpfr_set_d(mx, double(x), MPFR_RNDN);
      mpfr_set_d(my, double(y), MPFR_RNDN);
      mpfr_pow(mz, mx, my, MPFR_RNDN);
      const double e = vt::ulpError(r, mz);
      if (!(e <= worst)) worst = e, wx = x, wy = y;
    }
    std::printf("  scalar routine %s: %.3f ulp at %.17g ^ %.17g\n", mode.name, worst, double(wx), double(wy));
    EXPECT_LE(worst, bound) << mode.name;
  }
  mpfr_clears(mx, my, mz, nullptr);
}
// Single precision: bases next to 1 with huge exponents keep the few hundredths they lose to
// nearest (see above), doubled by the directed rounding of the cross products.
TEST(Pow32f, SpecialRoutineDirectedModes) { routineDirected<float>(vekvm::powSpecial_32f, 1.2); }
TEST(Pow64f, SpecialRoutineDirectedModes) { routineDirected<double>(vekvm::powSpecial_64f, 1.1); }

}  // namespace
