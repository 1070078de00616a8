// The scalar complex inverse circular and inverse hyperbolic routines and their element loops:
// special values (signed zeros, infinities in every position, NaN parts, both sides of every
// branch cut), the documented values, the accuracy against MPC componentwise in ulps of the
// double (routines called directly) and of the float (through the exported 32fc functions), and
// the loops' status and floating-point state rules.
//
// A wider sweep: VEKVM_CPLX_SWEEP=<arguments per routine> (default 2000).
#include <gtest/gtest.h>
#include <mpc.h>
#include <mpfr.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "complex/cplx_invtrig.h"
#include "complex/element_loop.h"
#include "platform/fpenv.h"
#include "vekvm_test.h"

namespace {

using Routine = double* (*)(double*, const double*);
using MpcUnary = int (*)(mpc_ptr, mpc_srcptr, mpc_rnd_t);
constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.141592653589793, kPi2 = 1.5707963267948966, kPi4 = 0.7853981633974483,
                 k3Pi4 = 2.356194490192345;
constexpr double kAcosh2 = 1.3169578969248168, kAsinh2 = 1.4436354751788103,
                 kAtanhHalf = 0.5493061443340549;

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
};

// Each row as listed, its conjugate (f(conj z) = conj f(z); not for a NaN y) and, for the odd
// routines, its negation (f(-z) = -f(z); not for a NaN x, whose zero or infinite partner keeps
// its sign).
void checkRows(const char* name, Routine f, bool odd, const std::vector<Row>& rows) {
  auto check = [&](double x, double y, double re, double im) {
    vek64fc g = call(f, x, y);
    EXPECT_TRUE(same(g.re, re) && same(g.im, im))
        << name << show({x, y}) << " = " << show(g) << ", want " << show({re, im});
  };
  for (const Row& r : rows) {
    check(r.x, r.y, r.re, r.im);
    if (!std::isnan(r.y)) check(r.x, -r.y, r.re, -r.im);
    if (odd && !std::isnan(r.x)) {
      check(-r.x, -r.y, -r.re, -r.im);
      if (!std::isnan(r.y)) check(-r.x, r.y, -r.re, r.im);
    }
  }
}

TEST(CplxAcos, SpecialValues) {
  std::vector<Row> rows = {
      {0.0, 0.0, kPi2, -0.0},     {-0.0, 0.0, kPi2, -0.0},   {0.0, kNaN, kPi2, kNaN},
      {-0.0, -kNaN, kPi2, kNaN},  {1.0, 0.0, 0.0, -0.0},     {-1.0, 0.0, kPi, -0.0},
      {2.5, kNaN, kNaN, kNaN},    {-0.5, kNaN, kNaN, kNaN},  {-kInf, kInf, k3Pi4, -kInf},
      {kInf, kInf, kPi4, -kInf},  {kInf, kNaN, kNaN, kInf},  {-kInf, -kNaN, kNaN, kInf},
      {kNaN, kInf, kNaN, -kInf},  {kNaN, kNaN, kNaN, kNaN},
      // on the real axis: inside [-1, 1] and on both sides of the cuts beyond it
      {0.5, 0.0, 1.0471975511965979, -0.0}, {2.0, 0.0, 0.0, -kAcosh2}, {-2.0, 0.0, kPi, -kAcosh2},
      // the imaginary axis: pi/2 - i asinh(y)
      {0.0, 2.0, kPi2, -kAsinh2},  {-0.0, 2.0, kPi2, -kAsinh2}};
  for (double x : {0.0, -0.0, 2.5, -2.5, 1e-310}) rows.push_back({x, kInf, kPi2, -kInf});
  for (double y : {0.0, 2.5}) {
    rows.push_back({-kInf, y, kPi, -kInf});
    rows.push_back({kInf, y, 0.0, -kInf});
    rows.push_back({kNaN, y, kNaN, kNaN});
  }
  checkRows("acos", vekvm::cplxAcos_64fc, false, rows);
}

TEST(CplxAcosh, SpecialValues) {
  std::vector<Row> rows = {
      {0.0, 0.0, 0.0, kPi2},      {-0.0, 0.0, 0.0, kPi2},    {0.0, kNaN, kNaN, kNaN},
      {1.0, 0.0, 0.0, 0.0},       {-1.0, 0.0, 0.0, kPi},     {2.5, kNaN, kNaN, kNaN},
      {-kInf, kInf, kInf, k3Pi4}, {kInf, kInf, kInf, kPi4},  {kInf, kNaN, kInf, kNaN},
      {-kInf, kNaN, kInf, kNaN},  {kNaN, kInf, kInf, kNaN},  {kNaN, kNaN, kNaN, kNaN},
      {0.5, 0.0, 0.0, 1.0471975511965979}, {-0.5, 0.0, 0.0, 2.0943951023931957},
      {2.0, 0.0, kAcosh2, 0.0},   {-2.0, 0.0, kAcosh2, kPi},
      {0.0, 2.0, kAsinh2, kPi2},  {-0.0, 2.0, kAsinh2, kPi2}};
  for (double x : {0.0, -0.0, 2.5, -2.5}) rows.push_back({x, kInf, kInf, kPi2});
  for (double y : {0.0, 2.5}) {
    rows.push_back({-kInf, y, kInf, kPi});
    rows.push_back({kInf, y, kInf, 0.0});
    rows.push_back({kNaN, y, kNaN, kNaN});
  }
  checkRows("acosh", vekvm::cplxAcosh_64fc, false, rows);
}

TEST(CplxAsinh, SpecialValues) {
  std::vector<Row> rows = {
      {0.0, 0.0, 0.0, 0.0},      {kInf, kInf, kInf, kPi4}, {kInf, kNaN, kInf, kNaN},
      {kNaN, 0.0, kNaN, 0.0},    {kNaN, 2.5, kNaN, kNaN},  {kNaN, kInf, kInf, kNaN},
      {kNaN, kNaN, kNaN, kNaN},
      // the imaginary axis inside (-i, i), and the cuts beyond +-i on both sides
      {0.0, 0.5, 0.0, 0.5235987755982989}, {0.0, 2.0, kAcosh2, kPi2}, {2.0, 0.0, kAsinh2, 0.0}};
  for (double x : {0.0, 2.5}) {
    rows.push_back({x, kInf, kInf, kPi2});
    rows.push_back({x, kNaN, kNaN, kNaN});
  }
  for (double y : {0.0, 2.5}) rows.push_back({kInf, y, kInf, 0.0});
  checkRows("asinh", vekvm::cplxAsinh_64fc, true, rows);
}

TEST(CplxAtanh, SpecialValues) {
  std::vector<Row> rows = {
      {0.0, 0.0, 0.0, 0.0},     {0.0, kNaN, 0.0, kNaN},   {1.0, 0.0, kInf, 0.0},
      {kInf, kInf, 0.0, kPi2},  {kInf, kNaN, 0.0, kNaN},  {kNaN, kInf, 0.0, kPi2},
      {kNaN, -kInf, 0.0, -kPi2}, {kNaN, kNaN, kNaN, kNaN},
      // the real axis inside (-1, 1), and the cuts beyond +-1 on both sides
      {0.5, 0.0, kAtanhHalf, 0.0}, {2.0, 0.0, kAtanhHalf, kPi2},
      // atanh(+-0 + iy) = +-0 + i atan(y)
      {0.0, 1.0, 0.0, kPi4}, {0.0, 1e300, 0.0, kPi2}};
  for (double x : {0.0, 0.5, 2.5}) rows.push_back({x, kInf, 0.0, kPi2});
  for (double x : {0.5, 2.5}) rows.push_back({x, kNaN, kNaN, kNaN});
  for (double y : {0.0, 2.5}) {
    rows.push_back({kInf, y, 0.0, kPi2});
    rows.push_back({kNaN, y, kNaN, kNaN});
  }
  checkRows("atanh", vekvm::cplxAtanh_64fc, true, rows);
}

// asin and atan are the rotations of asinh and atanh; these are their own corner cases.
TEST(CplxAsinAtan, SpecialValues) {
  checkRows("asin", vekvm::cplxAsin_64fc, true,
            {{0.0, 0.0, 0.0, 0.0},
             {kInf, 0.0, kPi2, kInf},
             {kInf, 2.5, kPi2, kInf},
             {kInf, kInf, kPi4, kInf},
             {2.5, kInf, 0.0, kInf},
             {2.0, 0.0, kPi2, kAcosh2},  // the cut beyond 1: the sign of y decides
             {0.0, 2.0, 0.0, kAsinh2}});
  checkRows("atan", vekvm::cplxAtan_64fc, true,
            {{0.0, 0.0, 0.0, 0.0},
             {0.0, 1.0, 0.0, kInf},  // the pole at i
             {kInf, 2.5, kPi2, 0.0},
             {kInf, 0.0, kPi2, 0.0},
             {kInf, kInf, kPi2, 0.0},
             {2.5, kInf, kPi2, 0.0},
             {0.0, 2.0, kPi2, kAtanhHalf},  // the cut beyond i: the sign of x decides
             {2.0, 0.0, 1.1071487177940904, 0.0}});
  // NaN parts: the sign of a NaN is never taken as the sign of a result.
  for (double s : {1.0, -1.0}) {
    vek64fc a = call(vekvm::cplxAsin_64fc, kNaN, s * kInf);
    EXPECT_TRUE(std::isnan(a.re) && vt::sameBits(a.im, s * kInf)) << show(a);
    vek64fc t = call(vekvm::cplxAtan_64fc, s * kInf, kNaN);
    EXPECT_TRUE(vt::sameBits(t.re, s * kPi2) && vt::sameBits(t.im, -0.0)) << show(t);
    t = call(vekvm::cplxAtan_64fc, s * kInf, -kNaN);
    EXPECT_TRUE(vt::sameBits(t.re, s * kPi2) && vt::sameBits(t.im, -0.0)) << show(t);
  }
}

TEST(CplxInvTrig, DocumentedValues) {
  vek64fc a = call(vekvm::cplxAcos_64fc, 0.5, 0.3);
  EXPECT_EQ(a.re, 1.0777570862092782);
  EXPECT_EQ(a.im, -0.33429981777493784);
  vek64fc t = call(vekvm::cplxAtanh_64fc, -1.7, 2.2);
  EXPECT_EQ(t.re, -0.20558262119455137);
  EXPECT_EQ(t.im, 1.2812792097265222);
  t = call(vekvm::cplxAtanh_64fc, 1e300, 1e-300);
  EXPECT_EQ(t.re, 1e-300);
  EXPECT_EQ(t.im, kPi2);
  // out may be the argument's own storage
  double io[2] = {0.5, 0.3};
  {
    X87State st;
    vekvm::cplxAsin_64fc(io, io);
  }
  vek64fc s = call(vekvm::cplxAsin_64fc, 0.5, 0.3);
  EXPECT_TRUE(vt::sameBits(io[0], s.re) && vt::sameBits(io[1], s.im));
}

// MXCSR: a subnormal result part raises underflow; a constant angle (pi/2 ...) raises inexact.
TEST(CplxInvTrig, MxcsrFlags) {
  vt::FpStateScope fp;
  vt::setMxcsr(vt::kMxcsrDefault);
  vek64fc g = call(vekvm::cplxAcos_64fc, 1e-310, 1e-310);
  EXPECT_EQ(g.re, kPi2);
  EXPECT_EQ(g.im, -1e-310);
  EXPECT_TRUE(vt::getMxcsr() & 0x10);  // underflow
  vt::setMxcsr(vt::kMxcsrDefault);
  g = call(vekvm::cplxAcosh_64fc, 0.0, 0.0);
  EXPECT_EQ(g.im, kPi2);
  EXPECT_EQ(vt::getMxcsr() & 0x3f, 0x20u);  // inexact only
}

// ---- accuracy against MPC ------------------------------------------------------------------

struct Mpc {
  mpc_t v;
  Mpc() { mpc_init2(v, 160); }
  ~Mpc() { mpc_clear(v); }
};

int sweepSize() {
  const char* e = std::getenv("VEKVM_CPLX_SWEEP");
  return e ? std::atoi(e) : vt::scaled(2000);
}

// Random doubles with exponents uniform in [lo, hi] and random signs.
double randomDouble(std::mt19937_64& r, int lo, int hi) {
  int e = lo + int(r() % uint64_t(hi - lo + 1));
  double m = 1.0 + double(r() >> 12) * 0x1p-52;
  double v = std::ldexp(m, e);
  return (r() & 1) ? -v : v;
}
double sign(std::mt19937_64& r) { return (r() & 1) ? -1.0 : 1.0; }

// Arguments: all magnitudes; the unit square; points next to the branch points +-1 and +-i
// (offsets of any size, down to subnormal); huge against tiny parts; the unit circle, where
// 1 - |z|^2 cancels (atanh); and both sides of the axes, cuts included (signed zeros).
std::vector<vek64fc> hardArguments(uint64_t seed, int n) {
  std::mt19937_64 r(seed);
  std::vector<vek64fc> v;
  for (int i = 0; i < n; ++i) {
    double s1 = sign(r), s2 = sign(r);
    switch (i % 8) {
      case 0: v.push_back({randomDouble(r, -1074, 1023), randomDouble(r, -1074, 1023)}); break;
      case 1: v.push_back({randomDouble(r, -3, 2), randomDouble(r, -3, 2)}); break;
      case 2: v.push_back({s1 * (1.0 + randomDouble(r, -60, -1)), randomDouble(r, -1074, -1)}); break;
      case 3: v.push_back({randomDouble(r, -1074, -1), s1 * (1.0 + randomDouble(r, -60, -1))}); break;
      case 4: v.push_back({s1 * (1.0 + randomDouble(r, -60, -20)), randomDouble(r, -60, -20)}); break;
      case 5: {
        int e = int(r() % 2000) - 1000;
        double big = randomDouble(r, e, e + 2), small = randomDouble(r, e - 400, e - 20);
        v.push_back((r() & 1) ? vek64fc{big, small} : vek64fc{small, big});
        break;
      }
      case 6: {
        double t = double(r() >> 11) * 0x1p-53 * 6.283185307179586;
        double k = 1.0 + std::ldexp(double(int(r() % 64) - 32), -52);
        v.push_back({std::cos(t) * k, std::sin(t)});
        break;
      }
      default: {
        double a = randomDouble(r, -30, 30);
        v.push_back((r() & 1) ? vek64fc{a, s2 * 0.0} : vek64fc{s2 * 0.0, a});
        break;
      }
    }
  }
  for (double a : {1.0, -1.0})
    for (double d : {0x1p-52, 0x1p-30, 1e-300, 5e-324}) {
      v.push_back({a, d});
      v.push_back({a + a * d, d});
      v.push_back({d, a});
      v.push_back({d, a - a * 0x1p-53});
    }
  for (double x : {0.6, -0.6, 0.8, -0.8}) v.push_back({x, std::sqrt(1.0 - x * x)});  // |z| ~ 1
  return v;
}

struct Worst {
  double err = 0;
  vek64fc at{0, 0}, got{0, 0};
  void take(double e, vek64fc z, vek64fc g) {
    if (e > err) err = e, at = z, got = g;
  }
};

void report(const char* name, const Worst& w, size_t n) {
  std::printf("  %-12s max %.4f ulp over %zu arguments, at %s -> %s\n", name, w.err, n,
              show(w.at).c_str(), show(w.got).c_str());
}

struct Case {
  const char* name;
  Routine f;
  MpcUnary ref;
  const char* export32;
  const char* export64;
};
const Case kCases[] = {{"cplxAcos", vekvm::cplxAcos_64fc, mpc_acos, "veksAcos_32fc_A24",
                        "veksAcos_64fc_A53"},
                       {"cplxAcosh", vekvm::cplxAcosh_64fc, mpc_acosh, "veksAcosh_32fc_A24",
                        "veksAcosh_64fc_A53"},
                       {"cplxAsin", vekvm::cplxAsin_64fc, mpc_asin, "veksAsin_32fc_A24",
                        "veksAsin_64fc_A53"},
                       {"cplxAsinh", vekvm::cplxAsinh_64fc, mpc_asinh, "veksAsinh_32fc_A24",
                        "veksAsinh_64fc_A53"},
                       {"cplxAtan", vekvm::cplxAtan_64fc, mpc_atan, "veksAtan_32fc_A24",
                        "veksAtan_64fc_A53"},
                       {"cplxAtanh", vekvm::cplxAtanh_64fc, mpc_atanh, "veksAtanh_32fc_A24",
                        "veksAtanh_64fc_A53"}};

TEST(CplxInvTrigAccuracy, Double) {
  const std::vector<vek64fc> args = hardArguments(2103, sweepSize());
  Mpc z, ref;
  for (const Case& c : kCases) {
    Worst w;
    for (vek64fc a : args) {
      mpc_set_d_d(z.v, a.re, a.im, MPC_RNDNN);
      c.ref(ref.v, z.v, MPC_RNDNN);
      vek64fc g = call(c.f, a.re, a.im);
      w.take(vt::ulpError(g, ref.v), a, g);
    }
    report(c.name, w, args.size());
    EXPECT_LE(w.err, 1.0) << c.name;
  }
}

// Through the exported 32fc functions (all classes run the same loop): the double result narrowed
// once more stays within 1 ulp of the float.
TEST(CplxInvTrigAccuracy, SingleThroughLoops) {
  std::vector<vek32fc> in;
  for (vek64fc a : hardArguments(2104, sweepSize() / 2)) {
    float re = float(a.re), im = float(a.im);
    if (std::isfinite(re) && std::isfinite(im)) in.push_back({re, im});
  }
  std::vector<vek32fc> out(in.size());
  Mpc z, ref;
  for (const Case& c : kCases) {
    auto* f = vt::fn<vt::Unary32fc>(c.export32);
    ASSERT_NE(f, nullptr) << c.export32;
    ASSERT_EQ(f(in.data(), out.data(), int(in.size())), 0);
    Worst w;
    for (size_t i = 0; i < in.size(); ++i) {
      mpc_set_d_d(z.v, in[i].re, in[i].im, MPC_RNDNN);
      c.ref(ref.v, z.v, MPC_RNDNN);
      w.take(vt::ulpError(out[i], ref.v), {in[i].re, in[i].im}, {out[i].re, out[i].im});
    }
    report(c.export32, w, in.size());
    EXPECT_LE(w.err, 1.0) << c.export32;
  }
}

// The routines round in the x87 unit under the loop's own control word, so the 64fc results do
// not depend on the caller's MXCSR rounding mode; the 32fc results are narrowed in that mode and
// stay within 1 ulp of the exact value in each of them.
TEST(CplxInvTrigAccuracy, CallerRoundingModes) {
  const std::vector<vek64fc> args = hardArguments(2105, sweepSize() / 8);
  std::vector<vek32fc> in32;
  for (vek64fc a : args) {
    float re = float(a.re), im = float(a.im);
    if (std::isfinite(re) && std::isfinite(im)) in32.push_back({re, im});
  }
  vt::FpStateScope fp;
  Mpc z, ref;
  for (const Case& c : kCases) {
    const char* n64 = c.export64;
    auto* f64 = vt::fn<vt::Unary64fc>(n64);
    auto* f32 = vt::fn<vt::Unary32fc>(c.export32);
    ASSERT_TRUE(f64 && f32) << c.name;
    std::vector<vek64fc> nearest(args.size()), o64(args.size());
    std::vector<vek32fc> o32(in32.size());
    vt::setMxcsr(vt::kMxcsrDefault);
    f64(args.data(), nearest.data(), int(args.size()));
    for (const vt::RoundingMode& m : vt::kRoundingModes) {
      vt::setMxcsr(vt::kMxcsrDefault | m.rc);
      f64(args.data(), o64.data(), int(args.size()));
      f32(in32.data(), o32.data(), int(in32.size()));
      vt::setMxcsr(vt::kMxcsrDefault);
      for (size_t i = 0; i < args.size(); ++i)
        EXPECT_TRUE(same(o64[i].re, nearest[i].re) && same(o64[i].im, nearest[i].im))
            << n64 << " " << m.name << show(args[i]);
      Worst w;
      for (size_t i = 0; i < in32.size(); ++i) {
        mpc_set_d_d(z.v, in32[i].re, in32[i].im, MPC_RNDNN);
        c.ref(ref.v, z.v, MPC_RNDNN);
        w.take(vt::ulpError(o32[i], ref.v), {in32[i].re, in32[i].im}, {o32[i].re, o32[i].im});
      }
      EXPECT_LE(w.err, 1.0) << c.export32 << " " << m.name << " at " << show(w.at);
    }
  }
}

// ---- the loops ------------------------------------------------------------------------------

// Every part class, poles (atanh(+-1), atan(+-i)) and subnormal float results included: all
// twelve loops return 0, store what the routine gives, leave the caller's x87 control word and
// MXCSR masks, clear the x87 flags and keep only the inexact flag of MXCSR.
TEST(InvTrigLoops, StatusAndFloatingPointState) {
  const double parts[] = {0.0, -0.0, 1.0, -1.0, 0.5, -2.5, 1e-40, 3e38, kInf, -kInf, kNaN};
  std::vector<vek64fc> in64;
  for (double x : parts)
    for (double y : parts) in64.push_back({x, y});
  std::vector<vek32fc> in32;
  for (vek64fc a : in64) in32.push_back({float(a.re), float(a.im)});
  const char* names[] = {"Acos", "Acosh", "Asin", "Asinh", "Atan", "Atanh"};
  vt::FpStateScope fp;
  for (int k = 0; k < 6; ++k) {
    for (uint16_t cw : {uint16_t(0x037f), uint16_t(0x027f), uint16_t(0x0f7f)}) {
      std::string n64 = std::string("veks") + names[k] + "_64fc_A53";
      std::string n32 = std::string("veks") + names[k] + "_32fc_A21";
      auto* f64 = vt::fn<vt::Unary64fc>(n64.c_str());
      auto* f32 = vt::fn<vt::Unary32fc>(n32.c_str());
      ASSERT_TRUE(f64 && f32) << names[k];
      std::vector<vek64fc> o64(in64.size());
      std::vector<vek32fc> o32 = in32;  // in place
      vt::setMxcsr(vt::kMxcsrDefault);
      vt::setX87Control(cw);
      vt::raiseX87Invalid();
      EXPECT_EQ(f64(in64.data(), o64.data(), int(in64.size())), 0) << n64;
      EXPECT_EQ(f32(o32.data(), o32.data(), int(o32.size())), 0) << n32;
      EXPECT_EQ(vt::getX87Control(), cw);
      EXPECT_EQ(vt::getX87Status() & 0x3f, 0) << n32;
      EXPECT_EQ(vt::getMxcsr(), vt::kMxcsrDefault | 0x20) << n32;
      vt::setX87Control(0x037f);
      const Routine r = kCases[k].f;
      for (size_t i = 0; i < in64.size(); ++i) {
        vek64fc w = call(r, in64[i].re, in64[i].im);
        EXPECT_TRUE(same(o64[i].re, w.re) && same(o64[i].im, w.im)) << n64 << show(in64[i]);
        vek64fc w32 = call(r, double(in32[i].re), double(in32[i].im));
        EXPECT_TRUE(vt::sameBits(o32[i].re, float(w32.re)) || (std::isnan(o32[i].re) && std::isnan(w32.re)))
            << n32 << show(in64[i]);
        EXPECT_TRUE(vt::sameBits(o32[i].im, float(w32.im)) || (std::isnan(o32[i].im) && std::isnan(w32.im)))
            << n32 << show(in64[i]);
      }
    }
  }
}


// The ellipse routines' loops take two elements side by side where both have moderate parts;
// those pairs give the routine's results bit for bit. The cases reach the pairs' own forms where
// they leave them: parts of few bits (radicands whose roots' seed index or the logarithm's
// fields come from an exact double image, halfway between two seed nodes or on a power of two),
// and angles whose two parts' exponents lie 11 to 14 apart (the table step's border), for the
// arc cosine's order of the parts and the arc sine's.
TEST(InvTrigLoops, PairsEqualTheRoutine) {
  std::mt19937_64 rng(20261228);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<vek64fc> in;
  for (int i = 0; i < 400; ++i)
    in.push_back({double(int(rng() % 81) - 40) / 16, double(int(rng() % 81) - 40) / 16});
  for (double a : {0.75, 1.25, 2.0, 3.0, 10.0, 1e6}) {
    for (int e = -16; e <= -8; ++e) {
      for (int k = 0; k < 16; ++k) {
        const double m = 1.0 + (k < 4 ? std::ldexp(double(k), -50) : unit(rng));
        const double b = std::ldexp(m, e) * std::sqrt(a * a + 1);
        in.push_back({a, b});
        in.push_back({b, a});
      }
    }
  }
  for (int i = 0; i < 400; ++i) in.push_back({8 * unit(rng) - 4, 8 * unit(rng) - 4});
  for (vek64fc& z : in) z.re = (z.re == 0) ? 0.5 : z.re, z.im = (z.im == 0) ? -0.25 : z.im;
  const char* names[] = {"Acos", "Acosh", "Asin", "Asinh"};
  vt::FpStateScope fp;
  for (int k = 0; k < 4; ++k) {
    std::string n64 = std::string("veks") + names[k] + "_64fc_A53";
    auto* f64 = vt::fn<vt::Unary64fc>(n64.c_str());
    ASSERT_TRUE(f64) << names[k];
    std::vector<vek64fc> out(in.size());
    EXPECT_EQ(f64(in.data(), out.data(), int(in.size())), 0) << n64;
    for (size_t i = 0; i < in.size(); ++i) {
      const vek64fc w = call(kCases[k].f, in[i].re, in[i].im);
      EXPECT_TRUE(same(out[i].re, w.re) && same(out[i].im, w.im))
          << n64 << show(in[i]) << " = " << show(out[i]) << ", want " << show(w);
    }
  }
}

}  // namespace
