// Real sine of 32f arrays: the reduction tables and the large-argument reduction against MPFR,
// bit-exact edge cases, statuses and NaN payloads, arrays against one-element calls, and
// accuracy against MPFR in every rounding mode.
#include "trig/sin_32f.h"

#include "frame/built.h"
#include "trig/reduce_32f.h"
#include "trig32_testing.h"

namespace {

enum { A21, A24, A11 };
const char* kNames[3] = {"veksSin_32f_A21", "veksSin_32f_A24", "veksSin_32f_A11"};

t32::Kernel* kernel(int slot) {
  static t32::Kernel* internal[3] = {vekvm::sinKernel_32f_A21, vekvm::sinKernel_32f_A24,
                                     vekvm::sinKernel_32f_A11};
  return et::resolve(VEKVM_BUILT_Sin_32f, kNames[slot], internal[slot]);
}

TEST(Trig32Tables, KnownRows) {
  const uint32_t* t = vekvm::invTwoPiBits_32f;
  for (int w = 0; w < 57 * 3; ++w) ASSERT_EQ(t[w], 0u) << w;
  const uint32_t rows[3][4] = {{57, 0, 0, 1},
                               {140, 0x000a2f98, 0x36e4e441, 0x529fc275},
                               {255, 0x9a6ee06d, 0xb14acc9e, 0x21c820ff}};
  for (auto& r : rows)
    for (int w = 0; w < 3; ++w) EXPECT_EQ(t[3 * r[0] + w], r[w + 1]) << r[0];
  const uint32_t sin[6][5] = {{0, 0, 0, 0, 0x3f800000},
                              {1, 0xb99de7df, 0x3cc90ab0, 0xb005c998, 0x3f800000},
                              {32, 0xbe95f61a, 0x3f3504f3, 0x324fe77a, 0x3f800000},
                              {64, 0, 0x3f800000, 0, 0},
                              {96, 0x3e95f61a, 0x3f3504f3, 0x324fe77a, 0xbf800000},
                              {128, 0, 0, 0, 0xbf800000}};
  for (auto& r : sin)
    for (int w = 0; w < 4; ++w)
      EXPECT_EQ(vt::bitsOf(vekvm::sinTable256_32f[4 * r[0] + w]), r[w + 1]) << r[0] << " " << w;
  for (int j = 0; j < 256; ++j)
    for (int w = 0; w < 4; ++w)
      ASSERT_EQ(vt::bitsOf(vekvm::cosTable256_32f[4 * j + w]),
                vt::bitsOf(vekvm::sinTable256_32f[4 * ((j + 64) % 256) + w]));
}

// x = 2 pi j/256 + rhi + rlo modulo 2 pi, against MPFR, for every binade above the fast range
// (both signs); and the rows that the known arguments reach.
TEST(Trig32Reduce, LargeArgumentsAgainstMpfr) {
  using namespace vekvm;
  vt::Rng rng(0x2b1u);
  alignas(64) float xs[16];
  mpfr_t twoPi, v, w;
  mpfr_inits2(600, twoPi, v, w, (mpfr_ptr)nullptr);
  mpfr_const_pi(twoPi, MPFR_RNDN);
  mpfr_mul_2ui(twoPi, twoPi, 1, MPFR_RNDN);
  double worst = 0;
  for (int e = 140; e <= 254; ++e) {
    for (int rep = 0; rep < 8; ++rep) {
      for (int l = 0; l < 16; ++l)
        xs[l] = vt::f32((uint32_t(e) << 23) | (uint32_t(rng.next()) & 0x7fffffu) |
                        (l & 1 ? 0x80000000u : 0u));
      if (e == 254 && rep == 0) xs[0] = vt::f32(0x7f7fffff);
      const trig32::LargeReduced lr = trig32::largeReduce(load(xs));
      for (int l = 0; l < 16; ++l) {
        const int j = int(vt::bitsOf(lane(from_bits(lr.j), l)));
        // v = x - (2 pi j/256 + rhi + rlo), brought to (-pi, pi]
        mpfr_set_flt(v, xs[l], MPFR_RNDN);
        mpfr_mul_ui(w, twoPi, j, MPFR_RNDN);
        mpfr_div_2ui(w, w, 8, MPFR_RNDN);
        mpfr_sub(v, v, w, MPFR_RNDN);
        mpfr_set_flt(w, lane(lr.rhi, l), MPFR_RNDN);
        mpfr_sub(v, v, w, MPFR_RNDN);
        mpfr_set_flt(w, lane(lr.rlo, l), MPFR_RNDN);
        mpfr_sub(v, v, w, MPFR_RNDN);
        mpfr_remainder(v, v, twoPi, MPFR_RNDN);
        const double err = std::fabs(mpfr_get_d(v, MPFR_RNDN));
        worst = std::max(worst, err);
        ASSERT_LT(err, 0x1p-52) << vt::hexOf(xs[l]);
        ASSERT_LE(std::fabs(lane(lr.rhi, l)), 0.0124f) << vt::hexOf(xs[l]);
      }
    }
  }
  std::printf("  large reduction: worst |x - (2 pi j/256 + Rhi + Rlo)| mod 2 pi = %.3g\n", worst);
  mpfr_clears(twoPi, v, w, (mpfr_ptr)nullptr);

  // Known arguments: j, Rhi, Rlo.
  const uint32_t known[4][4] = {{0x461c4001, 141, 0xbbf60424, 0x2f0c52b8},
                                {0xc61c4001, 115, 0x3bf60424, 0xaf0c52b8},
                                {0x4b800000, 220, 0xbc2a53b4, 0},
                                {0x7f7fffff, 234, 0xbc14e639, 0xaf17dfb1}};
  for (int l = 0; l < 16; ++l) xs[l] = vt::f32(known[l % 4][0]);
  const trig32::LargeReduced lr = trig32::largeReduce(load(xs));
  for (int l = 0; l < 4; ++l) {
    EXPECT_EQ(vt::bitsOf(lane(from_bits(lr.j), l)), known[l][1]) << l;
    EXPECT_EQ(vt::bitsOf(lane(lr.rhi, l)), known[l][2]) << l;
    if (known[l][3]) { EXPECT_EQ(vt::bitsOf(lane(lr.rlo, l)), known[l][3]) << l; }
  }
}

TEST(Sin32f, EdgeCases) {
  const float sub = vt::f32(0x00400000);  // 2^-127
  const uint32_t subA11 = vt::bitsOf(sub * vt::f32(0x3f7ff87c));
  const std::vector<t32::Case> common = {
      {0x00000000, 0x00000000, 0},   // +0
      {0x80000000, 0x80000000, 0},   // -0
      {0x461c4001, 0xbe9cf359, 0},   // 10000.0009765625: the first large argument
      {0xc61c4001, 0x3e9cf359, 0},
      {0x4b800000, 0xbf47917c, 0},   // 2^24
      {0x71800000, 0xbf5f476d, 0},   // 2^100
      {0x7f7fffff, 0xbf0599b3, 0},   // FLT_MAX
      {0xff7fffff, 0x3f0599b3, 0},
      {0x7f800000, 0xffc00000, 19},  // +Inf: the default NaN
      {0xff800000, 0xffc00000, 19},
      {0x7fc00000, 0x7fc00000, 0},   // quiet NaN unchanged
      {0x7f800001, 0x7fc00001, 0},   // signalling NaN made quiet, payload kept
      {0xffa54321, 0xffe54321, 0},
  };
  for (int s : {A21, A24, A11}) t32::runCases(kernel(s), kNames[s], common);
  for (int s : {A21, A24}) {
    t32::runCases(kernel(s), kNames[s],
                  {{0x00400000, 0x00400000, 0}, {0x80000001, 0x80000001, 0}, {0x39800000, 0x39800000, 0}});
  }
  t32::runCases(kernel(A11), kNames[A11], {{0x00400000, subA11, 0}, {0x80400000, subA11 | 0x80000000u, 0}});
  // 10000.0 itself stays on the fast path.
  t32::runCases(kernel(A21), kNames[A21], {{0x461c4000, 0xbe9c797d, 0}, {0xc61c4000, 0x3e9c797d, 0}});
}

// The signs of zero and the size of the remainder hold in every rounding mode.
TEST(Sin32f, DirectedModes) {
  for (const auto& mode : vt::kRoundingModes) {
    vt::FpStateScope scope;
    vt::setMxcsr(vt::kMxcsrDefault | mode.rc);
    for (int s : {A21, A24, A11}) {
      float y;
      et::callAt<float>(kernel(s), 0.0f, y, 5, 40);
      EXPECT_EQ(vt::bitsOf(y), 0u) << kNames[s] << " " << mode.name;
      et::callAt<float>(kernel(s), -0.0f, y, 35, 40);
      EXPECT_EQ(vt::bitsOf(y), 0x80000000u) << kNames[s] << " " << mode.name;
    }
  }
}

TEST(Sin32f, ArraysAndStatus) {
  for (int s : {A21, A24, A11}) t32::checkArrays(kernel(s), kNames[s]);
}

TEST(Sin32f, AccuracyAgainstMpfr) {
  const std::vector<float> xs = t32::accuracyInputs(et::samples(20000), et::samples(20000), et::samples(3000));
  const double bounds[3] = {8, 1, 8192};
  for (int s : {A21, A24, A11}) {
    const t32::Fig f = t32::measureAll(kernel(s), kNames[s], mpfr_sin, xs);
    EXPECT_LE(f.nearest, bounds[s]) << kNames[s];
    // The directed modes are reported; they stay within a few ulps of the nearest figure
    // because the reduction's shifter rounds to nearest whatever the mode.
    EXPECT_LE(f.directed, bounds[s] + 4) << kNames[s];
  }
}

}  // namespace
