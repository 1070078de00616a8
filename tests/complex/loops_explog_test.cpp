// The Log10, Pow, Powx and 64fc Sqrt complex element loops through their exported names: the
// results of the routines element by element, the same results in every accuracy slot, the
// overflow report of Pow and Powx only, the by-value Powx scalar, the caller's control words,
// and the accuracy of the narrowed 32fc results against MPC in every rounding mode.
#include <gtest/gtest.h>
#include <mpc.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <vector>

#include "vekvm_test.h"

namespace {

using Binary32fc = int(const vek32fc*, const vek32fc*, vek32fc*, int);
using Binary64fc = int(const vek64fc*, const vek64fc*, vek64fc*, int);
using Scalar32fc = int(const vek32fc*, vek32fc, vek32fc*, int);
using Scalar64fc = int(const vek64fc*, vek64fc, vek64fc*, int);

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr float kInfF = std::numeric_limits<float>::infinity();

template <class F>
F* must(const char* name) {
  F* f = vt::fn<F>(name);
  EXPECT_NE(f, nullptr) << name << " is not exported";
  return f;
}

template <class C>
bool sameElems(const std::vector<C>& a, const std::vector<C>& b) {
  for (size_t i = 0; i < a.size(); ++i)
    if (!vt::sameBits(a[i].re, b[i].re) || !vt::sameBits(a[i].im, b[i].im)) return false;
  return a.size() == b.size();
}

std::mt19937_64 rng(777);
float randomFloat(int lo, int hi) {
  int e = lo + int(rng() % uint64_t(hi - lo + 1));
  float v = std::ldexp(1.0f + float(rng() >> 41) * 0x1p-23f, e);
  return (rng() & 1) ? -v : v;
}
double randomDouble(int lo, int hi) {
  int e = lo + int(rng() % uint64_t(hi - lo + 1));
  double v = std::ldexp(1.0 + double(rng() >> 12) * 0x1p-52, e);
  return (rng() & 1) ? -v : v;
}

struct Mpc {
  mpc_t v;
  Mpc() { mpc_init2(v, 160); }
  ~Mpc() { mpc_clear(v); }
};

// Both parts equal to the exact parts rounded to float in the given mode (subnormals included).
bool correctlyRounded(vek32fc got, const mpc_t exact, mpfr_rnd_t mode) {
  return vt::sameBits(got.re, mpfr_get_flt(mpc_realref(exact), mode)) &&
         vt::sameBits(got.im, mpfr_get_flt(mpc_imagref(exact), mode));
}

// ---- results and slots -----------------------------------------------------------------------

TEST(ExplogLoops, Log10DocumentedElements) {
  auto* f64 = must<vt::Unary64fc>("veksLog10_64fc_A53");
  auto* f32 = must<vt::Unary32fc>("veksLog10_32fc_A24");
  ASSERT_TRUE(f64 && f32);
  std::vector<vek64fc> s = {{0, 0}, {-1, 0}, {-0.0, 0.0}, {10, 0}};
  vt::Guarded<vek64fc> in(s), out(s.size());
  EXPECT_EQ(f64(in.data(), out.data(), 4), StatusOk);  // the pole is stored, never reported
  EXPECT_EQ(out[0].re, -kInf);
  EXPECT_TRUE(vt::sameBits(out[0].im, 0.0));
  EXPECT_TRUE(vt::sameBits(out[1].re, 0.0));
  EXPECT_EQ(out[1].im, 1.3643763538418414);
  EXPECT_EQ(out[2].im, 1.3643763538418414);
  EXPECT_EQ(out[3].re, 1.0);
  vek32fc z[2] = {{0, 0}, {-1, 0}}, r[2];
  EXPECT_EQ(f32(z, r, 2), StatusOk);
  EXPECT_EQ(r[0].re, -kInfF);
  EXPECT_EQ(r[1].im, float(1.3643763538418414));
}

TEST(ExplogLoops, SqrtElements) {
  auto* f = must<vt::Unary64fc>("veksSqrt_64fc_A50");
  ASSERT_TRUE(f);
  vek64fc s[5] = {{3, 4}, {-4, -0.0}, {-kInf, 1}, {1, -kInf}, {5e-324, 0}}, d[5];
  EXPECT_EQ(f(s, d, 5), StatusOk);
  EXPECT_EQ(d[0].re, 2.0);
  EXPECT_EQ(d[0].im, 1.0);
  EXPECT_TRUE(vt::sameBits(d[1].re, 0.0));
  EXPECT_EQ(d[1].im, -2.0);
  EXPECT_TRUE(vt::sameBits(d[2].re, 0.0));
  EXPECT_EQ(d[2].im, kInf);
  EXPECT_EQ(d[3].re, kInf);
  EXPECT_EQ(d[3].im, -kInf);
  EXPECT_EQ(d[4].re, 2.2227587494850775e-162);
}

// Every class of a loop family runs the same loop: identical bits, NaN payloads included.
TEST(ExplogLoops, EverySlotGivesTheSameResults) {
  const int n = 64;
  std::vector<vek32fc> a32(n), b32(n);
  std::vector<vek64fc> a64(n), b64(n);
  for (int i = 0; i < n; ++i) {
    a32[i] = {randomFloat(-20, 20), randomFloat(-20, 20)};
    b32[i] = {randomFloat(-4, 3), randomFloat(-4, 3)};
    a64[i] = {randomDouble(-100, 100), randomDouble(-100, 100)};
    b64[i] = {randomDouble(-4, 3), randomDouble(-4, 3)};
  }
  a32[0] = {0, 0}, a64[0] = {0, 0}, a32[1].im = NAN, a64[1].re = -INFINITY;
  auto run32 = [&](const char* name) {
    std::vector<vek32fc> d(n);
    if (auto* f = vt::fn<vt::Unary32fc>(name)) f(a32.data(), d.data(), n);
    return d;
  };
  auto run64 = [&](const char* name) {
    std::vector<vek64fc> d(n);
    if (auto* f = vt::fn<vt::Unary64fc>(name)) f(a64.data(), d.data(), n);
    return d;
  };
  EXPECT_TRUE(sameElems(run32("veksLog10_32fc_A21"), run32("veksLog10_32fc_A24")));
  EXPECT_TRUE(sameElems(run32("veksLog10_32fc_A21"), run32("veksLog10_32fc_A11")));
  EXPECT_TRUE(sameElems(run64("veksLog10_64fc_A50"), run64("veksLog10_64fc_A53")));
  EXPECT_TRUE(sameElems(run64("veksLog10_64fc_A50"), run64("veksLog10_64fc_A26")));
  EXPECT_TRUE(sameElems(run64("veksSqrt_64fc_A50"), run64("veksSqrt_64fc_A53")));
  EXPECT_TRUE(sameElems(run64("veksSqrt_64fc_A50"), run64("veksSqrt_64fc_A26")));

  auto pow32 = [&](const char* name) {
    std::vector<vek32fc> d(n);
    if (auto* f = vt::fn<Binary32fc>(name)) f(a32.data(), b32.data(), d.data(), n);
    return d;
  };
  auto pow64 = [&](const char* name) {
    std::vector<vek64fc> d(n);
    if (auto* f = vt::fn<Binary64fc>(name)) f(a64.data(), b64.data(), d.data(), n);
    return d;
  };
  EXPECT_TRUE(sameElems(pow32("veksPow_32fc_A21"), pow32("veksPow_32fc_A24")));
  EXPECT_TRUE(sameElems(pow32("veksPow_32fc_A21"), pow32("veksPow_32fc_A11")));
  EXPECT_TRUE(sameElems(pow64("veksPow_64fc_A50"), pow64("veksPow_64fc_A53")));
  EXPECT_TRUE(sameElems(pow64("veksPow_64fc_A50"), pow64("veksPow_64fc_A26")));

  auto powx32 = [&](const char* name) {
    std::vector<vek32fc> d(n);
    if (auto* f = vt::fn<Scalar32fc>(name)) f(a32.data(), b32[5], d.data(), n);
    return d;
  };
  auto powx64 = [&](const char* name) {
    std::vector<vek64fc> d(n);
    if (auto* f = vt::fn<Scalar64fc>(name)) f(a64.data(), b64[5], d.data(), n);
    return d;
  };
  EXPECT_TRUE(sameElems(powx32("veksPowx_32fc_A11"), powx32("veksPowx_32fc_A21")));
  EXPECT_TRUE(sameElems(powx32("veksPowx_32fc_A11"), powx32("veksPowx_32fc_A24")));
  EXPECT_TRUE(sameElems(powx64("veksPowx_64fc_A50"), powx64("veksPowx_64fc_A53")));
  EXPECT_TRUE(sameElems(powx64("veksPowx_64fc_A50"), powx64("veksPowx_64fc_A26")));
  // Powx is Pow with the exponent repeated.
  std::vector<vek32fc> rep32(n, b32[5]);
  std::vector<vek64fc> rep64(n, b64[5]);
  b32 = rep32, b64 = rep64;
  EXPECT_TRUE(sameElems(powx32("veksPowx_32fc_A21"), pow32("veksPow_32fc_A21")));
  EXPECT_TRUE(sameElems(powx64("veksPowx_64fc_A50"), pow64("veksPow_64fc_A50")));
}

// Log10 computes pairs of elements together where both take the common path: a whole array
// equals the same elements one call each (the one-element path), at the edges of that path too:
// |z|^2 at the bounds of the logarithm's series (about 0.969 and 1.063) and of the near-unit
// form (0.97, 1.03), the parts' exponents 12 and 13 apart, a subnormal part beside a normal one.
TEST(ExplogLoops, Log10PairsEqualOneAtATime) {
  std::vector<vek64fc> s = {{0x1.1ac3340d09aa8p-1, 0x1.a156484fbfa9cp-1}, {-0x1.f79f756c3da58p-1, -0x1.79cceb0338956p-5},
                            {0x1p-12, 1.5}, {0x1p-13, 1.5}, {3.0, -0x1.8p-12}, {-3.0, 0x1.8p-13},
                            {5e-324, 2.0}, {2.0, 0x1p-1022}};
  for (double r2 : {0.96875, 0.97, 1.03, 1.0625, 1.06640625}) {
    for (double f : {1 - 0x1p-40, 1.0, 1 + 0x1p-40, 1 - 0x1p-12, 1 + 0x1p-12}) {
      const double r = std::sqrt(r2 * f), t = double(rng() >> 11) * 0x1p-53 * 6.283185307179586;
      s.push_back({r * std::cos(t), r * std::sin(t)});
    }
  }
  for (int i = 0; i < 64; ++i) s.push_back({randomDouble(-3, 3), randomDouble(-3, 3)});
  const int n = int(s.size());
  auto* f64 = must<vt::Unary64fc>("veksLog10_64fc_A53");
  auto* f32 = must<vt::Unary32fc>("veksLog10_32fc_A24");
  ASSERT_TRUE(f64 && f32);
  for (int shift = 0; shift < 2; ++shift) {  // each element paired with its left and its right neighbour
    std::vector<vek64fc> a(s.begin() + shift, s.end()), whole(n), single(n);
    std::vector<vek32fc> a32, whole32(n), single32(n);
    for (const vek64fc& e : a) a32.push_back({float(e.re), float(e.im)});
    const int m = n - shift;
    f64(a.data(), whole.data(), m);
    f32(a32.data(), whole32.data(), m);
    for (int i = 0; i < m; ++i) {
      f64(&a[i], &single[i], 1);
      f32(&a32[i], &single32[i], 1);
      EXPECT_TRUE(vt::sameBits(whole[i].re, single[i].re) && vt::sameBits(whole[i].im, single[i].im))
          << a[i].re << " " << a[i].im;
      EXPECT_TRUE(vt::sameBits(whole32[i].re, single32[i].re) && vt::sameBits(whole32[i].im, single32[i].im))
          << a32[i].re << " " << a32[i].im;
    }
  }
}

// ---- the overflow report -----------------------------------------------------------------------

TEST(ExplogLoops, PowReportsOverflowOnlyFromFiniteNonzeroParts) {
  auto* p32 = must<Binary32fc>("veksPow_32fc_A21");
  auto* p64 = must<Binary64fc>("veksPow_64fc_A53");
  ASSERT_TRUE(p32 && p64);
  vek32fc r;
  vek32fc a1 = {2, 1}, b1 = {1000, 1};
  EXPECT_EQ(p32(&a1, &b1, &r, 1), StatusOverflow);
  EXPECT_TRUE(std::isinf(r.re) || std::isinf(r.im));
  vek32fc a2 = {2, 0}, b2 = {1000, 0};  // +Inf after narrowing, but zero imaginary parts
  EXPECT_EQ(p32(&a2, &b2, &r, 1), StatusOk);
  EXPECT_EQ(r.re, kInfF);
  vek32fc a3 = {0, 0}, b3 = {-3, 1};
  EXPECT_EQ(p32(&a3, &b3, &r, 1), StatusOk);
  vek32fc a4 = {0x1p-149f, 3}, b4 = {100, 1};  // a subnormal part counts as nonzero
  EXPECT_EQ(p32(&a4, &b4, &r, 1), StatusOverflow);
  // The status is the last event's: an ordinary element after an overflow keeps it.
  vek32fc as[3] = {{2, 1}, {1, 1}, {2, 0}}, bs[3] = {{1000, 1}, {2, 0.5f}, {1000, 0}}, rs[3];
  EXPECT_EQ(p32(as, bs, rs, 3), StatusOverflow);

  vek64fc d;
  vek64fc c1 = {2, 0}, e1 = {1000, 0};  // 2^1000 is finite in double
  EXPECT_EQ(p64(&c1, &e1, &d, 1), StatusOk);
  EXPECT_NEAR(d.re, std::ldexp(1.0, 1000), std::ldexp(1.0, 1000 - 40));
  vek64fc c2 = {2, 1}, e2 = {400, 1};  // 5^200: finite
  EXPECT_EQ(p64(&c2, &e2, &d, 1), StatusOk);
  vek64fc e3 = {3000, 1};
  EXPECT_EQ(p64(&c2, &e3, &d, 1), StatusOverflow);
  vek64fc c4 = {2, kInf};
  EXPECT_EQ(p64(&c4, &e3, &d, 1), StatusOk);
}

TEST(ExplogLoops, PowxScalarDecidesTheReportForEveryElement) {
  auto* f = must<Scalar32fc>("veksPowx_32fc_A24");
  ASSERT_TRUE(f);
  vek32fc s[3] = {{2, 1}, {0, 0}, {3, 1}}, d[3];
  EXPECT_EQ(f(s, {1000, 1}, d, 3), StatusOverflow);
  EXPECT_EQ(f(s + 1, {1000, 1}, d, 1), StatusOk);  // a zero base element
  EXPECT_EQ(f(s, {1000, 0}, d, 3), StatusOk);      // a zero part of the scalar silences all
  EXPECT_TRUE(std::isinf(d[0].re));
}

// Log10 and Sqrt never report, whatever their results.
TEST(ExplogLoops, UnaryLoopsNeverReport) {
  auto* g = must<vt::Unary32fc>("veksLog10_32fc_A11");
  auto* s = must<vt::Unary64fc>("veksSqrt_64fc_A26");
  ASSERT_TRUE(g && s);
  vek32fc z[3] = {{0, 0}, {-0.0f, -0.0f}, {kInfF, 1}}, r[3];
  EXPECT_EQ(g(z, r, 3), StatusOk);
  vek64fc w[2] = {{kInf, kInf}, {-kInf, NAN}}, q[2];
  EXPECT_EQ(s(w, q, 2), StatusOk);
}

// ---- the by-value scalar --------------------------------------------------------------------

TEST(ExplogLoops, PowxUsesItsOwnCopyOfTheScalar) {
  auto* f = must<Scalar64fc>("veksPowx_64fc_A50");
  auto* p = must<Binary64fc>("veksPow_64fc_A50");
  ASSERT_TRUE(f && p);
  const int n = 9;
  std::vector<vek64fc> src(n), expect(n);
  for (int i = 0; i < n; ++i) src[i] = {1.25 + i, 0.5 - 0.125 * i};
  vek64fc value = src[0];
  std::vector<vek64fc> rep(n, value);
  p(src.data(), rep.data(), expect.data(), n);
  // In place, with the scalar taken from the element that the first store overwrites.
  vt::Guarded<vek64fc> buf(src);
  EXPECT_EQ(f(buf.data(), buf[0], buf.data(), n), StatusOk);
  EXPECT_TRUE(sameElems(buf.vec(), expect));
  // A caller's variable changed after the call leaves the results as they were.
  std::vector<vek64fc> out(n);
  EXPECT_EQ(f(src.data(), value, out.data(), n), StatusOk);
  value = {100, 100};
  EXPECT_TRUE(sameElems(out, expect));
  EXPECT_EQ(f(src.data(), value, out.data(), n), StatusOk);
  EXPECT_FALSE(sameElems(out, expect));
}

// ---- the caller's control words ---------------------------------------------------------------

TEST(ExplogLoops, X87WordRestoredAndFlagsCleared) {
  vt::FpStateScope fp;
  auto* f = must<vt::Unary64fc>("veksLog10_64fc_A50");
  auto* p = must<Binary64fc>("veksPow_64fc_A50");
  ASSERT_TRUE(f && p);
  std::vector<vek64fc> s = {{0.6, 0.8}, {3, -4}, {1e-300, 7}, {0, 0}};
  std::vector<vek64fc> ref(s.size()), got(s.size());
  f(s.data(), ref.data(), int(s.size()));
  // 53-bit precision, round up, invalid unmasked: the loop must not compute under it.
  const uint16_t cw = 0x0a7e;
  vt::setX87Control(cw);
  vt::setMxcsr(vt::kMxcsrDefault | 0x3f);  // all flags set on entry
  EXPECT_EQ(f(s.data(), got.data(), int(s.size())), StatusOk);
  EXPECT_EQ(vt::getX87Control(), cw);
  EXPECT_EQ(vt::getX87Status() & 0x3f, 0);
  EXPECT_EQ(vt::getMxcsr(), vt::kMxcsrDefault | 0x20);  // only inexact survives
  EXPECT_TRUE(sameElems(got, ref));
  // Masks and modes of MXCSR stay the caller's: round down and FTZ kept across a Pow call.
  const uint32_t m = 0x1f80 | 0x2000 | 0x8000;
  vt::setMxcsr(m);
  vek64fc a = {0, 0}, b = {1, 0}, r;  // raises invalid (0 * -Inf) inside
  EXPECT_EQ(p(&a, &b, &r, 1), StatusOk);
  EXPECT_EQ(vt::getMxcsr() & ~0x20u, m);
}

// ---- accuracy of the 32fc loops -------------------------------------------------------------

// 32fc results are the double routine's result narrowed once in the caller's rounding mode: they
// are correctly rounded in every mode but for double roundings at ties of the double result.
TEST(ExplogLoops, Accuracy32fcInEveryRoundingMode) {
  vt::FpStateScope fp;
  auto* lg = must<vt::Unary32fc>("veksLog10_32fc_A21");
  auto* pw = must<Binary32fc>("veksPow_32fc_A21");
  ASSERT_TRUE(lg && pw);
  const int n = 4000;
  std::vector<vek32fc> a(n), b(n), d(n);
  for (int i = 0; i < n; ++i) {
    a[i] = {randomFloat(-149, 127), randomFloat(-149, 127)};
    if (i % 2) a[i] = {randomFloat(-3, 3), randomFloat(-3, 3)};
    b[i] = {randomFloat(-6, 2), randomFloat(-6, 2)};
  }
  Mpc z, w, r;
  for (const vt::RoundingMode& mode : vt::kRoundingModes) {
    double worstLg = 0, worstPw = 0;
    int offLg = 0, offPw = 0;
    vt::setMxcsr(vt::kMxcsrDefault | mode.rc);
    lg(a.data(), d.data(), n);
    vt::setMxcsr(vt::kMxcsrDefault);
    for (int i = 0; i < n; ++i) {
      mpc_set_d_d(z.v, a[i].re, a[i].im, MPC_RNDNN);
      mpc_log10(r.v, z.v, MPC_RNDNN);
      worstLg = std::fmax(worstLg, vt::ulpError(d[i], r.v));
      offLg += !correctlyRounded(d[i], r.v, mode.mpfr);
    }
    vt::setMxcsr(vt::kMxcsrDefault | mode.rc);
    pw(a.data(), b.data(), d.data(), n);
    vt::setMxcsr(vt::kMxcsrDefault);
    int checked = 0;
    for (int i = 0; i < n; ++i) {
      mpc_set_d_d(z.v, a[i].re, a[i].im, MPC_RNDNN);
      mpc_set_d_d(w.v, b[i].re, b[i].im, MPC_RNDNN);
      mpc_pow(r.v, z.v, w.v, MPC_RNDNN);
      if (!mpfr_number_p(mpc_realref(r.v)) || std::fabs(mpfr_get_d(mpc_realref(r.v), MPFR_RNDN)) > 1e38 ||
          std::fabs(mpfr_get_d(mpc_imagref(r.v), MPFR_RNDN)) > 1e38)
        continue;
      ++checked;
      worstPw = std::fmax(worstPw, vt::ulpError(d[i], r.v));
      offPw += !correctlyRounded(d[i], r.v, mode.mpfr);
    }
    std::printf("  %-7s log10 32fc max %.3f ulp, %d of %d not correctly rounded; "
                "pow 32fc max %.3f ulp, %d of %d not correctly rounded\n",
                mode.name, worstLg, offLg, n, worstPw, offPw, checked);
    EXPECT_LE(worstLg, 1.0) << mode.name;
    EXPECT_LE(worstPw, 1.0) << mode.name;
    EXPECT_LE(offLg, n / 500) << mode.name;
    EXPECT_LE(offPw, checked / 100) << mode.name;
  }
}

}  // namespace

// ---- the 64fc power against the exact a^b ----------------------------------------------------

// Pow and Powx of 64fc arrays: b ln a is formed beyond double precision, so the result holds
// 1 ulp normwise for every |b ln a| up to the overflow range, and 1 ulp in each part of at least
// 2^-10 of the modulus (where an angle error d moves the part by up to 2^10 d ulps of itself).
// Bases over the whole exponent range, near the unit circle and near 1, exponents up to
// |w| ~ 2^10; Powx with one exponent per call. Rounding to double formed w with errors of up to
// ~|w| ulps. VEKVM_POW_SCALE=k takes k times the samples.
TEST(ExplogLoops, Pow64fcAgainstTheExactPower) {
  auto* pow = must<Binary64fc>("veksPow_64fc_A53");
  auto* powx = must<Scalar64fc>("veksPowx_64fc_A53");
  ASSERT_TRUE(pow && powx);
  const int n = vt::scaled(6000, "VEKVM_POW_SCALE");
  std::mt19937_64 r(1515);
  auto uni = [&](double lo, double hi) { return lo + (hi - lo) * (double(r() >> 11) * 0x1p-53); };
  std::vector<vek64fc> a(n), b(n);
  for (int i = 0; i < n; ++i) {
    switch (i % 4) {
      case 0:  // any base: |ln a| up to ~710
        a[i] = {randomDouble(-1020, 1020), randomDouble(-1020, 1020)};
        break;
      case 1:  // moderate
        a[i] = {uni(-4, 4), uni(-4, 4)};
        break;
      case 2: {  // near the unit circle, ln|a| tiny
        double t = uni(-3.1, 3.1), s = 1 + uni(-1, 1) * std::ldexp(1.0, -int(r() % 50));
        a[i] = {s * std::cos(t), s * std::sin(t)};
        break;
      }
      default:  // near 1
        a[i] = {1 + randomDouble(-60, -3), randomDouble(-60, -3)};
    }
    // An exponent of |b| |ln a| = |w| up to ~2^10.
    double la = 0.5 * std::log(a[i].re * a[i].re + a[i].im * a[i].im);
    double mag = std::hypot(la, 3.2), target = std::ldexp(1.0, int(r() % 21) - 10);
    double bm = target / mag;
    double t = uni(-3.2, 3.2);
    b[i] = {bm * std::cos(t), bm * std::sin(t)};
    if (i % 7 == 0) b[i].im = 0;  // real exponents
  }
  std::vector<vek64fc> got(n), gotx(n);
  pow(a.data(), b.data(), got.data(), n);
  for (int i = 0; i < n; i += 16) powx(a.data() + i, b[i], gotx.data() + i, std::min(16, n - i));
  Mpc ma, mb, ref, diff;
  mpfr_t absRef, absDiff;
  mpfr_inits2(160, absRef, absDiff, (mpfr_ptr)0);
  double worstNorm = 0, worstPart = 0;
  int checked = 0;
  auto check = [&](int i, const vek64fc& base, const vek64fc& e, const vek64fc& g) {
    mpc_set_d_d(ma.v, base.re, base.im, MPC_RNDNN);
    mpc_set_d_d(mb.v, e.re, e.im, MPC_RNDNN);
    mpc_pow(ref.v, ma.v, mb.v, MPC_RNDNN);
    mpc_abs(absRef, ref.v, MPFR_RNDN);
    double mod = mpfr_get_d(absRef, MPFR_RNDN);
    if (!(mod > 0x1p-1000 && mod < 0x1p1020)) return;  // underflow and overflow ranges
    mpc_set_d_d(diff.v, g.re, g.im, MPC_RNDNN);
    mpc_sub(diff.v, diff.v, ref.v, MPC_RNDNN);
    mpc_abs(absDiff, diff.v, MPFR_RNDN);
    int ex;
    std::frexp(mod, &ex);
    double norm = mpfr_get_d(absDiff, MPFR_RNDN) / std::ldexp(1.0, ex - 53);  // ulps of |a^b|
    ++checked;
    worstNorm = std::fmax(worstNorm, norm);
    EXPECT_LE(norm, 1.0) << "(" << vt::hexOf(base.re) << ", " << vt::hexOf(base.im) << ")^(" << vt::hexOf(e.re)
                         << ", " << vt::hexOf(e.im) << ") element " << i << ": " << norm << " ulp normwise";
    for (int part = 0; part < 2; ++part) {
      mpfr_srcptr p = part ? mpc_imagref(ref.v) : mpc_realref(ref.v);
      if (std::fabs(mpfr_get_d(p, MPFR_RNDN)) < std::ldexp(mod, -10)) continue;
      double err = vt::ulpError(part ? g.im : g.re, p);
      worstPart = std::fmax(worstPart, err);
      EXPECT_LE(err, 1.0) << "(" << vt::hexOf(base.re) << ", " << vt::hexOf(base.im) << ")^(" << vt::hexOf(e.re)
                          << ", " << vt::hexOf(e.im) << ") element " << i << " part " << part;
    }
  };
  for (int i = 0; i < n; ++i) {
    check(i, a[i], b[i], got[i]);
    check(i, a[i], b[i & ~15], gotx[i]);
  }
  mpfr_clears(absRef, absDiff, (mpfr_ptr)0);
  std::printf("  Pow/Powx 64fc: %d results, max %.3f ulp normwise, %.3f ulp in the parts >= 2^-10 |a^b|\n",
              checked, worstNorm, worstPart);
  EXPECT_GT(checked, n);
}

// The values that forming w in double got wrong: (10 + 0i)^2 is 100 exactly, 2^1024 overflows
// (the loop reports it when no input part is zero), and i^i = e^(-pi/2) rounds to
// 0x1.a9bcc46f767dfp-3 (the rounded w = -pi/2 gave the double above it).
TEST(ExplogLoops, Pow64fcExactAndOverflowingValues) {
  auto* pow = must<Binary64fc>("veksPow_64fc_A53");
  auto* powx = must<Scalar64fc>("veksPowx_64fc_A50");
  ASSERT_TRUE(pow && powx);
  std::vector<vek64fc> a = {{10, 0}, {2, 0}, {2, 0x1p-80}, {0, 1}, {3, 4}};
  std::vector<vek64fc> b = {{2, 0}, {1024, 0}, {1024, 0x1p-80}, {0, 1}, {2, 0}};
  vt::Guarded<vek64fc> in(a), ex(b), out(a.size());
  EXPECT_EQ(pow(in.data(), ex.data(), out.data(), 2), StatusOk);
  EXPECT_TRUE(vt::sameBits(out[0].re, 100.0) && vt::sameBits(out[0].im, 0.0)) << out[0].re;
  EXPECT_EQ(out[1].re, kInf);
  EXPECT_TRUE(vt::sameBits(out[1].im, 0.0));
  EXPECT_EQ(pow(in.data() + 2, ex.data() + 2, out.data(), 1), StatusOverflow);
  EXPECT_EQ(out[0].re, kInf);
  EXPECT_EQ(pow(in.data() + 3, ex.data() + 3, out.data(), 2), StatusOk);
  EXPECT_EQ(out[0].re, 0.2078795763507619);  // i^i = e^(-pi/2), correctly rounded
  EXPECT_TRUE(vt::sameBits(out[0].im, 0.0));
  EXPECT_EQ(out[1].re, -7.0);  // (3 + 4i)^2 = -7 + 24i
  EXPECT_EQ(out[1].im, 24.0);
  vek64fc v{2, 0};
  EXPECT_EQ(powx(in.data(), v, out.data(), 1), StatusOk);
  EXPECT_TRUE(vt::sameBits(out[0].re, 100.0) && vt::sameBits(out[0].im, 0.0));
}
