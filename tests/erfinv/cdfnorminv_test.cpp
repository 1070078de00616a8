// Normal quantile: known table rows, the special values of every class (poles at 0 and 1, the
// domain outside [0, 1], NaN, the centre p = 1/2), the ends of the vector paths against the
// routines, the routines' tails and set boundary, last-event-wins statuses, the reflection
// p -> 1 - p, and accuracy against MPFR.
#include "erfinv/cdfnorminv.h"

#include <cmath>

#include "erfinv_testing.h"
#include "frame/built.h"

namespace {

using vt::f32;
using vt::f64;

// Tests the normal quantile kernels and the scalar routines that take over in the far tails. Fixed
// cases pin result bits and status, the routines are then called directly on random tail
// arguments, and the last tests sweep whole input sets through each kernel. The A21 to A26
// enumerators index the kernels, the names and the bounds alike. MPFR supplies the reference
// values, either through refNearest or through a reference set shared by the classes.
const vt::ClassKernels<eit::Kernel<float>> k32{VEKVM_BUILT_CdfNormInv,
    {"veksCdfNormInv_32f_A21", "veksCdfNormInv_32f_A24", "veksCdfNormInv_32f_A11"},
    {vekvm::cdfNormInvKernel_32f_A21, vekvm::cdfNormInvKernel_32f_A24, vekvm::cdfNormInvKernel_32f_A11}};
const vt::ClassKernels<eit::Kernel<double>> k64{VEKVM_BUILT_CdfNormInv,
    {"veksCdfNormInv_64f_A50", "veksCdfNormInv_64f_A53", "veksCdfNormInv_64f_A26"},
    {vekvm::cdfNormInvKernel_64f_A50, vekvm::cdfNormInvKernel_64f_A53, vekvm::cdfNormInvKernel_64f_A26}};
const char* const* kNames32 = k32.names;
const char* const* kNames64 = k64.names;
// Both enums count from 0 in the order of the initializers above. Reordering either side would
// pair a kernel with another class's name and bound.
enum { A21, A24, A11 };
enum { A50, A53, A26 };
// Domain errors must return exactly this quiet NaN with the sign bit set. The cases compare bits,
// so a positive NaN would fail.
constexpr uint32_t kNan32 = 0xffc00000;
constexpr uint64_t kNan64 = 0xfff8000000000000;

// Returns the reference quantile as the nearest double. 64 bits hold any double p exactly, and the
// 80-bit result leaves 27 spare bits before the final rounding to 53.
double refNearest(double p) {
  mpfr_t mx, my;
  mpfr_init2(mx, 64);
  mpfr_init2(my, 80);
  mpfr_set_d(mx, p, MPFR_RNDN);
  erfinvref::cdfnorminv(my, mx, MPFR_RNDN);
  const double r = mpfr_get_d(my, MPFR_RNDN);
  mpfr_clear(mx);
  mpfr_clear(my);
  return r;
}

TEST(CdfNormInvTables, KnownRows) {
  using vt::bitsOf;
  // Zero entries next to nonzero ones pin the extent of the data: in A21 c0[91] is the last
  // nonzero entry and c0[92] is zero, and in A11 entries 7 and 31 are zero on either side of the
  // data checked at 8 and 30.
  const auto& a = vekvm::cdfNormInvIntervalTable32_A21;
  EXPECT_EQ(bitsOf(a.c4[0]), 0x6aee7c4du);
  EXPECT_EQ(bitsOf(a.c0[91]), 0x3fa1160du);
  EXPECT_EQ(bitsOf(a.c0[92]), 0u);
  const auto& b = vekvm::cdfNormInvIntervalTable32_A24;
  EXPECT_EQ(bitsOf(b.q5[46]), 0xbb875510u);
  EXPECT_EQ(bitsOf(b.g0[95]), 0u);
  const auto& c = vekvm::cdfNormInvIntervalTable32_A11;
  EXPECT_EQ(bitsOf(c.c3[8]), 0xdf1dd4c1u);
  EXPECT_EQ(bitsOf(c.c0[30]), 0x3faca53du);
  EXPECT_EQ(bitsOf(c.c0[7]), 0u);
  EXPECT_EQ(bitsOf(c.c0[31]), 0u);
  EXPECT_EQ(vekvm::cdfNormInvNodeTable_64f_A50[0][1], 0x41de82d4abcce24full);
  EXPECT_EQ(vekvm::cdfNormInvNodeTable_64f_A50[8448][0], 0x3dcc5bf891b4ef6bull);
  EXPECT_EQ(vekvm::cdfNormInvNodeTable_64f_A53[4224][0], 0xef52861fbb24c009ull);
  EXPECT_EQ(vekvm::cdfNormInvCubicTable_64f_A26[416][3], 0xc4899edb56463b27ull);
  EXPECT_EQ(vekvm::cdfNormInvCubicTable_64f_A26[832][0], 0u);
  EXPECT_EQ(vt::bitsOf(vekvm::cdfNormInvTail64.sq[511][1]), 0xbe8fe404a05bad4eull);
}

TEST(CdfNormInv32f, SpecialValues) {
  // The largest float below 2^-24, just under the vector path. Its result comes from the routine,
  // so even A11 must return the correctly rounded bits.
  const float s = f32(0x337fffff);
  const uint32_t below = vt::bitsOf(float(refNearest(s)));
  // Status 18 marks a pole and 19 an argument outside [0, 1]. Either zero is the pole at -Inf, but
  // the smallest negative subnormal, 0x80000001, is already outside the domain.
  const std::vector<eit::Case<float>> all = {
      {0x00000000, 0xff800000, 18}, {0x80000000, 0xff800000, 18}, {0x3f800000, 0x7f800000, 18},
      {0x3f800001, kNan32, 19},     {0x80000001, kNan32, 19},     {0xbf800000, kNan32, 19},
      {0x7f7fffff, kNan32, 19},     {0x7f800000, kNan32, 19},     {0xff800000, kNan32, 19},
      {0x3f000000, 0x00000000, 0},  {0x337fffff, below, 0},
  };
  for (int k : {A21, A24, A11}) eit::runCases<float>(k32(k), kNames32[k], all, 0.25f);
  for (int k : {A21, A24, A11}) {
    float lo, hi, y;
    // 0x33800000 is 2^-24 and 0x3f7fffff is 1 - 2^-24, an exact mirror pair at the two ends of the
    // vector path, so the results must differ in the sign bit alone.
    EXPECT_EQ(et::callAt<float>(k32(k), f32(0x33800000), lo, 5, 40, 0.25f), 0);
    EXPECT_EQ(et::callAt<float>(k32(k), f32(0x3f7fffff), hi, 5, 40, 0.25f), 0);
    EXPECT_NEAR(lo, -5.29, 0.01) << kNames32[k];
    EXPECT_EQ(vt::bitsOf(hi), vt::bitsOf(-lo)) << kNames32[k];
    // The neighbours of 1/2 must give tiny results of the right sign. The slope there is sqrt(2
    // pi), about 2.507, so 0.5 - 2^-25 gives about -7.5e-8, well inside the 1e-6 limit.
    EXPECT_EQ(et::callAt<float>(k32(k), f32(0x3effffff), lo), 0);
    EXPECT_EQ(et::callAt<float>(k32(k), f32(0x3f000001), hi), 0);
    EXPECT_TRUE(lo < 0 && lo > -1e-6f && hi > 0 && hi < 1e-6f) << kNames32[k];
    for (uint32_t n : {0x7fa00001u, 0xffc12345u}) {  // quiet, the sign kept
      EXPECT_EQ(et::callAt<float>(k32(k), f32(n), y, 5, 40, 0.25f), 0);
      // The mask keeps the sign, the exponent and the quiet bit and drops the rest of the payload:
      // 0x7fa00001 must come back as 0x7fc00000 under the mask.
      EXPECT_EQ(vt::bitsOf(y) & 0xffc00000u, (n & 0x80000000u) | 0x7fc00000u) << kNames32[k];
    }
    EXPECT_EQ(et::callAt<float>(k32(k), f32(1), y), 0);
    EXPECT_NEAR(y, -14.12, 0.01);
  }
}

TEST(CdfNormInv64f, SpecialValues) {
  // Unlike the float test, the NaN rows here compare the whole payload: 0x7ff0000000000001 gains
  // the quiet bit and keeps its low 1.
  const std::vector<eit::Case<double>> all = {
      {0x0000000000000000, 0xfff0000000000000, 18},
      {0x8000000000000000, 0xfff0000000000000, 18},
      {0x3ff0000000000000, 0x7ff0000000000000, 18},
      {0xbff0000000000000, kNan64, 19},
      {0x4000000000000000, kNan64, 19},
      {0x7fefffffffffffff, kNan64, 19},
      {0x7ff0000000000000, kNan64, 19},
      {0xfff0000000000000, kNan64, 19},
      {0x8000000000000001, kNan64, 19},
      {0x7ff0000000000001, 0x7ff8000000000001, 0},
      {0xfff8000000012345, 0xfff8000000012345, 0},
      {0x3fe0000000000000, 0x0000000000000000, 0},
  };
  for (int k : {A50, A53, A26}) eit::runCases<double>(k64(k), kNames64[k], all, 0.25);
  // The lower end of A50/A53: 2^-35 on the vector path (entry 0, h = 0), the double below it
  // from the routine, the same value; 1 - 2^-35 the negative, from the vector path.
  const uint64_t at = vt::bitsOf(refNearest(0x1p-35));
  // 1 - 2^-35 is 2^18 steps of 2^-53 below 1, hence 0x40000 taken from the bits of 1.0. The xor
  // flips the sign bit of the expected value. Exact bits are asked of A53 alone; the loop below
  // allows A50 and A53 one step between neighbouring doubles.
  eit::runCases<double>(k64(A53), "A53", {{0x3dc0000000000000, at, 0}, {0x3dbfffffffffffff, at, 0},
                                          {0x3feffffffffc0000, at ^ 0x8000000000000000ull, 0}},
                        0.25);
  for (int k : {A50, A53}) {
    double y;
    EXPECT_EQ(et::callAt<double>(k64(k), 0x1p-35, y), 0);
    EXPECT_LE(et::ordinalDistance(y, f64(at)), 1) << kNames64[k];
    EXPECT_EQ(et::callAt<double>(k64(k), f64(0x3fdfffffffffffff), y), 0);  // the last entry
    // The argument is 0.5 - 2^-54, whose quantile is about -1.4e-16. It must stay negative and not
    // collapse to zero.
    EXPECT_TRUE(y < 0 && y > -1e-15) << kNames64[k];
  }
  // A26: 2^-53 on the vector path, the double below from the routine, 1 - 2^-53 in the kernel.
  for (uint64_t p : {0x3ca0000000000000ull, 0x3c9fffffffffffffull, 0x3fefffffffffffffull}) {
    double y;
    EXPECT_EQ(et::callAt<double>(k64(A26), f64(p), y), 0);
    const double want = refNearest(f64(p));
    // A relative limit suits this class, whose bound in the accuracy test is 2^27 ulp.
    EXPECT_LE(std::fabs(y / want - 1), 1e-8) << std::hex << p;
  }
}

// The routines' tails are correctly rounded; the set boundary (p = 2^-54); the reflection.
TEST(CdfNormInvRoutines, Tails) {
  vt::Rng rng(12);
  mpfr_t mx, my;
  mpfr_init2(mx, 64);
  mpfr_init2(my, 80);
  double worst32 = 0, worst64 = 0;
  for (int i = 0, n = et::samples(4000); i < n; ++i) {
    // Drawing the bit pattern, from 1 to 0x337fffff, gives each binade below 2^-24 equal weight
    // and reaches the subnormals. Zero is excluded because it is a pole and would not return
    // status 0.
    const float p = f32(1 + uint32_t(rng.next() % 0x337fffffu));
    float y;
    ASSERT_EQ(vekvm::cdfNormInvSpecial_32f(&p, &y), 0);
    mpfr_set_flt(mx, p, MPFR_RNDN);
    erfinvref::cdfnorminv(my, mx, MPFR_RNDN);
    worst32 = std::max(worst32, vt::ulpError(y, my));
    const double pd = f64(1 + rng.next() % 0x3dbfffffffffffffull);
    // Odd rounds take the lower tail, even rounds the upper one. The amount subtracted lies from
    // 2^-53 up to just below 2^-35, so qd is at most the largest double under 1 and never the
    // pole.
    const double qd = i & 1 ? pd : 1.0 - f64(0x3ca0000000000000ull + rng.next() % 0x011fffffffffffffull);
    double yd, zd;
    ASSERT_EQ(vekvm::cdfNormInvSpecial_64f(&qd, &yd), 0);
    mpfr_set_d(mx, qd, MPFR_RNDN);
    erfinvref::cdfnorminv(my, mx, MPFR_RNDN);
    worst64 = std::max(worst64, vt::ulpError(yd, my));
    // For qd between 1/2 and 1 the difference 1 - qd has no rounding error, so the mirrored call
    // must give the exact negative. A small qd has no such guarantee and is skipped.
    if (qd > 0.5) {
      const double lo = 1.0 - qd;  // exact
      ASSERT_EQ(vekvm::cdfNormInvSpecial_64f(&lo, &zd), 0);
      ASSERT_EQ(vt::bitsOf(zd), vt::bitsOf(-yd)) << qd;
    }
  }
  std::printf("  cdfNormInvSpecial_32f tail: %.4f ulp; cdfNormInvSpecial_64f tails: %.4f ulp\n", worst32, worst64);
  EXPECT_LE(worst32, 0.501);  // a double result rounded to float: near-midpoints may round either way
  // Correct rounding means an error of at most 0.5 ulp; the small excess leaves room for measuring
  // against an 80-bit reference.
  EXPECT_LE(worst64, 0.5001);
  // b is the double just below a. One step in p moves the quantile by about 1e-17, far less than
  // the spacing of 1.8e-15 near -8.3, so both sides of the boundary must return the same double.
  const double a = 0x1p-54, b = f64(0x3c8fffffffffffffull);
  double ya, yb;
  vekvm::cdfNormInvSpecial_64f(&a, &ya);
  vekvm::cdfNormInvSpecial_64f(&b, &yb);
  EXPECT_EQ(ya, refNearest(a));
  EXPECT_EQ(yb, ya);
  const double smallest = f64(1);
  vekvm::cdfNormInvSpecial_64f(&smallest, &ya);
  EXPECT_NEAR(ya, -38.47, 0.01);
  mpfr_clear(mx);
  mpfr_clear(my);
}

// Under denormals-are-zero a subnormal reads as zero: the pole at -Inf, in every class.
TEST(CdfNormInv, DenormalsAreZero) {
  vt::FpStateScope scope;
  // 0x0040 is the denormals-are-zero bit of MXCSR; the default bits stay set beside it. Results
  // are compared as integers, which this mode does not affect.
  vt::setMxcsr(vt::kMxcsrDefault | 0x0040);
  for (int k : {A21, A24, A11})
    for (float p : {f32(1), f32(0x80000001)}) {
      float y;
      // The negative subnormal is expected to give 18 here, not the 19 it gives by default: once
      // read as -0 it is the pole rather than a value outside the domain.
      EXPECT_EQ(et::callAt<float>(k32(k), p, y, 5, 40, 0.25f), 18) << kNames32[k];
      EXPECT_EQ(vt::bitsOf(y), 0xff800000u) << kNames32[k];
    }
  for (int k : {A50, A53, A26})
    for (double p : {f64(1), f64(0x8000000000000001ull)}) {
      double y;
      EXPECT_EQ(et::callAt<double>(k64(k), p, y, 5, 40, 0.25), 18) << kNames64[k];
      EXPECT_EQ(vt::bitsOf(y), 0xfff0000000000000ull) << kNames64[k];
    }
}

TEST(CdfNormInv, LastEventWins) {
  for (int k : {A21, A24, A11}) {
    std::vector<float> a(40, 0.75f), y(40);
    a[5] = 1.0f;
    a[20] = 2.0f;
    // The pole at index 5 raises 18 and the domain error at index 20 raises 19; the later index
    // decides. The two kinds are then swapped, so a kernel that simply reported the larger code
    // would fail.
    EXPECT_EQ(k32(k)(a.data(), y.data(), 40), 19) << kNames32[k];
    a[5] = -1.0f;
    a[20] = 0.0f;
    EXPECT_EQ(k32(k)(a.data(), y.data(), 40), 18) << kNames32[k];
    // The status names one event only, but the element of the overruled event must still hold its
    // own special result.
    EXPECT_EQ(vt::bitsOf(y[5]), kNan32);
    EXPECT_EQ(vt::bitsOf(y[20]), 0xff800000u);
    a[36] = 7.0f;
    EXPECT_EQ(k32(k)(a.data(), y.data(), 40), 19) << kNames32[k];
  }
  for (int k : {A50, A53, A26}) {
    std::vector<double> a(40, 0.75), y(40);
    a[5] = 0.0;
    a[20] = -2.0;
    EXPECT_EQ(k64(k)(a.data(), y.data(), 40), 19) << kNames64[k];
    a[5] = 3.0;
    a[20] = 1.0;
    EXPECT_EQ(k64(k)(a.data(), y.data(), 40), 18) << kNames64[k];
    EXPECT_EQ(vt::bitsOf(y[20]), 0x7ff0000000000000ull);
  }
}

// Phi^-1(1 - p) = -Phi^-1(p) exactly wherever 1 - p is representable (p >= 0.5).
TEST(CdfNormInv, Reflection) {
  vt::Rng rng(5);
  // Each generator returns an argument and its mirror. Drawing x from the upper half makes 1 - x
  // exact; starting from a small p, 1 - p would round and the two results could not be expected to
  // match.
  eit::expectMirrorNegates(
      rng, 2000, k32, k64, kNames32, kNames64,
      [](vt::Rng& g) { const float x = float(g.uniform(0.5, 1)); return std::pair{x, 1.0f - x}; },
      [](vt::Rng& g) { const double x = g.uniform(0.5, 1); return std::pair{x, 1.0 - x}; });
}

// ---- accuracy -----------------------------------------------------------------------------------
std::vector<float> inputs32(int n) {
  // The fixed seed gives the same inputs on each run, so a failure can be reproduced.
  vt::Rng rng(0x71);
  std::vector<float> xs;
  // Every binade of the vector path, [2^-24, 1), and fewer below (the routine, tested on its own).
  for (int i = 0; i < n / 2; ++i) xs.push_back(f32(0x33800000u + uint32_t(rng.next() % 0x0bffffffu)));
  for (int i = 0; i < n / 20; ++i) xs.push_back(f32(1 + uint32_t(rng.next() % 0x337fffffu)));
  for (int i = 0; i < n; ++i) xs.push_back(float(rng.uniform(0, 1)));
  for (int d = 1; d <= 3000; ++d) xs.push_back(f32(0x3f800000u - d));  // toward the pole at 1
  // Windows of 300 floats each way around 2^-24, 2^-23, 1/4, 1/2, 3/4 and the smallest normal
  // float. The unsigned addition makes a negative d step downwards.
  for (uint32_t c : {0x33800000u, 0x34000000u, 0x3e800000u, 0x3f000000u, 0x3f400000u, 0x00800000u})
    for (int d = -300; d <= 300; ++d) xs.push_back(f32(c + d));
  for (int d = 1; d <= 300; ++d) xs.push_back(f32(d));
  return xs;
}

std::vector<double> inputs64(int n) {
  vt::Rng rng(0x72);
  std::vector<double> xs;
  // Bit patterns from 1 up to the last double below 1. Most of these are extremely small, so the
  // next loops add arguments of ordinary size.
  for (int i = 0; i < n; ++i) xs.push_back(f64(1 + rng.next() % 0x3fefffffffffffffull));
  for (int i = 0; i < n; ++i) xs.push_back(rng.uniform(0, 1));
  // Subtracts amounts from 2^-53 up to 1/4, spread evenly over binades, to approach 1 at every
  // scale.
  for (int i = 0; i < n; ++i) xs.push_back(1.0 - f64(0x3ca0000000000000ull + rng.next() % 0x0330000000000000ull));
  // Approaches 1/2 from below in the same way. The smallest amount is 2^-54, the spacing of
  // doubles just under 1/2; results near zero are where a relative error shows most.
  for (int i = 0; i < n / 2; ++i) xs.push_back(0.5 - f64(0x3c90000000000000ull + rng.next() % 0x0340000000000000ull));
  for (int d = 1; d <= 1000; ++d) xs.push_back(f64(0x3ff0000000000000ull - d));
  for (uint64_t c : {0x3dc0000000000000ull, 0x3feffffffffc0000ull, 0x3ca0000000000000ull, 0x3fd0000000000000ull,
                     0x3fe0000000000000ull, 0x3fe8000000000000ull, 0x0010000000000000ull, 0x3c90000000000000ull})
    for (int d = -300; d <= 300; ++d) xs.push_back(f64(c + d));
  for (int d = 1; d <= 300; ++d) xs.push_back(f64(uint64_t(d)));
  return xs;
}

TEST(CdfNormInvAccuracy, Float) {
  const auto xs = inputs32(et::samples(30000));
  // MPFR work is done once per input here, and the three sweeps reuse it. The set must match xs
  // element for element.
  const eit::Refs refs(erfinvref::cdfnorminv, xs);
  // A21 within 2.5 ulp rounding to nearest, below the class bound: its minimax fits keep every
  // float p within 2.45 ulp (all of them measured), where interpolated tables reached 2.86.
  const double bounds[3] = {2.5, 1, 8192};
  for (int k : {A21, A24, A11}) eit::sweep<float>(kNames32[k], k32(k), xs, refs, bounds[k]);
}

TEST(CdfNormInvAccuracy, Double) {
  const auto xs = inputs64(et::samples(15000));
  const eit::Refs refs(erfinvref::cdfnorminv, xs);
  // Listed in the order of the A50, A53, A26 enumerators; the last is 2^27.
  const double bounds[3] = {8, 1, 134217728.0};
  for (int k : {A50, A53, A26}) eit::sweep<double>(kNames64[k], k64(k), xs, refs, bounds[k]);
}

}  // namespace
