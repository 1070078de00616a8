// The extended-precision trigonometric helpers against MPFR, the large-argument reduction against
// a long value of pi, their special values and flags, and the rules of their tables. Errors are
// in units of the last place of the 64-bit extended significand of the exact value.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "complex/element_loop.h"
#include "complex/ext_real.h"
#include "complex/ext_trig.h"
#include "platform/fpenv.h"

namespace {

using LD = long double;
using vekvm::ext80;

struct Mp {
  mpfr_t v;
  explicit Mp(mpfr_prec_t p = 256) { mpfr_init2(v, p); }
  ~Mp() { mpfr_clear(v); }
};

// |got - exact| in extended ulps of the exact value (subnormal grid below 2^-16382).
double ulpErr(LD got, const mpfr_t exact) {
  if (mpfr_zero_p(exact)) return got == 0 ? 0 : 1e30;
  if (!std::isfinite(got)) return 1e30;
  long e = mpfr_get_exp(exact);  // exact = m*2^e, 0.5 <= |m| < 1
  Mp d(mpfr_get_prec(exact) + 64);
  mpfr_set_ld(d.v, got, MPFR_RNDN);
  mpfr_sub(d.v, d.v, exact, MPFR_RNDN);
  mpfr_mul_2si(d.v, d.v, 64 - std::max(e, -16381L), MPFR_RNDN);
  return std::fabs(mpfr_get_d(d.v, MPFR_RNDN));
}

bool sameBits(LD a, LD b) {
  return vekvm::ext80Significand(a) == vekvm::ext80Significand(b) &&
         vekvm::ext80SignExp(a) == vekvm::ext80SignExp(b);
}
const LD kDefaultNan = ext80(0xffff, 0xc000000000000000u);
const LD kPiExt = ext80(0x4000, 0xc90fdaa22168c235u);
const LD kPi2Ext = ext80(0x3fff, 0xc90fdaa22168c235u);

// x = +-2^u*(1 + f), u uniform over [lo, hi), f a random 63-bit fraction.
LD randomArg(std::mt19937_64& rng, int lo, int hi, bool negative) {
  int u = lo + int(rng() % uint64_t(hi - lo));
  LD x = ext80(uint16_t(16383 + u), rng() | 0x8000000000000000u);
  return (negative && (rng() & 1)) ? -x : x;
}

// The extended numbers nearest to k*pi/4 (and their neighbours): the reduction cancels most there.
std::vector<LD> nearMultiplesOfPi4(std::initializer_list<double> ks) {
  std::vector<LD> out;
  Mp p(20000);
  for (double k : ks) {
    mpfr_const_pi(p.v, MPFR_RNDN);
    mpfr_mul_d(p.v, p.v, k / 4, MPFR_RNDN);
    LD x = mpfr_get_ld(p.v, MPFR_RNDN);
    for (LD y : {std::nextafter(x, LD(0)), x, std::nextafter(x, LD(INFINITY))}) out.push_back(y), out.push_back(-y);
  }
  return out;
}

// Breakpoints of the helpers' ranges with their neighbours.
std::vector<LD> boundaryArgs() {
  std::vector<LD> base = {0x1p-75L, 0x1p-19L, 0x1p-18L, 0x1p-12L, 0x1p-11L, 0x1p-10L, 0x1p-7L,
                          0x1p-5L,  0.25L,    0.5L,     1.0L,     0x1p11L,  0x1p17L,  0x1p30L,
                          0x1p65L,  0.7853981633974483096L, 0.04908738521234051935L};
  std::vector<LD> out;
  for (LD b : base) {
    for (LD s : {1.0L, -1.0L}) {
      LD x = s * b;
      for (int k = 0; k < 3; ++k) x = std::nextafter(x, LD(0));
      for (int k = 0; k < 6; ++k, x = std::nextafter(x, s * INFINITY)) out.push_back(x);
    }
  }
  for (LD x : nearMultiplesOfPi4({1, 2, 3, 4, 5, 6, 7, 8, 100, 1e5, 1e8, 3e9, 1e15, 0x1p62}))
    out.push_back(x);
  return out;
}

using Helper = LD* (*)(LD*, const LD*);
using MpfrFn = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);

LD* sinPart(LD* out, const LD* x) {
  LD c;
  vekvm::extSinCos(x, out, &c);
  return out;
}
LD* cosPart(LD* out, const LD* x) {
  LD s;
  vekvm::extSinCos(x, &s, out);
  return out;
}

struct Sweep {
  const char* name;
  Helper f;
  MpfrFn ref;
  int lo, hi;      // log2 range of |x| sampled
  int count;       // random arguments
  bool huge;       // arguments up to 2^16383: the reference needs a long pi
  double bound;    // max error allowed, extended ulps
};
void PrintTo(const Sweep& s, std::ostream* os) { *os << s.name; }

class ExtTrigAccuracy : public ::testing::TestWithParam<Sweep> {};

TEST_P(ExtTrigAccuracy, AgainstMpfr) {
  const Sweep& c = GetParam();
  vekvm::x87ControlGuard guard;  // the state the complex routines run the helpers in
  std::mt19937_64 rng(0x7219 ^ std::hash<std::string>()(c.name));
  std::vector<LD> args = boundaryArgs();
  for (int i = 0; i < c.count; ++i) args.push_back(randomArg(rng, c.lo, c.hi, true));
  // Huge arguments need pi to about 16400 + 200 bits.
  Mp x(64), y(c.huge ? 16800 : 256);
  double worst = 0;
  LD worstArg = 0;
  int checked = 0;
  for (LD a : args) {
    mpfr_set_ld(x.v, a, MPFR_RNDN);
    c.ref(y.v, x.v, MPFR_RNDN);
    if (mpfr_nan_p(y.v)) continue;  // outside the domain: special values are tested separately
    LD arg = a, got;
    c.f(&got, &arg);
    EXPECT_TRUE(sameBits(arg, a)) << c.name << ": the argument was written";
    double e = ulpErr(got, y.v);
    ++checked;
    if (e > worst) worst = e, worstArg = a;
  }
  vekvm::x87_clear_exceptions();
  guard.restore();
  std::printf("  %-14s max error %.3f ulp (extended) at %La over %d arguments\n", c.name, worst,
              worstArg, checked);
  EXPECT_LE(worst, c.bound) << c.name << " at " << (double)worstArg;
}

// Bounds are the measured maxima rounded up. Above 1 ulp: the reduced argument itself carries
// up to about 1 ulp (the large reduction rounds pi/4_hi*f_hi once; the medium one rounds its
// last piece products), and the tangent adds the table step's quotient.
INSTANTIATE_TEST_SUITE_P(
    Helpers, ExtTrigAccuracy,
    ::testing::Values(Sweep{"extSin", vekvm::extSin, mpfr_sin, -80, 31, 30000, false, 1.0},
                      Sweep{"extCos", vekvm::extCos, mpfr_cos, -80, 31, 30000, false, 1.05},
                      Sweep{"extSinCos.s", sinPart, mpfr_sin, -80, 31, 10000, false, 1.0},
                      Sweep{"extSinCos.c", cosPart, mpfr_cos, -80, 31, 10000, false, 1.0},
                      Sweep{"extTan", vekvm::extTan, mpfr_tan, -80, 31, 30000, false, 1.4},
                      Sweep{"extSinHuge", vekvm::extSin, mpfr_sin, 30, 16384, 1000, true, 1.3},
                      Sweep{"extCosHuge", vekvm::extCos, mpfr_cos, 30, 16384, 1000, true, 1.3},
                      Sweep{"extTanHuge", vekvm::extTan, mpfr_tan, 30, 16384, 1000, true, 1.5},
                      Sweep{"extAtan", vekvm::extAtan, mpfr_atan, -80, 80, 30000, false, 1.0},
                      Sweep{"extAsin", vekvm::extAsin, mpfr_asin, -80, 0, 30000, false, 1.0},
                      Sweep{"extAcos", vekvm::extAcos, mpfr_acos, -80, 0, 30000, false, 1.0}),
    [](const auto& info) {
      std::string n = info.param.name;
      for (char& ch : n) if (ch == '.') ch = '_';
      return n;
    });

// atan2 over pairs: exponent gaps on both sides of the breakpoints 12 and 75, all four
// quadrants, operands near the top and bottom of the range (scaled by 2^+-8192 inside).
TEST(ExtAtan2, AgainstMpfr) {
  vekvm::x87ControlGuard guard;
  std::mt19937_64 rng(0xa7a2);
  Mp ym(64), xm(64), r(256);
  double worst = 0;
  LD wy = 0, wx = 0;
  const int gaps[] = {0, 1, 5, 11, 12, 13, 14, 40, 74, 75, 76, 77, 200};
  for (int i = 0; i < 40000; ++i) {
    int base = int(rng() % 32000) - 16000;
    if (i % 8 == 0) base = (i % 16 == 0) ? -16300 : 16300;
    int gap = gaps[rng() % std::size(gaps)] * ((rng() & 1) ? 1 : -1);
    if (i % 3 == 0) gap = int(rng() % 31) - 15;
    int ey = std::clamp(base + gap, -16381, 16383), ex = std::clamp(base, -16381, 16383);
    LD y = randomArg(rng, ey, ey + 1, true), x = randomArg(rng, ex, ex + 1, true);
    if (i % 5 == 0) y = x * LD(int(rng() % 129)) / 128;  // the table points exactly
    LD got;
    vekvm::extAtan2(&got, &y, &x);
    mpfr_set_ld(ym.v, y, MPFR_RNDN);
    mpfr_set_ld(xm.v, x, MPFR_RNDN);
    mpfr_atan2(r.v, ym.v, xm.v, MPFR_RNDN);
    double e = ulpErr(got, r.v);
    if (e > worst) worst = e, wy = y, wx = x;
  }
  vekvm::x87_clear_exceptions();
  guard.restore();
  std::printf("  extAtan2       max error %.3f ulp (extended) at (%La, %La)\n", worst, wy, wx);
  EXPECT_LE(worst, 1.0);
}

// The large reduction on its own: q + p modulo 8 and out[0] + out[1] against x - k*pi/4 with pi
// to 16800 bits, over the whole range above 2^30 and near multiples of pi/4.
TEST(ExtTrigReduce, AgainstLongPi) {
  vekvm::x87ControlGuard guard;
  std::mt19937_64 rng(0x9a7e);
  std::vector<LD> args;
  for (int i = 0; i < 3000; ++i) args.push_back(randomArg(rng, 30, 16384, false));
  for (LD x : nearMultiplesOfPi4({0x1p30 * 1.5, 0x1p40, 3e15, 0x1p62, 1e30, 1e300}))
    if (x > 0) args.push_back(x);
  args.push_back(0x1p30L);
  args.push_back(ext80(0x7ffe, 0xffffffffffffffffu));
  Mp pi(16800), t(16800), kq(16800), tp8(16800), r(256);
  mpfr_const_pi(pi.v, MPFR_RNDN);
  double worst = 0;
  LD worstArg = 0;
  for (LD x : args) {
    double out[2];
    int q = vekvm::extTrigReduce(&x, 0, out);
    // k = the even multiple the helper chose; x - k*pi/4 must lie in [-pi/4, pi/4].
    int k = (q + (q & 1)) & 7;
    mpfr_set_ld(t.v, x, MPFR_RNDN);
    mpfr_mul_2si(t.v, t.v, 2, MPFR_RNDN);
    mpfr_div(t.v, t.v, pi.v, MPFR_RNDN);  // (4/pi) x
    mpfr_floor(kq.v, t.v);
    mpfr_sub(t.v, t.v, kq.v, MPFR_RNDN);  // fraction of (4/pi) x
    mpfr_div_2ui(tp8.v, kq.v, 3, MPFR_RNDN);
    mpfr_floor(tp8.v, tp8.v);
    mpfr_mul_2ui(tp8.v, tp8.v, 3, MPFR_RNDN);
    mpfr_sub(tp8.v, kq.v, tp8.v, MPFR_RNDN);
    unsigned floor8 = unsigned(mpfr_get_ui(tp8.v, MPFR_RNDN));
    // x - k pi/4 = ((floor8 - k) + fraction)*pi/4 modulo 2pi.
    int diff = int(floor8) - k;
    if (diff > 4) diff -= 8;
    if (diff < -4) diff += 8;
    mpfr_add_si(t.v, t.v, diff, MPFR_RNDN);
    EXPECT_LE(mpfr_cmpabs_ui(t.v, 1), 0) << "q = " << q << " for " << (double)x;
    mpfr_mul(t.v, t.v, pi.v, MPFR_RNDN);
    mpfr_div_2ui(t.v, t.v, 2, MPFR_RNDN);
    mpfr_set(r.v, t.v, MPFR_RNDN);
    double e = ulpErr(LD(out[0]) + LD(out[1]), r.v);
    EXPECT_EQ(double(LD(out[0]) + 6144.0L * out[0] - 6144.0L * out[0]), out[0]);  // 52 bits
    if (e > worst) worst = e, worstArg = x;
  }
  vekvm::x87_clear_exceptions();
  guard.restore();
  std::printf("  extTrigReduce  max error %.3f ulp (extended) of the reduced argument at %La\n", worst,
              worstArg);
  EXPECT_LE(worst, 1.0);
}

// ---- special values, flags and state ----

TEST(ExtTrigSpecials, ListedValues) {
  const LD inf = INFINITY;
  struct Case {
    const char* name;
    Helper f;
    LD x, want;  // compared bit for bit
  };
  const Case cases[] = {
      {"extSin(-0)", vekvm::extSin, -0.0L, -0.0L},
      {"extSin(+0)", vekvm::extSin, 0.0L, 0.0L},
      {"extCos(+0)", vekvm::extCos, 0.0L, 1.0L},
      {"extCos(-0)", vekvm::extCos, -0.0L, 1.0L},
      {"extTan(+0)", vekvm::extTan, 0.0L, 0.0L},
      {"extTan(-0)", vekvm::extTan, -0.0L, -0.0L},
      {"extSin(pi/2)", vekvm::extSin, kPi2Ext, 1.0L},
      {"extSin(-pi/2)", vekvm::extSin, -kPi2Ext, -1.0L},
      {"extCos(pi)", vekvm::extCos, kPiExt, -1.0L},
      {"extSin(+Inf)", vekvm::extSin, inf, kDefaultNan},
      {"extCos(-Inf)", vekvm::extCos, -inf, kDefaultNan},
      {"extTan(+Inf)", vekvm::extTan, inf, kDefaultNan},
      {"extAtan(+Inf)", vekvm::extAtan, inf, kPi2Ext},
      {"extAtan(-Inf)", vekvm::extAtan, -inf, -kPi2Ext},
      {"extAtan(-0)", vekvm::extAtan, -0.0L, -0.0L},
      {"extAtan(2^70)", vekvm::extAtan, 0x1p70L, kPi2Ext},
      {"extAcos(-1)", vekvm::extAcos, -1.0L, kPiExt},
      {"extAcos(1)", vekvm::extAcos, 1.0L, 0.0L},
      {"extAcos(0)", vekvm::extAcos, 0.0L, kPi2Ext},
      {"extAsin(1)", vekvm::extAsin, 1.0L, kPi2Ext},
      {"extAsin(-1)", vekvm::extAsin, -1.0L, -kPi2Ext},
      {"extAsin(-0)", vekvm::extAsin, -0.0L, -0.0L},
      {"extAsin(1.0000001)", vekvm::extAsin, 1.0000001L, kDefaultNan},
      {"extAcos(-Inf)", vekvm::extAcos, -inf, kDefaultNan},
  };
  vekvm::x87ControlGuard guard;
  for (const Case& c : cases) {
    LD x = c.x, got;
    c.f(&got, &x);
    EXPECT_TRUE(sameBits(got, c.want)) << c.name << " gave " << (double)got;
  }
  // cos(2^40) from the large reduction against MPFR, to the last bit.
  {
    LD x = 0x1p40L, got;
    vekvm::extCos(&got, &x);
    Mp m(64);
    mpfr_set_ld(m.v, x, MPFR_RNDN);
    mpfr_cos(m.v, m.v, MPFR_RNDN);
    EXPECT_TRUE(sameBits(got, mpfr_get_ld(m.v, MPFR_RNDN))) << (double)got;
  }
  // A NaN argument gives a NaN everywhere; a quiet NaN keeps its payload.
  const LD qnan = ext80(0x7fff, 0xc000000000001234u);
  for (Helper f : {vekvm::extSin, vekvm::extCos, vekvm::extTan, vekvm::extAtan, vekvm::extAsin, vekvm::extAcos}) {
    LD x = qnan, got;
    f(&got, &x);
    EXPECT_TRUE(sameBits(got, qnan));
  }
  LD s, c, x = -inf;
  vekvm::extSinCos(&x, &s, &c);
  EXPECT_TRUE(sameBits(s, kDefaultNan) && sameBits(c, kDefaultNan));
  x = -0.0L;
  vekvm::extSinCos(&x, &s, &c);
  EXPECT_TRUE(sameBits(s, -0.0L) && sameBits(c, 1.0L));
  vekvm::x87_clear_exceptions();
  guard.restore();
}

TEST(ExtTrigSpecials, Atan2Values) {
  const LD inf = INFINITY;
  const LD pi4 = ext80(0x3ffe, 0xc90fdaa22168c235u), pi34 = ext80(0x4000, 0x96cbe3f9990e91a8u);
  struct Case {
    LD y, x, want;
  };
  const Case cases[] = {
      {0.0L, -0.0L, kPiExt},      {-0.0L, 0.0L, -0.0L},      {0.0L, 0.0L, 0.0L},
      {-0.0L, -0.0L, -kPiExt},    {0.0L, -3.0L, kPiExt},     {-0.0L, 5.0L, -0.0L},
      {1.0L, -inf, kPiExt},       {-1.0L, -inf, -kPiExt},    {1.0L, inf, 0.0L},
      {-1.0L, inf, -0.0L},        {inf, inf, pi4},           {-inf, -inf, -pi34},
      {inf, -inf, pi34},          {-inf, inf, -pi4},         {inf, 1.0L, kPi2Ext},
      {-inf, -1.0L, -kPi2Ext},    {2.0L, 0.0L, kPi2Ext},     {-2.0L, -0.0L, -kPi2Ext},
      {1.0L, 1.0L, pi4},          {0x1p-16000L, 0x1p16000L, 0.0L},  // y/x underflows
  };
  vekvm::x87ControlGuard guard;
  for (const Case& c : cases) {
    LD y = c.y, x = c.x, got;
    vekvm::extAtan2(&got, &y, &x);
    EXPECT_TRUE(sameBits(got, c.want)) << "atan2(" << (double)c.y << ", " << (double)c.x << ") gave " << (double)got;
  }
  const LD qnan = ext80(0x7fff, 0xc000000000001234u);
  for (LD y : {qnan, 1.0L, inf}) {
    for (LD x : {qnan, 1.0L}) {
      if (!std::isnan(y) && !std::isnan(x)) continue;
      LD got;
      vekvm::extAtan2(&got, &y, &x);
      EXPECT_TRUE(std::isnan(got));
    }
  }
  vekvm::x87_clear_exceptions();
  guard.restore();
}

// Domain errors raise invalid where an operation makes the NaN (extTan, extAsin, extAcos) and not
// where the stored NaN is returned (extSin, extCos); tiny arguments raise inexact; no helper
// changes the x87 control word.
TEST(ExtTrigSpecials, FlagsAndState) {
  vekvm::x87ControlGuard guard;
  const uint16_t cw = vekvm::x87_control_word();
  auto flagsOf = [](Helper f, LD x) {
    vekvm::x87_clear_exceptions();
    LD got;
    f(&got, &x);
    return unsigned(vekvm::x87_status_word() & 0x3f);
  };
  const LD inf = INFINITY;
  EXPECT_TRUE(flagsOf(vekvm::extTan, inf) & 0x01);
  EXPECT_TRUE(flagsOf(vekvm::extAsin, 1.5L) & 0x01);
  EXPECT_TRUE(flagsOf(vekvm::extAcos, -inf) & 0x01);
  EXPECT_FALSE(flagsOf(vekvm::extSin, inf) & 0x01);
  EXPECT_FALSE(flagsOf(vekvm::extCos, -inf) & 0x01);
  for (Helper f : {vekvm::extSin, vekvm::extCos, vekvm::extTan, vekvm::extAtan, vekvm::extAsin, vekvm::extAcos}) {
    for (LD x : {0x1p-80L, -0x1p-16440L}) EXPECT_TRUE(flagsOf(f, x) & 0x20) << (double)x;
  }
  for (Helper f : {vekvm::extSin, vekvm::extCos, vekvm::extTan, vekvm::extAtan})
    EXPECT_TRUE(flagsOf(f, 0x1p-80L) == 0x20 || flagsOf(f, 0x1p-80L) == 0x22);  // no invalid
  // Tiny forms: sin and atan just below x, tan and asin just above (the value itself here).
  for (LD x : {0x1p-80L, -0x1p-16440L}) {
    LD got;
    vekvm::extSin(&got, &x);
    EXPECT_EQ(got, x);
    vekvm::extTan(&got, &x);
    EXPECT_EQ(got, x);
  }
  EXPECT_EQ(vekvm::x87_control_word(), cw);
  vekvm::x87_clear_exceptions();
  guard.restore();
}

// ---- tables ----

TEST(ExtTrigTables, KnownRowsAndRules) {
  EXPECT_EQ(vekvm::extAtanTable[0][0], 0.0);
  EXPECT_EQ(vekvm::extAtanTable[0][1], 0.0);
  EXPECT_EQ(vekvm::extAtanTable[128][0], 0.7853981633670628);
  EXPECT_EQ(vekvm::extAtanTable[128][1], 3.038550253253096e-11);
  EXPECT_EQ(vekvm::extAtanTable[256][0], 1.5707963267341256);
  EXPECT_EQ(vekvm::extAtanTable[256][1], 6.077100506506192e-11);
  EXPECT_EQ(vekvm::extAtanTable[512][0], 3.1415926534682512);
  EXPECT_EQ(vekvm::extAtanTable[512][1], 1.2154201013012384e-10);
  const LD* ch = vekvm::extTwoOverPiChunks;
  EXPECT_TRUE(sameBits(ch[1], ext80(16383 + 217, 0xa2f9836e00000000u)));
  EXPECT_TRUE(sameBits(ch[2], ext80(16383 + 184, 0x9c882a5000000000u)));
  EXPECT_TRUE(sameBits(ch[3], ext80(16383 + 154, 0xfe13abe800000000u)));
  EXPECT_EQ(ch[0], 0.0L);
  for (int i = 537; i < 544; ++i) EXPECT_EQ(ch[i], 0.0L) << i;
  const double(*tt)[35][2] = vekvm::extTanTables;
  EXPECT_EQ(tt[0][18][0], 20.40459442138672);
  EXPECT_EQ(tt[0][18][1], 5.3369936682424985e-08);
  EXPECT_EQ(tt[1][18][0], 0.049126848578453064);
  EXPECT_EQ(tt[1][18][1], 1.1910141901404996e-09);
  EXPECT_EQ(tt[2][18][0], -20.35546875);
  EXPECT_EQ(tt[2][18][1], 1.1250128118216804e-06);
  // Every atan row: a head of at most 32 bits, head + tail within 2^-85 of its angle.
  auto sigBits = [](double v) {
    uint64_t m = (std::bit_cast<uint64_t>(v) & ((1ull << 52) - 1)) | (1ull << 52);
    return 53 - std::countr_zero(m);
  };
  Mp want, sum, pi;
  mpfr_const_pi(pi.v, MPFR_RNDN);
  for (int i = 0; i <= 512; ++i) {
    int j = i <= 128 ? i : i <= 256 ? 256 - i : i <= 384 ? i - 256 : 512 - i;
    mpfr_set_si(want.v, j, MPFR_RNDN);
    mpfr_div_ui(want.v, want.v, 128, MPFR_RNDN);
    mpfr_atan(want.v, want.v, MPFR_RNDN);
    if (i > 128 && i <= 256) mpfr_neg(want.v, want.v, MPFR_RNDN);
    if (i > 128 && i <= 384) {
      mpfr_div_2ui(sum.v, pi.v, 1, MPFR_RNDN);
      mpfr_add(want.v, want.v, sum.v, MPFR_RNDN);
    }
    if (i > 384) mpfr_sub(want.v, pi.v, want.v, MPFR_RNDN);
    if (i > 0) {
      EXPECT_LE(sigBits(vekvm::extAtanTable[i][0]), 32) << i;
    }
    mpfr_set_d(sum.v, vekvm::extAtanTable[i][0], MPFR_RNDN);
    mpfr_add_d(sum.v, sum.v, vekvm::extAtanTable[i][1], MPFR_RNDN);
    mpfr_sub(sum.v, sum.v, want.v, MPFR_RNDN);
    EXPECT_LE(std::fabs(mpfr_get_d(sum.v, MPFR_RNDN)), 0x1p-85) << i;
  }
  // Chunk i holds a 31-bit piece whose last bit weighs 2^(218 - 31i); all of them together are
  // 2/pi*2^218 to 16616 fraction bits.
  Mp total(20000), tp(20000);
  mpfr_set_ui(total.v, 0, MPFR_RNDN);
  for (int i = 1; i <= 536; ++i) {
    if (ch[i] == 0) continue;
    int e = int(vekvm::ext80SignExp(ch[i])) - 16383;
    uint64_t m = vekvm::ext80Significand(ch[i]);
    EXPECT_EQ(m & ((uint64_t{1} << (63 - (e - (218 - 31 * i)))) - 1), 0u) << i;  // nothing below 2^(218-31i)
    EXPECT_LT(e, 218 - 31 * i + 31) << i;
    mpfr_set_ld(tp.v, ch[i], MPFR_RNDN);
    mpfr_add(total.v, total.v, tp.v, MPFR_RNDN);
  }
  mpfr_const_pi(tp.v, MPFR_RNDN);
  mpfr_ui_div(tp.v, 2, tp.v, MPFR_RNDN);
  mpfr_mul_2si(tp.v, tp.v, 218 + 16616 - 218, MPFR_RNDN);
  mpfr_floor(tp.v, tp.v);
  mpfr_mul_2si(tp.v, tp.v, 218 - 16616, MPFR_RNDN);
  EXPECT_TRUE(mpfr_equal_p(total.v, tp.v));
  // Tangent rows: tan + cot = tan - (-cot), heads of 22, 22 and 13 bits, u and -u mirrored.
  for (int u = -17; u <= 17; ++u) {
    if (u == 0) continue;
    Mp th, t, v;
    mpfr_mul_si(th.v, pi.v, u, MPFR_RNDN);
    mpfr_div_ui(th.v, th.v, 64, MPFR_RNDN);
    mpfr_tan(t.v, th.v, MPFR_RNDN);
    for (int k = 0; k < 3; ++k) {
      if (k == 0) {
        mpfr_ui_div(v.v, 1, t.v, MPFR_RNDN);
        mpfr_add(v.v, v.v, t.v, MPFR_RNDN);
      } else if (k == 1) {
        mpfr_set(v.v, t.v, MPFR_RNDN);
      } else {
        mpfr_si_div(v.v, -1, t.v, MPFR_RNDN);
      }
      const double* row = tt[k][u + 17];
      EXPECT_LE(sigBits(row[0]), k == 2 ? 13 : 22) << k << " " << u;
      EXPECT_EQ(row[0], -tt[k][17 - u][0]);
      mpfr_sub_d(v.v, v.v, row[0], MPFR_RNDN);
      mpfr_sub_d(v.v, v.v, row[1], MPFR_RNDN);
      EXPECT_LE(std::fabs(mpfr_get_d(v.v, MPFR_RNDN)), std::fabs(row[0]) * (k == 2 ? 0x1p-65 : 0x1p-74)) << k << " " << u;
    }
  }
}

}  // namespace
