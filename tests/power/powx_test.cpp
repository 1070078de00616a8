// Real Powx of 32f arrays: the fast exponents (bit-exact, chosen before the checks, each path
// then checking as usual), the special values and statuses, the boundaries of the special tests,
// last-event-wins, and accuracy against MPFR (mpfr_pow) per class in round-to-nearest and, within
// one more step of the mode's rounding, in the directed modes and under denormals-are-zero.
// VEKVM_POWX_SWEEP=N multiplies the random sample sizes.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "power/powx.h"
#include "vekvm_test.h"

namespace {

using vt::f32;
using Kernel = int(const float*, float, float*, int);
Kernel* const k32[3] = {vekvm::powxKernel_32f_A21, vekvm::powxKernel_32f_A24,
                        vekvm::powxKernel_32f_A11};
const char* const names[3] = {"A21", "A24", "A11"};
const double bound32[3] = {8, 1, 8192};

float one(Kernel* k, float x, float y, int* st = nullptr) {
  float d;
  const int s = k(&x, y, &d, 1);
  if (st) *st = s;
  return d;
}

TEST(PowxFast, ChoiceBeforeChecksAndBitExactProducts) {
  const float sn = f32(0x7fa00001), xs[] = {3.0f, -1.5f, 0.0f, -0.0f, 1e-20f, 3e19f, f32(0x80000001),
                                            INFINITY, -INFINITY, sn, 1.1f};
  const int n = sizeof xs / sizeof xs[0];
  for (int c = 0; c < 3; ++c) {
    Kernel* k = k32[c];
    for (float v : {1.0f, 2.0f, 3.0f, 4.0f, 0.5f}) {
      float d[2] = {7, 7};
      EXPECT_EQ(k(xs, v, d, 0), StatusLengthError);
      EXPECT_EQ(k(nullptr, v, nullptr, 0), StatusLengthError);
      EXPECT_EQ(k(nullptr, v, d, 1), StatusNullPointer);
      EXPECT_EQ(k(xs, v, nullptr, 1), StatusNullPointer);
      EXPECT_EQ(d[0], 7.0f);
    }
    std::vector<float> d(n);
    ASSERT_EQ(k(xs, 1.0f, d.data(), n), 0);
    for (int i = 0; i < n; ++i) EXPECT_EQ(vt::bitsOf(d[i]), vt::bitsOf(xs[i])) << i;  // sNaN kept
    ASSERT_EQ(k(xs, 2.0f, d.data(), n), 0);
    for (int i = 0; i < n - 2; ++i) EXPECT_TRUE(vt::sameBits(d[i], xs[i] * xs[i])) << i;
    EXPECT_EQ(vt::bitsOf(d[n - 2]), 0x7fe00001u);  // quieted
    const bool has34 = c != 1;
    ASSERT_EQ(k(xs, 3.0f, d.data(), n), 0);
    EXPECT_EQ(d[1], has34 ? (-1.5f * -1.5f) * -1.5f : -3.375f);
    // 1.1^4 rounds differently as ((x*x)*x)*x and (x*x)*(x*x); A24 takes the general path.
    ASSERT_EQ(k(xs, 4.0f, d.data(), n), 0);
    const float x = 1.1f, want4 = ((x * x) * x) * x;
    if (has34) {
      EXPECT_TRUE(vt::sameBits(d[n - 1], want4));
      EXPECT_TRUE(vt::sameBits(d[3], 0.0f));
    }
  }
  // Alignment heads, unaligned arrays, in place: every element gets the same formula.
  std::vector<float> buf(300), out(300), ref(300);
  vt::Rng rng(5);
  for (auto& v : buf) v = float(rng.uniform(-4, 4));
  for (int off : {0, 1, 5, 15}) {
    for (int len : {1, 3, 17, 33, 64, 100, 250}) {
      ASSERT_EQ(vekvm::powxKernel_32f_A21(buf.data() + off, 4.0f, out.data(), len), 0);
      for (int i = 0; i < len; ++i) {
        const float x = buf[off + i];
        ASSERT_TRUE(vt::sameBits(out[i], ((x * x) * x) * x)) << off << " " << len << " " << i;
      }
    }
  }
  // An array not aligned to its element size.
  alignas(64) unsigned char raw[4 * 40 + 8];
  float* mis = reinterpret_cast<float*>(raw + 2);
  for (int i = 0; i < 40; ++i) { float v = float(i) * 0.5f; std::memcpy(raw + 2 + 4 * i, &v, 4); }
  ASSERT_EQ(vekvm::powxKernel_32f_A11(mis, 2.0f, mis, 40), 0);
  for (int i = 0; i < 40; ++i) {
    float v;
    std::memcpy(&v, raw + 2 + 4 * i, 4);
    EXPECT_EQ(v, (float(i) * 0.5f) * (float(i) * 0.5f));
  }
}

struct Case {
  float x, y, want;
  int status;
};

TEST(PowxSpecial, DecisionOrder) {
  const float inf = INFINITY, qn = f32(0x7fc12345);
  const Case cases[] = {
      {1.0f, qn, 1.0f, 0},         {qn, -0.0f, 1.0f, 0},         {-0.0f, -5.0f, -inf, 19},
      {-0.0f, -2.0f, inf, 19},     {0.0f, -5.0f, inf, 19},       {0.0f, -inf, inf, 19},
      {0.0f, -1.5f, inf, 19},      {-0.0f, 5.0f, -0.0f, 0},      {-0.0f, 2.5f, 0.0f, 0},
      {-0.0f, inf, 0.0f, 0},       {-1.0f, inf, 1.0f, 0},        {-1.0f, 16777216.0f, 1.0f, 0},
      {-1.0f, -5.0f, -1.0f, 0},    {0.5f, inf, 0.0f, 0},         {0.5f, -inf, inf, 0},
      {-0.5f, -inf, inf, 0},       {2.0f, -inf, 0.0f, 0},        {-2.0f, inf, inf, 0},
      {-inf, 5.0f, -inf, 0},       {-inf, 6.0f, inf, 0},         {-inf, -5.0f, -0.0f, 0},
      {-inf, -6.0f, 0.0f, 0},      {-inf, 0.5f, inf, 0},         {inf, -0.5f, 0.0f, 0},
      {-8.0f, 5.0f, -32768.0f, 0}, {-2.0f, -1.0f, -0.5f, 0},     {-16.0f, -41.0f, -0.0f, 0},
      {-2.0f, 16777218.0f, inf, 0}, {10.0f, 1000.0f, inf, 0},    {10.0f, -1000.0f, 0.0f, 0},
      {2.0f, 127.0f, 0x1p127f, 0}, {2.0f, 128.0f, inf, 0},       {2.0f, -149.0f, 0x1p-149f, 0},
      {2.0f, -150.0f, 0.0f, 0},    {-2.0f, -149.0f, -0x1p-149f, 0}, {-2.0f, -151.0f, -0.0f, 0},
      {0x1p-140f, 0.5f, 0x1p-70f, 0}, {-2.0f, 3.5f, NAN, 19},
  };
  for (int c = 0; c < 3; ++c) {
    for (const Case& t : cases) {
      int st;
      const float got = one(k32[c], t.x, t.y, &st);
      EXPECT_EQ(st, t.status) << names[c] << " " << t.x << "^" << t.y;
      if (std::isnan(t.want)) {
        EXPECT_EQ(vt::bitsOf(got), 0xffc00000u) << names[c] << " " << t.x << "^" << t.y;
      } else {
        EXPECT_TRUE(vt::sameBits(got, t.want)) << names[c] << " " << t.x << "^" << t.y << " got " << got;
      }
    }
    // NaN payloads: the quieted base, else the quieted exponent.
    EXPECT_EQ(vt::bitsOf(one(k32[c], f32(0x7fa00001), 2.5f)), 0x7fe00001u);
    EXPECT_EQ(vt::bitsOf(one(k32[c], 2.0f, f32(0xffa00002))), 0xffe00002u);
    // Near the base test's ends: the largest float goes to the routine, its neighbour does not.
    EXPECT_EQ(one(k32[c], f32(0x7f7fffff), 0.5f), std::sqrt(f32(0x7f7fffff)));
    EXPECT_EQ(one(k32[c], 1.0f, 123.25f), 1.0f);
    EXPECT_EQ(one(k32[c], 7.5f, -0.0f), 1.0f);
  }
  // The vector boundaries named for the classes still give exact powers of two.
  EXPECT_EQ(one(k32[0], 2.0f, 93.0f), 0x1p93f);
  EXPECT_EQ(one(k32[0], 2.0f, 94.0f), 0x1p94f);
  EXPECT_EQ(one(k32[1], 10.0f, 39.0f), INFINITY);
  EXPECT_EQ(one(k32[1], 10.0f, -45.0f), 0x1p-149f);
  EXPECT_EQ(one(k32[1], -2.0f, 3.0f), -8.0f);
  EXPECT_EQ(one(k32[1], -2.0f, 4.0f), 16.0f);
}

TEST(PowxStatus, LastEventWins) {
  for (int c = 0; c < 3; ++c) {
    std::vector<float> x(33, 2.0f), d(33);
    x[3] = -0.0f;   // 19 (zero base, negative exponent)
    x[17] = -8.0f;  // 19 as well with a fractional exponent
    x[20] = NAN;    // special, status 0
    EXPECT_EQ(k32[c](x.data(), -1.5f, d.data(), 33), 19) << names[c];
    EXPECT_EQ(d[3], INFINITY);
    EXPECT_EQ(vt::bitsOf(d[17]), 0xffc00000u);
    std::vector<float> y(33, 2.0f);
    y[32] = 0.0f;  // only the tail element reports
    EXPECT_EQ(k32[c](y.data(), -2.5f, d.data(), 33), 19) << names[c];
    EXPECT_EQ(k32[c](y.data(), 2.5f, d.data(), 33), 0) << names[c];
  }
}

double maxUlp(Kernel* k, const std::vector<float>& x, float y) {
  std::vector<float> d(x.size());
  k(x.data(), y, d.data(), int(x.size()));
  mpfr_t a, b, r;
  mpfr_inits2(200, a, b, r, (mpfr_ptr)0);
  double worst = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    mpfr_set_flt(a, x[i], MPFR_RNDN);
    mpfr_set_flt(b, y, MPFR_RNDN);
    mpfr_pow(r, a, b, MPFR_RNDN);
    worst = std::max(worst, vt::ulpError(d[i], r));
  }
  mpfr_clears(a, b, r, (mpfr_ptr)0);
  return worst;
}

TEST(PowxAccuracy, AgainstMpfr) {
  vt::Rng rng(11);
  const int n = vt::scaled(2000, "VEKVM_POWX_SWEEP");
  double worst[3] = {0, 0, 0};
  std::vector<float> ys;
  for (int i = 0; i < 40; ++i) ys.push_back(float(rng.uniform(-30, 30)));
  for (float y : {0.5f, -0.5f, -1.0f, 5.0f, -3.0f, 1.0f / 3.0f, 1e-3f, 37.0f, -61.0f, 3.0f, 4.0f})
    ys.push_back(y);
  for (float y : ys) {
    std::vector<float> x(n);
    for (auto& v : x) v = float(std::exp(rng.uniform(std::log(1e-3), std::log(1e3))));
    // hard ones: near 1, large and tiny results, negative bases with integer exponents
    for (int i = 0; i < 64; ++i) x[i] = f32(0x3f800000u - 200 + uint32_t(rng.next() % 400));
    if (std::floor(y) == y)
      for (int i = 64; i < 128; ++i) x[i] = -x[i];
    const double lim = 80.0 / std::max(1e-3, double(std::fabs(y)));
    for (int i = 128; i < 256; ++i) x[i] = float(std::exp(rng.uniform(-std::min(lim, 100.0), std::min(lim, 88.0))));
    for (int c = 0; c < 3; ++c) worst[c] = std::max(worst[c], maxUlp(k32[c], x, y));
  }
  // Around the ends of the range and the subnormal results, through the routine and the vectors.
  std::vector<float> xe(n);
  for (auto& v : xe) v = float(rng.uniform(1.5, 2.5));
  for (float y : {125.5f, 127.9f, -126.5f, -140.25f, -148.75f, 100.1f, -92.3f})
    for (int c = 0; c < 3; ++c)
      if (c != 2) worst[c] = std::max(worst[c], maxUlp(k32[c], xe, y));
  for (int c = 0; c < 3; ++c) {
    std::printf("Powx 32f %s max %.3f ulp\n", names[c], worst[c]);
    EXPECT_LE(worst[c], bound32[c]) << names[c];
  }
}

// Every rounding mode, with and without denormals-are-zero: within the class bound plus one step
// of the mode's rounding (A24: plus a quarter, the double path's error before the narrowing).
// The listed points are where a shifter or a split in the caller's mode once took the
// neighbouring node: the exponential's remainder then left the polynomial's interval.
TEST(PowxAccuracy, EveryModeWithinBoundPlusOne) {
  struct Batch {
    float y;
    std::vector<float> x;
  };
  std::vector<Batch> in = {
      {f32(0x41b7aeba), {f32(0x3d8f8811)}},    // A21 shifter, rounding up: 4174 ulp
      {-0x1.115f26p+4f, {0x1.0c0844p+5f}},     // A21 splits, rounding down
      {0x1.9d0d2cp+3f, {0x1.29afc2p-7f}},      // A21 split of y, toward zero
      {0x1.1b0058p+4f, {0x1.ecbc5ep+4f}},      // A21 split of L, rounding down
      {-0x1.9c5db4p+5f, {0x1.b084p+0f}},       // A11 shifter, rounding up: 1.1e5 ulp
      {0x1.017932p+5f, {0x1.72a6eap-1f}},      // A11 shifter, rounding down
      {0x1.a64cecp+1f, {0x1.a68b34p+2f}},      // A24 cell, rounding down: 1.8 ulp
  };
  vt::Rng rng(19);
  for (int i = 0; i < vt::scaled(48, "VEKVM_POWX_SWEEP"); ++i) {
    Batch b;
    const bool wide = i % 3 == 1;
    b.y = float(wide ? rng.uniform(-125, 125) : rng.uniform(-30, 30));
    const double lim = 80.0 / std::max(1e-3, double(std::fabs(b.y)));
    for (int k = 0; k < 400; ++k) {
      if (wide) b.x.push_back(float(std::exp(rng.uniform(-lim, lim))));
      else if (i % 3 == 2) b.x.push_back(float(1 + rng.uniform(-0.02, 0.02)));
      else b.x.push_back(float(std::exp(rng.uniform(std::log(1e-3), std::log(1e3)))));
    }
    in.push_back(b);
  }
  const double limit[3] = {9, 1.25, 8193};
  mpfr_t a, b, r;
  mpfr_inits2(200, a, b, r, (mpfr_ptr)0);
  for (uint32_t daz : {0u, 0x40u})
    for (const auto& mode : vt::kRoundingModes)
      for (int c = 0; c < 3; ++c) {
        double worst = 0;
        float wx = 0, wy = 0;
        for (const Batch& t : in) {
          std::vector<float> d(t.x.size());
          {
            vt::FpStateScope scope;
            vt::setMxcsr(vt::kMxcsrDefault | mode.rc | daz);
            k32[c](t.x.data(), t.y, d.data(), int(d.size()));
          }
          for (size_t i = 0; i < d.size(); ++i) {
            mpfr_set_flt(a, t.x[i], MPFR_RNDN);
            mpfr_set_flt(b, t.y, MPFR_RNDN);
            mpfr_pow(r, a, b, MPFR_RNDN);
            const double e = vt::ulpError(d[i], r);
            if (!(e <= worst)) worst = e, wx = t.x[i], wy = t.y;
          }
        }
        std::printf("Powx 32f %s %-11s%s max %.4g ulp at %a ^ %a\n", names[c], mode.name, daz ? " DAZ" : "",
                    worst, wx, wy);
        EXPECT_LE(worst, limit[c]) << names[c] << " " << mode.name << (daz ? " DAZ" : "") << " at "
                                   << vt::hexOf(wx) << "^" << vt::hexOf(wy);
      }
  mpfr_clears(a, b, r, (mpfr_ptr)0);
}

// Bases next to 1 with products far beyond the range: the overflow or underflow value of the
// caller's mode, never 1 (a directed rounding in the routine's reduction must not hide the
// logarithm from its early range test).
TEST(PowxModes, NearOneBasesFarOutOfRange) {
  const float bases[] = {std::nextafter(1.0f, 0.0f), std::nextafter(std::nextafter(1.0f, 0.0f), 0.0f),
                         std::nextafter(1.0f, 2.0f)};
  for (int c = 0; c < 3; ++c)
    for (const auto& mode : vt::kRoundingModes)
      for (float x : bases)
        for (float y : {3e10f, -3e10f}) {
          float got;
          {
            vt::FpStateScope scope;
            vt::setMxcsr(vt::kMxcsrDefault | mode.rc);
            k32[c](&x, y, &got, 1);
          }
          const bool big = (x > 1) == (y > 0);
          const bool up = mode.mpfr == MPFR_RNDU;
          if (big)
            EXPECT_EQ(got, up || mode.mpfr == MPFR_RNDN ? INFINITY : std::numeric_limits<float>::max())
                << names[c] << " " << mode.name << " " << vt::hexOf(x) << "^" << y;
          else
            EXPECT_TRUE(got == 0.0f || (up && got == 0x1p-149f)) << names[c] << " " << mode.name << " " << got;
        }
}

TEST(PowxAccuracy, SpecialRoutine64f) {
  // The double-double evaluation over ordinary, huge, tiny and subnormal results.
  vt::Rng rng(3);
  mpfr_t a, b, r;
  mpfr_inits2(200, a, b, r, (mpfr_ptr)0);
  double worst = 0;
  for (int i = 0; i < vt::scaled(20000, "VEKVM_POWX_SWEEP"); ++i) {
    const double x = std::exp(rng.uniform(-700, 700));
    const double y = rng.uniform(-1.5, 1.5) * (i % 2 ? 1.0 : 1070.0 / std::fabs(std::log2(x)));
    double got;
    vekvm::powxSpecial_64f(&x, &y, &got);
    mpfr_set_d(a, x, MPFR_RNDN);
    mpfr_set_d(b, y, MPFR_RNDN);
    mpfr_pow(r, a, b, MPFR_RNDN);
    worst = std::max(worst, vt::ulpError(got, r));
  }
  mpfr_clears(a, b, r, (mpfr_ptr)0);
  std::printf("powxSpecial_64f max %.3f ulp\n", worst);
  EXPECT_LE(worst, 1.0);
}

}  // namespace
