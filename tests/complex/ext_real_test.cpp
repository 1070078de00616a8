// The extended-precision real helpers against MPFR, their special values, and the known rows
// of their tables. Errors are in units of the last place of the 64-bit extended significand.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "complex/ext_real.h"
#include "complex/element_loop.h"
#include "platform/fpenv.h"

namespace {

using LD = long double;
using vekvm::ext80;


// ---- MPFR reference ----

struct Mp {
  mpfr_t v;
  // 192 bits is three times the 64-bit significand of an extended, so loading a long double is
  // exact and the reference's own rounding is far too small to show in the error figures.
  Mp() { mpfr_init2(v, 192); }
  // The object owns the storage behind v. A copy would share that storage and clear it twice, so
  // instances are passed on only through v.
  ~Mp() { mpfr_clear(v); }
};

// |got - exact| in units of the extended last place of the exact value (subnormal grid below
// 2^-16382). Returns -1 when the exact value lies beyond the extended range and got is +-Inf.
double ulpErr(LD got, const mpfr_t exact) {
  // 1e30 exceeds every bound in the sweep, so a result of the wrong kind (finite for NaN, infinite
  // for finite) fails the comparison without a separate check.
  if (mpfr_nan_p(exact)) return std::isnan(got) ? 0 : 1e30;
  // Zero and infinity have no last place to measure in, so the result has to equal them.
  // mpfr_equal_p takes +0 and -0 as equal, which leaves the sign of a zero to the bitwise table
  // further down.
  if (mpfr_inf_p(exact) || mpfr_cmp_ld(exact, 0) == 0) {
    Mp g;
    mpfr_set_ld(g.v, got, MPFR_RNDN);
    return mpfr_equal_p(g.v, exact) ? 0 : 1e30;
  }
  long e = mpfr_get_exp(exact);  // exact = m*2^e, 0.5 <= |m| < 1
  // The largest finite extended lies just below 2^16384 and has e = 16384, so only a greater e is
  // certain overflow. The -1 returned then stays below the running maximum, which starts at 0.
  if (e > 16384) return std::isinf(got) ? -1 : 1e30;
  if (std::isinf(got) || std::isnan(got)) return 1e30;
  Mp d;
  mpfr_set_ld(d.v, got, MPFR_RNDN);
  mpfr_sub(d.v, d.v, exact, MPFR_RNDN);
  // The last place of the exact value is 2^(e - 64), so scaling by 2^(64 - e) turns the difference
  // into ulps: for exact = 1, e is 1 and the factor is 2^63. The smallest normal, 2^-16382, has e
  // = -16381; holding e there keeps the unit at 2^-16445 for everything smaller.
  mpfr_mul_2si(d.v, d.v, 64 - std::max(e, -16381L), MPFR_RNDN);
  return std::fabs(mpfr_get_d(d.v, MPFR_RNDN));
}

using Helper = LD* (*)(LD*, const LD*);
using MpfrFn = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);

struct Sweep {
  const char* name;
  Helper f;
  MpfrFn ref;
  // hi is exclusive and must be greater than lo, since randomArg reduces modulo their difference.
  // A range of -1 to 1 draws exponents -1 and 0, so |x| covers [0.5, 2).
  int lo, hi;       // log2 range of |x| sampled
  bool negative;    // sample negative x too
  double bound;     // max error allowed, extended ulps
};

// Fits the two-result extSinhCosh to the Helper signature by dropping the cosh, so that each half
// can be swept against its own reference.
LD* sinhPair(LD* out, const LD* x) {
  LD c;
  vekvm::extSinhCosh(x, out, &c);
  return out;
}
LD* coshPair(LD* out, const LD* x) {
  LD s;
  vekvm::extSinhCosh(x, &s, out);
  return out;
}

// x = +-2^u*(1 + f), u uniform over [lo, hi), f a random 63-bit fraction.
LD randomArg(std::mt19937_64& rng, int lo, int hi, bool negative) {
  int u = lo + int(rng() % uint64_t(hi - lo));
  // The extended format stores its leading one explicitly in bit 63. A nonzero exponent field
  // without that bit is an invalid encoding, so the bit is forced on and the other 63 stay random.
  LD x = ext80(uint16_t(16383 + u), rng() | 0x8000000000000000u);
  return (negative && (rng() & 1)) ? -x : x;
}

// Breakpoints of the helpers' ranges: each is tried with its neighbours.
std::vector<LD> boundaryArgs() {
  std::vector<LD> base = {0x1p-75L, 0x1p-67L, 0x1p-38L, 0x1p-26L, 0x1p-25L, 0x1p-18L, 0x1p-17L,
                          0x1p-14L, 0x1p-12L, 0x1p-11L, 0x1p-10L, 0x1p-7L, 0x1p-5L, 0x1p-4L,
                          0.25L, 0.5L, 1.0L, 1.0L + 0x1p-9L, 1.25L, 0.96875L, 1.0625L, 1.0L - 0x1p-17L,
                          1.0L + 0x1p-15L, 1.0L + 0x1.8p-12L, 2.0L, 4.699951171875L, 26.166015625L, 32.0L,
                          64.0L, 0x1p11L, 0x1p18L, 0x1p32L, 0x1p34L, 0x1p38L, 0x1p74L, 11355.137L,
                          11356.5L, 11357.2L, 11400.0L, 0x1p-16382L, 0x1p-16445L, 0x1p16383L};
  std::vector<LD> out;
  for (LD b : base) {
    for (LD s : {1.0L, -1.0L}) {
      LD x = s * b;
      // Four steps toward zero, then eight values outward: the four below the breakpoint, the
      // breakpoint itself and three beyond it. At 2^-16445, the smallest subnormal, the inward
      // steps stop at zero and the eight values are 0 to 7 units.
      for (int k = 0; k < 4; ++k) x = std::nextafter(x, LD(0));
      for (int k = 0; k < 8; ++k, x = std::nextafter(x, s * INFINITY)) out.push_back(x);
    }
  }
  return out;
}

// GoogleTest finds this by argument-dependent lookup and prints the row's name where it would
// otherwise dump the struct's bytes.
void PrintTo(const Sweep& s, std::ostream* os) { *os << s.name; }

class ExtHelperAccuracy : public ::testing::TestWithParam<Sweep> {};

TEST_P(ExtHelperAccuracy, AgainstMpfr) {
  const Sweep& c = GetParam();
  vekvm::x87ControlGuard guard;  // the state the complex routines run the helpers in
  // Mixing in the name gives each row its own sequence, which repeats from run to run with the
  // same standard library, so a reported worst argument can be reproduced.
  std::mt19937_64 rng(0x5eed ^ std::hash<std::string>()(c.name));
  std::vector<LD> args = boundaryArgs();
  for (int i = 0; i < 40000; ++i) args.push_back(randomArg(rng, c.lo, c.hi, c.negative));
  double worst = 0;
  LD worstArg = 0;
  Mp x, y;
  int checked = 0;
  for (LD a : args) {
    mpfr_set_ld(x.v, a, MPFR_RNDN);
    c.ref(y.v, x.v, MPFR_RNDN);
    // boundaryArgs supplies both signs to every row, even those with negative set to false, so
    // square roots and logarithms of negative numbers are dropped here.
    if (mpfr_nan_p(y.v)) continue;  // outside the domain: special values are tested separately
    LD arg = a, got;
    c.f(&got, &arg);
    double e = ulpErr(got, y.v);
    ++checked;
    if (e > worst) worst = e, worstArg = a;
  }
  // The flags go before the control word comes back: if the caller's word unmasks an exception
  // whose flag is still set, the next waiting x87 instruction would trap.
  vekvm::x87_clear_exceptions();
  guard.restore();
  std::printf("  %-13s max error %.3f ulp (extended) at %La over %d arguments\n", c.name, worst,
              worstArg, checked);
  EXPECT_LE(worst, c.bound) << c.name << " at " << (double)worstArg;
}

// The ranges follow the domains: extAcosh starts at exponent 0 (x >= 1) and extAtanh ends before
// it (|x| < 1). Exponents up to 13 take extExp past its overflow point near 11356.5. extLn has a
// second row that spends all its random samples on [0.5, 2).
INSTANTIATE_TEST_SUITE_P(
    Helpers, ExtHelperAccuracy,
    // Bounds are the measured maxima rounded up. Above 1 ulp: extSqrt rounds twice in its last
    // products; extLn and extLog1p add k*ln2 (ln2 one extended constant) to the table sum, which
    // cancels for results in -0.69 ... -0.03 (arguments in [0.5, 0.97)), costing up to ~20
    // extended ulps there (2^-59 relative: 0.01 ulp of the double results); extAsinh and
    // extAcosh add (E - 16382)*ln2 for huge arguments.
    ::testing::Values(Sweep{"extSqrt", vekvm::extSqrt, mpfr_sqrt, -16445, 16383, false, 1.5},
                      Sweep{"extLn", vekvm::extLn, mpfr_log, -16445, 16383, false, 24.0},
                      Sweep{"extLnNear1", vekvm::extLn, mpfr_log, -1, 1, false, 24.0},
                      Sweep{"extLog1p", vekvm::extLog1p, mpfr_log1p, -90, 80, true, 12.0},
                      Sweep{"extExp", vekvm::extExp, mpfr_exp, -80, 14, true, 1.0},
                      Sweep{"extCosh", vekvm::extCosh, mpfr_cosh, -80, 14, true, 1.0},
                      Sweep{"extSinh", vekvm::extSinh, mpfr_sinh, -80, 14, true, 1.0},
                      Sweep{"extSinhCosh.s", sinhPair, mpfr_sinh, -80, 14, true, 1.0},
                      Sweep{"extSinhCosh.c", coshPair, mpfr_cosh, -80, 14, true, 1.0},
                      Sweep{"extTanh", vekvm::extTanh, mpfr_tanh, -80, 7, true, 1.0},
                      Sweep{"extAsinh", vekvm::extAsinh, mpfr_asinh, -80, 16383, true, 1.5},
                      Sweep{"extAcosh", vekvm::extAcosh, mpfr_acosh, 0, 16383, false, 1.5},
                      Sweep{"extAtanh", vekvm::extAtanh, mpfr_atanh, -80, 0, true, 1.25}),
    [](const auto& info) {
      std::string n = info.param.name;
      // GoogleTest accepts only letters, digits and underscores in parameter names, so
      // extSinhCosh.s becomes extSinhCosh_s.
      for (char& ch : n) if (ch == '.') ch = '_';
      return n;
    });

// ---- special values ----

bool sameBits(LD a, LD b) {
  // Unlike ==, this tells +0 from -0 and lets a NaN match itself, including its sign and payload.
  return vekvm::ext80Significand(a) == vekvm::ext80Significand(b) &&
         vekvm::ext80SignExp(a) == vekvm::ext80SignExp(b);
}
// The negative quiet NaN with an empty payload, which the x87 produces for a masked invalid
// operation.
const LD kDefaultNan = ext80(0xffff, 0xc000000000000000u);

struct Special {
  const char* name;
  Helper f;
  LD x;
  LD want;  // compared bit for bit
};

TEST(ExtHelperSpecials, ListedValues) {
  const LD inf = INFINITY;
  // The limits for extExp follow from the format: 16384*ln 2 = 11356.5234, so 11356.53 overflows,
  // and 16446*ln 2 = 11399.50, so exp(-11400.2) is less than half the smallest subnormal and
  // rounds to zero.
  const Special cases[] = {
      {"extSqrt(+0)", vekvm::extSqrt, 0.0L, 0.0L},
      {"extSqrt(-0)", vekvm::extSqrt, -0.0L, -0.0L},
      {"extSqrt(-1)", vekvm::extSqrt, -1.0L, kDefaultNan},
      {"extSqrt(+Inf)", vekvm::extSqrt, inf, inf},
      {"extSqrt(-Inf)", vekvm::extSqrt, -inf, kDefaultNan},
      {"extSqrt(4)", vekvm::extSqrt, 4.0L, 2.0L},
      {"extSqrt(2^-16444)", vekvm::extSqrt, 0x1p-16444L, 0x1p-8222L},
      {"extLn(1)", vekvm::extLn, 1.0L, 0.0L},
      {"extLn(+0)", vekvm::extLn, 0.0L, -inf},
      {"extLn(-0)", vekvm::extLn, -0.0L, -inf},
      {"extLn(-1)", vekvm::extLn, -1.0L, kDefaultNan},
      {"extLn(-Inf)", vekvm::extLn, -inf, kDefaultNan},
      {"extLn(+Inf)", vekvm::extLn, inf, inf},
      {"extLn(2)", vekvm::extLn, 2.0L, ext80(0x3ffe, 0xb17217f7d1cf79acu)},
      {"extLog1p(-1)", vekvm::extLog1p, -1.0L, -inf},
      {"extLog1p(-1.5)", vekvm::extLog1p, -1.5L, kDefaultNan},
      {"extLog1p(-Inf)", vekvm::extLog1p, -inf, kDefaultNan},
      {"extLog1p(2^-80)", vekvm::extLog1p, 0x1p-80L, 0x1p-80L},
      {"extLog1p(-0)", vekvm::extLog1p, -0.0L, -0.0L},
      {"extExp(0)", vekvm::extExp, 0.0L, 1.0L},
      {"extExp(11356.53)", vekvm::extExp, 11356.53L, inf},
      {"extExp(-11400.2)", vekvm::extExp, -11400.2L, 0.0L},
      {"extExp(-Inf)", vekvm::extExp, -inf, 0.0L},
      {"extExp(+Inf)", vekvm::extExp, inf, inf},
      {"extCosh(-0)", vekvm::extCosh, -0.0L, 1.0L},
      {"extCosh(-Inf)", vekvm::extCosh, -inf, inf},
      {"extCosh(12000)", vekvm::extCosh, 12000.0L, inf},
      {"extSinh(-0)", vekvm::extSinh, -0.0L, -0.0L},
      {"extSinh(-12000)", vekvm::extSinh, -12000.0L, -inf},
      {"extTanh(40)", vekvm::extTanh, 40.0L, 1.0L},
      {"extTanh(-Inf)", vekvm::extTanh, -inf, -1.0L},
      {"extTanh(-0)", vekvm::extTanh, -0.0L, -0.0L},
      {"extAcosh(1)", vekvm::extAcosh, 1.0L, 0.0L},
      {"extAcosh(0.5)", vekvm::extAcosh, 0.5L, kDefaultNan},
      {"extAcosh(-Inf)", vekvm::extAcosh, -inf, kDefaultNan},
      {"extAcosh(+Inf)", vekvm::extAcosh, inf, inf},
      {"extAtanh(1)", vekvm::extAtanh, 1.0L, inf},
      {"extAtanh(-1)", vekvm::extAtanh, -1.0L, -inf},
      {"extAtanh(1.5)", vekvm::extAtanh, 1.5L, kDefaultNan},
      {"extAtanh(-0)", vekvm::extAtanh, -0.0L, -0.0L},
      {"extAsinh(-Inf)", vekvm::extAsinh, -inf, -inf},
      {"extAsinh(-0)", vekvm::extAsinh, -0.0L, -0.0L},
      {"extAbs(-0)", vekvm::extAbs, -0.0L, 0.0L},
      {"extAbs(-Inf)", vekvm::extAbs, -inf, inf},
      {"extAbs(-3)", vekvm::extAbs, -3.0L, 3.0L},
      {"extAbs(-NaN)", vekvm::extAbs, ext80(0xffff, 0xc000000000001234u), ext80(0x7fff, 0xc000000000001234u)},
  };
  vekvm::x87ControlGuard guard;
  for (const Special& c : cases) {
    LD x = c.x, got;
    c.f(&got, &x);
    EXPECT_TRUE(sameBits(got, c.want)) << c.name << " gave " << (double)got;
  }
  // A NaN argument gives a NaN everywhere.
  for (Helper f : {vekvm::extSqrt, vekvm::extLn, vekvm::extLog1p, vekvm::extExp, vekvm::extCosh,
                   vekvm::extSinh, vekvm::extTanh, vekvm::extAsinh, vekvm::extAcosh, vekvm::extAtanh}) {
    // Both NaNs are quiet, one positive with a payload and one the negative default. Only NaN-ness
    // is required of the result, not its sign or payload.
    for (LD nan : {ext80(0x7fff, 0xc000000000000001u), ext80(0xffff, 0xc000000000000000u)}) {
      LD got;
      f(&got, &nan);
      EXPECT_TRUE(std::isnan(got));
    }
  }
  // 11356.52 stays finite, just below the top of the range.
  LD x = 11356.52L, got;
  vekvm::extExp(&got, &x);
  // e^11356.52 is about 0.997 * 2^16384, hence finite yet above 2^16383.
  EXPECT_TRUE(std::isfinite(got) && got > 0x1p16383L);
  EXPECT_EQ(vekvm::absScalar_64f(-0.0), 0.0);
  // The comparison above cannot see the sign, because -0.0 == 0.0.
  EXPECT_EQ(std::signbit(vekvm::absScalar_64f(-0.0)), false);
  EXPECT_EQ(std::bit_cast<uint64_t>(vekvm::absScalar_64f(std::bit_cast<double>(0xfff4000000000001u))),
            0x7ff4000000000001u);  // a signalling NaN stays signalling
  vekvm::x87_clear_exceptions();
  guard.restore();
}

TEST(ExtHelperSpecials, TinyArgumentsRaiseInexact) {
  vekvm::x87ControlGuard guard;
  const Helper fs[] = {vekvm::extLog1p, vekvm::extSinh, vekvm::extTanh, vekvm::extAsinh, vekvm::extAtanh};
  for (Helper f : fs) {
    for (LD x : {0x1p-80L, -0x1p-16440L}) {
      // The flags are sticky, so without clearing them here one helper's inexact would satisfy the
      // check for the next.
      vekvm::x87_clear_exceptions();
      LD got;
      f(&got, &x);
      EXPECT_TRUE(vekvm::x87_status_word() & 0x20) << (double)x;  // precision flag
      // For sinh the first omitted term is x^3/6, about 2^-160 relative at 2^-80, so the rounded
      // result is x itself although the exact one differs; the precision flag has to report that.
      EXPECT_EQ(got, x);
    }
  }
  vekvm::x87_clear_exceptions();
  guard.restore();
}

// ---- tables ----

TEST(ExtTables, KnownRowsAndRules) {
  // The rows are close to the reciprocals of the midpoints of 256 equal slices of [1, 2): row 0 to
  // 512/513 = 0.99805, row 255 to 512/1023 = 0.50049.
  EXPECT_EQ(vekvm::extLnRcpTable[0], 0.998046875f);
  EXPECT_EQ(vekvm::extLnRcpTable[1], 0.994140625f);
  EXPECT_EQ(vekvm::extLnRcpTable[2], 0.990234375f);
  EXPECT_EQ(vekvm::extLnRcpTable[254], 0.50146484375f);
  EXPECT_EQ(vekvm::extLnRcpTable[255], 0.50048828125f);
  EXPECT_EQ(std::bit_cast<uint64_t>(vekvm::extLnTable[0][0]), 0x3f60040155d5a000u);
  EXPECT_EQ(std::bit_cast<uint64_t>(vekvm::extLnTable[0][1]), 0xbce76218f98e1114u);
  // This table holds the tail first and the head second, the reverse of extLnTable, which is why
  // the loop below swaps the columns for t = 1.
  EXPECT_EQ(std::bit_cast<uint64_t>(vekvm::extAsinhLnTable[0][0]), 0x3e0575622779c19cu);
  EXPECT_EQ(std::bit_cast<uint64_t>(vekvm::extAsinhLnTable[0][1]), 0x3f60040100000000u);
  // Row j stands for 2^((j - 128)/256), so row 128 is exactly 1 and row 0 is 2^-0.5.
  EXPECT_EQ(vekvm::extExpTable[128][0], 1.0);
  EXPECT_EQ(vekvm::extExpTable[128][1], 0.0);
  EXPECT_EQ(vekvm::extExpTable[0][0], 0.7071067811921239);
  EXPECT_EQ(vekvm::extExpTable[0][1], -5.576365522251341e-12);
  // Every row: head short enough, head + tail within 2^-92 relative of the value it stands for.
  auto lowZeroBits = [](double v) { return std::countr_zero(std::bit_cast<uint64_t>(v) | (1ull << 52)); };
  Mp want, sum;
  for (int j = 0; j < 256; ++j) {
    // The target is -ln of the stored float, not of an ideal reciprocal, so a changed reciprocal
    // needs new rows in both logarithm tables.
    mpfr_set_flt(want.v, vekvm::extLnRcpTable[j], MPFR_RNDN);
    mpfr_log(want.v, want.v, MPFR_RNDN);
    mpfr_neg(want.v, want.v, MPFR_RNDN);
    for (int t = 0; t < 2; ++t) {
      double hi = t == 0 ? vekvm::extLnTable[j][0] : vekvm::extAsinhLnTable[j][1];
      double lo = t == 0 ? vekvm::extLnTable[j][1] : vekvm::extAsinhLnTable[j][0];
      // A double has 53 significant bits, so 13 trailing zeros leave 40 and 32 leave 21. The bit
      // 52 set by lowZeroBits stands for the implicit leading one and caps the count at 52.
      EXPECT_GE(lowZeroBits(hi), t == 0 ? 13 : 32) << j;  // 40 or 21 significant bits
      mpfr_set_d(sum.v, hi, MPFR_RNDN);
      mpfr_add_d(sum.v, sum.v, lo, MPFR_RNDN);
      mpfr_sub(sum.v, sum.v, want.v, MPFR_RNDN);
      mpfr_div(sum.v, sum.v, want.v, MPFR_RNDN);
      // A 53-bit tail after a 40-bit head reaches about 93 bits, and after a 21-bit head about 74;
      // each tolerance is one bit looser.
      EXPECT_LE(std::fabs(mpfr_get_d(sum.v, MPFR_RNDN)), t == 0 ? 0x1p-92 : 0x1p-73) << j;
    }
    int i = j - 128;
    mpfr_set_si(want.v, i, MPFR_RNDN);
    mpfr_div_ui(want.v, want.v, 256, MPFR_RNDN);
    mpfr_exp2(want.v, want.v, MPFR_RNDN);
    EXPECT_GE(lowZeroBits(vekvm::extExpTable[j][0]), 21) << i;  // 32 significant bits
    mpfr_set_d(sum.v, vekvm::extExpTable[j][0], MPFR_RNDN);
    mpfr_add_d(sum.v, sum.v, vekvm::extExpTable[j][1], MPFR_RNDN);
    mpfr_sub(sum.v, sum.v, want.v, MPFR_RNDN);
    // This error is absolute, unlike the logarithms' relative one; the values lie between 0.707
    // and 1.415, so the two differ little. 32 head bits and 53 tail bits give the 85.
    EXPECT_LE(std::fabs(mpfr_get_d(sum.v, MPFR_RNDN)), 0x1p-85) << i;
  }
}

}  // namespace
