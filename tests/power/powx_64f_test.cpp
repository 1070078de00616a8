// Real Powx of 64f arrays: the fast exponents, the special values and statuses, the ends of the
// vector paths (the range tests, the largest finite base, subnormal bases, exponents from 2^1017
// up), denormals-are-zero, and accuracy against MPFR (mpfr_pow) per class in all four rounding
// modes. VEKVM_POWX_SWEEP=N multiplies the random sample sizes.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "power/powx.h"
#include "vekvm_test.h"

namespace {

using vt::f64;
using Kernel = int(const double*, double, double*, int);
Kernel* const k64[3] = {vekvm::powxKernel_64f_A50, vekvm::powxKernel_64f_A53,
                        vekvm::powxKernel_64f_A26};
const char* const names[3] = {"A50", "A53", "A26"};
const double bound64[3] = {8, 1, 134217728.0};

double one(Kernel* k, double x, double y, int* st = nullptr, uint32_t mxcsr = vt::kMxcsrDefault) {
  double d;
  int s;
  {
    vt::FpStateScope scope;
    vt::setMxcsr(mxcsr);
    s = k(&x, y, &d, 1);
  }
  if (st) *st = s;
  return d;
}

double exact(double x, double y, mpfr_t r) {
  mpfr_t a, b;
  mpfr_inits2(64, a, b, (mpfr_ptr)0);
  mpfr_set_d(a, x, MPFR_RNDN);
  mpfr_set_d(b, y, MPFR_RNDN);
  mpfr_pow(r, a, b, MPFR_RNDN);
  mpfr_clears(a, b, (mpfr_ptr)0);
  return mpfr_get_d(r, MPFR_RNDN);
}

double errorOf(double got, double x, double y) {
  mpfr_t r;
  mpfr_init2(r, 200);
  exact(x, y, r);
  const double e = vt::ulpError(got, r);
  mpfr_clear(r);
  return e;
}

TEST(Powx64Fast, ExponentsPerClass) {
  const double xs[] = {3.0, -1.5, 0.0, -0.0, 1e-200, 0x1p600, INFINITY, f64(0x7ff4000000000001ull), 1.1};
  const int n = sizeof xs / sizeof xs[0];
  std::vector<double> d(n);
  for (int c = 0; c < 3; ++c) {
    ASSERT_EQ(k64[c](xs, 1.0, d.data(), n), 0);
    for (int i = 0; i < n; ++i) EXPECT_EQ(vt::bitsOf(d[i]), vt::bitsOf(xs[i])) << names[c] << i;  // sNaN kept
    ASSERT_EQ(k64[c](xs, 2.0, d.data(), n), 0);
    EXPECT_EQ(d[5], INFINITY);  // 2^1200, no status
    EXPECT_EQ(vt::bitsOf(d[7]), 0x7ffc000000000001ull);  // quieted
    // 3 and 4 are products in A50 and A26, the general path in A53.
    ASSERT_EQ(k64[c](xs, 4.0, d.data(), n), 0);
    const double x = 1.1, want4 = ((x * x) * x) * x;
    if (c != 1) {
      EXPECT_TRUE(vt::sameBits(d[8], want4)) << names[c];
      EXPECT_TRUE(vt::sameBits(d[3], 0.0));
    }
    EXPECT_EQ(one(k64[c], -2.0, 3.0), -8.0) << names[c];
    EXPECT_EQ(one(k64[c], -2.0, 4.0), 16.0) << names[c];
    EXPECT_EQ(k64[c](nullptr, 2.0, d.data(), 1), StatusNullPointer);
    EXPECT_EQ(k64[c](xs, 0.5, d.data(), 0), StatusLengthError);
  }
}

struct Case {
  double x, y, want;
  int status;
};

TEST(Powx64Special, DecisionOrderAndRoutedLanes) {
  const double inf = INFINITY, qn = f64(0x7ff8000000012345ull), big = 0x1p1017;
  const Case cases[] = {
      {1.0, qn, 1.0, 0},        {qn, -0.0, 1.0, 0},          {-0.0, -5.0, -inf, 19},
      {-0.0, -2.0, inf, 19},    {0.0, -1.5, inf, 19},        {0.0, -inf, inf, 19},
      {-0.0, 5.0, -0.0, 0},     {-0.0, 2.5, 0.0, 0},         {-1.0, inf, 1.0, 0},
      {-1.0, 0x1p53, 1.0, 0},   {-1.0, -5.0, -1.0, 0},       {0.5, inf, 0.0, 0},
      {0.5, -inf, inf, 0},      {-2.0, inf, inf, 0},         {-inf, 5.0, -inf, 0},
      {-inf, -5.0, -0.0, 0},    {inf, -0.5, 0.0, 0},         {-8.0, 1.0 / 3, NAN, 19},
      {-2.0, -1.0, -0.5, 0},    {-2.0, -1075.0, -0.0, 0},    {2.0, -1074.0, 0x1p-1074, 0},
      {2.0, -1075.0, 0.0, 0},   {2.0, 1023.0, 0x1p1023, 0},  {2.0, 1024.0, inf, 0},
      // |y| >= 2^1017 always goes to the routine; 2^1016 stays on the vector path for x = 1.
      {1.0, big, 1.0, 0},       {0.5, big, 0.0, 0},          {2.0, big, inf, 0},
      {2.0, -big, 0.0, 0},      {1.0, 0x1p1016, 1.0, 0},     {0.5, 0x1p1016, 0.0, 0},
      {1.0 + 0x1p-52, 0x1p1016, inf, 0},
      // Subnormal bases go to the routine, which prescales them.
      {0x1p-1074, 0.5, 0x1p-537, 0}, {0x1p-1040, -0.25, 0x1p260, 0},
      // The vector boundaries of A50 and A53 (|Ph| 1021 and 1022) and of A26 (P 707.7 and 708.4).
      {2.0, 1021.0, 0x1p1021, 0}, {2.0, 1022.0, 0x1p1022, 0}, {0.5, 1021.0, 0x1p-1021, 0},
      {0.5, 1022.0, 0x1p-1022, 0},
  };
  for (int c = 0; c < 3; ++c) {
    for (const Case& t : cases) {
      int st;
      const double got = one(k64[c], t.x, t.y, &st);
      EXPECT_EQ(st, t.status) << names[c] << " " << t.x << "^" << t.y;
      if (std::isnan(t.want)) {
        EXPECT_EQ(vt::bitsOf(got), 0xfff8000000000000ull) << names[c] << " " << t.x << "^" << t.y;
      } else if (c == 2 && (t.y == 1021.0 && t.x != 1.0)) {
        EXPECT_LE(errorOf(got, t.x, t.y), bound64[c]) << names[c] << " " << t.x << "^" << t.y;
      } else {
        EXPECT_TRUE(vt::sameBits(got, t.want)) << names[c] << " " << t.x << "^" << t.y << " got " << got;
      }
    }
    EXPECT_EQ(vt::bitsOf(one(k64[c], f64(0x7ff4000000000001ull), 2.5)), 0x7ffc000000000001ull);
    EXPECT_EQ(vt::bitsOf(one(k64[c], 2.0, f64(0xfff4000000000002ull))), 0xfffc000000000002ull);
    // x = 1 and y = +-0 give exactly 1 from the vector paths.
    for (double y : {123.25, -7.5e300, 0.0, -0.0, 1e-300}) EXPECT_EQ(one(k64[c], 1.0, y), 1.0) << y;
    EXPECT_EQ(one(k64[c], 7.5, -0.0), 1.0);
  }
}

// The largest finite base stays on the vector path; products near the ends of the range and
// the subnormal results (routine) are right in every rounding mode.
TEST(Powx64Range, EndsOfTheRangeInEveryMode) {
  const double dmax = std::numeric_limits<double>::max();
  std::vector<std::pair<double, double>> in = {
      {dmax, 0.5}, {dmax, -0.5}, {dmax, 0.999}, {dmax, -0.999}, {dmax, 1.0 / 1024}, {dmax, 1.0000001},
      {0x1p-1074, 0.5}, {0x1p-1074, -0.9}, {0x1.8p-1030, 0.75}, {f64(0x000fffffffffffffull), 1.0 / 3}};
  // y log2 x across the boundaries 1021.99951171875 (A50, A53) and 708.396 / ln 2 (A26).
  for (double x : {2.0, 0.5, 3.0, 1.0 / 3}) {
    const double l = std::log2(x);
    for (double t : {1021.0, 1021.5, 1021.99, 1021.9995, 1021.99951171875, 1021.9996, 1022.0, 1022.5,
                     1023.9, 1024.5, 1073.5, 1074.9}) {
      in.push_back({x, t / l});
      in.push_back({x, -t / l});
      in.push_back({x, std::nextafter(t / l, 0.0)});
    }
  }
  for (int c = 0; c < 3; ++c)
    for (const auto& mode : vt::kRoundingModes)
      for (const auto& [x, y] : in) {
        const double got = one(k64[c], x, y, nullptr, vt::kMxcsrDefault | mode.rc);
        EXPECT_LE(errorOf(got, x, y), bound64[c] + 1) << names[c] << " " << mode.name << " " << vt::hexOf(x)
                                                       << "^" << y << " got " << got;
      }
  // Flush-to-zero changes no normal result: the vector paths form no subnormal intermediate
  // for results in the lowest binades.
  for (int c = 0; c < 3; ++c)
    for (double x : {0.5, 2.0, 1.0 / 3, 3.0})
      for (double t = 1015.0; t < 1022.0; t += 0.0625) {
        const double y = -t / std::log2(x);
        mpfr_t r;
        mpfr_init2(r, 200);
        if (exact(x, y, r) >= 0x1p-1022) {
          const double got = one(k64[c], x, y, nullptr, vt::kMxcsrDefault | 0x8040);
          EXPECT_LE(vt::ulpError(got, r), bound64[c]) << names[c] << " FTZ " << x << "^" << y << " got " << got;
        }
        mpfr_clear(r);
      }
}

// Denormals-are-zero: a subnormal base reads as zero in the routine; a subnormal exponent reads
// as zero on the vector path (the result 1) and is not a zero for the routine's bit tests.
TEST(Powx64Daz, SubnormalOperands) {
  const uint32_t daz = vt::kMxcsrDefault | 0x40;
  const double tiny = 0x1p-1074;
  for (int c = 0; c < 3; ++c) {
    int st;
    EXPECT_TRUE(vt::sameBits(one(k64[c], tiny, 0.5, &st, daz), 0.0)) << names[c];
    EXPECT_EQ(st, 0);
    EXPECT_EQ(one(k64[c], 0x1p-1030, -0.5, &st, daz), INFINITY) << names[c];
    EXPECT_EQ(st, 19);
    EXPECT_EQ(one(k64[c], 0x1p-1030, -0.5, &st), 0x1p515) << names[c];
    EXPECT_EQ(st, 0);
    EXPECT_TRUE(std::isnan(one(k64[c], NAN, tiny, &st, daz))) << names[c];
    EXPECT_TRUE(vt::sameBits(one(k64[c], 0.0, tiny, &st, daz), 0.0)) << names[c];
    EXPECT_TRUE(vt::sameBits(one(k64[c], 0.0, tiny, &st), 0.0)) << names[c];
    EXPECT_EQ(one(k64[c], 2.0, tiny, &st, daz), 1.0) << names[c];
    EXPECT_EQ(one(k64[c], 3.5, -tiny, &st, daz), 1.0) << names[c];
  }
}

TEST(Powx64Status, LastEventWins) {
  for (int c = 0; c < 3; ++c) {
    std::vector<double> x(33, 2.0), d(33);
    x[3] = -0.0;
    x[17] = -8.0;
    x[20] = NAN;
    EXPECT_EQ(k64[c](x.data(), -1.5, d.data(), 33), 19) << names[c];
    EXPECT_EQ(d[3], INFINITY);
    EXPECT_EQ(vt::bitsOf(d[17]), 0xfff8000000000000ull);
    std::vector<double> y(33, 2.0);
    y[32] = 0.0;
    EXPECT_EQ(k64[c](y.data(), -2.5, d.data(), 33), 19) << names[c];
    EXPECT_EQ(k64[c](y.data(), 2.5, d.data(), 33), 0) << names[c];
  }
}

// Bases next to 1 with products far beyond the range give the overflow or underflow value of
// the caller's mode: a directed rounding inside the routine's reduction must not turn them
// into 1.
TEST(Powx64Modes, NearOneBasesFarOutOfRange) {
  const double bases[] = {std::nextafter(1.0, 0.0), std::nextafter(std::nextafter(1.0, 0.0), 0.0),
                          std::nextafter(1.0, 2.0)};
  for (int c = 0; c < 3; ++c)
    for (const auto& mode : vt::kRoundingModes)
      for (double x : bases)
        for (double y : {7e18, -7e18}) {
          const double got = one(k64[c], x, y, nullptr, vt::kMxcsrDefault | mode.rc);
          const bool big = (x > 1) == (y > 0);
          const bool up = mode.mpfr == MPFR_RNDU;
          if (big)
            EXPECT_EQ(got, up || mode.mpfr == MPFR_RNDN ? INFINITY : std::numeric_limits<double>::max())
                << names[c] << " " << mode.name << " " << vt::hexOf(x) << "^" << y;
          else
            EXPECT_TRUE(got == 0.0 || (up && got == 0x1p-1074)) << names[c] << " " << mode.name << " " << got;
        }
}

// x = 1 and a zero exponent give exactly 1 in every mode: the product is zero and the
// exponential's first node is exactly 1 (the A26 cell must be the one at zero in every mode).
TEST(Powx64Modes, OnesExact) {
  const double xs[] = {1.0, 5.5, 1e-300, 0x1.fffffffffffffp1023, 1.0};
  for (int c = 0; c < 3; ++c)
    for (const auto& mode : vt::kRoundingModes)
      for (double y : {3.7, -1e300, 0.0, -0.0}) {
        double d[5];
        {
          vt::FpStateScope scope;
          vt::setMxcsr(vt::kMxcsrDefault | mode.rc);
          k64[c](xs, y, d, 5);
        }
        for (int i = 0; i < 5; ++i)
          if (xs[i] == 1.0 || y == 0.0) {
            EXPECT_EQ(d[i], 1.0) << names[c] << " " << mode.name << " " << xs[i] << "^" << y;
          }
      }
}

// Inputs, one exponent per call: moderate bases and exponents, bases near 1 with large
// exponents, results over the whole range, negative bases with integer exponents (routine).
struct Batch {
  double y;
  std::vector<double> x;
};
std::vector<Batch> batches(int per) {
  vt::Rng rng(77);
  std::vector<Batch> v;
  for (int i = 0; i < vt::scaled(48, "VEKVM_POWX_SWEEP"); ++i) {
    Batch b;
    const int kind = i % 4;
    b.y = kind == 1 ? rng.uniform(-1000, 1000) : rng.uniform(-50, 50);
    if (kind == 3) b.y = std::nearbyint(b.y);
    for (int k = 0; k < per; ++k) {
      double x;
      if (kind == 0) x = std::exp(rng.uniform(std::log(1e-3), std::log(1e3)));
      else if (kind == 1) x = std::exp2(rng.uniform(-1, 1) * 1070 / std::fabs(b.y));
      else if (kind == 2) x = 1 + rng.uniform(-1, 1) * std::exp2(-rng.uniform(1, 50));
      else x = -std::exp(rng.uniform(std::log(0.05), std::log(20)));
      b.x.push_back(x);
    }
    v.push_back(b);
  }
  // Points where a step in the caller's mode once took the neighbouring grid node.
  v.push_back({0x1.1ce9b8ddecd8p+0, {0x1.ffff163d36ee7p-1}});        // A53 vector exponential
  v.push_back({394.0, {-0x1.8cb5b1846dcefp+0}});                     // routine exponential
  v.push_back({0x1.f1b0de70ac2e2p+9, {0x1.baa6e8a7f06dp-1}});        // A26 cell
  v.push_back({0x1.cf7eb527fbap-3, {0x1.fe16f66b3f91bp-1, 1.0}});    // A26 cell; x = 1
  return v;
}

// Directed modes: within one step of the mode's rounding beyond the class bound; A53 within a
// tenth of an ulp of that (the rounding of the last sum), which a neighbouring grid node misses.
TEST(Powx64Accuracy, AgainstMpfrInEveryMode) {
  const auto in = batches(300);
  mpfr_t r;
  mpfr_init2(r, 200);
  const double directed[3] = {bound64[0] + 1, 1.1, bound64[2] + 1};
  for (int c = 0; c < 3; ++c)
    for (const auto& mode : vt::kRoundingModes) {
      double worst = 0, wx = 0, wy = 0;
      for (const Batch& b : in) {
        std::vector<double> d(b.x.size());
        {
          vt::FpStateScope scope;
          vt::setMxcsr(vt::kMxcsrDefault | mode.rc);
          k64[c](b.x.data(), b.y, d.data(), int(d.size()));
        }
        for (size_t i = 0; i < d.size(); ++i) {
          exact(b.x[i], b.y, r);
          const double e = vt::ulpError(d[i], r);
          if (!(e <= worst)) worst = e, wx = b.x[i], wy = b.y;
        }
      }
      std::printf("Powx 64f %s %-11s max %.4g ulp at %a ^ %a\n", names[c], mode.name, worst, wx, wy);
      EXPECT_LE(worst, mode.mpfr == MPFR_RNDN ? bound64[c] : directed[c]) << names[c] << " " << mode.name;
    }
  mpfr_clear(r);
}

}  // namespace
