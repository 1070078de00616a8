// Real Div in every class: the edge-case table, the divisor thresholds of the range tests,
// blocks with several special lanes and a tail-only pole, the rounding mode, and accuracy
// against MPFR. Every behaviour test runs on the kernels linked directly and, once the names
// are exported, again through the library as a user loads it.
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
constexpr unsigned kAll = 63, kAllButA11 = kAll & ~A11;

struct Entry {
  const char* name;
  unsigned cls;
  double boundUlp;  // 2^(p - b)
  vt::Binary32f* k32;
  vt::Binary64f* k64;
};
const Entry kEntries[] = {
    {"veksDiv_32f_A11", A11, 8192, &vekvm::divKernel_32f_A11, nullptr},
    {"veksDiv_32f_A21", A21, 8, &vekvm::divKernel_32f_A21, nullptr},
    {"veksDiv_32f_A24", A24, 1, &vekvm::divKernel_32f_A24, nullptr},
    {"veksDiv_64f_A26", A26, 134217728, nullptr, &vekvm::divKernel_64f_A26},
    {"veksDiv_64f_A50", A50, 8, nullptr, &vekvm::divKernel_64f_A50},
    {"veksDiv_64f_A53", A53, 1, nullptr, &vekvm::divKernel_64f_A53},
};

struct Param {
  int entry;
  bool exported;
};
std::string paramName(const testing::TestParamInfo<Param>& p) {
  return std::string(kEntries[p.param.entry].name + 4) + (p.param.exported ? "_exported" : "_internal");
}

template <class T>
using Fn = int(const T*, const T*, T*, int);

class DivTest : public testing::TestWithParam<Param> {
 protected:
  const Entry& e() const { return kEntries[GetParam().entry]; }
  bool single() const { return e().k32 != nullptr; }
  template <class T>
  Fn<T>* kernel() {
    if (GetParam().exported) return vt::fn<Fn<T>>(e().name);
    if constexpr (sizeof(T) == 4) return e().k32; else return e().k64;
  }
  void SetUp() override {
    if (GetParam().exported && vt::symbolOrNull(e().name) == nullptr)
      GTEST_SKIP() << e().name << " is not exported yet";
  }
  // src1 / src2 through guard-page arrays; returns the status.
  template <class T>
  int run(const std::vector<T>& a, const std::vector<T>& b, std::vector<T>& out) {
    vt::Guarded<T> ga(a), gb(b), gd(a.size());
    const int st = kernel<T>()(ga.data(), gb.data(), gd.data(), int(a.size()));
    out = gd.vec();
    return st;
  }
};

template <class T>
struct Row {
  unsigned cls;
  T a, b, want;
  int status;
};

template <class T>
T bitsT(uint64_t u) {
  if constexpr (sizeof(T) == 4) return vt::f32(uint32_t(u)); else return vt::f64(u);
}

template <class T>
std::vector<Row<T>> edgeRows() {
  const T inf = std::numeric_limits<T>::infinity();
  const T qnan = std::numeric_limits<T>::quiet_NaN();
  const T dnan = sizeof(T) == 4 ? bitsT<T>(0xffc00000u) : bitsT<T>(0xfff8000000000000ull);
  std::vector<Row<T>> r = {
      {kAllButA11, 1, T(0), inf, 18},
      {kAllButA11, -3, T(0), -inf, 18},
      {kAllButA11, 2, -T(0), -inf, 18},
      {kAllButA11, T(0), T(0), dnan, 18},
      {kAllButA11, qnan, T(0), qnan, 18},
      {kAllButA11, inf, -T(0), -inf, 18},
      {kAllButA11, 1, inf, T(0), 0},
      {kAll, -inf, 2, -inf, 0},
      {kAllButA11, inf, inf, dnan, 0},
      {kAllButA11, 1, qnan, qnan, 0},
      {kAll, 6, -3, -2, 0},
  };
  if constexpr (sizeof(T) == 4) {
    r.push_back({A21, 1, std::ldexp(1.0f, -130), inf, 0});
    r.push_back({A21, 1, std::ldexp(1.0f, 126), std::ldexp(1.0f, -126), 0});
    r.push_back({A24, 1, std::ldexp(1.0f, -130), inf, 0});
    r.push_back({A21 | A24, 3, std::ldexp(1.0f, -140), inf, 0});
    // Exponent differences around the ends of the normal range of 2^n (exact quotients):
    // -128 and -127 land below it, -126 on its first binade, 126 to 128 at its top.
    r.push_back({A24, 0.25f, std::ldexp(1.0f, 126), std::ldexp(1.0f, -128), 0});
    r.push_back({A24, 0.375f, std::ldexp(1.0f, 125), std::ldexp(3.0f, -128), 0});
    r.push_back({A24, 0.5f, std::ldexp(1.0f, 125), std::ldexp(1.0f, -126), 0});
    r.push_back({A24, std::ldexp(1.0f, 125), 0.5f, std::ldexp(1.0f, 126), 0});
    r.push_back({A24, std::ldexp(1.0f, 126), 0.5f, std::ldexp(1.0f, 127), 0});
    r.push_back({A24, std::ldexp(1.5f, 127), 0.75f, inf, 0});
  } else {
    r.push_back({A53, std::ldexp(1.0, -1070), std::ldexp(1.0, -1073), 8, 0});
    r.push_back({A50, 1, std::ldexp(1.0, 1022), std::ldexp(1.0, -1022), 0});
    r.push_back({A26 | A50 | A53, 1, std::ldexp(1.0, -1074), inf, 0});
    r.push_back({A26 | A50 | A53, std::ldexp(1.0, -1000), std::ldexp(1.0, 1023), std::ldexp(1.0, -2023), 0});
    r.push_back({A53, 0.25, std::ldexp(1.0, 1022), std::ldexp(1.0, -1024), 0});
    r.push_back({A53, 0.375, std::ldexp(1.0, 1021), std::ldexp(3.0, -1024), 0});
    r.push_back({A53, 0.5, std::ldexp(1.0, 1021), std::ldexp(1.0, -1022), 0});
    r.push_back({A53, std::ldexp(1.0, 1020), 0.5, std::ldexp(1.0, 1021), 0});
    r.push_back({A53, std::ldexp(1.0, 1021), 0.5, std::ldexp(1.0, 1022), 0});
    r.push_back({A53, std::ldexp(1.5, 1023), 0.75, inf, 0});
  }
  return r;
}

template <class T>
std::string show(T a, T b) { return vt::hexOf(a) + " / " + vt::hexOf(b); }

// Each row alone (the one-lane tail) and inside a full block (lane 5 of 32 ones / 1).
TEST_P(DivTest, EdgeCases) {
  auto check = [&]<class T>(T) {
    for (const auto& row : edgeRows<T>()) {
      if (!(row.cls & e().cls)) continue;
      std::vector<T> out;
      for (int form = 0; form < 2; ++form) {
        const int n = form == 0 ? 1 : 32, at = form == 0 ? 0 : 5;
        std::vector<T> a(n, T(1)), b(n, T(1));
        a[at] = row.a;
        b[at] = row.b;
        const int st = run(a, b, out);
        const T got = out[at];
        // NaNs too are compared by their bits: the default NaN, or the NaN operand's own.
        const bool ok = vt::sameBits(got, row.want);
        EXPECT_TRUE(ok) << show(row.a, row.b) << (form ? " in a block" : " alone") << " -> "
                        << vt::hexOf(got) << ", want " << vt::hexOf(row.want);
        EXPECT_EQ(st, row.status) << show(row.a, row.b);
      }
    }
  };
  if (single()) check(0.0f); else check(0.0);
}

// A signalling NaN dividend over a zero divisor comes back quiet with its payload, and a pole.
TEST_P(DivTest, SignallingNanDividendIsQuietedAtThePole) {
  if (e().cls == A11) GTEST_SKIP() << "no special path";
  auto check = [&]<class T>(T) {
    const T snan = bitsT<T>(sizeof(T) == 4 ? 0x7fa00001u : 0x7ff4000000000001ull);
    const T quiet = bitsT<T>(sizeof(T) == 4 ? 0x7fe00001u : 0x7ffc000000000001ull);
    std::vector<T> out;
    EXPECT_EQ(run(std::vector<T>{snan}, std::vector<T>{T(0)}, out), 18);
    EXPECT_TRUE(vt::sameBits(out[0], quiet)) << vt::hexOf(out[0]);
  };
  if (single()) check(0.0f); else check(0.0);
}

// Lanes 4 and 20 with zero divisors, lane 9 with a subnormal one: infinities (and a NaN for
// 0/0), the exact quotient in lane 9, the other lanes untouched by the specials; status 18.
TEST_P(DivTest, BlockWithSeveralSpecialLanes) {
  if (e().cls == A11) GTEST_SKIP() << "no special path";
  auto check = [&]<class T>(T) {
    vt::Rng g(9);
    std::vector<T> a(32), b(32), out;
    for (int i = 0; i < 32; ++i) { a[i] = T(g.uniform(-4, 4)); b[i] = T(g.uniform(0.5, 3)); }
    a[4] = T(-5); b[4] = T(0);
    a[20] = T(0); b[20] = -T(0);
    a[9] = T(0.75);
    b[9] = bitsT<T>(sizeof(T) == 4 ? 0x00012345u : 0x0000123456789abcull);
    ASSERT_EQ(run(a, b, out), 18);
    EXPECT_TRUE(vt::sameBits(out[4], -std::numeric_limits<T>::infinity())) << vt::hexOf(out[4]);
    EXPECT_TRUE(std::isnan(out[20]));
    EXPECT_TRUE(vt::sameBits(out[9], divtest::ieeeQuotient(a[9], b[9]))) << vt::hexOf(out[9]);
    for (int i = 0; i < 32; ++i) {
      if (i != 4 && i != 20) {
        EXPECT_LE(divtest::quotientUlp(out[i], a[i], b[i]), e().boundUlp) << i;
      }
    }
  };
  if (single()) check(0.0f); else check(0.0);
}

// The only zero divisor is the last element of the tail (37 = whole blocks + a tail).
TEST_P(DivTest, TailOnlyPole) {
  if (e().cls == A11) GTEST_SKIP() << "no special path";
  auto check = [&]<class T>(T) {
    std::vector<T> a(37, T(3)), b(37, T(2)), out;
    b[36] = T(0);
    ASSERT_EQ(run(a, b, out), 18);
    EXPECT_TRUE(vt::sameBits(out[36], std::numeric_limits<T>::infinity()));
    EXPECT_TRUE(vt::sameBits(out[35], T(1.5)));
    b[36] = T(2);
    EXPECT_EQ(run(a, b, out), 0);
  };
  if (single()) check(0.0f); else check(0.0);
}

// The caller's rounding mode: exact quotients of special lanes are the IEEE quotient in that
// mode; vector results follow the mode: they differ between down and up, and down is never
// above up (except in A50, whose refined reciprocal is itself rounded in the caller's mode, so
// a negative dividend can turn the order of the two final products).
TEST_P(DivTest, CallerRoundingMode) {
  auto check = [&]<class T>(T) {
    vt::Rng g(31);
    const int n = 512;
    std::vector<T> a(n), b(n);
    std::vector<bool> exactLane(n, false);
    for (int i = 0; i < n; ++i) {
      a[i] = T(g.uniform(-10, 10));
      b[i] = T(g.uniform(0.1, 10));
      if (i % 7 == 3 && e().cls != A11 && e().cls != A24) {
        // a divisor each kernel with a range test sends to the exact division: subnormal
        b[i] = bitsT<T>(sizeof(T) == 4 ? 0x3456u + uint32_t(i) : 0x12345ull + uint64_t(i));
        a[i] = a[i] * T(sizeof(T) == 4 ? 1e-30 : 1e-300);
        exactLane[i] = true;
      }
    }
    std::vector<T> down, up;
    for (const auto& m : vt::kRoundingModes) {
      std::vector<T> out;
      divtest::inMode(m, [&] {
        run(a, b, out);
        for (int i = 0; i < n; ++i) {
          if (exactLane[i]) {
            ASSERT_TRUE(vt::sameBits(out[i], divtest::ieeeQuotient(a[i], b[i])))
                << m.name << " " << show(a[i], b[i]) << " -> " << vt::hexOf(out[i]);
          }
        }
      });
      if (m.mpfr == MPFR_RNDD) down = out;
      if (m.mpfr == MPFR_RNDU) up = out;
    }
    int differ = 0;
    for (int i = 0; i < n; ++i) {
      if (e().cls != A50) {
        EXPECT_LE(down[i], up[i]) << show(a[i], b[i]);
      }
      differ += down[i] != up[i];
    }
    EXPECT_GT(differ, n / 2);
  };
  if (single()) check(0.0f); else check(0.0);
}

// Significand pairs a / b (in [1, 2)) whose quotient x lies nearest to a midpoint between two
// floats: a 2^(p+s) - b m = K for the midpoint m (K = -+1, s = 0 for x >= 1, 1 below), for a
// spread of divisors, found through the inverse of b's odd part modulo 2^(p+s).
template <class T>
std::vector<std::pair<T, T>> nearMidpointPairs() {
  constexpr int p = sizeof(T) == 4 ? 24 : 53;
  const uint64_t top = (1ull << p) - 1, half = 1ull << (p - 1);
  const uint64_t divisors[] = {half + 1, half + 3, half + 0x2d41, (half | (half >> 1)) + 7,
                               uint64_t(1.4142135623730951 * double(half)) | 1,
                               uint64_t(1.7320508075688772 * double(half)) | 1,
                               top, top - 2, top - 6, (top / 3) | half | 1, (top - (top >> 4)) | 1};
  std::vector<std::pair<T, T>> r;
  auto sig = [&](uint64_t m) { return T(std::ldexp(double(m), 1 - p)); };
  for (const uint64_t b : divisors) {
    for (int s = 0; s < 2; ++s) {
      const int sh = p + s;
      for (const int k : {-1, 1}) {
        uint64_t inv = 1;  // b^-1 modulo 2^64 (b odd)
        for (int i = 0; i < 7; ++i) inv *= 2 - b * inv;
        const uint64_t mask = (1ull << sh) - 1;
        // b m = -k modulo 2^sh, the midpoint m 2^-p (x >= 1) or m 2^-(p+1) (x < 1) in x's binade
        const uint64_t m = ((uint64_t(-k) * inv) & mask) | (s == 0 ? 1ull << p : 0);
        if (m < (1ull << p) || !(m & 1)) continue;
        const uint64_t a = uint64_t((__int128(b) * m + k) >> sh);
        if (a < half || a > top || (s == 0) != (a >= b)) continue;
        r.push_back({sig(a), sig(b)});
      }
    }
  }
  return r;
}

// The vector quotient is the IEEE quotient in round to nearest, whether the call may divide
// (inexact raised before it) or still computes the normalised quotient for its flags: operands
// at the hardest quotients (nearest to midpoints, exact, near 2, power-of-two divisors) at
// several exponent differences and signs. The flags stay the normalised quotient's: an exact
// quotient by a divisor that is no power of two raises inexact, one by a power of two none. In
// the directed modes the results stay the normalised quotient's too, which for some exact
// quotients is the neighbour below.
TEST_P(DivTest, HardQuotientsNearest) {
  if (e().cls != A24 && e().cls != A53) GTEST_SKIP() << "not correctly rounded";
  auto check = [&]<class T>(T) {
    constexpr int p = sizeof(T) == 4 ? 24 : 53;
    const T u = std::ldexp(T(1), -p);
    std::vector<std::pair<T, T>> pairs = nearMidpointPairs<T>();
    ASSERT_GE(pairs.size(), 10u);  // the generator found its cases
    const std::pair<T, T> fixed[] = {
        {2 - 4 * u, 2 - 2 * u}, {2 - 6 * u, 2 - 2 * u}, {2 - 6 * u, 2 - 4 * u},  // q0 beyond x's floats
        {2 - 2 * u, 2 - 4 * u}, {1 + 2 * u, 2 - 2 * u}, {2 - 2 * u, 1 + 2 * u},
        {T(2.25), T(1.5)}, {T(1.5), T(1.5)}, {T(1.875), T(1.25)}, {1 + 2 * u, T(1)}, {T(1.5), T(1)},
        {T(1), T(1.5)}, {T(1), 2 - 2 * u}, {T(1.75), T(1.75)}};
    pairs.insert(pairs.end(), std::begin(fixed), std::end(fixed));
    const int shifts[] = {0, 1, -1, 60, -60, sizeof(T) == 4 ? 100 : 1000, sizeof(T) == 4 ? -100 : -1000};
    // Both operands scaled alike as well: magnitudes from 2^-126 to 2^-62 and from 2^63 to 2^126
    // (double: beyond 2^-510 and 2^511), which the short form of the AVX2 kernels leaves to the
    // general one.
    const std::vector<int> common = sizeof(T) == 4 ? std::vector<int>{0, 70, -70} : std::vector<int>{0, 520, -520};
    std::vector<T> a, b;
    for (const auto& [x, y] : pairs)
      for (const int n : shifts)
        for (const int c : common)
          for (int sign = 0; sign < 4; ++sign) {
            a.push_back((sign & 1 ? -x : x) * std::ldexp(T(1), n / 2 + n % 2 + c));
            b.push_back((sign & 2 ? -y : y) * std::ldexp(T(1), -(n / 2) + c));
          }
    const vt::RoundingMode& nearest = vt::kRoundingModes[0];
    ASSERT_EQ(nearest.mpfr, MPFR_RNDN);
    for (const uint32_t preset : {0u, 0x20u}) {
      std::vector<T> out;
      vt::FpStateScope scope;
      vt::setMxcsr(vt::kMxcsrDefault | nearest.rc | preset);
      ASSERT_EQ(run(a, b, out), 0);
      for (size_t i = 0; i < a.size(); ++i) {
        ASSERT_TRUE(vt::sameBits(out[i], divtest::ieeeQuotient(a[i], b[i])))
            << show(a[i], b[i]) << " -> " << vt::hexOf(out[i]) << (preset ? " (inexact raised before)" : "");
      }
    }
    // Flags of one block of exact quotients, in each mode, and the directed-mode neighbours.
    struct FlagRow { T a, b; bool inexact; };
    const FlagRow flagRows[] = {{T(3), T(0.5), false}, {T(2.25), T(1.5), true}, {T(-7), T(4), false},
                                {T(0.75), T(1.5), true}};
    for (const auto& m : vt::kRoundingModes)
      for (const auto& row : flagRows) {
        std::vector<T> x(32, T(1)), y(32, T(2)), out;
        x[7] = row.a;
        y[7] = row.b;
        vt::FpStateScope scope;
        vt::setMxcsr(vt::kMxcsrDefault | m.rc);
        run(x, y, out);
        EXPECT_EQ((vt::getMxcsr() & 0x20) != 0, row.inexact) << m.name << " " << show(row.a, row.b);
        if (m.mpfr == MPFR_RNDN) {
          EXPECT_TRUE(vt::sameBits(out[7], row.a / row.b)) << show(row.a, row.b);
        }
      }
    struct DirectedRow { T a, b, want; };
    const DirectedRow directed[] = {
        sizeof(T) == 4 ? DirectedRow{T(0x1.80b01p+0), T(0x1.808p+0), T(0x1.001ffep+0)}
                       : DirectedRow{T(0x1.8018p+0), T(0x1.8p+0), T(0x1.000ffffffffffp+0)}};
    for (const uint32_t preset : {0u, 0x20u})
      for (const auto& row : directed) {
        std::vector<T> x(32, row.a), y(32, row.b), out;
        vt::FpStateScope scope;
        vt::setMxcsr(vt::kMxcsrDefault | vt::kRoundingModes[1].rc | preset);
        ASSERT_EQ(vt::kRoundingModes[1].mpfr, MPFR_RNDD);
        run(x, y, out);
        for (const T q : out) EXPECT_TRUE(vt::sameBits(q, row.want)) << show(row.a, row.b) << " -> " << vt::hexOf(q);
      }
  };
  if (single()) check(0.0f); else check(0.0);
}

INSTANTIATE_TEST_SUITE_P(Kernels, DivTest,
                         testing::Values(Param{0, false}, Param{1, false}, Param{2, false},
                                         Param{3, false}, Param{4, false}, Param{5, false},
                                         Param{0, true}, Param{1, true}, Param{2, true},
                                         Param{3, true}, Param{4, true}, Param{5, true}),
                         paramName);

// The range tests at their exact thresholds (the lanes they send to the exact division).
TEST(DivRangeTests, Thresholds) {
  struct C32 { uint32_t b; bool special; };
  const C32 a21[] = {{0x7e7fffff, false}, {0x7e800000, true},  {0x00000001, true},
                     {0x80000000, true},  {0x00800000, false}, {0x807fffff, true},
                     {0xfe7fffff, false}, {0x7f800000, true},  {0x7fc00000, true},
                     {0x3f800000, false}};
  for (const auto& c : a21) {
    const auto m = vekvm::outsideRange32<vekvm::kDivTop32>(vekvm::f32(c.b));
    EXPECT_EQ(m == 0xffff, c.special) << std::hex << c.b;
  }
  struct C64 { uint64_t b; bool special; };
  const C64 a50[] = {{0x0020000000000000, false}, {0x001fffffffffffff, true},
                     {0x7fcfffffffffffff, false}, {0x7fd0000000000000, true},
                     {0x8020000000000000, false}, {0x801fffffffffffff, true},
                     {0xffd0000000000000, true},  {0x0000000000000000, true},
                     {0x7ff0000000000000, true},  {0x3ff0000000000000, false}};
  const C64 a53[] = {{0x0000000000000000, true},  {0x8000000000000000, true},
                     {0x000fffffffffffff, true},  {0x0010000000000000, false},
                     {0x7ff0000000000000, false}, {0x3ff0000000000000, false}};
  for (const auto& c : a50) EXPECT_EQ(vekvm::outsideRange64(vekvm::f64(c.b)) == 0xff, c.special) << std::hex << c.b;
  for (const auto& c : a53) EXPECT_EQ(vekvm::zeroExponent64(vekvm::f64(c.b)) == 0xff, c.special) << std::hex << c.b;
}

// Accuracy against MPFR over random operands: moderate exponents and the whole exponent range
// (for A11 the divisor stays inside the reciprocal's working range), each rounding mode.
TEST(DivAccuracy, AgainstMpfr) {
  std::printf("Div accuracy (ulp against MPFR; share equal to the IEEE quotient):\n");
  for (const auto& e : kEntries) {
    for (int range = 0; range < 2; ++range) {
      const int n = divtest::samples(1 << 13);
      vt::Rng g(0xd1u + range * 7 + e.cls);
      auto body = [&]<class T>(T) {
        std::vector<T> a(n), b(n), out(n);
        for (int i = 0; i < n; ++i) {
          if constexpr (sizeof(T) == 4) {
            a[i] = range ? divtest::randFloat(g, 0, 254) : divtest::randFloat(g, 100, 154);
            b[i] = range ? divtest::randFloat(g, e.cls == A11 ? 1 : 0, e.cls == A11 ? 252 : 254)
                         : divtest::randFloat(g, 100, 154);
          } else {
            a[i] = range ? divtest::randDouble(g, 0, 2046) : divtest::randDouble(g, 990, 1056);
            b[i] = range ? divtest::randDouble(g, 0, 2046) : divtest::randDouble(g, 990, 1056);
          }
          if (b[i] == T(0)) b[i] = T(1);
        }
        for (const auto& m : vt::kRoundingModes) {
          divtest::Accuracy acc;
          divtest::inMode(m, [&] {
            int st;
            if constexpr (sizeof(T) == 4) {
              st = e.k32(a.data(), b.data(), out.data(), n);
            } else {
              st = e.k64(a.data(), b.data(), out.data(), n);
            }
            EXPECT_EQ(st, 0);
            for (int i = 0; i < n; ++i) acc.add(out[i], a[i], b[i]);
          });
          acc.report(std::string(e.name) + (range ? " all exp " : " moderate ") + m.name);
          EXPECT_LE(acc.maxUlp, e.boundUlp) << e.name << " " << m.name << " " << acc.worst;
          if (e.cls == A24 || e.cls == A53) {
            EXPECT_GE(acc.fraction(), 0.99);
          }
        }
      };
      if (e.k32) body(0.0f); else body(0.0);
    }
  }
}

}  // namespace
