// The normalised quotient on its own: the special operands it handles without a range test,
// its accuracy in every rounding mode, and the dividend-1 form against the general form.
#include "arith/quotient.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "div_testing.h"

namespace {

using vekvm::f32x16;
using vekvm::f64x8;

// Lane-wise application over arrays (whole vectors; n a multiple of the lane count).
template <class T, class F>
std::vector<T> apply2(const std::vector<T>& a, const std::vector<T>& b, F f) {
  // Whole vectors only: with 16 lanes, a size of 24 would make the second step load and store
  // elements 16 to 31, past the end of all three arrays.
  constexpr int L = vekvm::VecOf<T>::lanes;
  std::vector<T> out(a.size());
  for (size_t i = 0; i < a.size(); i += L)
    vekvm::store(out.data() + i, f(vekvm::load(a.data() + i), vekvm::load(b.data() + i)));
  return out;
}
template <class T, class F>
std::vector<T> apply1(const std::vector<T>& b, F f) {
  constexpr int L = vekvm::VecOf<T>::lanes;
  std::vector<T> out(b.size());
  for (size_t i = 0; i < b.size(); i += L) vekvm::store(out.data() + i, f(vekvm::load(b.data() + i)));
  return out;
}
// Grows both arrays in step with the harmless pair 1 / 1, testing only a's length, so b must start
// equally long. The 24 cases of checkSpecials become 32 at 16 lanes and stay 24 at 8.
template <class T>
void padToLanes(std::vector<T>& a, std::vector<T>& b) {
  while (a.size() % vekvm::VecOf<T>::lanes) { a.push_back(T(1)); b.push_back(T(1)); }
}

// A NaN in want accepts any NaN; any other value must match bit for bit, so the sign of a zero
// counts.
template <class T>
struct Case { T a, b, want; };

// Sets no rounding mode, and the table assumes round to nearest: rounding upward, tiny / big would
// be the smallest subnormal instead of 0, and rounding toward zero, big / tiny would stop at the
// largest finite value. Subnormals must not be flushed either, as tiny / 0.5 has to give exactly 2
// * tiny.
template <class T>
void checkSpecials() {
  const T inf = std::numeric_limits<T>::infinity();
  const T nan = std::numeric_limits<T>::quiet_NaN();
  const T big = std::numeric_limits<T>::max();
  const T tiny = std::numeric_limits<T>::denorm_min();
  const std::vector<Case<T>> cases = {
      {T(6), T(3), T(2)},        {T(-1), T(4), T(-0.25)},   {T(1), inf, T(0)},
      {T(-1), inf, T(-0.0)},     {T(1), -inf, T(-0.0)},     {inf, T(2), inf},
      {-inf, T(2), -inf},        {inf, T(-0.5), -inf},      {T(0), T(3), T(0)},
      {T(-0.0), T(3), T(-0.0)},  {T(0), T(-3), T(-0.0)},    {T(0), inf, T(0)},
      {inf, inf, nan},           {-inf, inf, nan},          {nan, T(1), nan},
      {T(1), nan, nan},          {inf, T(0), inf},          {T(0), T(0), nan},
      {nan, T(0), nan},          {big, tiny, inf},          {tiny, big, T(0)},
      {tiny, T(0.5), tiny * T(2)}, {big, T(0.5), inf},      {T(1), tiny, inf},
  };
  std::vector<T> a, b;
  for (const auto& c : cases) { a.push_back(c.a); b.push_back(c.b); }
  padToLanes(a, b);
  const auto got = apply2(a, b, [](auto x, auto y) { return vekvm::normalisedQuotient(x, y); });
  // Bounded by cases rather than got, which leaves the padding lanes unchecked.
  for (size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    if (std::isnan(c.want)) {
      EXPECT_TRUE(std::isnan(got[i])) << vt::hexOf(c.a) << " / " << vt::hexOf(c.b) << " -> " << vt::hexOf(got[i]);
    } else {
      // A plain == would take 0 for -0 and miss a wrong sign in a case such as -1 / inf.
      EXPECT_TRUE(vt::sameBits(got[i], c.want))
          << vt::hexOf(c.a) << " / " << vt::hexOf(c.b) << " -> " << vt::hexOf(got[i]) << ", want "
          << vt::hexOf(c.want);
    }
  }
}

TEST(NormalisedQuotient, SpecialOperandsWithoutRangeTest32f) { checkSpecials<float>(); }
TEST(NormalisedQuotient, SpecialOperandsWithoutRangeTest64f) { checkSpecials<double>(); }

// Random operands over moderate and over all exponents, in each rounding mode: within 1 ulp
// of the exact quotient, and nearly always the correctly rounded one.
template <class T>
void checkAccuracy(int biasedLo, int biasedHi, const char* range, int n) {
  // 17 becomes 32 and 16 stays 16; a multiple of 16 also fills the 8-lane double vectors.
  n = (n + 15) / 16 * 16;  // whole vectors
  // A fixed seed makes failures repeat, and adding biasedHi gives the two ranges of a type
  // different streams.
  vt::Rng g(0x51ce + biasedHi);
  std::vector<T> a(n), b(n);
  for (int i = 0; i < n; ++i) {
    if constexpr (sizeof(T) == 4) {
      a[i] = divtest::randFloat(g, biasedLo, biasedHi);
      // Biased exponent 0 holds subnormals as well as zero, so subnormal divisors are left out
      // too; the dividend keeps the full range.
      b[i] = divtest::randFloat(g, biasedLo == 0 ? 1 : biasedLo, biasedHi);  // no zero divisor
    } else {
      a[i] = divtest::randDouble(g, biasedLo, biasedHi);
      b[i] = divtest::randDouble(g, biasedLo == 0 ? 1 : biasedLo, biasedHi);
    }
  }
  for (const auto& m : vt::kRoundingModes) {
    // Fresh for each mode, so good results in one mode cannot dilute bad ones in another.
    divtest::Accuracy acc;
    divtest::inMode(m, [&] {
      const auto got = apply2(a, b, [](auto x, auto y) { return vekvm::normalisedQuotient(x, y); });
      for (int i = 0; i < n; ++i) acc.add(got[i], a[i], b[i]);
    });
    acc.report(std::string(sizeof(T) == 4 ? "32f " : "64f ") + range + ", " + m.name);
    EXPECT_LE(acc.maxUlp, 1.0) << m.name << " " << acc.worst;
    // The second bound catches results that stay within 1 ulp but are too often rounded the wrong
    // way: of 32768 quotients at most 327 may miss.
    EXPECT_GE(acc.fraction(), 0.99) << m.name;
  }
}

// Exponents 110 to 144 are 2^-17 to 2^17, which keeps quotients between about 2^-35 and 2^35, far
// from overflow and underflow. 254 is the largest finite biased exponent, so the second run also
// reaches both.
TEST(NormalisedQuotient, Accuracy32f) {
  checkAccuracy<float>(110, 144, "moderate", divtest::samples(1 << 15));
  checkAccuracy<float>(0, 254, "all exponents", divtest::samples(1 << 15));
}
TEST(NormalisedQuotient, Accuracy64f) {
  checkAccuracy<double>(1000, 1046, "moderate", divtest::samples(1 << 15));
  checkAccuracy<double>(0, 2046, "all exponents", divtest::samples(1 << 15));
}

// The dividend-1 form gives the same bits as the general form with a = 1 (NaNs included).
template <class T>
void checkReciprocalForm() {
  vt::Rng g(77);
  // 4096 is a multiple of both lane counts, so no padding is needed.
  std::vector<T> one(4096, T(1)), b(4096);
  for (auto& x : b) {
    if constexpr (sizeof(T) == 4) x = g.anyFloat(); else x = g.anyDouble();
  }
  const T inf = std::numeric_limits<T>::infinity();
  // Random draws would hardly ever hit these exact values, so they overwrite the first five.
  b[0] = T(0); b[1] = T(-0.0); b[2] = inf; b[3] = -inf; b[4] = std::numeric_limits<T>::denorm_min();
  for (const auto& m : vt::kRoundingModes) {
    divtest::inMode(m, [&] {
      const auto q = apply2(one, b, [](auto x, auto y) { return vekvm::normalisedQuotient(x, y); });
      const auto r = apply1(b, [](auto y) { return vekvm::normalisedReciprocal(y); });
      // The assertion returns from the lambda only: a mismatch ends this mode, and the loop still
      // goes on to the next one.
      for (size_t i = 0; i < b.size(); ++i)
        ASSERT_TRUE(vt::sameBits(q[i], r[i]))
            << m.name << " 1 / " << vt::hexOf(b[i]) << ": " << vt::hexOf(q[i]) << " vs " << vt::hexOf(r[i]);
    });
  }
}
TEST(NormalisedQuotient, ReciprocalFormMatchesGeneralForm) {
  checkReciprocalForm<float>();
  checkReciprocalForm<double>();
}

}  // namespace
