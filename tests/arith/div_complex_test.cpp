// Complex Div: the decision list (zero divisors without a status, infinite and NaN parts, the
// scaling before an infinite divisor), finite overflow and its status in round-toward-zero,
// the exponent-separating routine of the double-precision kernel (subnormal and huge parts,
// underflow), the range edges, the plain A11/A26 kernels, and accuracy against MPC.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "arith/complex_special.h"
#include "arith/div_complex.h"
#include "complex_arith_testing.h"

namespace {

using cat::ANaN;
using cat::DNaN;
using cat::Part;
using cat::V;

const double kInf = INFINITY;
const double kNaN = NAN;

constexpr const char* kDiv32[] = {"veksDiv_32fc_A21", "veksDiv_32fc_A24"};
constexpr const char* kDiv64[] = {"veksDiv_64fc_A50", "veksDiv_64fc_A53"};

struct Row {
  int types;  // 1: 32fc, 2: 64fc, 3: both
  double a, b, c, d;
  Part re, im;
  int status;
};
const Row kRows[] = {
    {3, 1, 0, 0, 0, V(kInf), ANaN, 0},
    {3, 0, 1, 0, 0, ANaN, V(kInf), 0},
    {3, 0, 0, 0, 0, ANaN, ANaN, 0},
    {3, -1, 2, -0.0, 0, V(kInf), V(-kInf), 0},
    {3, kInf, 0, 0, 0, V(kInf), ANaN, 0},
    {3, kNaN, 1, 0, 0, ANaN, ANaN, 0},
    {3, kNaN, kInf, 0, 0, ANaN, V(kInf), 0},
    {3, 1, 2, kInf, 0, V(0), V(0), 0},
    {3, 1, 2, 0, kInf, V(0), V(-0.0), 0},
    {3, 1, 2, -kInf, kInf, V(0), V(-0.0), 0},
    {3, 1, 2, kNaN, kInf, V(0), V(-0.0), 0},
    {3, kInf, 1, 2, 3, V(kInf), V(-kInf), 0},
    {3, kInf, 0, 0, 1, ANaN, V(-kInf), 0},
    {3, kNaN, kInf, 2, 3, V(kInf), V(kInf), 0},
    {3, -kInf, -kInf, 1, 0, V(-kInf), V(-kInf), 0},
    {3, kInf, 1, kNaN, 3, ANaN, ANaN, 0},
    {3, kInf, 1, kInf, 1, ANaN, ANaN, 0},
    {3, kNaN, 1, 2, 3, ANaN, ANaN, 0},
    {3, 1, 1, 0, kNaN, ANaN, ANaN, 0},
    {1, 3e38, 3e38, kInf, kInf, V(0), V(0), 0},
    {2, 1e308, 1e308, kInf, kInf, V(0), V(0), 0},
    {1, 1e38, 1e38, 1e-38, 1e-38, V(kInf), V(0), 12},
    {2, 1e300, 1e300, 1e-300, 0, V(kInf), V(kInf), 12},
    {2, 1, 2, 1e-320, 3e-320, V(kInf), V(-kInf), 12},
    {2, 1, 2, 0, 1e300, V(2e-300), V(-1e-300), 0},
    {2, 1, 1, 1e300, -1e300, V(0), V(1e-300), 0},
    {2, 1e-300, 1e-300, 1e300, 1e300, V(0), V(0), 0},
    // The scaling before an infinite divisor in both parts: without it a c + b d overflows
    // and 0 * Inf would be NaN; parts below the threshold need none.
    {1, 0x1p127, -0x1p127, kInf, -kInf, V(0), V(0), 0},
    {2, 0x1p1023, -0x1p1023, kInf, -kInf, V(0), V(0), 0},
    // A zero dividend over a finite divisor keeps the signs of the formula.
    {3, 0, -0.0, 2, 3, V(0), V(-0.0), 0},
};

template <class C>
void table(const char* name, int type) {
  using T = typename cat::Real<C>::T;
  auto* f = cat::exported<C>(name);
  if (!f) return;
  std::vector<const Row*> rows;
  for (const Row& r : kRows)
    if (r.types & type) rows.push_back(&r);
  // alone, then repeated through whole blocks and the tail
  const int n = int(rows.size()), len = 3 * n + 7;
  vt::Guarded<C> x(len), y(len), out(len);
  int last = 0;
  for (int i = 0; i < len; ++i) {
    const Row& r = *rows[i % n];
    x[i] = C{T(r.a), T(r.b)};
    y[i] = C{T(r.c), T(r.d)};
    if (r.status) last = r.status;
  }
  EXPECT_EQ(f(x.data(), y.data(), out.data(), len), last) << name;
  for (int i = 0; i < len; ++i) {
    const Row& r = *rows[i % n];
    C one;
    if (i < n) {
      EXPECT_EQ(cat::callOne(f, x[i], y[i], one), r.status) << name << " row " << i;
    }
    EXPECT_TRUE(cat::matches(out[i].re, r.re) && cat::matches(out[i].im, r.im))
        << name << " element " << i << " (" << r.a << ", " << r.b << ") / (" << r.c << ", " << r.d
        << "): " << vt::hexOf(out[i].re) << ", " << vt::hexOf(out[i].im);
  }
}

TEST(DivSpecialValues, DecisionList) {
  for (const char* n : kDiv32) table<vek32fc>(n, 1);
  for (const char* n : kDiv64) table<vek64fc>(n, 2);
}

// A finite dividend over a divisor infinite in both parts is a signed zero in every rounding
// mode. Rounding up, the largest finite part plus a part below the scaling threshold rounds
// to +Inf inside a c + b d; the zero keeps that bracket's sign instead of becoming 0 * Inf.
TEST(DivSpecialValues, InfiniteDivisorInDirectedRoundings) {
  for (const auto& m : vt::kRoundingModes) {
    cat::inRounding(m.rc, [&] {
      for (const char* name : kDiv32) {
        vek32fc r;
        EXPECT_EQ(cat::callOne(cat::exported<vek32fc>(name), {0x1.fffffep127f, 1}, {INFINITY, INFINITY}, r), 0);
        EXPECT_TRUE(r.re == 0 && !std::signbit(r.re) && r.im == 0 && std::signbit(r.im))
            << name << " " << m.name << ": " << vt::hexOf(r.re) << ", " << vt::hexOf(r.im);
      }
      for (const char* name : kDiv64) {
        vek64fc r;
        EXPECT_EQ(cat::callOne(cat::exported<vek64fc>(name), {0x1.fffffffffffffp1023, 1}, {kInf, kInf}, r), 0);
        EXPECT_TRUE(r.re == 0 && !std::signbit(r.re) && r.im == 0 && std::signbit(r.im))
            << name << " " << m.name << ": " << vt::hexOf(r.re) << ", " << vt::hexOf(r.im);
      }
    });
  }
}

// A zero divisor never raises a status; a finite overflow does, wherever it stands.
TEST(DivSpecialValues, ZeroDivisorsAndOverflowInOneBlock) {
  for (const char* name : kDiv32) {
    auto* f = cat::exported<vek32fc>(name);
    for (int swap = 0; swap < 2; ++swap) {
      std::vector<vek32fc> x(32, vek32fc{1.5f, -2}), y(32, vek32fc{3, 0.25f});
      const int zero1 = swap ? 20 : 5, zero2 = 12, over = swap ? 5 : 20;
      y[zero1] = y[zero2] = {0, 0};
      x[over] = {1e38f, 1e38f};
      y[over] = {1e-38f, 1e-38f};
      vt::Guarded<vek32fc> gx(x), gy(y), r(32);
      EXPECT_EQ(f(gx.data(), gy.data(), r.data(), 32), 12) << name << " swap " << swap;
      EXPECT_TRUE(r[zero1].re == INFINITY && r[zero1].im == -INFINITY);
      EXPECT_TRUE(r[zero2].re == INFINITY && r[zero2].im == -INFINITY);
      EXPECT_TRUE(r[over].re == INFINITY && r[over].im == 0);
    }
  }
}

// A divisor whose square sum is zero, infinite or NaN leaves the vector path; beside exact
// quotients of the same block or tail it raises no inexact in any rounding mode (nothing the
// kernel computes for it is inexact), and the exact quotients keep their bits.
template <class C>
void specialDivisorsBesideExactQuotients(const char* name) {
  using T = typename cat::Real<C>::T;
  auto* f = cat::exported<C>(name);
  const T divisors[][2] = {{0, 0}, {T(kInf), 1}, {1, T(-kInf)}, {T(kNaN), 1}};
  const int len = 40;
  for (const auto& m : vt::kRoundingModes)
    for (const auto& dv : divisors)
      for (const int at : {3, 30, 37}) {
        // (2 - 6i) / (1 + i) = -2 - 4i exactly
        std::vector<C> x(len, C{T(2), T(-6)}), y(len, C{T(1), T(1)});
        y[at] = C{dv[0], dv[1]};
        vt::Guarded<C> gx(x), gy(y), r(len);
        int status;
        uint32_t csr;
        {
          vt::FpStateScope scope;
          vt::setMxcsr(vt::kMxcsrDefault | m.rc);
          status = f(gx.data(), gy.data(), r.data(), len);
          csr = vt::getMxcsr();
        }
        EXPECT_EQ(status, 0);
        EXPECT_EQ(csr & 0x20, 0u) << name << " " << m.name << ": divisor (" << dv[0] << ", " << dv[1]
                                  << ") at " << at << " raised inexact";
        for (int i = 0; i < len; ++i) {
          if (i != at) {
            EXPECT_TRUE(r[i].re == T(-2) && r[i].im == T(-4)) << name << " element " << i;
          }
        }
      }
}

TEST(DivSpecialValues, SpecialDivisorsBesideExactQuotients) {
  for (const char* n : kDiv32) specialDivisorsBesideExactQuotients<vek32fc>(n);
  for (const char* n : kDiv64) specialDivisorsBesideExactQuotients<vek64fc>(n);
}

// Subnormal dividend parts keep their reduced precision; no status.
TEST(DivDoublePrecisionRoutine, SubnormalDividend) {
  for (const char* name : kDiv64) {
    vek64fc r;
    EXPECT_EQ(cat::callOne(cat::exported<vek64fc>(name), {1e-310, 1e-310}, {1e-300, 1e-300}, r), 0);
    EXPECT_EQ(r.re, 9.999999999999969e-11) << vt::hexOf(r.re);
    EXPECT_TRUE(vt::sameBits(r.im, 0.0));
  }
}

// Status 12 at the scaled exponent 2^1024 exactly, whatever the rounding mode stores; the
// component division and the single-precision narrowing report only infinite parts.
TEST(DivOverflow, ThresholdsAndRoundTowardZero) {
  // re = a / c exactly (b d and d^2 are dropped): 1.5 * 2^1023 is finite, 1.5 * 2^1024 not.
  const vek64fc x{0x1.8p1000, 0x1p-600};
  for (const char* name : kDiv64) {
    auto* f = cat::exported<vek64fc>(name);
    vek64fc r;
    EXPECT_EQ(cat::callOne(f, x, {0x1p-23, 0x1p-600}, r), 0);
    EXPECT_EQ(r.re, 0x1.8p1023);
    EXPECT_EQ(cat::callOne(f, x, {0x1p-24, 0x1p-600}, r), 12);
    EXPECT_EQ(r.re, kInf);
    cat::inRounding(cat::kRoundTowardZero, [&] {
      EXPECT_EQ(cat::callOne(f, x, {0x1p-24, 0x1p-600}, r), 12) << name;
      EXPECT_EQ(vt::bitsOf(r.re), 0x7fefffffffffffffull);
      EXPECT_EQ(cat::callOne(f, {1, 2}, {1e-320, 3e-320}, r), 12);
      EXPECT_TRUE(std::isfinite(r.re) && std::isfinite(r.im));
      // component division: a finite largest double, no status
      EXPECT_EQ(cat::callOne(f, {1e300, 1e300}, {1e-300, 0}, r), 0);
      EXPECT_EQ(vt::bitsOf(r.re), 0x7fefffffffffffffull);
    });
  }
  for (const char* name : kDiv32) {
    auto* f = cat::exported<vek32fc>(name);
    vek32fc r;
    cat::inRounding(cat::kRoundTowardZero, [&] {
      EXPECT_EQ(cat::callOne(f, {1e38f, 1e38f}, {1e-38f, 1e-38f}, r), 0) << name;
      EXPECT_EQ(vt::bitsOf(r.re), 0x7f7fffffu);
    });
    // just below and above the single range: 0x1.fffffep127 is finite
    EXPECT_EQ(cat::callOne(f, {0x1.fffffep127f, 0}, {1, 0}, r), 0);
    EXPECT_EQ(cat::callOne(f, {0x1.fffffep127f, 0}, {0.5f, 0}, r), 12);
  }
}

// The range test of the double-precision kernel on its own.
TEST(DivDoublePrecisionRoutine, RangeEdges) {
  using vekvm::f64x8;
  auto out = [](double v) { return (vekvm::cplx::outsideQuotientRange(vekvm::splat(v)) & 1) != 0; };
  EXPECT_FALSE(out(vt::f64(0x5d6306fdffffffffull)));
  EXPECT_TRUE(out(vt::f64(0x5d6306fe00000000ull)));
  EXPECT_TRUE(out(-vt::f64(0x5d6306fe00000000ull)));
  EXPECT_FALSE(out(0x1p-459));
  EXPECT_FALSE(out(-0x1p-459));
  EXPECT_TRUE(out(std::nextafter(0x1p-459, 0.0)));
  for (double v : {0.0, -0.0, 5e-324, kInf, -kInf, kNaN}) EXPECT_TRUE(out(v)) << v;
  // and Mul's, for comparison: the same lower edge, a higher upper one
  auto mulOut = [](double v) { return (vekvm::cplx::outsideProductRange(vekvm::splat(v)) & 1) != 0; };
  EXPECT_FALSE(mulOut(vt::f64(0x5fd6a09dffffffffull)));
  EXPECT_TRUE(mulOut(vt::f64(0x5fd6a09e00000000ull)));
  EXPECT_TRUE(mulOut(std::nextafter(0x1p-459, 0.0)));
}

// The routine alone agrees with the kernel's path across the range edge: both give the
// quotient within one ulp, so which path an element takes is invisible in its accuracy.
TEST(DivDoublePrecisionRoutine, RoutineOnInRangeElements) {
  vt::Rng g(11);
  cat::Accuracy acc;
  for (int i = 0; i < 3000; ++i) {
    const double x[2] = {cat::randDouble(g, 700, 1300), cat::randDouble(g, 700, 1300)};
    const double y[2] = {cat::randDouble(g, 700, 1300), cat::randDouble(g, 700, 1300)};
    double r[2];
    EXPECT_EQ(vekvm::divSpecial_64fc(x, y, r), 0);
    acc.add(vek64fc{r[0], r[1]}, vek64fc{x[0], x[1]}, vek64fc{y[0], y[1]}, cat::Op::kDiv);
  }
  acc.report("divSpecial_64fc on in-range elements");
  EXPECT_LE(acc.maxUlp, 1.0) << acc.worst;
}

// ---- accuracy against MPC -----------------------------------------------------------------
template <class C, class G>
cat::Accuracy measure(const char* name, int n, G gen) {
  cat::Accuracy acc;
  auto* f = cat::exported<C>(name);
  if (!f) return acc;
  vt::Rng rng(0xd1f + n);
  vt::Guarded<C> x(n), y(n), r(n);
  for (int i = 0; i < n; ++i) {
    x[i] = gen(rng);
    y[i] = gen(rng);
  }
  f(x.data(), y.data(), r.data(), n);
  for (int i = 0; i < n; ++i) acc.add(r[i], x[i], y[i], cat::Op::kDiv);
  return acc;
}

TEST(DivAccuracy, AgainstMpc) {
  auto f32 = [](int lo, int hi) {
    return [=](vt::Rng& g) { return vek32fc{cat::randFloat(g, lo, hi), cat::randFloat(g, lo, hi)}; };
  };
  auto f64 = [](int lo, int hi) {
    return [=](vt::Rng& g) { return vek64fc{cat::randDouble(g, lo, hi), cat::randDouble(g, lo, hi)}; };
  };
  std::printf("complex Div componentwise error against MPC:\n");
  for (const char* n : kDiv32) {
    struct {
      const char* what;
      int lo, hi, count;
    } sets[] = {{"moderate", 64, 190, 20000}, {"near overflow", 150, 254, 4000},
                {"near underflow", 0, 100, 4000}, {"whole range", 1, 254, 4000}};
    for (const auto& s : sets) {
      auto a = measure<vek32fc>(n, s.count, f32(s.lo, s.hi));
      a.report(std::string(n) + " " + s.what);
      EXPECT_LE(a.maxUlp, 1.0) << a.worst;
    }
  }
  for (const char* n : kDiv64) {
    struct {
      const char* what;
      int lo, hi, count;
    } sets[] = {{"moderate (vector path)", 700, 1300, 20000},
                {"near overflow (routine)", 1400, 2046, 4000},
                {"near underflow (routine)", 0, 560, 4000},
                {"whole range", 1, 2046, 4000}};
    for (const auto& s : sets) {
      auto a = measure<vek64fc>(n, s.count, f64(s.lo, s.hi));
      a.report(std::string(n) + " " + s.what);
      EXPECT_LE(a.maxUlp, 1.0) << a.worst;
    }
    // quotients around the bottom and the top of the range: tiny over huge, huge over tiny
    int flip = 0;
    auto tinyOverHuge = [&](vt::Rng& g) {
      const bool dividend = (flip++ & 1) == 0;
      return dividend ? vek64fc{cat::randDouble(g, 923, 973), cat::randDouble(g, 923, 973)}
                      : vek64fc{cat::randDouble(g, 1973, 2023), cat::randDouble(g, 1973, 2023)};
    };
    auto a = measure<vek64fc>(n, 4000, tinyOverHuge);
    a.report(std::string(n) + " subnormal and zero quotients");
    EXPECT_LE(a.maxUlp, 1.0) << a.worst;
    flip = 0;
    auto hugeOverTiny = [&](vt::Rng& g) {
      const bool dividend = (flip++ & 1) == 0;
      return dividend ? vek64fc{cat::randDouble(g, 1500, 2046), cat::randDouble(g, 1500, 2046)}
                      : vek64fc{cat::randDouble(g, 0, 600), cat::randDouble(g, 0, 600)};
    };
    auto b = measure<vek64fc>(n, 4000, hugeOverTiny);
    b.report(std::string(n) + " overflowing quotients");
    EXPECT_LE(b.maxUlp, 1.0) << b.worst;
  }
  // The plain kernels, normwise (in ulps of |x / y|), where the reciprocal approximation
  // works: moderate parts.
  double w11 = 0, w26 = 0;
  vt::Rng g(5);
  const int n = 20000;
  vt::Guarded<vek32fc> x(n), y(n), r(n);
  vt::Guarded<vek64fc> X(n), Y(n), R(n);
  for (int i = 0; i < n; ++i) {
    x[i] = {cat::randFloat(g, 64, 190), cat::randFloat(g, 64, 190)};
    y[i] = {cat::randFloat(g, 64, 190), cat::randFloat(g, 64, 190)};
    X[i] = {cat::randDouble(g, 700, 1340), cat::randDouble(g, 700, 1340)};
    Y[i] = {cat::randDouble(g, 700, 1340), cat::randDouble(g, 700, 1340)};
  }
  cat::exported<vek32fc>("veksDiv_32fc_A11")(x.data(), y.data(), r.data(), n);
  cat::exported<vek64fc>("veksDiv_64fc_A26")(X.data(), Y.data(), R.data(), n);
  for (int i = 0; i < n; ++i) {
    w11 = std::fmax(w11, cat::normwiseUlp(r[i], x[i], y[i], cat::Op::kDiv));
    w26 = std::fmax(w26, cat::normwiseUlp(R[i], X[i], Y[i], cat::Op::kDiv));
  }
  std::printf("  %-40s max %.4f ulp of |x/y| (normwise)\n", "veksDiv_32fc_A11", w11);
  std::printf("  %-40s max %.4f ulp of |x/y| (normwise)\n", "veksDiv_64fc_A26", w26);
  EXPECT_LE(w11, 8192.0);
  EXPECT_LE(w26, 134217728.0);
}

// ---- the plain kernels ----------------------------------------------------------------------
// Their formulas element by element, with the reciprocal approximation correctly rounded here.
vek32fc plain32(vek32fc x, vek32fc y) {
  volatile float ac = x.re * y.re, ad = x.re * y.im, dd = y.im * y.im, cc = y.re * y.re;
  const float den = dd + cc;
  volatile float rcp = 1.0f / den;
  return {std::fma(y.im, x.im, float(ac)) * rcp, std::fma(y.re, x.im, -float(ad)) * rcp};
}
vek64fc plain64(vek64fc x, vek64fc y) {
  volatile double bd = x.im * y.im, ad = x.re * y.im, dd = y.im * y.im;
  const double den = std::fma(y.re, y.re, double(dd));
  volatile double rcp = 1.0 / den;
  return {rcp * std::fma(y.re, x.re, double(bd)), rcp * std::fma(y.re, x.im, -double(ad))};
}

template <class C, class F>
void layout(const char* name, int len, F formula) {
  using T = typename cat::Real<C>::T;
  auto* f = cat::exported<C>(name);
  if (!f) return;
  vt::Rng g(len);
  vt::Guarded<C> x(len), y(len);
  for (int i = 0; i < len; ++i) {
    x[i] = C{T(g.uniform(-4, 4)), T(g.uniform(-4, 4))};
    y[i] = C{T(g.uniform(-4, 4)), T(g.uniform(-4, 4))};
  }
  std::vector<C> out(len + 9, C{T(-7), T(-7)});
  ASSERT_EQ(f(x.data(), y.data(), out.data(), len), 0);
  for (int i = 0; i < len; ++i) {
    const C w = formula(x[i], y[i]);
    ASSERT_TRUE(vt::sameBits(out[i].re, w.re) && vt::sameBits(out[i].im, w.im))
        << name << " len " << len << " element " << i << ": " << vt::hexOf(out[i].re) << " "
        << vt::hexOf(w.re);
  }
  for (int i = len; i < len + 9; ++i) ASSERT_TRUE(out[i].re == T(-7) && out[i].im == T(-7)) << name;
}

TEST(DivPlainKernels, FormulaInEveryPosition) {
  for (int len : {1, 5, 8, 9, 31, 32, 33, 40, 45, 70}) layout<vek32fc>("veksDiv_32fc_A11", len, plain32);
  for (int len : {1, 3, 15, 16, 17, 31, 37}) layout<vek64fc>("veksDiv_64fc_A26", len, plain64);
}

TEST(DivPlainKernels, NoStatus) {
  vek32fc r;
  EXPECT_EQ(cat::callOne(cat::exported<vek32fc>("veksDiv_32fc_A11"), {1, 1}, {0, 0}, r), 0);
  vek64fc q;
  EXPECT_EQ(cat::callOne(cat::exported<vek64fc>("veksDiv_64fc_A26"), {1e300, 1e300}, {1e-300, 0}, q), 0);
  EXPECT_TRUE(std::isinf(q.re));
}

}  // namespace
