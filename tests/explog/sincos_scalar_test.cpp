// Scalar sine and cosine: the tables' known rows, the special values and flags, and accuracy
// against MPFR in every magnitude band (and next to multiples of pi/2) in all four rounding
// modes. VEKVM_EXPLOG_SCALE multiplies the sample counts.
#include "explog/sincos_scalar.h"

#include <cfloat>

#include "explog_testing.h"

namespace {

using vt::bitsOf;
using vt::f64;

constexpr uint32_t kFlagInvalid = 0x01, kFlagUnderflow = 0x10, kFlagMask = 0x3f;

TEST(SinCosTables, KnownRows) {
  const uint64_t rows[][5] = {
      {1, 0xbf73b92e176d6d31, 0x3fb917a6bc29b42c, 0xbc3e2718e0000000, 0x3ff0000000000000},
      {8, 0x3fca827999fcef32, 0x3fe6a09e667f3bcd, 0xbc8bdd3420000000, 0x3fe0000000000000},
      {15, 0xbf9ba1650f592f50, 0x3fefd88da3d12526, 0xbc887df640000000, 0x3fc0000000000000},
      {17, 0x3f9ba1650f592f50, 0x3fefd88da3d12526, 0xbc887df640000000, 0xbfc0000000000000},
      // The exact rows and the signs of their zeros.
      {0, 0, 0, 0, 0x3ff0000000000000},
      {16, 0, 0x3ff0000000000000, 0, 0x8000000000000000},
      {32, 0, 0, 0, 0xbff0000000000000},
      {48, 0x8000000000000000, 0xbff0000000000000, 0, 0x8000000000000000},
  };
  for (const auto& r : rows) {
    const auto& t = vekvm::sinCosPi32Table_64f[r[0]];
    EXPECT_EQ(bitsOf(t.cosOffset), r[1]) << r[0];
    EXPECT_EQ(bitsOf(t.sinHigh), r[2]) << r[0];
    EXPECT_EQ(bitsOf(t.sinLow), r[3]) << r[0];
    EXPECT_EQ(bitsOf(t.cosBase), r[4]) << r[0];
  }
  const uint64_t pieces[][2] = {{0, 0}, {1, 0x4c745f3060000000}, {9, 0x3fe458eae0000000},
                                {49, 0x016aeafc20000000}};
  for (const auto& p : pieces) EXPECT_EQ(bitsOf(vekvm::twoOverPiPieces25[p[0]]), p[1]) << p[0];
}

struct Result {
  double s, c;
  uint32_t flags;
};
Result run(double x, uint32_t rc = 0) {
  vt::FpStateScope scope;
  vt::setMxcsr(vt::kMxcsrDefault | rc);
  Result r;
  vekvm::sinCosValue_64f(x, &r.s, &r.c);
  r.flags = vt::getMxcsr() & kFlagMask;
  return r;
}

TEST(SinCosValue, SpecialValues) {
  struct Case {
    uint64_t x, s, c;
    uint32_t rc;        // MXCSR rounding control of the call
    uint32_t flagsSet;  // flags that must be raised
  };
  constexpr uint32_t kDown = 0x2000, kUp = 0x4000;
  const Case cases[] = {
      {0x0000000000000000, 0x0000000000000000, 0x3ff0000000000000, 0, 0},  // +0
      {0x8000000000000000, 0x8000000000000000, 0x3ff0000000000000, 0, 0},  // -0
      // 2^-1074: sin x = x exactly when rounding to nearest (no underflow event: the scaled
      // product is exact); rounding down, sin x < x rounds to +0 and underflow is raised.
      {0x0000000000000001, 0x0000000000000001, 0x3ff0000000000000, 0, 0},
      {0x8000000000000001, 0x8000000000000001, 0x3ff0000000000000, 0, 0},
      {0x0000000000000001, 0x0000000000000000, 0x3fefffffffffffff, kDown, kFlagUnderflow},
      {0x8000000000000001, 0x8000000000000001, 0x3fefffffffffffff, kDown, 0},
      {0x0000000000000001, 0x0000000000000001, 0x3ff0000000000000, kUp, 0},
      {0x000fffffffffffff, 0x000fffffffffffff, 0x3ff0000000000000, 0, 0},  // largest subnormal
      {0x2d30000000000000, 0x2d30000000000000, 0x3ff0000000000000, 0, 0},  // 2^-300
      // Below 2^-252 the cosine is 1 - |x| in the caller's mode.
      {0x2d30000000000000, 0x2d2fffffffffffff, 0x3fefffffffffffff, kDown, 0},
      {0x2d30000000000000, 0x2d30000000000000, 0x3ff0000000000000, kUp, 0},
      {0x7ff0000000000000, 0xfff8000000000000, 0xfff8000000000000, 0, kFlagInvalid},  // +Inf
      {0xfff0000000000000, 0xfff8000000000000, 0xfff8000000000000, 0, kFlagInvalid},  // -Inf
      {0x7ff8000000000123, 0x7ff8000000000123, 0x7ff8000000000123, 0, 0},  // quiet NaN
      {0xfff0000000000456, 0xfff8000000000456, 0xfff8000000000456, 0, kFlagInvalid},  // sNaN
  };
  for (const auto& c : cases) {
    const Result r = run(f64(c.x), c.rc);
    SCOPED_TRACE("x = " + vt::hexOf(f64(c.x)) + " rc " + std::to_string(c.rc >> 13));
    EXPECT_EQ(bitsOf(r.s), c.s) << vt::hexOf(r.s);
    EXPECT_EQ(bitsOf(r.c), c.c) << vt::hexOf(r.c);
    EXPECT_EQ(r.flags & c.flagsSet, c.flagsSet) << std::hex << r.flags;
    if (!(c.flagsSet & kFlagInvalid)) {
      EXPECT_EQ(r.flags & kFlagInvalid, 0u) << std::hex << r.flags;
    }
  }
  // Next to a rounding boundary (0.49994 ulp from the midpoint's other side): the fused steps
  // give the correctly rounded cosine.
  EXPECT_EQ(run(418571440.3620474).c, 0.12978472217782389);
  // The largest double: finite and within [-1, 1] (its accuracy is checked below).
  const Result m = run(DBL_MAX);
  EXPECT_LE(std::abs(m.s), 1.0);
  EXPECT_LE(std::abs(m.c), 1.0);
}

// Max error over xs in each rounding mode: against the exact value in ulps (round to nearest) and
// in representable numbers from the exact value rounded in the caller's mode (directed modes).
struct BandError {
  double nearest = 0, directed = 0;
  double nearestAt = 0, directedAt = 0;
};

BandError measure(const std::vector<double>& xs) {
  BandError out;
  mpfr_t mx, ms, mc;
  mpfr_init2(mx, 53);
  mpfr_inits2(200, ms, mc, (mpfr_ptr)0);
  std::vector<Result> rs(xs.size());
  for (const auto& mode : vt::kRoundingModes) {
    {
      vt::FpStateScope scope;
      vt::setMxcsr(vt::kMxcsrDefault | mode.rc);
      for (size_t i = 0; i < xs.size(); ++i) vekvm::sinCosValue_64f(xs[i], &rs[i].s, &rs[i].c);
    }
    for (size_t i = 0; i < xs.size(); ++i) {
      mpfr_set_d(mx, xs[i], MPFR_RNDN);
      mpfr_sin_cos(ms, mc, mx, MPFR_RNDN);
      if (mode.mpfr == MPFR_RNDN) {
        const double e = std::max(vt::ulpError(rs[i].s, ms), vt::ulpError(rs[i].c, mc));
        if (!(e <= out.nearest)) out.nearest = e, out.nearestAt = xs[i];
      } else {
        const double d = std::max(et::ordinalDistance(rs[i].s, mpfr_get_d(ms, mode.mpfr)),
                                  et::ordinalDistance(rs[i].c, mpfr_get_d(mc, mode.mpfr)));
        if (!(d <= out.directed)) out.directed = d, out.directedAt = xs[i];
      }
    }
  }
  mpfr_clears(mx, ms, mc, (mpfr_ptr)0);
  return out;
}

// |x| = 2^e with e uniform in [lo, hi) and a random significand, either sign.
std::vector<double> band(vt::Rng& rng, int n, int lo, int hi) {
  std::vector<double> xs(n);
  for (auto& x : xs) {
    const uint64_t r = rng.next();
    const uint64_t e = uint64_t(lo + int(r % uint64_t(hi - lo)) + 1023);
    x = f64((rng.next() & 0x800fffffffffffffull) | (e << 52));
  }
  return xs;
}

// The doubles next to k pi/2 for random k whose multiple lies in [2^lo, 2^hi), with neighbours.
std::vector<double> nearPiOver2(vt::Rng& rng, int n, int lo, int hi) {
  std::vector<double> xs;
  mpfr_t k, v;
  mpfr_inits2(1200, k, v, (mpfr_ptr)0);
  for (int i = 0; i < n; ++i) {
    const double target = std::ldexp(rng.uniform(1.0, 2.0), lo + int(rng.next() % (hi - lo)));
    mpfr_const_pi(v, MPFR_RNDN);
    mpfr_div_2ui(v, v, 1, MPFR_RNDN);
    mpfr_set_d(k, target, MPFR_RNDN);
    mpfr_div(k, k, v, MPFR_RNDN);
    mpfr_round(k, k);
    mpfr_mul(v, v, k, MPFR_RNDN);
    const double x = mpfr_get_d(v, MPFR_RNDN);
    for (double y : {x, std::nextafter(x, 0.0), std::nextafter(x, INFINITY)}) {
      xs.push_back(y);
      xs.push_back(-y);
    }
  }
  mpfr_clears(k, v, (mpfr_ptr)0);
  return xs;
}

// The sine and cosine are promised to within about one ulp; these inputs meet 0.5x ulp.
constexpr double kBoundNearest = 1.0;
// In a directed mode the result may be one further number from the mode's rounding.
constexpr double kBoundDirected = 1.0;

TEST(SinCosValue, AccuracyByBand) {
  vt::Rng rng(0x5c05c05c05ull);
  const int n = et::samples(4000);
  struct Band {
    const char* name;
    std::vector<double> xs;
  };
  std::vector<Band> bands = {
      {"|x| < 2^-20", band(rng, n / 4, -252, -20)},
      {"2^-20..2^17", band(rng, n, -20, 17)},
      {"2^17..2^23", band(rng, n, 17, 23)},
      {"2^23..2^30", band(rng, n, 23, 30)},
      {"2^30..2^1024", band(rng, n, 30, 1024)},
      {"near k pi/2, < 2^17", nearPiOver2(rng, n / 8, 0, 17)},
      {"near k pi/2, 2^17..2^30", nearPiOver2(rng, n / 8, 17, 30)},
      {"near k pi/2, > 2^30", nearPiOver2(rng, n / 8, 30, 1023)},
  };
  // Both sides of every band edge, the largest double, and the double closest to a multiple of
  // pi/2 (6381956970095103 * 2^797, about 4.7e-19 away).
  Band edges{"edges", {}};
  for (double e : {0x1p-252, 0x1p17, 0x1p23, 0x1p30}) {
    for (double x : {e, std::nextafter(e, 0.0), std::nextafter(e, INFINITY)}) {
      edges.xs.push_back(x);
      edges.xs.push_back(-x);
    }
  }
  for (double x : {DBL_MAX, -DBL_MAX, std::ldexp(6381956970095103.0, 797), 1.5707963267948966,
                   3.141592653589793, 418571440.3620474}) {
    edges.xs.push_back(x);
  }
  bands.push_back(edges);
  for (const auto& b : bands) {
    const BandError e = measure(b.xs);
    std::printf("  %-26s nearest %.3f ulp (at %a); directed %.0f steps (at %a); %zu inputs\n",
                b.name, e.nearest, e.nearestAt, e.directed, e.directedAt, b.xs.size());
    EXPECT_LE(e.nearest, kBoundNearest) << b.name << " at " << e.nearestAt;
    EXPECT_LE(e.directed, kBoundDirected) << b.name << " at " << e.directedAt;
  }
}

TEST(SinCosValue, OddAndEven) {
  vt::Rng rng(77);
  for (const auto& xs : {band(rng, 200, -30, 17), band(rng, 200, 17, 30), band(rng, 200, 30, 1024)}) {
    for (double x : xs) {
      const Result p = run(std::abs(x)), m = run(-std::abs(x));
      EXPECT_EQ(bitsOf(m.s), bitsOf(-p.s)) << vt::hexOf(x);
      EXPECT_EQ(bitsOf(m.c), bitsOf(p.c)) << vt::hexOf(x);
    }
  }
}

}  // namespace
