// Sqrt of real and single-precision complex arrays: the special values and the statuses, the
// lane test on both sides of each boundary, denormals-are-zero, the value form, and accuracy
// against MPFR / MPC over the whole range in all four rounding modes.
// VEKVM_SQRT_SCALE=k multiplies the random sample sizes (VEKVM_SQRT_SCALE=100 for a long run);
// VEKVM_SQRT_EXHAUSTIVE=1 adds the sweep over every float (about 80 s).
#include "power/sqrt.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frame/built.h"
#include "platform/simd.h"
#include "vekvm_test.h"

namespace {

using vt::f32;
using vt::f64;

// A function type, not a pointer type, so the tables and helpers write Kernel<T>*. The arguments
// are source, destination and element count. The returned status is 0, or 19 when a real input is
// below zero.
template <class T>
using Kernel = int(const T*, T*, int);

using vt::resolve;

// In these three tables the bound is the largest error allowed in round-to-nearest, in ulp. It
// follows the number in the kernel's name: 2^(24-21) = 8 and 2^(24-11) = 8192 for float, 2^(53-50)
// = 8 and 2^(53-26) = 134217728 for double.
struct Fn32 { const char* name; Kernel<float>* k; double bound; };
struct Fn64 { const char* name; Kernel<double>* k; double bound; };
struct FnC { const char* name; Kernel<vek32fc>* k; double bound; };

// The order of the entries matters, because LaneTestBoundaries takes entry 0 and A11IsA21 compares
// entries 0 and 2 by index. The A11 entry passes the A21 kernel with its own wider bound.
std::vector<Fn32> fns32() {
  return {{"veksSqrt_32f_A21", resolve(VEKVM_BUILT_Sqrt_32f, "veksSqrt_32f_A21", vekvm::sqrtKernel_32f_A21), 8},
          {"veksSqrt_32f_A24", resolve(VEKVM_BUILT_Sqrt_32f, "veksSqrt_32f_A24", vekvm::sqrtKernel_32f_A24), 1},
          {"veksSqrt_32f_A11", resolve(VEKVM_BUILT_Sqrt_32f, "veksSqrt_32f_A11", vekvm::sqrtKernel_32f_A21), 8192}};
}
// LaneTestBoundaries takes entry 2, the A26 kernel, by index, so a new row belongs at the end.
std::vector<Fn64> fns64() {
  return {{"veksSqrt_64f_A50", resolve(VEKVM_BUILT_Sqrt_64f, "veksSqrt_64f_A50", vekvm::sqrtKernel_64f_A50), 8},
          {"veksSqrt_64f_A53", resolve(VEKVM_BUILT_Sqrt_64f, "veksSqrt_64f_A53", vekvm::sqrtKernel_64f_A53), 1},
          {"veksSqrt_64f_A26", resolve(VEKVM_BUILT_Sqrt_64f, "veksSqrt_64f_A26", vekvm::sqrtKernel_64f_A26), 134217728.0}};
}
// As in fns32, the A11 row passes the A21 kernel, and A11IsA21 relies on entries 0 and 2 being
// that pair.
std::vector<FnC> fnsC() {
  return {{"veksSqrt_32fc_A21", resolve(VEKVM_BUILT_Sqrt_32fc, "veksSqrt_32fc_A21", vekvm::sqrtKernel_32fc_A21), 8},
          {"veksSqrt_32fc_A24", resolve(VEKVM_BUILT_Sqrt_32fc, "veksSqrt_32fc_A24", vekvm::sqrtKernel_32fc_A24), 1},
          {"veksSqrt_32fc_A11", resolve(VEKVM_BUILT_Sqrt_32fc, "veksSqrt_32fc_A11", vekvm::sqrtKernel_32fc_A21), 8192}};
}

int samples(int base) { return vt::scaled(base, "VEKVM_SQRT_SCALE"); }

// One element as element `pos` of an array of `len` (alone, inside a block, in the tail).
template <class T>
int callAt(Kernel<T>* k, T x, T& y, int pos, int len, T filler) {
  return vt::callAt(k, x, y, pos, len, filler);
}
// Pairs of position and length. The same input is tried alone, early in a 40-element array and
// near its end, because a kernel may treat whole blocks and the remainder by different code that
// has to agree.
constexpr std::pair<int, int> kPlaces[] = {{0, 1}, {5, 40}, {35, 40}};

// ---- real special values ----------------------------------------------------------------------
// y: the result bits, or kAccurate: held to the class bound against MPFR.
constexpr uint64_t kAccurate = 1;

// The fixed patterns are demanded of every class, including the one with a bound of 8192 ulp, so
// zeros, infinities, NaNs, subnormals and these powers of two have to come out exactly whatever
// the class allows elsewhere.
TEST(Sqrt32f, SpecialValues) {
  struct Row { uint32_t x, y; int status; };
  // Two patterns traced: 2^-149 is 2 * 2^-150, so its root is sqrt(2) * 2^-75, which has exponent
  // field 52 and fraction 0x3504f3, together 0x1a3504f3. Quieting a NaN sets bit 22 and keeps the
  // rest, so 0x7f812345 becomes 0x7fc12345.
  const Row rows[] = {
      {0x00000000, 0x00000000, 0},   {0x80000000, 0x80000000, 0},    // +-0 unchanged
      {0xbf800000, 0xffc00000, 19},  {0xff800000, 0xffc00000, 19},   // -1, -Inf: default NaN
      {0xff7fffff, 0xffc00000, 19},  {0x80000001, 0xffc00000, 19},   // -max, -2^-149
      {0x807fffff, 0xffc00000, 19},  {0x80800000, 0xffc00000, 19},
      {0x7f800000, 0x7f800000, 0},                                   // +Inf
      {0x7fc12345, 0x7fc12345, 0},   {0xffc54321, 0xffc54321, 0},    // quiet NaNs unchanged
      {0x7f812345, 0x7fc12345, 0},   {0xff812345, 0xffc12345, 0},    // signalling NaNs quieted
      {0x00000001, 0x1a3504f3, 0},                                   // 2^-149 -> 2^-74.5
      {0x00000002, 0x1a800000, 0},                                   // 2^-148 -> 2^-74
      {0x00400000, 0x1fb504f3, 0},                                   // 2^-127 -> 2^-63.5
      {0x007fffff, kAccurate, 0},    {0x00800000, 0x20000000, 0},    // last subnormal, 2^-126
      {0x7f7fffff, kAccurate, 0},    {0x40800000, 0x40000000, 0},    // max, 4
      {0x3f800000, 0x3f800000, 0},
  };
  for (const auto& f : fns32()) {
    for (const Row& r : rows) {
      for (auto [pos, len] : kPlaces) {
        float y;
        const int st = callAt<float>(f.k, f32(r.x), y, pos, len, 2.0f);
        SCOPED_TRACE(std::string(f.name) + " x=" + vt::hexOf(f32(r.x)) + " pos " + std::to_string(pos));
        EXPECT_EQ(st, r.status);
        // The marker kAccurate is the pattern 1, which cannot be mistaken for an expected result:
        // as a float it is 2^-149, while the smallest nonzero root of a float is 2^-74.5.
        if (r.y != kAccurate) {
          EXPECT_EQ(vt::bitsOf(y), r.y) << vt::hexOf(y);
        } else {
          // The input fits the 128 bits exactly, so the only rounding in the reference is that of
          // the root, far below one float ulp.
          mpfr_t m;
          mpfr_init2(m, 128);
          mpfr_set_flt(m, f32(r.x), MPFR_RNDN);
          mpfr_sqrt(m, m, MPFR_RNDN);
          EXPECT_LE(vt::ulpError(y, m), f.bound);
          mpfr_clear(m);
        }
      }
    }
  }
}

TEST(Sqrt64f, SpecialValues) {
  struct Row { uint64_t x, y; int status; };
  // The largest double is 2^1024 * (1 - 2^-53), whose root is about 2^512 * (1 - 2^-54 - 2^-109).
  // That lies just below the midpoint between 2^512 and the double before it, so it rounds down to
  // 0x5fefffffffffffff. The roots from 2^1022 upwards are exact patterns even for the A26 class,
  // while the last input of the fast path is only held to the class bound.
  const Row rows[] = {
      {0x0000000000000000, 0x0000000000000000, 0}, {0x8000000000000000, 0x8000000000000000, 0},
      {0xbff0000000000000, 0xfff8000000000000, 19}, {0xfff0000000000000, 0xfff8000000000000, 19},
      {0xffefffffffffffff, 0xfff8000000000000, 19}, {0x8000000000000001, 0xfff8000000000000, 19},
      {0x800fffffffffffff, 0xfff8000000000000, 19},
      {0x7ff0000000000000, 0x7ff0000000000000, 0},
      {0x7ff8000000012345, 0x7ff8000000012345, 0}, {0xfff8000000054321, 0xfff8000000054321, 0},
      {0x7ff0000000012345, 0x7ff8000000012345, 0}, {0xfff4000000000001, 0xfffc000000000001, 0},
      {0x0000000000000001, 0x1e60000000000000, 0},   // 2^-1074 -> 2^-537
      {0x0000000000000002, 0x1e66a09e667f3bcd, 0},   // 2^-1073 -> 2^-536.5
      {0x000fffffffffffff, kAccurate, 0},            // last subnormal
      {0x0010000000000000, 0x2000000000000000, 0},   // 2^-1022 -> 2^-511
      {0x7fcfffffffffffff, kAccurate, 0},            // last double of the fast path
      {0x7fd0000000000000, 0x5fe0000000000000, 0},   // 2^1022 -> 2^511, by the routine
      {0x7fe0000000000000, 0x5fe6a09e667f3bcd, 0},   // 2^1023
      {0x7fefffffffffffff, 0x5fefffffffffffff, 0},   // max
      {0x4010000000000000, 0x4000000000000000, 0},
  };
  for (const auto& f : fns64()) {
    for (const Row& r : rows) {
      for (auto [pos, len] : kPlaces) {
        double y;
        const int st = callAt<double>(f.k, f64(r.x), y, pos, len, 2.0);
        SCOPED_TRACE(std::string(f.name) + " x=" + vt::hexOf(f64(r.x)) + " pos " + std::to_string(pos));
        EXPECT_EQ(st, r.status);
        if (r.y != kAccurate) {
          EXPECT_EQ(vt::bitsOf(y), r.y) << vt::hexOf(y);
        } else {
          mpfr_t m;
          mpfr_init2(m, 128);
          mpfr_set_d(m, f64(r.x), MPFR_RNDN);
          mpfr_sqrt(m, m, MPFR_RNDN);
          EXPECT_LE(vt::ulpError(y, m), f.bound);
          mpfr_clear(m);
        }
      }
    }
  }
}

// A domain error among ordinary elements: every other element is computed as alone, the call
// reports 19 wherever the element sits; negative NaNs and -0 report nothing.
TEST(Sqrt, StatusAndNeighbours) {
  for (const auto& f : fns32()) {
    std::vector<float> x(70);
    for (int i = 0; i < 70; ++i) x[i] = 0.25f + float(i);
    std::vector<float> alone(70), y(70);
    // The reference comes from calls of length 1, so a result that depended on an element's
    // position or on its neighbours would show up as a bit difference.
    for (int i = 0; i < 70; ++i) f.k(&x[i], &alone[i], 1);
    for (int at : {3, 40, 66}) {
      std::vector<float> z = x;
      z[at] = -2.0f;
      EXPECT_EQ(f.k(z.data(), y.data(), 70), 19) << f.name << " " << at;
      for (int i = 0; i < 70; ++i)
        if (i != at) { EXPECT_TRUE(vt::sameBits(y[i], alone[i])) << f.name << " " << i; }
      EXPECT_EQ(vt::bitsOf(y[at]), 0xffc00000u);
    }
    // These elements have the sign bit set but are not below zero: a quiet NaN, -0 and a
    // signalling NaN. A kernel that took its status from the sign bit alone would report 19 here.
    std::vector<float> q(40, 1.0f);
    q[2] = f32(0xffc00000);
    q[33] = -0.0f;
    q[37] = f32(0xff800001);
    EXPECT_EQ(f.k(q.data(), y.data(), 40), 0) << f.name;
  }
  // Two domain errors in one call, an infinity and a subnormal. Denormals-are-zero is not set
  // here, so -1e-310 still counts as negative and gives the default NaN, unlike in the
  // DenormalsAreZero test.
  for (const auto& f : fns64()) {
    std::vector<double> x(70, 3.0), y(70);
    x[10] = -INFINITY;
    x[65] = -1e-310;
    EXPECT_EQ(f.k(x.data(), y.data(), 70), 19) << f.name;
    EXPECT_EQ(vt::bitsOf(y[10]), 0xfff8000000000000ull);
    EXPECT_EQ(vt::bitsOf(y[65]), 0xfff8000000000000ull);
    double alone;
    f.k(&x[0], &alone, 1);
    EXPECT_TRUE(vt::sameBits(y[0], alone));
    std::vector<double> q(70, 3.0);
    q[1] = f64(0xfff8000000000000);
    q[69] = -0.0;
    EXPECT_EQ(f.k(q.data(), y.data(), 70), 0) << f.name;
  }
}

// With source and destination the same, an element that needs special treatment must be read
// before its place is overwritten. A kernel that stored a block first and then reread the source
// would work on its own output instead of on -1 or 2^-140.
TEST(Sqrt, InPlace) {
  std::vector<float> a = {4.0f, -1.0f, 0x1p-140f, 9.0f, INFINITY};
  const std::vector<float> want = {2.0f, f32(0xffc00000), 0x1p-70f, 3.0f, INFINITY};
  for (const auto& f : fns32()) {
    std::vector<float> b = a;
    EXPECT_EQ(f.k(b.data(), b.data(), int(b.size())), 19);
    for (size_t i = 0; i < b.size(); ++i) EXPECT_TRUE(vt::sameBits(b[i], want[i])) << f.name << i;
  }
}

// The fast path's result where the fast path is meant, the routine's elsewhere: the unrefined
// classes (32f A21, 64f A26) give x * rsqrt28(x), which differs from the routine for many
// inputs; each side of each boundary must contain such inputs for the check to bite.
TEST(Sqrt, LaneTestBoundaries) {
  auto k21 = fns32()[0].k;
  auto k26 = fns64()[2].k;
  // Rebuilds the unrefined formula from the same vector primitives, with one value in every lane,
  // so its bits can be compared directly with what the kernel stored.
  auto fast32 = [](float x) { return vekvm::lane(vekvm::splat(x) * vekvm::rsqrt28(vekvm::splat(x)), 0); };
  auto fast64 = [](double x) { return vekvm::lane(vekvm::splat(x) * vekvm::rsqrt28(vekvm::splat(x)), 0); };
  auto routine32 = [](float x) { float y; vekvm::sqrtSpecial_32f(&x, &y); return y; };
  auto routine64 = [](double x) { double y; vekvm::sqrtSpecial_64f(&x, &y); return y; };
  // 32f: the smallest normals stay on the fast path (the largest finite too).
  {
    int differ = 0;
    std::vector<float> x, y(4000);
    // The 2000 smallest normal floats and the 2000 largest finite ones, 4000 in all, which is the
    // size y was given.
    for (uint32_t b = 0x00800000; b < 0x00800000 + 2000; ++b) x.push_back(f32(b));
    for (uint32_t b = 0x7f7fffff; b > 0x7f7fffff - 2000; --b) x.push_back(f32(b));
    ASSERT_EQ(k21(x.data(), y.data(), int(x.size())), 0);
    for (size_t i = 0; i < x.size(); ++i) {
      EXPECT_TRUE(vt::sameBits(y[i], fast32(x[i]))) << vt::hexOf(x[i]);
      // Counts the inputs for which the two paths disagree. Without at least one, equality with
      // the fast formula would say nothing about which path the kernel took.
      differ += !vt::sameBits(fast32(x[i]), routine32(x[i]));
    }
    EXPECT_GT(differ, 0);
  }
  // 64f: [2^-1022, 2^1022) on the fast path, the top binade and the subnormals by the routine.
  {
    std::vector<double> fastSide, routineSide;
    // The step spreads the samples without leaving their side of the boundary: 2999 steps cover
    // about 1.5e13 patterns, roughly a third of a percent of the 2^52 patterns that share one
    // exponent. The subnormal samples therefore stay subnormal and the others keep the exponent
    // they start from.
    for (uint64_t i = 0; i < 3000; ++i) {
      fastSide.push_back(f64(0x0010000000000000ull + i * 0x123456789ull));
      fastSide.push_back(f64(0x7fcfffffffffffffull - i * 0x123456789ull));
      routineSide.push_back(f64(0x7fd0000000000000ull + i * 0x123456789ull));
      routineSide.push_back(f64(0x7fefffffffffffffull - i * 0x123456789ull));
      routineSide.push_back(f64(0x000fffffffffffffull - i * 0x123456789ull));
    }
    int differFast = 0, differRoutine = 0;
    // Sized for the longer list: three inputs per round give 9000 routine-side values, against
    // 6000 on the fast side, and both calls write into this buffer.
    std::vector<double> y(routineSide.size());
    ASSERT_EQ(k26(fastSide.data(), y.data(), int(fastSide.size())), 0);
    for (size_t i = 0; i < fastSide.size(); ++i) {
      EXPECT_TRUE(vt::sameBits(y[i], fast64(fastSide[i]))) << vt::hexOf(fastSide[i]);
      differFast += !vt::sameBits(fast64(fastSide[i]), routine64(fastSide[i]));
    }
    ASSERT_EQ(k26(routineSide.data(), y.data(), int(routineSide.size())), 0);
    for (size_t i = 0; i < routineSide.size(); ++i) {
      EXPECT_TRUE(vt::sameBits(y[i], routine64(routineSide[i]))) << vt::hexOf(routineSide[i]);
      differRoutine += !vt::sameBits(fast64(routineSide[i]), routine64(routineSide[i]));
    }
    EXPECT_GT(differFast, 0);
    EXPECT_GT(differRoutine, 0);
  }
}

// Under denormals-are-zero the routine's comparison with zero takes a subnormal for zero: it
// comes back unchanged, with status 0, also when negative.
TEST(Sqrt, DenormalsAreZero) {
  vt::FpStateScope scope;
  // Bit 0x0040 of MXCSR is denormals-are-zero. It changes how arithmetic and comparisons see a
  // subnormal input, not how its bits are loaded or stored, which is why the value can come back
  // intact.
  vt::setMxcsr(vt::kMxcsrDefault | 0x0040);
  for (const auto& f : fns32()) {
    for (uint32_t b : {0x00000001u, 0x807fffffu, 0x80000123u}) {
      float y;
      EXPECT_EQ(callAt<float>(f.k, f32(b), y, 5, 40, 1.0f), 0) << f.name;
      // The comparison is on bits because under this mode a floating-point comparison would find a
      // subnormal equal to zero, and so would accept a result that had been flushed.
      EXPECT_EQ(vt::bitsOf(y), b) << f.name;
    }
  }
  for (const auto& f : fns64()) {
    for (uint64_t b : {0x0000000000000001ull, 0x800fffffffffffffull}) {
      double y;
      EXPECT_EQ(callAt<double>(f.k, f64(b), y, 35, 40, 1.0), 0) << f.name;
      EXPECT_EQ(vt::bitsOf(y), b) << f.name;
    }
  }
}

TEST(Sqrt, A11IsA21) {
  vt::Rng rng(11);
  std::vector<float> x(5000), y1(5000), y2(5000);
  for (auto& v : x) v = rng.anyFloat();
  const auto f = fns32();
  // The random inputs can include negative values, so the two statuses are compared with each
  // other rather than with a fixed number.
  EXPECT_EQ(f[0].k(x.data(), y1.data(), 5000), f[2].k(x.data(), y2.data(), 5000));
  for (int i = 0; i < 5000; ++i) EXPECT_TRUE(vt::sameBits(y1[i], y2[i])) << i;
  const auto c = fnsC();
  std::vector<vek32fc> z(3000), w1(3000), w2(3000);
  // Initialisers in braces are evaluated from left to right, so the order of the two draws, and
  // with it the array for a given seed, is fixed.
  for (auto& v : z) v = {rng.anyFloat(), rng.anyFloat()};
  EXPECT_EQ(c[0].k(z.data(), w1.data(), 3000), 0);
  EXPECT_EQ(c[2].k(z.data(), w2.data(), 3000), 0);
  // Comparing memory also holds NaN payloads and the signs of zeros to be identical.
  EXPECT_EQ(std::memcmp(w1.data(), w2.data(), sizeof(vek32fc) * 3000), 0);
}

// The value form gives the routine's result for every double.
TEST(SqrtValue, MatchesRoutine) {
  vt::Rng rng(5);
  for (int i = 0; i < 20000; ++i) {
    // Random 64-bit patterns cover both signs and every exponent, but will hardly ever hit -1,
    // -Inf or -0 exactly. Those are checked by fixed patterns after the loop.
    const double x = vt::f64(rng.next());
    double y;
    vekvm::sqrtSpecial_64f(&x, &y);
    EXPECT_TRUE(vt::sameBits(vekvm::sqrtValue_64f(x), y)) << vt::hexOf(x);
  }
  EXPECT_EQ(vt::bitsOf(vekvm::sqrtValue_64f(-1.0)), 0xfff8000000000000ull);
  EXPECT_EQ(vt::bitsOf(vekvm::sqrtValue_64f(-INFINITY)), 0xfff8000000000000ull);
  EXPECT_EQ(vt::bitsOf(vekvm::sqrtValue_64f(-0.0)), 0x8000000000000000ull);
}

// ---- real accuracy ----------------------------------------------------------------------------
struct Stats {
  double ulp = 0, at = 0;  // max error against the exact value
  long wrong = 0;          // results other than the correctly rounded one (in the mode)
  size_t n = 0;
};

// Runs the kernel once over the whole array in the given rounding mode, then compares each result
// with the exact root in two ways: the distance in ulp, and whether it equals the root correctly
// rounded in that mode.
template <class T>
Stats measure(Kernel<T>* k, const std::vector<T>& xs, const vt::RoundingMode& mode) {
  std::vector<T> ys(xs.size());
  {
    // The block confines the changed MXCSR to the kernel call, so the conversions and error
    // figures that follow are not computed in the mode under test.
    vt::FpStateScope scope;
    vt::setMxcsr(vt::kMxcsrDefault | mode.rc);
    k(xs.data(), ys.data(), int(xs.size()));
  }
  Stats s;
  s.n = xs.size();
  mpfr_t mx, my;
  mpfr_init2(mx, 64);
  // 160 bits make the second rounding, to float or double, come out as if the exact root had been
  // rounded once. The root of the largest double lies only about 2^-109, relative, from a
  // midpoint, which 160 bits still resolve.
  mpfr_init2(my, 160);
  for (size_t i = 0; i < xs.size(); ++i) {
    mpfr_set_d(mx, double(xs[i]), MPFR_RNDN);
    mpfr_sqrt(my, mx, MPFR_RNDN);
    const double e = vt::ulpError(ys[i], my);
    if (!(e <= s.ulp)) { s.ulp = e; s.at = double(xs[i]); }
    T cr;
    // Rounds in the mode under test, not to nearest. For an input of 2, for example, the float
    // result is 0x3fb504f3 downward and 0x3fb504f4 upward.
    if constexpr (sizeof(T) == 4) cr = mpfr_get_flt(my, mode.mpfr); else cr = mpfr_get_d(my, mode.mpfr);
    s.wrong += !vt::sameBits(cr, ys[i]);
  }
  mpfr_clears(mx, my, nullptr);
  return s;
}

// Measures and prints all the modes, but holds only round-to-nearest to the class bound. The
// directed modes are reported for information.
template <class F, class T>
void sweep(const F& f, const std::vector<T>& xs) {
  for (const auto& mode : vt::kRoundingModes) {
    const Stats s = measure(f.k, xs, mode);
    std::printf("  %-18s %-12s max %.3f ulp (at %a); correctly rounded %.6f of %zu\n", f.name,
                mode.name, s.ulp, s.at, 1.0 - double(s.wrong) / double(s.n), s.n);
    if (mode.mpfr == MPFR_RNDN) { EXPECT_LE(s.ulp, f.bound) << f.name << " at " << s.at; }
  }
}

TEST(Sqrt32f, Accuracy) {
  vt::Rng rng(0x5a);
  std::vector<float> xs;
  const int n = samples(200000);
  // The remainder by the pattern of +Inf leaves zero and the positive finite floats, spread evenly
  // over 255 exponent fields. With 200000 draws that is about 784 for each field, so the
  // subnormals get a batch of their own next.
  for (int i = 0; i < n; ++i) xs.push_back(f32(uint32_t(rng.next()) % 0x7f800000u));  // every binade
  for (int i = 0; i < n / 8; ++i) xs.push_back(f32(uint32_t(rng.next()) % 0x00800000u));  // subnormals
  for (int i = 0; i < n / 8; ++i) xs.push_back(float(rng.uniform(0, 1e6)));
  for (const auto& f : fns32()) sweep(f, xs);
}

TEST(Sqrt64f, Accuracy) {
  vt::Rng rng(0x5b);
  std::vector<double> xs;
  const int n = samples(200000);
  for (int i = 0; i < n; ++i) xs.push_back(f64(rng.next() % 0x7ff0000000000000ull));
  for (int i = 0; i < n / 8; ++i) xs.push_back(f64(rng.next() % 0x0010000000000000ull));
  // Patterns from 2^1022 up to the largest double, the range that the fast path leaves to the
  // routine. They are only 2 of the 2047 exponent fields drawn from above, so they would otherwise
  // get about 200 of 200000 samples.
  for (int i = 0; i < n / 8; ++i) xs.push_back(f64(0x7fd0000000000000ull + rng.next() % 0x0020000000000000ull));
  for (int i = 0; i < n / 8; ++i) xs.push_back(rng.uniform(0, 1e6));
  for (const auto& f : fns64()) sweep(f, xs);
}

// Every positive float (and its negative, for the status), against the hardware square root,
// which is correctly rounded in every mode: the fraction of correctly rounded results and the
// largest distance from them, in representable numbers, by region. Not in the default suite:
// VEKVM_SQRT_EXHAUSTIVE=1 (a few seconds per class and mode).
TEST(Sqrt32f, Exhaustive) {
  // Only the presence of the variable is tested, so any value switches the sweep on, 0 included.
  if (!std::getenv("VEKVM_SQRT_EXHAUSTIVE")) GTEST_SKIP() << "set VEKVM_SQRT_EXHAUSTIVE=1";
  // The range below +Inf divides evenly: 0x7f800000 / 2^20 = 2040 chunks. The last chunk therefore
  // ends at the largest finite float, and no infinity or NaN reaches the kernel.
  const uint32_t chunk = 1u << 20;
  std::vector<float> x(chunk), y(chunk);
  for (const auto& f : fns32()) {
    for (const auto& mode : vt::kRoundingModes) {
      // Unlike in measure, the mode stays set for the comparison too, because std::sqrt has to
      // round in the same mode as the kernel to serve as the reference.
      vt::FpStateScope scope;
      vt::setMxcsr(vt::kMxcsrDefault | mode.rc);
      // regions: subnormal, [2^-126, 2^-100), [2^-100, max]
      long wrong[3] = {0, 0, 0}, count[3] = {0, 0, 0};
      int64_t far[3] = {0, 0, 0};
      for (uint32_t base = 0; base < 0x7f800000u; base += chunk) {
        for (uint32_t i = 0; i < chunk; ++i) x[i] = f32(base + i);
        ASSERT_EQ(f.k(x.data(), y.data(), int(chunk)), 0);
        for (uint32_t i = 0; i < chunk; ++i) {
          const uint32_t b = base + i;
          // The second limit, 0x0d800000, has exponent field 27, and 27 - 127 = -100, so it is the
          // pattern of 2^-100.
          const int r = b < 0x00800000u ? 0 : b < 0x0d800000u ? 1 : 2;
          const float want = std::sqrt(x[i]);
          ++count[r];
          if (!vt::sameBits(want, y[i])) {
            ++wrong[r];
            // Patterns of positive floats are ordered like their values, so the difference of two
            // patterns counts the representable steps between them: 0x40000000 and 0x3ffffffe are
            // 2 apart. The 64-bit type keeps the subtraction from wrapping.
            const int64_t d = std::llabs(int64_t(vt::bitsOf(want)) - int64_t(vt::bitsOf(y[i])));
            if (d > far[r]) far[r] = d;
          }
        }
      }
      static const char* names[3] = {"subnormal", "[2^-126, 2^-100)", "[2^-100, max]"};
      for (int r = 0; r < 3; ++r)
        std::printf("  %-18s %-12s %-17s correctly rounded %.7f of %ld, at most %lld away\n", f.name,
                    mode.name, names[r], 1.0 - double(wrong[r]) / double(count[r]), count[r],
                    (long long)far[r]);
    }
  }
}

// ---- complex ----------------------------------------------------------------------------------
TEST(Sqrt32fc, SpecialValues) {
  const float inf = INFINITY, nan = f32(0x7fc00000);
  // The square of 2^100 is beyond the float range, so these rows would fail if the modulus were
  // formed plainly in float. For (2^100, 1) the real part is 2^50 and the imaginary part 1 / (2 *
  // 2^50) = 2^-51. For (1, 2^100) both parts are 2^49.5.
  const float big = 0x1p100f;
  // Input a + bi and the expected principal root. A real part that is a number is never negative,
  // and the imaginary part takes the sign of b, also for zeros, so (-4, -0) gives (0, -2). An
  // infinite b gives (+Inf, b) whatever a is, even a NaN.
  struct Row { float a, b, re, im; };
  // NaN in the expectation: any NaN.
  const Row rows[] = {
      {0.0f, 0.0f, 0.0f, 0.0f},      {-0.0f, 0.0f, 0.0f, 0.0f},
      {0.0f, -0.0f, 0.0f, -0.0f},    {-0.0f, -0.0f, 0.0f, -0.0f},
      {4.0f, 0.0f, 2.0f, 0.0f},      {4.0f, -0.0f, 2.0f, -0.0f},
      {-4.0f, 0.0f, 0.0f, 2.0f},     {-4.0f, -0.0f, 0.0f, -2.0f},
      {0.0f, 8.0f, 2.0f, 2.0f},      {-0.0f, 8.0f, 2.0f, 2.0f},
      {0.0f, -8.0f, 2.0f, -2.0f},    {-0.0f, -8.0f, 2.0f, -2.0f},
      {1.0f, inf, inf, inf},         {-5.0f, -inf, inf, -inf},     {inf, inf, inf, inf},
      {-inf, -inf, inf, -inf},       {nan, inf, inf, inf},         {nan, -inf, inf, -inf},
      {0.0f, inf, inf, inf},
      {inf, 3.0f, inf, 0.0f},        {inf, -3.0f, inf, -0.0f},     {inf, 0.0f, inf, 0.0f},
      {-inf, 3.0f, 0.0f, inf},       {-inf, -3.0f, 0.0f, -inf},    {-inf, -0.0f, 0.0f, -inf},
      {inf, nan, inf, nan},          {-inf, nan, nan, inf},
      {nan, 3.0f, nan, nan},         {nan, 0.0f, nan, nan},        {3.0f, nan, nan, nan},
      {0.0f, nan, nan, nan},         {nan, nan, nan, nan},
      {big, 1.0f, 0x1p50f, 0x1p-51f}, {-big, 1.0f, 0x1p-51f, 0x1p50f},
      {1.0f, big, 0x1.6a09e6p49f, 0x1.6a09e6p49f},
      {-1.0f, -big, 0x1.6a09e6p49f, -0x1.6a09e6p49f},
      {0x1p-149f, 0.0f, 0x1.6a09e6p-75f, 0.0f}, {-0x1p-149f, -0.0f, 0.0f, -0x1.6a09e6p-75f},
      {0.0f, 0x1p-148f, 0x1.6a09e6p-75f, 0x1.6a09e6p-75f},
      {3.0f, 4.0f, 2.0f, 1.0f},      {-3.0f, 4.0f, 1.0f, 2.0f},    {-3.0f, -4.0f, 1.0f, -2.0f},
  };
  auto same = [](float got, float want) {
    return std::isnan(want) ? std::isnan(got) : vt::sameBits(got, want);
  };
  for (const auto& f : fnsC()) {
    for (const Row& r : rows) {
      for (auto [pos, len] : {std::pair{0, 1}, std::pair{5, 40}, std::pair{37, 40}}) {
        vek32fc y;
        const int st = callAt<vek32fc>(f.k, vek32fc{r.a, r.b}, y, pos, len, vek32fc{1.0f, 2.0f});
        SCOPED_TRACE(std::string(f.name) + " (" + vt::hexOf(r.a) + ", " + vt::hexOf(r.b) +
                     ") pos " + std::to_string(pos) + " -> (" + vt::hexOf(y.re) + ", " + vt::hexOf(y.im) + ")");
        EXPECT_EQ(st, 0);
        EXPECT_TRUE(same(y.re, r.re));
        EXPECT_TRUE(same(y.im, r.im));
      }
    }
  }
}

// NaN results are quiet and carry the payload of an input NaN.
TEST(Sqrt32fc, NaNPayloads) {
  const float sa = f32(0x7f812345), qb = f32(0xffc54321);
  const vek32fc in[] = {{sa, 1.0f}, {2.0f, qb}, {-3.0f, sa}, {sa, qb}};
  for (const auto& f : fnsC()) {
    for (const vek32fc& z : in) {
      vek32fc y;
      callAt<vek32fc>(f.k, z, y, 3, 20, vek32fc{1.0f, 1.0f});
      for (float part : {y.re, y.im}) {
        // The mask drops the sign, so a NaN of either sign passes. What has to survive is the
        // quieted payload of one of the inputs, and for the pair (sa, qb) either one will do.
        const uint32_t p = vt::bitsOf(part) & 0x7fffffffu;
        EXPECT_TRUE(p == 0x7fc12345u || p == 0x7fc54321u) << f.name << " " << vt::hexOf(part);
      }
    }
  }
}

TEST(Sqrt32fc, StatusAlwaysOkAndInPlace) {
  vt::Rng rng(3);
  std::vector<vek32fc> z(77);
  // Points close to the negative real axis on both sides of it, where the sign of the imaginary
  // part decides the sign of the root's large part. A negative real part is no domain error for
  // complex input, so the status stays 0.
  for (auto& v : z) v = {-float(rng.uniform(0, 100)), float(rng.uniform(-1, 1))};
  z[4] = {-INFINITY, 1.0f};
  z[20] = {f32(0x7fc00000), -INFINITY};
  z[70] = {-0.0f, -0.0f};
  for (const auto& f : fnsC()) {
    std::vector<vek32fc> want(z.size()), w = z;
    for (size_t i = 0; i < z.size(); ++i) EXPECT_EQ(f.k(&z[i], &want[i], 1), 0);
    EXPECT_EQ(f.k(w.data(), w.data(), int(w.size())), 0) << f.name;
    EXPECT_EQ(std::memcmp(w.data(), want.data(), sizeof(vek32fc) * w.size()), 0) << f.name;
  }
}

// Under denormals-are-zero a subnormal part counts as zero in both kernels.
TEST(Sqrt32fc, DenormalsAreZero) {
  vt::FpStateScope scope;
  vt::setMxcsr(vt::kMxcsrDefault | 0x0040);
  for (const auto& f : fnsC()) {
    // Each pair sets an input with a subnormal part beside the same input with a zero of the same
    // sign. The results are compared with each other, so the test needs no expected values of its
    // own.
    for (auto [z, w] : {std::pair{vek32fc{0x1p-140f, 4.0f}, vek32fc{0.0f, 4.0f}},
                        std::pair{vek32fc{-0x1p-140f, 4.0f}, vek32fc{-0.0f, 4.0f}},
                        std::pair{vek32fc{9.0f, -0x1p-145f}, vek32fc{9.0f, -0.0f}},
                        std::pair{vek32fc{0x1p-140f, 0x1p-141f}, vek32fc{0.0f, 0.0f}}}) {
      vek32fc y1, y2;
      callAt<vek32fc>(f.k, z, y1, 5, 40, vek32fc{1.0f, 1.0f});
      callAt<vek32fc>(f.k, w, y2, 5, 40, vek32fc{1.0f, 1.0f});
      EXPECT_TRUE(vt::sameBits(y1.re, y2.re) && vt::sameBits(y1.im, y2.im))
          << f.name << " " << vt::hexOf(z.re) << " " << vt::hexOf(z.im);
    }
  }
}

TEST(Sqrt32fc, Accuracy) {
  vt::Rng rng(0xc5);
  std::vector<vek32fc> zs;
  const int n = samples(100000);
  // The remainder gives a finite magnitude, and the top bit of a second draw is added as the sign.
  auto anyFinite = [&]() { return f32(uint32_t(rng.next()) % 0x7f800000u | (uint32_t(rng.next()) & 0x80000000u)); };
  for (int i = 0; i < n; ++i) zs.push_back({anyFinite(), anyFinite()});  // every binade, both parts
  for (int i = 0; i < n / 4; ++i) {  // parts of similar size: cancellation-prone in other schemes
    const float a = anyFinite();
    zs.push_back({a, a * float(rng.uniform(-4, 4))});
  }
  for (int i = 0; i < n / 4; ++i) zs.push_back({float(rng.uniform(-1e6, 1e6)), float(rng.uniform(-1e6, 1e6))});
  for (int i = 0; i < n / 8; ++i)  // subnormal beside anything
    zs.push_back({f32(uint32_t(rng.next()) % 0x00800000u), anyFinite()});
  // Negative real parts with an imaginary part below 2^-125 reach subnormal results, which real
  // roots never do. For (-4, 2^-126) the imaginary part is 2 and the real part 2^-126 / (2 * 2) =
  // 2^-128.
  for (int i = 0; i < n / 8; ++i) zs.push_back({-float(rng.uniform(0, 100)), f32(uint32_t(rng.next()) % 0x01000000u)});
  for (const auto& f : fnsC()) {
    for (const auto& mode : vt::kRoundingModes) {
      std::vector<vek32fc> ys(zs.size());
      {
        vt::FpStateScope scope;
        vt::setMxcsr(vt::kMxcsrDefault | mode.rc);
        EXPECT_EQ(f.k(zs.data(), ys.data(), int(zs.size())), 0);
      }
      mpc_t mz, mw;
      mpc_init2(mz, 64);
      mpc_init2(mw, 160);
      double worst = 0;
      vek32fc at{};
      long wrong = 0;
      for (size_t i = 0; i < zs.size(); ++i) {
        mpc_set_d_d(mz, zs[i].re, zs[i].im, MPC_RNDNN);
        mpc_sqrt(mw, mz, MPC_RNDNN);
        const double e = vt::ulpError(ys[i], mw);
        if (!(e <= worst)) { worst = e; at = zs[i]; }
        const float cre = mpfr_get_flt(mpc_realref(mw), mode.mpfr);
        const float cim = mpfr_get_flt(mpc_imagref(mw), mode.mpfr);
        // An element counts as wrong when either part differs from its own correctly rounded
        // value, so the printed fraction is stricter than one taken per part.
        wrong += !(vt::sameBits(cre, ys[i].re) && vt::sameBits(cim, ys[i].im));
      }
      mpc_clear(mz);
      mpc_clear(mw);
      std::printf("  %-18s %-12s max %.3f ulp per part (at %a, %a); both parts correctly rounded %.6f of %zu\n",
                  f.name, mode.name, worst, at.re, at.im, 1.0 - double(wrong) / double(zs.size()), zs.size());
      // As in sweep, only round-to-nearest is held to the bound, which here applies to the worse
      // of the two parts.
      if (mode.mpfr == MPFR_RNDN) {
        EXPECT_LE(worst, f.bound) << f.name << " at " << at.re << " " << at.im;
      }
    }
  }
}

}  // namespace
