// Conj: bit-level copies with the imaginary sign inverted; Sqr: one rounded product.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>
#include <limits>

#include "vekvm_test.h"

namespace {

TEST(Conj, BitsAreCopiedWithTheImaginarySignInverted) {
  auto c32 = vt::fn<vt::Unary32fc>("veksConj_32fc_A24");
  auto c64 = vt::fn<vt::Unary64fc>("veksConj_64fc_A53");
  ASSERT_TRUE(c32 && c64);
  // The columns hold bit patterns because NaNs never compare equal as floats. In the last row the
  // smallest subnormal passes through unchanged and the NaN 0xffc00001 just loses its sign bit.
  struct Row { uint32_t re, im, wantIm; };
  const Row rows[] = {
      {0x3f800000u, 0x40000000u, 0xc0000000u},  // (1, 2) -> (1, -2)
      {0x80000000u, 0x00000000u, 0x80000000u},  // (-0, +0) -> (-0, -0)
      {0x40400000u, 0x80000000u, 0x00000000u},  // (3, -0) -> (3, +0)
      {0x7f800000u, 0x7f800000u, 0xff800000u},  // (Inf, Inf) -> (Inf, -Inf)
      {0x7f800001u, 0x7f800123u, 0xff800123u},  // signalling NaNs stay signalling
      {0x00000001u, 0xffc00001u, 0x7fc00001u},
  };
  for (const Row& r : rows) {
    vek32fc x{vt::f32(r.re), vt::f32(r.im)}, y;
    EXPECT_EQ(c32(&x, &y, 1), 0);
    EXPECT_EQ(vt::bitsOf(y.re), r.re);
    EXPECT_EQ(vt::bitsOf(y.im), r.wantIm);
  }
  vek64fc x{vt::f64(0x7ff0000000000001ull), vt::f64(0x7ff0000000000002ull)}, y;
  EXPECT_EQ(c64(&x, &y, 1), 0);
  EXPECT_EQ(vt::bitsOf(y.re), 0x7ff0000000000001ull);
  EXPECT_EQ(vt::bitsOf(y.im), 0xfff0000000000002ull);
}

// Whole vectors, tails and in-place calls: every element's bits, nothing written past len.
template <class C, class Bits, class Fn>
void checkConjLengths(Fn conj, Bits sign) {
  // The extra element in dst keeps dst[len] valid for the sentinel even at len 80.
  std::vector<C> src(80), dst(81);
  uint64_t seed = 0x9e3779b97f4a7c15ull;
  // A xorshift step: the seed must not be zero, because zero would map to itself for good. For
  // 32-bit parts the cast keeps the low half of the state.
  auto next = [&] { seed ^= seed << 13; seed ^= seed >> 7; seed ^= seed << 17; return Bits(seed); };
  for (C& c : src) {  // random bit patterns: signalling NaNs, subnormals and infinities among them
    const Bits re = next(), im = next();
    std::memcpy(&c.re, &re, sizeof re);
    std::memcpy(&c.im, &im, sizeof im);
  }
  for (int len = 1; len <= 80; ++len) {
    const Bits sentinel = next();
    std::memcpy(&dst[len].re, &sentinel, sizeof sentinel);
    // A fresh copy for each length, because the in-place call overwrites its source and src must
    // stay as it was for the comparisons.
    std::vector<C> inPlace(src.begin(), src.begin() + len);
    ASSERT_EQ(conj(src.data(), dst.data(), len), 0);
    ASSERT_EQ(conj(inPlace.data(), inPlace.data(), len), 0);
    for (int i = 0; i < len; ++i) {
      Bits re, im, want, got, gotIn;
      std::memcpy(&re, &src[i].re, sizeof re);
      std::memcpy(&im, &src[i].im, sizeof im);
      std::memcpy(&got, &dst[i].im, sizeof got);
      std::memcpy(&gotIn, &inPlace[i].im, sizeof gotIn);
      want = im ^ sign;
      ASSERT_EQ(got, want) << "len " << len << " element " << i;
      ASSERT_EQ(gotIn, want) << "in place, len " << len << " element " << i;
      // The real part is compared as bytes, since == would fail on the NaNs among the random
      // patterns even when they were copied correctly.
      ASSERT_EQ(std::memcmp(&dst[i].re, &re, sizeof re), 0);
    }
    Bits after;
    std::memcpy(&after, &dst[len].re, sizeof after);
    ASSERT_EQ(after, sentinel) << "written past len " << len;
  }
}

TEST(Conj, EveryLengthAndInPlace) {
  auto c32 = vt::fn<vt::Unary32fc>("veksConj_32fc_A24");
  auto c64 = vt::fn<vt::Unary64fc>("veksConj_64fc_A53");
  ASSERT_TRUE(c32 && c64);
  checkConjLengths<vek32fc, uint32_t>(c32, 0x80000000u);
  checkConjLengths<vek64fc, uint64_t>(c64, 0x8000000000000000ull);
}

TEST(Conj, RunsUnderUnmaskedTrapsAndKeepsThem) {
  vt::FpStateScope scope;
  auto c32 = vt::fn<vt::Unary32fc>("veksConj_32fc_A24");
  // Both parts are signalling NaNs, so SSE arithmetic on them would raise invalid and, with that
  // exception unmasked below, trap. The kernel has to get by with moves and bit operations.
  vek32fc x{vt::f32(0x7f800001u), vt::f32(0x7f800001u)}, y;
  vt::setMxcsr(0x0000 | 0x3);  // all exceptions unmasked, stale IE and DE flags
  EXPECT_EQ(c32(&x, &y, 1), 0);
  EXPECT_EQ(vt::getMxcsr(), 0x0000u) << "flags 0-4 cleared, masks left as they were";
  // 0x21 sets the invalid flag (0x01) and the inexact flag (0x20) with all exceptions masked. The
  // call clears flags 0-4, so 0x01 goes and 0x20, which is bit 5, remains.
  vt::setMxcsr(0x1f80 | 0x21);
  c32(&x, &y, 1);
  EXPECT_EQ(vt::getMxcsr(), 0x1f80u | 0x20);
}

TEST(Sqr, Table) {
  auto s32 = vt::fn<vt::Unary32f>("veksSqr_32f_A24");
  auto s64 = vt::fn<vt::Unary64f>("veksSqr_64f_A53");
  ASSERT_TRUE(s32 && s64);
  // 2^64 squared is 2^128, just past the float range, so that element becomes infinite while the
  // call still returns 0.
  const float x[5] = {-0.0f, -3.0f, 18446744073709551616.0f /* 2^64 */, vt::f32(0x7f800001u), 1.5f};
  float y[5];
  EXPECT_EQ(s32(x, y, 5), 0);
  // The square of -0 is +0; the bits are checked because == would also accept -0.
  EXPECT_EQ(vt::bitsOf(y[0]), 0u);
  EXPECT_EQ(y[1], 9.0f);
  EXPECT_EQ(y[2], INFINITY);
  // Multiplying a signalling NaN quiets it by setting bit 22 and keeps its payload, so 0x7f800001
  // becomes 0x7fc00001.
  EXPECT_EQ(vt::bitsOf(y[3]), 0x7fc00001u);
  EXPECT_EQ(y[4], 2.25f);
}

TEST(Sqr, CallersRoundingMode) {
  vt::FpStateScope scope;
  auto s32 = vt::fn<vt::Unary32f>("veksSqr_32f_A24");
  auto s64 = vt::fn<vt::Unary64f>("veksSqr_64f_A53");
  vt::setMxcsr(0x1f80 | 0x6000);
  const float m = std::numeric_limits<float>::max();
  float y;
  s32(&m, &y, 1);
  EXPECT_EQ(y, m) << "toward zero keeps the largest finite value";
  const double md = std::numeric_limits<double>::max();
  double yd;
  s64(&md, &yd, 1);
  EXPECT_EQ(yd, md);
  // Against the compiler's own product in every mode.
  vt::Rng rng(9);
  for (const auto& mode : vt::kRoundingModes) {
    vt::setMxcsr(0x1f80 | mode.rc);
    for (int i = 0; i < 1000; ++i) {
      // Being volatile, a is read at run time and a * a below is multiplied in the current mode,
      // not folded beforehand. Products stay within about 1e20, so neither overflow nor NaN can
      // arise and ASSERT_EQ is enough.
      volatile double a = rng.uniform(-1e10, 1e10);
      double r;
      s64(const_cast<const double*>(&a), &r, 1);
      ASSERT_EQ(r, a * a) << mode.name;
    }
  }
}

}  // namespace
