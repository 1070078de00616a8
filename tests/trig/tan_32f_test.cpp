// Real tangent of 32f arrays: the table, bit-exact edge cases in every class (zeros, tiny
// arguments, pi/4, the float nearest pi/2, the fast/large boundary, huge arguments, Inf and
// NaN), zeros and the pole entry in every rounding mode, arrays against one-element calls, and
// accuracy against MPFR over the whole range.
#include "trig/tan_32f.h"

#include "frame/built.h"
#include "trig32_testing.h"

namespace {

enum { A21, A24, A11 };
const char* kNames[3] = {"veksTan_32f_A21", "veksTan_32f_A24", "veksTan_32f_A11"};
const double kBounds[3] = {8, 1, 8192};

t32::Kernel* kernel(int slot) {
  static t32::Kernel* internal[3] = {vekvm::tanKernel_32f_A21, vekvm::tanKernel_32f_A24,
                                     vekvm::tanKernel_32f_A11};
  return et::resolve(VEKVM_BUILT_Tan_32f, kNames[slot], internal[slot]);
}

double ulpOf(float y, float x) {
  mpfr_t mx, my;
  mpfr_init2(mx, 24);
  mpfr_init2(my, 200);
  mpfr_set_flt(mx, x, MPFR_RNDN);
  mpfr_tan(my, mx, MPFR_RNDN);
  const double e = vt::ulpError(y, my);
  mpfr_clear(mx);
  mpfr_clear(my);
  return e;
}

TEST(Tan32Table, Rows) {
  const auto& t = vekvm::tanTable32_32f;
  const uint32_t hi[16] = {0x80000000, 0x3dc9b5dc, 0x3e4bafaf, 0x3e9b5042, 0x3ed413cd, 0x3f08d5b9,
                           0x3f2b0dc1, 0x3f521801, 0x3f800000, 0x3f9bf7ec, 0x3fbf90c7, 0x3fef789e,
                           0x401a827a, 0x4052facf, 0x40a0dff7, 0x41227363};
  const uint32_t lo[16] = {0x80000000, 0x3145b2da, 0x2f2a62b0, 0xb22a39c2, 0xb1c0621a, 0xb25ef963,
                           0x32ab7f99, 0x32ae4285, 0x00000000, 0x33587608, 0x32169d18, 0xb30c3ec0,
                           0xb3cc0622, 0x3390600e, 0x331091dc, 0xb454a046};
  for (int j = 0; j < 16; ++j) {
    EXPECT_EQ(vt::bitsOf(t.hi[j]), hi[j]) << j;
    EXPECT_EQ(vt::bitsOf(t.lo[j]), lo[j]) << j;
    if (j == 0) continue;
    EXPECT_EQ(vt::bitsOf(t.hi[32 - j]), hi[j] ^ 0x80000000u) << j;
    EXPECT_EQ(vt::bitsOf(t.lo[32 - j]), lo[j] ? lo[j] ^ 0x80000000u : 0u) << j;
  }
  // The pole: -FLT_MAX and -2^104, which sum to -2^128.
  EXPECT_EQ(vt::bitsOf(t.hi[16]), 0xff7fffffu);
  EXPECT_EQ(vt::bitsOf(t.lo[16]), 0xf3800000u);
}

TEST(Tan32f, EdgeCases) {
  const std::vector<t32::Case> common = {
      {0x00000000, 0x00000000, 0},   // +0
      {0x80000000, 0x80000000, 0},   // -0
      {0x0da24260, 0x0da24260, 0},   // 1e-30
      {0x00000001, 0x00000001, 0},   // 2^-149
      {0x80000001, 0x80000001, 0},
      {0x3f490fdb, 0x3f800000, 0},   // the float nearest pi/4: exactly 1
      {0xbf490fdb, 0xbf800000, 0},
      {0x7f800000, 0xffc00000, 19},  // +Inf: the default NaN
      {0xff800000, 0xffc00000, 19},
      {0x7fc00000, 0x7fc00000, 0},   // quiet NaN unchanged
      {0x7f800001, 0x7fc00001, 0},   // signalling NaN made quiet, payload kept
      {0xffa54321, 0xffe54321, 0},
  };
  for (int s : {A21, A24, A11}) t32::runCases(kernel(s), kNames[s], common);
  // By class: the float nearest pi/2 and its negative; 8256.0 (the last fast argument) and the
  // next float (the first large one); 1e10; the largest float.
  const uint32_t xs[8] = {0x3fc90fdb, 0xbfc90fdb, 0x46010000, 0x46010001, 0x501502f9, 0x7f7fffff,
                          0xff7fffff, 0xc6010001};
  const uint32_t ys[3][8] = {
      {0xcbae8a4b, 0x4bae8a4b, 0xbdd8db24, 0xbdd6d574, 0xbf0ef001, 0xbf1c9eca, 0x3f1c9eca, 0x3dd6d574},
      {0xcbae8a4a, 0x4bae8a4a, 0xbdd8db24, 0xbdd6d574, 0xbf0ef000, 0xbf1c9eca, 0x3f1c9eca, 0x3dd6d574},
      {0xcbae8a4b, 0x4bae8a4b, 0xbdd8db23, 0xbdd6d573, 0xbf0ef001, 0xbf1c9eca, 0x3f1c9eca, 0x3dd6d573}};
  for (int s : {A21, A24, A11}) {
    std::vector<t32::Case> cases;
    for (int i = 0; i < 8; ++i) cases.push_back({xs[i], ys[s][i], 0});
    t32::runCases(kernel(s), kNames[s], cases);
  }
  // Near pi/2 the result is within the class bound of the true tangent (A21, A24: below 1 ulp).
  for (int s : {A21, A24}) {
    float y;
    et::callAt<float>(kernel(s), vt::f32(0x3fc90fdb), y, 5, 40);
    EXPECT_LT(ulpOf(y, vt::f32(0x3fc90fdb)), 1.0) << kNames[s];
  }
}

// Zeros keep their sign and tiny arguments come back unchanged or one step away in the mode's
// direction, in every rounding mode, in a block and in the tail.
TEST(Tan32f, ZerosAndTinyInEveryMode) {
  const uint32_t xs[] = {0x00000000, 0x80000000, 0x00000001, 0x80000001, 0x0da24260, 0x8da24260};
  for (const auto& mode : vt::kRoundingModes)
    for (int s : {A21, A24, A11})
      for (uint32_t b : xs)
        for (auto [pos, len] : {std::pair{5, 40}, std::pair{35, 40}, std::pair{0, 1}}) {
          vt::FpStateScope scope;
          vt::setMxcsr(vt::kMxcsrDefault | mode.rc);
          float y;
          et::callAt<float>(kernel(s), vt::f32(b), y, pos, len);
          const bool zero = (b << 1) == 0;
          // |tan x| > |x|: rounding away from zero may give the next float outward
          const bool away = (mode.mpfr == MPFR_RNDU && !(b >> 31)) || (mode.mpfr == MPFR_RNDD && (b >> 31));
          EXPECT_TRUE(vt::bitsOf(y) == b || (!zero && away && vt::bitsOf(y) == b + 1))
              << kNames[s] << " " << mode.name << " x " << vt::hexOf(vt::f32(b)) << " got "
              << vt::hexOf(y) << " pos " << pos;
        }
}

// Arguments whose table entry is the pole (x = pi/2 + r modulo pi) with r of either sign, on the
// fast and the large path: finite and accurate in every rounding mode (there the numerator's sum
// would overflow, and in A24 the error of the huge denominator be lost, under a directed mode).
TEST(Tan32f, PoleEntryInEveryMode) {
  const uint32_t xs[] = {0x3fc90fda, 0x3fc90fdb, 0xbfc90fda, 0xbfc90fdb, 0x3fc90fd0, 0x3fc90fe8,
                         0x4096cbe4 /* 3 pi/2 */, 0x4096cbe3, 0x45fffe83, 0x46013d3e,
                         0x4f7f5b2c, 0x7f7fffff, 0x45c7a38e, 0x45e1f2e1};
  for (const auto& mode : vt::kRoundingModes)
    for (int s : {A21, A24, A11})
      for (uint32_t b : xs)
        for (int len : {1, 40}) {
          float y;
          {
            vt::FpStateScope scope;
            vt::setMxcsr(vt::kMxcsrDefault | mode.rc);
            et::callAt<float>(kernel(s), vt::f32(b), y, len == 1 ? 0 : 7, len);
          }
          EXPECT_LE(ulpOf(y, vt::f32(b)), kBounds[s] + 1)
              << kNames[s] << " " << mode.name << " x " << vt::hexOf(vt::f32(b)) << " got "
              << vt::hexOf(y);
        }
}

TEST(Tan32f, ArraysAndStatus) {
  for (int s : {A21, A24, A11}) t32::checkArrays(kernel(s), kNames[s]);
}

// Accuracy in every mode. The inputs add the floats next to the odd multiples of pi/64, where
// the table index changes and the remainder is largest.
TEST(Tan32f, AccuracyAgainstMpfr) {
  std::vector<float> xs = t32::accuracyInputs(et::samples(20000), et::samples(20000), et::samples(3000));
  vt::Rng rng(0x7a4u);
  for (int i = 0; i < et::samples(3000); ++i) {
    const float c = float((2 * int(rng.next() % 2600) + 1) * 3.14159265358979323846 / 64);
    for (float v : {c, std::nextafter(c, 0.0f), std::nextafter(c, INFINITY)}) xs.push_back(i % 2 ? v : -v);
  }
  for (int s : {A21, A24, A11}) {
    const t32::Fig f = t32::measureAll(kernel(s), kNames[s], mpfr_tan, xs);
    EXPECT_LE(f.nearest, kBounds[s]) << kNames[s];
    // A directed mode costs at most about one ulp more (its final rounding): the index shifters,
    // the numerator's sum and, in A24, the denominator's error step round to nearest whatever
    // the mode.
    EXPECT_LE(f.directed, kBounds[s] + 1) << kNames[s];
  }
}

}  // namespace
