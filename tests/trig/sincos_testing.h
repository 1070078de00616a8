// Shared pieces of the SinCos and CIS tests, for both precisions: calls of one element inside
// an array, the agreement of the two families on whole arrays in every mode, the aliasing of the
// two SinCos destinations, and the accuracy of both results against MPFR.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "explog/explog_testing.h"
#include "vekvm_test.h"

namespace tsc {

template <class T>
struct CplxOf;
template <>
struct CplxOf<float> {
  using type = vek32fc;
};
template <>
struct CplxOf<double> {
  using type = vek64fc;
};

template <class T>
using SinCosFn = int(const T*, T*, T*, int);
template <class T>
using CisFn = int(const T*, typename CplxOf<T>::type*, int);

using vt::resolve;

// One class of both families.
template <class T>
struct Pair {
  const char* name;  // the SinCos export
  SinCosFn<T>* sinCos;
  CisFn<T>* cis;
};

template <class T>
struct Result {
  T s, c;
  int status;
};

// x as element `pos` of `len` (filled with `filler`), through SinCos and through CIS.
template <class T>
Result<T> sinCosAt(SinCosFn<T>* f, T x, int pos = 0, int len = 1, T filler = T(0.5)) {
  vt::Guarded<T> src(len), d1(len), d2(len);
  for (int i = 0; i < len; ++i) src[i] = filler;
  src[pos] = x;
  const int st = f(src.data(), d1.data(), d2.data(), len);
  return {d1[pos], d2[pos], st};
}
template <class T>
Result<T> cisAt(CisFn<T>* f, T x, int pos = 0, int len = 1, T filler = T(0.5)) {
  using C = typename CplxOf<T>::type;
  vt::Guarded<T> src(len);
  vt::Guarded<C> d(len);
  for (int i = 0; i < len; ++i) src[i] = filler;
  src[pos] = x;
  const int st = f(src.data(), d.data(), len);
  return {d[pos].im, d[pos].re, st};
}

template <class T>
struct Case {
  T x;
  T s, c;      // expected results, compared bit for bit
  int status;  // of SinCos; CIS always reports 0
};

// Each case alone, in a block and in the one-at-a-time tail, through both families.
template <class T>
void runCases(const Pair<T>& p, const std::vector<Case<T>>& cases) {
  for (const auto& c : cases) {
    for (auto [pos, len] : {std::pair{0, 1}, std::pair{5, 40}, std::pair{35, 40}}) {
      const Result<T> a = sinCosAt(p.sinCos, c.x, pos, len);
      const Result<T> b = cisAt(p.cis, c.x, pos, len);
      const auto msg = [&] { return std::string(p.name) + " x=" + vt::hexOf(c.x) + " pos " + std::to_string(pos); };
      EXPECT_EQ(vt::bitsOf(a.s), vt::bitsOf(c.s)) << msg() << " sin " << vt::hexOf(a.s);
      EXPECT_EQ(vt::bitsOf(a.c), vt::bitsOf(c.c)) << msg() << " cos " << vt::hexOf(a.c);
      EXPECT_EQ(a.status, c.status) << msg();
      EXPECT_EQ(vt::bitsOf(b.s), vt::bitsOf(c.s)) << msg() << " CIS im " << vt::hexOf(b.s);
      EXPECT_EQ(vt::bitsOf(b.c), vt::bitsOf(c.c)) << msg() << " CIS re " << vt::hexOf(b.c);
      EXPECT_EQ(b.status, 0) << msg() << " CIS";
    }
  }
}

// Whole arrays through SinCos and CIS: the CIS real parts are the SinCos cosines and the
// imaginary parts its sines, bit for bit; SinCos reports 19 when an element is infinite, CIS
// never reports anything. In the four rounding modes and under flush-to-zero with
// denormals-are-zero.
template <class T>
void checkAgreement(const Pair<T>& p, const std::vector<T>& xs) {
  using C = typename CplxOf<T>::type;
  const int n = int(xs.size());
  bool anyInf = false;
  for (T x : xs) anyInf = anyInf || std::isinf(x);
  const uint32_t modes[5] = {0x0000, 0x2000, 0x4000, 0x6000, 0x8040};
  for (uint32_t m : modes) {
    vt::Guarded<T> src(xs), s(n), c(n);
    vt::Guarded<C> z(n);
    int st1, st2;
    {
      vt::FpStateScope scope;
      vt::setMxcsr(vt::kMxcsrDefault | m);
      st1 = p.sinCos(src.data(), s.data(), c.data(), n);
      st2 = p.cis(src.data(), z.data(), n);
    }
    EXPECT_EQ(st1, anyInf ? StatusDomain : StatusOk) << p.name << " mode " << std::hex << m;
    EXPECT_EQ(st2, StatusOk) << p.name << " CIS mode " << std::hex << m;
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(vt::bitsOf(z[i].re), vt::bitsOf(c[i])) << p.name << " x " << vt::hexOf(xs[i]) << " mode " << std::hex << m;
      ASSERT_EQ(vt::bitsOf(z[i].im), vt::bitsOf(s[i])) << p.name << " x " << vt::hexOf(xs[i]) << " mode " << std::hex << m;
    }
  }
}

// With dst1 == dst2 the array ends with the cosines; either destination may be the source.
template <class T>
void checkAliasing(const Pair<T>& p, const std::vector<T>& xs) {
  for (int len : {1, 15, 16, 17, 31, 32, 33, 45}) {
    std::vector<T> in(xs.begin(), xs.begin() + len);
    vt::Guarded<T> src(in), s(len), c(len);
    const int st = p.sinCos(src.data(), s.data(), c.data(), len);
    vt::Guarded<T> same(len);
    EXPECT_EQ(p.sinCos(src.data(), same.data(), same.data(), len), st) << p.name;
    vt::Guarded<T> inPlace(in);
    EXPECT_EQ(p.sinCos(inPlace.data(), inPlace.data(), inPlace.data(), len), st) << p.name;
    for (int i = 0; i < len; ++i) {
      ASSERT_EQ(vt::bitsOf(same[i]), vt::bitsOf(c[i])) << p.name << " len " << len << " i " << i;
      ASSERT_EQ(vt::bitsOf(inPlace[i]), vt::bitsOf(c[i])) << p.name << " len " << len << " i " << i;
    }
  }
}

// Inputs mixing every path: NaNs (signalling, either sign, with payloads), infinities, zeros,
// subnormals, tiny and moderate values, the fast-range limits and their neighbours, huge values.
template <class T>
std::vector<T> mixedInputs(int n, const std::vector<T>& limits) {
  vt::Rng rng(0x5c05);
  std::vector<T> v;
  const T inf = std::numeric_limits<T>::infinity();
  const T sub = std::numeric_limits<T>::denorm_min();
  for (int i = 0; i < n; ++i) {
    T x;
    switch (rng.next() % 12) {
      case 0: x = rng.next() & 1 ? inf : -inf; break;
      case 1: x = (rng.next() & 1 ? 1 : -1) * std::numeric_limits<T>::quiet_NaN(); break;
      case 2: x = rng.next() & 1 ? T(0) : -T(0); break;
      case 3: x = sub * T(1 + rng.next() % 1000) * (rng.next() & 1 ? 1 : -1); break;
      case 4: x = T(rng.uniform(-1, 1)) * std::numeric_limits<T>::max(); break;
      case 5: x = T(rng.uniform(-1e-5, 1e-5)); break;
      case 6: x = limits[rng.next() % limits.size()]; break;
      case 7: x = T(rng.uniform(-1e9, 1e9)); break;
      default: x = T(rng.uniform(-40, 40));
    }
    v.push_back(x);
  }
  // Signalling NaNs with payloads, in the blocks and the tail.
  if constexpr (sizeof(T) == 4) {
    v[3] = vt::f32(0x7f800001);
    v[n - 2] = vt::f32(0xffa54321);
  } else {
    v[3] = vt::f64(0x7ff0000000000001ull);
    v[n - 2] = vt::f64(0xfff4000000000123ull);
  }
  return v;
}

struct Worst {
  double sinUlp = 0, cosUlp = 0;
  double sinAt = 0, cosAt = 0;
};

// Max ulp error of both SinCos results over xs under one mode, against the exact values.
template <class T>
Worst measure(SinCosFn<T>* f, const std::vector<T>& xs, uint32_t rc) {
  const int n = int(xs.size());
  std::vector<T> s(n), c(n);
  {
    vt::FpStateScope scope;
    vt::setMxcsr(vt::kMxcsrDefault | rc);
    f(xs.data(), s.data(), c.data(), n);
  }
  Worst w;
  mpfr_t mx, ms, mc;
  mpfr_init2(mx, 64);
  mpfr_inits2(160, ms, mc, (mpfr_ptr)nullptr);
  for (int i = 0; i < n; ++i) {
    et::mpfrSet(mx, xs[i]);
    mpfr_sin_cos(ms, mc, mx, MPFR_RNDN);
    const double es = vt::ulpError(s[i], ms), ec = vt::ulpError(c[i], mc);
    if (!(es <= w.sinUlp)) {
      w.sinUlp = es;
      w.sinAt = double(xs[i]);
    }
    if (!(ec <= w.cosUlp)) {
      w.cosUlp = ec;
      w.cosAt = double(xs[i]);
    }
  }
  mpfr_clears(mx, ms, mc, (mpfr_ptr)nullptr);
  return w;
}

// The class bound in round-to-nearest; the directed modes are printed and held to the bound
// plus `directedSlack` ulps. Returns the worst error over the directed modes.
template <class T>
double accuracy(const Pair<T>& p, const std::vector<T>& xs, double bound, double directedSlack) {
  double directed = 0;
  for (const auto& mode : vt::kRoundingModes) {
    const Worst w = measure(p.sinCos, xs, mode.rc);
    std::printf("  %-20s %-12s sin %.3f ulp (at %a), cos %.3f ulp (at %a); %zu inputs\n", p.name,
                mode.name, w.sinUlp, w.sinAt, w.cosUlp, w.cosAt, xs.size());
    if (mode.mpfr == MPFR_RNDN) {
      EXPECT_LE(w.sinUlp, bound) << p.name << " sin at " << w.sinAt;
      EXPECT_LE(w.cosUlp, bound) << p.name << " cos at " << w.cosAt;
    } else {
      directed = std::max({directed, w.sinUlp, w.cosUlp});
      EXPECT_LE(w.sinUlp, bound + directedSlack) << p.name << " " << mode.name << " sin at " << w.sinAt;
      EXPECT_LE(w.cosUlp, bound + directedSlack) << p.name << " " << mode.name << " cos at " << w.cosAt;
    }
  }
  return directed;
}

}  // namespace tsc
