// Real hyperbolic sine: the tables' known rows, both sides of every range test and of the
// overflow thresholds, signs and tiny arguments, the n = 1 tie-break, NaN payloads, statuses
// across an array, and accuracy against MPFR.
#include "hyperbolic/sinh.h"

#include "frame/built.h"
#include "sinhcosh_testing.h"

namespace {

using vt::f32;
using vt::f64;
using ht::Want;

// Slot s picks the kernel, its name and its entry in the bound array below, so the names, the
// kernels, the enum and the bounds must all keep the same order.
const vt::ClassKernels<et::Kernel<float>> k32{VEKVM_BUILT_Sinh_32f,
    {"veksSinh_32f_A21", "veksSinh_32f_A24", "veksSinh_32f_A11"},
    {vekvm::sinhKernel_32f_A21, vekvm::sinhKernel_32f_A24, vekvm::sinhKernel_32f_A11}};
const vt::ClassKernels<et::Kernel<double>> k64{VEKVM_BUILT_Sinh_64f,
    {"veksSinh_64f_A50", "veksSinh_64f_A53", "veksSinh_64f_A26"},
    {vekvm::sinhKernel_64f_A50, vekvm::sinhKernel_64f_A53, vekvm::sinhKernel_64f_A26}};
// Both enums count from 0, so one loop index s can drive k32 and k64 together, as
// OddAndExactInEveryMode does.
enum { A21, A24, A11 };
enum { A50, A53, A26 };
// Read from k32 and k64, so these must stay below the two definitions.
const char* const* kNames32 = k32.names;
const char* const* kNames64 = k64.names;
// Largest allowed error in ulp, by slot. 8192 is 2^13 and leaves about 11 of a float's 24
// significand bits; 134217728 is 2^27 and leaves about 26 of a double's 53.
const double kBound32[3] = {8, 1, 8192};
const double kBound64[3] = {8, 1, 134217728.0};

TEST(SinhTables, KnownRows) {
  using vt::bitsOf;
  // Entry i holds u = 2^(i/32)/2 and v = 2^(-i/32)/2, each as a rounded high part plus a small
  // correction. Row 16 gives u = 0.7071 and v = 0.3536.
  const auto& s = vekvm::sinhCoshSplit32_32f;
  // The first column is the index, the rest are the expected bits of uHi, uLo, vHi and vLo. The
  // rows check each other: v at 31 is half of u at 1, since 2^(-31/32)/2 = 2^(1/32)/4, so
  // 0x3f02cd87 returns as 0x3e82cd87 with the exponent one lower.
  const uint32_t r32[4][5] = {{0, 0x3f000000, 0, 0x3f000000, 0},
                              {1, 0x3f02cd87, 0xb2cea7a9, 0x3efa83b3, 0xb1923758},
                              {16, 0x3f3504f3, 0x324fe77a, 0x3eb504f3, 0x31cfe77a},
                              {31, 0x3f7a83b3, 0xb2123758, 0x3e82cd87, 0xb24ea7a9}};
  for (auto& r : r32) {
    EXPECT_EQ(bitsOf(s.uHi[r[0]]), r[1]) << r[0];
    EXPECT_EQ(bitsOf(s.uLo[r[0]]), r[2]) << r[0];
    EXPECT_EQ(bitsOf(s.vHi[r[0]]), r[3]) << r[0];
    EXPECT_EQ(bitsOf(s.vLo[r[0]]), r[4]) << r[0];
  }
  // The same layout with 16 steps per factor of two: row 8 is again 0.7071 and 0.3536, and v at 15
  // is half of u at 1.
  const auto& d = vekvm::sinhCoshSplit16_64f;
  const uint64_t r16[4][5] = {
      {0, 0x3fe0000000000000, 0, 0x3fe0000000000000, 0},
      {1, 0x3fe0b5586cf9890f, 0x3c88a62e4adc610b, 0x3fdea4afa2a490da, 0xbc7e9c23179c2893},
      {8, 0x3fe6a09e667f3bcd, 0xbc8bdd3413b26456, 0x3fd6a09e667f3bcd, 0xbc7bdd3413b26456},
      {15, 0x3feea4afa2a490da, 0xbc8e9c23179c2893, 0x3fd0b5586cf9890f, 0x3c78a62e4adc610b}};
  for (auto& r : r16) {
    EXPECT_EQ(bitsOf(d.uHi[r[0]]), r[1]) << r[0];
    EXPECT_EQ(bitsOf(d.uLo[r[0]]), r[2]) << r[0];
    EXPECT_EQ(bitsOf(d.vHi[r[0]]), r[3]) << r[0];
    EXPECT_EQ(bitsOf(d.vLo[r[0]]), r[4]) << r[0];
  }
  // Pairs stored flat: element 2i is sinh(i ln2/128) and element 2i+1 is 2^(-i/128)/2. For i = 127
  // they are 0.7432 and 0.2514, and their sum is 2^(127/128)/2.
  const uint64_t pair[3][3] = {{0, 0, 0x3fe0000000000000},
                               {1, 0x3f762e4a19bd1e74, 0x3fdfd3c22b8f71f1},
                               {127, 0x3fe7c8a35691d856, 0x3fd0163da9fb3335}};
  for (auto& r : pair) {
    EXPECT_EQ(bitsOf(vekvm::sinhPairTable128[2 * r[0]]), r[1]) << r[0];
    EXPECT_EQ(bitsOf(vekvm::sinhPairTable128[2 * r[0] + 1]), r[2]) << r[0];
  }
  // High and low parts of 2^(i/64), also interleaved. Row 64 is the closing endpoint, exactly 2,
  // so the table holds 65 pairs rather than 64.
  const uint64_t e64[4][3] = {{0, 0x3ff0000000000000, 0},
                              {1, 0x3ff02c9a3e778061, 0xbc719083535b085d},
                              {32, 0x3ff6a09e667f3bcd, 0xbc9bdd3413b26456},
                              {64, 0x4000000000000000, 0}};
  for (auto& r : e64) {
    EXPECT_EQ(bitsOf(vekvm::sinhCoshExpTable[2 * r[0]]), r[1]) << r[0];
    EXPECT_EQ(bitsOf(vekvm::sinhCoshExpTable[2 * r[0] + 1]), r[2]) << r[0];
  }
}

constexpr uint32_t kInf32 = 0x7f800000, kNInf32 = 0xff800000;
constexpr uint64_t kInf64 = 0x7ff0000000000000, kNInf64 = 0xfff0000000000000;

TEST(Sinh32f, EdgeCases) {
  using C = ht::Case<uint32_t>;
  // Fields are input bits, kind of check, expected bits and status; kAccurate rows leave the
  // expected bits at 0. An infinite input returns infinity with status 0, while a finite input
  // that overflows returns it with 12. As sinh x is close to e^x/2 here, overflow starts near ln(2
  // FLT_MAX) = 88.72 + 0.69 = 89.42, not at ln(FLT_MAX).
  const std::vector<C> cases = {
      {0x00000000, Want::kBits, 0x00000000, 0},   // +0
      {0x80000000, Want::kBits, 0x80000000, 0},   // -0
      {0x7f800000, Want::kBits, kInf32, 0},       // +Inf
      {0xff800000, Want::kBits, kNInf32, 0},      // -Inf
      {0x7fa12345, Want::kBits, 0x7fe12345, 0},   // signalling NaN comes back quiet, payload kept
      {0xffc54321, Want::kBits, 0xffc54321, 0},
      {0x42aeac4e, Want::kAccurate, 0, 0},        // 87.33653259277344: A21/A11 vector path
      {0x42aeac4f, Want::kAccurate, 0, 0},        // routine for A21/A11, vector path for A24
      {0x42aeac50, Want::kAccurate, 0, 0},        // routine for A24
      {0xc2aeac4f, Want::kAccurate, 0, 0},
      {0x42b2d4fc, Want::kAccurate, 0, 0},        // 89.41598510742188: just below FLT_MAX
      {0xc2b2d4fc, Want::kAccurate, 0, 0},
      {0x42b2d4fd, Want::kBits, kInf32, 12},      // 89.4159927368164: first overflow
      {0xc2b2d4fd, Want::kBits, kNInf32, 12},
      {0x7f7fffff, Want::kBits, kInf32, 12},
      {0xff7fffff, Want::kBits, kNInf32, 12},
  };
  // Each row runs through all three classes, so a row at one class's threshold is an ordinary
  // accuracy check for the others.
  for (int s : {A21, A24, A11}) ht::runCases<float>(k32(s), kNames32[s], cases, mpfr_sinh, kBound32[s]);
}

TEST(Sinh64f, EdgeCases) {
  using C = ht::Case<uint64_t>;
  // The classes leave the vector path at different points: -672 goes to the routine for A53 and
  // A26 but stays on the vector path for A50. Overflow starts near ln(2 DBL_MAX) = 709.78 + 0.69 =
  // 710.48.
  const std::vector<C> cases = {
      {0x0000000000000000, Want::kBits, 0, 0},
      {0x8000000000000000, Want::kBits, 0x8000000000000000, 0},
      {0x7ff0000000000000, Want::kBits, kInf64, 0},
      {0xfff0000000000000, Want::kBits, kNInf64, 0},
      {0x7ff4000000000123, Want::kBits, 0x7ffc000000000123, 0},
      {0xfff8000000054321, Want::kBits, 0xfff8000000054321, 0},
      {0x4084ee33ffffffff, Want::kAccurate, 0, 0},  // last A53/A26 vector-path value
      {0x4084ee3400000000, Want::kAccurate, 0, 0},  // 669.775390625: A53/A26 routine
      {0xc085000000000000, Want::kAccurate, 0, 0},  // -672: between the two thresholds
      {0x40861d99ffffffff, Want::kAccurate, 0, 0},  // last A50 vector-path value
      {0x40861d9a00000000, Want::kAccurate, 0, 0},  // 707.7001953125: A50 routine
      {0x408633ce8fb9f87d, Want::kAccurate, 0, 0},  // just below DBL_MAX
      {0xc08633ce8fb9f87d, Want::kAccurate, 0, 0},
      {0x408633ce8fb9f87e, Want::kBits, kInf64, 12},  // 710.475860073944: first overflow
      {0xc08633ce8fb9f87e, Want::kBits, kNInf64, 12},
      {0x7fefffffffffffff, Want::kBits, kInf64, 12},
  };
  for (int s : {A50, A53, A26}) ht::runCases<double>(k64(s), kNames64[s], cases, mpfr_sinh, kBound64[s]);
}

// Below 2^-12 (2^-26) the result is x itself, subnormals included; A11 gives RN(c1 x).
TEST(Sinh, TinyArguments) {
  // Linear coefficient of A11. It is not 1, so that class does not return tiny arguments
  // unchanged.
  const float c1 = f32(0x3f7ffbc9);  // 0.9999356865882874
  // The last value is the float just below 2^-12. There the first dropped term x^3/6 is under
  // 2^-24/6 of x, about 2^-26.6, which is less than half an ulp (at least 2^-25 of x), so x is the
  // correctly rounded result.
  for (uint32_t b : {0x00000001u, 0x00400000u, 0x0d800000u, 0x2e000000u, 0x397fffffu}) {
    for (float x : {f32(b), -f32(b)}) {
      for (int s : {A21, A24, A11}) {
        float y;
        EXPECT_EQ(et::callAt<float>(k32(s), x, y, 35, 40), 0);
        // The product is rounded once, in subnormals too: the smallest one times c1 rounds back to
        // itself, while 0x00400000 drops by 270 units.
        const float want = s == A11 ? c1 * x : x;
        EXPECT_EQ(vt::bitsOf(y), vt::bitsOf(want)) << kNames32[s] << " " << vt::hexOf(x);
      }
    }
  }
  // The same argument at 2^-26: x^2/6 is below 2^-54.5, under half an ulp of a double. A26 returns
  // x as well, unlike A11.
  for (uint64_t b : {0x0000000000000001ull, 0x0008000000000000ull, 0x01a56e1fc2f8f359ull,
                     0x3e4fffffffffffffull}) {
    for (double x : {f64(b), -f64(b)}) {
      for (int s : {A50, A53, A26}) {
        double y;
        EXPECT_EQ(et::callAt<double>(k64(s), x, y, 5, 40), 0);
        EXPECT_EQ(vt::bitsOf(y), vt::bitsOf(x)) << kNames64[s] << " " << vt::hexOf(x);
      }
    }
  }
}

// A24 at 0.02 and A53 at 0.04 round to the grid point n = 1 and are evaluated as n = 0: the
// polynomial sh at r = x alone.
TEST(Sinh, TieBreakToZero) {
  for (float x : {0.02f, 0.0325f, 0.015f}) {
    float y;
    et::callAt<float>(k32(A24), x, y, 5, 40);
    // The bits must match, so the order of operations counts: (x * x) * c first, then one fma that
    // adds x with a single rounding. The coefficient is close to 1/6; at 0.02 the added term is
    // about 1.33e-6.
    const float want = std::fma(x * x * f32(0x3e2aaab5), x, x);
    EXPECT_EQ(vt::bitsOf(y), vt::bitsOf(want)) << x;
  }
  for (double x : {0.04, 0.06, 0.03}) {
    double y;
    et::callAt<double>(k64(A53), x, y, 5, 40);
    const double r2 = x * x;
    // Horner form in r2 with coefficients close to 1/5040, 1/120 and 1/6, the x^7, x^5 and x^3
    // terms of the sine series. Regrouping it could change the last bit.
    const double p = std::fma(std::fma(f64(0x3f2a026d06015ec6), r2, f64(0x3f8111110edc6eda)), r2,
                              f64(0x3fc5555555555ca6));
    EXPECT_EQ(vt::bitsOf(y), vt::bitsOf(std::fma(p * r2, x, x))) << x;
  }
}

// sinh(-x) = -sinh(x) bit for bit, also on the special path; +-0, +-Inf and NaN payloads in
// every caller mode. (Rounding down or up is not symmetric: there the special path, which rounds
// the signed value, is checked for symmetry only below the kernels' thresholds.)
TEST(Sinh, OddAndExactInEveryMode) {
  vt::Rng rng(11);
  std::vector<float> xf;
  std::vector<double> xd;
  // The first 1000 values stay below the lowest vector limits (87.3365 and 669.775); the rest run
  // past overflow. The order matters, because the directed modes compare just that first half.
  for (int i = 0; i < 2000; ++i) {
    xf.push_back(float(rng.uniform(0, i < 1000 ? 87.33f : 95)));
    xd.push_back(rng.uniform(0, i < 1000 ? 669.7 : 715));
  }
  // Only the signalling NaN changes on the way out, by gaining its quiet bit: 0x7fa12345 becomes
  // 0x7fe12345.
  const uint32_t in32[] = {0x00000000, 0x80000000, 0x7f800000, 0xff800000, 0x7fa12345, 0xffc54321};
  const uint64_t in64[] = {0, 0x8000000000000000, 0x7ff0000000000000, 0xfff0000000000000,
                           0x7ff4000000000123, 0xfff8000000054321};
  const uint32_t out32[] = {0x00000000, 0x80000000, 0x7f800000, 0xff800000, 0x7fe12345, 0xffc54321};
  const uint64_t out64[] = {0, 0x8000000000000000, 0x7ff0000000000000, 0xfff0000000000000,
                            0x7ffc000000000123, 0xfff8000000054321};
  for (const auto& mode : vt::kRoundingModes) {
    vt::FpStateScope scope;
    vt::setMxcsr(vt::kMxcsrDefault | mode.rc);
    // Nearest and toward zero depend on the magnitude alone. Rounding up does not: 10.5 would go
    // to 11 but -10.5 to -10, so the two results could differ by one ulp.
    const bool symmetric = mode.mpfr == MPFR_RNDN || mode.mpfr == MPFR_RNDZ;
    const size_t nf32 = symmetric ? xf.size() : 1000, nf64 = symmetric ? xd.size() : 1000;
    for (int s = 0; s < 3; ++s) {
      std::vector<float> nf(xf.size()), yp(xf.size()), yn(xf.size());
      for (size_t i = 0; i < xf.size(); ++i) nf[i] = -xf[i];
      k32(s)(xf.data(), yp.data(), int(xf.size()));
      k32(s)(nf.data(), yn.data(), int(xf.size()));
      // Flipping the sign bit compares exact bits, so zeros of opposite sign and infinities are
      // told apart as well.
      for (size_t i = 0; i < nf32; ++i)
        ASSERT_EQ(vt::bitsOf(yn[i]), vt::bitsOf(yp[i]) ^ 0x80000000u) << mode.name << " " << xf[i];
      std::vector<double> nd(xd.size()), zp(xd.size()), zn(xd.size());
      for (size_t i = 0; i < xd.size(); ++i) nd[i] = -xd[i];
      k64(s)(xd.data(), zp.data(), int(xd.size()));
      k64(s)(nd.data(), zn.data(), int(xd.size()));
      for (size_t i = 0; i < nf64; ++i)
        ASSERT_EQ(vt::bitsOf(zn[i]), vt::bitsOf(zp[i]) ^ 0x8000000000000000ull) << mode.name << " " << xd[i];
      for (int i = 0; i < 6; ++i) {
        float y;
        EXPECT_EQ(et::callAt<float>(k32(s), f32(in32[i]), y, 35, 40), 0);
        EXPECT_EQ(vt::bitsOf(y), out32[i]) << mode.name << " " << kNames32[s] << " " << i;
        double z;
        EXPECT_EQ(et::callAt<double>(k64(s), f64(in64[i]), z, 5, 40), 0);
        EXPECT_EQ(vt::bitsOf(z), out64[i]) << mode.name << " " << kNames64[s] << " " << i;
      }
    }
  }
}

// The last element that overflows decides the status; every element is still stored.
TEST(Sinh, StatusAcrossArray) {
  for (int s : {A21, A24, A11}) {
    std::vector<float> a(70, 0.5f), y(70);
    // Only this element overflows. The NaN and the infinity after it report nothing, so they must
    // not clear the 12 it has set.
    a[20] = 100.0f;
    a[40] = f32(0x7fc00000);
    a[66] = -f32(0x7f800000);
    EXPECT_EQ(k32(s)(a.data(), y.data(), 70), 12) << kNames32[s];
    EXPECT_EQ(y[20], INFINITY);
    EXPECT_TRUE(std::isnan(y[40]));
    EXPECT_EQ(y[66], -INFINITY);
    EXPECT_NEAR(y[69], std::sinh(0.5f), 1e-4);
    // 80 is below every float threshold, so with the NaN and the infinity still in the array the
    // status must fall back to 0.
    a[20] = 80.0f;
    EXPECT_EQ(k32(s)(a.data(), y.data(), 70), 0) << kNames32[s];
  }
  for (int s : {A50, A53, A26}) {
    std::vector<double> a(70, 0.5), y(70);
    a[33] = -720.0;
    // 700 lies past the 669.775 limit of A53 and A26, so it goes to their routine, yet it is
    // finite: its success must not erase the 12 from element 33. A50 keeps it on the vector path.
    a[67] = 700.0;
    EXPECT_EQ(k64(s)(a.data(), y.data(), 70), 12) << kNames64[s];
    EXPECT_EQ(y[33], -INFINITY);
    EXPECT_TRUE(std::isfinite(y[67]));
    // Loose enough for A26: 2^27 ulp at 0.52 is 2^-26, about 1.5e-8.
    EXPECT_NEAR(y[0], std::sinh(0.5), 1e-7);
  }
}

// ---- accuracy -----------------------------------------------------------------------------------
TEST(SinhAccuracy, Float) {
  // The range ends at 89.5, just past the overflow point 89.416. The listed points are where the
  // code changes course: the end of the vector path, the last finite result, the tie-break and the
  // end of the sinh x = x range.
  const auto xs = ht::inputs<float, uint32_t>(
      0x5f, et::samples(60000), 89.5,
      {0x42aeac4fu, 0x42b2d4fcu, 0x3ca3d70au /* 0.02 */, 0x39800000u /* 2^-12 */}, 1500);
  for (int s : {A21, A24, A11}) ht::accuracy<float>(kNames32[s], k32(s), mpfr_sinh, xs, kBound32[s]);
}

TEST(SinhAccuracy, Double) {
  // The same plan for doubles, with both vector limits, the first overflow, 0.04 from the
  // tie-break and 2^-26; 711 lies just past overflow at 710.476.
  const auto xs = ht::inputs<double, uint64_t>(
      0x5d, et::samples(40000), 711,
      {0x4084ee3400000000ull, 0x40861d9a00000000ull, 0x408633ce8fb9f87eull, 0x3fa47ae147ae147bull,
       0x3e50000000000000ull},
      1000);
  for (int s : {A50, A53, A26}) ht::accuracy<double>(kNames64[s], k64(s), mpfr_sinh, xs, kBound64[s]);
}

}  // namespace
