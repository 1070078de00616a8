// Normal distribution function: the node tables' known rows, the special-lane limit and the
// underflow point on both sides, the bottoms of the tables, the approach to 1, zeros,
// infinities, NaN payloads, the status of a call, and accuracy against MPFR
// (erfc(-x/sqrt2)/2 at high precision) in all four rounding modes.
#include "erf/cdf_norm.h"

#include "erf_testing.h"
#include "frame/built.h"

namespace {

using vt::f32;
using vt::f64;

// Index 0, 1 and 2 mean the same class in the kernels, names, bounds and per-class case arrays
// below, so a class moved in one of them must be moved in all.
const vt::ClassKernels<eft::Kernel<float>> k32{VEKVM_BUILT_CdfNorm_32f,
    {"veksCdfNorm_32f_A21", "veksCdfNorm_32f_A24", "veksCdfNorm_32f_A11"},
    {vekvm::cdfNormKernel_32f_A21, vekvm::cdfNormKernel_32f_A24, vekvm::cdfNormKernel_32f_A11}};
const vt::ClassKernels<eft::Kernel<double>> k64{VEKVM_BUILT_CdfNorm_64f,
    {"veksCdfNorm_64f_A50", "veksCdfNorm_64f_A53", "veksCdfNorm_64f_A26"},
    {vekvm::cdfNormKernel_64f_A50, vekvm::cdfNormKernel_64f_A53, vekvm::cdfNormKernel_64f_A26}};
const char* const* kNames32 = k32.names;
const char* const* kNames64 = k64.names;
// Round-to-nearest bounds in ulp. The third entries are 2^13 and 2^27, which leave about 11 of the
// 24 significand bits of a float and 26 of the 53 of a double.
const double kBound32[3] = {8, 1, 8192};
const double kBound64[3] = {8, 1, 134217728};


// Pins chosen rows bit for bit, so a regenerated table that differs slightly fails here even when
// the accuracy sweeps still pass. Row k takes words 2k and 2k+1. Class A11 is checked up to row
// 454 where A21 and A24 go to 907, and A26 up to 2464 where A50 and A53 go to 4927.
TEST(CdfNormTables, KnownRows) {
  struct R32 { const uint32_t* t; int k; uint32_t w0, w1; };
  const R32 r32[] = {
      {vekvm::cdfNormNodeTable_32f_A21, 1, 0x56fccf00, 0x56cc3bc8},
      {vekvm::cdfNormNodeTable_32f_A21, 906, 0x0c9c14c9, 0x0e8ac715},
      {vekvm::cdfNormNodeTable_32f_A21, 907, 0, 0},
      {vekvm::cdfNormNodeTable_32f_A24, 1, 0x5efcceff, 0x8ccc3bc8},
      {vekvm::cdfNormNodeTable_32f_A24, 906, 0x149c14c8, 0x0a8ac715},
      {vekvm::cdfNormNodeTable_32f_A24, 907, 0x00800000, 0},
      {vekvm::cdfNormNodeTable_32f_A11, 2, 0x56f33dfe, 0x56cbdc22},
      {vekvm::cdfNormNodeTable_32f_A11, 454, 0, 0},
  };
  for (auto& r : r32) {
    EXPECT_EQ(r.t[2 * r.k], r.w0) << r.k;
    EXPECT_EQ(r.t[2 * r.k + 1], r.w1) << r.k;
  }
  struct R64 { const uint64_t* t; int k; uint64_t w0, w1; };
  const R64 r64[] = {
      {vekvm::cdfNormNodeTable_64f_A50, 128, 0x47c44ed0bb7cb20b, 0x47cef8e58e331737},
      {vekvm::cdfNormNodeTable_64f_A50, 4926, 0x04c0a64913e8d2ba, 0x0514096ff90bc5a0},
      {vekvm::cdfNormNodeTable_64f_A50, 4927, 0, 0},
      {vekvm::cdfNormNodeTable_64f_A26, 1, 0x47df99dffb865909, 0x47d98778f4db97d3},
      {vekvm::cdfNormNodeTable_64f_A26, 2464, 0, 0},
      {vekvm::cdfNormNodeTable_64f_A53, 1, 0x47dfccef97a34a16, 0x1a998812237cdf10},
      {vekvm::cdfNormNodeTable_64f_A53, 4926, 0x04c0a64913e8d2b9, 0x0564096ff90bc5a0},
      {vekvm::cdfNormNodeTable_64f_A53, 4927, 0x0010000000000000, 0},
  };
  for (auto& r : r64) {
    EXPECT_EQ(r.t[2 * r.k], r.w0) << r.k;
    EXPECT_EQ(r.t[2 * r.k + 1], r.w1) << r.k;
  }
}

// Each case holds input bits, result bits and call status. Status 17 is expected for finite inputs
// below the limit, whose result is 0. Minus infinity also gives 0 but with status 0, and so does
// the limit itself, whose result is the subnormal 2^-149. Quieting a NaN sets only its top
// fraction bit: 0x7fa00001 becomes 0x7fe00001.
TEST(CdfNorm32f, EdgeCases) {
  const std::vector<eft::Case<uint32_t>> common = {
      {0x00000000u, 0x3f000000u, 0},  {0x80000000u, 0x3f000000u, 0},
      {0x00000001u, 0x3f000000u, 0},  {0x80000001u, 0x3f000000u, 0},
      {0x40b00000u, 0x3f800000u, 0},  {0x41a00000u, 0x3f800000u, 0},  // 5.5; 20
      {0x7f800000u, 0x3f800000u, 0},  {0x7f7fffffu, 0x3f800000u, 0},
      {0xff800000u, 0x00000000u, 0},                                    // -Inf: no event
      {0x7fa00001u, 0x7fe00001u, 0},  {0xffc12345u, 0xffc12345u, 0},  // NaNs, quieted
      {0xc162b914u, 0x00000001u, 0},                                    // the limit: 2^-149
      {0xc162b915u, 0x00000000u, 17}, {0xc1a00000u, 0x00000000u, 17},  // -20
      {0xff7fffffu, 0x00000000u, 17},
  };
  // The bottoms of the tables, above the limit.
  const std::vector<eft::Case<uint32_t>> bottom[3] = {
      {{0xc162a000u, 0x00000001u, 0}, {0xc162a001u, 0x00000000u, 0},   // -906.5/64 ties to 906
       {0xc162b913u, 0x00000000u, 0}},
      {{0xc162a000u, 0x00000001u, 0}, {0xc162a001u, 0x00000000u, 0}, {0xc162b913u, 0x00000000u, 0}},
      {{0xc162a001u, 0x00000001u, 0}, {0xc162b913u, 0x00000001u, 0}},  // A11: 2^-149 down to it
  };
  // The bottom cases differ by class because the true value there lies between half of 2^-149 and
  // 2^-149: A21 and A24 drop to 0 once the input passes the tie at -906.5/64, while A11 still
  // returns 2^-149. Both answers carry status 0, since the input has not passed the limit.
  for (int c = 0; c < 3; ++c) {
    eft::runCases<float>(k32(c), kNames32[c], common);
    eft::runCases<float>(k32(c), kNames32[c], bottom[c]);
  }
}

TEST(CdfNorm64f, EdgeCases) {
  // The largest double below 1, that is 1 - 2^-53.
  const uint64_t below1 = 0x3fefffffffffffff;
  const std::vector<eft::Case<uint64_t>> common = {
      {0x0000000000000000, 0x3fe0000000000000, 0}, {0x8000000000000000, 0x3fe0000000000000, 0},
      {0x37e0000000000000, 0x3fe0000000000000, 0},  // 1.4693679385278594e-39
      {0x0000000000000001, 0x3fe0000000000000, 0}, {0x800fffffffffffff, 0x3fe0000000000000, 0},
      {vt::bitsOf(8.292361075813595), below1, 0},
      {vt::bitsOf(8.3), 0x3ff0000000000000, 0},    {vt::bitsOf(10.0), 0x3ff0000000000000, 0},
      {vt::bitsOf(40.0), 0x3ff0000000000000, 0},   {0x7ff0000000000000, 0x3ff0000000000000, 0},
      {0xc0433e21dc3f3bd7, 0x0000000000000001, 0},  // the limit: 2^-1074
      {0xc0433e21dc3f3bd8, 0x0000000000000000, 17}, {vt::bitsOf(-39.0), 0x0000000000000000, 17},
      {0xffefffffffffffff, 0x0000000000000000, 17},
      {0xfff0000000000000, 0x0000000000000000, 0},
      {0x7ff4000000000001, 0x7ffc000000000001, 0},  {0xfff8000000000abc, 0xfff8000000000abc, 0},
  };
  // One step from the limit toward zero, so the status must still be 0 whichever of the two
  // neighbouring results a class returns.
  const uint64_t above = 0xc0433e21dc3f3bd6;  // -38.48540833556733, above the limit
  const uint64_t next = vt::bitsOf(std::nextafter(8.292361075813595, 9.0));
  // Classes may switch at slightly different inputs. One step past 8.292361075813595, A50 and A53
  // already return 1 while A26 still returns the double below it; just above the limit, A26 gives
  // 0 where the others give 2^-1074.
  const std::vector<eft::Case<uint64_t>> own[3] = {
      {{above, 1, 0}, {next, 0x3ff0000000000000, 0}},
      {{above, 1, 0}, {next, 0x3ff0000000000000, 0}},
      {{above, 0, 0}, {next, below1, 0}},
  };
  for (int c = 0; c < 3; ++c) {
    eft::runCases<double>(k64(c), kNames64[c], common);
    eft::runCases<double>(k64(c), kNames64[c], own[c]);
  }
}

// The limit in the directed modes: the value just above half the least subnormal rounds up
// only toward +Inf.
TEST(CdfNorm, LimitInDirectedModes) {
  // The control word is built from the default on each pass, so the rounding bits of one mode do
  // not carry into the next.
  for (const auto& mode : vt::kRoundingModes) {
    vt::FpStateScope scope;
    vt::setMxcsr(vt::kMxcsrDefault | mode.rc);
    // Round-to-nearest belongs with upward rounding here, because the exact value is just over
    // half the least subnormal. Downward and toward-zero rounding give 0, still with status 0.
    const bool up = mode.mpfr == MPFR_RNDU || mode.mpfr == MPFR_RNDN;
    for (int c = 0; c < 3; ++c) {
      float y;
      EXPECT_EQ(eft::callAt<float>(k32(c), f32(0xc162b914u), y), 0);
      EXPECT_EQ(vt::bitsOf(y), up ? 1u : 0u) << kNames32[c] << " " << mode.name;
      double yd;
      EXPECT_EQ(eft::callAt<double>(k64(c), f64(0xc0433e21dc3f3bd7), yd), 0);
      EXPECT_EQ(vt::bitsOf(yd), up ? 1u : 0u) << kNames64[c] << " " << mode.name;
    }
  }
}

// One underflowing element must set the status of the whole call wherever it stands. The lengths
// lie on and next to multiples of 8 and 16, and the positions are first, middle and last; length 7
// tests elements 0, 3 and 6.
TEST(CdfNorm, CallStatus) {
  for (int c = 0; c < 3; ++c) {
    for (int len : {1, 7, 8, 9, 15, 16, 17, 31, 32, 33, 70}) {
      for (int pos : {0, len / 2, len - 1}) {
        std::vector<float> x(len, 0.5f), y(len);
        // Below the limit of about -14.17, so this element alone accounts for the 17.
        x[pos] = -15.0f;
        EXPECT_EQ(k32(c)(x.data(), y.data(), len), 17) << kNames32[c] << " " << len << " " << pos;
        EXPECT_EQ(vt::bitsOf(y[pos]), 0u);
        // Looks at an element other than the special one: index 1 when that is first, otherwise
        // index 0. The tolerance leaves room for A11, whose 8192 ulp near 0.69 amount to about
        // 4.9e-4.
        if (len > 1) { EXPECT_NEAR(y[pos ? 0 : 1], 0.6914625f, 1e-3f); }
        // With the same element now infinite the status must return to 0, which also shows that
        // nothing is left over from the previous call.
        x[pos] = -INFINITY;
        EXPECT_EQ(k32(c)(x.data(), y.data(), len), 0) << kNames32[c];
        std::vector<double> xd(len, 0.5), yd(len);
        xd[pos] = -40.0;
        EXPECT_EQ(k64(c)(xd.data(), yd.data(), len), 17) << kNames64[c] << " " << len << " " << pos;
        EXPECT_EQ(vt::bitsOf(yd[pos]), 0u);
        // This is far tighter than the general A26 bound, about 1.5e-8 at this size, so a filler
        // other than 0.5 may need another tolerance.
        if (len > 1) { EXPECT_NEAR(yd[pos ? 0 : 1], 0.6914624612740131, 1e-15); }
        xd[pos] = -INFINITY;
        EXPECT_EQ(k64(c)(xd.data(), yd.data(), len), 0) << kNames64[c];
      }
    }
  }
}

// The range starts slightly below the limit, so zero results are measured too. The sweep compares
// values only and ignores the returned status.
TEST(CdfNorm32f, Accuracy) {
  std::vector<float> xs;
  eft::addLinear(xs, -14.2, 5.5, eft::samples(15000));
  eft::addLinear(xs, -14.2, -12.5, eft::samples(3000));  // subnormal results
  eft::addAnyFinite(xs, eft::samples(5000));
  // Neighbourhoods of places where the computation can change course: the limit, zero, the least
  // normal input, and ties such as -906.5/64 and 1.5/64, where the nearest multiple of 1/64
  // changes. 0.5/32 is the same kind of tie on a grid of 1/32.
  for (float p : {f32(0xc162b914u), 0.0f, 0x1p-126f, -14.1640625f, -14.171875f, 5.42f,
                  -0.5f / 64, 1.5f / 64, 0.5f / 32, -13.0f})
    eft::addAround(xs, p, 150);
  const eft::RefSet<float> set(xs, eft::refCdfNorm);
  // The directed modes get twice the bound plus 2: 18, 4 and 16386 ulp.
  for (int c = 0; c < 3; ++c)
    eft::checkAccuracy<float>({kNames32[c], k32(c), kBound32[c]}, set, 2 * kBound32[c] + 2);
}

// Same plan as the single-precision sweep, with the range reaching past both the limit near
// -38.485 and the point near 8.29 where results become 1.
TEST(CdfNorm64f, Accuracy) {
  std::vector<double> xs;
  eft::addLinear(xs, -38.5, 8.5, eft::samples(15000));
  eft::addLinear(xs, -38.5, -37, eft::samples(3000));  // subnormal results
  eft::addAnyFinite(xs, eft::samples(5000));
  // -37.52 is near the input where results fall below 2^-1022 and turn subnormal. -38.48828125 is
  // -4926.5/128, a tie between multiples of 1/128, and -38.4921875 is -4927/128.
  for (double p : {f64(0xc0433e21dc3f3bd7), 0.0, 0x1p-128, 0x1p-1022, -37.52, -38.48828125,
                   -38.4921875, 8.292361075813595, -0.5 / 128, 1.5 / 128, 0.5 / 64})
    eft::addAround(xs, p, 150);
  // The MPFR values are the costly part, so one set serves all three classes.
  const eft::RefSet<double> set(xs, eft::refCdfNorm);
  for (int c = 0; c < 3; ++c)
    eft::checkAccuracy<double>({kNames64[c], k64(c), kBound64[c]}, set, 2 * kBound64[c] + 2);
}

}  // namespace
