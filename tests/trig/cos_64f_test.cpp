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

// cos(+-0) = 1 exactly in A53, and whole blocks of zeros (16 elements) leave inexact clear in
// every mode; the elements of a tail, whose unused lanes compute on their own, may raise it.
TEST(Cos64f, A53BlocksOfZerosAreExact) {
  for (uint32_t m : {0x0000u, 0x2000u, 0x4000u, 0x6000u, 0x8040u}) {
    for (int len : {16, 32, 48}) {
      std::vector<double> x(len), y(len);
      for (int i = 0; i < len; ++i) x[i] = i & 1 ? -0.0 : 0.0;
      uint32_t after;
      {
        vt::FpStateScope scope;
        vt::setMxcsr(vt::kMxcsrDefault | m);
        EXPECT_EQ(kernels()[t64::A53](x.data(), y.data(), len), 0);
        after = vt::getMxcsr();
      }
      EXPECT_EQ(after, vt::kMxcsrDefault | m) << "len " << len << " mode " << m;
      for (int i = 0; i < len; ++i) EXPECT_EQ(y[i], 1.0);
    }
  }
}

// Whole arrays whose vectors of 8 hold every mix of fast-range and flagged lanes (from one
// flagged lane to all, at every position): each element is the element computed alone, bit for
// bit, in every mode, under FTZ/DAZ, and whether or not inexact is raised when the call begins.
TEST(Cos64f, MixedBlocksAreTheElementsAlone) {
  vt::Rng rng(0xc0b1);
  std::vector<double> xs;
  for (int v = 0; v < 400; ++v) {
    const int kind = int(rng.next() % 4);
    const uint64_t flagged = kind == 0 ? 0 : kind == 1 ? 0xff : kind == 2 ? 1ull << (rng.next() % 8) : rng.next();
    for (int l = 0; l < 8; ++l) {
      const uint64_t r = rng.next() % 8;
      double x;
      if ((flagged >> l) & 1) {
        x = r < 3 ? rng.uniform(0x1p23 + 2, 0x1p24) : r < 6 ? rng.uniform(0x1p24, 0x1p31)
          : r == 6 ? vt::f64(rng.next() & 0x7fefffffffffffffull) : (rng.next() & 1 ? INFINITY : NAN);
      } else {
        x = r < 5 ? rng.uniform(0, 0x1p23) : r == 5 ? 0.0 : r == 6 ? vt::f64(rng.next() & 0xfffffffffffffull) : 0x1p23;
      }
      xs.push_back(rng.next() & 1 ? -x : x);
    }
  }
  xs.resize(xs.size() - 3);  // and a tail
  const int n = int(xs.size());
  for (int k : {t64::A50, t64::A53, t64::A26}) {
    for (uint32_t m : {0x0000u, 0x2000u, 0x4000u, 0x6000u, 0x8040u, 0x0020u}) {
      vt::FpStateScope scope;
      std::vector<double> y(n);
      vt::setMxcsr(vt::kMxcsrDefault | m);
      const int st = kernels()[k](xs.data(), y.data(), n);
      int expected = 0;
      for (int i = 0; i < n; ++i) {
        double y1;
        vt::setMxcsr(vt::kMxcsrDefault | m);
        const int st1 = kernels()[k](&xs[i], &y1, 1);
        if (st1 != 0) expected = st1;
        ASSERT_EQ(bitsOf(y[i]), bitsOf(y1)) << "class " << k << " x " << vt::hexOf(xs[i]) << " at " << i << " mode " << m;
      }
      EXPECT_EQ(st, expected) << "class " << k << " mode " << m;
    }
  }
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
