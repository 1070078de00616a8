// Real hyperbolic cosine: both sides of every range test and of the overflow thresholds,
// cosh(0) = 1, the lower bound 1 of the exponential classes, even symmetry, NaN payloads,
// statuses across an array, and accuracy against MPFR.
#include "hyperbolic/cosh.h"

#include <cmath>

#include "frame/built.h"
#include "sinhcosh_testing.h"

namespace {

using vt::f32;
using vt::f64;
using ht::Want;

et::Kernel<float>* k32(int slot) {
  static const char* names[3] = {"veksCosh_32f_A21", "veksCosh_32f_A24", "veksCosh_32f_A11"};
  static et::Kernel<float>* internal[3] = {vekvm::coshKernel_32f_A21, vekvm::coshKernel_32f_A24,
                                           vekvm::coshKernel_32f_A11};
  return et::resolve(VEKVM_BUILT_Cosh_32f, names[slot], internal[slot]);
}
et::Kernel<double>* k64(int slot) {
  static const char* names[3] = {"veksCosh_64f_A50", "veksCosh_64f_A53", "veksCosh_64f_A26"};
  static et::Kernel<double>* internal[3] = {vekvm::coshKernel_64f_A50, vekvm::coshKernel_64f_A53,
                                            vekvm::coshKernel_64f_A26};
  return et::resolve(VEKVM_BUILT_Cosh_64f, names[slot], internal[slot]);
}
enum { A21, A24, A11 };
enum { A50, A53, A26 };
const char* kNames32[3] = {"veksCosh_32f_A21", "veksCosh_32f_A24", "veksCosh_32f_A11"};
const char* kNames64[3] = {"veksCosh_64f_A50", "veksCosh_64f_A53", "veksCosh_64f_A26"};
const double kBound32[3] = {8, 1, 8192};
const double kBound64[3] = {8, 1, 134217728.0};

constexpr uint32_t kOne32 = 0x3f800000, kInf32 = 0x7f800000;
constexpr uint64_t kOne64 = 0x3ff0000000000000, kInf64 = 0x7ff0000000000000;

TEST(Cosh32f, EdgeCases) {
  using C = ht::Case<uint32_t>;
  const std::vector<C> cases = {
      {0x7f800000, Want::kBits, kInf32, 0},      // +Inf
      {0xff800000, Want::kBits, kInf32, 0},      // -Inf -> +Inf
      {0x7fa12345, Want::kBits, 0x7fe12345, 0},  // signalling NaN comes back quiet, payload kept
      {0xffc54321, Want::kBits, 0xffc54321, 0},
      {0x42aeac4d, Want::kAccurate, 0, 0},       // 87.33652496337891: last on the vector path
      {0x42aeac4e, Want::kAccurate, 0, 0},       // 87.33653259277344: the routine
      {0xc2aeac4e, Want::kAccurate, 0, 0},
      {0x42b2d4fc, Want::kAccurate, 0, 0},       // 89.41598510742188: just below FLT_MAX
      {0xc2b2d4fc, Want::kAccurate, 0, 0},
      {0x42b2d4fd, Want::kBits, kInf32, 12},     // 89.4159927368164: first overflow
      {0xc2b2d4fd, Want::kBits, kInf32, 12},
      {0xff7fffff, Want::kBits, kInf32, 12},
  };
  for (int s : {A21, A24, A11}) ht::runCases<float>(k32(s), kNames32[s], cases, mpfr_cosh, kBound32[s]);
}

TEST(Cosh64f, EdgeCases) {
  using C = ht::Case<uint64_t>;
  const std::vector<C> cases = {
      {0x0000000000000000, Want::kBits, kOne64, 0},
      {0x8000000000000000, Want::kBits, kOne64, 0},
      {0x3e40000000000000, Want::kBits, kOne64, 0},  // 2^-27
      {0x7ff0000000000000, Want::kBits, kInf64, 0},
      {0xfff0000000000000, Want::kBits, kInf64, 0},
      {0x7ff4000000000123, Want::kBits, 0x7ffc000000000123, 0},
      {0xfff8000000054321, Want::kBits, 0xfff8000000054321, 0},
      {0x40861d99ffffffff, Want::kAccurate, 0, 0},  // 707.7001953124999: vector path
      {0x40861d9a00000000, Want::kAccurate, 0, 0},  // 707.7001953125: the routine
      {0x408633ce8fb9f87d, Want::kAccurate, 0, 0},  // just below DBL_MAX
      {0xc08633ce8fb9f87d, Want::kAccurate, 0, 0},
      {0x408633ce8fb9f87e, Want::kBits, kInf64, 12},  // 710.475860073944: first overflow
      {0xc08633ce8fb9f87e, Want::kBits, kInf64, 12},
      {0xffefffffffffffff, Want::kBits, kInf64, 12},
  };
  for (int s : {A50, A53, A26}) ht::runCases<double>(k64(s), kNames64[s], cases, mpfr_cosh, kBound64[s]);
}

// cosh(+-0) and every small enough x give exactly 1 in the table classes; the exponential
// classes never go below 1.
TEST(Cosh, OneAtZeroAndNeverBelow) {
  for (uint32_t b : {0x00000000u, 0x80000000u, 0x00000001u, 0x32000000u, 0xb2000000u}) {
    float y;
    et::callAt<float>(k32(A24), f32(b), y, 35, 40);
    EXPECT_EQ(vt::bitsOf(y), kOne32) << vt::hexOf(f32(b));
  }
  vt::Rng rng(5);
  for (int s : {A21, A11}) {
    std::vector<float> xs, ys(4000);
    for (int i = 0; i < 4000; ++i) xs.push_back(float(rng.uniform(-1, 1) * std::ldexp(1.0, -int(rng.next() % 30))));
    xs[0] = 0.0f;
    xs[1] = -0.0f;
    k32(s)(xs.data(), ys.data(), int(xs.size()));
    for (size_t i = 0; i < xs.size(); ++i) ASSERT_GE(ys[i], 1.0f) << kNames32[s] << " " << xs[i];
  }
}

// cosh(-x) has the bits of cosh(x) in every class and mode, on the special path as well; the
// exact values in every mode.
TEST(Cosh, EvenAndExactInEveryMode) {
  vt::Rng rng(12);
  std::vector<float> xf;
  std::vector<double> xd;
  for (int i = 0; i < 2000; ++i) {
    xf.push_back(float(rng.uniform(0, 95)));
    xd.push_back(rng.uniform(0, 715));
  }
  const uint32_t in32[] = {0x7f800000, 0xff800000, 0x7fa12345, 0xffc54321};
  const uint32_t out32[] = {0x7f800000, 0x7f800000, 0x7fe12345, 0xffc54321};
  const uint64_t in64[] = {0, 0x8000000000000000, 0x7ff0000000000000, 0xfff0000000000000,
                           0x7ff4000000000123, 0xfff8000000054321};
  const uint64_t out64[] = {kOne64, kOne64, kInf64, kInf64, 0x7ffc000000000123, 0xfff8000000054321};
  for (const auto& mode : vt::kRoundingModes) {
    vt::FpStateScope scope;
    vt::setMxcsr(vt::kMxcsrDefault | mode.rc);
    for (int s = 0; s < 3; ++s) {
      std::vector<float> nf(xf.size()), yp(xf.size()), yn(xf.size());
      for (size_t i = 0; i < xf.size(); ++i) nf[i] = -xf[i];
      k32(s)(xf.data(), yp.data(), int(xf.size()));
      k32(s)(nf.data(), yn.data(), int(xf.size()));
      for (size_t i = 0; i < xf.size(); ++i)
        ASSERT_EQ(vt::bitsOf(yn[i]), vt::bitsOf(yp[i])) << mode.name << " " << xf[i];
      std::vector<double> nd(xd.size()), zp(xd.size()), zn(xd.size());
      for (size_t i = 0; i < xd.size(); ++i) nd[i] = -xd[i];
      k64(s)(xd.data(), zp.data(), int(xd.size()));
      k64(s)(nd.data(), zn.data(), int(xd.size()));
      for (size_t i = 0; i < xd.size(); ++i)
        ASSERT_EQ(vt::bitsOf(zn[i]), vt::bitsOf(zp[i])) << mode.name << " " << xd[i];
      for (int i = 0; i < 4; ++i) {
        float y;
        EXPECT_EQ(et::callAt<float>(k32(s), f32(in32[i]), y, 35, 40), 0);
        EXPECT_EQ(vt::bitsOf(y), out32[i]) << mode.name << " " << kNames32[s] << " " << i;
      }
      if (s == A24) {
        for (uint32_t z : {0x00000000u, 0x80000000u}) {
          float y;
          et::callAt<float>(k32(s), f32(z), y, 5, 40);
          EXPECT_EQ(vt::bitsOf(y), kOne32) << mode.name;
        }
      }
      for (int i = 0; i < 6; ++i) {
        double z;
        EXPECT_EQ(et::callAt<double>(k64(s), f64(in64[i]), z, 5, 40), 0);
        EXPECT_EQ(vt::bitsOf(z), out64[i]) << mode.name << " " << kNames64[s] << " " << i;
      }
    }
  }
}

// 32f A21 and A11: every float from the vector limit up to the overflow threshold (and its
// negative) gets the special routine's value, its status and its flags, in whole vectors and in
// every mode, with inexact clear and set on entry (under round to nearest these lanes stay on
// the vector path: A21 always, A11 once its flags can no longer be seen); the last row holds
// elements on both sides of the limit among ordinary ones.
TEST(Cosh, ExponentialClassesNearOverflowAsTheRoutine) {
  std::vector<float> xs;
  for (uint32_t b = 0x42aeac4eu; b <= 0x42b2d4fcu; ++b) xs.push_back(f32(b | ((b & 1u) << 31)));
  for (uint32_t b : {0x42aeac4du, 0x3f800000u, 0x42b2d4fcu, 0x42b2d4fdu, 0x7fc00001u, 0x42aeac4eu}) xs.push_back(f32(b));
  for (int s : {A21, A11}) {
    for (const auto& mode : vt::kRoundingModes) {
      for (const uint32_t env : {0x0000u, 0x8040u, 0x0020u, 0x8060u}) {  // FTZ and DAZ, inexact raised
        vt::FpStateScope scope;
        std::vector<float> got(xs.size()), want(xs.size());
        vt::setMxcsr(vt::kMxcsrDefault | mode.rc | env);
        const int st = k32(s)(xs.data(), got.data(), int(xs.size()));
        const uint32_t flags = vt::getMxcsr() & 0x3f;
        vt::setMxcsr(vt::kMxcsrDefault | mode.rc | env);
        int wst = 0;
        for (size_t i = 0; i < xs.size(); ++i) {
          const uint32_t b = vt::bitsOf(xs[i]) & 0x7fffffffu;
          if (b > 0x42aeac4du && b < 0x7f800000u) {
            const int c = vekvm::coshSpecial_32f(&xs[i], &want[i]);
            if (c) wst = c;
          } else {
            k32(s)(&xs[i], &want[i], 1);
          }
        }
        const uint32_t wflags = vt::getMxcsr() & 0x3f;
        EXPECT_EQ(st, wst) << mode.name << " " << kNames32[s];
        EXPECT_EQ(flags, wflags) << mode.name << " " << env << " " << kNames32[s];
        for (size_t i = 0; i < xs.size(); ++i)
          ASSERT_EQ(vt::bitsOf(got[i]), vt::bitsOf(want[i])) << mode.name << " " << kNames32[s] << " " << vt::hexOf(xs[i]);
      }
    }
  }
}

// 32f A21 and A11 below the vector limit: the bits of their defining sums, fma(X(y-1), X(w),
// X(-1-y)) and X(-1-y) + X(y-1) kept at 1 or above, with X the base-2 exponential approximation
// written out (2^n times the degree-10 series of 2^r, |r| <= 1/2, in double, rounded to float),
// in every mode with FTZ and DAZ off and on, and with inexact raised on entry (where the flags a
// kernel raises can no longer be seen, and round to nearest takes its shortest road). The rows hold arguments whose 2^(y-1), 2^(-1-y) or
// 2^w lie so near a float rounding boundary that a value within 2^-40 of it rounds the other
// way (a short road must hand them over), each alone among ordinary lanes and all together,
// and random arguments.
float exp2Defined(float v) {
  if (v != v) return v;
  const double x = (vt::bitsOf(v) & 0x7fffffffu) < 0x00800000u ? 0.0 : double(v);
  if (x < -126.0) return 0.0f;
  const double n = std::nearbyint(x > 129.0 ? 129.0 : x), r = x - n;  // called in round to nearest
  const uint64_t c[11] = {0x3e3e4cf5158b8ecaull, 0x3e7b5253d395e7c4ull, 0x3eb62c0223a5c824ull, 0x3eeffcbfc588b0c7ull,
                          0x3f2430912f86c787ull, 0x3f55d87fe78a6731ull, 0x3f83b2ab6fba4e77ull, 0x3fac6b08d704a0c0ull,
                          0x3fcebfbdff82c58full, 0x3fe62e42fefa39efull, 0x3ff0000000000000ull};
  double p = vt::f64(c[0]);
  for (int i = 1; i < 11; ++i) p = std::fma(p, r, vt::f64(c[i]));
  return float(std::ldexp(p, int(n)));
}
TEST(Cosh, ExponentialClassesAsTheirSums) {
  const uint32_t kNear[24] = {
      // 2^(y-1), 2^(-1-y), 2^w near a boundary: a double within 2^-40 rounds the other way
      0x3d37cd25u, 0x3e41591cu, 0x3ef5a065u, 0x3f97c18cu, 0x4082eb85u, 0x4104c10fu, 0x417a7b8du, 0x422ad16eu,
      0x3d24cba9u, 0x3d8a8352u, 0x3e4d8463u, 0x3f36ba4cu, 0x4006679eu, 0x40b36625u, 0x41785147u, 0x423ca46bu,
      0x41f2bf37u, 0x422915d1u, 0x425161f9u, 0x4266a9dbu, 0x426f0a30u, 0x427bbffeu, 0x428a1aaau, 0x42a1ef8du};
  std::vector<float> xs;
  for (int v = 0; v < 24; ++v)
    for (int l = 0; l < 16; ++l) xs.push_back(l == v % 16 ? f32(kNear[v] | (uint32_t(v & 1) << 31)) : float(l) * 5.25f);
  for (uint32_t b : kNear) xs.push_back(f32(b));
  vt::Rng rng(29);
  for (int i = 0; i < 4000; ++i) xs.push_back(float(rng.uniform(-87.3, 87.3)));
  const float log2e = f32(0x3fb8aa3bu), log2eLo = f32(0x32a57060u);
  for (const auto& mode : vt::kRoundingModes) {
    for (const uint32_t env : {0x0000u, 0x8040u, 0x0020u, 0x8060u}) {
      vt::FpStateScope scope;
      std::vector<float> want21(xs.size()), want11(xs.size()), got(xs.size());
      for (size_t i = 0; i < xs.size(); ++i) {
        const float a = std::fabs(xs[i]);
        vt::setMxcsr(vt::kMxcsrDefault | env);
        const volatile float y = a * log2e;  // rounded to nearest in every mode
        vt::setMxcsr(vt::kMxcsrDefault | mode.rc | env);
        const volatile float up = y + -1.0f, down = -1.0f - y;
        const volatile float w = std::fma(a, log2eLo, std::fma(log2e, a, -y));
        vt::setMxcsr(vt::kMxcsrDefault | env);  // the approximation rounds to nearest
        const float eu = exp2Defined(up), ew = exp2Defined(w), ed = exp2Defined(down);
        vt::setMxcsr(vt::kMxcsrDefault | mode.rc | env);
        const volatile float s21 = std::fma(eu, ew, ed);
        const volatile float s11 = ed + eu;
        want21[i] = std::fmax(s21, 1.0f);
        want11[i] = std::fmax(s11, 1.0f);
      }
      for (int s : {A21, A11}) {
        vt::setMxcsr(vt::kMxcsrDefault | mode.rc | env);
        EXPECT_EQ(k32(s)(xs.data(), got.data(), int(xs.size())), 0);
        const std::vector<float>& want = s == A21 ? want21 : want11;
        for (size_t i = 0; i < xs.size(); ++i)
          ASSERT_EQ(vt::bitsOf(got[i]), vt::bitsOf(want[i])) << mode.name << " " << env << " " << kNames32[s] << " " << vt::hexOf(xs[i]);
      }
    }
  }
}

// The last element that overflows decides the status; every element is still stored.
TEST(Cosh, StatusAcrossArray) {
  for (int s : {A21, A24, A11}) {
    std::vector<float> a(70, 0.5f), y(70);
    a[2] = -100.0f;
    a[50] = f32(0x7fc00000);
    a[68] = f32(0xff800000);
    EXPECT_EQ(k32(s)(a.data(), y.data(), 70), 12) << kNames32[s];
    EXPECT_EQ(y[2], INFINITY);
    EXPECT_TRUE(std::isnan(y[50]));
    EXPECT_EQ(y[68], INFINITY);
    EXPECT_NEAR(y[69], std::cosh(0.5f), 1e-3);
    a[2] = 88.0f;
    EXPECT_EQ(k32(s)(a.data(), y.data(), 70), 0) << kNames32[s];
  }
  for (int s : {A50, A53, A26}) {
    std::vector<double> a(70, 0.5), y(70);
    a[33] = -720.0;
    a[67] = 709.0;
    EXPECT_EQ(k64(s)(a.data(), y.data(), 70), 12) << kNames64[s];
    EXPECT_EQ(y[33], INFINITY);
    EXPECT_TRUE(std::isfinite(y[67]));
  }
}

// The grid point n/N of |x| log2 e is rounded to nearest in every caller mode: rounding down
// (or toward zero) it took the point below, leaving r up to ln2/N where the polynomials are
// fitted only to ln2/(2N) (64f A53 lost 2.6 ulp at -336.87). Within one ulp more than the class
// bound in each directed mode, the table classes of both types.
TEST(Cosh, TableClassesInEveryMode) {
  std::vector<double> xs = {-0x1.50de8f32a8ecp+8, 0x1.a2a89da7b74cp+3, 0x1.c96dd8667e1ap+6};
  vt::Rng rng(0xc0);
  for (int i = 0; i < 6000; ++i) xs.push_back(rng.uniform(-707, 707));
  std::vector<float> xf;
  for (int i = 0; i < 6000; ++i) xf.push_back(float(rng.uniform(-87, 87)));
  for (const auto& mode : vt::kRoundingModes) {
    const double slack = mode.mpfr == MPFR_RNDN ? 0 : 1;
    for (int s : {A50, A53}) {
      const et::Worst w = et::measure(k64(s), mpfr_cosh, xs, mode);
      EXPECT_LE(w.ulp, kBound64[s] + slack) << kNames64[s] << " " << mode.name << " at " << vt::hexOf(w.at);
    }
    const et::Worst w = et::measure(k32(A24), mpfr_cosh, xf, mode);
    EXPECT_LE(w.ulp, kBound32[A24] + slack) << kNames32[A24] << " " << mode.name << " at " << vt::hexOf(float(w.at));
  }
}

// ---- accuracy -----------------------------------------------------------------------------------
TEST(CoshAccuracy, Float) {
  const auto xs = ht::inputs<float, uint32_t>(0xcf, et::samples(60000), 89.5,
                                              {0x42aeac4eu, 0x42b2d4fcu, 0x3d000000u}, 1500);
  for (int s : {A21, A24, A11}) ht::accuracy<float>(kNames32[s], k32(s), mpfr_cosh, xs, kBound32[s]);
}

TEST(CoshAccuracy, Double) {
  const auto xs = ht::inputs<double, uint64_t>(
      0xcd, et::samples(40000), 711, {0x40861d9a00000000ull, 0x408633ce8fb9f87eull, 0x3fa0000000000000ull}, 1000);
  for (int s : {A50, A53, A26}) ht::accuracy<double>(kNames64[s], k64(s), mpfr_cosh, xs, kBound64[s]);
}

}  // namespace
