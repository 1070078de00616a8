// Complex exponential: the tables' known rows, the special values of every kernel (infinities
// and NaNs in each position, signed zeros, overflow status 12 at the thresholds), blocks against
// the one-element tail, and accuracy against MPC per part in round-to-nearest (checked) and the
// directed modes (reported, with a loose sanity bound).
#include "explog/exp_complex.h"

#include <gtest/gtest.h>
#include <mpc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "complex/cplx_explog.h"
#include "frame/built.h"
#include "vekvm_test.h"

namespace {

template <class C>
using Kernel = int(const C*, C*, int);

using vt::resolve;

struct Named32 {
  const char* name;
  Kernel<vek32fc>* internal;
  double bound;
};
const Named32 kK32[3] = {{"veksExp_32fc_A21", vekvm::expKernel_32fc_A21, 8},
                         {"veksExp_32fc_A24", vekvm::expKernel_32fc_A24, 1},
                         {"veksExp_32fc_A11", vekvm::expKernel_32fc_A21, 8192}};
struct Named64 {
  const char* name;
  Kernel<vek64fc>* internal;
  double bound;
};
// One kernel serves the three 64fc classes; it holds 1 ulp per part in all of them.
const Named64 kK64[3] = {{"veksExp_64fc_A53", vekvm::expKernel_64fc, 1},
                         {"veksExp_64fc_A50", vekvm::expKernel_64fc, 1},
                         {"veksExp_64fc_A26", vekvm::expKernel_64fc, 1}};
Kernel<vek64fc>* k64(int s) { return resolve(VEKVM_BUILT_Exp_64fc, kK64[s].name, kK64[s].internal); }
Kernel<vek32fc>* k32(int s) { return resolve(VEKVM_BUILT_Exp_32fc, kK32[s].name, kK32[s].internal); }

template <class C>
int callAt(Kernel<C>* k, C x, C& y, int pos = 0, int len = 1) {
  return vt::callAt(k, x, y, pos, len, C{0.5, 0.25});
}

TEST(ExpComplexTables, KnownRows) {
  const uint32_t t128[4][3] = {{0, 0x3f800000, 0},
                               {1, 0x3f80b1ed, 0x331fb333},
                               {64, 0x3fb504f3, 0x32cfe77a},
                               {127, 0x3ffe9e11, 0x3338f71f}};
  for (auto& r : t128) {
    EXPECT_EQ(vt::bitsOf(vekvm::exp2Table128_32f[2 * r[0]]), r[1]) << r[0];
    EXPECT_EQ(vt::bitsOf(vekvm::exp2Table128_32f[2 * r[0] + 1]), r[2]) << r[0];
  }
  EXPECT_EQ(vt::bitsOf(vekvm::exp2Table1024_64f[0]), 0x3fc5555556e68764ull);
  EXPECT_EQ(vt::bitsOf(vekvm::exp2Table1024_64f[1]), 0x3fc55908096aae03ull);
  EXPECT_EQ(vt::bitsOf(vekvm::exp2Table1024_64f[512]), 0x3fce2b7de0365ab3ull);
  EXPECT_EQ(vt::bitsOf(vekvm::exp2Table1024_64f[1023]), 0x3fd551a348610137ull);
  // The signed rows differ from the scalar sine-cosine table only in the signs of zeros.
  const auto& S = vekvm::sinCosPi32Signed;
  const auto& U = vekvm::sinCosPi32Table_64f;
  const uint64_t neg0 = 0x8000000000000000ull;
  EXPECT_EQ(vt::bitsOf(S[0].sinHigh), neg0);
  EXPECT_EQ(vt::bitsOf(S[0].sinLow), neg0);
  EXPECT_EQ(vt::bitsOf(S[16].sinLow), neg0);
  EXPECT_EQ(vt::bitsOf(S[32].sinHigh), neg0);
  EXPECT_EQ(vt::bitsOf(S[32].sinLow), neg0);
  EXPECT_EQ(vt::bitsOf(S[48].sinLow), neg0);
  EXPECT_EQ(vt::bitsOf(S[48].cosOffset), 0u);
  for (int i = 0; i < 64; ++i) {
    EXPECT_EQ(S[i].cosOffset, U[i].cosOffset) << i;
    EXPECT_EQ(S[i].sinHigh, U[i].sinHigh) << i;
    EXPECT_EQ(S[i].sinLow, U[i].sinLow) << i;
    EXPECT_TRUE(vt::sameBits(S[i].cosBase, U[i].cosBase)) << i;
  }
}

// ---- special values ------------------------------------------------------------------------------
// An expected part: a value bit for bit, any NaN, or a finite value of the given sign (tiny
// or rounded results whose digits the accuracy tests check).
struct Want {
  enum Kind { kValue, kNaN, kFinite } kind;
  double v;
};
Want V(double v) { return {Want::kValue, v}; }
Want Finite(double sign) { return {Want::kFinite, sign}; }
const Want kNaN{Want::kNaN, 0};
template <class T>
bool matches(T got, const Want& w) {
  if (w.kind == Want::kNaN) return std::isnan(got);
  if (w.kind == Want::kFinite) return std::isfinite(got) && std::signbit(got) == std::signbit(w.v);
  return vt::sameBits(got, T(w.v));
}

struct Row {
  double re, im;
  Want wr, wi;
  int status;
};
const double kInf = std::numeric_limits<double>::infinity();
const double kQNaN = std::numeric_limits<double>::quiet_NaN();

// Rows every kernel shares (the 64fc kernel reaches its element routine for all but the first).
const std::vector<Row> kCommon = {
    {0, 0, V(1), V(0), 0},
    {0, -0.0, V(1), V(-0.0), 0},
    {-0.0, 0, V(1), V(0), 0},
    {kInf, 1, V(kInf), V(kInf), 0},
    {kInf, -1, V(kInf), V(-kInf), 0},
    {kInf, 3, V(-kInf), V(kInf), 0},
    {-kInf, 3, V(-0.0), V(0), 0},
    {-kInf, -1, V(0), V(-0.0), 0},
    {kInf, 0, V(kInf), V(0), 0},
    {kInf, -0.0, V(kInf), V(-0.0), 0},
    {-kInf, 0, V(0), V(0), 0},
    {-kInf, -0.0, V(0), V(-0.0), 0},
    {kInf, kInf, V(kInf), kNaN, 0},
    {kInf, kQNaN, V(kInf), kNaN, 0},
    {-kInf, kInf, V(0), V(0), 0},
    {-kInf, -kInf, V(0), V(-0.0), 0},
    {-kInf, kQNaN, V(0), V(0), 0},
    {kQNaN, 0, kNaN, V(0), 0},
    {kQNaN, -0.0, kNaN, V(-0.0), 0},
    {kQNaN, 1, kNaN, kNaN, 0},
    {kQNaN, kInf, kNaN, kNaN, 0},
    {kQNaN, kQNaN, kNaN, kNaN, 0},
    {1, kQNaN, kNaN, kNaN, 0},
    {1, kInf, kNaN, kNaN, 0},
    {-1, -kInf, kNaN, kNaN, 0},
    {0, kInf, kNaN, kNaN, 0},
};
const std::vector<Row> k32Only = {
    {100, 1, V(kInf), V(kInf), 12},
    {100, -1, V(kInf), V(-kInf), 12},
    {100, 0, V(kInf), V(0), 0},
    {100, -0.0, V(kInf), V(-0.0), 0},
    {88.8, 1e-30, V(kInf), Finite(1), 12},  // A24: on the vector path
    {88.8, -1e-30, V(kInf), Finite(-1), 12},
    {700, -1e-30, V(kInf), V(-kInf), 12},
    {600, 2, V(-kInf), V(kInf), 12},
    {1e30, 2, V(-kInf), V(kInf), 12},
    {-1e30, 2, V(-0.0), V(0), 0},
    {-600, 2, V(-0.0), V(0), 0},
    {-100, 1, Finite(1), Finite(1), 0},  // subnormal parts
    {-110, 1, V(0), V(0), 0},
    {1e30, 0, V(kInf), V(0), 0},
    {-1e30, -0.0, V(0), V(-0.0), 0},
    {3, 0, V(float(std::exp(3.0L))), V(0), 0},
    {std::numeric_limits<float>::max(), kInf, kNaN, kNaN, 0},
};

template <class C>
void checkRows(const char* name, Kernel<C>* k, const std::vector<Row>& rows) {
  using T = decltype(C::re);
  for (const Row& r : rows) {
    for (int pos : {0, 5, 16}) {  // alone, inside a block's tail and first in a second block
      C y;
      const int len = pos == 0 ? 1 : pos == 5 ? 7 : 33;
      const int st = callAt<C>(k, C{T(r.re), T(r.im)}, y, pos, len);
      EXPECT_EQ(st, r.status) << name << " (" << r.re << ", " << r.im << ") at " << pos;
      EXPECT_TRUE(matches(y.re, r.wr) && matches(y.im, r.wi))
          << name << " (" << r.re << ", " << r.im << ") at " << pos << " -> (" << vt::hexOf(y.re) << ", "
          << vt::hexOf(y.im) << ")";
    }
  }
}

TEST(ExpComplexSpecial, Float) {
  for (int c = 0; c < 3; ++c) {
    checkRows<vek32fc>(kK32[c].name, k32(c), kCommon);
    checkRows<vek32fc>(kK32[c].name, k32(c), k32Only);
  }
}

const std::vector<Row> k64Only = {
    {710, 0.5, V(kInf), Finite(1), 12},
    {710, 0, V(kInf), V(0), 0},
    {-710, 0.5, Finite(1), Finite(1), 0},
    {-800, 0.5, V(0), V(0), 0},
    {1e300, 2, V(-kInf), V(kInf), 12},
    {-1e300, -2, V(-0.0), V(-0.0), 0},
    {3, 0, V(double(std::exp(3.0L))), V(0), 0},
    {3, -0.0, V(double(std::exp(3.0L))), V(-0.0), 0},
    {-500, 0, Finite(1), V(0), 0},
    {511, -0.0, Finite(1), V(-0.0), 0},
    {0.5, -0.0, V(double(std::exp(0.5L))), V(-0.0), 0},
};

TEST(ExpComplexSpecial, Double) {
  for (int c = 0; c < 3; ++c) {
    checkRows<vek64fc>(kK64[c].name, k64(c), kCommon);
    checkRows<vek64fc>(kK64[c].name, k64(c), k64Only);
  }
}

// Elements with a part of 512 or more, or a NaN part, are exactly the x87 routine's results.
TEST(ExpComplexSpecial, DoubleSpecialElementsAreTheRoutine) {
  vt::Rng g(11);
  const int n = 41;
  vt::Guarded<vek64fc> src(n), dst(n);
  for (int i = 0; i < n; ++i) {
    const double big = std::ldexp(g.uniform(1, 2), 9 + int(g.next() % 8));
    switch (i % 4) {
      case 0: src[i] = {g.uniform(-700, 700), (g.next() & 1) ? big : -big}; break;
      case 1: src[i] = {(g.next() & 1) ? 512.0 : -512.0, g.uniform(-10, 10)}; break;
      case 2: src[i] = {g.uniform(-5, 5), std::nan("")}; break;
      default: src[i] = {g.uniform(-5, 5), g.uniform(-5, 5)}; break;
    }
  }
  k64(0)(src.data(), dst.data(), n);
  for (int i = 0; i < n; i += 1) {
    if (i % 4 == 3) continue;
    double z[2] = {src[i].re, src[i].im}, r[2];
    vekvm::cplxExp_64fc(r, z);
    EXPECT_TRUE(vt::sameBits(dst[i].re, r[0]) && vt::sameBits(dst[i].im, r[1])) << i;
  }
}

// 64fc: the caller's MXCSR masks stay in force (exit step only), the x87 control word is the
// caller's again afterwards and does not change the results.
TEST(ExpComplexGuard, DoubleControlWords) {
  const int n = 9;
  vt::Guarded<vek64fc> src(n), a(n), b(n);
  for (int i = 0; i < n; ++i) src[i] = {0.25 * i - 1, i % 2 ? 600.0 : 0.5 * i};  // specials among them
  ASSERT_EQ(k64(0)(src.data(), a.data(), n), 0);
  vt::FpStateScope scope;
  const uint16_t cw = 0x0e72;  // 53-bit precision, round up, invalid and overflow unmasked
  vt::setX87Control(cw);
  const uint32_t mx = vt::kMxcsrDefault & ~0x0200u;  // divide-by-zero unmasked: never raised here
  vt::setMxcsr(mx);
  EXPECT_EQ(k64(0)(src.data(), b.data(), n), 0);
  EXPECT_EQ(vt::getX87Control(), cw);
  EXPECT_EQ(vt::getMxcsr() & ~0x3fu, mx);
  vt::setMxcsr(vt::kMxcsrDefault);
  for (int i = 0; i < n; ++i) EXPECT_TRUE(vt::sameBits(a[i].re, b[i].re) && vt::sameBits(a[i].im, b[i].im)) << i;
}

// e^(x + 0i) keeps the zero's sign in every rounding mode, also on the vector paths.
TEST(ExpComplexSpecial, ZeroImaginaryPartInEveryMode) {
  for (const auto& mode : vt::kRoundingModes) {
    vt::FpStateScope scope;
    vt::setMxcsr(vt::kMxcsrDefault | mode.rc);
    for (double x : {0.0, 1.0, -3.5, 80.0, 500.0}) {
      for (double z : {0.0, -0.0}) {
        for (int c = 0; c < 3; ++c) {
          vek32fc y;
          callAt<vek32fc>(k32(c), {float(x), float(z)}, y, 2, 5);
          EXPECT_TRUE(vt::sameBits(y.im, float(z))) << kK32[c].name << " " << mode.name << " " << x << " " << z;
        }
        vek64fc y;
        callAt<vek64fc>(k64(0), {x, z}, y, 2, 5);
        EXPECT_TRUE(vt::sameBits(y.im, z)) << "64fc " << mode.name << " " << x << " " << z << " " << vt::hexOf(y.im);
      }
    }
  }
}

// The overflow status at the thresholds of the float range: e^x cos y just below and above it.
TEST(ExpComplexSpecial, FloatOverflowThreshold) {
  const float below = vt::f32(0x42b17217);  // 88.72283172607422: e^x < FLT_MAX
  const float above = vt::f32(0x42b17218);
  for (int c = 0; c < 3; ++c) {
    vek32fc y;
    EXPECT_EQ(callAt<vek32fc>(k32(c), {below, 1e-6f}, y, 3, 20), 0) << kK32[c].name;
    EXPECT_TRUE(std::isfinite(y.re)) << kK32[c].name;
    EXPECT_EQ(callAt<vek32fc>(k32(c), {above, 1e-6f}, y, 3, 20), 12) << kK32[c].name;
    EXPECT_TRUE(std::isinf(y.re) && std::isfinite(y.im)) << kK32[c].name;
    EXPECT_EQ(callAt<vek32fc>(k32(c), {above, 0.0f}, y, 3, 20), 0) << kK32[c].name;
    // the status is the last one in index order; a later plain element does not clear it
    vt::Guarded<vek32fc> src(40), dst(40);
    for (int i = 0; i < 40; ++i) src[i] = {1, 1};
    src[2] = {above, 1};
    src[30] = {700, 1};
    EXPECT_EQ(k32(c)(src.data(), dst.data(), 40), 12) << kK32[c].name;
  }
}

// exp(1 + 20000i) goes to the element rule: e cos 20000 + i e sin 20000 to float accuracy.
TEST(ExpComplexSpecial, HugeImaginaryPart) {
  const long double e = std::exp(1.0L);
  for (int c = 0; c < 3; ++c) {
    for (float yv : {20000.0f, -20000.0f, 1e30f, 10000.5f}) {
      vek32fc y;
      EXPECT_EQ(callAt<vek32fc>(k32(c), {1, yv}, y, 1, 3), 0);
      EXPECT_NEAR(y.re, float(e * std::cos((long double)yv)), 3e-7) << kK32[c].name << " " << yv;
      EXPECT_NEAR(y.im, float(e * std::sin((long double)yv)), 3e-7) << kK32[c].name << " " << yv;
    }
  }
}

// Blocks (in place and out of place) give what elements one at a time give, special ones among
// them; nothing beyond the length is written.
TEST(ExpComplexFrame, BlocksMatchOneAtATime) {
  vt::Rng g(7);
  const int n = 53;
  std::vector<vek32fc> in(n);
  const float specials[][2] = {{100, 1}, {INFINITY, 2}, {NAN, 1}, {1, 3e4f}, {-INFINITY, -INFINITY}, {2, NAN}, {90, 1}};
  for (int i = 0; i < n; ++i) in[i] = {float(g.uniform(-90, 90)), float(g.uniform(-12000, 12000))};
  for (int i = 0; i < 7; ++i) in[3 + 7 * i] = {specials[i][0], specials[i][1]};
  for (int c = 0; c < 3; ++c) {
    vt::Guarded<vek32fc> src(n), dst(n + 1), one(1), res(1);
    for (int i = 0; i < n; ++i) src[i] = in[i];
    dst[n] = {1234, 5678};
    const int st = k32(c)(src.data(), dst.data(), n);
    int last = 0;
    for (int i = 0; i < n; ++i) {
      one[0] = in[i];
      const int s1 = k32(c)(one.data(), res.data(), 1);
      if (s1) last = s1;
      EXPECT_TRUE(vt::sameBits(dst[i].re, res[0].re) || (std::isnan(dst[i].re) && std::isnan(res[0].re))) << i;
      EXPECT_TRUE(vt::sameBits(dst[i].im, res[0].im) || (std::isnan(dst[i].im) && std::isnan(res[0].im))) << i;
    }
    EXPECT_EQ(st, last);
    EXPECT_EQ(dst[n].re, 1234);
    EXPECT_EQ(dst[n].im, 5678);
    // in place
    for (int i = 0; i < n; ++i) src[i] = in[i];
    EXPECT_EQ(k32(c)(src.data(), src.data(), n), st);
    for (int i = 0; i < n; ++i)
      EXPECT_TRUE(vt::sameBits(src[i].re, dst[i].re) || std::isnan(dst[i].re)) << i;
  }
}

// ---- accuracy against MPC --------------------------------------------------------------------------
template <class T>
struct Sample {
  std::vector<T> re, im;
  void add(T a, T b) {
    re.push_back(a);
    im.push_back(b);
  }
};

// Random moderate inputs, real parts near the overflow and underflow ends and around the
// special-test edges, tiny and huge imaginary parts, imaginary parts near multiples of pi/2.
template <class T>
Sample<T> inputs(int n) {
  vt::Rng g(sizeof(T) == 4 ? 0xe32fc : 0xe64fc);
  Sample<T> s;
  const bool f = sizeof(T) == 4;
  const double xmax = f ? 88.72 : 709.78, xmin = f ? -103.9 : -745.1, ylim = f ? 10000 : 512;
  auto sign = [&](double v) { return (g.next() & 1) ? -v : v; };
  for (int i = 0; i < n; ++i) s.add(T(g.uniform(-10, 10)), T(g.uniform(-10, 10)));
  for (int i = 0; i < n; ++i) s.add(T(g.uniform(xmin, xmax)), T(g.uniform(-ylim, ylim)));
  for (int i = 0; i < n / 4; ++i) s.add(T(g.uniform(xmax - 2, xmax)), T(g.uniform(-ylim, ylim)));
  for (int i = 0; i < n / 4; ++i) s.add(T(g.uniform(xmin, xmin + 20)), T(g.uniform(-4, 4)));
  for (int i = 0; i < n / 4; ++i) {  // the vector/special edges of the real part
    const double e = f ? (g.next() & 1 ? 87.33654 : 708.396) : 512;
    s.add(T(sign(e * (1 + g.uniform(-1e-4, 1e-4)))), T(g.uniform(-3, 3)));
  }
  for (int i = 0; i < n / 4; ++i)  // imaginary parts at and beyond the special edge
    s.add(T(g.uniform(-5, 5)), T(sign(g.next() & 1 ? ylim * (1 + g.uniform(-1e-3, 1e-3))
                                                    : std::ldexp(g.uniform(1, 2), int(g.next() % 60) + 10))));
  for (int i = 0; i < n / 4; ++i)  // tiny imaginary parts
    s.add(T(g.uniform(-20, 20)), T(sign(std::ldexp(g.uniform(1, 2), -int(g.next() % (f ? 140 : 1060))))));
  for (int i = 0; i < n / 4; ++i) {  // near multiples of pi/2 (cancelling sine or cosine)
    const double k = double(g.next() % (f ? 6000 : 320)) * M_PI / 2;
    s.add(T(g.uniform(-3, 3)), T(sign(k + g.uniform(-1e-3, 1e-3))));
  }
  for (int i = 0; i < n / 8; ++i) s.add(T(sign(std::ldexp(g.uniform(1, 2), -int(g.next() % 60)))), T(g.uniform(-3, 3)));
  return s;
}

struct PartErr {
  double re = 0, im = 0;
  std::string reAt, imAt;
};

template <class T>
void reference(const Sample<T>& s, std::vector<mpc_ptr>& refs, std::vector<__mpc_struct>& store) {
  store.resize(s.re.size());
  for (size_t i = 0; i < s.re.size(); ++i) {
    mpc_t z;
    mpc_init2(&store[i], 200);
    mpc_init2(z, 64);
    mpfr_set_d(mpc_realref(z), double(s.re[i]), MPFR_RNDN);
    mpfr_set_d(mpc_imagref(z), double(s.im[i]), MPFR_RNDN);
    mpc_exp(&store[i], z, MPC_RNDNN);
    mpc_clear(z);
    refs.push_back(&store[i]);
  }
}

template <class C>
PartErr measure(Kernel<C>* k, const Sample<decltype(C::re)>& s, const std::vector<mpc_ptr>& refs, uint32_t rc) {
  const int n = int(s.re.size());
  vt::Guarded<C> x(n), y(n);
  for (int i = 0; i < n; ++i) x[i] = C{s.re[i], s.im[i]};
  {
    vt::FpStateScope scope;
    vt::setMxcsr(vt::kMxcsrDefault | rc);
    k(x.data(), y.data(), n);
  }
  PartErr e;
  for (int i = 0; i < n; ++i) {
    const double er = vt::ulpError(y[i].re, mpc_realref(refs[i]));
    const double ei = vt::ulpError(y[i].im, mpc_imagref(refs[i]));
    auto at = [&] {
      return "(" + vt::hexOf(x[i].re) + ", " + vt::hexOf(x[i].im) + ") -> (" + vt::hexOf(y[i].re) + ", " +
             vt::hexOf(y[i].im) + ")";
    };
    if (!(er <= e.re)) e.re = er, e.reAt = at();
    if (!(ei <= e.im)) e.im = ei, e.imAt = at();
  }
  return e;
}

template <class C, class Names, class Get>
void accuracy(const Names& names, Get get, int n, int classes) {
  using T = decltype(C::re);
  const Sample<T> s = inputs<T>(n);
  std::vector<__mpc_struct> store;
  std::vector<mpc_ptr> refs;
  reference(s, refs, store);
  for (int c = 0; c < classes; ++c) {
    for (const auto& mode : vt::kRoundingModes) {
      const PartErr e = measure<C>(get(c), s, refs, mode.rc);
      const bool nearest = mode.mpfr == MPFR_RNDN;
      std::printf("  %-16s %-12s real %.3f ulp, imag %.3f ulp over %zu%s\n", names[c].name, mode.name, e.re,
                  e.im, s.re.size(), nearest ? "" : " (directed)");
      std::printf("    worst real at %s\n    worst imag at %s\n", e.reAt.c_str(), e.imAt.c_str());
      // Directed modes: no promise, but no step may fall apart there (a few ulps at most).
      const double bound = nearest ? names[c].bound : 4 * names[c].bound + 8;
      EXPECT_LE(e.re, bound) << names[c].name << " " << mode.name << " real at " << e.reAt;
      EXPECT_LE(e.im, bound) << names[c].name << " " << mode.name << " imag at " << e.imAt;
    }
  }
  for (auto& z : store) mpc_clear(&z);
}

int samples(int base) { return vt::scaled(base, "VEKVM_EXPLOG_SCALE"); }

// A11 runs the A21 kernel; the three 64fc exports run one kernel.
TEST(ExpComplexAccuracy, Float) { accuracy<vek32fc>(kK32, [](int c) { return k32(c); }, samples(8000), 2); }
TEST(ExpComplexAccuracy, Double) { accuracy<vek64fc>(kK64, [](int c) { return k64(c); }, samples(8000), 1); }

}  // namespace
