// SinCos of 32f arrays and CIS into 32fc arrays: bit-exact edge cases through both families,
// their agreement on whole arrays in every mode, the zeros in every mode, the aliasing of the
// SinCos destinations, the routine's statuses, and accuracy against MPFR.
#include "trig/sincos_32f.h"

#include "frame/built.h"
#include "sincos_testing.h"

namespace {

using vt::f32;

enum { A21, A24, A11 };

const tsc::Pair<float>& pair(int slot) {
  static const tsc::Pair<float> p[3] = {
      {"veksSinCos_32f_A21",
       tsc::resolve(VEKVM_BUILT_SinCos_32f, "veksSinCos_32f_A21", vekvm::sinCosKernel_32f_A21),
       tsc::resolve(VEKVM_BUILT_CIS_32fc, "veksCIS_32fc_A21", vekvm::cisKernel_32fc_A21)},
      {"veksSinCos_32f_A24",
       tsc::resolve(VEKVM_BUILT_SinCos_32f, "veksSinCos_32f_A24", vekvm::sinCosKernel_32f_A24),
       tsc::resolve(VEKVM_BUILT_CIS_32fc, "veksCIS_32fc_A24", vekvm::cisKernel_32fc_A24)},
      {"veksSinCos_32f_A11",
       tsc::resolve(VEKVM_BUILT_SinCos_32f, "veksSinCos_32f_A11", vekvm::sinCosKernel_32f_A11),
       tsc::resolve(VEKVM_BUILT_CIS_32fc, "veksCIS_32fc_A11", vekvm::cisKernel_32fc_A11)},
  };
  return p[slot];
}

const std::vector<float> kLimits = {10000.0f, -10000.0f, f32(0x461c4001), f32(0xc61c4001),
                                    f32(0x7f7fffff), f32(0xff7fffff), 16777216.0f};

TEST(SinCos32f, EdgeCases) {
  // The large path is the same in every class.
  const std::vector<tsc::Case<float>> common = {
      {0.0f, 0.0f, 1.0f, 0},
      {-0.0f, -0.0f, 1.0f, 0},
      {f32(0x461c4001), f32(0xbe9cf359), f32(0xbf73acdd), 0},  // 10000.0009765625: the first large argument
      {f32(0xc61c4001), f32(0x3e9cf359), f32(0xbf73acdd), 0},
      {16777216.0f, f32(0xbf47917c), f32(0x3f2056b4), 0},
      {0x1p100f, f32(0xbf5f476d), f32(0x3efa75a0), 0},
      {f32(0x7f7fffff), f32(0xbf0599b3), f32(0x3f5a5f96), 0},  // the largest float
      {f32(0xff7fffff), f32(0x3f0599b3), f32(0x3f5a5f96), 0},
      {f32(0x7f800000), f32(0xffc00000), f32(0xffc00000), 19},  // +-Inf: the default NaN
      {f32(0xff800000), f32(0xffc00000), f32(0xffc00000), 19},
      {f32(0x7fc00000), f32(0x7fc00000), f32(0x7fc00000), 0},
      {f32(0x7f800001), f32(0x7fc00001), f32(0x7fc00001), 0},  // signalling: made quiet, payload kept
      {f32(0xffa54321), f32(0xffe54321), f32(0xffe54321), 0},
  };
  for (int s : {A21, A24, A11}) tsc::runCases(pair(s), common);
  // Tiny and subnormal: the sine is x in A21 and A24; the cosine is 1 - 2^-24 in A21 (only a
  // zero takes the exact 1) and 1 in A24.
  const float sub = f32(0x00400000), tiny = 0x1p-26f;
  tsc::runCases(pair(A21), {{sub, sub, f32(0x3f7fffff), 0}, {-tiny, -tiny, f32(0x3f7fffff), 0}});
  tsc::runCases(pair(A24), {{sub, sub, 1.0f, 0}, {-tiny, -tiny, 1.0f, 0}});
  // A11: the sine of a tiny x is its leading coefficient times x; the cosine slightly below 1.
  for (float x : {sub, -tiny}) {
    const tsc::Result<float> r = tsc::sinCosAt(pair(A11).sinCos, x, 5, 40);
    EXPECT_EQ(vt::bitsOf(r.s), vt::bitsOf(x * f32(0x3f7ff87c))) << vt::hexOf(x);
    EXPECT_LT(r.c, 1.0f);
    EXPECT_GT(r.c, 1.0f - 0x1p-12f);
  }
}

// sin(+-0) = +-0 and cos(+-0) = 1 in every class, both families and every rounding mode.
TEST(SinCos32f, ZerosInEveryMode) {
  for (const auto& mode : vt::kRoundingModes) {
    vt::FpStateScope scope;
    vt::setMxcsr(vt::kMxcsrDefault | mode.rc);
    for (int s : {A21, A24, A11}) {
      for (float z : {0.0f, -0.0f}) {
        for (int pos : {5, 35}) {
          const tsc::Result<float> a = tsc::sinCosAt(pair(s).sinCos, z, pos, 40);
          const tsc::Result<float> b = tsc::cisAt(pair(s).cis, z, pos, 40);
          EXPECT_EQ(vt::bitsOf(a.s), vt::bitsOf(z)) << pair(s).name << " " << mode.name;
          EXPECT_EQ(a.c, 1.0f) << pair(s).name << " " << mode.name;
          EXPECT_EQ(vt::bitsOf(b.s), vt::bitsOf(z)) << pair(s).name << " CIS " << mode.name;
          EXPECT_EQ(b.c, 1.0f) << pair(s).name << " CIS " << mode.name;
        }
      }
    }
  }
}

TEST(SinCos32f, CisAgreesWithSinCos) {
  const std::vector<float> xs = tsc::mixedInputs<float>(3000, kLimits);
  std::vector<float> finite;
  for (float x : xs)
    if (!std::isinf(x)) finite.push_back(x);
  for (int s : {A21, A24, A11}) {
    tsc::checkAgreement(pair(s), xs);
    tsc::checkAgreement(pair(s), finite);  // NaNs without infinities: no status
  }
}

// Beyond 10000.0 every class takes the same large path: bit-identical results in every mode.
TEST(SinCos32f, ClassesAgreeOnTheLargePath) {
  vt::Rng rng(0x1a7);
  std::vector<float> xs;
  for (int i = 0; i < 2000; ++i) {
    const float x = f32((uint32_t(rng.next()) & 0x7fffffffu) | (uint32_t(rng.next() & 1) << 31));
    if (std::fabs(x) > 10000.0f && std::isfinite(x)) xs.push_back(x);
  }
  for (float x : {f32(0x461c4001), f32(0xc61c4001), f32(0x7f7fffff)}) xs.push_back(x);
  const int n = int(xs.size());
  for (const auto& mode : vt::kRoundingModes) {
    std::vector<float> s[3], c[3];
    for (int k : {A21, A24, A11}) {
      s[k].resize(n);
      c[k].resize(n);
      vt::FpStateScope scope;
      vt::setMxcsr(vt::kMxcsrDefault | mode.rc);
      pair(k).sinCos(xs.data(), s[k].data(), c[k].data(), n);
    }
    for (int i = 0; i < n; ++i)
      for (int k : {A24, A11}) {
        ASSERT_EQ(vt::bitsOf(s[k][i]), vt::bitsOf(s[A21][i])) << pair(k).name << " " << mode.name << " x " << vt::hexOf(xs[i]);
        ASSERT_EQ(vt::bitsOf(c[k][i]), vt::bitsOf(c[A21][i])) << pair(k).name << " " << mode.name << " x " << vt::hexOf(xs[i]);
      }
  }
}

TEST(SinCos32f, DestinationsAliased) {
  const std::vector<float> xs = tsc::mixedInputs<float>(64, kLimits);
  for (int s : {A21, A24, A11}) tsc::checkAliasing(pair(s), xs);
}

TEST(SinCos32f, SpecialRoutines) {
  float s = 7, c = 7;
  vek32fc z{7, 7};
  const float finite = 3.0f;
  EXPECT_EQ(vekvm::sinCosSpecial_32f(&finite, &s, &c), 0);
  EXPECT_EQ(vekvm::cisSpecial_32fc(&finite, &z), 0);
  EXPECT_EQ(s, 7.0f);  // a finite input is never sent and left alone
  EXPECT_EQ(z.re, 7.0f);
  const float inf = -INFINITY;
  EXPECT_EQ(vekvm::sinCosSpecial_32f(&inf, &s, &c), StatusDomain);
  EXPECT_EQ(vekvm::cisSpecial_32fc(&inf, &z), StatusOk);
  EXPECT_EQ(vt::bitsOf(s), 0xffc00000u);
  EXPECT_EQ(vt::bitsOf(c), 0xffc00000u);
  EXPECT_EQ(vt::bitsOf(z.re), 0xffc00000u);
  EXPECT_EQ(vt::bitsOf(z.im), 0xffc00000u);
}

// Accuracy of both results over the fast range, every binade of the whole range and next to the
// multiples of pi/2; CIS computes the same numbers (checked bit for bit above).
TEST(SinCos32f, AccuracyAgainstMpfr) {
  vt::Rng rng(0x2c05);
  std::vector<float> xs;
  for (int i = 0; i < et::samples(20000); ++i) xs.push_back(float(rng.uniform(-10000, 10000)));
  for (int i = 0; i < et::samples(20000); ++i) {
    const float x = f32((uint32_t(rng.next()) & 0xff7fffffu) | (uint32_t(rng.next() & 1) << 31));
    xs.push_back(std::isfinite(x) ? x : 1.0f);
  }
  for (int i = 0; i < et::samples(3000); ++i) {
    const float x = float(double(1 + rng.next() % 6366) * 1.5707963267948966);
    for (float v : {x, std::nextafter(x, 0.0f), std::nextafter(x, INFINITY)}) xs.push_back(i & 1 ? v : -v);
  }
  for (float v : kLimits) xs.push_back(v);
  const double bounds[3] = {8, 1, 8192};
  for (int s : {A21, A24, A11}) {
    // The directed modes stay within a few ulps of the bound: the shifters round to nearest.
    tsc::accuracy(pair(s), xs, bounds[s], 4);
  }
}

}  // namespace
