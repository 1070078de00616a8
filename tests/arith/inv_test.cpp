// Inv in every class: the edge-case table (with the A26 lanes outside the seed's range), the
// thresholds of the single-precision test, blocks with special lanes, the rounding mode, and
// accuracy against MPFR. Behaviour tests run on the linked kernels and through the library.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "arith/div_kernels.h"
#include "arith/div_ranges.h"
#include "div_testing.h"

namespace {

enum Cls : unsigned { A11 = 1, A21 = 2, A24 = 4, A26 = 8, A50 = 16, A53 = 32 };

struct Entry {
  const char* name;
  unsigned cls;
  double boundUlp;
  vt::Unary32f* k32;
  vt::Unary64f* k64;
};
const Entry kEntries[] = {
    {"veksInv_32f_A11", A11, 8192, &vekvm::invKernel_32f_A11, nullptr},
    {"veksInv_32f_A21", A21, 8, &vekvm::invKernel_32f_A21, nullptr},
    {"veksInv_32f_A24", A24, 1, &vekvm::invKernel_32f_A24, nullptr},
    {"veksInv_64f_A26", A26, 134217728, nullptr, &vekvm::invKernel_64f_A26},
    {"veksInv_64f_A50", A50, 8, nullptr, &vekvm::invKernel_64f_A50},
    {"veksInv_64f_A53", A53, 1, nullptr, &vekvm::invKernel_64f_A53},
};

struct Param {
  int entry;
  bool exported;
};
std::string paramName(const testing::TestParamInfo<Param>& p) {
  return std::string(kEntries[p.param.entry].name + 4) + (p.param.exported ? "_exported" : "_internal");
}

template <class T>
using Fn = int(const T*, T*, int);

template <class T>
T bitsT(uint64_t u) {
  if constexpr (sizeof(T) == 4) {
    return vt::f32(uint32_t(u));
  } else {
    return vt::f64(u);
  }
}

class InvTest : public testing::TestWithParam<Param> {
 protected:
  const Entry& e() const { return kEntries[GetParam().entry]; }
  bool single() const { return e().k32 != nullptr; }
  template <class T>
  Fn<T>* kernel() {
    if (GetParam().exported) return vt::fn<Fn<T>>(e().name);
    if constexpr (sizeof(T) == 4) {
      return e().k32;
    } else {
      return e().k64;
    }
  }
  void SetUp() override {
    if (GetParam().exported && vt::symbolOrNull(e().name) == nullptr)
      GTEST_SKIP() << e().name << " is not exported yet";
  }
  template <class T>
  int run(const std::vector<T>& x, std::vector<T>& out) {
    vt::Guarded<T> gx(x), gd(x.size());
    const int st = kernel<T>()(gx.data(), gd.data(), int(x.size()));
    out = gd.vec();
    return st;
  }
};

template <class T>
struct Row {
  unsigned cls;
  T x, want;
  int status;
};

template <class T>
std::vector<Row<T>> edgeRows() {
  const T inf = std::numeric_limits<T>::infinity();
  const T qnan = std::numeric_limits<T>::quiet_NaN();
  std::vector<Row<T>> r = {
      {A21 | A24 | A50 | A53, T(0), inf, 18},
      {A21 | A24 | A50 | A53, -T(0), -inf, 18},
      {A21 | A24 | A26 | A50 | A53, qnan, qnan, 0},
      {63, T(4), T(0.25), 0},
      {63, T(-0.5), T(-2), 0},
  };
  if constexpr (sizeof(T) == 4) {
    r.push_back({A21 | A24, std::ldexp(1.0f, -127), std::ldexp(1.0f, 127), 0});
    r.push_back({A21 | A24, std::ldexp(1.0f, -149), inf, 0});
    r.push_back({A21 | A24, std::ldexp(1.0f, 126), std::ldexp(1.0f, -126), 0});
    r.push_back({A21 | A24, -inf, -T(0), 0});
    r.push_back({A21 | A24, inf, T(0), 0});
  } else {
    r.push_back({A26 | A50, std::ldexp(1.0, 1022), std::ldexp(1.0, -1022), 0});
    // Exponent fields 2, 2043, 2044 and 2045 (the ends of the reciprocal's short form, beyond).
    r.push_back({A53, std::ldexp(1.0, -1021), std::ldexp(1.0, 1021), 0});
    r.push_back({A53, std::ldexp(1.0, 1020), std::ldexp(1.0, -1020), 0});
    r.push_back({A53, -std::ldexp(1.0, 1021), -std::ldexp(1.0, -1021), 0});
    r.push_back({A53, std::ldexp(1.0, 1022), std::ldexp(1.0, -1022), 0});
    r.push_back({A26 | A50 | A53, std::ldexp(1.0, -1022), std::ldexp(1.0, 1022), 0});
    r.push_back({A26 | A50 | A53, std::ldexp(1.0, -1074), inf, 0});
    r.push_back({A26 | A50 | A53, inf, T(0), 0});
    r.push_back({A26 | A50 | A53, -inf, -T(0), 0});
    r.push_back({A26 | A50 | A53, std::ldexp(1.0, 1023), std::ldexp(1.0, -1023), 0});
    r.push_back({A26 | A50 | A53, -std::ldexp(1.0, -1023), -std::ldexp(1.0, 1023), 0});
    // Zeros: A26 finishes them by the exact division too and reports the pole like the others.
    r.push_back({A26, -T(0), -inf, 18});
    r.push_back({A26, T(0), inf, 18});
  }
  return r;
}

// Each row alone (the one-lane tail) and as lane 5 of a full block of ones.
TEST_P(InvTest, EdgeCases) {
  auto check = [&]<class T>(T) {
    for (const auto& row : edgeRows<T>()) {
      if (!(row.cls & e().cls)) continue;
      for (int form = 0; form < 2; ++form) {
        const int n = form == 0 ? 1 : 32, at = form == 0 ? 0 : 5;
        std::vector<T> x(n, T(1)), out;
        x[at] = row.x;
        const int st = run(x, out);
        EXPECT_TRUE(vt::sameBits(out[at], row.want))
            << "1 / " << vt::hexOf(row.x) << (form ? " in a block" : " alone") << " -> "
            << vt::hexOf(out[at]) << ", want " << vt::hexOf(row.want);
        EXPECT_EQ(st, row.status) << "1 / " << vt::hexOf(row.x);
      }
    }
  };
  if (single()) check(0.0f); else check(0.0);
}

// Zeros in lanes 2 and 30 of a block: signed infinities, status 18; a block whose only special
// lane is a subnormal (or, in double, a huge value) returns 0 and holds the exact reciprocal.
TEST_P(InvTest, BlocksWithSpecialLanes) {
  if (e().cls == A11) GTEST_SKIP() << "no special path";
  auto check = [&]<class T>(T) {
    vt::Rng g(5);
    std::vector<T> x(32), out;
    for (auto& v : x) v = T(g.uniform(0.25, 8));
    x[2] = T(0);
    x[30] = -T(0);
    ASSERT_EQ(run(x, out), 18);
    EXPECT_TRUE(vt::sameBits(out[2], std::numeric_limits<T>::infinity()));
    EXPECT_TRUE(vt::sameBits(out[30], -std::numeric_limits<T>::infinity()));
    x[2] = x[30] = T(3);
    x[17] = bitsT<T>(sizeof(T) == 4 ? 0x00654321u : 0x0008765432112345ull);  // subnormal
    ASSERT_EQ(run(x, out), 0);
    EXPECT_TRUE(vt::sameBits(out[17], divtest::ieeeQuotient(T(1), x[17]))) << vt::hexOf(out[17]);
    for (int i = 0; i < 32; ++i) EXPECT_LE(divtest::quotientUlp(out[i], T(1), x[i]), e().boundUlp) << i;
    // the tail: its only zero is the last element
    std::vector<T> y(37, T(2));
    y[36] = -T(0);
    ASSERT_EQ(run(y, out), 18);
    EXPECT_TRUE(vt::sameBits(out[36], -std::numeric_limits<T>::infinity()));
    EXPECT_TRUE(vt::sameBits(out[35], T(0.5)));
  };
  if (single()) check(0.0f); else check(0.0);
}

// Zeros are poles in every rounding mode and give exact infinities (in A26 too, where the
// bare seed series would give the largest finite value under a directed rounding).
TEST_P(InvTest, ZeroIsAPoleInEveryMode) {
  if (e().cls == A11) GTEST_SKIP() << "no special path";
  auto check = [&]<class T>(T) {
    const T inf = std::numeric_limits<T>::infinity();
    for (const auto& m : vt::kRoundingModes) {
      std::vector<T> out;
      int st = 0;
      divtest::inMode(m, [&] { st = run(std::vector<T>{T(0), T(2), -T(0)}, out); });
      EXPECT_EQ(st, 18) << m.name;
      EXPECT_TRUE(vt::sameBits(out[0], inf)) << m.name << " " << vt::hexOf(out[0]);
      EXPECT_TRUE(vt::sameBits(out[2], -inf)) << m.name << " " << vt::hexOf(out[2]);
    }
  };
  if (single()) check(0.0f); else check(0.0);
}

// The caller's rounding mode: special lanes (subnormal inputs and, where tested, magnitudes
// beyond the fast path) give the IEEE reciprocal in that mode; vector results change with it,
// except those of A11 and A21, which are the bare reciprocal approximation: no operation of
// theirs rounds in the caller's mode.
TEST_P(InvTest, CallerRoundingMode) {
  auto check = [&]<class T>(T) {
    vt::Rng g(13);
    const int n = 512;
    std::vector<T> x(n);
    std::vector<bool> exact(n, false);
    for (int i = 0; i < n; ++i) {
      x[i] = T(g.uniform(-10, 10));
      if (i % 5 == 2 && e().cls != A11) {
        if constexpr (sizeof(T) == 4) {
          x[i] = vt::f32((i % 2 ? 0x00400000u : 0x7e7ff000u) + uint32_t(i) * 977u);
        } else {
          x[i] = vt::f64(i % 2 ? 0x0008000000000000ull + uint64_t(i) * 0x1234567ull
                               : 0x7fd0000000000000ull + uint64_t(i) * 0x123456789ull);
        }
        exact[i] = e().cls != A53 || i % 2;  // A53 serves huge magnitudes on the vector path
      }
    }
    std::vector<T> down, up;
    for (const auto& m : vt::kRoundingModes) {
      std::vector<T> out;
      divtest::inMode(m, [&] {
        run(x, out);
        for (int i = 0; i < n; ++i) {
          if (exact[i]) {
            ASSERT_TRUE(vt::sameBits(out[i], divtest::ieeeQuotient(T(1), x[i])))
                << m.name << " 1 / " << vt::hexOf(x[i]) << " -> " << vt::hexOf(out[i]);
          }
        }
      });
      if (m.mpfr == MPFR_RNDD) down = out;
      if (m.mpfr == MPFR_RNDU) up = out;
    }
    int differ = 0;
    for (int i = 0; i < n; ++i) differ += down[i] != up[i];
    if (e().cls == A11 || e().cls == A21) {
      for (int i = 0; i < n; ++i) {
        if (!exact[i]) {
          EXPECT_TRUE(vt::sameBits(down[i], up[i])) << vt::hexOf(x[i]);
        }
      }
    } else {
      EXPECT_GT(differ, n / 2);
    }
  };
  if (single()) check(0.0f); else check(0.0);
}

// The correctly rounded classes give the IEEE reciprocal with its flags in every rounding mode,
// whether inexact was raised before the call or not: divisors next to 1 and 2, powers of two
// (exact, no inexact) and their neighbours, in every binade the vector path serves.
TEST_P(InvTest, IeeeReciprocalInEveryMode) {
  if (e().cls != A24 && e().cls != A53) GTEST_SKIP() << "not correctly rounded";
  auto check = [&]<class T>(T) {
    constexpr int p = sizeof(T) == 4 ? 24 : 53;
    const T u = std::ldexp(T(1), -p);
    const T sig[] = {T(1), 1 + 2 * u, 1 + 4 * u, 2 - 2 * u, 2 - 4 * u, 2 - 6 * u, T(1.5), T(1.25),
                     T(1.4142135623730951), T(1.7320508075688772), T(3) / T(2) + 2 * u};
    const int exps[] = {0, 1, -1, 40, -40, sizeof(T) == 4 ? 125 : 1020, sizeof(T) == 4 ? -125 : -1020};
    for (const auto& m : vt::kRoundingModes)
      for (const uint32_t preset : {0u, 0x20u})
        for (const T s : sig)
          for (const int ex : exps)
            for (const T sign : {T(1), T(-1)}) {
              const T x = sign * std::ldexp(s, ex);
              std::vector<T> in(16, T(1)), out;
              in[3] = x;
              vt::FpStateScope scope;
              vt::setMxcsr(vt::kMxcsrDefault | m.rc | preset);
              ASSERT_EQ(run(in, out), 0);
              const bool inexact = (vt::getMxcsr() & 0x20) != 0;
              EXPECT_TRUE(vt::sameBits(out[3], divtest::ieeeQuotient(T(1), x)))
                  << m.name << " 1 / " << vt::hexOf(x) << " -> " << vt::hexOf(out[3]);
              if (!preset) {
                EXPECT_EQ(inexact, s != T(1)) << m.name << " 1 / " << vt::hexOf(x);
              }
            }
  };
  if (single()) check(0.0f); else check(0.0);
}

INSTANTIATE_TEST_SUITE_P(Kernels, InvTest,
                         testing::Values(Param{0, false}, Param{1, false}, Param{2, false},
                                         Param{3, false}, Param{4, false}, Param{5, false},
                                         Param{0, true}, Param{1, true}, Param{2, true},
                                         Param{3, true}, Param{4, true}, Param{5, true}),
                         paramName);

// The single-precision test at its thresholds, either sign.
TEST(InvRangeTest, Thresholds32f) {
  struct C { uint32_t x; bool special; };
  const C cases[] = {{0x7e7fe800, false}, {0x7e7fe801, true}, {0x00800000, false},
                     {0x007fffff, true},  {0xfe7fe800, false}, {0xfe7fe801, true},
                     {0x80800000, false}, {0x80000000, true},  {0x00000000, true},
                     {0x7f800000, true},  {0xffc00000, true},  {0x3f800000, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(vekvm::outsideRange32<vekvm::kInvTop32>(vekvm::f32(c.x)) == 0xffff, c.special)
        << std::hex << c.x;
  }
}

// Accuracy against MPFR over random inputs: moderate exponents and the whole exponent range
// (A11 within the reciprocal's working range), each rounding mode.
TEST(InvAccuracy, AgainstMpfr) {
  std::printf("Inv accuracy (ulp against MPFR; share equal to the IEEE reciprocal):\n");
  for (const auto& e : kEntries) {
    for (int range = 0; range < 2; ++range) {
      const int n = divtest::samples(1 << 13);
      vt::Rng g(0x1au + range * 3 + e.cls);
      auto body = [&]<class T>(T) {
        std::vector<T> x(n), out(n);
        for (int i = 0; i < n; ++i) {
          if constexpr (sizeof(T) == 4) {
            x[i] = range ? divtest::randFloat(g, e.cls == A11 ? 1 : 0, e.cls == A11 ? 252 : 254)
                         : divtest::randFloat(g, 100, 154);
          } else {
            x[i] = range ? divtest::randDouble(g, 0, 2046) : divtest::randDouble(g, 990, 1056);
          }
          if (x[i] == T(0)) x[i] = T(1);
        }
        for (const auto& m : vt::kRoundingModes) {
          divtest::Accuracy acc;
          divtest::inMode(m, [&] {
            int st;
            if constexpr (sizeof(T) == 4) {
              st = e.k32(x.data(), out.data(), n);
            } else {
              st = e.k64(x.data(), out.data(), n);
            }
            EXPECT_EQ(st, 0);
            for (int i = 0; i < n; ++i) acc.add(out[i], T(1), x[i]);
          });
          acc.report(std::string(e.name) + (range ? " all exp " : " moderate ") + m.name);
          EXPECT_LE(acc.maxUlp, e.boundUlp) << e.name << " " << m.name << " " << acc.worst;
          if (e.cls == A53) {
            EXPECT_GE(acc.fraction(), 0.99);
          }
        }
      };
      if (e.k32) body(0.0f); else body(0.0);
    }
  }
}

}  // namespace
