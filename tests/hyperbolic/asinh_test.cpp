// Real inverse hyperbolic sine: the logarithm tables' known rows, the special values of every
// class (zeros, subnormals, infinities, NaN, the largest numbers), the odd symmetry, the signs of
// zeros in every rounding mode, and accuracy against MPFR.
#include "hyperbolic/asinh.h"

#include "frame/built.h"
#include "invhyp_testing.h"

namespace {

using vt::f32;
using vt::f64;

// Runs three float and three double asinh kernels against fixed bit patterns, against their own
// results for negated inputs and against MPFR. One index s ties the arrays together: it picks the
// name here, the error bound below and, through k32 or k64, the kernel, so all of them must keep
// the same order. Exact cases compare bits, while the rest compare ulps with the bound of that
// index. AsinhTables alone calls no kernel and reads the logarithm tables directly. SignsAndModes
// is the one test that changes the floating-point control register.
const char* kNames32[3] = {"veksAsinh_32f_A21", "veksAsinh_32f_A24", "veksAsinh_32f_A11"};
const char* kNames64[3] = {"veksAsinh_64f_A50", "veksAsinh_64f_A53", "veksAsinh_64f_A26"};
// Bounds are in ulps and follow from the precision less the number in the name: 24 - 21 = 3 bits
// gives 2^3 = 8, 24 - 11 = 13 gives 8192, and 53 - 26 = 27 gives 134217728. A24 and A53 are held
// to 1.
const double kBound32[3] = {8, 1, 8192}, kBound64[3] = {8, 1, 134217728.0};

et::Kernel<float>* k32(int s) {
  // The order must match kNames32 and kBound32; a swapped entry would judge one kernel by
  // another's bound and report it under the wrong name.
  static et::Kernel<float>* internal[3] = {vekvm::asinhKernel_32f_A21, vekvm::asinhKernel_32f_A24,
                                           vekvm::asinhKernel_32f_A11};
  return et::resolve(VEKVM_BUILT_Asinh_32f, kNames32[s], internal[s]);
}
et::Kernel<double>* k64(int s) {
  static et::Kernel<double>* internal[3] = {vekvm::asinhKernel_64f_A50, vekvm::asinhKernel_64f_A53,
                                            vekvm::asinhKernel_64f_A26};
  return et::resolve(VEKVM_BUILT_Asinh_64f, kNames64[s], internal[s]);
}

TEST(AsinhTables, KnownRows) {
  using vt::bitsOf;
  const auto& t = vekvm::asinhLogTable_32f;
  // Each row is {index, hi bits, lo bits}. Comparing bits rather than values also catches a zero
  // of the wrong sign, which == would let through.
  const uint32_t r32[4][3] = {{0, 0, 0}, {1, 0xbcfc0000, 0xb726c39e}, {16, 0xbecfa000, 0x385c1340},
                              {31, 0xbf2d6800, 0xb800986b}};
  for (auto& r : r32) {
    EXPECT_EQ(bitsOf(t.hi[r[0]]), r[1]) << r[0];
    EXPECT_EQ(bitsOf(t.lo[r[0]]), r[2]) << r[0];
  }
  // The A11 table holds one float per row, with no lo part to correct it.
  EXPECT_EQ(bitsOf(vekvm::asinhLogTable_32f_A11[1]), 0xbcfc14d8u);
  EXPECT_EQ(bitsOf(vekvm::asinhLogTable_32f_A11[31]), 0xbf2d6a02u);
  const auto& d = vekvm::asinhLogTable_64f;
  const uint64_t r64[4][3] = {{0, 0, 0}, {1, 0xbfaf0a30c0120000, 0x3d53ab33d066d1d2},
                              {8, 0xbfd9f323ecbf8000, 0xbd584bf2b68d766f},
                              {15, 0xbfe52a2d265bc000, 0xbd46abb9df22bc57}};
  for (auto& r : r64) {
    EXPECT_EQ(bitsOf(d.hi[r[0]]), r[1]) << r[0];
    EXPECT_EQ(bitsOf(d.lo[r[0]]), r[2]) << r[0];
  }
  EXPECT_EQ(bitsOf(vekvm::asinhLogTable_64f_A26[0]), 0u);
  EXPECT_EQ(bitsOf(vekvm::asinhLogTable_64f_A26[1]), 0xbfaf0a30c01162a6u);
  EXPECT_EQ(bitsOf(vekvm::asinhLogTable_64f_A26[15]), 0xbfe52a2d265bc5abu);
}

TEST(Asinh, SpecialValues) {
  // {x, asinh x}: zeros, the smallest subnormals, infinities, NaNs (a signalling one quieted).
  const uint32_t c32[][2] = {{0, 0},
                             {0x80000000, 0x80000000},
                             {0x00000001, 0x00000001},
                             {0x80000003, 0x80000003},
                             {0x7f800000, 0x7f800000},
                             {0xff800000, 0xff800000},
                             {0x7fa00001, 0x7fe00001},
                             {0xffc12345, 0xffc12345}};
  // asinh x is x - x^3/6 + ..., and for a subnormal the cubic term is far below half a subnormal
  // step, so even 0x800fffffffffffff, the largest negative subnormal, must come back unchanged.
  const uint64_t c64[][2] = {{0, 0},
                             {0x8000000000000000, 0x8000000000000000},
                             {0x0000000000000001, 0x0000000000000001},
                             {0x800fffffffffffff, 0x800fffffffffffff},
                             {0x7ff0000000000000, 0x7ff0000000000000},
                             {0xfff0000000000000, 0xfff0000000000000},
                             {0x7ff0000000000001, 0x7ff8000000000001},
                             {0xfff8000000012345, 0xfff8000000012345}};
  // The less accurate kernels get no tolerance here: all three must produce these exact bits with
  // status 0.
  for (int s = 0; s < 3; ++s) {
    for (auto& c : c32) ih::expectAt<float, uint32_t>(k32(s), kNames32[s], c[0], c[1], 0);
    for (auto& c : c64) ih::expectAt<double, uint64_t>(k64(s), kNames64[s], c[0], c[1], 0);
  }
}

// The largest finite numbers give ln(2|x|), finite, within the class bound; no status.
TEST(Asinh, LargestNumbers) {
  mpfr_t mx, my;
  // 64 bits hold any float or double exactly, so loading x adds no error, and 160 bits keep the
  // reference's own rounding negligible beside one ulp of the result.
  mpfr_init2(mx, 64);
  mpfr_init2(my, 160);
  for (int s = 0; s < 3; ++s) {
    // Doubling 0x7f7fffff would overflow a float, yet the answer is only about 129 ln 2 = 89.4.
    // The last two values sit on 2^63 and just below it, to test both sides of that edge.
    for (float x : {f32(0x7f7fffff), -f32(0x7f7fffff), 0x1p63f, 0x1.fffffep62f}) {
      float y;
      EXPECT_EQ(et::callAt<float>(k32(s), x, y, 3, 7), 0);
      mpfr_set_flt(mx, x, MPFR_RNDN);
      mpfr_asinh(my, mx, MPFR_RNDN);
      EXPECT_LE(vt::ulpError(y, my), kBound32[s]) << kNames32[s] << " " << x;
    }
    // The same for double: the largest number gives about 1025 ln 2 = 710.5, and the last pair
    // straddles 2^511.
    for (double x : {f64(0x7fefffffffffffff), -f64(0x7fefffffffffffff), 0x1p511, 0x1.fffffffffffffp510}) {
      double y;
      EXPECT_EQ(et::callAt<double>(k64(s), x, y, 3, 7), 0);
      mpfr_set_d(mx, x, MPFR_RNDN);
      mpfr_asinh(my, mx, MPFR_RNDN);
      EXPECT_LE(vt::ulpError(y, my), kBound64[s]) << kNames64[s] << " " << x;
    }
  }
  mpfr_clear(mx);
  mpfr_clear(my);
}

// asinh(-x) = -asinh(x) bit for bit; +-0 keep their signs in every rounding mode; a subnormal
// argument becomes a zero of its sign under flush-to-zero or denormals-are-zero (either one).
TEST(Asinh, SignsAndModes) {
  const auto xf = ih::inputs<float>(3, 4000, 0x1p-149f, f32(0x7f7fffff), false, {}, 0);
  const auto xd = ih::inputs<double>(4, 4000, 0x1p-1074, f64(0x7fefffffffffffff), false, {}, 0);
  for (int s = 0; s < 3; ++s) {
    // The negated copy keeps length and order, so x and -x occupy the same position in their two
    // calls and any difference comes from the sign alone.
    std::vector<float> nf(xf.size()), yf(xf.size()), ynf(xf.size());
    for (size_t i = 0; i < xf.size(); ++i) nf[i] = -xf[i];
    k32(s)(xf.data(), yf.data(), int(xf.size()));
    k32(s)(nf.data(), ynf.data(), int(xf.size()));
    // ASSERT ends the test at the first mismatch, so a broken kernel does not print thousands of
    // lines.
    for (size_t i = 0; i < xf.size(); ++i) ASSERT_TRUE(vt::sameBits(ynf[i], -yf[i])) << kNames32[s] << " " << xf[i];
    std::vector<double> nd(xd.size()), yd(xd.size()), ynd(xd.size());
    for (size_t i = 0; i < xd.size(); ++i) nd[i] = -xd[i];
    k64(s)(xd.data(), yd.data(), int(xd.size()));
    k64(s)(nd.data(), ynd.data(), int(xd.size()));
    for (size_t i = 0; i < xd.size(); ++i) ASSERT_TRUE(vt::sameBits(ynd[i], -yd[i])) << kNames64[s] << " " << xd[i];
  }
  for (const auto& mode : vt::kRoundingModes) {
    // Declared before the register is written and destroyed at the end of each pass, so the
    // object's lifetime encloses the changed mode.
    vt::FpStateScope scope;
    vt::setMxcsr(vt::kMxcsrDefault | mode.rc);
    for (int s = 0; s < 3; ++s) {
      // When rounding down, an exact cancellation such as a - a gives -0, so a kernel that forms
      // its result by such a sum could turn +0 into -0 in that mode only.
      ih::expectAt<float, uint32_t>(k32(s), kNames32[s], 0, 0, 0);
      ih::expectAt<float, uint32_t>(k32(s), kNames32[s], 0x80000000u, 0x80000000u, 0);
      ih::expectAt<double, uint64_t>(k64(s), kNames64[s], 0, 0, 0);
      ih::expectAt<double, uint64_t>(k64(s), kNames64[s], 0x8000000000000000u, 0x8000000000000000u, 0);
    }
  }
  for (uint32_t bit : {0x8000u, 0x0040u}) {  // flush-to-zero, denormals-are-zero
    vt::FpStateScope scope;
    vt::setMxcsr(vt::kMxcsrDefault | bit);
    for (int s = 0; s < 3; ++s) {
      // With the default settings a subnormal returns itself, as SpecialValues checks; with either
      // bit set, 5 steps above zero must give +0 and 5 steps below must give -0.
      ih::expectAt<float, uint32_t>(k32(s), kNames32[s], 0x00000005u, 0u, 0);
      ih::expectAt<double, uint64_t>(k64(s), kNames64[s], 0x8000000000000005u,
                                     0x8000000000000000u, 0);
    }
  }
}

// Blocks with and without infinities and NaNs among ordinary elements: each element as alone.
TEST(Asinh, ArraysAsElements) {
  const auto xf = ih::inputs<float>(5, 2000, 0x1p-149f, f32(0x7f7fffff), true, {0x1p-6f, 0x1p63f}, 20);
  const auto xd = ih::inputs<double>(6, 2000, 0x1p-1074, f64(0x7fefffffffffffff), true,
                                     {0x1p-8, 0.0220947265625, 0x1p511, 0x1p-27, 0x1p-511}, 20);
  // asinh is defined on the whole real line, so the list has no domain errors. 0x7fa00001 is a
  // signalling NaN, since its quiet bit 0x00400000 is clear, while NAN is a quiet one.
  const std::vector<float> sf = {INFINITY, -INFINITY, NAN, f32(0x7fa00001), -0.0f};
  const std::vector<double> sd = {INFINITY, -INFINITY, NAN, f64(0x7ff4000000000001), -0.0};
  for (int s = 0; s < 3; ++s) {
    ih::expectArraysAsElements<float>(k32(s), kNames32[s], xf, sf);
    ih::expectArraysAsElements<double>(k64(s), kNames64[s], xd, sd);
  }
}

// ---- accuracy -----------------------------------------------------------------------------------
TEST(AsinhAccuracy, Float) {
  const auto xs = ih::inputs<float>(0x11, et::samples(12000), 0x1p-149f, f32(0x7f7fffff), true,
                                    {0x1p-6f, 0x1p63f, 1.0f, 0x1p-12f, 0.5f, 2.0f, 0x1p-126f}, 600);
  // Between 2^-8 and 16 neither simple limit is good enough: at 2^-8 the cubic term is already
  // about 2.5e-6 of x, and at 16 ln(2x) is still short by about 0.001.
  std::vector<float> mid = ih::inputs<float>(0x12, et::samples(8000), 0x1p-8f, 16.0f, true, {}, 0);
  for (int s = 0; s < 3; ++s) {
    ih::accuracy<float>(kNames32[s], k32(s), mpfr_asinh, xs, kBound32[s]);
    ih::accuracy<float>(kNames32[s], k32(s), mpfr_asinh, mid, kBound32[s]);
  }
}

TEST(AsinhAccuracy, Double) {
  const auto xs = ih::inputs<double>(0x21, et::samples(12000), 0x1p-1074, f64(0x7fefffffffffffff), true,
                                     {0x1p-8, 0.0220947265625, 0x1p511, 1.0, 0x1p-26, 0.5, 2.0, 0x1p-1022}, 500);
  // Starts lower than the float set, at 2^-10, where the cubic term is about 1.6e-7 of x and so
  // still well above double precision.
  std::vector<double> mid = ih::inputs<double>(0x22, et::samples(8000), 0x1p-10, 16.0, true, {}, 0);
  for (int s = 0; s < 3; ++s) {
    ih::accuracy<double>(kNames64[s], k64(s), mpfr_asinh, xs, kBound64[s]);
    ih::accuracy<double>(kNames64[s], k64(s), mpfr_asinh, mid, kBound64[s]);
  }
}

}  // namespace
