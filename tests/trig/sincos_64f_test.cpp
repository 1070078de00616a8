// SinCos of 64f arrays and CIS into 64fc arrays: bit-exact edge cases through both families,
// A53 against the Sin and Cos A53 kernels, the agreement of the two families on whole arrays in
// every mode, the zeros in every mode, the aliasing of the SinCos destinations, the routines,
// and accuracy against MPFR up to the largest double.
#include "trig/sincos_64f.h"

#include "frame/built.h"
#include "sincos_testing.h"
#include "trig/cos_64f.h"
#include "trig/sin_64f.h"
#include "trig64_testing.h"

namespace {

using vt::f64;
using t64::A26;
using t64::A50;
using t64::A53;

const tsc::Pair<double>& pair(int slot) {
  static const tsc::Pair<double> p[3] = {
      {"veksSinCos_64f_A50",
       tsc::resolve(VEKVM_BUILT_SinCos_64f, "veksSinCos_64f_A50", vekvm::sinCosKernel_64f_A50),
       tsc::resolve(VEKVM_BUILT_CIS_64fc, "veksCIS_64fc_A50", vekvm::cisKernel_64fc_A50)},
      {"veksSinCos_64f_A53",
       tsc::resolve(VEKVM_BUILT_SinCos_64f, "veksSinCos_64f_A53", vekvm::sinCosKernel_64f_A53),
       tsc::resolve(VEKVM_BUILT_CIS_64fc, "veksCIS_64fc_A53", vekvm::cisKernel_64fc_A53)},
      {"veksSinCos_64f_A26",
       tsc::resolve(VEKVM_BUILT_SinCos_64f, "veksSinCos_64f_A26", vekvm::sinCosKernel_64f_A26),
       tsc::resolve(VEKVM_BUILT_CIS_64fc, "veksCIS_64fc_A26", vekvm::cisKernel_64fc_A26)},
  };
  return p[slot];
}

const double kOneMinus53 = 0x1.fffffffffffffp-1;  // 1 - 2^-53
const std::vector<double> kLimits = {0x1p23, -0x1p23, 0x1.0000000000001p23, 0x1p24, -0x1p24,
                                     0x1.0000000000001p24, 0x1.fffffffffffffp1023, -0x1.fffffffffffffp1023,
                                     418571440.3620474};

TEST(SinCos64f, EdgeCases) {
  struct Row {
    double x;
    double s[3], c[3];  // by class A50, A53, A26
  };
  const double m49 = 1.0 - 0x1p-49;
  const std::vector<Row> rows = {
      {0.0, {0.0, 0.0, 0.0}, {1.0, 1.0, 1.0}},
      {-0.0, {-0.0, -0.0, -0.0}, {1.0, 1.0, 1.0}},
      {5e-324, {5e-324, 5e-324, 5e-324}, {kOneMinus53, 1.0, m49}},
      {2.2250738585072014e-308, {2.2250738585072014e-308, 2.2250738585072014e-308, 2.2250738585072014e-308}, {kOneMinus53, 1.0, m49}},
      {-1e-300, {-1e-300, -1e-300, -1e-300}, {kOneMinus53, 1.0, m49}},
      {1e-20, {1e-20, 1e-20, 1e-20}, {kOneMinus53, 1.0, m49}},
      {1e-12, {1e-12, 1e-12, 1e-12}, {1.0, 1.0, m49}},
      {1e-8, {1e-8, 1e-8, 1e-8}, {kOneMinus53, 1.0, 0.9999999999999952}},
      {3.141592653589793,
       {1.2246467991473532e-16, 1.2246467991473532e-16, 1.224646799147353e-16},
       {-0.9999999999999999, -1.0, -0.9999999999999982}},
      {100.0, {-0.5063656411097587, -0.5063656411097588, -0.5063656441848426}, {NAN, NAN, NAN}},
      // 2^23 stays on the fast path in A50 and A26; the next double is flagged in every class.
      {0x1p23, {0.4322482022567978, NAN, NAN}, {NAN, NAN, NAN}},
      {0x1.0000000000001p23, {0.4322482005771488, 0.4322482005771488, 0.4322482005771488}, {NAN, NAN, NAN}},
      {0x1.fffffffffffffp1023,
       {0.004961954789184062, 0.004961954789184062, 0.004961954789184062},
       {-0.9999876894265599, -0.9999876894265599, -0.9999876894265599}},
      // The A26 routine rounds every product on its own.
      {418571440.3620474, {NAN, NAN, NAN}, {NAN, NAN, 0.12978472217782386}},
  };
  for (const Row& r : rows) {
    for (int s : {A50, A53, A26}) {
      for (auto [pos, len] : {std::pair{0, 1}, std::pair{5, 40}, std::pair{35, 40}}) {
        const tsc::Result<double> a = tsc::sinCosAt(pair(s).sinCos, r.x, pos, len);
        const tsc::Result<double> b = tsc::cisAt(pair(s).cis, r.x, pos, len);
        if (!std::isnan(r.s[s])) {
          EXPECT_EQ(vt::bitsOf(a.s), vt::bitsOf(r.s[s])) << pair(s).name << " x " << vt::hexOf(r.x) << " sin " << vt::hexOf(a.s);
        }
        if (!std::isnan(r.c[s])) {
          EXPECT_EQ(vt::bitsOf(a.c), vt::bitsOf(r.c[s])) << pair(s).name << " x " << vt::hexOf(r.x) << " cos " << vt::hexOf(a.c);
        }
        EXPECT_EQ(vt::bitsOf(b.s), vt::bitsOf(a.s)) << pair(s).name << " CIS x " << vt::hexOf(r.x);
        EXPECT_EQ(vt::bitsOf(b.c), vt::bitsOf(a.c)) << pair(s).name << " CIS x " << vt::hexOf(r.x);
        EXPECT_EQ(a.status, 0);
        EXPECT_EQ(b.status, 0);
      }
    }
  }
  // Infinities and NaNs: the default NaN with 19 (CIS: 0), NaNs made quiet with their payloads.
  const std::vector<tsc::Case<double>> specials = {
      {INFINITY, f64(0xfff8000000000000ull), f64(0xfff8000000000000ull), 19},
      {-INFINITY, f64(0xfff8000000000000ull), f64(0xfff8000000000000ull), 19},
      {f64(0x7ff0000000000001ull), f64(0x7ff8000000000001ull), f64(0x7ff8000000000001ull), 0},
      {f64(0xfff4000000000123ull), f64(0xfffc000000000123ull), f64(0xfffc000000000123ull), 0},
  };
  for (int s : {A50, A53, A26}) tsc::runCases(pair(s), specials);
}

// SinCos A53 is the Sin and the Cos A53 kernels, bit for bit, in every mode and under DAZ/FTZ.
TEST(SinCos64f, A53IsSinAndCosA53) {
  using K = et::Kernel<double>;
  K* sinA53 = et::resolve(VEKVM_BUILT_Sin_64f, "veksSin_64f_A53", vekvm::sinKernel_64f_A53);
  K* cosA53 = et::resolve(VEKVM_BUILT_Cos_64f, "veksCos_64f_A53", vekvm::cosKernel_64f_A53);
  std::vector<double> xs = tsc::mixedInputs<double>(4000, kLimits);
  for (double x : t64::inputs(2000)) xs.push_back(x);
  const int n = int(xs.size());
  for (uint32_t m : {0x0000u, 0x2000u, 0x4000u, 0x6000u, 0x8040u}) {
    std::vector<double> s(n), c(n), s1(n), c1(n);
    int st, st1, st2;
    {
      vt::FpStateScope scope;
      vt::setMxcsr(vt::kMxcsrDefault | m);
      st = pair(A53).sinCos(xs.data(), s.data(), c.data(), n);
      st1 = sinA53(xs.data(), s1.data(), n);
      st2 = cosA53(xs.data(), c1.data(), n);
    }
    EXPECT_EQ(st, st1);
    EXPECT_EQ(st, st2);
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(vt::bitsOf(s[i]), vt::bitsOf(s1[i])) << "sin x " << vt::hexOf(xs[i]) << " mode " << std::hex << m;
      ASSERT_EQ(vt::bitsOf(c[i]), vt::bitsOf(c1[i])) << "cos x " << vt::hexOf(xs[i]) << " mode " << std::hex << m;
    }
  }
}

// Beyond 2^24 A50 and A53 take the same large path, and A26 the scalar routine of the A26 Sin
// and Cos kernels: bit-identical results in every mode.
TEST(SinCos64f, LargeArgumentsAcrossClassesAndFamilies) {
  using K = et::Kernel<double>;
  K* sinA26 = et::resolve(VEKVM_BUILT_Sin_64f, "veksSin_64f_A26", vekvm::sinKernel_64f_A26);
  K* cosA26 = et::resolve(VEKVM_BUILT_Cos_64f, "veksCos_64f_A26", vekvm::cosKernel_64f_A26);
  vt::Rng rng(0x1a7);
  std::vector<double> xs;
  for (int i = 0; i < 3000; ++i) {
    const double x = f64(rng.next() & 0xffefffffffffffffull);
    if (std::fabs(x) > 0x1p24) xs.push_back(x);
  }
  for (int i = 0; i < 500; ++i) xs.push_back((i & 1 ? -1 : 1) * rng.uniform(0x1p24, 0x1p31));
  const int n = int(xs.size());
  for (const auto& mode : vt::kRoundingModes) {
    std::vector<double> s[3], c[3], s26(n), c26(n);
    vt::FpStateScope scope;
    vt::setMxcsr(vt::kMxcsrDefault | mode.rc);
    for (int k : {A50, A53, A26}) {
      s[k].resize(n);
      c[k].resize(n);
      pair(k).sinCos(xs.data(), s[k].data(), c[k].data(), n);
    }
    sinA26(xs.data(), s26.data(), n);
    cosA26(xs.data(), c26.data(), n);
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(vt::bitsOf(s[A53][i]), vt::bitsOf(s[A50][i])) << mode.name << " x " << vt::hexOf(xs[i]);
      ASSERT_EQ(vt::bitsOf(c[A53][i]), vt::bitsOf(c[A50][i])) << mode.name << " x " << vt::hexOf(xs[i]);
      ASSERT_EQ(vt::bitsOf(s[A26][i]), vt::bitsOf(s26[i])) << mode.name << " x " << vt::hexOf(xs[i]);
      ASSERT_EQ(vt::bitsOf(c[A26][i]), vt::bitsOf(c26[i])) << mode.name << " x " << vt::hexOf(xs[i]);
    }
  }
}

// The A26 kernels' flagged lanes hold the scalar routine's results bit for bit in every mode
// (and under FTZ/DAZ), in whole arrays where they sit among fast-path lanes, infinities and NaNs:
// most of all from 2^23 to 2^30, where a vector form of the routine's steps may serve them.
TEST(SinCos64f, A26FlaggedLanesAreTheRoutines) {
  using K = et::Kernel<double>;
  K* sinA26 = et::resolve(VEKVM_BUILT_Sin_64f, "veksSin_64f_A26", vekvm::sinKernel_64f_A26);
  K* cosA26 = et::resolve(VEKVM_BUILT_Cos_64f, "veksCos_64f_A26", vekvm::cosKernel_64f_A26);
  vt::Rng rng(0x26a);
  std::vector<double> xs;
  for (int i = 0; i < 6000; ++i) {
    const uint64_t r = rng.next() % 16;
    double x = r < 11 ? rng.uniform(0x1p23, 0x1p30)
             : r < 13 ? rng.uniform(0, 0x1p24)
             : r == 13 ? f64(rng.next() & 0x7fefffffffffffffull)
             : r == 14 ? (rng.next() & 1 ? INFINITY : NAN)
                       : f64(vt::bitsOf(0x1p30) + rng.next() % 5 - 2);
    xs.push_back(rng.next() & 1 ? -x : x);
  }
  for (double e : {0x1p23, 0x1.0000000000001p23, 0x1.0000000000001p24, 0x1.fffffffffffffp29})
    xs.push_back(e);
  const int n = int(xs.size());
  const auto flaggedIn = [](double x, double limit) { return !(std::fabs(x) <= limit); };
  for (uint32_t m : {0x0000u, 0x2000u, 0x4000u, 0x6000u, 0x8040u}) {
    vt::FpStateScope scope;
    vt::setMxcsr(vt::kMxcsrDefault | m);
    std::vector<double> s(n), c(n), sk(n), ck(n);
    std::vector<vek64fc> z(n);
    pair(A26).sinCos(xs.data(), s.data(), c.data(), n);
    pair(A26).cis(xs.data(), z.data(), n);
    sinA26(xs.data(), sk.data(), n);
    cosA26(xs.data(), ck.data(), n);
    for (int i = 0; i < n; ++i) {
      double rs, rc;
      vekvm::sinCosSpecial_64f_A26(&xs[i], &rs, &rc);
      const std::string at = "x " + vt::hexOf(xs[i]) + " mode " + std::to_string(m);
      if (flaggedIn(xs[i], 0x1p23)) {
        ASSERT_EQ(vt::bitsOf(s[i]), vt::bitsOf(rs)) << "SinCos sin " << at;
        ASSERT_EQ(vt::bitsOf(c[i]), vt::bitsOf(rc)) << "SinCos cos " << at;
        ASSERT_EQ(vt::bitsOf(z[i].im), vt::bitsOf(rs)) << "CIS sin " << at;
        ASSERT_EQ(vt::bitsOf(z[i].re), vt::bitsOf(rc)) << "CIS cos " << at;
      }
      if (flaggedIn(xs[i], 0x1p24)) {
        ASSERT_EQ(vt::bitsOf(sk[i]), vt::bitsOf(rs)) << "Sin " << at;
      }
      // (Cos flags from |pi/2 - |x|| > 2^23, rounded in the mode: arguments within 2 of 2^23 are
      // left out.)
      if (flaggedIn(xs[i], 0x1p23 + 2)) {
        ASSERT_EQ(vt::bitsOf(ck[i]), vt::bitsOf(rc)) << "Cos " << at;
      }
    }
  }
}

// Whole arrays whose vectors of 8 hold every mix of fast-range and flagged lanes (from one
// flagged lane to all, at every position, blocks of one kind and blocks of both): each element
// is the element computed alone, bit for bit, through both families, in every mode, under
// FTZ/DAZ, and whether or not the inexact flag is raised when the call begins.
TEST(SinCos64f, MixedBlocksAreTheElementsAlone) {
  vt::Rng rng(0xb10c);
  std::vector<double> xs;
  for (int v = 0; v < 400; ++v) {
    const int kind = int(rng.next() % 4);
    const uint64_t flagged = kind == 0 ? 0 : kind == 1 ? 0xff : kind == 2 ? 1ull << (rng.next() % 8) : rng.next();
    for (int l = 0; l < 8; ++l) {
      double x;
      if ((flagged >> l) & 1) {
        const uint64_t r = rng.next() % 8;
        x = r < 4 ? rng.uniform(0x1p23, 0x1p24) : r < 6 ? rng.uniform(0x1p24, 0x1p31)
          : r == 6 ? f64(rng.next() & 0x7fefffffffffffffull) : (rng.next() & 1 ? INFINITY : NAN);
        if (r < 7 && x <= 0x1p23) x = 0x1.0000000000001p23;
      } else {
        const uint64_t r = rng.next() % 8;
        x = r < 5 ? rng.uniform(0, 0x1p23) : r == 5 ? 0.0 : r == 6 ? f64(rng.next() & 0xfffffffffffffull) : 0x1p23;
      }
      xs.push_back(rng.next() & 1 ? -x : x);
    }
  }
  xs.resize(xs.size() - 3);  // and a tail
  const int n = int(xs.size());
  for (int k : {A50, A53, A26}) {
    for (uint32_t m : {0x0000u, 0x2000u, 0x4000u, 0x6000u, 0x8040u, 0x0020u}) {
      vt::FpStateScope scope;
      std::vector<double> s(n), c(n);
      std::vector<vek64fc> z(n);
      vt::setMxcsr(vt::kMxcsrDefault | m);
      pair(k).sinCos(xs.data(), s.data(), c.data(), n);
      vt::setMxcsr(vt::kMxcsrDefault | m);
      pair(k).cis(xs.data(), z.data(), n);
      for (int i = 0; i < n; ++i) {
        double s1, c1;
        vek64fc z1;
        vt::setMxcsr(vt::kMxcsrDefault | m);
        pair(k).sinCos(&xs[i], &s1, &c1, 1);
        pair(k).cis(&xs[i], &z1, 1);
        const std::string at = std::string(pair(k).name) + " x " + vt::hexOf(xs[i]) + " at " + std::to_string(i) + " mode " + std::to_string(m);
        ASSERT_EQ(vt::bitsOf(s[i]), vt::bitsOf(s1)) << at;
        ASSERT_EQ(vt::bitsOf(c[i]), vt::bitsOf(c1)) << at;
        ASSERT_EQ(vt::bitsOf(z[i].im), vt::bitsOf(z1.im)) << at;
        ASSERT_EQ(vt::bitsOf(z[i].re), vt::bitsOf(z1.re)) << at;
      }
    }
  }
}

// sin(+-0) = +-0 and cos(+-0) = 1 in every class, both families and every rounding mode.
TEST(SinCos64f, ZerosInEveryMode) {
  for (const auto& mode : vt::kRoundingModes) {
    vt::FpStateScope scope;
    vt::setMxcsr(vt::kMxcsrDefault | mode.rc);
    for (int s : {A50, A53, A26}) {
      for (double z : {0.0, -0.0}) {
        for (int pos : {5, 35}) {
          const tsc::Result<double> a = tsc::sinCosAt(pair(s).sinCos, z, pos, 40);
          const tsc::Result<double> b = tsc::cisAt(pair(s).cis, z, pos, 40);
          EXPECT_EQ(vt::bitsOf(a.s), vt::bitsOf(z)) << pair(s).name << " " << mode.name;
          EXPECT_EQ(a.c, 1.0) << pair(s).name << " " << mode.name;
          EXPECT_EQ(vt::bitsOf(b.s), vt::bitsOf(z)) << pair(s).name << " CIS " << mode.name;
          EXPECT_EQ(b.c, 1.0) << pair(s).name << " CIS " << mode.name;
        }
      }
    }
  }
}

TEST(SinCos64f, CisAgreesWithSinCos) {
  const std::vector<double> xs = tsc::mixedInputs<double>(3000, kLimits);
  std::vector<double> finite;
  for (double x : xs)
    if (!std::isinf(x)) finite.push_back(x);
  for (int s : {A50, A53, A26}) {
    tsc::checkAgreement(pair(s), xs);
    tsc::checkAgreement(pair(s), finite);  // NaNs without infinities: no status
  }
}

TEST(SinCos64f, DestinationsAliased) {
  const std::vector<double> xs = tsc::mixedInputs<double>(64, kLimits);
  for (int s : {A50, A53, A26}) tsc::checkAliasing(pair(s), xs);
}

TEST(SinCos64f, SpecialRoutines) {
  double s = 7, c = 7;
  vek64fc z{7, 7};
  const double finite = 3.0;
  EXPECT_EQ(vekvm::sinCosSpecial_64f(&finite, &s, &c), 0);
  EXPECT_EQ(vekvm::cisSpecial_64fc(&finite, &z), 0);
  EXPECT_EQ(s, 7.0);  // a finite input is never sent and left alone
  EXPECT_EQ(z.re, 7.0);
  const double inf = -INFINITY;
  for (auto f : {vekvm::sinCosSpecial_64f, vekvm::sinCosSpecial_64f_A26}) {
    EXPECT_EQ(f(&inf, &s, &c), StatusDomain);
    EXPECT_EQ(vt::bitsOf(s), 0xfff8000000000000ull);
    EXPECT_EQ(vt::bitsOf(c), 0xfff8000000000000ull);
  }
  for (auto f : {vekvm::cisSpecial_64fc, vekvm::cisSpecial_64fc_A26}) {
    EXPECT_EQ(f(&inf, &z), StatusOk);
    EXPECT_EQ(vt::bitsOf(z.re), 0xfff8000000000000ull);
    EXPECT_EQ(vt::bitsOf(z.im), 0xfff8000000000000ull);
  }
  // The A26 routines' branches for inputs their kernels never send: zeros and tiny values.
  for (double x : {-0.0, 0x1p-300}) {
    EXPECT_EQ(vekvm::sinCosSpecial_64f_A26(&x, &s, &c), StatusOk);
    EXPECT_EQ(vekvm::cisSpecial_64fc_A26(&x, &z), StatusOk);
    EXPECT_EQ(vt::bitsOf(s), vt::bitsOf(x));
    EXPECT_EQ(c, x == 0 ? 1.0 : 1.0 - std::fabs(x));
    EXPECT_EQ(vt::bitsOf(z.im), vt::bitsOf(s));
    EXPECT_EQ(vt::bitsOf(z.re), vt::bitsOf(c));
  }
}

TEST(SinCos64f, AccuracyAgainstMpfr) {
  std::vector<double> xs = t64::inputs(et::samples(15000));
  vt::Rng rng(0x64c5);
  for (int i = 0; i < et::samples(15000); ++i) xs.push_back(rng.uniform(-0x1p23, 0x1p23));
  for (double v : kLimits) xs.push_back(v);
  for (int s : {A50, A53, A26}) tsc::accuracy(pair(s), xs, t64::kBound[s], s == A26 ? 0 : 4);
}

}  // namespace
