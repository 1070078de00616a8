// The scalar complex cosine, sine and tangent and their hyperbolic forms: special values in
// every quadrant (signed zeros, infinities, NaN parts, the default NaN of invalid cases), the
// rotation rules with their NaN signs, the documented values, the MXCSR signals, accuracy
// against MPC componentwise in ulps (64fc through the routines, 32fc through the exported
// loops), and the loops' overflow report.
//
// A wider sweep: VEKVM_CPLX_SWEEP=<arguments per routine> (default 6000; the 32fc sweeps use half
// of it).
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

#include "complex/cplx_trig.h"
#include "complex/element_loop.h"
#include "platform/fpenv.h"
#include "vekvm_test.h"

namespace {

using Routine = double* (*)(double*, const double*);
constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kDefaultNaN = vt::f64(0xfff8000000000000);
constexpr double kSub = 4.9406564584124654e-324;  // the smallest subnormal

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

std::string show(vek64fc v) {
  char b[96];
  std::snprintf(b, sizeof b, "(%.17g, %.17g)", v.re, v.im);
  return b;
}

// The wanted part: a NaN matches any NaN, except that kDefaultNaN asks for its exact bits
// (the result of an invalid operation).
bool same(double got, double want) {
  if (vt::sameBits(want, kDefaultNaN)) return vt::sameBits(got, kDefaultNaN);
  if (std::isnan(want)) return std::isnan(got);
  return vt::sameBits(got, want);
}

// A row for positive-signed x and y; the other quadrants follow from f(conj z) = conj f(z) and
// the parity (even: f(-z) = f(z); odd: f(-z) = -f(z)). The mirrored rows are skipped for a NaN
// part (cosh(NaN + i0) keeps the sign of y), and a default NaN stays the default NaN in every
// quadrant.
struct Row {
  double x, y, re, im;
};
double neg(double v) { return std::isnan(v) ? v : -v; }

void checkQuadrants(const char* name, Routine f, bool odd, const std::vector<Row>& rows) {
  for (const Row& r : rows) {
    struct Q {
      double x, y, re, im;
    } qs[4] = {{r.x, r.y, r.re, r.im},
               {r.x, -r.y, r.re, neg(r.im)},
               {-r.x, r.y, odd ? neg(r.re) : r.re, odd ? r.im : neg(r.im)},
               {-r.x, -r.y, odd ? neg(r.re) : r.re, odd ? neg(r.im) : r.im}};
    for (int k = 0; k < 4; ++k) {
      if ((std::isnan(r.y) && (k & 1)) || (std::isnan(r.x) && k >= 2)) continue;
      vek64fc g = call(f, qs[k].x, qs[k].y);
      EXPECT_TRUE(same(g.re, qs[k].re) && same(g.im, qs[k].im))
          << name << show({qs[k].x, qs[k].y}) << " = " << show(g) << ", want "
          << show({qs[k].re, qs[k].im});
    }
  }
}

TEST(CplxHyperbolic, CoshSpecialValues) {
  const double D = kDefaultNaN;
  checkQuadrants("cosh", vekvm::cplxCosh_64fc, false,
                 {{0.0, 0.0, 1.0, 0.0},
                  {0.0, kInf, D, 0.0},      // the zero carries the product of the signs
                  {0.0, kNaN, kNaN, -0.0},  // the zero has the sign opposite to x
                  {1.5, kInf, D, D},
                  {1.5, kNaN, kNaN, kNaN},
                  {3000.0, kInf, D, D},
                  {3000.0, kNaN, kNaN, kNaN},
                  {kInf, 0.0, kInf, 0.0},
                  {kInf, 0.5, kInf, kInf},
                  {kInf, 2.0, -kInf, kInf},  // cos 2 < 0 < sin 2
                  {kInf, 4.0, -kInf, -kInf},
                  {kInf, kSub, kInf, kInf},  // the subnormal angle itself as the sine
                  {kInf, kInf, kInf, D},
                  {kInf, kNaN, kInf, kNaN},
                  {kNaN, 0.0, kNaN, 0.0},
                  {kNaN, 0.5, kNaN, kNaN},
                  {kNaN, kInf, kNaN, kNaN},
                  {kNaN, kNaN, kNaN, kNaN},
                  {0.0, 1.0, std::cos(1.0), 0.0},
                  {0.0, kSub, 1.0, 0.0},
                  {2.5, 0.0, 6.132289479663686, 0.0},
                  {2048.0, 0.0, kInf, 0.0},  // a zero imaginary part never meets an infinity
                  {3000.0, 0.0, kInf, 0.0},
                  {2048.0, 0.5, kInf, kInf},
                  {1e300, kSub, kInf, kInf},
                  {710.0, 1e-5, 1.1169973830250057e308, 1.116997383062239e303}});
}

TEST(CplxHyperbolic, SinhSpecialValues) {
  const double D = kDefaultNaN;
  checkQuadrants("sinh", vekvm::cplxSinh_64fc, true,
                 {{0.0, 0.0, 0.0, 0.0},
                  {0.0, kInf, 0.0, D},
                  {0.0, kNaN, 0.0, kNaN},
                  {1.5, kInf, D, D},
                  {1.5, kNaN, kNaN, kNaN},
                  {3000.0, kInf, D, D},
                  {kInf, 0.0, kInf, 0.0},
                  {kInf, 0.5, kInf, kInf},
                  {kInf, 2.0, -kInf, kInf},
                  {kInf, kSub, kInf, kInf},
                  {kInf, kInf, kInf, D},
                  {kInf, kNaN, kInf, kNaN},
                  {kNaN, 0.0, kNaN, 0.0},
                  {kNaN, 0.5, kNaN, kNaN},
                  {kNaN, kInf, kNaN, kNaN},
                  {kNaN, kNaN, kNaN, kNaN},
                  {0.0, 2.0, -0.0, std::sin(2.0)},  // +0 times cos 2 < 0
                  {0.0, kSub, 0.0, kSub},
                  {3000.0, 0.0, kInf, 0.0},
                  {2048.0, 2.0, -kInf, kInf}});
}

TEST(CplxHyperbolic, TanhSpecialValues) {
  const double D = kDefaultNaN;
  checkQuadrants("tanh", vekvm::cplxTanh_64fc, true,
                 {{0.0, 0.0, 0.0, 0.0},
                  {0.0, kInf, D, D},
                  {1.5, kInf, D, D},
                  {0.0, kNaN, kNaN, kNaN},
                  {1.5, kNaN, kNaN, kNaN},
                  {600.0, kInf, D, D},  // beyond 2^9 too: x is finite
                  {600.0, kNaN, kNaN, kNaN},
                  {kInf, 0.0, 1.0, 0.0},
                  {kInf, 1.0, 1.0, 0.0},   // the sign of sin 2
                  {kInf, 2.0, 1.0, -0.0},  // sin 4 < 0
                  {kInf, kSub, 1.0, 0.0},
                  {kInf, kInf, 1.0, 0.0},
                  {kInf, kNaN, 1.0, 0.0},
                  {kNaN, 0.0, kNaN, 0.0},
                  {kNaN, 1.0, kNaN, kNaN},
                  {kNaN, kInf, kNaN, kNaN},
                  {kNaN, kNaN, kNaN, kNaN},
                  {0.0, 1.0, 0.0, std::tan(1.0)},
                  {600.0, 2.0, 1.0, -0.0},
                  {512.0, 1.0, 1.0, 0.0},
                  {1e300, kSub, 1.0, 0.0},
                  {20.0, 0.3, 1.0, 4.797602509132332e-18},
                  {0.5, 0.3, 0.49619706577350764, 0.23840508333812324}});
  // The positive zero beside a NaN imaginary part, for either sign of the NaN and of x.
  vek64fc g = call(vekvm::cplxTanh_64fc, -kInf, -kNaN);
  EXPECT_TRUE(vt::sameBits(g.re, -1.0) && vt::sameBits(g.im, 0.0)) << show(g);
}

// The rotations: cos z = cosh w, sin z = (v, -u) for (u, v) = sinh w, tan z = (v, -u) for
// (u, v) = tanh w, with w = (-Im z, Re z). Cos and Sin give every NaN that they negate a clear
// sign bit; Tan leaves NaNs as they are. Checked bit for bit over a grid of special parts.
TEST(CplxRotations, FollowTheHyperbolicRoutines) {
  const double parts[] = {0.0, -0.0, 1.5, -1.5, kInf, -kInf, kNaN, -kNaN, kSub, -2048.0, 700.0};
  auto negClear = [](double v) { return std::isnan(v) ? std::fabs(v) : -v; };
  auto negKeep = [](double v) { return std::isnan(v) ? v : -v; };
  auto eq = [](vek64fc a, vek64fc b) { return vt::sameBits(a.re, b.re) && vt::sameBits(a.im, b.im); };
  for (double x : parts) {
    for (double y : parts) {
      vek64fc c = call(vekvm::cplxCosh_64fc, negClear(y), x);
      vek64fc s = call(vekvm::cplxSinh_64fc, negClear(y), x);
      vek64fc t = call(vekvm::cplxTanh_64fc, negKeep(y), x);
      vek64fc wantSin{s.im, negClear(s.re)}, wantTan{t.im, negKeep(t.re)};
      vek64fc gc = call(vekvm::cplxCos_64fc, x, y), gs = call(vekvm::cplxSin_64fc, x, y),
              gt = call(vekvm::cplxTan_64fc, x, y);
      EXPECT_TRUE(eq(gc, c)) << "cos" << show({x, y}) << " = " << show(gc) << " vs " << show(c);
      EXPECT_TRUE(eq(gs, wantSin)) << "sin" << show({x, y}) << " = " << show(gs) << " vs " << show(wantSin);
      EXPECT_TRUE(eq(gt, wantTan)) << "tan" << show({x, y}) << " = " << show(gt) << " vs " << show(wantTan);
    }
  }
}

TEST(CplxRotations, DocumentedValues) {
  vek64fc g = call(vekvm::cplxCos_64fc, 0.0, 1000.0);
  EXPECT_TRUE(vt::sameBits(g.re, kInf) && vt::sameBits(g.im, -0.0)) << show(g);
  g = call(vekvm::cplxCos_64fc, kInf, 0.0);
  EXPECT_TRUE(vt::sameBits(g.re, kDefaultNaN) && vt::sameBits(g.im, -0.0)) << show(g);
  g = call(vekvm::cplxTan_64fc, 0.3, 600.0);
  EXPECT_TRUE(vt::sameBits(g.re, 0.0) && vt::sameBits(g.im, 1.0)) << show(g);
  g = call(vekvm::cplxCos_64fc, -1.7, 2.2);
  EXPECT_EQ(g.re, -0.5885498386252073);
  EXPECT_EQ(g.im, 4.419954354106196);
  g = call(vekvm::cplxSin_64fc, 0.0, -0.0);
  EXPECT_TRUE(vt::sameBits(g.re, 0.0) && vt::sameBits(g.im, -0.0)) << show(g);
}

// A part that rounds to a subnormal double raises underflow in MXCSR; the imaginary-axis path
// raises inexact; normal results raise no underflow.
TEST(CplxHyperbolic, MxcsrSignals) {
  vt::FpStateScope fp;
  struct Case {
    Routine f;
    double x, y;
    bool underflow;
  } cases[] = {{vekvm::cplxSinh_64fc, 1e-310, 0.5, true},   // sinh x cos y
               {vekvm::cplxSinh_64fc, 0.0, kSub, true},     // sin of a subnormal
               {vekvm::cplxTanh_64fc, 360.0, 1.0, true},    // 4 sin y cos y e^-720
               {vekvm::cplxCosh_64fc, 1.0, 0.5, false},
               {vekvm::cplxTanh_64fc, 400.0, 1.0, false}};  // rounds to zero
  for (const Case& c : cases) {
    vt::setMxcsr(vt::kMxcsrDefault);
    vek64fc g = call(c.f, c.x, c.y);
    bool sub = std::fpclassify(g.re) == FP_SUBNORMAL || std::fpclassify(g.im) == FP_SUBNORMAL;
    EXPECT_EQ(sub, c.underflow) << show({c.x, c.y}) << " -> " << show(g);
    EXPECT_EQ(bool(vt::getMxcsr() & 0x10), c.underflow) << show({c.x, c.y});
  }
  vt::setMxcsr(vt::kMxcsrDefault);
  call(vekvm::cplxCosh_64fc, 0.0, 1.0);
  EXPECT_EQ(vt::getMxcsr(), vt::kMxcsrDefault | 0x20);  // inexact only
  vt::setMxcsr(vt::kMxcsrDefault);
  call(vekvm::cplxTanh_64fc, 600.0, 2.0);
  EXPECT_EQ(vt::getMxcsr(), vt::kMxcsrDefault | 0x20);
}

// Under the caller's denormals-are-zero setting a subnormal 64fc part still counts by its bits:
// beside |x| >= 2^11 it is the sine itself, and the infinite factor times it stays an infinity
// (a product in MXCSR arithmetic would read it as zero and give Inf*0 = NaN).
TEST(CplxHyperbolic, SubnormalAngleBesideHugeXUnderDaz) {
  vt::FpStateScope fp;
  vt::setMxcsr(vt::kMxcsrDefault | 0x0040);  // DAZ
  struct Case {
    Routine f;
    double x, y;
    vek64fc want;
  } cases[] = {{vekvm::cplxCosh_64fc, 2048.0, kSub, {kInf, kInf}},
               {vekvm::cplxCosh_64fc, -kInf, -kSub, {kInf, kInf}},
               {vekvm::cplxSinh_64fc, -3000.0, kSub, {-kInf, kInf}},
               {vekvm::cplxCos_64fc, -kSub, 1e300, {kInf, kInf}},
               {vekvm::cplxSin_64fc, kSub, -2048.0, {kInf, -kInf}}};
  for (const Case& c : cases) {
    vek64fc g = call(c.f, c.x, c.y);
    EXPECT_TRUE(vt::sameBits(g.re, c.want.re) && vt::sameBits(g.im, c.want.im))
        << show({c.x, c.y}) << " -> " << show(g);
  }
  EXPECT_EQ(vt::getMxcsr() & 0x01, 0u);  // no invalid
}

// ---- accuracy against MPC ------------------------------------------------------------------

struct Mpc {
  mpc_t v;
  Mpc() { mpc_init2(v, 192); }
  ~Mpc() { mpc_clear(v); }
};
using MpcUnary = int (*)(mpc_ptr, mpc_srcptr, mpc_rnd_t);

int sweepSize() {
  const char* e = std::getenv("VEKVM_CPLX_SWEEP");
  return e ? std::atoi(e) : vt::scaled(6000);
}

// Random doubles with exponents uniform in [lo, hi] and random signs.
double randomDouble(std::mt19937_64& r, int lo, int hi) {
  int e = lo + int(r() % uint64_t(hi - lo + 1));
  double m = 1.0 + double(r() >> 12) * 0x1p-52;
  double v = std::ldexp(m, e);
  return (r() & 1) ? -v : v;
}
double uniform(std::mt19937_64& r, double lo, double hi) {
  return lo + (hi - lo) * (double(r() >> 11) * 0x1p-53);
}
// A double next to k*pi/2 for a random k below 2^20 (or a huge one): sin or cos nearly cancels.
double nearHalfPiMultiple(std::mt19937_64& r) {
  double k = double(r() % (1u << 20));
  if (r() % 8 == 0) k = std::ldexp(double(r() >> 40), int(r() % 40));
  double y = k * 1.5707963267948966;
  for (int j = int(r() % 5) - 2; j != 0; j += j > 0 ? -1 : 1) y = std::nextafter(y, j > 0 ? kInf : -kInf);
  return (r() & 1) ? -y : y;
}

// Arguments (x, y) for the hyperbolic functions, x = Re z: random and hard regions.
std::vector<vek64fc> hyperbolicArgs(uint64_t seed, bool tanh) {
  std::mt19937_64 r(seed);
  std::vector<vek64fc> a;
  const int n = sweepSize();
  for (int i = 0; i < n; ++i) {
    double x, y;
    switch (i % 7) {
      case 0: x = uniform(r, -30, 30), y = uniform(r, -10, 10); break;
      case 1:  // up to and past the overflow of cosh and sinh, huge and tiny angles
        x = tanh ? uniform(r, -600, 600) : uniform(r, -2100, 2100);
        y = randomDouble(r, -1074, 1023);
        break;
      case 2:  // cosh x just past the double range, times a small cos or sin
        x = tanh ? uniform(r, 340, 380) : uniform(r, 709, 712);
        y = (r() & 1) ? randomDouble(r, -60, 1) : nearHalfPiMultiple(r);
        break;
      case 3: x = randomDouble(r, -1074, -20), y = uniform(r, -10, 10); break;  // tiny x
      case 4: x = randomDouble(r, -60, 3), y = randomDouble(r, -1074, 1023); break;
      case 5: x = randomDouble(r, -70, 4), y = nearHalfPiMultiple(r); break;  // near the poles
      default: x = randomDouble(r, -1074, 10), y = randomDouble(r, -1074, -20); break;  // tiny y
    }
    a.push_back({x, y});
  }
  return a;
}

struct Worst {
  double err = 0;
  vek64fc at{0, 0}, got{0, 0};
  void take(double e, vek64fc z, vek64fc g) {
    if (e > err || std::isnan(e)) err = e, at = z, got = g;
  }
};

Worst measure64(Routine f, MpcUnary ref, const std::vector<vek64fc>& args, bool swap) {
  Worst w;
  Mpc z, r;
  for (vek64fc a : args) {
    if (swap) a = {a.im, a.re};
    mpc_set_d_d(z.v, a.re, a.im, MPC_RNDNN);
    ref(r.v, z.v, MPC_RNDNN);
    vek64fc g = call(f, a.re, a.im);
    w.take(vt::ulpError(g, r.v), a, g);
  }
  return w;
}

void report(const char* name, const Worst& w, size_t n) {
  std::printf("  %-12s max %.3f ulp over %zu arguments, at %s -> %s\n", name, w.err, n,
              show(w.at).c_str(), show(w.got).c_str());
}

struct Case64 {
  const char* name;
  Routine f;
  MpcUnary ref;
  bool tanh, swap;  // tanh-shaped argument set; swap parts (the circular functions)
};
const Case64 kCases64[] = {
    {"cplxCosh", vekvm::cplxCosh_64fc, mpc_cosh, false, false},
    {"cplxSinh", vekvm::cplxSinh_64fc, mpc_sinh, false, false},
    {"cplxTanh", vekvm::cplxTanh_64fc, mpc_tanh, true, false},
    {"cplxCos", vekvm::cplxCos_64fc, mpc_cos, false, true},
    {"cplxSin", vekvm::cplxSin_64fc, mpc_sin, false, true},
    {"cplxTan", vekvm::cplxTan_64fc, mpc_tan, true, true},
};

TEST(CplxTrigAccuracy, DoubleAgainstMpc) {
  for (const Case64& c : kCases64) {
    std::vector<vek64fc> args = hyperbolicArgs(0x7219 + (c.tanh ? 1 : 0), c.tanh);
    Worst w = measure64(c.f, c.ref, args, c.swap);
    report(c.name, w, args.size());
    EXPECT_LE(w.err, 1.0) << c.name << show(w.at) << " -> " << show(w.got);
  }
}

// ---- the exported loops --------------------------------------------------------------------

struct LoopCase {
  const char* name;
  MpcUnary ref;
  bool tanh, swap, reportsOverflow;
};
const LoopCase kLoops[] = {
    {"Cosh", mpc_cosh, false, false, true}, {"Sinh", mpc_sinh, false, false, true},
    {"Tanh", mpc_tanh, true, false, false}, {"Cos", mpc_cos, false, true, true},
    {"Sin", mpc_sin, false, true, true},    {"Tan", mpc_tan, true, true, false},
};
std::string exportName(const char* family, const char* type, const char* cls) {
  return std::string("veks") + family + "_" + type + "_" + cls;
}

float randomFloat(std::mt19937_64& r, int lo, int hi) { return float(randomDouble(r, lo, hi)); }

// Float arguments (x = Re z of the hyperbolic form): the float range of cosh (|x| < 89.4) and
// past it, huge and subnormal angles, tiny parts.
std::vector<vek32fc> floatArgs(uint64_t seed) {
  std::mt19937_64 r(seed);
  std::vector<vek32fc> a;
  const int n = sweepSize() / 2;
  for (int i = 0; i < n; ++i) {
    float x, y;
    switch (i % 5) {
      case 0: x = float(uniform(r, -20, 20)), y = float(uniform(r, -10, 10)); break;
      case 1: x = float(uniform(r, -95, 95)), y = randomFloat(r, -149, 127); break;
      case 2: x = float(uniform(r, 87, 90)), y = randomFloat(r, -30, 1); break;
      case 3: x = randomFloat(r, -149, -10), y = randomFloat(r, -149, 127); break;
      default: x = randomFloat(r, -30, 4), y = float(nearHalfPiMultiple(r)); break;
    }
    a.push_back({x, y});
  }
  return a;
}

TEST(CplxTrigLoops, SingleAgainstMpcInEveryClass) {
  vt::FpStateScope fp;
  vt::setMxcsr(vt::kMxcsrDefault);
  Mpc z, ref;
  for (const LoopCase& c : kLoops) {
    std::vector<vek32fc> args = floatArgs(0x5151);
    if (c.swap)
      for (vek32fc& v : args) v = {v.im, v.re};
    const int n = int(args.size());
    vt::Guarded<vek32fc> src(args), dst(n);
    std::vector<vek32fc> first;
    for (const char* cls : {"A24", "A21", "A11"}) {
      auto f = vt::fn<vt::Unary32fc>(exportName(c.name, "32fc", cls).c_str());
      ASSERT_NE(f, nullptr) << exportName(c.name, "32fc", cls);
      int st = f(src.data(), dst.data(), n);
      if (!c.reportsOverflow) {
        EXPECT_EQ(st, StatusOk) << c.name;
      }
      if (first.empty()) {
        first = dst.vec();
      } else {  // one loop fills all three slots
        EXPECT_EQ(std::memcmp(first.data(), dst.data(), n * sizeof(vek32fc)), 0) << c.name << cls;
      }
    }
    double worst = 0;
    vek32fc wa{0, 0}, wg{0, 0};
    for (int i = 0; i < n; ++i) {
      mpc_set_d_d(z.v, args[i].re, args[i].im, MPC_RNDNN);
      c.ref(ref.v, z.v, MPC_RNDNN);
      double e = vt::ulpError(first[i], ref.v);
      if (e > worst || std::isnan(e)) worst = e, wa = args[i], wg = first[i];
    }
    std::printf("  %-5s 32fc max %.3f ulp over %d arguments, at (%.9g, %.9g) -> (%.9g, %.9g)\n",
                c.name, worst, n, wa.re, wa.im, wg.re, wg.im);
    EXPECT_LE(worst, 1.0) << c.name;
  }
}

TEST(CplxTrigLoops, DoubleLoopsMatchTheRoutines) {
  vt::FpStateScope fp;
  struct R {
    const char* name;
    Routine f;
  } rs[] = {{"Cos", vekvm::cplxCos_64fc},   {"Cosh", vekvm::cplxCosh_64fc},
            {"Sin", vekvm::cplxSin_64fc},   {"Sinh", vekvm::cplxSinh_64fc},
            {"Tan", vekvm::cplxTan_64fc},   {"Tanh", vekvm::cplxTanh_64fc}};
  std::vector<vek64fc> args = {{0.5, 0.25}, {-1.7, 2.2}, {1e300, -3.0}, {0.0, -0.0},
                               {kInf, kNaN}, {-2.0, 800.0}, {1e-310, 0.5}, {-kInf, 1.0}};
  for (const R& r : rs) {
    for (const char* cls : {"A53", "A50", "A26"}) {
      auto f = vt::fn<vt::Unary64fc>(exportName(r.name, "64fc", cls).c_str());
      ASSERT_NE(f, nullptr) << exportName(r.name, "64fc", cls);
      vt::Guarded<vek64fc> src(args), dst(args.size());
      vt::setX87Control(0x027f);  // 53-bit precision: set for the call, restored after
      vt::setMxcsr(vt::kMxcsrDefault | 0x1f);  // flags 0-4 set: cleared on exit
      f(src.data(), dst.data(), int(args.size()));
      EXPECT_EQ(vt::getX87Control(), 0x027f);
      EXPECT_EQ(vt::getX87Status() & 0x3f, 0);
      EXPECT_EQ(vt::getMxcsr() & 0x1f, 0u);
      vt::setX87Control(0x037f);
      for (size_t i = 0; i < args.size(); ++i) {
        vek64fc want = call(r.f, args[i].re, args[i].im);
        EXPECT_TRUE(vt::sameBits(dst[i].re, want.re) && vt::sameBits(dst[i].im, want.im))
            << r.name << cls << show(args[i]) << " = " << show(dst[i]) << ", want " << show(want);
      }
      f(src.data(), src.data(), int(args.size()));  // in place
      EXPECT_EQ(std::memcmp(src.data(), dst.data(), args.size() * sizeof(vek64fc)), 0) << r.name;
    }
  }
}

// StatusOverflow: only Cos, Cosh, Sin and Sinh, and only for an infinite stored part from an
// element whose parts are all finite and nonzero.
TEST(CplxTrigLoops, OverflowStatus) {
  vt::FpStateScope fp;
  vt::setMxcsr(vt::kMxcsrDefault);
  struct Case {
    const char* family;
    bool single;
    vek64fc in;
    int status;
  } cases[] = {
      {"Cos", true, {0.0, 1000.0}, StatusOk},        // infinite real part, but a zero part
      {"Cos", true, {1.0, 100.0}, StatusOverflow},   // finite in double, past single precision
      {"Cos", false, {1.0, 100.0}, StatusOk},
      {"Cos", false, {1.0, 1000.0}, StatusOverflow},
      {"Cosh", false, {2048.0, 0.5}, StatusOverflow},
      {"Cosh", false, {kInf, 0.5}, StatusOk},
      {"Cosh", false, {1000.0, 0.0}, StatusOk},
      {"Cosh", true, {1e-45f, 90.0}, StatusOk},      // a subnormal part counts; result finite
      {"Cosh", true, {90.0, 1e-45f}, StatusOverflow},  // real part past single precision
      {"Sin", false, {0.5, -800.0}, StatusOverflow},
      {"Sin", true, {kNaN, 100.0}, StatusOk},
      {"Sinh", false, {-3000.0, 1e-300}, StatusOverflow},
      {"Sinh", false, {-3000.0, -0.0}, StatusOk},
      {"Tan", false, {0.3, 600.0}, StatusOk},
      {"Tan", true, {kInf, 1.0}, StatusOk},
      {"Tanh", true, {1e30, 1e30}, StatusOk},
      {"Tanh", false, {0.0, kInf}, StatusOk},
  };
  for (const Case& c : cases) {
    int st;
    bool inf;
    if (c.single) {
      auto f = vt::fn<vt::Unary32fc>(exportName(c.family, "32fc", "A24").c_str());
      ASSERT_NE(f, nullptr);
      vek32fc s[2] = {{2.0f, 0.5f}, {float(c.in.re), float(c.in.im)}}, d[2];
      st = f(s, d, 2);  // the event is the last element's; an earlier one is fine
      inf = std::isinf(d[1].re) || std::isinf(d[1].im);
    } else {
      auto f = vt::fn<vt::Unary64fc>(exportName(c.family, "64fc", "A53").c_str());
      ASSERT_NE(f, nullptr);
      vek64fc s[2] = {c.in, {2.0, 0.5}}, d[2];
      st = f(s, d, 2);  // the event of element 0 survives a later ordinary element
      inf = std::isinf(d[0].re) || std::isinf(d[0].im);
    }
    EXPECT_EQ(st, c.status) << c.family << (c.single ? "_32fc" : "_64fc") << show(c.in);
    if (c.status == StatusOverflow) {
      EXPECT_TRUE(inf);
    }
  }
  // A 32fc result part below the float range is stored narrowed; the call reports nothing.
  auto tanh32 = vt::fn<vt::Unary32fc>("veksTanh_32fc_A24");
  vek32fc s[1] = {{46.0f, 1.0f}}, d[1];
  EXPECT_EQ(tanh32(s, d, 1), StatusOk);
  EXPECT_EQ(d[0].re, 1.0f);
  EXPECT_EQ(std::fpclassify(d[0].im), FP_SUBNORMAL) << d[0].im;  // 2 sin 2 e^-92
}

}  // namespace
