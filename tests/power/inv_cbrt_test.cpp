// InvCbrt of real arrays: the tables, the poles and the other special lanes, NaN payloads,
// subnormals with and without denormals-are-zero, last event wins, the routines as complete
// scalar functions (and their grid index in directed modes), and the accuracy of every class.
#include "power/inv_cbrt.h"

#include <algorithm>

#include "cbrt_test_support.h"
#include "frame/built.h"

namespace {

using namespace cbrt_test;

CBRT_TEST_CLASSES(InvCbrt, invCbrt);

TEST(InvCbrtTables, TellingRows) {
  const auto& a = vekvm::invCbrtTables_32f;
  EXPECT_EQ(vt::bitsOf(a.remHi[1]), 0x3f4b2ff5u);
  EXPECT_EQ(vt::bitsOf(a.remLo[2]), 0xb24e51afu);
  EXPECT_EQ(vt::bitsOf(a.gridHi[0]), vt::bitsOf(a.remHi[1]));
  EXPECT_EQ(vt::bitsOf(a.gridHi[9]), 0x3f6bc72cu);
  EXPECT_EQ(vt::bitsOf(a.gridLo[14]), 0x2fdfa555u);
  EXPECT_EQ(a.gridHi[16], 1.0f);
  const auto& b = vekvm::invCbrtTables_64f;
  EXPECT_EQ(vt::bitsOf(b.remHi[2]), 0x3fe428a2f98d728bull);
  EXPECT_EQ(vt::bitsOf(b.gridHi[3]), 0x3fec3e27449db536ull);
  EXPECT_EQ(vt::bitsOf(b.gridLo[7]), 0x3c877c892827a10cull);
  EXPECT_EQ(b.gridHi[8], 1.0);
  // The seed table: 8-bit values of y^(-1/3), covering y in [1, 8] without a gap.
  const struct { int i; double v; } rows[] = {{0, 1.0}, {1, 0.98828125}, {32, 0.79296875},
                                              {64, 0.62890625}, {96, 0.5}};
  for (const auto& r : rows) EXPECT_EQ(vekvm::invCbrtSeedTable97[r.i], r.v) << r.i;
  for (int i = 0; i < 97; ++i) {
    const double y = i == 96 ? 8.0 : std::ldexp(1.0 + (i % 32) / 32.0, i / 32);
    EXPECT_EQ(vekvm::invCbrtSeedTable97[i], std::nearbyint(256.0 * std::pow(y, -1.0 / 3)) / 256) << i;
  }
}

TEST(InvCbrt32f, SpecialValuesAndExactCases) {
  using C = Case<uint32_t>;
  const std::vector<C> cases = {
      {0x00000000, Want::kBits, 0x7f800000, 18},  // +0 -> +Inf, pole
      {0x80000000, Want::kBits, 0xff800000, 18},  // -0 -> -Inf, pole
      {0x7f800000, Want::kBits, 0x00000000, 0},   // +Inf -> +0
      {0xff800000, Want::kBits, 0x80000000, 0},   // -Inf -> -0
      {0x7fc12345, Want::kBits, 0x7fc12345, 0},
      {0xffa54321, Want::kBits, 0xffe54321, 0},   // signalling NaN, quietened
      {0x41000000, Want::kBits, 0x3f000000, 0},   // 8 -> 0.5
      {0xbe000000, Want::kBits, 0xc0000000, 0},   // -0.125 -> -2
      {0x3f800000, Want::kBits, 0x3f800000, 0},
      {0x40000000, Want::kBits, 0x3f4b2ff5, 0},   // 2^(-1/3) correctly rounded
      {0x00000001, Want::kAccurate, 0, 0},        // 2^-149 on the vector path: 2^49.67
      {0x807fffff, Want::kAccurate, 0, 0},
      {0x7f7fffff, Want::kAccurate, 0, 0},        // about 2^-42.67, no underflow
      {0xff7fffff, Want::kAccurate, 0, 0},
  };
  for (const auto& f : k32) runCases<float>(f, kBuilt, Ref::kInvCbrt, cases);
}

TEST(InvCbrt64f, SpecialValuesAndExactCases) {
  using C = Case<uint64_t>;
  const std::vector<C> cases = {
      {0x0000000000000000, Want::kBits, 0x7ff0000000000000, 18},
      {0x8000000000000000, Want::kBits, 0xfff0000000000000, 18},
      {0x7ff0000000000000, Want::kBits, 0x0000000000000000, 0},
      {0xfff0000000000000, Want::kBits, 0x8000000000000000, 0},
      {0x7ff8000000012345, Want::kBits, 0x7ff8000000012345, 0},
      {0xfff4000000054321, Want::kBits, 0xfffc000000054321, 0},
      {0x4020000000000000, Want::kBits, 0x3fe0000000000000, 0},  // 8 -> 0.5
      {0xbfc0000000000000, Want::kBits, 0xc000000000000000, 0},  // -0.125 -> -2
      {0x3ff0000000000000, Want::kBits, 0x3ff0000000000000, 0},
      {0x4000000000000000, Want::kBits, 0x3fe965fea53d6e3d, 0},
      {0x0000000000000001, Want::kBits, 0x5650000000000000, 0},  // 2^-1074 -> 2^358
      {0x7fefffffffffffff, Want::kAccurate, 0, 0},               // about 2^-341.33
      {0x800fffffffffffff, Want::kAccurate, 0, 0},
  };
  for (const auto& f : k64) runCases<double>(f, kBuilt, Ref::kInvCbrt, cases);
}

// Exponents 3n, 3n + 1, 3n + 2 give q = -n and remainders 0, 1, 2.
TEST(InvCbrt, PowersOfTwoOverEveryExponent) {
  for (const auto& f : k32) {
    for (int e = -149; e <= 127; ++e) {
      const float x = std::ldexp(1.0f, e);
      float y;
      kernelOf(f, kBuilt)(&x, &y, 1);
      const int n = e >= 0 ? e / 3 : -((-e + 2) / 3), rem = e - 3 * n;
      const float want = std::ldexp(rem == 0 ? 1.0f : rem == 1 ? f32(0x3f4b2ff5) : f32(0x3f214518), -n);
      EXPECT_EQ(y, want) << f.name << " 2^" << e;
    }
  }
  for (const auto& f : k64) {
    for (int e = -1074; e <= 1023; ++e) {
      const double x = std::ldexp(1.0, e);
      double y;
      kernelOf(f, kBuilt)(&x, &y, 1);
      const int n = e >= 0 ? e / 3 : -((-e + 2) / 3), rem = e - 3 * n;
      const double want =
          std::ldexp(rem == 0 ? 1.0 : rem == 1 ? f64(0x3fe965fea53d6e3d) : f64(0x3fe428a2f98d728b), -n);
      EXPECT_EQ(y, want) << f.name << " 2^" << e;
    }
  }
}

// Denormals-are-zero: a subnormal is a zero, so a pole of its sign.
TEST(InvCbrt, DenormalsAreZeroMakesSubnormalsPoles) {
  vt::FpStateScope scope;
  vt::setMxcsr(vt::kMxcsrDefault | 0x40);
  for (const auto& f : k32) {
    const float x[3] = {f32(0x00000001), f32(0x807fffff), 8.0f};
    float y[3];
    EXPECT_EQ(kernelOf(f, kBuilt)(x, y, 3), 18) << f.name;
    EXPECT_EQ(vt::bitsOf(y[0]), 0x7f800000u) << f.name;
    EXPECT_EQ(vt::bitsOf(y[1]), 0xff800000u) << f.name;
    EXPECT_EQ(y[2], 0.5f);
  }
  for (const auto& f : k64) {
    const double x[3] = {f64(0x000fffffffffffff), f64(0x8000000000000001), 8.0};
    double y[3];
    EXPECT_EQ(kernelOf(f, kBuilt)(x, y, 3), 18) << f.name;
    EXPECT_EQ(vt::bitsOf(y[0]), 0x7ff0000000000000u) << f.name;
    EXPECT_EQ(vt::bitsOf(y[1]), 0xfff0000000000000u) << f.name;
    EXPECT_EQ(y[2], 0.5);
  }
}

// Zeros at 5 and 20 (and in the tail at 32): the pole is the status, the zeros give infinities
// of their sign, everything else is computed normally.
TEST(InvCbrt, PolesInBlockAndTail) {
  for (const auto& f : k64) {
    std::vector<double> x(33, 8.0), y(33);
    x[5] = 0.0;
    x[20] = -0.0;
    x[32] = -0.0;
    x[31] = NAN;
    EXPECT_EQ(kernelOf(f, kBuilt)(x.data(), y.data(), 33), 18) << f.name;
    EXPECT_EQ(y[5], INFINITY);
    EXPECT_EQ(y[20], -INFINITY);
    EXPECT_EQ(y[32], -INFINITY);
    EXPECT_TRUE(std::isnan(y[31]));
    for (int i : {0, 4, 6, 19, 21, 30}) EXPECT_EQ(y[i], 0.5) << f.name << " " << i;
  }
  for (const auto& f : k32) {
    std::vector<float> x(33, 8.0f), y(33);
    x[5] = 0.0f;
    x[32] = -0.0f;
    EXPECT_EQ(kernelOf(f, kBuilt)(x.data(), y.data(), 33), 18) << f.name;
    EXPECT_EQ(y[5], INFINITY);
    EXPECT_EQ(y[32], -INFINITY);
    EXPECT_EQ(y[6], 0.5f);
    // The last event wins: a later ordinary element keeps the pole, no zero left gives 0.
    x[32] = 1.0f;
    EXPECT_EQ(kernelOf(f, kBuilt)(x.data(), y.data(), 33), 18) << f.name;
    x[5] = INFINITY;
    EXPECT_EQ(kernelOf(f, kBuilt)(x.data(), y.data(), 33), 0) << f.name;
  }
}

TEST(InvCbrt, InPlace) {
  std::vector<double> x = {8, 0, -1, 1e-310, NAN, -INFINITY, 1e308};
  std::vector<double> want(x.size());
  for (const auto& f : k64) {
    std::vector<double> y = x;
    const int st = kernelOf(f, kBuilt)(x.data(), want.data(), int(x.size()));
    EXPECT_EQ(kernelOf(f, kBuilt)(y.data(), y.data(), int(y.size())), st);
    for (size_t i = 0; i < x.size(); ++i) EXPECT_TRUE(vt::sameBits(y[i], want[i])) << f.name << i;
  }
}

// ---- accuracy -----------------------------------------------------------------------------------
TEST(InvCbrtAccuracy, Float) {
  const auto xs = inputs<float>(40000, true, {0x00800000, 0x3f800000, 0x3fffffff, 0x7f7fffff, 0x00000001}, 0x7f7fffff);
  accuracy<float>(k32, kBuilt, Ref::kInvCbrt, xs);
}
TEST(InvCbrtAccuracy, Double) {
  const auto xs = inputs<double>(40000, true,
                                 {0x0010000000000000, 0x3ff0000000000000, 0x3fffffffffffffff,
                                  0x7fefffffffffffff, 0x0000000000000001},
                                 0x7fefffffffffffff);
  accuracy<double>(k64, kBuilt, Ref::kInvCbrt, xs);
}

// The routines on their own are complete reciprocal cube roots: at most one ulp in
// round-to-nearest over every binade and seed interval, subnormals included; the directed
// modes are printed.
TEST(InvCbrtSpecial, AccurateEverywhere) {
  vt::Rng rng(99);
  std::vector<double> xs;
  for (int i = 0; i < 40000; ++i) xs.push_back(rng.anyDouble() * ((i & 1) ? -1 : 1));
  for (int j = 0; j < 96; ++j)  // the middles between seed nodes, where |d| is largest
    for (int e : {-1070, -3, 0, 3, 600})
      xs.push_back(std::ldexp(1.0 + (j % 32 + 0.5) / 32, j / 32 + e));
  for (const auto& mode : vt::kRoundingModes) {
    vt::FpStateScope scope;
    vt::setMxcsr(vt::kMxcsrDefault | mode.rc);
    double w64 = 0, w32 = 0, at = 0;
    for (double x : xs) {
      if (x == 0 || !std::isfinite(x)) continue;
      double y;
      EXPECT_EQ(vekvm::invCbrtSpecial_64f(&x, &y), 0);
      const double e = errorOf(x, y, Ref::kInvCbrt);
      if (e > w64) {
        w64 = e;
        at = x;
      }
      const float xf = float(x);
      if (xf != 0 && std::isfinite(xf)) {
        float yf;
        vekvm::invCbrtSpecial_32f(&xf, &yf);
        w32 = std::max(w32, errorOf(xf, yf, Ref::kInvCbrt));
      }
    }
    std::printf("invCbrtSpecial %-12s max 64f %.3f ulp (at %a), 32f %.3f ulp\n", mode.name, w64, at, w32);
    if (mode.mpfr == MPFR_RNDN) {
      EXPECT_LE(w64, 1.0);
      EXPECT_LE(w32, 1.0);
    }
  }
}

// The seed index is the nearest node in every caller mode: rounded down or up, an input just
// beside a node takes the neighbouring node, |d| doubles and the series is off by some 25 ulp
// (these inputs went to 25.0 and 25.8 ulp).
TEST(InvCbrtSpecial, SeedIndexIsNearestInDirectedModes) {
  const double xs[] = {-0x1.1ffbd87b04306p+20, -0x1.00029775bbeb7p-738, 0x1.1ffffffffffffp0,
                       0x1.0000000000001p+1, 0x1.f7fffffffffffp+2};
  for (const auto& mode : vt::kRoundingModes) {
    vt::FpStateScope scope;
    vt::setMxcsr(vt::kMxcsrDefault | mode.rc);
    for (double x : xs) {
      double y;
      vekvm::invCbrtSpecial_64f(&x, &y);
      EXPECT_LE(errorOf(x, y, Ref::kInvCbrt), 1.01) << mode.name << " " << vt::hexOf(x);
    }
  }
}

}  // namespace
