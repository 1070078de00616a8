// The scalar sine and cosine steps where the quadrant count of the pi/4 reduction passes 2^27
// (2.1e8 < |x| < 2^30): the row index of the final step is formed from 16 times that count.
// This binary instantiates the steps itself and is built with the signed-overflow check, so an
// index formed in signed arithmetic stops it; the results are checked against MPFR.
#include <cmath>

#include "explog/sincos_scalar_impl.h"
#include "explog_testing.h"

namespace {

using vt::bitsOf;

template <bool kFused>
void sinCosSteps(double x, double& s, double& c) {
  vekvm::sincos_steps::sinCos<kFused>(x, &s, &c);
}

TEST(SinCosQuadrants, BeyondTwoToThe27) {
  // Known: the cosine of 418571440.3620474 differs in its last bit between the two variants.
  double s, c;
  sinCosSteps<true>(418571440.3620474, s, c);
  EXPECT_EQ(c, 0.12978472217782389);
  sinCosSteps<false>(418571440.3620474, s, c);
  EXPECT_EQ(c, 0.12978472217782386);

  vt::Rng rng(0x9a7d);
  mpfr_t mx, ms, mc;
  mpfr_init2(mx, 64);
  mpfr_inits2(160, ms, mc, (mpfr_ptr)nullptr);
  double worst = 0;
  for (int i = 0; i < 4000; ++i) {
    // Both signs, quadrant counts from 2^27 (x = 2^27 pi/2) to 2^29.3 (x just below 2^30).
    const double x = (i & 1 ? -1 : 1) * rng.uniform(0x1.92p27, 0x1.fffffffp29);
    mpfr_set_d(mx, x, MPFR_RNDN);
    mpfr_sin_cos(ms, mc, mx, MPFR_RNDN);
    for (int fused = 0; fused < 2; ++fused) {
      fused ? sinCosSteps<true>(x, s, c) : sinCosSteps<false>(x, s, c);
      const double e = std::max(vt::ulpError(s, ms), vt::ulpError(c, mc));
      worst = std::max(worst, e);
      ASSERT_LE(e, 1.0) << "x=" << vt::hexOf(x) << (fused ? " fused" : " unfused");
    }
    // The sine is odd and the cosine even in both variants.
    double s2, c2;
    sinCosSteps<false>(-x, s2, c2);
    sinCosSteps<false>(x, s, c);
    ASSERT_EQ(bitsOf(s2), bitsOf(-s)) << vt::hexOf(x);
    ASSERT_EQ(bitsOf(c2), bitsOf(c)) << vt::hexOf(x);
  }
  std::printf("  quadrant counts above 2^27: worst %.3f ulp\n", worst);
  mpfr_clears(mx, ms, mc, (mpfr_ptr)nullptr);
}

}  // namespace
