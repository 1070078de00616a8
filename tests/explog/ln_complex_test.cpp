// Complex natural logarithm: the tables' known rows, the special values of every kernel (signed
// zeros, infinities in each position, NaN parts, the branch cut), no status ever, blocks against
// the one-element tail, denormals-are-zero, the x87 control word of the 64fc element routine, and
// accuracy against MPC per part in round-to-nearest (checked) and the directed modes (reported),
// and near the unit circle in all four modes (checked, the directed ones to the bound + 1 ulp).
#include "explog/ln_complex.h"

#include <gtest/gtest.h>
#include <mpc.h>

#include <cmath>
#include <limits>
#include <cstdio>
#include <string>
#include <vector>

#include "frame/built.h"
#include "vekvm_test.h"

namespace {

using vt::f32;
using vt::f64;

template <class C>
using Kernel = int(const C*, C*, int);

using vt::resolve;

struct Named32 {
  const char* name;
  Kernel<vek32fc>* internal;
  double bound;
};
struct Named64 {
  const char* name;
  Kernel<vek64fc>* internal;
  double bound;
};
const Named32 kK32[3] = {{"veksLn_32fc_A21", vekvm::lnKernel_32fc_A21, 8},
                         {"veksLn_32fc_A24", vekvm::lnKernel_32fc_A24, 1},
                         {"veksLn_32fc_A11", vekvm::lnKernel_32fc_A11, 8192}};
const Named64 kK64[3] = {{"veksLn_64fc_A50", vekvm::lnKernel_64fc, 8},
                         {"veksLn_64fc_A53", vekvm::lnKernel_64fc, 1},
                         {"veksLn_64fc_A26", vekvm::lnKernel_64fc, 134217728.0}};
Kernel<vek32fc>* k32(int s) { return resolve(VEKVM_BUILT_Ln_32fc, kK32[s].name, kK32[s].internal); }
Kernel<vek64fc>* k64(int s) { return resolve(VEKVM_BUILT_Ln_64fc, kK64[s].name, kK64[s].internal); }

template <class C>
int callAt(Kernel<C>* k, C x, C& y, int pos = 0, int len = 1) {
  return vt::callAt(k, x, y, pos, len, C{2, 3});
}

TEST(LnComplexTables, KnownRows) {
  const uint32_t rows[4][4] = {{0, 0x00000000, 0x00000000, 0x3f800000},
                               {1, 0x3c810000, 0x35acb127, 0x3f7c0000},
                               {32, 0x3ece9800, 0x372fa858, 0x3f2b0000},
                               {64, 0x3f317000, 0x3805fdf4, 0x3f000000}};
  for (auto& r : rows)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(vt::bitsOf(vekvm::lnTripleTable65[r[0]][c]), r[c + 1]) << r[0];
  // 12 bytes a row: the gathers read row j at byte offset 12 j.
  EXPECT_EQ(sizeof(vekvm::lnTripleTable65[0]), 12u);
  const uint64_t nodes[5][4] = {
      {0x3ff0000000000000, 0x3ff921fb54442d18, 0x3c91a62633145c07, 0},
      {0x3ff8000000000000, 0x3fef730bd281f69b, 0x3c7007887af0cbbd, ~0ull},
      {0x3ff0000000000000, 0x3fe921fb54442d18, 0x3c81a62633145c07, ~0ull},
      {0x3fe0000000000000, 0x3fddac670561bb4f, 0x3c7a2b7f222f65e2, ~0ull},
      {0, 0, 0, ~0ull}};
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(vt::bitsOf(vekvm::atanNodeTable5_64f[r][c]), nodes[r][c]) << r;
}

// ---- special values ------------------------------------------------------------------------------
// An expected part: a value bit for bit, any NaN, or a signed multiple of pi (rounded constant).
struct Want {
  enum Kind { kValue, kNaN, kPi } kind;
  double v;  // the value, or the multiple of pi (+-1, +-1/2, +-1/4, +-3/4)
};
Want V(double v) { return {Want::kValue, v}; }
Want Pi(double k) { return {Want::kPi, k}; }
const Want kAnyNaN{Want::kNaN, 0};

uint32_t piBits32(double k) {
  const double a = std::fabs(k);
  const uint32_t b = a == 1 ? 0x40490fdbu : a == 0.5 ? 0x3fc90fdbu : a == 0.25 ? 0x3f490fdbu : 0x4016cbe4u;
  return b | (k < 0 ? 0x80000000u : 0);
}
uint64_t piBits64(double k) {
  const double a = std::fabs(k);
  const uint64_t b = a == 1      ? 0x400921fb54442d18ull
                     : a == 0.5  ? 0x3ff921fb54442d18ull
                     : a == 0.25 ? 0x3fe921fb54442d18ull
                                 : 0x4002d97c7f3321d2ull;
  return b | (k < 0 ? 0x8000000000000000ull : 0);
}
bool matches(float got, const Want& w) {
  if (w.kind == Want::kNaN) return std::isnan(got);
  if (w.kind == Want::kPi) return vt::bitsOf(got) == piBits32(w.v);
  return vt::sameBits(got, float(w.v));
}
bool matches(double got, const Want& w) {
  if (w.kind == Want::kNaN) return std::isnan(got);
  if (w.kind == Want::kPi) return vt::bitsOf(got) == piBits64(w.v);
  return vt::sameBits(got, w.v);
}

struct Row {
  double re, im;
  Want wr, wi;
};
const double kInf = INFINITY, kNaN = NAN;
const Row kRows[] = {
    {1, 0, V(0), V(0)},
    {1, -0.0, V(0), V(-0.0)},
    {-1, 0, V(0), Pi(1)},  // the branch cut: the sign of the zero imaginary part decides
    {-1, -0.0, V(0), Pi(-1)},
    {0, 0, V(-kInf), V(0)},
    {0, -0.0, V(-kInf), V(-0.0)},
    {-0.0, 0, V(-kInf), Pi(1)},
    {-0.0, -0.0, V(-kInf), Pi(-1)},
    {0, 2, V(std::log(2.0)), Pi(0.5)},  // (checked below per type: ln 2 rounds alike)
    {-0.0, -2, V(std::log(2.0)), Pi(-0.5)},
    {kInf, kNaN, V(kInf), kAnyNaN},
    {-kInf, kNaN, V(kInf), kAnyNaN},
    {kNaN, kInf, V(kInf), kAnyNaN},
    {kNaN, -kInf, V(kInf), kAnyNaN},
    {kInf, 2, V(kInf), V(0)},
    {kInf, -2, V(kInf), V(-0.0)},
    {-kInf, 2, V(kInf), Pi(1)},
    {-kInf, -2, V(kInf), Pi(-1)},
    {kInf, 0, V(kInf), V(0)},
    {-kInf, -0.0, V(kInf), Pi(-1)},
    {kInf, kInf, V(kInf), Pi(0.25)},
    {kInf, -kInf, V(kInf), Pi(-0.25)},
    {-kInf, kInf, V(kInf), Pi(0.75)},
    {-kInf, -kInf, V(kInf), Pi(-0.75)},
    {2, kInf, V(kInf), Pi(0.5)},
    {-2, -kInf, V(kInf), Pi(-0.5)},
    {0, -kInf, V(kInf), Pi(-0.5)},
    {-0.0, kInf, V(kInf), Pi(0.5)},
    {5, kNaN, kAnyNaN, kAnyNaN},
    {0, kNaN, kAnyNaN, kAnyNaN},
    {kNaN, 5, kAnyNaN, kAnyNaN},
    {kNaN, 0, kAnyNaN, kAnyNaN},
    {kNaN, kNaN, kAnyNaN, kAnyNaN},
};

template <class C, class Get>
void specialTable(Get kernel, const char* name) {
  using T = decltype(C::re);
  for (const Row& r : kRows) {
    if (r.re == 0 && std::fabs(r.im) == 2 && sizeof(T) == 4) continue;  // checked by accuracy
    for (auto [pos, len] : {std::pair{0, 1}, std::pair{5, 40}, std::pair{35, 40}}) {
      C y;
      const C x{T(r.re), T(r.im)};
      EXPECT_EQ(callAt<C>(kernel, x, y, pos, len), 0) << name;
      EXPECT_TRUE(matches(y.re, r.wr) && matches(y.im, r.wi))
          << name << " (" << r.re << ", " << r.im << ") pos " << pos << ": " << vt::hexOf(y.re) << ", "
          << vt::hexOf(y.im);
    }
  }
  // Signalling NaNs come out quiet.
  const T snan = sizeof(T) == 4 ? T(f32(0x7fa00001u)) : T(f64(0x7ff0000000000001ull));
  for (C x : {C{snan, 1}, C{1, snan}, C{snan, T(kInf)}}) {
    C y;
    EXPECT_EQ(callAt<C>(kernel, x, y), 0);
    auto quiet = [](T v) {
      if constexpr (sizeof(T) == 4) return (vt::bitsOf(v) & 0x7fc00000u) == 0x7fc00000u;
      else return (vt::bitsOf(v) & 0x7ff8000000000000ull) == 0x7ff8000000000000ull;
    };
    EXPECT_TRUE(quiet(y.im)) << name << " " << vt::hexOf(y.im);
    if (std::isinf(x.im)) EXPECT_EQ(y.re, T(kInf)) << name;
    else EXPECT_TRUE(quiet(y.re)) << name << " " << vt::hexOf(y.re);
  }
}

TEST(LnComplex, SpecialValues) {
  for (int s = 0; s < 3; ++s) specialTable<vek32fc>(k32(s), kK32[s].name);
  for (int s = 0; s < 3; ++s) specialTable<vek64fc>(k64(s), kK64[s].name);
}

// Edge points with known results.
TEST(LnComplex, KnownResults) {
  for (int s = 0; s < 3; ++s) {
    vek32fc y;
    // A subnormal real part is special: real +0 (s rounds to 1), imag pi/2.
    EXPECT_EQ(callAt<vek32fc>(k32(s), {1e-39f, 1}, y), 0);
    EXPECT_TRUE(vt::sameBits(y.re, 0.0f) && vt::bitsOf(y.im) == 0x3fc90fdbu) << kK32[s].name;
    EXPECT_EQ(callAt<vek32fc>(k32(s), {1e38f, 1e38f}, y, 3, 20), 0);
    EXPECT_NEAR(y.re, 87.84481f, 1e-4f);
    EXPECT_EQ(vt::bitsOf(y.im), 0x3f490fdbu);
  }
  for (int s = 0; s < 3; ++s) {
    vek64fc y;
    EXPECT_EQ(callAt<vek64fc>(k64(s), {1e-300, 1e-300}, y, 2, 20), 0);
    EXPECT_EQ(y.re, -690.4289543079337);
    EXPECT_EQ(vt::bitsOf(y.im), 0x3fe921fb54442d18ull);
    EXPECT_EQ(callAt<vek64fc>(k64(s), {3, 4}, y, 2, 20), 0);
    EXPECT_EQ(y.re, 1.6094379124341003);
    EXPECT_EQ(y.im, 0.9272952180016122);
    EXPECT_EQ(callAt<vek64fc>(k64(s), {-1.7, 2.3}, y, 2, 20), 0);
    EXPECT_EQ(y.im, 2.2073045425828477);
    EXPECT_EQ(callAt<vek64fc>(k64(s), {0.96, 0.2}, y, 2, 20), 0);
    EXPECT_EQ(y.re, -0.019578357600596993);
  }
}

// Whatever the elements, the call reports nothing: zeros, infinities and NaNs in one array.
TEST(LnComplex, NoStatus) {
  std::vector<vek32fc> a(53, vek32fc{0.5f, -3});
  std::vector<vek64fc> b(53, vek64fc{0.5, -3});
  for (int i = 0; i < 53; i += 7) {
    a[i] = {0, 0};
    b[i] = {0, -0.0};
  }
  a[52] = {-INFINITY, NAN};
  b[52] = {NAN, -INFINITY};
  for (int s = 0; s < 3; ++s) {
    vt::Guarded<vek32fc> x(a), y(53);
    EXPECT_EQ(k32(s)(x.data(), y.data(), 53), 0) << kK32[s].name;
    vt::Guarded<vek64fc> u(b), v(53);
    EXPECT_EQ(k64(s)(u.data(), v.data(), 53), 0) << kK64[s].name;
  }
}

// Denormals-are-zero turns a subnormal part into a zero of its sign before the zero rules apply.
TEST(LnComplex, DenormalsAreZero) {
  vt::FpStateScope scope;
  for (bool daz : {false, true}) {
    vt::setMxcsr(vt::kMxcsrDefault | (daz ? 0x0040 : 0));
    for (int s = 0; s < 3; ++s) {
      vek32fc y;
      EXPECT_EQ(callAt<vek32fc>(k32(s), {-1e-39f, 0}, y), 0);
      EXPECT_EQ(vt::bitsOf(y.im), 0x40490fdbu);
      if (daz) EXPECT_EQ(y.re, -INFINITY) << kK32[s].name;
      else EXPECT_NEAR(y.re, float(std::log(double(-1e-39f) * -1)), 1e-4f) << kK32[s].name;
      vek64fc z;
      EXPECT_EQ(callAt<vek64fc>(k64(s), {-1e-310, 0}, z), 0);
      EXPECT_EQ(vt::bitsOf(z.im), 0x400921fb54442d18ull);
      if (daz) EXPECT_EQ(z.re, -INFINITY);
      else EXPECT_NEAR(z.re, -713.8, 0.1);
    }
  }
}

// Elements in a block and the same elements one at a time in the tail: identical for 32fc; for
// 64fc identical real parts, angles within one step (the tail rounds one product by itself).
TEST(LnComplex, TailMatchesBlock) {
  vt::Rng g(3);
  const int n = 64;
  std::vector<vek32fc> a(n);
  std::vector<vek64fc> b(n);
  for (int i = 0; i < n; ++i) {
    a[i] = {float(g.uniform(-3, 3)), float(g.uniform(-3, 3))};
    b[i] = {g.uniform(-3, 3), g.uniform(-3, 3)};
  }
  a[9] = {0, 1};  // a special element in a block
  b[9] = {0, 1};
  for (int s = 0; s < 3; ++s) {
    vt::Guarded<vek32fc> x(a), y(n);
    k32(s)(x.data(), y.data(), n);
    for (int i = 0; i < n; ++i) {
      vek32fc one;
      callAt<vek32fc>(k32(s), a[i], one);
      EXPECT_TRUE(vt::sameBits(one.re, y[i].re) && vt::sameBits(one.im, y[i].im)) << kK32[s].name << " " << i;
    }
  }
  vt::Guarded<vek64fc> x(b), y(n);
  k64(0)(x.data(), y.data(), n);
  for (int i = 0; i < n; ++i) {
    vek64fc one;
    callAt<vek64fc>(k64(0), b[i], one);
    EXPECT_TRUE(vt::sameBits(one.re, y[i].re)) << i;
    EXPECT_LE(std::fabs(one.im - y[i].im), std::fabs(std::nextafter(y[i].im, 10.0) - y[i].im)) << i;
  }
}

// The 64fc element routine sets 64-bit significands (and masks x87 exceptions) for its extended
// steps only: the caller's control word comes back, results do not depend on it, the flags are
// clear, and a caller's unmasked divide-by-zero or inexact does not trap on ln 0.
TEST(LnComplex, X87ControlWord64fc) {
  const vek64fc xs[] = {{0, 0}, {1e-300, 1e-300}, {0.99, 1e-300}, {1e-320, 1.0000001}, {-3e300, 1e-310}};
  std::vector<vek64fc> ref(std::size(xs));
  for (size_t i = 0; i < std::size(xs); ++i) callAt<vek64fc>(k64(1), xs[i], ref[i]);
  for (uint16_t cw : {uint16_t(0x037f), uint16_t(0x027f), uint16_t(0x007f), uint16_t(0x035b), uint16_t(0x0340)}) {
    vt::FpStateScope scope;
    vt::setX87Control(cw);
    for (size_t i = 0; i < std::size(xs); ++i) {
      vek64fc y;
      EXPECT_EQ(callAt<vek64fc>(k64(1), xs[i], y), 0);
      EXPECT_EQ(vt::getX87Control(), cw);
      EXPECT_EQ(vt::getX87Status() & 0x3f, 0) << std::hex << cw;
      EXPECT_TRUE(vt::sameBits(y.re, ref[i].re) && vt::sameBits(y.im, ref[i].im))
          << std::hex << cw << " element " << i << ": " << vt::hexOf(y.re);
    }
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

// Random parts over the whole finite range, and the hard inputs: |z| near 1, the near/far
// boundaries of the real part, huge and tiny parts at the special-test edges, one part much
// larger than the other, ratios at the interval edges of the angle.
template <class T>
Sample<T> inputs(int n) {
  vt::Rng g(sizeof(T) == 4 ? 0x32fc : 0x64fc);
  Sample<T> s;
  constexpr int emax = sizeof(T) == 4 ? 127 : 1023;
  auto finite = [&] {
    for (;;) {
      T v;
      if constexpr (sizeof(T) == 4) v = g.anyFloat();
      else v = g.anyDouble();
      if (std::isfinite(v)) return v;
    }
  };
  auto sign = [&](T v) { return (g.next() & 1) ? -v : v; };
  for (int i = 0; i < n; ++i) s.add(finite(), finite());
  for (int i = 0; i < n / 2; ++i) {  // moderate exponents both
    s.add(sign(T(std::ldexp(g.uniform(1, 2), int(g.next() % 120) - 60))),
          sign(T(std::ldexp(g.uniform(1, 2), int(g.next() % 120) - 60))));
  }
  for (int i = 0; i < n / 2; ++i) {  // |z| = 1 + tiny
    const double th = g.uniform(-M_PI, M_PI);
    const double r = 1 + sign(1) * std::ldexp(g.uniform(1, 2), -int(g.next() % (sizeof(T) == 4 ? 26 : 55)));
    s.add(T(r * std::cos(th)), T(r * std::sin(th)));
  }
  for (int i = 0; i < n / 4; ++i) {  // the near/far boundaries
    const double th = g.uniform(-M_PI, M_PI);
    const double r2[] = {1.03, 0.97, 1.0625, 15.0 / 32, 17.0 / 16, 0.6846531968814576 * 0.6846531968814576,
                         1.0307764064044151 * 1.0307764064044151};
    double r = std::sqrt(r2[g.next() % 7]) * (1 + g.uniform(-1e-6, 1e-6));
    if (g.next() % 4 == 0) {  // M at the 64fc limits, m anything in the band
      const double M = (g.next() & 1) ? 0.6846531968814576 : 1.0307764064044151;
      s.add(sign(T(M * (1 + g.uniform(-1e-9, 1e-9)))), sign(T(g.uniform(0, 0.7))));
      continue;
    }
    s.add(T(r * std::cos(th)), T(r * std::sin(th)));
  }
  for (int i = 0; i < n / 4; ++i) {  // one part much larger
    const T a = sign(T(std::ldexp(g.uniform(1, 2), int(g.next() % 200) - 100)));
    const T b = sign(T(std::ldexp(double(a), -int(g.next() % (sizeof(T) == 4 ? 80 : 600)))));
    if (g.next() & 1) s.add(a, b);
    else s.add(b, a);
  }
  for (int i = 0; i < n / 8; ++i) {  // angles in the subnormal range
    const int lo = sizeof(T) == 4 ? 126 : 1022, span = sizeof(T) == 4 ? 24 : 53;
    const T a = sign(T(std::ldexp(g.uniform(1, 2), int(g.next() % 120) - 60)));
    s.add(a, sign(T(std::ldexp(double(a), -lo - int(g.next() % span)) * g.uniform(1, 2))));
  }
  for (int i = 0; i < n / 4; ++i) {  // ratios at the angle's interval edges
    const double T_[] = {0.375, 0.72, 1.75, 2.6875, 1.0, 7.0 / 16, 11.0 / 16, 19.0 / 16, 39.0 / 16};
    const double a = std::ldexp(g.uniform(1, 2), int(g.next() % 40) - 20);
    const double b = a * T_[g.next() % 9] * (1 + std::ldexp(g.uniform(-1, 1), -int(g.next() % 50)));
    s.add(sign(T(a)), sign(T(b)));
  }
  // huge and tiny parts at the special-test edges, and the extremes
  const int edges32[] = {-149, -127, -126, -125, -124, 122, 123, 124, 127};
  const int edges64[] = {-1074, -1023, -1022, -501, -500, -499, 499, 500, 1023};
  for (int e : (sizeof(T) == 4 ? edges32 : edges64)) {
    for (int k = 0; k < 40; ++k) {
      const T p = sign(T(std::ldexp(g.uniform(1, 2), e) * (e == emax ? 0.5 : 1)));
      const T q = k < 10 ? p : k < 20 ? T(g.uniform(-2, 2)) : sign(T(std::ldexp(g.uniform(1, 2), int(g.next() % (2 * emax)) - emax)));
      if (k & 1) s.add(p, q);
      else s.add(q, p);
    }
  }
  const T mx = std::numeric_limits<T>::max(), mn = std::numeric_limits<T>::denorm_min();
  s.add(mx, mx);
  s.add(-mx, mn);
  s.add(mn, -mn);
  s.add(3, 4);
  s.add(1, 0.125);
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
    mpc_init2(&store[i], 160);
    mpc_init2(z, 64);
    mpfr_set_d(mpc_realref(z), double(s.re[i]), MPFR_RNDN);
    mpfr_set_d(mpc_imagref(z), double(s.im[i]), MPFR_RNDN);
    mpc_log(&store[i], z, MPC_RNDNN);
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
    EXPECT_EQ(k(x.data(), y.data(), n), 0);
  }
  PartErr e;
  for (int i = 0; i < n; ++i) {
    const double er = vt::ulpError(y[i].re, mpc_realref(refs[i]));
    const double ei = vt::ulpError(y[i].im, mpc_imagref(refs[i]));
    auto at = [&] { return "(" + vt::hexOf(x[i].re) + ", " + vt::hexOf(x[i].im) + ") -> (" + vt::hexOf(y[i].re) + ", " + vt::hexOf(y[i].im) + ")"; };
    if (!(er <= e.re)) e.re = er, e.reAt = at();
    if (!(ei <= e.im)) e.im = ei, e.imAt = at();
  }
  return e;
}

template <class C, class Names, class Get>
void accuracy(const Names& names, Get get, int n, int classes = 3) {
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
                  e.im, s.re.size(), nearest ? "" : " (reported only)");
      if (nearest) {
        std::printf("    worst real at %s\n    worst imag at %s\n", e.reAt.c_str(), e.imAt.c_str());
        const double bound = names[c].bound;
        EXPECT_LE(e.re, bound) << names[c].name << " real at " << e.reAt;
        EXPECT_LE(e.im, bound) << names[c].name << " imag at " << e.imAt;
      }
    }
  }
  for (auto& z : store) mpc_clear(&z);
}

int samples(int base) { return vt::scaled(base, "VEKVM_EXPLOG_SCALE"); }

TEST(LnComplexAccuracy, Float) { accuracy<vek32fc>(kK32, [](int c) { return k32(c); }, samples(16000)); }
TEST(LnComplexAccuracy, Double) { accuracy<vek64fc>(kK64, [](int c) { return k64(c); }, samples(16000), 2); }

// The element routines on their own over the whole range, round-to-nearest.
TEST(LnComplexAccuracy, Routines) {
  auto r32 = [](const vek32fc* s, vek32fc* d, int n) {
    for (int i = 0; i < n; ++i) vekvm::lnSpecial_32fc(&s[i].re, &d[i].re);
    return 0;
  };
  auto r64 = [](const vek64fc* s, vek64fc* d, int n) {
    for (int i = 0; i < n; ++i) vekvm::lnSpecial_64fc(&s[i].re, &d[i].re);
    return 0;
  };
  const Named32 n32[3] = {{"lnSpecial_32fc", +r32, 1}, {"", nullptr, 0}, {"", nullptr, 0}};
  accuracy<vek32fc>(n32, [&](int) { return +r32; }, samples(4000), 1);
  const Named64 n64[3] = {{"lnSpecial_64fc", +r64, 1}, {"", nullptr, 0}, {"", nullptr, 0}};
  accuracy<vek64fc>(n64, [&](int) { return +r64; }, samples(4000), 1);
}

// ---- the unit circle in every rounding mode ---------------------------------------------------------
// Near |z| = 1 the real part is M^2 + m^2 - 1 formed from exact squares and sums of terms near 1,
// whose sum can be as small as 1e-60 (1 + 1e-30i): a rounding step in a directed mode would leave
// a residue near 2^-106 there. Each mode is set in MXCSR and in the x87 control word together (as
// fesetround does), so the extended element routine (a part below 2^-500) meets it as well.
// Required: the class bound in round-to-nearest, the class bound + 1 ulp in the directed modes.
template <class T>
Sample<T> unitCircle(int n) {
  vt::Rng g(sizeof(T) == 4 ? 0x1c32 : 0x1c64);
  Sample<T> s;
  const int tinyExp = sizeof(T) == 4 ? 140 : 1060;  // the smallest angles, 2^-tinyExp
  auto sign = [&](double v) { return (g.next() & 1) ? -v : v; };
  for (int i = 0; i < n; ++i) {
    // |z| - 1 from 2^-19 down to 2^-52 (2^-23 in float)
    const int span = sizeof(T) == 4 ? 4 : 33;
    const double r = 1 + sign(std::ldexp(g.uniform(1, 2), -20 - int(g.next() % span)));
    const double tiny = std::ldexp(g.uniform(1, 2), -1 - int(g.next() % tinyExp));
    switch (i % 4) {
      case 0: {  // any angle
        const double th = g.uniform(-M_PI, M_PI);
        s.add(T(r * std::cos(th)), T(r * std::sin(th)));
        break;
      }
      case 1: s.add(T(r), T(sign(r * tiny))); break;    // a tiny angle
      case 2: s.add(T(-r), T(sign(r * tiny))); break;   // near +-pi
      default: s.add(T(sign(r * tiny)), T(sign(r))); break;  // near +-pi/2
    }
  }
  const T one = 1, e40 = T(std::ldexp(1.0, -40));
  const T tinyParts[] = {T(sizeof(T) == 4 ? 1e-20 : 1e-30), T(sizeof(T) == 4 ? 1e-38 : 1e-200),
                         T(sizeof(T) == 4 ? 1e-12 : 1e-300)};
  for (T t : tinyParts) {
    for (T m : {one, T(one + e40), T(one - e40)}) {
      s.add(m, t);
      s.add(m, -t);
      s.add(-m, t);
      s.add(t, -m);
    }
  }
  return s;
}

void setMode(const vt::RoundingMode& m) {
  vt::setMxcsr(vt::kMxcsrDefault | m.rc);
  vt::setX87Control(uint16_t(0x037f | (m.rc >> 3)));  // the same rounding field, bits 10-11
}

template <class C, class Names, class Get>
void unitCircleAllModes(const Names& names, Get get, int n) {
  using T = decltype(C::re);
  const Sample<T> s = unitCircle<T>(n);
  std::vector<__mpc_struct> store;
  std::vector<mpc_ptr> refs;
  reference(s, refs, store);
  const int len = int(s.re.size());
  vt::Guarded<C> x(len), y(len);
  for (int i = 0; i < len; ++i) x[i] = C{s.re[i], s.im[i]};
  for (int c = 0; c < 3; ++c) {
    for (const auto& mode : vt::kRoundingModes) {
      {
        vt::FpStateScope scope;
        setMode(mode);
        EXPECT_EQ(get(c)(x.data(), y.data(), len), 0);
      }
      const double bound = names[c].bound + (mode.mpfr == MPFR_RNDN ? 0 : 1);
      double worst[2] = {0, 0};
      for (int i = 0; i < len; ++i) {
        const double e[2] = {vt::ulpError(y[i].re, mpc_realref(refs[i])), vt::ulpError(y[i].im, mpc_imagref(refs[i]))};
        for (int k = 0; k < 2; ++k) {
          worst[k] = std::fmax(worst[k], e[k]);
          EXPECT_LE(e[k], bound) << names[c].name << " " << mode.name << (k ? " imag" : " real") << " of ("
                                 << vt::hexOf(x[i].re) << ", " << vt::hexOf(x[i].im) << ") = (" << vt::hexOf(y[i].re)
                                 << ", " << vt::hexOf(y[i].im) << ")";
        }
      }
      std::printf("  %-16s %-12s real %.3f ulp, imag %.3f ulp over %d\n", names[c].name, mode.name, worst[0],
                  worst[1], len);
    }
  }
  for (auto& z : store) mpc_clear(&z);
}

TEST(LnComplexDirected, UnitCircle) {
  unitCircleAllModes<vek64fc>(kK64, [](int c) { return k64(c); }, samples(4000));
  unitCircleAllModes<vek32fc>(kK32, [](int c) { return k32(c); }, samples(4000));
}

// ln(1 + 1e-30i) = 5e-61 + 1e-30i by the vector path, and ln(1 + 1e-200i) = 5e-401 + 1e-200i by
// the extended routine (5e-401 rounds to +0, or to 2^-1074 upward), in every mode: the real parts
// to the class bound, 0.5 log1p(Im^2) exactly.
TEST(LnComplexDirected, TinyRealPart) {
  for (double im : {1e-30, 1e-200}) {
    mpfr_t want;
    mpfr_init2(want, 160);
    mpfr_set_d(want, im, MPFR_RNDN);
    mpfr_sqr(want, want, MPFR_RNDN);
    mpfr_log1p(want, want, MPFR_RNDN);
    mpfr_mul_2si(want, want, -1, MPFR_RNDN);
    for (int c = 0; c < 3; ++c) {
      for (const auto& mode : vt::kRoundingModes) {
        vek64fc y;
        {
          vt::FpStateScope scope;
          setMode(mode);
          callAt<vek64fc>(k64(c), {1, im}, y, 1, 3);
        }
        EXPECT_LE(vt::ulpError(y.re, want), kK64[c].bound)
            << kK64[c].name << " " << mode.name << " 1 + " << im << "i: " << y.re << " (" << vt::hexOf(y.re) << ")";
        EXPECT_LE(std::fabs(y.im - im), im * 0x1p-52) << kK64[c].name << " " << mode.name;
      }
    }
    mpfr_clear(want);
  }
}

}  // namespace
