// Real inverse hyperbolic tangent: the tables' known rows, the special values of every class
// (zeros, tiny and subnormal arguments, the poles +-1, the domain beyond, infinities, NaN), the
// status across an array, the directed modes near 0, and accuracy against MPFR.
#include "hyperbolic/atanh.h"

#include "frame/built.h"
#include "invhyp_testing.h"

namespace {

using vt::f32;
using vt::f64;

// Checks three float and three double atanh kernels for exact special values, statuses and
// accuracy against MPFR, and also calls the float special routine directly. The index s selects a
// name, a bound and, through k32 or k64, a kernel, so the arrays and the two enums below must
// share one order. Inputs inside (-1, 1) are ordinary, +-1 gives an infinity with status 18, and
// anything beyond gives a NaN with status 19. Across an array the last nonzero status is the one
// returned.
const char* kNames32[3] = {"veksAtanh_32f_A21", "veksAtanh_32f_A24", "veksAtanh_32f_A11"};
const char* kNames64[3] = {"veksAtanh_64f_A50", "veksAtanh_64f_A53", "veksAtanh_64f_A26"};
// In ulps, a power of two set by the missing bits: 53 - 50 = 3 gives 8, and 24 - 11 = 13 gives
// 8192.
const double kBound32[3] = {8, 1, 8192}, kBound64[3] = {8, 1, 134217728.0};
// Names for the index s. Both enums start at 0, so A21 equals A50, and passing a double name to
// k32 compiles and silently picks the float kernel at that position.
enum { A21, A24, A11 };
enum { A50, A53, A26 };

et::Kernel<float>* k32(int s) {
  // Same order as the first enum and kNames32.
  static et::Kernel<float>* internal[3] = {vekvm::atanhKernel_32f_A21, vekvm::atanhKernel_32f_A24,
                                           vekvm::atanhKernel_32f_A11};
  return et::resolve(VEKVM_BUILT_Atanh_32f, kNames32[s], internal[s]);
}
et::Kernel<double>* k64(int s) {
  static et::Kernel<double>* internal[3] = {vekvm::atanhKernel_64f_A50, vekvm::atanhKernel_64f_A53,
                                            vekvm::atanhKernel_64f_A26};
  return et::resolve(VEKVM_BUILT_Atanh_64f, kNames64[s], internal[s]);
}

TEST(AtanhTables, KnownRows) {
  using vt::bitsOf;
  // The table pointer lets one loop check rows of two different tables.
  struct R32 {
    const vekvm::AtanhLogTable32* t;
    uint32_t j, hi, lo;
  };
  // A21 rows stand for half the A24 values: row 1 has hi 0x3c7c0000 against 0x3cfc0000, one less
  // in the exponent, and its lo is halved the same way.
  for (const R32& r : {R32{&vekvm::atanhLogTable_32f_A21, 1, 0x3c7c0000, 0x36a6c39e},
                       R32{&vekvm::atanhLogTable_32f_A21, 16, 0x3e4fa000, 0xb7dc1340},
                       R32{&vekvm::atanhLogTable_32f_A21, 31, 0x3ead7000, 0xb83fb3ca},
                       R32{&vekvm::atanhLogTable_32f_A24, 0, 0, 0},
                       R32{&vekvm::atanhLogTable_32f_A24, 1, 0x3cfc0000, 0x3726c39e},
                       R32{&vekvm::atanhLogTable_32f_A24, 16, 0x3ecfa000, 0xb85c1340},
                       R32{&vekvm::atanhLogTable_32f_A24, 31, 0x3f2d6800, 0x3800986b}}) {
    EXPECT_EQ(bitsOf(r.t->hi[r.j]), r.hi) << r.j;
    EXPECT_EQ(bitsOf(r.t->lo[r.j]), r.lo) << r.j;
  }
  EXPECT_EQ(bitsOf(vekvm::atanhLogTable_32f_A11[1]), 0x3c7c14d8u);
  EXPECT_EQ(bitsOf(vekvm::atanhLogTable_32f_A11[31]), 0x3ead6a02u);
  struct R64 {
    const vekvm::AtanhLogTable64* t;
    uint64_t j, hi, lo;
  };
  // hi and lo count only as a pair. In row 1 the A50 hi is 2^-41 below half the A53 hi, and its lo
  // is 2^-41 above half the A53 lo, so the sums still agree.
  for (const R64& r : {R64{&vekvm::atanhLogTable_64f_A50, 1, 0x3f9f0a30c0100000, 0x3d562a6617cc9717},
                       R64{&vekvm::atanhLogTable_64f_A50, 8, 0x3fc9f323ecbf8000, 0x3d484bf2b68d766f},
                       R64{&vekvm::atanhLogTable_64f_A50, 15, 0x3fd52a2d265bc000, 0x3d36abb9df22bc57},
                       R64{&vekvm::atanhLogTable_64f_A53, 0, 0, 0},
                       R64{&vekvm::atanhLogTable_64f_A53, 1, 0x3faf0a30c0120000, 0xbd53ab33d066d1d2},
                       R64{&vekvm::atanhLogTable_64f_A53, 8, 0x3fd9f323ecbf8000, 0x3d584bf2b68d766f},
                       R64{&vekvm::atanhLogTable_64f_A53, 15, 0x3fe52a2d265bc000, 0x3d46abb9df22bc57}}) {
    EXPECT_EQ(bitsOf(r.t->hi[r.j]), r.hi) << r.j;
    EXPECT_EQ(bitsOf(r.t->lo[r.j]), r.lo) << r.j;
  }
  EXPECT_EQ(bitsOf(vekvm::atanhLogTable_64f_A26[1]), 0x3f9f0a30c01162a6u);
  EXPECT_EQ(bitsOf(vekvm::atanhLogTable_64f_A26[15]), 0x3fd52a2d265bc5abu);
}

// The NaN expected for arguments outside the domain. A NaN argument instead keeps its own sign and
// payload and only gains the quiet bit.
constexpr uint32_t kNan32 = 0xffc00000;
constexpr uint64_t kNan64 = 0xfff8000000000000;

TEST(Atanh, SpecialValues) {
  // Rows are {x, atanh x, status}. 0x3f800000 is 1 and 0x3f800001 the next float above it, so
  // these neighbours separate status 18 from 19.
  const uint32_t c32[][3] = {{0, 0, 0},
                             {0x80000000, 0x80000000, 0},
                             {0x3f800000, 0x7f800000, 18},
                             {0xbf800000, 0xff800000, 18},
                             {0x3f800001, kNan32, 19},
                             {0x40000000, kNan32, 19},
                             {0xf149f2ca, kNan32, 19},  // -1e30
                             {0x7f800000, kNan32, 19},
                             {0xff800000, kNan32, 19},
                             {0x7fa00001, 0x7fe00001, 0},
                             {0xffc12345, 0xffc12345, 0}};
  const uint64_t c64[][3] = {{0, 0, 0},
                             {0x8000000000000000, 0x8000000000000000, 0},
                             {0x3ff0000000000000, 0x7ff0000000000000, 18},
                             {0xbff0000000000000, 0xfff0000000000000, 18},
                             {0x3ff0000000000001, kNan64, 19},
                             {0xc000000000000000, kNan64, 19},
                             {0x7ff0000000000000, kNan64, 19},
                             {0xfff0000000000000, kNan64, 19},
                             {0x7ff0000000000001, 0x7ff8000000000001, 0},
                             {0xfff8000000012345, 0xfff8000000012345, 0}};
  for (int s = 0; s < 3; ++s) {
    for (auto& c : c32) ih::expectAt<float, uint32_t>(k32(s), kNames32[s], c[0], c[1], int(c[2]), 0.5f);
    for (auto& c : c64) ih::expectAt<double, uint64_t>(k64(s), kNames64[s], c[0], c[1], int(c[2]), 0.5);
  }
  // The routine on its own.
  for (auto& c : c32) {
    // With the sign masked off, the bits of floats order by magnitude and NaNs come above
    // infinity, so one integer comparison keeps +-1, everything beyond and the NaNs; only the two
    // zero rows are skipped.
    if ((c[0] & 0x7fffffffu) < 0x3f800000u) continue;  // the kernels send only |x| >= 1 and NaN
    float y;
    const float x = f32(c[0]);
    EXPECT_EQ(vekvm::atanhSpecial_32f(&x, &y), int(c[2]));
    EXPECT_EQ(vt::bitsOf(y), c[1]);
  }
}

// Tiny numbers return themselves (32f A11: times 2 c1); subnormals exactly in A24 and A53, one
// subnormal step away in the halved classes.
TEST(Atanh, TinyAndSubnormal) {
  // atanh x is x + x^3/3 + ..., and at 1e-30 the second term is about 1e-60 of... x, far below
  // rounding, so x itself is the right answer. A11 is left out because its result is slightly
  // scaled.
  for (int s : {A21, A24})
    ih::expectAt<float, uint32_t>(k32(s), kNames32[s], vt::bitsOf(1e-30f), vt::bitsOf(1e-30f), 0, 0.5f);
  for (int s : {A50, A53, A26})
    ih::expectAt<double, uint64_t>(k64(s), kNames64[s], vt::bitsOf(1e-30), vt::bitsOf(1e-30), 0, 0.5);
  float y;
  et::callAt<float>(k32(A11), 1e-30f, y);
  // 0x3f000158 is 0.5 * (1 + 344/2^23), so the factor exceeds 1 by about 4.1e-5, well inside the
  // 8192 ulps allowed to A11.
  EXPECT_EQ(y, 1e-30f * (2 * f32(0x3f000158)));
  for (uint32_t b : {1u, 3u, 0x807fffffu, 0x00012345u})
    ih::expectAt<float, uint32_t>(k32(A24), "A24", b, b, 0, 0.5f);
  for (uint64_t b : {1ull, 3ull, 0x800fffffffffffffull})
    ih::expectAt<double, uint64_t>(k64(A53), "A53", b, b, 0, 0.5);
  // These results fit halving, rounding ties to even, then doubling: 1 becomes 0.5, rounds to 0
  // and stays 0, while 3 becomes 1.5, rounds to 2 and gives 4.
  ih::expectAt<float, uint32_t>(k32(A21), "A21", 1, 0, 0, 0.5f);
  ih::expectAt<float, uint32_t>(k32(A21), "A21", 3, 4, 0, 0.5f);
  // Here the factor is just over a half, so 1 becomes 0.50002, rounds up to 1 and doubles to 2
  // instead of 0.
  ih::expectAt<float, uint32_t>(k32(A11), "A11", 1, 2, 0, 0.5f);
  ih::expectAt<double, uint64_t>(k64(A50), "A50", 1, 0, 0, 0.5);
  ih::expectAt<double, uint64_t>(k64(A26), "A26", 1, 0, 0, 0.5);
  ih::expectAt<double, uint64_t>(k64(A50), "A50", 3, 4, 0, 0.5);
  // The largest numbers below 1.
  for (int s = 0; s < 3; ++s) {
    // x is 1 - 2^-24, so the result is nearly 0.5 ln(2^25) = 12.5 ln 2 = 8.664; the double below 1
    // gives 27 ln 2 = 18.715.
    et::callAt<float>(k32(s), f32(0x3f7fffff), y);
    EXPECT_NEAR(y, 8.664339f, 2e-3) << kNames32[s];
    double yd;
    et::callAt<double>(k64(s), f64(0x3fefffffffffffff), yd);
    EXPECT_NEAR(yd, 18.714973875118524, 1e-6) << kNames64[s];
  }
}

TEST(Atanh, StatusAcrossArray) {
  for (int s = 0; s < 3; ++s) {
    // The codes are 19, 18 and 0: the later 18 replaces the larger 19, and the NaN's 0 does not
    // clear it.
    const float xf[3] = {2.0f, 1.0f, NAN};
    float yf[3];
    EXPECT_EQ(k32(s)(xf, yf, 3), 18) << kNames32[s];
    EXPECT_EQ(vt::bitsOf(yf[0]), kNan32);
    EXPECT_EQ(vt::bitsOf(yf[1]), 0x7f800000u);
    EXPECT_TRUE(std::isnan(yf[2]));
    std::vector<double> xd(40, 0.25), yd(40);
    // Element 2 alone would give 18, but the 3.0 at index 36 comes later and gives 19. Adding 1.0
    // at index 37 then brings the status back to 18.
    xd[2] = -1.0;
    xd[36] = 3.0;
    EXPECT_EQ(k64(s)(xd.data(), yd.data(), 40), 19) << kNames64[s];
    xd[37] = 1.0;
    EXPECT_EQ(k64(s)(xd.data(), yd.data(), 40), 18) << kNames64[s];
    EXPECT_EQ(vt::bitsOf(yd[2]), 0xfff0000000000000u);
  }
}

// Zeros keep their signs, and small arguments their accuracy, in every rounding mode (1 +- a
// and their errors are formed in round-to-nearest).
TEST(Atanh, DirectedModesNearZero) {
  // Small arguments are the hard case: rounding up, 1 + 2^-60 becomes 1 + 2^-23 in float, an error
  // far larger than the argument itself.
  const auto xf = ih::inputs<float>(0x51, 3000, 0x1p-60f, 0x1p-8f, true, {}, 0);
  const auto xd = ih::inputs<double>(0x52, 3000, 0x1p-100, 0x1p-8, true, {}, 0);
  for (const auto& mode : vt::kRoundingModes) {
    for (int s = 0; s < 3; ++s) {
      // The scope lies inside the inner loop, so it has ended before the measurements below, which
      // receive the mode as an argument.
      vt::FpStateScope scope;
      vt::setMxcsr(vt::kMxcsrDefault | mode.rc);
      ih::expectAt<float, uint32_t>(k32(s), kNames32[s], 0, 0, 0, 0.5f);
      ih::expectAt<float, uint32_t>(k32(s), kNames32[s], 0x80000000u, 0x80000000u, 0, 0.5f);
      ih::expectAt<double, uint64_t>(k64(s), kNames64[s], 0, 0, 0, 0.5);
      ih::expectAt<double, uint64_t>(k64(s), kNames64[s], 0x8000000000000000u, 0x8000000000000000u, 0, 0.5);
    }
    // A24 and A53 may reach 2 ulps here instead of the usual 1, while A21 and A50 keep their 8.
    // A11 and A26 are checked only for the signs of zero.
    EXPECT_LE(et::measure<float>(k32(A24), mpfr_atanh, xf, mode).ulp, 2.0) << mode.name;
    EXPECT_LE(et::measure<float>(k32(A21), mpfr_atanh, xf, mode).ulp, 8.0) << mode.name;
    EXPECT_LE(et::measure<double>(k64(A53), mpfr_atanh, xd, mode).ulp, 2.0) << mode.name;
    EXPECT_LE(et::measure<double>(k64(A50), mpfr_atanh, xd, mode).ulp, 8.0) << mode.name;
  }
}

// ---- accuracy -----------------------------------------------------------------------------------
TEST(AtanhAccuracy, Float) {
  // The range stops at 0x3f7fffff, the largest float below 1, because at 1 the result is infinite
  // and has no ulp error to measure.
  const auto xs = ih::inputs<float>(0x61, et::samples(12000), 0x1p-149f, f32(0x3f7fffff), true,
                                    {f32(0x3f7fffff), 0.5f, 0x1p-6f, 0x1p-12f, 0.25f, 0x1p-126f}, 800);
  // From 2^-6, where x^2/3 is already about 8e-5, up to 0.999, where atanh is about 3.8: here
  // neither x itself nor the steep rise next to 1 dominates.
  const auto mid = ih::inputs<float>(0x62, et::samples(8000), 0x1p-6f, 0.999f, true, {}, 0);
  for (int s = 0; s < 3; ++s) {
    ih::accuracy<float>(kNames32[s], k32(s), mpfr_atanh, xs, kBound32[s]);
    ih::accuracy<float>(kNames32[s], k32(s), mpfr_atanh, mid, kBound32[s]);
  }
}

TEST(AtanhAccuracy, Double) {
  // The sweep runs from the smallest subnormal to 1 - 2^-53, the largest double below the pole.
  const auto xs = ih::inputs<double>(0x71, et::samples(12000), 0x1p-1074, f64(0x3fefffffffffffff), true,
                                     {f64(0x3fefffffffffffff), 0.5, 0x1p-5, 0x1p-27, 0.25, 0x1p-1022}, 600);
  const auto mid = ih::inputs<double>(0x72, et::samples(8000), 0x1p-6, 0.999, true, {}, 0);
  for (int s = 0; s < 3; ++s) {
    ih::accuracy<double>(kNames64[s], k64(s), mpfr_atanh, xs, kBound64[s]);
    ih::accuracy<double>(kNames64[s], k64(s), mpfr_atanh, mid, kBound64[s]);
  }
}

}  // namespace
