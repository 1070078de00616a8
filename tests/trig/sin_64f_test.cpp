// Real sine of 64f arrays: the reduction tables' known rows, the values of every class on both
// sides of the fast-path bound and for huge arguments, zeros and tiny arguments in every
// rounding mode, the domain rule for infinities, NaN payloads, oddness, and accuracy against
// MPFR over the whole range.
#include "trig/sin_64f.h"

#include "frame/built.h"
#include "trig/reduce_64f.h"
#include "trig/trig64_testing.h"
#include "trig/trig_special_64f.h"

namespace {

using vt::bitsOf;

et::Kernel<double>* const* kernels() {
  static et::Kernel<double>* ks[3] = {
      et::resolve(VEKVM_BUILT_Sin_64f, "veksSin_64f_A50", vekvm::sinKernel_64f_A50),
      et::resolve(VEKVM_BUILT_Sin_64f, "veksSin_64f_A53", vekvm::sinKernel_64f_A53),
      et::resolve(VEKVM_BUILT_Sin_64f, "veksSin_64f_A26", vekvm::sinKernel_64f_A26)};
  return ks;
}

TEST(Trig64Tables, KnownRows) {
  auto row = [](const vekvm::TrigRow512& r) {
    return std::vector<uint64_t>{bitsOf(r.P), bitsOf(r.d), bitsOf(r.Vhi), bitsOf(r.Vlo)};
  };
  using V = std::vector<uint64_t>;
  EXPECT_EQ(row(vekvm::sinTable512_64f[0]), (V{0, 0x3ff0000000000000, 0, 0}));
  EXPECT_EQ(row(vekvm::sinTable512_64f[1]),
            (V{0xbf13bd2c8da49511, 0x3ff0000000000000, 0x3f8921d1fcdec784, 0x3c29878ea0000000}));
  EXPECT_EQ(row(vekvm::sinTable512_64f[64]),
            (V{0x3fca827999fcef32, 0x3fe0000000000000, 0x3fe6a09e667f3bcd, 0xbc8bdd3400000000}));
  EXPECT_EQ(row(vekvm::sinTable512_64f[127]),
            (V{0xbf6b78b80c84e1ee, 0x3f90000000000000, 0x3fefff62169b92db, 0x3c85dda3c0000000}));
  EXPECT_EQ(row(vekvm::sinTable512_64f[128]), (V{0, 0, 0x3ff0000000000000, 0}));
  EXPECT_EQ(row(vekvm::sinTable512_64f[256]), (V{0, 0xbff0000000000000, 0, 0}));
  EXPECT_EQ(row(vekvm::cosTable512_64f[0]), (V{0, 0, 0x3ff0000000000000, 0}));
  EXPECT_EQ(row(vekvm::cosTable512_64f[128]), (V{0, 0xbff0000000000000, 0, 0}));
  for (int j = 0; j < 512; ++j)
    EXPECT_EQ(row(vekvm::cosTable512_64f[j]), row(vekvm::sinTable512_64f[(j + 128) & 511]));
  // 1/(2 pi): rows 0..885 are zero; row 886 holds floor(8/(2 pi)) = 1 in its lowest bit.
  EXPECT_EQ(vekvm::invTwoPiBits_64f[885][2], 0u);
  EXPECT_EQ(vekvm::invTwoPiBits_64f[886][2], 1u);
  // row 1077: floor(2^194/(2 pi)) mod 2^192, the bits of 1/(2 pi) from 2^-3 on
  EXPECT_EQ(vekvm::invTwoPiBits_64f[1077][0], 0xa2f9836e4e441529u);
  const auto& t = vekvm::sinCosTable16_64f;
  EXPECT_EQ(bitsOf(t.cos[8]), 0u);
  EXPECT_EQ(bitsOf(t.sin[8]), 0x3ff0000000000000u);
  EXPECT_EQ(t.low[0], 0u);
  EXPECT_EQ(t.low[8], 0u);
  EXPECT_EQ(bitsOf(t.sin[4]), 0x3fe6a09e667f3bcdu);
}

TEST(Sin64f, KnownValues) {
  t64::checkCases(kernels(), {
      {0x0000000000000000, {0x0000000000000000, 0x0000000000000000, 0x0000000000000000}},
      {0x8000000000000000, {0x8000000000000000, 0x8000000000000000, 0x8000000000000000}},
      {0x3ff0000000000000, {0x3feaed548f090cee, 0x3feaed548f090cee, 0x3feaed548c46e026}},
      {0x400921fb54442d18, {0x3ca1a62633145c07, 0x3ca1a62633145c07, 0x3ca1a62633145c06}},
      // 2^24 stays on the fast path, the next double takes the large reduction
      {0x4170000000000000, {0xbfe8f22f8433d6ef, 0xbfe8f22f8433d6ee, 0xbfe8f22f817e9439}},
      {0x4170000000000001, {0xbfe8f22f82f32986, 0xbfe8f22f82f32986, 0xbfe8f22f82f32986}},
      {0x4480f0cf064dd592 /* 1e22 */, {0xbfeb453ab76bf397, 0xbfeb453ab76bf397, 0xbfeb453ab76bf397}},
      {0xfe37e43c8800759c /* -1e300 */, {0x3fea2c16b010e385, 0x3fea2c16b010e385, 0x3fea2c16b010e385}},
      {0x7fefffffffffffff, {0x3f7452fc98b34e97, 0x3f7452fc98b34e97, 0x3f7452fc98b34e97}},
  });
}

// Zeros keep their sign and tiny arguments come back unchanged, in every rounding mode.
TEST(Sin64f, ZerosAndTinyInEveryMode) {
  const uint64_t xs[] = {0, 0x8000000000000000, 1, 0x8000000000000001, 0x000fffffffffffff,
                         0x81a56e1fc2f8f359 /* -1e-300 */, 0x3e40000000000000};
  for (const auto& mode : vt::kRoundingModes)
    for (int s : {t64::A50, t64::A53, t64::A26})
      for (uint64_t b : xs) {
        vt::FpStateScope scope;
        vt::setMxcsr(vt::kMxcsrDefault | mode.rc);
        double y;
        et::callAt<double>(kernels()[s], vt::f64(b), y, 3, 20);
        if (b == 0x3e40000000000000) {  // 2^-27: sin is 2^-27 (1 - 2^-56 / 6): one step below
          EXPECT_LE(std::fabs(y - vt::f64(b)), 0x1p-79) << s << " " << mode.name;
          continue;
        }
        // |sin x| < |x| here: a directed mode may return the neighbour toward zero
        const bool nearest = mode.mpfr == MPFR_RNDN;
        const bool zero = (b << 1) == 0;
        // (for the smallest subnormal that neighbour is a zero, of either sign)
        const bool least = (b << 1) == 2;
        EXPECT_TRUE(bitsOf(y) == b || (!nearest && !zero && bitsOf(y) == b - 1) ||
                    (!nearest && least && y == 0))
            << "class " << s << " " << mode.name << " x " << vt::hexOf(vt::f64(b)) << " got "
            << vt::hexOf(y);
      }
}

TEST(Sin64f, InfinitiesAndNaNs) { t64::checkSpecials(kernels(), [](double x) { return std::sin(x); }); }

TEST(Sin64f, TrigSpecialRoutine) {
  double y = 0;
  const double inf = INFINITY, nan = vt::f64(0xfff0000000000007ull);
  EXPECT_EQ(vekvm::trigSpecial_64f(&inf, &y), StatusDomain);
  EXPECT_EQ(bitsOf(y), 0xfff8000000000000u);
  EXPECT_EQ(vekvm::trigSpecial_64f(&nan, &y), 0);
  EXPECT_EQ(bitsOf(y), 0xfff8000000000007u);
}

// sin(-x) = -sin(x) bit for bit in every class, on the fast and the large paths.
TEST(Sin64f, Odd) {
  const auto xs = t64::inputs(2000);
  std::vector<double> neg(xs.size()), y(xs.size()), yn(xs.size());
  for (size_t i = 0; i < xs.size(); ++i) neg[i] = -xs[i];
  for (int s : {t64::A50, t64::A53, t64::A26}) {
    kernels()[s](xs.data(), y.data(), int(xs.size()));
    kernels()[s](neg.data(), yn.data(), int(xs.size()));
    for (size_t i = 0; i < xs.size(); ++i)
      ASSERT_EQ(bitsOf(y[i]) ^ 0x8000000000000000ull, bitsOf(yn[i])) << s << " " << xs[i];
  }
}

TEST(Sin64fAccuracy, WholeRange) {
  const auto xs = t64::inputs(et::samples(20000));
  const char* names[3] = {"veksSin_64f_A50", "veksSin_64f_A53", "veksSin_64f_A26"};
  for (int s : {t64::A50, t64::A53, t64::A26})
    t64::accuracy(names[s], kernels()[s], mpfr_sin, t64::kBound[s], xs);
}

}  // namespace
