// MulByConj's own behaviour: the fused A11/A26 kernels (one fused multiply-add per part, not
// Mul applied to conj(y)), their blocks, whole vectors and last masked vector, and the
// conjugate in the upper classes element by element against the Mul routine's rules. The
// special values, overflow and accuracy of both families are in mul_test.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "complex_arith_testing.h"

namespace {

// (1 + (1 + 2^-12) i) * conj(2^-23 + (1 + 2^-12) i): the real part a c + b d = 2^-23 + 1 +
// 2^-11 + 2^-24. Fused, b d enters the sum exactly and the sum rounds up to 0x3f801002;
// with b d rounded first (Mul of the conjugate) the tie rounds to even, 0x3f801001.
TEST(MulByConjFused, SecondProductFusedIntoTheSum) {
  const vek32fc x{1.0f, 1.0f + 0x1p-12f}, y{0x1p-23f, 1.0f + 0x1p-12f};
  vek32fc r;
  ASSERT_EQ(cat::callOne(cat::exported<vek32fc>("veksMulByConj_32fc_A11"), x, y, r), 0);
  EXPECT_EQ(vt::bitsOf(r.re), 0x3f801002u) << vt::hexOf(r.re);
  ASSERT_EQ(cat::callOne(cat::exported<vek32fc>("veksMul_32fc_A11"), x, vek32fc{y.re, -y.im}, r), 0);
  EXPECT_EQ(vt::bitsOf(r.re), 0x3f801001u) << vt::hexOf(r.re);
  // The upper classes hold the exact value 0x3f801001.8 rounded once: 0x3f801002.
  ASSERT_EQ(cat::callOne(cat::exported<vek32fc>("veksMulByConj_32fc_A21"), x, y, r), 0);
  EXPECT_EQ(vt::bitsOf(r.re), 0x3f801002u) << vt::hexOf(r.re);
}

// The formula of the fused kernels, element by element.
template <class T, class C>
C fused(C x, C y) {
  volatile T ac = x.re * y.re, ad = x.re * y.im;
  return C{std::fma(x.im, y.im, T(ac)), std::fma(x.im, y.re, -T(ad))};
}

// Blocks, then whole vectors, then one vector under the mask of the elements left: every
// element gets the same operations and nothing beyond len is read (the sources end at a
// guard page) or written (sentinels after the destination).
template <class T, class C>
void layout(const char* name, int len) {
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
    const C w = fused<T>(x[i], y[i]);
    ASSERT_TRUE(vt::sameBits(out[i].re, w.re) && vt::sameBits(out[i].im, w.im))
        << name << " len " << len << " element " << i;
  }
  for (int i = len; i < len + 9; ++i) ASSERT_TRUE(out[i].re == T(-7) && out[i].im == T(-7)) << name;
}

TEST(MulByConjFused, BlocksVectorsAndLastMaskedVector) {
  for (int len : {1, 5, 7, 8, 9, 31, 32, 33, 40, 45, 71})
    layout<float, vek32fc>("veksMulByConj_32fc_A11", len);
  for (int len : {1, 3, 4, 5, 15, 16, 17, 20, 23, 37})
    layout<double, vek64fc>("veksMulByConj_64fc_A26", len);
}

// The plain kernels report nothing, whatever the parts.
TEST(MulByConjFused, NoStatus) {
  vek32fc r;
  EXPECT_EQ(cat::callOne(cat::exported<vek32fc>("veksMulByConj_32fc_A11"), {3e38f, 3e38f}, {3e38f, 0}, r), 0);
  EXPECT_TRUE(std::isinf(r.re) && std::isinf(r.im));
  vek64fc q;
  EXPECT_EQ(cat::callOne(cat::exported<vek64fc>("veksMulByConj_64fc_A26"), {INFINITY, 0}, {0, 0}, q), 0);
  EXPECT_TRUE(std::isnan(q.re) && std::isnan(q.im));
}

// The upper classes give the exact conjugate product rounded once per part (32fc through
// double precision, 64fc through double-double or the routine) or, rarely, a neighbour of it
// (a second rounding: the subnormal rebuild, the compensated sums in a directed mode), in
// every rounding mode: compared with MPC rounded in the same mode, over moderate values and
// values whose products need the routine.
template <class C>
void directed(const char* name, C (*gen)(vt::Rng&), mpfr_rnd_t mode, uint32_t rc) {
  auto* f = cat::exported<C>(name);
  if (!f) return;
  using T = typename cat::Real<C>::T;
  const int n = 3000;
  vt::Rng g(rc + 1);
  vt::Guarded<C> x(n), y(n), r(n);
  for (int i = 0; i < n; ++i) {
    x[i] = gen(g);
    y[i] = gen(g);
  }
  cat::inRounding(rc, [&] { f(x.data(), y.data(), r.data(), n); });
  int bad = 0;
  for (int i = 0; i < n; ++i) {
    mpc_t z;
    mpc_init2(z, 256);
    cat::reference(z, x[i], y[i], cat::Op::kMulByConj);
    T want[2];
    for (int k = 0; k < 2; ++k) {
      mpfr_ptr p = k ? mpc_imagref(z) : mpc_realref(z);
      // mpfr_get_flt / mpfr_get_d round once, into the subnormal range too
      if constexpr (sizeof(T) == 4)
        want[k] = mpfr_get_flt(p, mode);
      else
        want[k] = mpfr_get_d(p, mode);
    }
    mpc_clear(z);
    // Distance in representable values (parts of one sign; zeros of either sign agree).
    auto steps = [](T got, T w) -> double {
      if (got == w) return 0;
      if (std::isnan(got) || std::isnan(w) || std::signbit(got) != std::signbit(w)) return INFINITY;
      const auto g = vt::bitsOf(got), v = vt::bitsOf(w);
      return double(g > v ? g - v : v - g);
    };
    const double worst = std::fmax(steps(r[i].re, want[0]), steps(r[i].im, want[1]));
    if (worst > 0) ++bad;
    if (worst > 1)
      ADD_FAILURE() << name << " mode " << int(mode) << ": (" << vt::hexOf(x[i].re) << ", "
                    << vt::hexOf(x[i].im) << ") (" << vt::hexOf(y[i].re) << ", "
                    << vt::hexOf(y[i].im) << ") -> " << vt::hexOf(r[i].re) << ", "
                    << vt::hexOf(r[i].im) << " want " << vt::hexOf(want[0]) << ", "
                    << vt::hexOf(want[1]);
  }
  std::printf("  %-26s %-6s %d of %d elements one ulp from the exact product rounded once\n", name,
              mode == MPFR_RNDN ? "RN" : mode == MPFR_RNDZ ? "RZ" : mode == MPFR_RNDU ? "RU" : "RD",
              bad, n);
}

TEST(MulByConjUpperClasses, ExactProductRoundedOncePerPart) {
  auto g32 = [](vt::Rng& g) { return vek32fc{cat::randFloat(g, 40, 215), cat::randFloat(g, 40, 215)}; };
  auto g64 = [](vt::Rng& g) { return vek64fc{cat::randDouble(g, 300, 1750), cat::randDouble(g, 300, 1750)}; };
  for (const auto& m : vt::kRoundingModes) {
    directed<vek32fc>("veksMulByConj_32fc_A21", +g32, m.mpfr, m.rc);
    directed<vek64fc>("veksMulByConj_64fc_A53", +g64, m.mpfr, m.rc);
  }
}

}  // namespace
