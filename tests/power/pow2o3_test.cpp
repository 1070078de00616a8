// Pow2o3 of real arrays: the tables, the special values out of the vector arithmetic (both
// zeros to +0, both infinities to +Inf, NaN payloads, denormals-are-zero), evenness bit for
// bit, the doubled-exponent boundaries, and the accuracy of every class against MPFR.
#include "power/pow2o3.h"

#include "cbrt_test_support.h"
#include "frame/built.h"

namespace {

using namespace cbrt_test;

CBRT_TEST_CLASSES(Pow2o3, pow2o3);

// For both precisions the checked gridHi rows agree with (2 / y)^(2/3) on an even grid of y over
// [1, 2], 16 steps for float and 8 for double. The middle row is y = 1.5, so (4/3)^(2/3) = 1.2114,
// and the last is exactly 1. The checked gridLo entries are below half an ulp of 1, the part that
// a rounded gridHi cannot hold.
TEST(Pow2o3Tables, TellingRows) {
  const auto& a = vekvm::pow2o3Tables_32f;
  EXPECT_EQ(vt::bitsOf(a.remHi[2]), 0x3fcb2ff5u);
  EXPECT_EQ(vt::bitsOf(a.gridHi[0]), 0x3fcb2ff5u);
  EXPECT_EQ(vt::bitsOf(a.gridHi[8]), 0x3f9b0f9bu);
  EXPECT_EQ(vt::bitsOf(a.gridLo[1]), 0xb3776cbbu);
  EXPECT_EQ(a.gridHi[16], 1.0f);
  const auto& b = vekvm::pow2o3Tables_64f;
  EXPECT_EQ(vt::bitsOf(b.gridHi[4]), 0x3ff361f35ca116ffull);
  EXPECT_EQ(vt::bitsOf(b.gridLo[7]), 0x3c9d97c09df3008full);
  EXPECT_EQ(b.gridHi[8], 1.0);
}

// The expected status is 0 in every row: zero is no pole here and a negative input no domain
// error. Squaring drops the sign of zeros, infinities and finite values, while a NaN keeps its
// sign and payload.
TEST(Pow2o3_32f, SpecialValuesAndExactCases) {
  using C = Case<uint32_t>;
  const std::vector<C> cases = {
      {0x00000000, Want::kBits, 0x00000000, 0},  // +0 -> +0
      {0x80000000, Want::kBits, 0x00000000, 0},  // -0 -> +0
      {0x7f800000, Want::kBits, 0x7f800000, 0},  // +Inf
      {0xff800000, Want::kBits, 0x7f800000, 0},  // -Inf -> +Inf
      {0x7fc12345, Want::kBits, 0x7fc12345, 0},
      {0xffa54321, Want::kBits, 0xffe54321, 0},  // signalling NaN, quietened, sign kept
      {0x41000000, Want::kBits, 0x40800000, 0},  // 8 -> 4
      {0xc1000000, Want::kBits, 0x40800000, 0},  // -8 -> 4
      {0x3e000000, Want::kBits, 0x3e800000, 0},  // 0.125 -> 0.25
      {0x3f800000, Want::kBits, 0x3f800000, 0},
      {0x40000000, Want::kBits, 0x3fcb2ff5, 0},  // 2^(2/3) correctly rounded
      {0x7f7fffff, Want::kAccurate, 0, 0},       // 2e = 254: q = 84, remainder 2; about 2^85.3
      {0x00000001, Want::kAccurate, 0, 0},       // 2e = -298: q = -100, remainder 2
      {0x807fffff, Want::kAccurate, 0, 0},
  };
  for (const auto& f : k32) runCases<float>(f, kBuilt, Ref::kPow2o3, cases);
}

TEST(Pow2o3_64f, SpecialValuesAndExactCases) {
  using C = Case<uint64_t>;
  // Powers of two whose exponent is a multiple of 3 have exact results, so they are compared by
  // bits: 2 * -1074 / 3 = -716 gives the exponent field 1023 - 716 = 0x133, and 2 * 1023 / 3 = 682
  // gives 0x6a9.
  const std::vector<C> cases = {
      {0x0000000000000000, Want::kBits, 0x0000000000000000, 0},
      {0x8000000000000000, Want::kBits, 0x0000000000000000, 0},
      {0x7ff0000000000000, Want::kBits, 0x7ff0000000000000, 0},
      {0xfff0000000000000, Want::kBits, 0x7ff0000000000000, 0},
      {0x7ff8000000012345, Want::kBits, 0x7ff8000000012345, 0},
      {0xfff4000000054321, Want::kBits, 0xfffc000000054321, 0},
      {0x4020000000000000, Want::kBits, 0x4010000000000000, 0},  // 8 -> 4
      {0xc020000000000000, Want::kBits, 0x4010000000000000, 0},  // -8 -> 4
      {0x3fc0000000000000, Want::kBits, 0x3fd0000000000000, 0},  // 0.125 -> 0.25
      {0x4000000000000000, Want::kBits, 0x3ff965fea53d6e3d, 0},
      {0x0000000000000001, Want::kBits, 0x1330000000000000, 0},  // 2^-1074 -> 2^-716
      {0x7fe0000000000000, Want::kBits, 0x6a90000000000000, 0},  // 2^1023 -> 2^682
      {0x7fefffffffffffff, Want::kAccurate, 0, 0},
  };
  for (const auto& f : k64) runCases<double>(f, kBuilt, Ref::kPow2o3, cases);
}

// Exponents e = 3n, 3n + 1, 3n + 2 give 2e with remainders 0, 2, 1, and Pow2o3(-x) = Pow2o3(x).
TEST(Pow2o3, PowersOfTwoAndEvenness) {
  for (const auto& f : k32) {
    for (int e = -149; e <= 127; ++e) {
      const float x[2] = {std::ldexp(1.0f, e), -std::ldexp(1.0f, e)};
      float y[2];
      kernelOf(f, kBuilt)(x, y, 2);
      // Integer division truncates toward zero, so the negative branch rounds down by hand to keep
      // rem in 0..2. For e = -1, 2e = -2 gives q = -1 and rem = 1, that is 2^(-2/3) = 2^(1/3) / 2.
      const int q = (2 * e) >= 0 ? 2 * e / 3 : -((-2 * e + 2) / 3), rem = 2 * e - 3 * q;
      // The constants are 2^(1/3) and 2^(2/3) rounded to float. q stays within -100..84, so ldexp
      // is exact and the comparison demands the correctly rounded result from every entry of k32.
      EXPECT_EQ(y[0], std::ldexp(rem == 0 ? 1.0f : rem == 1 ? f32(0x3fa14518) : f32(0x3fcb2ff5), q)) << e;
      EXPECT_TRUE(vt::sameBits(y[0], y[1])) << f.name << " " << e;
    }
  }
  vt::Rng rng(3);
  for (const auto& f : k64) {
    std::vector<double> x(64), y(64);
    // Each negated input sits 32 places after its original, so one call computes both halves of
    // the pair.
    for (int i = 0; i < 32; ++i) x[i] = rng.anyDouble(), x[i + 32] = -x[i];
    kernelOf(f, kBuilt)(x.data(), y.data(), 64);
    for (int i = 0; i < 32; ++i) EXPECT_TRUE(vt::sameBits(y[i], y[i + 32])) << f.name << vt::hexOf(x[i]);
  }
}

TEST(Pow2o3, DenormalsAreZero) {
  vt::FpStateScope scope;
  // 0x40 is the denormals-are-zero bit of MXCSR. Without it 2^-149 would give about 2^-99.3, a
  // normal float, so the zeros expected below depend on this mode.
  vt::setMxcsr(vt::kMxcsrDefault | 0x40);
  for (const auto& f : k32) {
    const float x[3] = {f32(0x00000001), f32(0x807fffff), 8.0f};
    float y[3];
    EXPECT_EQ(kernelOf(f, kBuilt)(x, y, 3), 0);
    EXPECT_EQ(vt::bitsOf(y[0]), 0u) << f.name;
    // Compared as bits because -0.0f == 0.0f would let a zero of the wrong sign pass.
    EXPECT_EQ(vt::bitsOf(y[1]), 0u) << f.name;
    EXPECT_EQ(y[2], 4.0f);
  }
  for (const auto& f : k64) {
    const double x[2] = {f64(0x000fffffffffffff), f64(0x8000000000000001)};
    double y[2];
    EXPECT_EQ(kernelOf(f, kBuilt)(x, y, 2), 0);
    EXPECT_EQ(vt::bitsOf(y[0]), 0u) << f.name;
    EXPECT_EQ(vt::bitsOf(y[1]), 0u) << f.name;
  }
}

TEST(Pow2o3Accuracy, Float) {
  // The listed patterns are the smallest normal, 1, the last float below 2, the largest finite
  // value and the smallest subnormal.
  const auto xs = inputs<float>(40000, true, {0x00800000, 0x3f800000, 0x3fffffff, 0x7f7fffff, 0x00000001}, 0x7f7fffff);
  accuracy<float>(k32, kBuilt, Ref::kPow2o3, xs);
}
TEST(Pow2o3Accuracy, Double) {
  const auto xs = inputs<double>(40000, true,
                                 {0x0010000000000000, 0x3ff0000000000000, 0x3fffffffffffffff,
                                  0x7fefffffffffffff, 0x0000000000000001},
                                 0x7fefffffffffffff);
  accuracy<double>(k64, kBuilt, Ref::kPow2o3, xs);
}

}  // namespace
