// Mul (and the special-value rules it shares with MulByConj): infinite, NaN and zero parts,
// the NaN order, finite overflow and its status in every rounding mode, the exponent-separating
// routine of the double-precision kernels (zeros, scaling, subnormal results, the 79-binade
// rule and the range edges), the plain A11/A26 kernels with their alignment heads, the real
// kernels, and accuracy against MPC.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "complex_arith_testing.h"

namespace {

using cat::ANaN;
using cat::DNaN;
using cat::Part;
using cat::V;

const double kInf = INFINITY;
const double kNaN = NAN;

constexpr const char* kMul32[] = {"veksMul_32fc_A21", "veksMul_32fc_A24"};
constexpr const char* kMul64[] = {"veksMul_64fc_A50", "veksMul_64fc_A53"};
constexpr const char* kConj32[] = {"veksMulByConj_32fc_A21", "veksMulByConj_32fc_A24"};
constexpr const char* kConj64[] = {"veksMulByConj_64fc_A50", "veksMulByConj_64fc_A53"};

template <class C>
C make(double re, double im) {
  using T = typename cat::Real<C>::T;
  return C{T(re), T(im)};
}

// Each row is run alone and inside an array long enough for whole blocks, rows repeated.
struct Operands {
  double a, b, c, d;
};

template <class C>
void expectRows(const char* name, const std::vector<Operands>& in,
                const std::vector<std::pair<Part, Part>>& want, const std::vector<int>& status) {
  auto* f = cat::exported<C>(name);
  if (!f) return;
  const int rows = int(in.size());
  const int len = 3 * rows + 5;
  vt::Guarded<C> x(len), y(len), r(len);
  for (int i = 0; i < len; ++i) {
    const auto& v = in[i % rows];
    x[i] = make<C>(v.a, v.b);
    y[i] = make<C>(v.c, v.d);
  }
  int last = 0;
  for (int i = 0; i < len; ++i)
    if (status[i % rows]) last = status[i % rows];

  EXPECT_EQ(f(x.data(), y.data(), r.data(), len), last) << name;
  for (int i = 0; i < len; ++i) {
    const int k = i % rows;
    C one;
    if (i < rows) {
      EXPECT_EQ(cat::callOne(f, x[i], y[i], one), status[k]) << name << " row " << k;
    }
    EXPECT_TRUE(cat::matches(r[i].re, want[k].first) && cat::matches(r[i].im, want[k].second))
        << name << " row " << k << " element " << i << ": got " << vt::hexOf(r[i].re) << ", "
        << vt::hexOf(r[i].im) << " want " << cat::show(want[k].first) << ", "
        << cat::show(want[k].second) << " from " << vt::hexOf(x[i].re) << " " << vt::hexOf(x[i].im) << " " << vt::hexOf(y[i].re) << " " << vt::hexOf(y[i].im);
  }
}

// ---- infinite, NaN and zero parts: the decision list --------------------------------------------
struct SpecialRow {
  double a, b, c, d;
  Part mulRe, mulIm, conjRe, conjIm;
};
const SpecialRow kSpecialRows[] = {
    {1.5, 2, kInf, kInf, V(-kInf), V(kInf), V(kInf), V(kInf)},
    {kInf, 0, 1, 0, V(kInf), DNaN, V(kInf), DNaN},
    {kInf, kNaN, 1, 2, V(kInf), V(kInf), V(kInf), V(-kInf)},
    {1, 1, kInf, kNaN, V(kInf), V(kInf), V(kInf), V(kInf)},
    {kInf, kInf, 1, 1, DNaN, V(kInf), V(kInf), DNaN},
    {-kInf, 0, 0, 1, DNaN, V(-kInf), DNaN, V(kInf)},
    {kInf, kInf, kInf, -kInf, V(kInf), DNaN, DNaN, V(kInf)},
    {kNaN, kInf, 0, 1, V(-kInf), DNaN, V(kInf), DNaN},
    {1, 0, -kInf, 2, V(-kInf), DNaN, V(-kInf), DNaN},
    {0, 0, kInf, 1, DNaN, DNaN, DNaN, DNaN},
    {-0.0, 0, kInf, kInf, DNaN, DNaN, DNaN, DNaN},
    {kInf, kInf, 0, 0, DNaN, DNaN, DNaN, DNaN},
    {kNaN, 0, 0, 0, V(kNaN), V(kNaN), V(kNaN), V(kNaN)},  // the input NaN in both parts
    {2, 3, kNaN, 1, ANaN, ANaN, ANaN, ANaN},
    {2, kInf, 1, kNaN, ANaN, ANaN, ANaN, ANaN},
    // Boxing keeps the sign bit of a finite part beside an infinite one: (Inf - 3i) -> (1 - 0i).
    {kInf, -3, -2, 5, V(-kInf), V(kInf), V(-kInf), V(-kInf)},
};

template <class C>
void specialTable(const char* const* mul, const char* const* conj) {
  std::vector<Operands> in;
  std::vector<std::pair<Part, Part>> wm, wc;
  for (const auto& r : kSpecialRows) {
    in.push_back(Operands{r.a, r.b, r.c, r.d});
    wm.push_back({r.mulRe, r.mulIm});
    wc.push_back({r.conjRe, r.conjIm});
  }
  const std::vector<int> zeros(in.size(), 0);
  for (int k = 0; k < 2; ++k) {
    expectRows<C>(mul[k], in, wm, zeros);
    expectRows<C>(conj[k], in, wc, zeros);
  }
}

TEST(MulSpecialValues, DecisionList32fc) { specialTable<vek32fc>(kMul32, kConj32); }
TEST(MulSpecialValues, DecisionList64fc) { specialTable<vek64fc>(kMul64, kConj64); }

// Distinct NaNs, signalling ones among them: the real part carries the first NaN of c, a, b, d
// and the imaginary part the first of b, c, a, d, made quiet.
template <class C, class U>
void nanOrder(const char* const* mul, const char* const* conj, U qnan, U snan, U quiet) {
  using T = typename cat::Real<C>::T;
  auto nan = [&](int k) { return (k % 2 ? snan : qnan) | U(k); };
  auto t = [](U u) { T v; std::memcpy(&v, &u, sizeof v); return v; };
  // parts: 0 = a, 1 = b, 2 = c, 3 = d; part i, when a NaN, is the NaN with payload i + 1
  struct Case {
    int nanMask;  // which parts are NaNs
    double other;  // the value of the other parts
    int re, im;   // the part whose NaN each result carries
  };
  const Case cases[] = {
      {0xf, 1, 2, 1}, {0x9, 1, 0, 0}, {0xa, 1, 1, 1}, {0x8, 1, 3, 3}, {0x5, 1, 2, 2},
      {0x3, 1, 0, 1}, {0x6, 1, 2, 1}, {0x4, 0, 2, 2},  // x a zero operand, c NaN, d = 0
      {0x8, 2, 3, 3},
  };
  for (const char* name : {mul[0], mul[1], conj[0], conj[1]}) {
    auto* f = cat::exported<C>(name);
    if (!f) return;
    for (const Case& k : cases) {
      T p[4];
      for (int i = 0; i < 4; ++i) p[i] = (k.nanMask >> i & 1) ? t(nan(i + 1)) : T(k.other);
      C r;
      EXPECT_EQ(cat::callOne(f, C{p[0], p[1]}, C{p[2], p[3]}, r), 0);
      EXPECT_TRUE(vt::sameBits(r.re, t(nan(k.re + 1) | quiet))) << name << " re " << vt::hexOf(r.re);
      EXPECT_TRUE(vt::sameBits(r.im, t(nan(k.im + 1) | quiet))) << name << " im " << vt::hexOf(r.im);
    }
    // An infinite x beside a NaN operand y: NaN, not infinite.
    C r;
    EXPECT_EQ(cat::callOne(f, C{T(kInf), T(0)}, C{T(1), t(nan(4))}, r), 0);
    EXPECT_TRUE(vt::sameBits(r.re, t(nan(4) | quiet)) && vt::sameBits(r.im, t(nan(4) | quiet))) << name;
  }
}

TEST(MulSpecialValues, NaNOrder32fc) {
  nanOrder<vek32fc, uint32_t>(kMul32, kConj32, 0x7fc00000u, 0xff800000u, 0x00400000u);
}
TEST(MulSpecialValues, NaNOrder64fc) {
  nanOrder<vek64fc, uint64_t>(kMul64, kConj64, 0x7ff8000000000000ull, 0xfff0000000000000ull,
                              0x0008000000000000ull);
}

// ---- finite overflow, single precision -------------------------------------------------------
TEST(MulOverflow, SinglePrecisionNarrowing) {
  const double q = 4.999999840142846e37;
  static const Operands rows[] = {
      {1e38, 1e38, 1e38, 0}, {1.5, 2, 1e38, 1e38}, {3e38, 0, 2, 0},
      // 0x7f7fffff exactly: 0x1.fffffep127 = 0x1.fffffep63 * 2^64, not special
      {0x1.fffffep63, 0, 0x1p64, 0}};
  const std::vector<Operands> in(rows, rows + 4);
  const std::vector<std::pair<Part, Part>> mul = {
      {V(kInf), V(kInf)}, {V(-q), V(kInf)}, {V(kInf), V(0)}, {V(0x1.fffffep127), V(0)}};
  const std::vector<std::pair<Part, Part>> conj = {
      {V(kInf), V(kInf)}, {V(kInf), V(q)}, {V(kInf), V(0)}, {V(0x1.fffffep127), V(0)}};
  for (int k = 0; k < 2; ++k) {
    expectRows<vek32fc>(kMul32[k], in, mul, {12, 12, 12, 0});
    expectRows<vek32fc>(kConj32[k], in, conj, {12, 12, 12, 0});
  }
  // The double-precision kernels hold the same product with room to spare.
  for (const char* name : kMul64) {
    vek64fc r;
    EXPECT_EQ(cat::callOne(cat::exported<vek64fc>(name), {1e38, 1e38}, {1e38, 0}, r), 0);
    volatile double e38 = 1e38;
    const double p = e38 * e38;
    EXPECT_EQ(r.re, p);
    EXPECT_EQ(r.im, p);
  }
}

// Under round-toward-zero the narrowed overflow is the largest finite single, which is not
// special: the stored result is finite and the status 0.
TEST(MulOverflow, SinglePrecisionRoundTowardZero) {
  cat::inRounding(cat::kRoundTowardZero, [] {
    for (const char* name : kMul32) {
      vek32fc r;
      EXPECT_EQ(cat::callOne(cat::exported<vek32fc>(name), {3e38f, 0}, {2, 0}, r), 0) << name;
      EXPECT_EQ(vt::bitsOf(r.re), 0x7f7fffffu);
    }
  });
}

// ---- the double-precision routine: zeros, scaling, underflow -----------------------------------
struct ScaledRow {
  double a, b, c, d;
  int status;
};
const ScaledRow kScaledRows[] = {
    {0, 0, 1, 1, 0},
    {0, 0, -1, 1, 0},
    {-0.0, 0, 1e300, 1e300, 0},
    {0, 1, 1, 1, 0},
    {0, 1e-200, 1, 1e-200, 0},
    {1e300, 0, 1e10, 0, 12},
    {1e300, 1e300, 1e10, 1e10, 12},
    {1e200, 1e-200, 1e-200, 1e200, 12},
    {1e300, 2e300, 3e10, 4e10, 12},
    {3e-160, 7e-170, 1.1e-160, 2.3e-150, 0},
    {1e-300, 1e-300, 1e-10, 3e-10, 0},
    {5e-324, 1, 1, 5e-324, 0},
    {1e-300, 1e-300, 1e-300, 1e-300, 0},
};

// The results of the rows as the decision rules give them: signed zeros exactly, the rest
// against MPC (correctly rounded here; the subnormal rows within one subnormal ulp).
TEST(MulDoublePrecisionRoutine, ZerosScalingAndUnderflow) {
  struct Want {
    Part re, im;
  };
  const Want mul[] = {{V(0), V(0)},        {V(-0.0), V(0)},   {V(-0.0), V(0)},
                      {V(-1), V(1)},       {V(-0.0), V(1e-200)}, {V(kInf), V(0)},
                      {V(0), V(kInf)},     {V(0), V(kInf)},   {V(-kInf), V(kInf)},
                      {ANaN, ANaN},        {ANaN, ANaN},      {V(0), V(1)},
                      {V(0), V(0)}};
  const Want conj[] = {{V(0), V(0)},       {V(0), V(-0.0)},   {V(0), V(0)},
                       {V(1), V(1)},       {V(0), V(1e-200)}, {V(kInf), V(0)},
                       {V(kInf), V(0)},    {V(2), V(-kInf)},  {V(kInf), V(kInf)},
                       {ANaN, ANaN},       {ANaN, ANaN},      {V(1e-323), V(1)},
                       {V(0), V(0)}};
  for (int k = 0; k < 2; ++k) {
    for (int which = 0; which < 2; ++which) {
      const char* name = which ? kConj64[k] : kMul64[k];
      auto* f = cat::exported<vek64fc>(name);
      if (!f) return;
      int i = 0;
      for (const ScaledRow& row : kScaledRows) {
        const vek64fc x{row.a, row.b}, y{row.c, row.d};
        vek64fc r;
        EXPECT_EQ(cat::callOne(f, x, y, r), row.status) << name << " row " << i;
        const Want& w = which ? conj[i] : mul[i];
        if (w.re.kind == Part::kAnyNaN) {
          // The rows given only to a few digits: within one ulp of the exact product.
          mpc_t z;
          mpc_init2(z, 256);
          cat::reference(z, x, y, which ? cat::Op::kMulByConj : cat::Op::kMul);
          EXPECT_LE(vt::ulpError(r, z), 1.0) << name << " row " << i << ": " << vt::hexOf(r.re)
                                             << ", " << vt::hexOf(r.im);
          mpc_clear(z);
        } else {
          EXPECT_TRUE(cat::matches(r.re, w.re) && cat::matches(r.im, w.im))
              << name << " row " << i << ": " << vt::hexOf(r.re) << ", " << vt::hexOf(r.im);
        }
        ++i;
      }
    }
  }
  // The printed values of the subnormal rows.
  vek64fc r;
  cat::callOne(cat::exported<vek64fc>("veksMul_64fc_A50"), {3e-160, 7e-170}, {1.1e-160, 2.3e-150}, r);
  EXPECT_NEAR(r.re / 1e-319, -1.28, 0.01);
  EXPECT_NEAR(r.im / 1e-310, 6.9, 0.01);
  cat::callOne(cat::exported<vek64fc>("veksMulByConj_64fc_A50"), {1e-300, 1e-300}, {1e-10, 3e-10}, r);
  EXPECT_NEAR(r.re / 1e-310, 4, 1e-6);
  EXPECT_NEAR(r.im / 1e-310, -2, 1e-6);
}

// Status 12 belongs to the scaled part whose exponent reaches 2^1024, whatever the rounding
// mode makes of the stored part; the vanishing-product rule reports an infinite product only.
TEST(MulDoublePrecisionRoutine, OverflowStatusUnderRoundTowardZero) {
  cat::inRounding(cat::kRoundTowardZero, [] {
    for (const char* name : kMul64) {
      auto* f = cat::exported<vek64fc>(name);
      vek64fc r;
      EXPECT_EQ(cat::callOne(f, {1e300, 1e300}, {1e10, 1e10}, r), 12) << name;
      EXPECT_EQ(vt::bitsOf(r.im), 0x7fefffffffffffffull) << vt::hexOf(r.im);
      EXPECT_EQ(cat::callOne(f, {1e300, 0}, {1e10, 0}, r), 0) << name;
      EXPECT_EQ(vt::bitsOf(r.re), 0x7fefffffffffffffull);
      // Just below the threshold: 2^1023 (1.5) * (1.25) = 1.875 * 2^1023, finite, no status.
      EXPECT_EQ(cat::callOne(f, {0x1.8p1000, 0x1p-600}, {0x1.4p23, 0x1p-600}, r), 0) << name;
      EXPECT_EQ(r.re, 0x1.ep1023);
    }
  });
  for (const char* name : kMul64) {
    vek64fc r;
    // Just above: 1.5 * 1.5 * 2^1023 is 2^1024.17: infinite and 12.
    EXPECT_EQ(cat::callOne(cat::exported<vek64fc>(name), {0x1.8p1000, 0x1p-600}, {0x1.8p23, 0x1p-600}, r), 12);
    EXPECT_EQ(r.re, kInf);
  }
}

// Both products count when their exponent sums differ by 79; at 80 the smaller is dropped and
// the exact tie a*c rounds to even although the exact product rounds up.
TEST(MulDoublePrecisionRoutine, SeventyNineBinadeRule) {
  for (const char* name : kMul64) {
    auto* f = cat::exported<vek64fc>(name);
    const double a = 0x1.0000002p600, b = -0x1p300, c = 0x1.0000004p-100;
    vek64fc r;
    EXPECT_EQ(cat::callOne(f, {a, b}, {c, 0x1p121}, r), 0);
    EXPECT_EQ(r.re, 0x1.0000006000001p+500) << vt::hexOf(r.re);
    EXPECT_EQ(cat::callOne(f, {a, b}, {c, 0x1p120}, r), 0);
    EXPECT_EQ(r.re, 0x1.0000006p+500) << vt::hexOf(r.re);
  }
}

// The range edges: an element whose parts all lie in range stays on the double-double path,
// which resolves a tie a*c by a product b*d 80 to 100 binades below it; one part just outside
// sends the element to the routine, which drops that product and rounds the tie to even.
// Upper edge on a (upper word 0x5fd6a09d in range, 0x5fd6a09e not), lower edge on b (2^-459
// in range, the next smaller double not).
TEST(MulDoublePrecisionRoutine, RangeEdges) {
  // Two elements (a, b) * (c, d) each: in range, and with one part moved just out of range.
  struct Edge {
    vek64fc inRange, outOfRange, y;
  };
  // a = m * 2^510, m = 1 + 0x6a09d * 2^-20 + 2^-27, c = (1 + 2^-26) * 2^-100: a*c is an exact
  // tie; b*d = 2^320 lies 90 binades below. Out of range: upper word 0x5fd6a09e.
  const Edge upper{{vt::f64(0x5fd6a09d02000000ull), 0x1p200},
                   {vt::f64(0x5fd6a09e02000000ull), 0x1p200},
                   {0x1.0000004p-100, 0x1p120}};
  // a = (1 + 2^-27) 2^10, c = (1 + 2^-26) 2^10: a tie at 2^20; b*d = 2^-69, 89 binades
  // below. Out of range: b just below 2^-459.
  const Edge lower{{0x1.0000002p10, 0x1p-459},
                   {0x1.0000002p10, std::nextafter(0x1p-459, 0.0)},
                   {0x1.0000004p10, 0x1p390}};
  for (const char* name : kMul64) {
    auto* f = cat::exported<vek64fc>(name);
    for (const Edge& e : {upper, lower}) {
      bool vectorSeesSmallTerm = false, routineDropsIt = false;
      for (double sign : {1.0, -1.0}) {
        for (int out = 0; out < 2; ++out) {
          vek64fc x = out ? e.outOfRange : e.inRange, r;
          x.im *= sign;
          EXPECT_EQ(cat::callOne(f, x, e.y, r), 0);
          mpc_t z;
          mpc_init2(z, 256);
          cat::reference(z, x, e.y, cat::Op::kMul);
          const double correct = mpfr_get_d(mpc_realref(z), MPFR_RNDN);
          mpc_clear(z);
          const double tie = x.re * e.y.re;  // a*c alone, rounded to even
          if (out) {
            EXPECT_EQ(r.re, tie) << name << " routine " << vt::hexOf(r.re);
            routineDropsIt |= tie != correct;
          } else {
            EXPECT_EQ(r.re, correct) << name << " vector path " << vt::hexOf(r.re);
            vectorSeesSmallTerm |= tie != correct;
          }
        }
      }
      EXPECT_TRUE(vectorSeesSmallTerm && routineDropsIt) << "the fixture must separate the paths";
    }
  }
}

// The routine multiplies its parts by 1.0 first: under the caller's denormals-are-zero a
// subnormal part is a zero and takes the zero rule.
TEST(MulDoublePrecisionRoutine, DenormalsAreZero) {
  for (const char* name : kConj64) {
    auto* f = cat::exported<vek64fc>(name);
    vek64fc r;
    EXPECT_EQ(cat::callOne(f, {5e-324, 1}, {1, 5e-324}, r), 0);
    EXPECT_EQ(r.re, 1e-323);
    cat::inRounding(0x0040, [&] {  // DAZ
      EXPECT_EQ(cat::callOne(f, {5e-324, 1}, {1, 5e-324}, r), 0);
    });
    EXPECT_TRUE(vt::sameBits(r.re, 0.0) && r.im == 1) << vt::hexOf(r.re);
  }
}

// A block of 16 with a zero part at element 2 and an overflow at element 9.
TEST(MulDoublePrecisionRoutine, SpecialLanesInOneBlock) {
  for (const char* name : kMul64) {
    auto* f = cat::exported<vek64fc>(name);
    std::vector<vek64fc> x(16, vek64fc{1.5, -2}), y(16, vek64fc{3, 0.25});
    x[2] = {0, 3};
    x[9] = {1e300, 0};
    y[9] = {1e10, 0};
    vt::Guarded<vek64fc> gx(x), gy(y), r(16);
    EXPECT_EQ(f(gx.data(), gy.data(), r.data(), 16), 12);
    EXPECT_TRUE(vt::sameBits(r[2].re, -0.75) && vt::sameBits(r[2].im, 9.0));
    EXPECT_EQ(r[9].re, kInf);
    EXPECT_TRUE(vt::sameBits(r[9].im, 0.0));
    EXPECT_EQ(r[0].re, 1.5 * 3 + 0.5);
  }
}

// ---- accuracy against MPC -----------------------------------------------------------------
template <class C, class G>
cat::Accuracy measure(const char* name, cat::Op op, int n, G gen) {
  cat::Accuracy acc;
  auto* f = cat::exported<C>(name);
  if (!f) return acc;
  vt::Rng rng(0x5eed + n);
  vt::Guarded<C> x(n), y(n), r(n);
  for (int i = 0; i < n; ++i) {
    x[i] = gen(rng);
    y[i] = gen(rng);
  }
  f(x.data(), y.data(), r.data(), n);
  for (int i = 0; i < n; ++i) acc.add(r[i], x[i], y[i], op);
  return acc;
}

TEST(MulAccuracy, AgainstMpc) {
  auto f32 = [](int lo, int hi) {
    return [=](vt::Rng& g) { return vek32fc{cat::randFloat(g, lo, hi), cat::randFloat(g, lo, hi)}; };
  };
  auto f64 = [](int lo, int hi) {
    return [=](vt::Rng& g) { return vek64fc{cat::randDouble(g, lo, hi), cat::randDouble(g, lo, hi)}; };
  };
  std::printf("Mul / MulByConj componentwise error against MPC:\n");
  for (auto op : {cat::Op::kMul, cat::Op::kMulByConj}) {
    const bool c = op == cat::Op::kMulByConj;
    const char* n21 = c ? "veksMulByConj_32fc_A21" : "veksMul_32fc_A21";
    const char* n24 = c ? "veksMulByConj_32fc_A24" : "veksMul_32fc_A24";
    const char* n11 = c ? "veksMulByConj_32fc_A11" : "veksMul_32fc_A11";
    const char* n50 = c ? "veksMulByConj_64fc_A50" : "veksMul_64fc_A50";
    const char* n53 = c ? "veksMulByConj_64fc_A53" : "veksMul_64fc_A53";
    const char* n26 = c ? "veksMulByConj_64fc_A26" : "veksMul_64fc_A26";
    for (const char* n : {n21, n24}) {
      auto a = measure<vek32fc>(n, op, 20000, f32(64, 190));
      a.report(std::string(n) + " moderate");
      EXPECT_LE(a.maxUlp, 1.0) << a.worst;
      // products beyond the single range and below it (subnormal results)
      auto b = measure<vek32fc>(n, op, 4000, f32(180, 254));
      b.report(std::string(n) + " near overflow");
      EXPECT_LE(b.maxUlp, 1.0) << b.worst;
      auto s = measure<vek32fc>(n, op, 4000, f32(0, 70));
      s.report(std::string(n) + " near underflow");
      EXPECT_LE(s.maxUlp, 1.0) << s.worst;
    }
    for (const char* n : {n50, n53}) {
      auto a = measure<vek64fc>(n, op, 20000, f64(700, 1340));
      a.report(std::string(n) + " moderate (vector path)");
      EXPECT_LE(a.maxUlp, 1.0) << a.worst;
      auto b = measure<vek64fc>(n, op, 4000, f64(1400, 2046));
      b.report(std::string(n) + " near overflow (routine)");
      EXPECT_LE(b.maxUlp, 1.0) << b.worst;
      auto s = measure<vek64fc>(n, op, 4000, f64(0, 560));
      s.report(std::string(n) + " near underflow (routine)");
      EXPECT_LE(s.maxUlp, 1.0) << s.worst;
      auto t = measure<vek64fc>(n, op, 4000, f64(423, 573));
      t.report(std::string(n) + " products near 2^-1022");
      EXPECT_LE(t.maxUlp, 1.0) << t.worst;
      auto w = measure<vek64fc>(n, op, 4000, f64(1, 2046));
      w.report(std::string(n) + " whole range");
      EXPECT_LE(w.maxUlp, 1.0) << w.worst;
    }
    // The plain kernels round each product and each sum once, so a part may lose its bits to
    // cancellation; their class bound is held normwise (in ulps of |x y|).
    double n11w = 0, n26w = 0;
    {
      vt::Rng g(77);
      const int n = 20000;
      vt::Guarded<vek32fc> x(n), y(n), r(n);
      vt::Guarded<vek64fc> X(n), Y(n), R(n);
      for (int i = 0; i < n; ++i) {
        x[i] = {cat::randFloat(g, 64, 190), cat::randFloat(g, 64, 190)};
        y[i] = {cat::randFloat(g, 64, 190), cat::randFloat(g, 64, 190)};
        X[i] = {cat::randDouble(g, 700, 1340), cat::randDouble(g, 700, 1340)};
        Y[i] = {cat::randDouble(g, 700, 1340), cat::randDouble(g, 700, 1340)};
      }
      cat::exported<vek32fc>(n11)(x.data(), y.data(), r.data(), n);
      cat::exported<vek64fc>(n26)(X.data(), Y.data(), R.data(), n);
      for (int i = 0; i < n; ++i) {
        n11w = std::fmax(n11w, cat::normwiseUlp(r[i], x[i], y[i], op));
        n26w = std::fmax(n26w, cat::normwiseUlp(R[i], X[i], Y[i], op));
      }
    }
    std::printf("  %-40s max %.4f ulp of |xy| (normwise)\n", n11, n11w);
    std::printf("  %-40s max %.4f ulp of |xy| (normwise)\n", n26, n26w);
    EXPECT_LE(n11w, 8192.0);
    EXPECT_LE(n26w, 134217728.0);
  }
}

// ---- the plain kernels ----------------------------------------------------------------------
TEST(MulPlainKernels, NoSpecialElements) {
  vek32fc r;
  auto* m11 = cat::exported<vek32fc>("veksMul_32fc_A11");
  EXPECT_EQ(cat::callOne(m11, {INFINITY, 0}, {1, 0}, r), 0);
  EXPECT_TRUE(r.re == INFINITY && vt::bitsOf(r.im) == 0xffc00000u);
  EXPECT_EQ(cat::callOne(m11, {1e38f, 1e38f}, {1e38f, 0}, r), 0);
  EXPECT_TRUE(r.re == INFINITY && r.im == INFINITY);
  vek64fc q;
  EXPECT_EQ(cat::callOne(cat::exported<vek64fc>("veksMul_64fc_A26"), {kInf, 0}, {1, 0}, q), 0);
  EXPECT_TRUE(q.re == kInf && vt::bitsOf(q.im) == 0xfff8000000000000ull);
}

// The formula of the plain kernels, element by element: (c a + (-(d b)), c b + d a).
template <class C>
C plainProduct(C x, C y) {
  volatile auto ca = y.re * x.re, db = y.im * x.im, cb = y.re * x.im, da = y.im * x.re;
  return C{ca + -db, cb + da};
}

// Whatever the destination's alignment (head, blocks, masked groups or masked groups only),
// every element gets the formula's result, nothing before or after the array is touched.
template <class C>
void alignmentCase(const char* name, int len, int offsetBytes) {
  auto* f = cat::exported<C>(name);
  if (!f) return;
  vt::Rng g(len * 131 + offsetBytes);
  vt::Guarded<C> x(len), y(len);
  for (int i = 0; i < len; ++i) {
    x[i] = C{decltype(x[i].re)(g.uniform(-4, 4)), decltype(x[i].re)(g.uniform(-4, 4))};
    y[i] = C{decltype(x[i].re)(g.uniform(-4, 4)), decltype(x[i].re)(g.uniform(-4, 4))};
  }
  // dst at the requested offset from a 64-byte line, with sentinels on both sides
  std::vector<unsigned char> mem(sizeof(C) * (len + 16) + 128, 0x5a);
  unsigned char* base = mem.data() + (64 - reinterpret_cast<uintptr_t>(mem.data()) % 64) + 64;
  C* dst = reinterpret_cast<C*>(base + offsetBytes);
  ASSERT_EQ(f(x.data(), y.data(), dst, len), 0);
  for (int i = 0; i < len; ++i) {
    const C want = plainProduct(x[i], y[i]);
    C got;
    std::memcpy(&got, dst + i, sizeof got);
    ASSERT_TRUE(vt::sameBits(got.re, want.re) && vt::sameBits(got.im, want.im))
        << name << " len " << len << " offset " << offsetBytes << " element " << i;
  }
  for (unsigned char* p = mem.data(); p < reinterpret_cast<unsigned char*>(dst); ++p) ASSERT_EQ(*p, 0x5a);
  for (unsigned char* p = reinterpret_cast<unsigned char*>(dst + len); p < mem.data() + mem.size(); ++p)
    ASSERT_EQ(*p, 0x5a);
}

TEST(MulPlainKernels, AlignmentHeadsBlocksAndMaskedGroups) {
  for (int len : {1, 7, 8, 9, 31, 32, 33, 39, 50, 71, 100})
    for (int off : {0, 4, 8, 16, 24, 56}) alignmentCase<vek32fc>("veksMul_32fc_A11", len, off);
  for (int len : {1, 15, 16, 18, 19, 20, 40, 41, 67})
    for (int off : {0, 8, 16, 32, 48}) alignmentCase<vek64fc>("veksMul_64fc_A26", len, off);
}

// ---- the real kernels ----------------------------------------------------------------------
template <class T>
void realKernel(const char* name) {
  using F = int(const T*, const T*, T*, int);
  auto* f = vt::fn<F>(name);
  ASSERT_NE(f, nullptr) << name;
  const int len = 33;
  vt::Guarded<T> a(len), b(len), r(len);
  vt::Rng g(3);
  for (int i = 0; i < len; ++i) {
    a[i] = T(g.uniform(-1e3, 1e3));
    b[i] = T(g.uniform(-1e3, 1e3));
  }
  a[5] = 0;
  b[5] = T(INFINITY);
  a[32] = T(INFINITY);
  b[32] = -0.0;
  for (const auto& mode : vt::kRoundingModes) {
    cat::inRounding(mode.rc, [&] {
      EXPECT_EQ(f(a.data(), b.data(), r.data(), len), 0);
      for (int i = 0; i < len; ++i) {
        volatile T p = a[i];
        p = p * b[i];
        EXPECT_TRUE(vt::sameBits(r[i], T(p))) << name << " " << mode.name << " element " << i;
      }
    });
  }
  EXPECT_TRUE(std::isnan(r[5]) && std::signbit(r[5]));
}

TEST(MulReal, OneRoundedProduct) {
  realKernel<float>("veksMul_32f_A24");
  realKernel<double>("veksMul_64f_A53");
}

// ---- blocks, steps and tails ----------------------------------------------------------------
// An element's result and status do not depend on where it lies in the call: every slice of an
// array with special, overflowing and (64fc) out-of-range elements among ordinary ones, called
// on its own and in place, gives the bits of the whole call and the status of its elements.
template <class C>
void slicesAgree(const char* name) {
  using T = typename cat::Real<C>::T;
  auto* f = cat::exported<C>(name);
  if (!f) return;
  const int n = 77;
  vt::Rng g(41);
  vt::Guarded<C> x(n), y(n), whole(n);
  auto part = [&]() -> T {
    const uint64_t k = g.next() % 8;
    if (k == 0) return sizeof(T) == 4 ? T(g.anyFloat()) : T(g.anyDouble());
    if (k == 1) return T(g.uniform(-1, 1) * (sizeof(T) == 4 ? 3e19 : 1e154));  // near overflow or the range edge
    return T(g.uniform(-1e6, 1e6));
  };
  for (int i = 0; i < n; ++i) {
    x[i] = C{part(), part()};
    y[i] = C{part(), part()};
  }
  x[20] = C{T(INFINITY), T(1)};
  y[45] = C{T(NAN), T(2)};
  std::vector<int> status(n);
  for (int i = 0; i < n; ++i) {
    vt::Guarded<C> one(1);
    status[i] = f(x.data() + i, y.data() + i, one.data(), 1);
  }
  ASSERT_EQ(f(x.data(), y.data(), whole.data(), n), *std::max_element(status.begin(), status.end()));
  auto same = [](C a, C b) { return vt::sameBits(a.re, b.re) && vt::sameBits(a.im, b.im); };
  for (int start : {0, 1, 3, 8, 13, 16, 31}) {
    for (int len = 1; start + len <= n; ++len) {
      const int want = *std::max_element(status.begin() + start, status.begin() + start + len);
      vt::Guarded<C> r(len), inPlace(len);
      for (int i = 0; i < len; ++i) inPlace[i] = x[start + i];
      EXPECT_EQ(f(x.data() + start, y.data() + start, r.data(), len), want) << name << " " << start << "+" << len;
      EXPECT_EQ(f(inPlace.data(), y.data() + start, inPlace.data(), len), want) << name << " in place";
      for (int i = 0; i < len; ++i) {
        ASSERT_TRUE(same(r[i], whole[start + i])) << name << " slice " << start << "+" << len << " element " << i;
        ASSERT_TRUE(same(inPlace[i], whole[start + i])) << name << " in place " << start << "+" << len << " element " << i;
      }
    }
  }
}

TEST(MulBlocks, SlicesAgreeWithTheWholeCall) {
  for (const char* name : kMul32) slicesAgree<vek32fc>(name);
  for (const char* name : kConj32) slicesAgree<vek32fc>(name);
  for (const char* name : kMul64) slicesAgree<vek64fc>(name);
  for (const char* name : kConj64) slicesAgree<vek64fc>(name);
}

}  // namespace
