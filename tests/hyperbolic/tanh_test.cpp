// Real hyperbolic tangent: the tables' known rows, row bounds, values fixed by the known rows,
// saturation to +-1, tiny arguments, signs, NaN payloads, mixed blocks, and accuracy against MPFR.
#include "hyperbolic/tanh.h"

#include "frame/built.h"
#include "sinhcosh_testing.h"

namespace {

using vt::f32;
using vt::f64;
using ht::Want;

// The flag, the names and the kernels go in together, and calling the object with a slot number,
// as in k32(s), gives the kernel that the tests run. Names and kernels must list the classes in
// the same order, or a failure is reported under another class's name.
const vt::ClassKernels<et::Kernel<float>> k32{VEKVM_BUILT_Tanh_32f,
    {"veksTanh_32f_A21", "veksTanh_32f_A24", "veksTanh_32f_A11"},
    {vekvm::tanhKernel_32f_A21, vekvm::tanhKernel_32f_A24, vekvm::tanhKernel_32f_A11}};
const vt::ClassKernels<et::Kernel<double>> k64{VEKVM_BUILT_Tanh_64f,
    {"veksTanh_64f_A50", "veksTanh_64f_A53", "veksTanh_64f_A26"},
    {vekvm::tanhKernel_64f_A50, vekvm::tanhKernel_64f_A53, vekvm::tanhKernel_64f_A26}};
// These enumerators are the slot numbers, so A21 and A50 are 0 and A11 and A26 are 2. They index
// the kernels, the names and the bounds alike; a change of order has to be made in all of them.
enum { A21, A24, A11 };
enum { A50, A53, A26 };
const char* const* kNames32 = k32.names;
const char* const* kNames64 = k64.names;
// Bounds in ulp, by slot. A float has 24 significant bits, so 8192 = 2^13 leaves about 24 - 13 =
// 11 good bits; for double, 134217728 = 2^27 leaves 53 - 27 = 26.
const double kBound32[3] = {8, 1, 8192};
const double kBound64[3] = {8, 1, 134217728.0};

// Compares bit patterns, not values, so a coefficient off by one ulp or a zero of the wrong sign
// fails here even where the accuracy sweep would not notice it.
TEST(TanhTables, KnownRows) {
  using vt::bitsOf;
  const auto& t = vekvm::tanhIntervalTable_32f;
  // rows 0, 1, 16, 30: centre, c0, c0lo, c1 .. c6
  const int rows32[4] = {0, 1, 16, 30};
  const uint32_t v32[4][9] = {
      {0, 0, 0, 0x3f800000, 0xb0343c7b, 0xbeaaaaa5, 0xb76dd6b9, 0x3e0910e9, 0xbc0e2f66},
      {0x3d700000, 0x3d6fb9c9, 0xb0a1501e, 0x3f7f1f84, 0xbd6ee69d, 0xbeab0612, 0xbe1c276d, 0x43761143, 0x460bda12},
      {0x3f500000, 0x3f2bc480, 0xb2ef278a, 0x3f0cbfe7, 0xbebce070, 0x3d839143, 0x3da38508, 0xbd795bed, 0x3c1d7bfb},
      {0x41100000, 0x3f7fffff, 0x32fa6146, 0x338306c6, 0xb383012c, 0x332b3cb6, 0xb2ab78ac, 0x322487b0, 0xb15a1f04}};
  // The index n walks the expected rows and r is the table row it stands for, so n = 2 checks row
  // 16.
  for (int n = 0; n < 4; ++n) {
    const int r = rows32[n];
    EXPECT_EQ(bitsOf(t.centre[r]), v32[n][0]) << r;
    EXPECT_EQ(bitsOf(t.c0[r]), v32[n][1]) << r;
    EXPECT_EQ(bitsOf(t.c0lo[r]), v32[n][2]) << r;
    // The table's c[k] holds coefficient k + 1, which sits in column 3 + k after centre, c0 and
    // c0lo: k = 0 compares c[0] with column 3, that is c1.
    for (int k = 0; k < 6; ++k) EXPECT_EQ(bitsOf(t.c[k][r]), v32[n][3 + k]) << r << " c" << k + 1;
  }
  EXPECT_EQ(t.c0[31], 1.0f);
  // In the constant row the polynomial must add nothing to c0 = 1, whatever the argument. The OR
  // is zero only if all four patterns are +0; a -0 would fail as well.
  EXPECT_EQ(bitsOf(t.centre[31]) | bitsOf(t.c0lo[31]) | bitsOf(t.c[0][31]) | bitsOf(t.c[5][31]), 0u);
  const auto& d = vekvm::tanhIntervalTable_64f;
  // Row 6 in the order centre, c0, c0lo, c1 to c16, which makes 3 + 16 = 19 words. The centre is
  // 1.25, and the c0 here is the exact result that the edge cases expect for that input.
  const uint64_t r6[19] = {0x3ff4000000000000, 0x3feb2523bb6b2dee, 0x3c73b3e9ec0b8f1c, 0x3fd1f25131e3a8c0,
                           0xbfce7291743d7555, 0x3fbbba40cbef72be, 0xbf89c7a02788557c, 0xbf93a7a011ff8c2a,
                           0x3f8f1cf6c7f5b00a, 0xbf7326bd4914222a, 0xbf4ca3f1f2b9192b, 0x3f5be9392199ec18,
                           0xbf4b852a6e0758d5, 0x3f19bc98ddf0f340, 0x3f23524622610430, 0xbf1e40bdead17e6b,
                           0x3f02cd40e0ad0a9f, 0x3ed9065ae369b212, 0xbef02d288b5b3371};
  EXPECT_EQ(bitsOf(d.centre[6]), r6[0]);
  EXPECT_EQ(bitsOf(d.c0[6]), r6[1]);
  EXPECT_EQ(bitsOf(d.c0lo[6]), r6[2]);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(bitsOf(d.c[k][6]), r6[3 + k]) << "c" << k + 1;
  EXPECT_EQ(bitsOf(d.centre[14]), 0x4034000000000000u);
  EXPECT_EQ(bitsOf(d.c0lo[14]), 0xbc63981083b55870u);
  EXPECT_EQ(bitsOf(d.c[15][14]), 0xbab5a71b5f7d9035u);
  // Row 0 follows the series x - x^3/3 + ..., so c1 is exactly 1 and c3 is -1/3 rounded to double.
  EXPECT_EQ(bitsOf(d.c[0][0]), 0x3ff0000000000000u);
  EXPECT_EQ(bitsOf(d.c[2][0]), 0xbfd5555555555555u);
  EXPECT_EQ(bitsOf(d.c[15][0]), 0x3f35e67ab76a26e7u);
  EXPECT_EQ(d.c0[15], 1.0);
}

constexpr uint32_t kOne32 = 0x3f800000;
constexpr uint64_t kOne64 = 0x3ff0000000000000;

TEST(Tanh32f, EdgeCases) {
  using C = ht::Case<uint32_t>;
  // The edges follow from four rows per power of two: row 2 starts at 1/16, row 14 at 1/2 and row
  // 30 at 8. Row 30 is therefore 2 wide with its centre at 9, and the constant row 31 starts at
  // 10.
  const std::vector<C> all = {
      {0x00000000, Want::kBits, 0x00000000, 0},
      {0x80000000, Want::kBits, 0x80000000, 0},
      {0x0da24260, Want::kBits, 0x0da24260, 0},   // 1e-30 comes back as it is
      {0x00000001, Want::kBits, 0x00000001, 0},   // and so does a subnormal
      {0x80400000, Want::kBits, 0x80400000, 0},
      {0x41100000, Want::kBits, 0x3f7fffff, 0},   // 9: row 30 at its centre gives c0
      {0x41200000, Want::kBits, kOne32, 0},       // 10: the constant row
      {0xc1200000, Want::kBits, 0xbf800000, 0},
      {0x7f1fffff, Want::kBits, kOne32, 0},       // last finite magnitude on the vector path
      {0x7f200000, Want::kBits, kOne32, 0},       // 1.25 * 2^127: the fixup
      {0xff7fffff, Want::kBits, 0xbf800000, 0},
      {0x7f800000, Want::kBits, kOne32, 0},       // +Inf -> 1
      {0xff800000, Want::kBits, 0xbf800000, 0},   // -Inf -> -1
      {0x7fa12345, Want::kBits, 0x7fe12345, 0},   // signalling NaN comes back quiet, payload kept
      {0xffc54321, Want::kBits, 0xffc54321, 0},
      {0x3d5fffff, Want::kAccurate, 0, 0},        // last of row 0
      {0x3d600000, Want::kAccurate, 0, 0},        // 0.0546875: first of row 1
      {0x411fffff, Want::kAccurate, 0, 0},        // last of row 30
  };
  for (int s : {A21, A24, A11}) ht::runCases<float>(k32(s), kNames32[s], all, mpfr_tanh, kBound32[s]);
  // 9.5 gives 1 where c0lo is read and 0.99999994 where it is not.
  const std::vector<C> a24 = {{0x41180000, Want::kBits, kOne32, 0}};
  // At 9.5, c0 = 1 - 6.0e-8 and the polynomial adds about 1.9e-8, less than half the float spacing
  // of 6.0e-8, so the sum rounds back to c0. With c0lo, about 2.9e-8, the total is 1 - 1.1e-8,
  // which rounds to 1.
  const std::vector<C> plain = {{0x41180000, Want::kBits, 0x3f7fffff, 0}};
  for (int s : {A21, A24, A11}) ht::runCases<float>(k32(s), kNames32[s], s == A24 ? a24 : plain, mpfr_tanh, kBound32[s]);
}

TEST(Tanh64f, EdgeCases) {
  using C = ht::Case<uint64_t>;
  // Here there are two rows per power of two: row 2 starts at 1/4, row 6 covers 1 to 1.5 and row
  // 14 covers 16 to 24, so the constant row 15 begins at 24.
  const std::vector<C> all = {
      {0x0000000000000000, Want::kBits, 0, 0},
      {0x8000000000000000, Want::kBits, 0x8000000000000000, 0},
      {0x01a56e1fc2f8f359, Want::kBits, 0x01a56e1fc2f8f359, 0},  // 1e-300
      {0x0000000000000001, Want::kBits, 0x0000000000000001, 0},
      {0x3ff4000000000000, Want::kBits, 0x3feb2523bb6b2dee, 0},  // 1.25: row 6 at its centre
      {0x4038000000000000, Want::kBits, kOne64, 0},              // 24: the constant row
      {0xc038000000000000, Want::kBits, 0xbff0000000000000, 0},
      {0x7fe7ffffffffffff, Want::kBits, kOne64, 0},
      {0x7fe8000000000000, Want::kBits, kOne64, 0},              // 1.5 * 2^1023: the fixup
      {0xffefffffffffffff, Want::kBits, 0xbff0000000000000, 0},
      {0x7ff0000000000000, Want::kBits, kOne64, 0},
      {0xfff0000000000000, Want::kBits, 0xbff0000000000000, 0},
      {0x7ff4000000000123, Want::kBits, 0x7ffc000000000123, 0},
      {0xfff8000000054321, Want::kBits, 0xfff8000000054321, 0},
      {0x3fc7ffffffffffff, Want::kAccurate, 0, 0},  // last of row 0
      {0x3fc8000000000000, Want::kAccurate, 0, 0},  // 0.1875: first of row 1
      {0x4037ffffffffffff, Want::kAccurate, 0, 0},  // last of row 14
  };
  for (int s : {A50, A53, A26}) ht::runCases<double>(k64(s), kNames64[s], all, mpfr_tanh, kBound64[s]);
  // 23.5 (row 14): 1 in A50 and A53, 0x3feffffffffffffd in A26.
  const std::vector<C> full = {{0x4037800000000000, Want::kBits, kOne64, 0}};
  // This result is 1 - 3 * 2^-53, three steps below 1 and far inside the A26 bound. An accuracy
  // check would accept 1 as well, so the case fixes the bits.
  const std::vector<C> a26 = {{0x4037800000000000, Want::kBits, 0x3feffffffffffffd, 0}};
  for (int s : {A50, A53, A26}) ht::runCases<double>(k64(s), kNames64[s], s == A26 ? a26 : full, mpfr_tanh, kBound64[s]);
}

// tanh(-x) is tanh(x) with the sign bit set in every class and mode; +-0 keep their sign in
// every mode; a block that mixes NaNs and infinities with ordinary values keeps the ordinary
// results, in whole blocks and in the tail; the status is always 0.
TEST(Tanh, OddMixedBlocksEveryMode) {
  vt::Rng rng(13);
  std::vector<float> xf;
  std::vector<double> xd;
  for (int i = 0; i < 3000; ++i) {
    // The range passes 10, where the constant row starts. Each third value is scaled to at most
    // 0.012, which lies in row 0, so neighbouring elements use different rows. The values are not
    // negative, which lets the sign test below expect a plain flip of the top bit.
    xf.push_back(float(rng.uniform(0, 12) * (i % 3 == 0 ? 1e-3 : 1)));
    xd.push_back(rng.uniform(0, 26) * (i % 3 == 0 ? 1e-3 : 1));
  }
  // Index 7 is not among the replaced positions 3, 32, 61 and so on, so this zero goes through the
  // positive, negated and mixed arrays unchanged but for its sign.
  xf[7] = 0.0f;
  xd[7] = 0.0;
  for (const auto& mode : vt::kRoundingModes) {
    vt::FpStateScope scope;
    // Expected values for ordinary elements come from the same kernel in the same mode, so exact
    // equality can be asked for under directed rounding too, with no reference value.
    vt::setMxcsr(vt::kMxcsrDefault | mode.rc);
    for (int s = 0; s < 3; ++s) {
      std::vector<float> nf(xf.size()), yp(xf.size()), yn(xf.size()), mix(xf), ym(xf.size());
      for (size_t i = 0; i < xf.size(); ++i) nf[i] = -xf[i];
      // The step 29 is odd, so the index parity alternates: 3 gets a NaN, 32 gets -Inf, 61 a NaN
      // again. It also moves the special element to a different position within successive blocks.
      for (size_t i = 3; i < xf.size(); i += 29) mix[i] = i % 2 ? f32(0x7fc01234) : -INFINITY;
      EXPECT_EQ(k32(s)(xf.data(), yp.data(), int(xf.size())), 0);
      EXPECT_EQ(k32(s)(nf.data(), yn.data(), int(xf.size())), 0);
      // Five elements fewer gives a length of 2995, which leaves 3 over for blocks of 4, 8 or 16.
      // Elements that the full-length call took in a whole block can thus fall in the tail here
      // and must still give the same bits.
      EXPECT_EQ(k32(s)(mix.data(), ym.data(), int(xf.size()) - 5), 0);
      for (size_t i = 0; i < xf.size(); ++i) {
        // Under upward or downward rounding, negating an operand does not in general negate the
        // rounded result, so this fails if the sign takes part in the rounded arithmetic.
        ASSERT_EQ(vt::bitsOf(yn[i]), vt::bitsOf(yp[i]) ^ 0x80000000u) << mode.name << " " << xf[i];
        // The shorter call did not cover the last five elements, so ym has no result to compare
        // there.
        if (i >= xf.size() - 5) continue;
        // Repeats the condition that placed the special values. The i >= 3 test comes first
        // because i is unsigned and i - 3 would wrap for smaller indices.
        const uint32_t want = (i >= 3 && (i - 3) % 29 == 0) ? (i % 2 ? 0x7fc01234u : 0xbf800000u) : vt::bitsOf(yp[i]);
        ASSERT_EQ(vt::bitsOf(ym[i]), want) << mode.name << " " << i;
      }
      EXPECT_EQ(vt::bitsOf(yp[7]), 0u) << mode.name << " " << kNames32[s];
      std::vector<double> nd(xd.size()), zp(xd.size()), zn(xd.size()), mixd(xd), zm(xd.size());
      for (size_t i = 0; i < xd.size(); ++i) nd[i] = -xd[i];
      // The infinity is positive here, where the float half uses -Inf, so the expected result is
      // +1.
      for (size_t i = 3; i < xd.size(); i += 29) mixd[i] = i % 2 ? f64(0x7ff8000000001234) : INFINITY;
      EXPECT_EQ(k64(s)(xd.data(), zp.data(), int(xd.size())), 0);
      EXPECT_EQ(k64(s)(nd.data(), zn.data(), int(xd.size())), 0);
      EXPECT_EQ(k64(s)(mixd.data(), zm.data(), int(xd.size()) - 3), 0);
      for (size_t i = 0; i < xd.size(); ++i) {
        ASSERT_EQ(vt::bitsOf(zn[i]), vt::bitsOf(zp[i]) ^ 0x8000000000000000ull) << mode.name << " " << xd[i];
        if (i >= xd.size() - 3) continue;
        const uint64_t want = (i >= 3 && (i - 3) % 29 == 0) ? (i % 2 ? 0x7ff8000000001234ull : kOne64) : vt::bitsOf(zp[i]);
        ASSERT_EQ(vt::bitsOf(zm[i]), want) << mode.name << " " << i;
      }
      EXPECT_EQ(vt::bitsOf(zp[7]), 0u) << mode.name << " " << kNames64[s];
    }
  }
}

// ---- accuracy -----------------------------------------------------------------------------------
TEST(TanhAccuracy, Float) {
  // The range runs past 10 to reach the constant row. The four centres are row starts, so the
  // steps on either side compare the end of one row with the beginning of the next; they add 4 *
  // 2001 * 2 = 16008 inputs.
  const auto xs = ht::inputs<float, uint32_t>(
      0x7f, et::samples(60000), 11,
      {0x3d600000u /* row 1 */, 0x40000000u /* 2 */, 0x41200000u /* 10 */, 0x3f800000u}, 1000);
  for (int s : {A21, A24, A11}) ht::accuracy<float>(kNames32[s], k32(s), mpfr_tanh, xs, kBound32[s]);
}

TEST(TanhAccuracy, Double) {
  // As for float, with the range passing 24 and the centres again at row starts; 1 begins row 6
  // and 4 begins row 10.
  const auto xs = ht::inputs<double, uint64_t>(
      0x7d, et::samples(40000), 25,
      {0x3fc8000000000000ull /* row 1 */, 0x4010000000000000ull /* 4 */, 0x4038000000000000ull /* 24 */,
       0x3ff0000000000000ull},
      1000);
  for (int s : {A50, A53, A26}) ht::accuracy<double>(kNames64[s], k64(s), mpfr_tanh, xs, kBound64[s]);
}

}  // namespace
