// Inverse complementary error function: known table rows, the special values of every class
// (poles at 0 and 2, the domain outside [0, 2], NaN, the centre x = 1), the routines' tails and
// set boundary, last-event-wins statuses, the reflection x -> 2 - x, and accuracy against MPFR.
#include "erfinv/erfcinv.h"

#include <cmath>

#include "erfinv_testing.h"
#include "frame/built.h"

namespace {

using vt::f32;
using vt::f64;

// Tests the inverse erfc kernels and the scalar routines behind them. Tables and special arguments
// are compared bit for bit, the routines are called directly for the small arguments that the
// vector path leaves to them, and the accuracy sweeps then drive each kernel over a mixed input
// set with MPFR references. Kernels, names and bounds share one index per class. Symmetry about x
// = 1 gives a further check that needs no reference values.
const vt::ClassKernels<eit::Kernel<float>> k32{VEKVM_BUILT_ErfcInv,
    {"veksErfcInv_32f_A21", "veksErfcInv_32f_A24", "veksErfcInv_32f_A11"},
    {vekvm::erfcInvKernel_32f_A21, vekvm::erfcInvKernel_32f_A24, vekvm::erfcInvKernel_32f_A11}};
const vt::ClassKernels<eit::Kernel<double>> k64{VEKVM_BUILT_ErfcInv,
    {"veksErfcInv_64f_A50", "veksErfcInv_64f_A53", "veksErfcInv_64f_A26"},
    {vekvm::erfcInvKernel_64f_A50, vekvm::erfcInvKernel_64f_A53, vekvm::erfcInvKernel_64f_A26}};
const char* const* kNames32 = k32.names;
const char* const* kNames64 = k64.names;
// These values index k32, k64, the name arrays and the local bounds, so their order must follow
// the initializers above.
enum { A21, A24, A11 };
enum { A50, A53, A26 };
// The exact NaN expected for arguments outside [0, 2]: quiet, sign bit set, no further payload.
constexpr uint32_t kNan32 = 0xffc00000;
constexpr uint64_t kNan64 = 0xfff8000000000000;

TEST(ErfcInvTables, KnownRows) {
  using vt::bitsOf;
  // c5[47] is nonzero and c0[48] is zero, which pins the end of the A21 data at 48 entries.
  const auto& a = vekvm::erfcInvIntervalTable32_A21;
  EXPECT_EQ(bitsOf(a.c5[0]), 0x780c51b5u);
  EXPECT_EQ(bitsOf(a.c0[32]), 0xc00319deu);
  EXPECT_EQ(bitsOf(a.c5[47]), 0x3d9b8a50u);
  EXPECT_EQ(bitsOf(a.c0[48]), 0u);
  const auto& b = vekvm::erfcInvIntervalTable32_A24;
  EXPECT_EQ(bitsOf(b.g0[4]), 0x406ea8f1u);
  EXPECT_EQ(bitsOf(b.q5[92]), 0xbced4ca5u);
  const auto& c = vekvm::erfcInvIntervalTable32_A11;
  EXPECT_EQ(bitsOf(c.c3[0]), 0x605abcb1u);
  EXPECT_EQ(bitsOf(c.c0[24]), 0u);
  const auto& t = vekvm::erfcInvTail32;
  EXPECT_EQ(bitsOf(t.pq[12]), 0x3ff00030858a3e1full);
  EXPECT_EQ(bitsOf(t.rcp[22]), 0x3fd6c16c16c16c18ull);
  EXPECT_EQ(bitsOf(t.ln[15]), 0x3fe5ad404c359f2dull);
  EXPECT_EQ(bitsOf(t.sqrt[24]), 0x3ffc000000000000ull);
  const auto& u = vekvm::erfcInvTail64;
  EXPECT_EQ(bitsOf(u.T[511]), 0x3fd0040100000000ull);
  EXPECT_EQ(bitsOf(u.ln[128][1]), 0x3e7e6987918f912bull);
  EXPECT_EQ(bitsOf(u.sq[256][0]), 0x3ff6a64600000000ull);
  // These entries are compared by value; the decimal literals must read back as the identical
  // double. Entries 11 and 12 agree to seven digits, so checking both catches a shift by one.
  EXPECT_EQ(u.rat[0][11][0], 9.29017776505533e-05);
  EXPECT_EQ(u.rat[0][12][0], 9.290177695220336e-05);
  EXPECT_EQ(u.rat[3][12][1], 5.43239079970472e-19);
  EXPECT_EQ(vekvm::erfcInvNodeTable_64f_A50[1][1], 0x41edd4b648f078b3ull);
  EXPECT_EQ(vekvm::erfcInvNodeTable_64f_A53[1][0], 0xe776cf08e3e24089ull);
  EXPECT_EQ(vekvm::erfcInvCubicTable_64f_A26[288][3], 0x462f6c03267f3c6cull);
  EXPECT_EQ(vekvm::erfcInvCubicTable_64f_A26[848][0], 0u);
}

TEST(ErfcInv32f, SpecialValues) {
  // Both zeros are the pole at +Inf and 2 is the pole at -Inf, each with status 18. The neighbours
  // outside, 0x40000001 and 0x80000001, give NaN with 19. 0x337fffff lies just below the vector
  // path, so all classes share the routine's exact result.
  const std::vector<eit::Case<float>> all = {
      {0x00000000, 0x7f800000, 18}, {0x80000000, 0x7f800000, 18}, {0x40000000, 0xff800000, 18},
      {0x40000001, kNan32, 19},     {0x7f7fffff, kNan32, 19},     {0x7f800000, kNan32, 19},
      {0x80000001, kNan32, 19},     {0xbf800000, kNan32, 19},     {0xff800000, kNan32, 19},
      {0x3f800000, 0x00000000, 0},  {0x337fffff, 0x407547cb, 0},
  };
  for (int s : {A21, A24, A11}) eit::runCases<float>(k32(s), kNames32[s], all, 0.25f);
  // 2^-24 is the first argument on the vector path. A11 is left out because its bound there is
  // 8192 ulp, so exact bits cannot be asked of it.
  for (int s : {A21, A24})
    eit::runCases<float>(k32(s), kNames32[s], {{0x33800000, 0x407547cb, 0}}, 0.25f);
  for (int s : {A21, A24, A11})
    for (uint32_t n : {0x7fa00001u, 0xffc12345u}) {
      float y;
      EXPECT_EQ(et::callAt<float>(k32(s), f32(n), y, 5, 40, 0.25f), 0);
      EXPECT_TRUE(std::isnan(y)) << kNames32[s];
      // Only the quiet bit is tested, so the sign and the rest of the payload are left open for
      // floats. The double cases below compare all bits.
      EXPECT_EQ(vt::bitsOf(y) & 0x00400000u, 0x00400000u) << kNames32[s];  // quiet
    }
}

TEST(ErfcInv64f, SpecialValues) {
  const std::vector<eit::Case<double>> all = {
      {0x0000000000000000, 0x7ff0000000000000, 18},
      {0x8000000000000000, 0x7ff0000000000000, 18},
      {0x4000000000000000, 0xfff0000000000000, 18},
      {0xbff0000000000000, kNan64, 19},
      {0x4008000000000000, kNan64, 19},
      {0x7fefffffffffffff, kNan64, 19},
      {0x7ff0000000000000, kNan64, 19},
      {0xfff0000000000000, kNan64, 19},
      {0x8000000000000001, kNan64, 19},
      {0x7ff0000000000001, 0x7ff8000000000001, 0},
      {0xfff8000000012345, 0xfff8000000012345, 0},
      {0x3ff0000000000000, 0x0000000000000000, 0},
  };
  for (int s : {A50, A53, A26}) eit::runCases<double>(k64(s), kNames64[s], all, 0.25);
  // Arguments that fall on a table node, where the offset from the node is zero. 2 - 2^-35 is 2^17
  // steps of 2^-52 below 2, hence 0x20000 taken from the bits of 2.0, and its result differs from
  // that of 2^-35 in the sign bit alone.
  const std::vector<eit::Case<double>> nodes = {
      {0x3fdfc00000000000, 0x3fdecd7a532f687e, 0},  // 0.49609375: node 4350, u = 0
      {0x3dc0000000000000, 0x4012cfdd31385fb6, 0},  // 2^-35: node 0
      {0x3ffffffffffe0000, 0xc012cfdd31385fb6, 0},  // 2 - 2^-35
  };
  for (int s : {A50, A53}) eit::runCases<double>(k64(s), kNames64[s], nodes, 0.25);
}

// The routines' tails: correctly rounded (the double one except, at most, for arguments
// extremely close to a midpoint); the set boundary of the double routine at 2^-53; the
// reflection at 2 - x.
TEST(ErfcInvRoutines, Tails) {
  vt::Rng rng(11);
  mpfr_t mx, my;
  // 64 bits take any float or double argument without rounding. The 80-bit result keeps enough
  // extra digits to measure errors as fractions of an ulp.
  mpfr_init2(mx, 64);
  mpfr_init2(my, 80);
  double worst32 = 0, worst64 = 0;
  for (int i = 0, n = et::samples(4000); i < n; ++i) {
    const float x = f32(1 + uint32_t(rng.next() % 0x337fffffu));  // (0, 2^-24)
    float y;
    ASSERT_EQ(vekvm::erfcInvSpecial_32f(&x, &y), 0);
    mpfr_set_flt(mx, x, MPFR_RNDN);
    erfinvref::erfcinv(my, mx, MPFR_RNDN);
    worst32 = std::max(worst32, vt::ulpError(y, my));
    // The random value is a bit pattern, not a uniform number, so every binade down to the
    // subnormals is drawn with like weight. Adding 1 keeps zero, the pole, out.
    const double xd = f64(1 + rng.next() % 0x3dbfffffffffffffull);  // (0, 2^-35)
    double yd, zd;
    ASSERT_EQ(vekvm::erfcInvSpecial_64f(&xd, &yd), 0);
    mpfr_set_d(mx, xd, MPFR_RNDN);
    erfinvref::erfcinv(my, mx, MPFR_RNDN);
    worst64 = std::max(worst64, vt::ulpError(yd, my));
    // Subtracting twice returns xd only if the first difference was exact. For xd = 2^-40 it is;
    // for xd = 2^-60 the sum rounds to 2, the second difference is 0 and the mirror check is
    // skipped, since 2 itself is a pole.
    if (2.0 - (2.0 - xd) == xd) {  // 2 - x is a double: the exact negative
      const double up = 2.0 - xd;
      ASSERT_EQ(vekvm::erfcInvSpecial_64f(&up, &zd), 0);
      ASSERT_EQ(vt::bitsOf(zd), vt::bitsOf(-yd)) << xd;
    }
  }
  std::printf("  erfcInvSpecial_32f tail: %.4f ulp; erfcInvSpecial_64f tail: %.4f ulp\n", worst32, worst64);
  EXPECT_LE(worst32, 0.501);  // a double result rounded to float: near-midpoints may round either way
  // Half an ulp is the limit for correct rounding; the margin of 0.0001 covers arguments extremely
  // close to a midpoint.
  EXPECT_LE(worst64, 0.5001);
  // Neighbouring doubles on the two sides of the boundary between coefficient sets. Both sets must
  // round to the same result, so no step appears where one replaces the other.
  const double a = 0x1p-53, b = f64(0x3c9fffffffffffffull);  // set A, set B
  double ya, yb;
  vekvm::erfcInvSpecial_64f(&a, &ya);
  vekvm::erfcInvSpecial_64f(&b, &yb);
  mpfr_set_d(mx, a, MPFR_RNDN);
  erfinvref::erfcinv(my, mx, MPFR_RNDN);
  EXPECT_EQ(ya, mpfr_get_d(my, MPFR_RNDN));
  EXPECT_EQ(yb, ya);
  // The smallest positive subnormal, 2^-1074, gives the largest finite result the double routine
  // has to produce.
  const double smallest = f64(1);
  vekvm::erfcInvSpecial_64f(&smallest, &ya);
  EXPECT_NEAR(ya, 27.21, 0.01);
  mpfr_clear(mx);
  mpfr_clear(my);
}

// Under denormals-are-zero a subnormal reads as zero: the pole, in every class and in both
// signs; with the setting off a positive subnormal has a finite value (above).
TEST(ErfcInv, DenormalsAreZero) {
  vt::FpStateScope scope;
  // Sets the denormals-are-zero bit of MXCSR on top of the default bits. It must be in force
  // before the kernels run, and it changes how they read their inputs.
  vt::setMxcsr(vt::kMxcsrDefault | 0x0040);
  for (int s : {A21, A24, A11})
    for (float x : {f32(1), f32(0x80000001)}) {
      float y;
      // By default 0x80000001 is outside the domain and gives 19. Read as -0 it becomes the pole,
      // so both signs must give +Inf with 18.
      EXPECT_EQ(et::callAt<float>(k32(s), x, y, 5, 40, 0.25f), 18) << kNames32[s];
      EXPECT_EQ(vt::bitsOf(y), 0x7f800000u) << kNames32[s];
    }
  for (int s : {A50, A53, A26})
    for (double x : {f64(1), f64(0x8000000000000001ull)}) {
      double y;
      EXPECT_EQ(et::callAt<double>(k64(s), x, y, 5, 40, 0.25), 18) << kNames64[s];
      EXPECT_EQ(vt::bitsOf(y), 0x7ff0000000000000ull) << kNames64[s];
    }
}

TEST(ErfcInv, LastEventWins) {
  for (int s : {A21, A24, A11}) {
    std::vector<float> a(40, 0.75f), y(40);
    a[5] = 0.0f;
    a[20] = -1.0f;
    // Index 5 is a pole (18) and index 20 a domain error (19), and the later one is reported. The
    // next call exchanges them, which rules out a rule based on the larger code.
    EXPECT_EQ(k32(s)(a.data(), y.data(), 40), 19) << kNames32[s];
    a[5] = 3.0f;
    a[20] = 2.0f;
    EXPECT_EQ(k32(s)(a.data(), y.data(), 40), 18) << kNames32[s];
    EXPECT_EQ(vt::bitsOf(y[5]), kNan32);
    // A negative zero late in the array must count as a pole: with the sign bit mistaken for a
    // negative argument the status would become 19.
    a[37] = -0.0f;
    EXPECT_EQ(k32(s)(a.data(), y.data(), 40), 18) << kNames32[s];
  }
  for (int s : {A50, A53, A26}) {
    std::vector<double> a(40, 0.75), y(40);
    a[5] = 2.0;
    a[20] = 3.0;
    EXPECT_EQ(k64(s)(a.data(), y.data(), 40), 19) << kNames64[s];
    a[5] = -1.0;
    a[20] = 0.0;
    EXPECT_EQ(k64(s)(a.data(), y.data(), 40), 18) << kNames64[s];
    EXPECT_EQ(vt::bitsOf(y[20]), 0x7ff0000000000000ull);
  }
}

// erfcinv(2 - x) = -erfcinv(x) exactly wherever 2 - x is representable.
TEST(ErfcInv, Reflection) {
  vt::Rng rng(4);
  // With x in [1, 2] the difference 2 - x is exact, so the pair is a true mirror image and the
  // results must be exact negatives. Starting from a small x, 2 - x would usually round.
  eit::expectMirrorNegates(
      rng, 2000, k32, k64, kNames32, kNames64,
      [](vt::Rng& g) { const float x = float(g.uniform(1, 2)); return std::pair{x, 2.0f - x}; },
      [](vt::Rng& g) { const double x = g.uniform(1, 2); return std::pair{x, 2.0 - x}; });
}

// ---- accuracy -----------------------------------------------------------------------------------
std::vector<float> inputs32(int n) {
  vt::Rng rng(0x61);
  std::vector<float> xs;
  // Every binade of the vector path, [2^-24, 2), and fewer below (the routine, tested on its own).
  for (int i = 0; i < n / 2; ++i) xs.push_back(f32(0x33800000u + uint32_t(rng.next() % 0x0c7fffffu)));
  for (int i = 0; i < n / 20; ++i) xs.push_back(f32(1 + uint32_t(rng.next() % 0x337fffffu)));
  for (int i = 0; i < n; ++i) xs.push_back(float(rng.uniform(0, 2)));
  // Covers the last 3000 floats below 2, where the result changes fastest and falls towards -Inf.
  for (int d = 1; d <= 3000; ++d) xs.push_back(f32(0x40000000u - d));  // toward the pole at 2
  // Steps 300 floats each way from 2^-24, 2^-23, 0.5, 1, 1.5, 1.75 and the smallest normal float.
  // Around 1 the result passes through zero and changes sign.
  for (uint32_t c : {0x33800000u, 0x34000000u, 0x3f000000u, 0x3f800000u, 0x3fc00000u, 0x3fe00000u, 0x00800000u})
    for (int d = -300; d <= 300; ++d) xs.push_back(f32(c + d));
  for (int d = 1; d <= 300; ++d) xs.push_back(f32(d));  // subnormals (the routine)
  return xs;
}

std::vector<double> inputs64(int n) {
  vt::Rng rng(0x62);
  std::vector<double> xs;
  // Even coverage of bit patterns from the smallest subnormal to the last double below 2. About
  // half of them lie below 2^-511, so the uniform draw that follows is needed for ordinary
  // arguments.
  for (int i = 0; i < n; ++i) xs.push_back(f64(1 + rng.next() % 0x3fffffffffffffffull));
  for (int i = 0; i < n; ++i) xs.push_back(rng.uniform(0, 2));
  // The amount subtracted runs from 2^-53 to just under 0.5, evenly over binades, which fills the
  // approach to the pole at 2 at every scale.
  for (int i = 0; i < n; ++i) xs.push_back(2.0 - f64(0x3ca0000000000000ull + rng.next() % 0x0340000000000000ull));
  for (int d = 1; d <= 1000; ++d) xs.push_back(f64(0x4000000000000000ull - d));
  // The windows include 2^-35, where the routine hands over to the A50 and A53 vector path, and
  // 2^-53, where the routine changes coefficient sets.
  for (uint64_t c : {0x3dc0000000000000ull, 0x3fffffffffe00000ull, 0x3ca0000000000000ull, 0x3fe0000000000000ull,
                     0x3ff0000000000000ull, 0x3ff8000000000000ull, 0x0010000000000000ull})
    for (int d = -300; d <= 300; ++d) xs.push_back(f64(c + d));
  for (int d = 1; d <= 300; ++d) xs.push_back(f64(uint64_t(d)));
  return xs;
}

TEST(ErfcInvAccuracy, Float) {
  const auto xs = inputs32(et::samples(30000));
  // One set of references serves all three classes, since the exact answer does not depend on the
  // kernel.
  const eit::Refs refs(erfinvref::erfcinv, xs);
  const double bounds[3] = {8, 1, 8192};
  for (int s : {A21, A24, A11}) eit::sweep<float>(kNames32[s], k32(s), xs, refs, bounds[s]);
}

TEST(ErfcInvAccuracy, Double) {
  const auto xs = inputs64(et::samples(15000));
  const eit::Refs refs(erfinvref::erfcinv, xs);
  // Selected by the same enumerator as the kernel; the A26 entry is 2^27.
  const double bounds[3] = {8, 1, 134217728.0};
  for (int s : {A50, A53, A26}) eit::sweep<double>(kNames64[s], k64(s), xs, refs, bounds[s]);
}

}  // namespace
