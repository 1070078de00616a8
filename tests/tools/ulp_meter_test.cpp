// The ULP meter that every accuracy test relies on, and the accuracy report's meter beside it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "../../tools/accuracy/ulp.h"
#include "vekvm_test.h"

namespace {

struct Exact {
  mpfr_t v;
  explicit Exact(double x) { mpfr_init2(v, 200); mpfr_set_d(v, x, MPFR_RNDN); }
  ~Exact() { mpfr_clear(v); }
};

TEST(UlpMeter, UnitsOfTheLastPlace) {
  Exact one(1.0);
  EXPECT_EQ(vt::ulpError(std::nextafter(1.0f, 2.0f), one.v), 1.0);
  EXPECT_EQ(vt::ulpError(std::nextafter(1.0, 2.0), one.v), 1.0);
  // Below 1 the spacing halves: the float just below 1 is half an ulp of 1 away.
  EXPECT_EQ(vt::ulpError(std::nextafter(1.0f, 0.0f), one.v), 0.5);
  Exact third(1.0 / 3.0);
  mpfr_t t;
  mpfr_init2(t, 200);
  mpfr_set_ui(t, 1, MPFR_RNDN);
  mpfr_div_ui(t, t, 3, MPFR_RNDN);
  const double e = vt::ulpError(float(1.0 / 3.0), t);
  EXPECT_GT(e, 0.0);
  EXPECT_LE(e, 0.5);
  mpfr_clear(t);
}

TEST(UlpMeter, SubnormalsInfinitiesAndNans) {
  Exact tiny(std::numeric_limits<float>::denorm_min());
  EXPECT_EQ(vt::ulpError(0.0f, tiny.v), 1.0);
  Exact inf(INFINITY);
  EXPECT_EQ(vt::ulpError(INFINITY, inf.v), 0.0);
  EXPECT_TRUE(std::isinf(vt::ulpError(-INFINITY, inf.v)));
  EXPECT_TRUE(std::isinf(vt::ulpError(1e30f, inf.v)));
  Exact nan(NAN);
  EXPECT_EQ(vt::ulpError(NAN, nan.v), 0.0);
  EXPECT_TRUE(std::isinf(vt::ulpError(1.0, nan.v)));
  Exact one(1.0);
  EXPECT_TRUE(std::isinf(vt::ulpError(NAN, one.v)));
  // Beyond the largest float: infinity is exact, the largest finite value one step away, and
  // anything smaller is far off.
  Exact huge(1e39);
  EXPECT_EQ(vt::ulpError(INFINITY, huge.v), 0.0);
  EXPECT_EQ(vt::ulpError(std::numeric_limits<float>::max(), huge.v), 1.0);
  EXPECT_GE(vt::ulpError(std::nextafter(std::numeric_limits<float>::max(), 0.0f), huge.v), 2.0);
  EXPECT_GE(vt::ulpError(0x1p127f, huge.v), 1e6);
  // Between the largest float and 2^128: nearest gives infinity (0.75 ulp off), the largest
  // finite value is 0.25 ulp off.
  Exact between(0x1p128 - 0x1p102);
  EXPECT_EQ(vt::ulpError(INFINITY, between.v), 0.25);
  EXPECT_EQ(vt::ulpError(std::numeric_limits<float>::max(), between.v), 0.75);
}

// The report's meter (the exact value as (hi + lo) 2^e, measured in doubles) gives the tests'
// meter's figure (measured in MPFR), also where the exact value lies far below the smallest
// subnormal: the upward rounding of such a value is the smallest subnormal, one ulp off, not a
// wrong special result.
TEST(UlpMeter, TheReportsMeterAgrees) {
  struct Case {
    const char* ref;  // the exact value, as MPFR reads it
    double got;
    bool single;
  };
  const Case cases[] = {
      {"1", 0x1.000002p0, true},           {"1", 0x1.0000000000001p0, false},
      {"0.333333333333333333333333", double(1.0f / 3.0f), true},
      {"-0.333333333333333333333333333333333", -1.0 / 3.0, false},
      {"0x1p-149", 0.0, true},             {"0x1.8p-150", 0x1p-149, true},
      {"0x1p-1000", 0x1p-149, true},       {"0x1p-14000", 0x1p-149, true},
      {"0x1p-14000", 0.0, true},           {"-0x1p-900000000", -0x1p-149, true},
      {"0x1p-1100", 0x1p-1074, false},     {"0x1p-3000", 0x1p-1074, false},
      {"0x1.3p-2100", 0x1p-1074, false},   {"0x1p-3000", 0.0, false},
      {"0x1p-1030", 0x1p-1030, false},     {"0x1p-1030", 0x1.0000000000004p-1030, false},
      {"1e39", INFINITY, true},            {"1e39", 3.4028234663852886e38, true},
      {"2", INFINITY, false},              {"2", NAN, true},
  };
  for (const Case& c : cases) {
    mpfr_t r;
    mpfr_init2(r, 200);
    mpfr_set_str(r, c.ref, 0, MPFR_RNDN);
    const double want = c.single ? vt::ulpError(float(c.got), r) : vt::ulpError(c.got, r);
    const double got = vka::ulpErr(c.got, vka::toRefVal(r), c.single ? vka::kF32 : vka::kF64);
    mpfr_clear(r);
    if (std::isinf(want)) {
      EXPECT_TRUE(std::isinf(got)) << c.ref << " " << c.got;
    } else {
      EXPECT_NEAR(got, want, 1e-9 * (1 + want)) << c.ref << " " << c.got;
    }
  }
}

}  // namespace
