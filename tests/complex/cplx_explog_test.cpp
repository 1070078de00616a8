// The scalar complex exponential, logarithms, power and square root: their special values
// (signed zeros, infinities in every position, NaN parts, branch cuts), the documented values,
// and their accuracy against MPC, componentwise in ulps of the double. The routines are called
// directly under the x87 state that the element loop gives them.
//
// A wider sweep: VEKVM_CPLX_SWEEP=<arguments per routine> (default 20000).
#include <gtest/gtest.h>
#include <mpc.h>
#include <mpfr.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "complex/cplx_explog.h"
#include "complex/element_loop.h"
#include "platform/fpenv.h"
#include "vekvm_test.h"

namespace {

using Routine = double* (*)(double*, const double*);
constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.141592653589793, kPi2 = 1.5707963267948966, kPi4 = 0.7853981633974483,
                 k3Pi4 = 2.356194490192345;
const double kLgPi = vt::f64(0x3ff5d47c4cb2fba1), kLgPi2 = vt::f64(0x3fe5d47c4cb2fba1),
             kLgPi4 = vt::f64(0x3fd5d47c4cb2fba1), kLgPi34 = vt::f64(0x3ff05f5d39863cb9);

// Runs a routine the way the element loop does: under x87ControlGuard, flags cleared after.
struct X87State {
  vekvm::x87ControlGuard guard;
  ~X87State() {
    vekvm::x87_clear_exceptions();
    guard.restore();
  }
};

vek64fc call(Routine f, double x, double y) {
  X87State st;
  double in[2] = {x, y}, out[2];
  f(out, in);
  return {out[0], out[1]};
}
vek64fc callPow(double ar, double ai, double br, double bi,
                double* (*f)(double*, const double*, const double*) = vekvm::cplxPow_64fc) {
  X87State st;
  double a[2] = {ar, ai}, b[2] = {br, bi}, out[2];
  f(out, a, b);
  return {out[0], out[1]};
}
vek64fc callPowD(double ar, double ai, double br, double bi) {
  return callPow(ar, ai, br, bi, vekvm::cplxPowDoubleExponent_64fc);
}

// Equal bit for bit, except that any NaN matches any NaN.
bool same(double got, double want) {
  if (std::isnan(want)) return std::isnan(got);
  return vt::sameBits(got, want);
}
std::string show(vek64fc v) {
  char b[96];
  std::snprintf(b, sizeof b, "(%.17g, %.17g)", v.re, v.im);
  return b;
}

struct Row {
  double x, y, re, im;
  bool conj = true;  // the row for -y is the conjugate (y not NaN)
};

void checkRows(const char* name, Routine f, const std::vector<Row>& rows) {
  for (const Row& r : rows) {
    vek64fc g = call(f, r.x, r.y);
    EXPECT_TRUE(same(g.re, r.re) && same(g.im, r.im))
        << name << show({r.x, r.y}) << " = " << show(g) << ", want " << show({r.re, r.im});
    if (r.conj && !std::isnan(r.y)) {
      vek64fc c = call(f, r.x, -r.y);
      EXPECT_TRUE(same(c.re, r.re) && same(c.im, -r.im))
          << name << show({r.x, -r.y}) << " = " << show(c) << ", want the conjugate";
    }
  }
}

TEST(CplxExp, SpecialValues) {
  checkRows("exp", vekvm::cplxExp_64fc,
            {{0.0, 0.0, 1.0, 0.0},
             {-0.0, 0.0, 1.0, 0.0},
             {1.5, kInf, kNaN, kNaN},
             {0.0, kInf, kNaN, kNaN},
             {1.5, kNaN, kNaN, kNaN},
             {-0.0, kNaN, kNaN, kNaN},
             {kInf, 0.0, kInf, 0.0},
             {-kInf, 0.5, 0.0, 0.0},
             {-kInf, 2.0, -0.0, 0.0},  // +0 times cos 2 < 0
             {-kInf, 0.0, 0.0, 0.0},
             {kInf, 0.5, kInf, kInf},
             {kInf, 2.0, -kInf, kInf},
             {-kInf, kInf, 0.0, 0.0},
             {kInf, kInf, kInf, kNaN},
             {-kInf, kNaN, 0.0, 0.0},
             {-kInf, -kNaN, 0.0, 0.0},  // +0 + i0 for either sign of the NaN
             {kInf, kNaN, kInf, kNaN},
             {kNaN, 0.0, kNaN, 0.0},
             {kNaN, 0.5, kNaN, kNaN},
             {kNaN, kInf, kNaN, kNaN},
             {kNaN, kNaN, kNaN, kNaN},
             {2048.0, 0.5, kInf, kInf},
             {-2048.0, 0.5, 0.0, 0.0},
             {1e300, 2.0, -kInf, kInf},
             {-1e300, 2.0, -0.0, 0.0},
             {2048.0, 5e-324, kInf, kInf},  // a subnormal angle keeps its sign
             {710.0, 0.5, kInf, 1.0710341440060488e308},
             {-1000.0, 0.0, 0.0, 0.0},
             {1000.0, 0.0, kInf, 0.0}});
}

TEST(CplxExp, SubnormalResultRaisesUnderflowInMxcsr) {
  vt::FpStateScope fp;
  for (double x : {-745.0, -710.0}) {
    vt::setMxcsr(vt::kMxcsrDefault);
    vek64fc g = call(vekvm::cplxExp_64fc, x, 1.0);
    bool sub = std::fpclassify(g.re) == FP_SUBNORMAL || std::fpclassify(g.im) == FP_SUBNORMAL;
    EXPECT_EQ(bool(vt::getMxcsr() & 0x10), sub) << x;  // underflow flag
  }
}

TEST(CplxLn, SpecialValues) {
  checkRows("ln", vekvm::cplxLn_64fc,
            {{-0.0, 0.0, -kInf, kPi},
             {0.0, 0.0, -kInf, 0.0},
             {1.5, kInf, kInf, kPi2},
             {-1.5, kInf, kInf, kPi2},
             {0.0, kInf, kInf, kPi2},
             {1.5, kNaN, kNaN, kNaN},
             {-kInf, 0.5, kInf, kPi},
             {-kInf, 0.0, kInf, kPi},
             {kInf, 0.5, kInf, 0.0},
             {kInf, 0.0, kInf, 0.0},
             {-kInf, kInf, kInf, k3Pi4},
             {kInf, kInf, kInf, kPi4},
             {kInf, kNaN, kInf, kNaN},
             {-kInf, kNaN, kInf, kNaN},
             {kNaN, 0.5, kNaN, kNaN},
             {kNaN, kInf, kInf, kNaN},
             {kNaN, kNaN, kNaN, kNaN},
             {1.0, 0.0, 0.0, 0.0},
             {-1.0, 0.0, 0.0, kPi},
             {0.0, 2.0, 0.6931471805599453, kPi2},
             {-0.0, 2.0, 0.6931471805599453, kPi2}});
}

TEST(CplxLog10, SpecialValues) {
  checkRows("log10", vekvm::cplxLog10_64fc,
            {{-0.0, 0.0, -kInf, kLgPi},
             {0.0, 0.0, -kInf, 0.0},
             {1.5, kInf, kInf, kLgPi2},
             {-1.5, kInf, kInf, kLgPi2},
             {1.5, kNaN, kNaN, kNaN},
             {-kInf, 0.5, kInf, kLgPi},
             {-kInf, 0.0, kInf, kLgPi},
             {kInf, 0.5, kInf, 0.0},
             {-kInf, kInf, kInf, kLgPi34},
             {kInf, kInf, kInf, kLgPi4},
             {kInf, kNaN, kInf, kNaN},
             {-kInf, kNaN, kInf, kNaN},
             {kNaN, 0.5, kNaN, kNaN},
             {kNaN, kInf, kInf, kNaN},
             {kNaN, kNaN, kNaN, kNaN},
             {1.0, 0.0, 0.0, 0.0},
             {10.0, 0.0, 1.0, 0.0},
             {-1.0, 0.0, 0.0, kLgPi},
             {0.0, 1.0, 0.0, kLgPi2},
             {-0.0, 100.0, 2.0, kLgPi2}});
}

// The angles that the decimal logarithm stores directly are log10(e) times pi/4, pi/2, 3pi/4
// and pi, correctly rounded.
TEST(CplxLog10, StoredAnglesAreCorrectlyRounded) {
  const struct {
    double x, y;
    int quarters;
  } cases[] = {{kInf, kInf, 1}, {1.0, kInf, 2}, {-kInf, kInf, 3}, {-kInf, 1.0, 4}, {-0.0, 0.0, 4}};
  mpfr_t v, l;
  mpfr_inits2(200, v, l, (mpfr_ptr)0);
  for (const auto& c : cases) {
    mpfr_const_pi(v, MPFR_RNDN);
    mpfr_mul_ui(v, v, c.quarters, MPFR_RNDN);
    mpfr_div_ui(v, v, 4, MPFR_RNDN);
    mpfr_set_ui(l, 1, MPFR_RNDN);
    mpfr_exp(l, l, MPFR_RNDN);
    mpfr_log10(l, l, MPFR_RNDN);
    mpfr_mul(v, v, l, MPFR_RNDN);
    EXPECT_EQ(call(vekvm::cplxLog10_64fc, c.x, c.y).im, mpfr_get_d(v, MPFR_RNDN)) << c.quarters;
  }
  mpfr_clears(v, l, (mpfr_ptr)0);
}

TEST(CplxSqrt, SpecialValues) {
  std::vector<Row> rows = {{0.0, 0.0, 0.0, 0.0},
                           {-0.0, 0.0, 0.0, 0.0},
                           {1.5, kNaN, kNaN, kNaN},
                           {-kInf, 0.5, 0.0, kInf},
                           {-kInf, 0.0, 0.0, kInf},
                           {kInf, 0.5, kInf, 0.0},
                           {-kInf, kNaN, kNaN, kInf, false},
                           {-kInf, -kNaN, kNaN, kInf, false},  // +Inf for either sign of the NaN
                           {kInf, kNaN, kInf, kNaN},
                           {kNaN, 0.5, kNaN, kNaN},
                           {kNaN, 0.0, kNaN, kNaN},
                           {kNaN, kNaN, kNaN, kNaN},
                           {-4.0, 0.0, 0.0, 2.0},
                           {4.0, 0.0, 2.0, 0.0},
                           {0.0, 8.0, 2.0, 2.0},
                           {3.0, 4.0, 2.0, 1.0},
                           {-3.0, 4.0, 1.0, 2.0},
                           {5e-324, 0.0, 2.2227587494850775e-162, 0.0}};
  for (double x : {1.5, -1.5, 0.0, -0.0, kInf, -kInf, kNaN}) rows.push_back({x, kInf, kInf, kInf});
  checkRows("sqrt", vekvm::cplxSqrt_64fc, rows);
}

TEST(CplxPow, SpecialValues) {
  struct P {
    double ar, ai, br, bi, re, im;
  };
  // The power with w = b ln a formed in double (the 32fc loops).
  const P rows[] = {
      {0, 0, 0, 0, kNaN, kNaN},
      {0, 0, 1, 0, 0.0, 0.0},
      {0, 0, -1, 0, kInf, kNaN},
      {2, 0, 1024, 0, 1.7976931348622732e308, 0.0},  // 1024*ln 2 rounded to double stays finite
      {10, 0, 2, 0, 100.00000000000004, 0.0},
      {0, 1, 0, 1, 0.20787957635076193, 0.0},  // i^i
      {1, 0, kNaN, 0, kNaN, kNaN},
      {1, 0, 0, 0, 1.0, 0.0},
      {kNaN, 0, 0, 0, kNaN, kNaN},
  };
  for (const P& p : rows) {
    vek64fc g = callPowD(p.ar, p.ai, p.br, p.bi);
    EXPECT_TRUE(same(g.re, p.re) && same(g.im, p.im))
        << show({p.ar, p.ai}) << "^" << show({p.br, p.bi}) << " = " << show(g) << ", want "
        << show({p.re, p.im});
  }
  // The 64fc power, w beyond double precision: the same special values, exact and overflowing
  // results where the double w was off, and i^i = e^(-pi/2) correctly rounded.
  const P rows64[] = {
      {0, 0, 0, 0, kNaN, kNaN},
      {0, 0, 1, 0, 0.0, 0.0},
      {0, 0, -1, 0, kInf, kNaN},
      {2, 0, 1024, 0, kInf, 0.0},
      {2, 0, 1023, 0, 0x1p1023, 0.0},
      {10, 0, 2, 0, 100.0, 0.0},
      {0, 1, 0, 1, 0.2078795763507619, 0.0},  // i^i
      {1, 0, kNaN, 0, kNaN, kNaN},
      {1, 0, 0, 0, 1.0, 0.0},
      {kNaN, 0, 0, 0, kNaN, kNaN},
      {3, 4, 2, 0, -7.0, 24.0},
      {0.5, 0, -1074, 0, kInf, -0.0},  // -1074*(+0) + (+0)*(-ln 2)
      // The largest parts: the 32-bit head of their split rounds up to 2^1024 (beyond a double).
      {0x1.fffffffffffffp1023, -0x1.fffffffffffffp1023, 1, 0, 0x1.fffffffffffffp1023, -0x1.fffffffffffffp1023},
  };
  for (const P& p : rows64) {
    vek64fc g = callPow(p.ar, p.ai, p.br, p.bi);
    EXPECT_TRUE(same(g.re, p.re) && same(g.im, p.im))
        << show({p.ar, p.ai}) << "^" << show({p.br, p.bi}) << " = " << show(g) << ", want "
        << show({p.re, p.im});
  }
  // (-2)^3: the angle 3 pi, carried to about 2^-95, leaves an imaginary part far below an ulp
  // of 8 (the double w left 2.9e-15, 1.6 ulp).
  vek64fc g = callPow(-2, 0, 3, 0);
  EXPECT_EQ(g.re, -8.0);
  EXPECT_LT(std::fabs(g.im), 1e-25);
}

TEST(CplxRoutines, DocumentedValues) {
  // 0.5*log1p of the exact (M^2 - 1) + m^2 where the plain modulus would give 0 or noise.
  EXPECT_EQ(call(vekvm::cplxLn_64fc, 0.6, 0.8).re, 2.2204460492503132e-17);
  vek64fc l = call(vekvm::cplxLn_64fc, 1.0, 1e-10);
  EXPECT_EQ(l.re, 5.0000000000000005e-21);
  EXPECT_EQ(l.im, 1e-10);
  // (1 - 2^-53)^2 + 2^-52 = 1 + 2^-106: the real part is 2^-107.
  EXPECT_EQ(call(vekvm::cplxLn_64fc, 1.0 - 0x1p-53, 0x1p-26).re, 0x1p-107);
  vek64fc g = call(vekvm::cplxLog10_64fc, 1e-320, 0.0);
  EXPECT_NEAR(g.re, -320.000004834948, 1e-12);
  EXPECT_TRUE(vt::sameBits(g.im, 0.0));
  vek64fc s = call(vekvm::cplxSqrt_64fc, 1e308, 1e308);
  EXPECT_NEAR(s.re, 1.09868411346781e154, 1e140);
  EXPECT_EQ(s.im, 4.5508986056222734e153);
}

// ---- accuracy against MPC ------------------------------------------------------------------

struct Mpc {
  mpc_t v;
  Mpc() { mpc_init2(v, 160); }
  ~Mpc() { mpc_clear(v); }
};

using MpcUnary = int (*)(mpc_ptr, mpc_srcptr, mpc_rnd_t);

int sweepSize() {
  const char* e = std::getenv("VEKVM_CPLX_SWEEP");
  return e ? std::atoi(e) : vt::scaled(20000);
}

// Random doubles with exponents uniform in [lo, hi] and random signs.
double randomDouble(std::mt19937_64& r, int lo, int hi) {
  int e = lo + int(r() % uint64_t(hi - lo + 1));
  double m = 1.0 + double(r() >> 12) * 0x1p-52;
  double v = std::ldexp(m, e);
  return (r() & 1) ? -v : v;
}

struct Worst {
  double err = 0;
  vek64fc at{0, 0};
  vek64fc got{0, 0};
  void take(double e, vek64fc z, vek64fc g) {
    if (e > err) err = e, at = z, got = g;
  }
};

Worst measure(Routine f, MpcUnary ref, const std::vector<vek64fc>& args) {
  Worst w;
  Mpc z, r;
  for (vek64fc a : args) {
    mpc_set_d_d(z.v, a.re, a.im, MPC_RNDNN);
    ref(r.v, z.v, MPC_RNDNN);
    w.take(vt::ulpError(call(f, a.re, a.im), r.v), a, call(f, a.re, a.im));
  }
  return w;
}

void report(const char* name, const Worst& w, size_t n) {
  std::printf("  %-10s max %.3f ulp over %zu arguments, at %s -> %s\n", name, w.err, n,
              show(w.at).c_str(), show(w.got).c_str());
}

// Points near the unit circle (cos t, sin t) and with an exactly representable tiny excess,
// where the modulus cancels in ln|z|.
void nearUnitCircle(std::mt19937_64& r, int n, std::vector<vek64fc>& out) {
  for (int i = 0; i < n; ++i) {
    double t = std::ldexp(double(r() >> 11), -53) * 6.283185307179586;
    out.push_back({std::cos(t), std::sin(t)});
    double x = 1.0 - std::ldexp(double(1 + r() % 1024), -53);  // x^2 = 1 - 2k 2^-53 + ...
    out.push_back({x, std::sqrt(1.0 - x * x) * (1.0 + std::ldexp(double(int(r() % 64) - 32), -52))});
  }
}

TEST(CplxAccuracy, Exp) {
  std::mt19937_64 r(101);
  std::vector<vek64fc> args;
  const int n = sweepSize();
  for (int i = 0; i < n; ++i) {
    double u = double(r() >> 11) * 0x1p-53;  // uniform in [0, 1)
    double x = u * 1500 - 750;                // the whole finite range of e^x, and beyond it
    if (i % 5 == 0) x = 709.6 + u * 0.3;      // the overflow edge
    if (i % 5 == 1) x = -745.2 + u * 38;      // subnormal results
    if (i % 5 == 2) x = randomDouble(r, -70, 5);
    double y = (i % 3 == 0) ? randomDouble(r, -1074, 1023) : (double(r() >> 11) * 0x1p-53 - 0.5) * 64;
    args.push_back({x, y});
  }
  // Angles next to multiples of pi/2, where a part cancels.
  for (int k = -40; k <= 40; ++k) {
    double y = k * kPi2;
    for (int j = 0; j < 4; ++j, y = std::nextafter(y, kInf)) args.push_back({0.5, y});
  }
  Worst w = measure(vekvm::cplxExp_64fc, mpc_exp, args);
  report("cplxExp", w, args.size());
  EXPECT_LE(w.err, 1.0);
}

TEST(CplxAccuracy, LnAndLog10) {
  std::mt19937_64 r(202);
  std::vector<vek64fc> args;
  const int n = sweepSize();
  for (int i = 0; i < n; ++i) {
    switch (i % 4) {
      case 0: args.push_back({randomDouble(r, -1074, 1023), randomDouble(r, -1074, 1023)}); break;
      case 1: args.push_back({randomDouble(r, -4, 4), randomDouble(r, -4, 4)}); break;
      case 2: args.push_back({randomDouble(r, -1, 0), randomDouble(r, -60, -1)}); break;  // near 1, -1
      default: args.push_back({randomDouble(r, -60, -1), randomDouble(r, -1, 0)}); break;
    }
  }
  nearUnitCircle(r, n / 4, args);
  Worst wl = measure(vekvm::cplxLn_64fc, mpc_log, args);
  report("cplxLn", wl, args.size());
  EXPECT_LE(wl.err, 1.0);
  Worst wg = measure(vekvm::cplxLog10_64fc, mpc_log10, args);
  report("cplxLog10", wg, args.size());
  EXPECT_LE(wg.err, 1.0);
}

TEST(CplxAccuracy, Sqrt) {
  std::mt19937_64 r(303);
  std::vector<vek64fc> args;
  const int n = sweepSize();
  for (int i = 0; i < n; ++i) {
    if (i % 2) {
      args.push_back({randomDouble(r, -1074, 1023), randomDouble(r, -1074, 1023)});
    } else {  // one part far below the other: the small part of the root comes from a quotient
      int e = int(r() % 2000) - 1000;
      args.push_back({randomDouble(r, e, e + 2), randomDouble(r, e - 80, e - 20)});
    }
  }
  Worst w = measure(vekvm::cplxSqrt_64fc, mpc_sqrt, args);
  report("cplxSqrt", w, args.size());
  EXPECT_LE(w.err, 1.0);
}

// The power of the 32fc loops follows its scheme: L = ln a rounded to double, w = b*L in double
// arithmetic, then e^w. The composition is held to the exponential's accuracy at the w that the scheme forms.
// Against the exact a^b the double w costs about |b|*|L| ulps of the result (and without bound
// in a part that is small beside the modulus, where sin or cos of Im w cancels): the test holds
// the parts of at least 1/16 of the modulus to that model and reports the raw maximum.
TEST(CplxAccuracy, Pow) {
  std::mt19937_64 r(404);
  const int n = sweepSize() / 2;
  Worst scheme, exact, exactSmallW;
  double worstRatio = 0;
  Mpc a, b, ref;
  for (int i = 0; i < n; ++i) {
    double ar = randomDouble(r, -8, 8), ai = randomDouble(r, -8, 8);
    double br = randomDouble(r, -6, 3), bi = randomDouble(r, -6, 3);
    vek64fc g = callPowD(ar, ai, br, bi);
    vek64fc L = call(vekvm::cplxLn_64fc, ar, ai);
    double w0 = br * L.re - bi * L.im, w1 = br * L.im + bi * L.re;  // no contraction here
    mpc_set_d_d(a.v, w0, w1, MPC_RNDNN);
    mpc_exp(ref.v, a.v, MPC_RNDNN);
    scheme.take(vt::ulpError(g, ref.v), {ar, ai}, g);
    mpc_set_d_d(a.v, ar, ai, MPC_RNDNN);
    mpc_set_d_d(b.v, br, bi, MPC_RNDNN);
    mpc_pow(ref.v, a.v, b.v, MPC_RNDNN);
    double e = vt::ulpError(g, ref.v);
    exact.take(e, {ar, ai}, g);
    double mod = std::hypot(g.re, g.im);
    if (std::fabs(g.re) >= mod / 16 && std::fabs(g.im) >= mod / 16 && std::isfinite(mod) &&
        mod > 1e-300) {
      double size = (std::fabs(br) + std::fabs(bi)) * (std::fabs(L.re) + std::fabs(L.im));
      worstRatio = std::fmax(worstRatio, e / (1 + size));
      if (std::fabs(w0) + std::fabs(w1) < 1) exactSmallW.take(e, {ar, ai}, g);
    }
  }
  report("pow/e^w", scheme, n);
  report("pow/exact", exact, n);
  report("pow/|w|<1", exactSmallW, n);
  std::printf("  pow: parts >= |result|/16 within %.3f*(1 + |b||L|) ulp\n", worstRatio);
  EXPECT_LE(scheme.err, 1.0);
  // The model's worst case is about 2*(1 + 16)*(1 + |b||L|) ulp; measured 12.4.
  EXPECT_LE(worstRatio, 34.0);
}

}  // namespace
