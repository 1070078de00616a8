// Real inverse hyperbolic cosine: the special values of every class (1, the domain below 1,
// +Inf, NaN), the status across an array, the neighbours of 1 and of the near-1 bounds, and
// accuracy against MPFR.
#include "hyperbolic/acosh.h"

#include "frame/built.h"
#include "invhyp_testing.h"

namespace {

using vt::f32;
using vt::f64;

const char* kNames32[3] = {"veksAcosh_32f_A21", "veksAcosh_32f_A24", "veksAcosh_32f_A11"};
const char* kNames64[3] = {"veksAcosh_64f_A50", "veksAcosh_64f_A53", "veksAcosh_64f_A26"};
const double kBound32[3] = {8, 1, 8192}, kBound64[3] = {8, 1, 134217728.0};

et::Kernel<float>* k32(int s) {
  static et::Kernel<float>* internal[3] = {vekvm::acoshKernel_32f_A21, vekvm::acoshKernel_32f_A24,
                                           vekvm::acoshKernel_32f_A11};
  return et::resolve(VEKVM_BUILT_Acosh_32f, kNames32[s], internal[s]);
}
et::Kernel<double>* k64(int s) {
  static et::Kernel<double>* internal[3] = {vekvm::acoshKernel_64f_A50, vekvm::acoshKernel_64f_A53,
                                            vekvm::acoshKernel_64f_A26};
  return et::resolve(VEKVM_BUILT_Acosh_64f, kNames64[s], internal[s]);
}

constexpr uint32_t kNan32 = 0xffc00000;
constexpr uint64_t kNan64 = 0xfff8000000000000;

TEST(Acosh, SpecialValues) {
  // {x, acosh x, status}: 1 -> +0; every x below 1 (and -Inf) the default NaN with 19.
  const uint32_t c32[][3] = {{0x3f800000, 0, 0},          {0x3f7fffff, kNan32, 19}, {0, kNan32, 19},
                             {0x80000000, kNan32, 19},    {0xbf800000, kNan32, 19}, {0xff800000, kNan32, 19},
                             {0x00000001, kNan32, 19},    {0x7f800000, 0x7f800000, 0},
                             {0x7fa00001, 0x7fe00001, 0}, {0xffc12345, 0xffc12345, 0}};
  const uint64_t c64[][3] = {{0x3ff0000000000000, 0, 0},
                             {0x3fefffffffffffff, kNan64, 19},
                             {0, kNan64, 19},
                             {0x8000000000000000, kNan64, 19},
                             {0xbff0000000000000, kNan64, 19},
                             {0xfff0000000000000, kNan64, 19},
                             {0x0000000000000001, kNan64, 19},
                             {0x7ff0000000000000, 0x7ff0000000000000, 0},
                             {0x7ff0000000000001, 0x7ff8000000000001, 0},
                             {0xfff8000000012345, 0xfff8000000012345, 0}};
  for (int s = 0; s < 3; ++s) {
    for (auto& c : c32) ih::expectAt<float, uint32_t>(k32(s), kNames32[s], c[0], c[1], int(c[2]));
    for (auto& c : c64) ih::expectAt<double, uint64_t>(k64(s), kNames64[s], c[0], c[1], int(c[2]));
  }
}

// The last element with a status wins; a NaN after it does not clear it.
TEST(Acosh, StatusAcrossArray) {
  for (int s = 0; s < 3; ++s) {
    const float xf[3] = {0.5f, 2.0f, NAN};
    float yf[3];
    EXPECT_EQ(k32(s)(xf, yf, 3), 19) << kNames32[s];
    EXPECT_EQ(vt::bitsOf(yf[0]), kNan32);
    EXPECT_NEAR(yf[1], 1.3169579f, 2e-3);
    EXPECT_TRUE(std::isnan(yf[2]));
    std::vector<double> xd(40, 3.0), yd(40);
    xd[3] = 0.5;
    xd[39] = NAN;
    EXPECT_EQ(k64(s)(xd.data(), yd.data(), 40), 19) << kNames64[s];
    EXPECT_EQ(vt::bitsOf(yd[3]), kNan64);
  }
}

// Blocks with and without elements outside the domain, infinities and NaNs among ordinary
// elements: each element as alone.
TEST(Acosh, ArraysAsElements) {
  const auto xf = ih::inputs<float>(5, 2000, 1.0f, f32(0x7f7fffff), false, {1.0001221f, 0x1p63f}, 20);
  const auto xd = ih::inputs<double>(6, 2000, 1.0, f64(0x7fefffffffffffff), false,
                                     {1 + 0x1p-12, 1 + 0x1p-17, 0x1p511}, 20);
  const std::vector<float> sf = {INFINITY, -INFINITY, NAN, f32(0x7fa00001), 0.5f, -0.0f, 1.0f};
  const std::vector<double> sd = {INFINITY, -INFINITY, NAN, f64(0x7ff4000000000001), 0.5, -0.0, 1.0};
  for (int s = 0; s < 3; ++s) {
    ih::expectArraysAsElements<float>(k32(s), kNames32[s], xf, sf);
    ih::expectArraysAsElements<double>(k64(s), kNames64[s], xd, sd);
  }
}

// The next number above 1 takes the series; the largest numbers give ln(2x), status 0.
TEST(Acosh, EdgesOfTheRange) {
  mpfr_t mx, my;
  mpfr_init2(mx, 64);
  mpfr_init2(my, 160);
  for (int s = 0; s < 3; ++s) {
    for (float x : {f32(0x3f800001), f32(0x7f7fffff), 0x1p63f, 0x1.fffffep62f}) {
      float y;
      EXPECT_EQ(et::callAt<float>(k32(s), x, y, 3, 7), 0);
      mpfr_set_flt(mx, x, MPFR_RNDN);
      mpfr_acosh(my, mx, MPFR_RNDN);
      EXPECT_LE(vt::ulpError(y, my), kBound32[s]) << kNames32[s] << " " << x;
    }
    for (double x : {f64(0x3ff0000000000001), f64(0x7fefffffffffffff), 0x1p511, 0x1.fffffffffffffp510}) {
      double y;
      EXPECT_EQ(et::callAt<double>(k64(s), x, y, 3, 7), 0);
      mpfr_set_d(mx, x, MPFR_RNDN);
      mpfr_acosh(my, mx, MPFR_RNDN);
      EXPECT_LE(vt::ulpError(y, my), kBound64[s]) << kNames64[s] << " " << x;
    }
  }
  mpfr_clear(mx);
  mpfr_clear(my);
}

// ---- accuracy -----------------------------------------------------------------------------------
TEST(AcoshAccuracy, Float) {
  // Dense next to 1, around the near-1 bound (x^2 - 1 = 2^-12), 2 and 2^63.
  const auto xs = ih::inputs<float>(0x31, et::samples(12000), 1.0f, f32(0x7f7fffff), false,
                                    {1.0f, 1.00012206f, 2.0f, 0x1p63f, 1.5f}, 800);
  const auto mid = ih::inputs<float>(0x32, et::samples(8000), 1.0f, 4.0f, false, {}, 0);
  for (int s = 0; s < 3; ++s) {
    ih::accuracy<float>(kNames32[s], k32(s), mpfr_acosh, xs, kBound32[s]);
    ih::accuracy<float>(kNames32[s], k32(s), mpfr_acosh, mid, kBound32[s]);
  }
}

TEST(AcoshAccuracy, Double) {
  // Dense next to 1, around the near-1 bounds (x^2 - 1 = 2^-16 and 2^-11), 2 and 2^511.
  const auto xs = ih::inputs<double>(0x41, et::samples(12000), 1.0, f64(0x7fefffffffffffff), false,
                                     {1.0, std::sqrt(1 + 0x1p-16), std::sqrt(1 + 0x1p-11), 2.0, 0x1p511}, 600);
  const auto mid = ih::inputs<double>(0x42, et::samples(8000), 1.0, 4.0, false, {}, 0);
  for (int s = 0; s < 3; ++s) {
    ih::accuracy<double>(kNames64[s], k64(s), mpfr_acosh, xs, kBound64[s]);
    ih::accuracy<double>(kNames64[s], k64(s), mpfr_acosh, mid, kBound64[s]);
  }
}

}  // namespace
