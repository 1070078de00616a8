// Real tangent of 64f arrays: the table, the signed large-argument reduction against MPFR, the
// values of every class at the edge cases (zeros, tiny arguments, pi/4, the double nearest pi/2,
// the fast/large boundaries, the largest double), zeros and the pole entry in every rounding
// mode, the domain rule for infinities, NaN payloads, arrays against one-element calls, and
// accuracy against MPFR over the whole range.
#include "trig/tan_64f.h"

#include "frame/built.h"
#include "trig/reduce_64f.h"
#include "trig/trig64_testing.h"

namespace {

using vt::bitsOf;
const char* kNames[3] = {"veksTan_64f_A50", "veksTan_64f_A53", "veksTan_64f_A26"};

et::Kernel<double>* const* kernels() {
  static et::Kernel<double>* ks[3] = {
      et::resolve(VEKVM_BUILT_Tan_64f, kNames[0], vekvm::tanKernel_64f_A50),
      et::resolve(VEKVM_BUILT_Tan_64f, kNames[1], vekvm::tanKernel_64f_A53),
      et::resolve(VEKVM_BUILT_Tan_64f, kNames[2], vekvm::tanKernel_64f_A26)};
  return ks;
}

double ulpOf(double y, double x) {
  mpfr_t mx, my;
  mpfr_init2(mx, 53);
  mpfr_init2(my, 200);
  mpfr_set_d(mx, x, MPFR_RNDN);
  mpfr_tan(my, mx, MPFR_RNDN);
  const double e = vt::ulpError(y, my);
  mpfr_clear(mx);
  mpfr_clear(my);
  return e;
}

TEST(Tan64Table, Rows) {
  const auto& t = vekvm::tanTable16_64f;
  const uint64_t hi[8] = {0x8000000000000000, 0x3fc975f5e0553158, 0x3fda827999fcef32,
                          0x3fe561b82ab7f990, 0x3ff0000000000000, 0x3ff7f218e25a7461,
                          0x4003504f333f9de6, 0x40141bfee2424771};
  const uint64_t lo[8] = {0x8000000000000000, 0x3c2ef5d367441946, 0x3c708b2fb1366ea9,
                          0x3c87a8c52172b675, 0x0000000000000000, 0x3c9419fa6954928f,
                          0x3ca21165f626cdd5, 0x3c810706fed37f0e};
  const uint64_t sign = 0x8000000000000000ull;
  for (int j = 0; j < 8; ++j) {
    EXPECT_EQ(bitsOf(t.hi[j]), hi[j]) << j;
    EXPECT_EQ(bitsOf(t.lo[j]), lo[j]) << j;
    if (j == 0) continue;
    EXPECT_EQ(bitsOf(t.hi[16 - j]), hi[j] ^ sign) << j;
    EXPECT_EQ(bitsOf(t.lo[16 - j]), lo[j] ? lo[j] ^ sign : 0u) << j;
  }
  // The pole: -DBL_MAX and -2^971, which sum to -2^1024.
  EXPECT_EQ(bitsOf(t.hi[8]), 0xffefffffffffffffu);
  EXPECT_EQ(bitsOf(t.lo[8]), 0xfca0000000000000u);
}

// The signed form of the large reduction: x = 2 pi j/512 + rhi + rlo modulo 2 pi for x itself,
// against MPFR, over every binade the kernels send to it, both signs; a positive x gives what
// the unsigned form gives.
TEST(Tan64Reduce, SignedLargeReductionAgainstMpfr) {
  using namespace vekvm;
  vt::Rng rng(0x7a9u);
  alignas(64) double xs[8];
  mpfr_t twoPi, v, w;
  mpfr_inits2(2400, twoPi, v, w, (mpfr_ptr)nullptr);
  mpfr_const_pi(twoPi, MPFR_RNDN);
  mpfr_mul_2ui(twoPi, twoPi, 1, MPFR_RNDN);
  double worst = 0;
  for (int e = 1039; e <= 2046; e += 3) {
    for (int l = 0; l < 8; ++l)
      xs[l] = vt::f64((uint64_t(e) << 52) | (rng.next() & 0x000fffffffffffffull) |
                      (l & 1 ? 0x8000000000000000ull : 0));
    if (e == 2044) xs[1] = -vt::f64(0x7fefffffffffffffull);
    const trig64::LargeReduced lr = trig64::trigLargeReduce_64f<true>(load(xs));
    const trig64::LargeReduced lu = trig64::trigLargeReduce_64f<false>(load(xs));
    for (int l = 0; l < 8; ++l) {
      const int64_t j = int64_t(bitsOf(lane(from_bits(lr.j), l)));
      ASSERT_TRUE(j >= 0 && j < 512);
      mpfr_set_d(v, xs[l], MPFR_RNDN);
      mpfr_mul_si(w, twoPi, long(j), MPFR_RNDN);
      mpfr_div_2ui(w, w, 9, MPFR_RNDN);
      mpfr_sub(v, v, w, MPFR_RNDN);
      mpfr_set_d(w, lane(lr.rhi, l), MPFR_RNDN);
      mpfr_sub(v, v, w, MPFR_RNDN);
      mpfr_set_d(w, lane(lr.rlo, l), MPFR_RNDN);
      mpfr_sub(v, v, w, MPFR_RNDN);
      mpfr_remainder(v, v, twoPi, MPFR_RNDN);
      const double err = std::fabs(mpfr_get_d(v, MPFR_RNDN));
      worst = std::max(worst, err);
      ASSERT_LT(err, 0x1p-110) << vt::hexOf(xs[l]);
      ASSERT_LE(std::fabs(lane(lr.rhi, l)), 0.00615) << vt::hexOf(xs[l]);
      if (xs[l] > 0) {
        EXPECT_EQ(bitsOf(lane(from_bits(lr.j), l)), bitsOf(lane(from_bits(lu.j), l)));
        EXPECT_EQ(bitsOf(lane(lr.rhi, l)), bitsOf(lane(lu.rhi, l)));
        EXPECT_EQ(bitsOf(lane(lr.rlo, l)), bitsOf(lane(lu.rlo, l)));
      }
    }
  }
  std::printf("  signed large reduction: worst |x - (2 pi j/512 + rhi + rlo)| mod 2 pi = %.3g\n", worst);
  mpfr_clears(twoPi, v, w, (mpfr_ptr)nullptr);
}

TEST(Tan64f, KnownValues) {
  t64::checkCases(kernels(), {
      {0x0000000000000000, {0x0000000000000000, 0x0000000000000000, 0x0000000000000000}},
      {0x8000000000000000, {0x8000000000000000, 0x8000000000000000, 0x8000000000000000}},
      {0x01a56e1fc2f8f359 /* 1e-300 */, {0x01a56e1fc2f8f359, 0x01a56e1fc2f8f359, 0x01a56e1fc2f8f359}},
      {0x0000000000000001, {0x0000000000000001, 0x0000000000000001, 0x0000000000000001}},
      {0x8000000000000001, {0x8000000000000001, 0x8000000000000001, 0x8000000000000001}},
      // the double nearest pi/4: 1 - 2^-53 correctly rounded in A53, 1.0 in A50 and A26
      {0x3fe921fb54442d18, {0x3ff0000000000000, 0x3fefffffffffffff, 0x3ff0000000000000}},
      // the double nearest pi/2 and its negative: finite, near 1.633e16
      {0x3ff921fb54442d18, {0x434d02967c31cdb5, 0x434d02967c31cdb5, 0x434d02967c31cdb5}},
      {0xbff921fb54442d18, {0xc34d02967c31cdb5, 0xc34d02967c31cdb5, 0xc34d02967c31cdb5}},
      // 128000.0: the last fast argument of A50 and A26, and the next double
      {0x40ff400000000000, {0xbffbf67c51e2982c, 0xbffbf67c51e2982d, 0xbffbf67c51e2980f}},
      {0x40ff400000000001, {0xbffbf67c51de8a41, 0xbffbf67c51de8a41, 0xbffbf67c51de8a23}},
      // 65536.00349206588: the last fast argument of A53, and the next double
      {0x40f000000e4db24c, {0xbfee776eafca871e, 0xbfee776eafca871e, 0xbfee776eafca871e}},
      {0x40f000000e4db24d, {0xbfee776eafc6b702, 0xbfee776eafc6b703, 0xbfee776eafc6b702}},
      {0x7fefffffffffffff, {0xbf74530cfe729483, 0xbf74530cfe729484, 0xbf74530cfe729483}},
      {0xffefffffffffffff, {0x3f74530cfe729483, 0x3f74530cfe729484, 0x3f74530cfe729483}},
  });
  // The value near pi/2 is within the class bound of the true tangent.
  for (int s : {t64::A50, t64::A53}) {
    double y;
    et::callAt<double>(kernels()[s], vt::f64(0x3ff921fb54442d18), y, 5, 40);
    EXPECT_LE(ulpOf(y, vt::f64(0x3ff921fb54442d18)), t64::kBound[s]) << kNames[s];
  }
}

// Zeros keep their sign and tiny arguments come back unchanged or one step away in the mode's
// direction, in every rounding mode, in a block and in the tail.
TEST(Tan64f, ZerosAndTinyInEveryMode) {
  const uint64_t xs[] = {0, 0x8000000000000000, 1, 0x8000000000000001, 0x000fffffffffffff,
                         0x81a56e1fc2f8f359 /* -1e-300 */};
  for (const auto& mode : vt::kRoundingModes)
    for (int s : {t64::A50, t64::A53, t64::A26})
      for (uint64_t b : xs)
        for (auto [pos, len] : {std::pair{5, 40}, std::pair{35, 40}, std::pair{0, 1}}) {
          vt::FpStateScope scope;
          vt::setMxcsr(vt::kMxcsrDefault | mode.rc);
          double y;
          et::callAt<double>(kernels()[s], vt::f64(b), y, pos, len);
          const bool zero = (b << 1) == 0;
          // |tan x| > |x|: rounding away from zero may give the next double outward
          const bool away = (mode.mpfr == MPFR_RNDU && !(b >> 63)) || (mode.mpfr == MPFR_RNDD && (b >> 63));
          EXPECT_TRUE(bitsOf(y) == b || (!zero && away && bitsOf(y) == b + 1))
              << kNames[s] << " " << mode.name << " x " << vt::hexOf(vt::f64(b)) << " got "
              << vt::hexOf(y) << " pos " << pos;
        }
}

// Arguments whose table entry is the pole (x = pi/2 + r modulo pi) with r of either sign, on the
// fast and the large path: finite and within the class bound (plus the directed rounding) in
// every rounding mode (there the numerator's sum would overflow, and in A53 the error of the
// huge denominator be lost, under a directed mode).
TEST(Tan64f, PoleEntryInEveryMode) {
  const uint64_t xs[] = {0x3ff921fb54442d18, 0x3ff921fb54442d17, 0xbff921fb54442d18,
                         0xbff921fb54442d17, 0x3ff921fb54442c00, 0x3ff921fb54443000,
                         0x4012d97c7f3321d2 /* 3 pi/2 */, 0x4012d97c7f3321d1,
                         0x40ff3fe4a9f1d2a8, 0x4100000a2b1f9e2e, 0x44e1c6d8a3ab9e5c,
                         0x7fefffffffffffff, 0xc0c5da63df91e4cc, 0xc17c5a22e5c38101};
  for (const auto& mode : vt::kRoundingModes)
    for (int s : {t64::A50, t64::A53, t64::A26})
      for (uint64_t b : xs)
        for (int len : {1, 40}) {
          double y;
          {
            vt::FpStateScope scope;
            vt::setMxcsr(vt::kMxcsrDefault | mode.rc);
            et::callAt<double>(kernels()[s], vt::f64(b), y, len == 1 ? 0 : 7, len);
          }
          EXPECT_LE(ulpOf(y, vt::f64(b)), t64::kBound[s] + 1)
              << kNames[s] << " " << mode.name << " x " << vt::hexOf(vt::f64(b)) << " got "
              << vt::hexOf(y);
        }
}

TEST(Tan64f, InfinitiesAndNaNs) { t64::checkSpecials(kernels(), [](double x) { return std::tan(x); }); }

// Whole arrays of several counts (fast, large and non-finite lanes mixed) agree bit for bit with
// one-element calls, in place too; an infinity anywhere gives StatusDomain.
TEST(Tan64f, ArraysAgreeWithSingleCalls) {
  const auto all = t64::inputs(200);
  for (int s : {t64::A50, t64::A53, t64::A26})
    for (int len : {1, 7, 8, 9, 31, 32, 33, 64, 100}) {
      vt::Guarded<double> src(len), dst(len);
      for (int i = 0; i < len; ++i) src[i] = all[(i * 37 + len) % all.size()];
      if (len > 3) src[len / 2] = INFINITY;
      EXPECT_EQ(kernels()[s](src.data(), dst.data(), len), len > 3 ? StatusDomain : 0);
      for (int i = 0; i < len; ++i) {
        double y;
        et::callAt<double>(kernels()[s], src[i], y);
        ASSERT_EQ(bitsOf(dst[i]), bitsOf(y)) << kNames[s] << " len " << len << " i " << i;
      }
      kernels()[s](src.data(), src.data(), len);
      for (int i = 0; i < len; ++i) ASSERT_EQ(bitsOf(src[i]), bitsOf(dst[i]));
    }
}

// Accuracy in every mode over the whole range, with the doubles next to the odd multiples of
// pi/32 (where the table index changes) and those around each threshold added. The class bound
// holds in round-to-nearest; a directed mode costs at most about one ulp more (its final
// rounding): the index shifters, the numerator's sum and, in A53, the denominator's error step
// round to nearest whatever the mode.
TEST(Tan64fAccuracy, WholeRange) {
  std::vector<double> xs = t64::inputs(et::samples(20000));
  vt::Rng rng(0x7a5u);
  for (int i = 0; i < et::samples(3000); ++i) {
    const double c = (2.0 * double(rng.next() % 40000) + 1) * 3.141592653589793 / 32;
    for (double v : {c, std::nextafter(c, 0.0), std::nextafter(c, INFINITY)}) xs.push_back(i % 2 ? v : -v);
  }
  for (double thr : {128000.0, 65536.00349206588})
    for (int k = -20; k <= 20; ++k) xs.push_back(thr + k * 0x1p-36);
  for (int s : {t64::A50, t64::A53, t64::A26}) {
    double worstDirected = 0;
    for (const auto& mode : vt::kRoundingModes) {
      const et::Worst w = et::measure<double>(kernels()[s], mpfr_tan, xs, mode);
      std::printf("  %-16s %-12s max %.3f ulp (at %.17g); %zu inputs\n", kNames[s], mode.name,
                  w.ulp, w.at, xs.size());
      if (mode.mpfr == MPFR_RNDN)
        EXPECT_LE(w.ulp, t64::kBound[s]) << kNames[s] << " at " << w.at;
      else
        worstDirected = std::max(worstDirected, w.ulp);
    }
    EXPECT_LE(worstDirected, t64::kBound[s] + 1) << kNames[s];
  }
}

}  // namespace
