// The ULP meter that every accuracy test relies on.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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

}  // namespace
