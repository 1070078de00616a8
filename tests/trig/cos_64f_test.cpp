// Real cosine of 64f arrays: values of every class at the fast-path bounds, for tiny and huge
// arguments, the unfused scalar routine of A26, the domain rule for infinities, NaN payloads,
// evenness, and accuracy against MPFR over the whole range.
#include "trig/cos_64f.h"

#include "explog/sincos_scalar.h"
#include "frame/built.h"
#include "trig/trig64_testing.h"
#include "trig/trig_special_64f.h"

namespace {

using vt::bitsOf;

et::Kernel<double>* const* kernels() {
  static et::Kernel<double>* ks[3] = {
      et::resolve(VEKVM_BUILT_Cos_64f, "veksCos_64f_A50", vekvm::cosKernel_64f_A50),
      et::resolve(VEKVM_BUILT_Cos_64f, "veksCos_64f_A53", vekvm::cosKernel_64f_A53),
      et::resolve(VEKVM_BUILT_Cos_64f, "veksCos_64f_A26", vekvm::cosKernel_64f_A26)};
  return ks;
}

constexpr uint64_t kOne = 0x3ff0000000000000;

TEST(Cos64f, KnownValues) {
  t64::checkCases(kernels(), {
      {0x0000000000000000, {kOne, kOne, kOne}},
      {0x8000000000000000, {kOne, kOne, kOne}},
      {0x0000000000000001, {kOne, kOne, kOne}},
      {0x01a56e1fc2f8f359 /* 1e-300 */, {kOne, kOne, kOne}},
      {0x3e3fffffffffffff, {kOne, kOne, 0x3fefffffffffffdb}},  // just below 2^-27
      {0x3e40000000000000, {0x3fefffffffffffff, kOne, 0x3fefffffffffffdb}},
      {0x3ff0000000000000, {0x3fe14a280fb5068b, 0x3fe14a280fb5068c, 0x3fe14a281136211b}},
      {0x3ff921fb54442d18, {0x3c91a62633145c07, 0x3c91a62633145c07, 0x3c91a62633145c06}},
      {0x400921fb54442d18, {0xbff0000000000000, 0xbff0000000000000, 0xbfeffffffffffff0}},
      {0x4170000000000000, {0x3fe40ad67f3f0c9a, 0x3fe40ad67f3f0c9a, 0x3fe40ad67f3f0c9a}},
      {0x4480f0cf064dd592 /* 1e22 */, {0x3fe0be2cef01c8f4, 0x3fe0be2cef01c8f4, 0x3fe0be2cef01c8f4}},
      {0x7fefffffffffffff, {0xbfefffe62ecfab75, 0xbfefffe62ecfab75, 0xbfefffe62ecfab75}},
      {0xffefffffffffffff, {0xbfefffe62ecfab75, 0xbfefffe62ecfab75, 0xbfefffe62ecfab75}},
  });
}

// The A26 bound: 8388609.570796328 stays on the fast path, the next double goes to the scalar
// routine and gets the A53 value; the A50 bound: both sides of 26353586.125051912 are accurate.
TEST(Cos64f, FastPathBounds) {
  double y;
  et::callAt<double>(kernels()[t64::A26], vt::f64(0x416000003243f6a9ull), y);
  EXPECT_NEAR(y, -0.432248204423849, 1e-15);
  double y53;
  et::callAt<double>(kernels()[t64::A26], vt::f64(0x416000003243f6aaull), y);
  et::callAt<double>(kernels()[t64::A53], vt::f64(0x416000003243f6aaull), y53);
  EXPECT_EQ(y, -0.43224819979212487);
  EXPECT_EQ(bitsOf(y), bitsOf(y53));
  for (uint64_t b : {0x417921fb2200366full, 0x417921fb22003670ull}) {
    et::callAt<double>(kernels()[t64::A50], vt::f64(b), y);
    EXPECT_NEAR(y, std::cos(vt::f64(b)), 4e-16) << vt::hexOf(vt::f64(b));
  }
}

// The A26 routine runs the scalar steps without fused operations: next to a rounding boundary
// its last bit differs from the scalar routine's.
TEST(Cos64f, UnfusedScalarRoutine) {
  const double x = 418571440.3620474;
  double c, s, sc;
  EXPECT_EQ(vekvm::cosSpecial_64f_A26(&x, &c), 0);
  vekvm::sinCosValue_64f(x, &s, &sc);
  EXPECT_EQ(c, 0.12978472217782386);
  EXPECT_EQ(sc, 0.12978472217782389);
  const double inf = -INFINITY;
  EXPECT_EQ(vekvm::cosSpecial_64f_A26(&inf, &c), StatusDomain);
  EXPECT_EQ(bitsOf(c), 0xfff8000000000000u);
  EXPECT_EQ(vekvm::sinSpecial_64f_A26(&inf, &c), StatusDomain);
  EXPECT_EQ(bitsOf(c), 0xfff8000000000000u);
  // away from boundaries both scalar forms agree with MPFR-grade values
  vt::Rng rng(11);
  for (int i = 0; i < 2000; ++i) {
    const double v = vt::f64((rng.next() & 0x3fffffffffffffffull) | 0x4170000000000000ull);
    if (!std::isfinite(v)) continue;
    double a, b;
    vekvm::sinSpecial_64f_A26(&v, &a);
    vekvm::sinCosValue_64f(v, &s, &sc);
    ASSERT_LE(std::fabs(a - s), 0x1p-52) << v;
    vekvm::cosSpecial_64f_A26(&v, &b);
    ASSERT_LE(std::fabs(b - sc), 0x1p-52) << v;
  }
}

TEST(Cos64f, InfinitiesAndNaNs) { t64::checkSpecials(kernels(), [](double x) { return std::cos(x); }); }

// cos(-x) = cos(x) bit for bit in round-to-nearest (the A53 reduction works on the signed
// argument, so a directed mode may round the two differently), and cos(+-0) = 1 in every mode.
TEST(Cos64f, EvenInEveryMode) {
  const auto xs = t64::inputs(1000);
  std::vector<double> neg(xs.size()), y(xs.size()), yn(xs.size());
  for (size_t i = 0; i < xs.size(); ++i) neg[i] = -xs[i];
  for (const auto& mode : vt::kRoundingModes)
    for (int s : {t64::A50, t64::A53, t64::A26}) {
      vt::FpStateScope scope;
      vt::setMxcsr(vt::kMxcsrDefault | mode.rc);
      kernels()[s](xs.data(), y.data(), int(xs.size()));
      kernels()[s](neg.data(), yn.data(), int(xs.size()));
      for (size_t i = 0; mode.mpfr == MPFR_RNDN && i < xs.size(); ++i)
        ASSERT_EQ(bitsOf(y[i]), bitsOf(yn[i])) << s << " " << mode.name << " " << xs[i];
      for (double z : {0.0, -0.0}) {
        double c;
        et::callAt<double>(kernels()[s], z, c, 1, 9);
        EXPECT_EQ(bitsOf(c), kOne) << s << " " << mode.name;
      }
    }
}

TEST(Cos64fAccuracy, WholeRange) {
  const auto xs = t64::inputs(et::samples(20000));
  const char* names[3] = {"veksCos_64f_A50", "veksCos_64f_A53", "veksCos_64f_A26"};
  for (int s : {t64::A50, t64::A53, t64::A26})
    t64::accuracy(names[s], kernels()[s], mpfr_cos, t64::kBound[s], xs);
}

}  // namespace
