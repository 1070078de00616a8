// Shared pieces of the complex Mul, MulByConj and Div tests: calling the exports, expected
// result parts (a value bit for bit, the default NaN, or any NaN), MPC references and the
// accuracy statistics the tests print.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "vekvm_test.h"

namespace cat {

template <class C>
using Binary = int(const C*, const C*, C*, int);
using Binary32fc = Binary<vek32fc>;
using Binary64fc = Binary<vek64fc>;

template <class C>
struct Real;
template <>
struct Real<vek32fc> { using T = float; };
template <>
struct Real<vek64fc> { using T = double; };

template <class C>
Binary<C>* exported(const char* name) {
  Binary<C>* f = vt::fn<Binary<C>>(name);
  EXPECT_NE(f, nullptr) << name << " is not exported";
  return f;
}

// An expected result part.
struct Part {
  enum Kind { kValue, kDefaultNaN, kAnyNaN } kind;
  double v;
};
inline Part V(double v) { return {Part::kValue, v}; }
inline const Part DNaN{Part::kDefaultNaN, 0};
inline const Part ANaN{Part::kAnyNaN, 0};

inline bool matches(float got, const Part& p) {
  switch (p.kind) {
    case Part::kDefaultNaN: return vt::bitsOf(got) == 0xffc00000u;
    case Part::kAnyNaN: return std::isnan(got);
    default: return vt::sameBits(got, float(p.v));
  }
}
inline bool matches(double got, const Part& p) {
  switch (p.kind) {
    case Part::kDefaultNaN: return vt::bitsOf(got) == 0xfff8000000000000ull;
    case Part::kAnyNaN: return std::isnan(got);
    default: return vt::sameBits(got, p.v);
  }
}
inline std::string show(const Part& p) {
  if (p.kind == Part::kDefaultNaN) return "default NaN";
  if (p.kind == Part::kAnyNaN) return "NaN";
  return vt::hexOf(p.v);
}

// One element through an export: the status, and the result in r.
template <class C>
int callOne(Binary<C>* f, C x, C y, C& r) {
  vt::Guarded<C> gx(1), gy(1), gr(1);
  gx[0] = x;
  gy[0] = y;
  const int s = f(gx.data(), gy.data(), gr.data(), 1);
  r = gr[0];
  return s;
}

// Runs body with the MXCSR rounding control rc (bits 13-14), all exceptions masked.
template <class F>
void inRounding(uint32_t rc, F body) {
  vt::FpStateScope scope;
  vt::setMxcsr(vt::kMxcsrDefault | rc);
  body();
}
inline constexpr uint32_t kRoundTowardZero = 0x6000;

// The exact x * y or x * conj(y), or x / y, rounded to 256 bits by MPC.
enum class Op { kMul, kMulByConj, kDiv };
template <class C>
void reference(mpc_t z, C x, C y, Op op) {
  mpc_t a, b;
  mpc_init2(a, 256);
  mpc_init2(b, 256);
  if constexpr (sizeof(x.re) == 4) {
    mpfr_set_flt(mpc_realref(a), x.re, MPFR_RNDN);
    mpfr_set_flt(mpc_imagref(a), x.im, MPFR_RNDN);
    mpfr_set_flt(mpc_realref(b), y.re, MPFR_RNDN);
    mpfr_set_flt(mpc_imagref(b), y.im, MPFR_RNDN);
  } else {
    mpc_set_d_d(a, x.re, x.im, MPC_RNDNN);
    mpc_set_d_d(b, y.re, y.im, MPC_RNDNN);
  }
  if (op == Op::kMulByConj) mpc_conj(b, b, MPC_RNDNN);
  if (op == Op::kDiv)
    mpc_div(z, a, b, MPC_RNDNN);
  else
    mpc_mul(z, a, b, MPC_RNDNN);
  mpc_clear(a);
  mpc_clear(b);
}

// Componentwise ulp statistics over a sample.
struct Accuracy {
  double maxUlp = 0;
  long count = 0;
  std::string worst;
  template <class C>
  void add(C got, C x, C y, Op op) {
    mpc_t z;
    mpc_init2(z, 256);
    reference(z, x, y, op);
    const double u = vt::ulpError(got, z);
    mpc_clear(z);
    ++count;
    if (u > maxUlp) {
      maxUlp = u;
      worst = "(" + vt::hexOf(x.re) + ", " + vt::hexOf(x.im) + ") (" + vt::hexOf(y.re) + ", " +
              vt::hexOf(y.im) + ") -> (" + vt::hexOf(got.re) + ", " + vt::hexOf(got.im) + ")";
    }
  }
  void report(const std::string& what) const {
    std::printf("  %-40s max %.4f ulp over %ld%s%s\n", what.c_str(), maxUlp, count,
                worst.empty() ? "" : ", worst ", worst.c_str());
  }
};

// Normwise error of the plain (A11/A26) kernels: the larger component error in ulps of |z| (the
// modulus of the exact result), which bounds their formula even where a part cancels.
template <class C>
double normwiseUlp(C got, C x, C y, Op op) {
  using T = typename Real<C>::T;
  constexpr int p = sizeof(T) == 4 ? 24 : 53;
  constexpr long emin = sizeof(T) == 4 ? -125 : -1021;
  mpc_t z;
  mpc_init2(z, 256);
  reference(z, x, y, op);
  mpfr_t m, d;
  mpfr_inits2(256, m, d, (mpfr_ptr)0);
  mpc_abs(m, z, MPFR_RNDN);
  double worst = 0;
  if (mpfr_zero_p(m) || !mpfr_number_p(m)) {
    worst = (got.re == 0 && got.im == 0) || !mpfr_number_p(m) ? 0 : INFINITY;
  } else {
    long e = mpfr_get_exp(m);
    if (e < emin) e = emin;
    for (int k = 0; k < 2; ++k) {
      mpfr_set_d(d, double(k ? got.im : got.re), MPFR_RNDN);
      mpfr_sub(d, d, k ? mpc_imagref(z) : mpc_realref(z), MPFR_RNDN);
      mpfr_abs(d, d, MPFR_RNDN);
      mpfr_mul_2si(d, d, p - e, MPFR_RNDN);
      const double u = mpfr_get_d(d, MPFR_RNDU);
      if (u > worst) worst = u;
    }
  }
  mpfr_clears(m, d, (mpfr_ptr)0);
  mpc_clear(z);
  return worst;
}

// A random finite value whose biased exponent lies in [elo, ehi] (0: subnormals and zeros).
inline float randFloat(vt::Rng& g, int elo, int ehi) {
  const uint64_t r = g.next();
  const uint32_t e = uint32_t(elo) + uint32_t((r >> 32) % uint64_t(ehi - elo + 1));
  return vt::f32((uint32_t(r) & 0x807fffffu) | (e << 23));
}
inline double randDouble(vt::Rng& g, int elo, int ehi) {
  const uint64_t e = uint64_t(elo) + g.next() % uint64_t(ehi - elo + 1);
  return vt::f64((g.next() & 0x800fffffffffffffull) | (e << 52));
}

}  // namespace cat
