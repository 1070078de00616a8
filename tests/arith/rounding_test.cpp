// Floor, Ceil, Trunc, Rint, NearbyInt, Round: bit-exact against the C library under all four
// rounding modes, with the inexact rule of each family.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <string>
#include <vector>

#include "vekvm_test.h"

namespace {

// The int returned is a status, 0 for success; the last argument is the element count.
template <class T>
using Fn = int(const T*, T*, int);

// The C library's roundings in the current mode (fesetround follows MXCSR for SSE code).
template <class T>
T reference(const std::string& fam, T x) {
  // Rint and NearbyInt depend on the mode in force at the call (2.5 gives 2 to nearest, 3 upward),
  // so the caller must set MXCSR first. The other families give the same value in every mode.
  if (fam == "Floor") return std::floor(x);
  if (fam == "Ceil") return std::ceil(x);
  if (fam == "Trunc") return std::trunc(x);
  if (fam == "Rint") return std::rint(x);
  if (fam == "NearbyInt") return std::nearbyint(x);
  // Any unknown name lands here, so a misspelt family would be compared with round.
  return std::round(x);
}

template <class T>
std::vector<T> inputs() {
  using L = std::numeric_limits<T>;
  // From here up every value is an integer. big - 0.5 (8388607.5 for float) is the last one with a
  // fraction, and big + 1 is an odd integer that must come back unchanged.
  const T big = T(std::is_same_v<T, float> ? 8388608.0 : 4503599627370496.0);  // 2^23 / 2^52
  // The float just below 0.5 defeats rounding by adding 0.5: the sum itself rounds to 1, while the
  // right answer is 0.
  std::vector<T> v = {T(0), -T(0), T(0.5), T(-0.5), T(1.5), T(-1.5), T(2.5), T(-2.5), T(0.7),
                      T(-0.3), T(-2.7), T(1), T(-1), big, -big, big + 1, -(big + 1), big - T(0.5),
                      big / 2 + T(0.5), L::max(), -L::max(), L::min(), L::denorm_min(),
                      -L::denorm_min(), L::infinity(), -L::infinity(), L::quiet_NaN(),
                      -L::quiet_NaN(), std::nextafter(T(0.5), T(0)), std::nextafter(T(1), T(2))};
  vt::Rng rng(5);
  for (int i = 0; i < 2000; ++i) v.push_back(T(rng.uniform(-1e4, 1e4)));
  for (int i = 0; i < 2000; ++i) {
    T x;
    if constexpr (std::is_same_v<T, float>) x = vt::f32(uint32_t(rng.next())); else x = vt::f64(rng.next());
    // Random NaNs are dropped; the two quiet ones in the table remain, and NanPayloads covers
    // signalling ones.
    if (!std::isnan(x)) v.push_back(x);
  }
  return v;
}

template <class T>
void checkFamily(const std::string& fam) {
  // For example "veksFloor_32f", the name under which the routine is looked up.
  const std::string name = "veks" + fam + (std::is_same_v<T, float> ? "_32f" : "_64f");
  auto fn = vt::fn<Fn<T>>(name.c_str());
  ASSERT_NE(fn, nullptr) << name;
  const std::vector<T> x = inputs<T>();
  vt::Guarded<T> src(x), dst(x.size());
  vt::FpStateScope scope;
  for (const auto& mode : vt::kRoundingModes) {
    // 0x1f80 masks all exceptions, clears the flags and leaves subnormals unflushed; mode.rc adds
    // the rounding control. With subnormals flushed, Ceil of the smallest one could give 0 instead
    // of 1.
    vt::setMxcsr(0x1f80 | mode.rc);
    ASSERT_EQ(fn(src.data(), dst.data(), int(x.size())), 0);
    for (std::size_t i = 0; i < x.size(); ++i) {
      // Computed inside the mode loop so that the reference rounds in the same mode as the
      // routine.
      const T want = reference(fam, x[i]);
      ASSERT_TRUE(vt::sameBits(dst[i], want))
          << name << "(" << vt::hexOf(x[i]) << ") under " << mode.name << ": got "
          << vt::hexOf(dst[i]) << " want " << vt::hexOf(want);
    }
  }
}

class Rounding : public ::testing::TestWithParam<std::string> {};

TEST_P(Rounding, BitExactInEveryMode32f) { checkFamily<float>(GetParam()); }
TEST_P(Rounding, BitExactInEveryMode64f) { checkFamily<double>(GetParam()); }

// Each string must be both the middle of a veks name and a family known to reference(), where
// "Round" is the fall-through.
INSTANTIATE_TEST_SUITE_P(Families, Rounding,
                         ::testing::Values("Floor", "Ceil", "Trunc", "Rint", "NearbyInt", "Round"));

TEST(Rounding, RoundTable) {
  struct Row { float x, y; };
  // Halves go away from zero whatever the mode, and -0.4 keeps its sign as -0. The results are
  // written out, so this check does not depend on the C library's round.
  const Row rows[] = {{0.5f, 1}, {1.5f, 2}, {2.5f, 3}, {-2.5f, -3}, {-0.4f, -0.0f},
                      {0.49999997f, 0}, {4194304.5f, 4194305}, {8388607.5f, 8388608}};
  auto fn = vt::fn<Fn<float>>("veksRound_32f");
  vt::FpStateScope scope;
  for (const auto& mode : vt::kRoundingModes) {
    vt::setMxcsr(0x1f80 | mode.rc);
    for (const Row& r : rows) {
      float y;
      fn(&r.x, &y, 1);
      EXPECT_TRUE(vt::sameBits(y, r.y)) << r.x << " under " << mode.name << " -> " << y;
    }
  }
}

// Signalling NaNs come back quiet with their payload; quiet NaNs unchanged, sign kept.
TEST(Rounding, NanPayloads) {
  const char* fams[] = {"Floor", "Ceil", "Trunc", "Rint", "NearbyInt", "Round"};
  for (const char* f : fams) {
    auto f32 = vt::fn<Fn<float>>((std::string("veks") + f + "_32f").c_str());
    auto f64 = vt::fn<Fn<double>>((std::string("veks") + f + "_64f").c_str());
    // Quieting sets the top mantissa bit and nothing else: 0x7f800123 becomes 0x7fc00123. The
    // other two already have it set.
    const float xs[3] = {vt::f32(0x7f800123u), vt::f32(0xffc00456u), vt::f32(0x7fc00001u)};
    float ys[3];
    f32(xs, ys, 3);
    EXPECT_EQ(vt::bitsOf(ys[0]), 0x7fc00123u) << f;
    EXPECT_EQ(vt::bitsOf(ys[1]), 0xffc00456u) << f;
    EXPECT_EQ(vt::bitsOf(ys[2]), 0x7fc00001u) << f;
    // The same for double, with a negative signalling NaN: 0xfff0...abc becomes 0xfff8...abc.
    const double xd[2] = {vt::f64(0xfff0000000000abcull), vt::f64(0x7ff8000000000001ull)};
    double yd[2];
    f64(xd, yd, 2);
    EXPECT_EQ(vt::bitsOf(yd[0]), 0xfff8000000000abcull) << f;
    EXPECT_EQ(vt::bitsOf(yd[1]), 0x7ff8000000000001ull) << f;
  }
}

// Inexact: raised by every family for a non-integral element, never by NearbyInt.
template <class T>
void checkInexact(const char* suffix) {
  vt::FpStateScope scope;
  // One fractional and one integral element; x + 1 below passes the integral one alone.
  const T x[2] = {T(2.5), T(3.0)};
  T y[2];
  for (const char* f : {"Floor", "Ceil", "Trunc", "Rint", "Round", "NearbyInt"}) {
    auto fn = vt::fn<Fn<T>>((std::string("veks") + f + suffix).c_str());
    // The exception flags are sticky, so they are cleared before each call; otherwise the inexact
    // raised by one family would be charged to the next.
    vt::setMxcsr(0x1f80);
    fn(x, y, 2);
    const bool nearby = std::string(f) == "NearbyInt";
    // 0x20 is the inexact flag of MXCSR.
    EXPECT_EQ(vt::getMxcsr() & 0x20, nearby ? 0u : 0x20u) << f << suffix;
    vt::setMxcsr(0x1f80);
    fn(x + 1, y, 1);  // integral: no inexact from anyone
    EXPECT_EQ(vt::getMxcsr() & 0x20, 0u) << f << suffix;
  }
}

TEST(Rounding, InexactFlag) {
  checkInexact<float>("_32f");
  checkInexact<double>("_64f");
}

}  // namespace
