// Cbrt of real arrays: the tables, the special values that come out of the vector arithmetic
// (signed zeros, infinities, NaN payloads, subnormals, denormals-are-zero), the exponent and
// mantissa boundaries of the scheme, and the accuracy of every class against MPFR.
#include "power/cbrt.h"

#include "cbrt_test_support.h"
#include "frame/built.h"

namespace {

using namespace cbrt_test;

CBRT_TEST_CLASSES(Cbrt, cbrt);

// Telling rows: entry 0 of each grid is cbrt(2) (remainder entry 1), the last is exactly 1,
// and the padding is zero.
TEST(CbrtTables, TellingRows) {
  const auto& a = vekvm::cbrtTables_32f;
  EXPECT_EQ(vt::bitsOf(a.remHi[1]), 0x3fa14518u);
  EXPECT_EQ(vt::bitsOf(a.remLo[2]), 0x32a7adc8u);
  EXPECT_EQ(vt::bitsOf(a.gridHi[0]), vt::bitsOf(a.remHi[1]));
  EXPECT_EQ(vt::bitsOf(a.gridLo[0]), vt::bitsOf(a.remLo[1]));
  EXPECT_EQ(vt::bitsOf(a.gridHi[8]), 0x3f8ce1dau);
  EXPECT_EQ(vt::bitsOf(a.gridLo[7]), 0xb35c85b1u);
  EXPECT_EQ(a.gridHi[16], 1.0f);
  EXPECT_EQ(a.gridLo[16], 0.0f);
  EXPECT_EQ(a.gridHi[17], 0.0f);
  const auto& b = vekvm::cbrtTables_64f;
  EXPECT_EQ(vt::bitsOf(b.remHi[2]), 0x3ff965fea53d6e3dull);
  EXPECT_EQ(vt::bitsOf(b.remLo[1]), 0xbc7ddc22548ea41eull);
  EXPECT_EQ(vt::bitsOf(b.gridHi[4]), 0x3ff19c3b38e975a8ull);
  EXPECT_EQ(vt::bitsOf(b.gridLo[5]), 0xbc9e13c8505a4a7aull);
  EXPECT_EQ(b.gridHi[8], 1.0);
  EXPECT_EQ(b.gridLo[8], 0.0);
}

TEST(Cbrt32f, SpecialValuesAndExactCases) {
  using C = Case<uint32_t>;
  const std::vector<C> cases = {
      {0x00000000, Want::kBits, 0x00000000, 0},  // +0
      {0x80000000, Want::kBits, 0x80000000, 0},  // -0
      {0x7f800000, Want::kBits, 0x7f800000, 0},  // +Inf
      {0xff800000, Want::kBits, 0xff800000, 0},  // -Inf
      {0x7fc12345, Want::kBits, 0x7fc12345, 0},  // quiet NaN, bit for bit
      {0xffa54321, Want::kBits, 0xffe54321, 0},  // signalling NaN, quietened, sign kept
      {0x41000000, Want::kBits, 0x40000000, 0},  // 8 -> 2
      {0xbe000000, Want::kBits, 0xbf000000, 0},  // -0.125 -> -0.5
      {0x3f800000, Want::kBits, 0x3f800000, 0},  // 1
      {0x40000000, Want::kBits, 0x3fa14518, 0},  // 2 -> cbrt(2) correctly rounded
      {0xc0800000, Want::kBits, 0xbfcb2ff5, 0},  // -4 -> -2^(2/3)
      {0x00000001, Want::kAccurate, 0, 0},       // 2^-149: q = -50, remainder 1
      {0x00000001, Want::kBits, 0x26a14518, 0},  // 2^-49.67 = 2^-50 cbrt(2)
      {0x807fffff, Want::kAccurate, 0, 0},       // the largest subnormal, negative
      {0x7f7fffff, Want::kAccurate, 0, 0},       // FLT_MAX: q = 42, remainder 1
      {0x3f810000, Want::kAccurate, 0, 0},       // m just above 1: r = 1, k = 16
      {0x3fffffff, Want::kAccurate, 0, 0},       // m just below 2: r = 1/2, k = 0
      {0x4d000000, Want::kBits, 0x44000000, 0},  // 2^27 -> 2^9
  };
  for (const auto& f : k32) runCases<float>(f, kBuilt, Ref::kCbrt, cases);
}

TEST(Cbrt64f, SpecialValuesAndExactCases) {
  using C = Case<uint64_t>;
  const std::vector<C> cases = {
      {0x0000000000000000, Want::kBits, 0x0000000000000000, 0},
      {0x8000000000000000, Want::kBits, 0x8000000000000000, 0},
      {0x7ff0000000000000, Want::kBits, 0x7ff0000000000000, 0},
      {0xfff0000000000000, Want::kBits, 0xfff0000000000000, 0},
      {0x7ff8000000012345, Want::kBits, 0x7ff8000000012345, 0},
      {0xfff4000000054321, Want::kBits, 0xfffc000000054321, 0},
      {0x4020000000000000, Want::kBits, 0x4000000000000000, 0},  // 8 -> 2
      {0xbfc0000000000000, Want::kBits, 0xbfe0000000000000, 0},  // -0.125 -> -0.5
      {0x3ff0000000000000, Want::kBits, 0x3ff0000000000000, 0},
      {0x4000000000000000, Want::kBits, 0x3ff428a2f98d728b, 0},  // cbrt(2)
      {0x0000000000000001, Want::kBits, 0x2990000000000000, 0},  // 2^-1074 -> 2^-358
      {0x7fefffffffffffff, Want::kAccurate, 0, 0},               // q = 341, remainder 0
      {0x800fffffffffffff, Want::kAccurate, 0, 0},
      {0x3ff1000000000000, Want::kAccurate, 0, 0},               // r = 1, k = 8
      {0x3fffffffffffffff, Want::kAccurate, 0, 0},               // r = 1/2, k = 0
  };
  for (const auto& f : k64) runCases<double>(f, kBuilt, Ref::kCbrt, cases);
}

// Exponents 3n, 3n + 1 and 3n + 2 pick remainder entries 0, 1, 2: 2^e gives 2^(e/3) exactly
// when 3 divides e, else the correctly rounded cbrt(2) or cbrt(4) scaled, in every class.
TEST(Cbrt, PowersOfTwoOverEveryExponent) {
  for (const auto& f : k32) {
    for (int e = -149; e <= 127; ++e) {
      const float x = std::ldexp(1.0f, e), y = [&] { float r; kernelOf(f, kBuilt)(&x, &r, 1); return r; }();
      const int q = e >= 0 ? e / 3 : -((-e + 2) / 3), rem = e - 3 * q;
      const float want = std::ldexp(rem == 0 ? 1.0f : rem == 1 ? f32(0x3fa14518) : f32(0x3fcb2ff5), q);
      EXPECT_EQ(y, want) << f.name << " 2^" << e;
    }
  }
  for (const auto& f : k64) {
    for (int e = -1074; e <= 1023; ++e) {
      const double x = std::ldexp(1.0, e);
      double y;
      kernelOf(f, kBuilt)(&x, &y, 1);
      const int q = e >= 0 ? e / 3 : -((-e + 2) / 3), rem = e - 3 * q;
      const double want =
          std::ldexp(rem == 0 ? 1.0 : rem == 1 ? f64(0x3ff428a2f98d728b) : f64(0x3ff965fea53d6e3d), q);
      EXPECT_EQ(y, want) << f.name << " 2^" << e;
    }
  }
}

// Denormals-are-zero: a subnormal behaves as the zero of its sign.
TEST(Cbrt, DenormalsAreZero) {
  vt::FpStateScope scope;
  vt::setMxcsr(vt::kMxcsrDefault | 0x40);
  for (const auto& f : k32) {
    const float x[3] = {f32(0x00000001), f32(0x807fffff), 8.0f};
    float y[3];
    EXPECT_EQ(kernelOf(f, kBuilt)(x, y, 3), 0);
    EXPECT_EQ(vt::bitsOf(y[0]), 0u) << f.name;
    EXPECT_EQ(vt::bitsOf(y[1]), 0x80000000u) << f.name;
    EXPECT_EQ(y[2], 2.0f);
  }
  for (const auto& f : k64) {
    const double x[3] = {f64(0x000fffffffffffff), f64(0x8000000000000001), 8.0};
    double y[3];
    EXPECT_EQ(kernelOf(f, kBuilt)(x, y, 3), 0);
    EXPECT_EQ(vt::bitsOf(y[0]), 0u) << f.name;
    EXPECT_EQ(vt::bitsOf(y[1]), 0x8000000000000000u) << f.name;
    EXPECT_EQ(y[2], 2.0);
  }
}

// In place, and the result of an element does not depend on its position (block or tail).
TEST(Cbrt, InPlaceAndPositionIndependent) {
  vt::Rng rng(7);
  std::vector<double> x(33);
  for (double& v : x) v = rng.anyDouble();
  x[32] = x[3];
  for (const auto& f : k64) {
    std::vector<double> y = x;
    EXPECT_EQ(kernelOf(f, kBuilt)(y.data(), y.data(), 33), 0);
    EXPECT_TRUE(vt::sameBits(y[32], y[3])) << f.name;
    double one;
    kernelOf(f, kBuilt)(&x[7], &one, 1);
    EXPECT_TRUE(vt::sameBits(one, y[7])) << f.name;
  }
}

TEST(CbrtAccuracy, Float) {
  const auto xs = inputs<float>(40000, true, {0x00800000, 0x3f800000, 0x3fffffff, 0x7f7fffff, 0x00000001}, 0x7f7fffff);
  accuracy<float>(k32, kBuilt, Ref::kCbrt, xs);
}
TEST(CbrtAccuracy, Double) {
  const auto xs = inputs<double>(40000, true,
                                 {0x0010000000000000, 0x3ff0000000000000, 0x3fffffffffffffff,
                                  0x7fefffffffffffff, 0x0000000000000001},
                                 0x7fefffffffffffff);
  accuracy<double>(k64, kBuilt, Ref::kCbrt, xs);
}

}  // namespace
