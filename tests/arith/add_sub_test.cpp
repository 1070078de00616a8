// Add and Sub: bit-exact sums in the caller's rounding mode; overflow status of the complex
// kernels of the exported classes; the flat slot-2 complex kernels report nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "vekvm_test.h"

namespace vekvm {
// The flat kernels of slot 2, reached by no export.
int addKernel_32fc_A11(const vek32fc*, const vek32fc*, vek32fc*, int);
int subKernel_32fc_A11(const vek32fc*, const vek32fc*, vek32fc*, int);
int addKernel_64fc_A26(const vek64fc*, const vek64fc*, vek64fc*, int);
int subKernel_64fc_A26(const vek64fc*, const vek64fc*, vek64fc*, int);
}  // namespace vekvm

namespace {

// This is a function type, not a pointer type, so an export looked up through vt::fn and the flat
// kernels declared above both fit the BinaryC<C>* parameter of complexRandomTest.
template <class C> using BinaryC = int(const C*, const C*, C*, int);

// Half of the draws reach the default case and give moderate values; the others split evenly over
// the edge cases. Case 1 has a magnitude of at least about half of max, so two such parts of equal
// sign add up to about max or more and can overflow.
template <class T>
T randomPart(vt::Rng& rng) {
  const T big = std::numeric_limits<T>::max();
  switch (rng.next() % 8) {
    case 0: return sizeof(T) == 4 ? T(rng.anyFloat()) : T(rng.anyDouble());  // NaNs, subnormals...
    case 1: return T(rng.uniform(0.5, 1.0)) * big * (rng.next() & 1 ? T(1) : T(-1));  // overflow
    case 2: return rng.next() & 1 ? T(0) : T(-0.0);
    case 3: return rng.next() % 4 ? T(rng.uniform(-1e3, 1e3)) : std::numeric_limits<T>::infinity();
    default: return T(rng.uniform(-1e6, 1e6));
  }
}

template <class T>
bool isInf(T x) { return std::isinf(x); }

// ---- real -------------------------------------------------------------------------------------
template <class T, class F>
void realTest(F* add, F* sub) {
  vt::FpStateScope scope;
  ASSERT_TRUE(add && sub);
  vt::Rng rng(11 + sizeof(T));
  for (const auto& mode : vt::kRoundingModes) {
    vt::setMxcsr(vt::kMxcsrDefault | mode.rc);
    // Lengths below, on and above multiples of 32 give a kernel that works in blocks both empty
    // and partial remainders; 95, for one, is 2 * 32 + 31.
    for (int n : {1, 5, 31, 32, 33, 64, 95, 500}) {
      std::vector<T> a(n), b(n);
      for (int i = 0; i < n; ++i) a[i] = randomPart<T>(rng), b[i] = randomPart<T>(rng);
      vt::Guarded<T> ga(a), gb(b), s(n), d(n);
      ASSERT_EQ(add(ga.data(), gb.data(), s.data(), n), 0);
      ASSERT_EQ(sub(ga.data(), gb.data(), d.data(), n), 0);
      for (int i = 0; i < n; ++i) {
        // The volatile reads force the sums to be done at run time under the mode set above;
        // values folded by the compiler would carry the default rounding.
        volatile T x = a[i], y = b[i];
        const T ws = x + y, wd = x - y;
        // Bits are compared because == would reject matching NaNs and accept -0 for +0. The sign
        // of a zero depends on the mode: x - x gives +0, but -0 when rounding down.
        ASSERT_TRUE(vt::sameBits(s[i], ws)) << mode.name << " " << vt::hexOf(a[i]) << " + "
                                            << vt::hexOf(b[i]) << " = " << vt::hexOf(s[i]);
        ASSERT_TRUE(vt::sameBits(d[i], wd)) << mode.name << " " << vt::hexOf(a[i]) << " - "
                                            << vt::hexOf(b[i]) << " = " << vt::hexOf(d[i]);
      }
      // In place on either source.
      std::vector<T> a2 = a, b2 = b;
      // Add overwrites its first source and Sub its second, each on a copy, so a and b stay intact
      // for both calls and the results can be held against s and d.
      add(a2.data(), b.data(), a2.data(), n);
      sub(a.data(), b2.data(), b2.data(), n);
      for (int i = 0; i < n; ++i) {
        ASSERT_TRUE(vt::sameBits(a2[i], s[i]));
        ASSERT_TRUE(vt::sameBits(b2[i], d[i]));
      }
    }
  }
}

TEST(AddSub, Real32fBitExactAndSilent) {
  realTest<float>(vt::fn<vt::Binary32f>("veksAdd_32f_A24"), vt::fn<vt::Binary32f>("veksSub_32f_A24"));
  // 3e38 + 3e38 = 6e38 lies past the float maximum of about 3.4e38, so the sum is infinite, yet
  // the real kernel still returns 0.
  float a = 3.0e38f, y;
  EXPECT_EQ(vt::fn<vt::Binary32f>("veksAdd_32f_A24")(&a, &a, &y, 1), 0);
  EXPECT_EQ(y, INFINITY);
}
TEST(AddSub, Real64fBitExactAndSilent) {
  realTest<double>(vt::fn<vt::Binary64f>("veksAdd_64f_A53"), vt::fn<vt::Binary64f>("veksSub_64f_A53"));
}

// ---- complex ------------------------------------------------------------------------------------
// The element's expected result and whether it overflows (an infinite result part from four
// non-infinite input parts).
template <class C>
bool expectedElement(const C& a, const C& b, bool subtract, C& r) {
  using T = decltype(a.re);
  volatile T ar = a.re, ai = a.im, br = b.re, bi = b.im;
  r.re = subtract ? ar - br : ar + br;
  r.im = subtract ? ai - bi : ai + bi;
  // The test looks at the rounded result, not the exact sum: where rounding toward zero gives the
  // largest finite value, no part is infinite and this is false. A NaN input does not suppress the
  // report, since isInf is false for it.
  return (isInf(r.re) || isInf(r.im)) &&
         !(isInf(a.re) || isInf(a.im) || isInf(b.re) || isInf(b.im));
}

// The subtract flag must match what k computes, since it selects the expected formula. With
// reports false, want stays 0 however many elements overflow, while the result bits are checked
// just as strictly.
template <class C>
void complexRandomTest(BinaryC<C>* k, bool subtract, bool reports, const char* name) {
  using T = decltype(C{}.re);
  vt::FpStateScope scope;
  ASSERT_NE(k, nullptr) << name;
  vt::Rng rng(77);
  for (const auto& mode : vt::kRoundingModes) {
    vt::setMxcsr(vt::kMxcsrDefault | mode.rc);
    for (int n : {1, 7, 8, 15, 16, 17, 33, 47, 300}) {
      for (int rep = 0; rep < 4; ++rep) {
        std::vector<C> a(n), b(n);
        for (int i = 0; i < n; ++i) {
          a[i] = {randomPart<T>(rng), randomPart<T>(rng)};
          b[i] = {randomPart<T>(rng), randomPart<T>(rng)};
        }
        vt::Guarded<C> ga(a), gb(b), d(n);
        int want = 0;
        std::vector<C> r(n);
        // One overflowing element sets the status of the whole call. expectedElement has to stay
        // on the left of &&, because it also fills r[i]; with reports tested first, r would keep
        // its zeros for the flat kernels and the bit checks below would fail.
        for (int i = 0; i < n; ++i)
          if (expectedElement(a[i], b[i], subtract, r[i]) && reports) want = 12;
        ASSERT_EQ(k(ga.data(), gb.data(), d.data(), n), want) << name << " " << mode.name << " n=" << n;
        for (int i = 0; i < n; ++i) {
          ASSERT_TRUE(vt::sameBits(d[i].re, r[i].re) && vt::sameBits(d[i].im, r[i].im))
              << name << " " << mode.name << " n=" << n << " i=" << i;
        }
        std::vector<C> a2 = a;
        k(a2.data(), b.data(), a2.data(), n);
        ASSERT_EQ(std::memcmp(a2.data(), d.data(), n * sizeof(C)), 0) << name << " in place";
      }
    }
  }
}

TEST(AddSub, ComplexBitExactWithOverflowStatus) {
  using namespace vekvm;
  complexRandomTest<vek32fc>(vt::fn<BinaryC<vek32fc>>("veksAdd_32fc_A24"), false, true, "Add32fc");
  complexRandomTest<vek32fc>(vt::fn<BinaryC<vek32fc>>("veksSub_32fc_A24"), true, true, "Sub32fc");
  complexRandomTest<vek64fc>(vt::fn<BinaryC<vek64fc>>("veksAdd_64fc_A53"), false, true, "Add64fc");
  complexRandomTest<vek64fc>(vt::fn<BinaryC<vek64fc>>("veksSub_64fc_A53"), true, true, "Sub64fc");
  complexRandomTest<vek32fc>(addKernel_32fc_A11, false, false, "flat Add32fc");
  complexRandomTest<vek32fc>(subKernel_32fc_A11, true, false, "flat Sub32fc");
  complexRandomTest<vek64fc>(addKernel_64fc_A26, false, false, "flat Add64fc");
  complexRandomTest<vek64fc>(subKernel_64fc_A26, true, false, "flat Sub64fc");
}

TEST(AddSub, ComplexOverflowRows) {
  auto add = vt::fn<BinaryC<vek32fc>>("veksAdd_32fc_A24");
  auto sub = vt::fn<BinaryC<vek32fc>>("veksSub_32fc_A24");
  ASSERT_TRUE(add && sub);
  // A quiet NaN with its sign bit clear, so a NaN passed through from an input can be told from
  // the default NaN 0xffc00000 that Inf - Inf produces.
  const float inf = INFINITY, nan = vt::f32(0x7fc00000u);
  struct Row { vek32fc a, b; bool subtract; vek32fc want; int status; };
  const Row rows[] = {
      {{3e38f, 1}, {3e38f, 2}, false, {inf, 3}, 12},
      {{-3e38f, 0}, {3e38f, 0}, true, {-inf, 0}, 12},
      {{inf, 0}, {1, 1}, false, {inf, 1}, 0},               // an infinite input suppresses it
      {{3e38f, 1}, {3e38f, inf}, false, {inf, inf}, 0},     // ... also in the other component
      {{3e38f, nan}, {3e38f, 0}, false, {inf, nan}, 12},    // a NaN input does not
      {{inf, 0}, {inf, 0}, true, {vt::f32(0xffc00000u), 0}, 0},  // Inf - Inf: default NaN
  };
  for (const Row& r : rows) {
    vek32fc d;
    EXPECT_EQ((r.subtract ? sub : add)(&r.a, &r.b, &d, 1), r.status) << r.a.re << " " << r.b.im;
    EXPECT_TRUE(vt::sameBits(d.re, r.want.re) && vt::sameBits(d.im, r.want.im))
        << vt::hexOf(d.re) << " " << vt::hexOf(d.im);
  }
  {
    vt::FpStateScope scope;
    vt::setMxcsr(vt::kMxcsrDefault | 0x6000);  // toward zero
    const float m = std::numeric_limits<float>::max();
    vek32fc a{m, m}, d;
    EXPECT_EQ(add(&a, &a, &d, 1), 0);
    EXPECT_EQ(d.re, m);
  }
  auto add64 = vt::fn<BinaryC<vek64fc>>("veksAdd_64fc_A53");
  auto sub64 = vt::fn<BinaryC<vek64fc>>("veksSub_64fc_A53");
  vek64fc a{1.7e308, 0}, b{1.7e308, 0}, nb{-1.7e308, 0}, d;
  EXPECT_EQ(add64(&a, &b, &d, 1), 12);
  EXPECT_EQ(d.re, INFINITY);
  EXPECT_EQ(sub64(&a, &nb, &d, 1), 12);
  EXPECT_EQ(d.re, INFINITY);
  // NaN results never report, whatever their significand (the 64fc Sub candidate test sees a
  // NaN with zero bits 32-51 as a candidate; the re-check clears it).
  vek64fc n1{vt::f64(0x7ff8000000000000ull), vt::f64(0x7ff0000000000001ull)}, z{0, 0};
  // The imaginary part of n1 is a signalling NaN whose upper 32 bits equal those of +Inf,
  // 0x7ff00000; its lowest bit alone tells the two apart.
  EXPECT_EQ(sub64(&n1, &z, &d, 1), 0);
  EXPECT_EQ(add64(&n1, &z, &d, 1), 0);
}

TEST(AddSub, OverflowInBlockAndTailBothStored) {
  auto add = vt::fn<BinaryC<vek32fc>>("veksAdd_32fc_A24");
  auto sub64 = vt::fn<BinaryC<vek64fc>>("veksSub_64fc_A53");
  // Index 5 exists at each of these lengths, so 12 is expected throughout. Index 40 joins in at
  // 41, where it is the last element, and at 50.
  for (int n : {6, 17, 33, 41, 50}) {
    std::vector<vek32fc> a(n, vek32fc{1, 2}), b(n, vek32fc{3, 4}), d(n);
    std::vector<vek64fc> a6(n, vek64fc{1, 2}), b6(n, vek64fc{3, 4}), d6(n);
    for (int i : {5, 40}) {
      if (i >= n) continue;
      // Add overflows in the imaginary part and the double-precision Sub in the real part, 1.7e308
      // minus -1.7e308, so the two calls cover both components.
      a[i].im = b[i].im = 3e38f;
      a6[i].re = 1.7e308;
      b6[i].re = -1.7e308;
    }
    EXPECT_EQ(add(a.data(), b.data(), d.data(), n), 12) << n;
    EXPECT_EQ(sub64(a6.data(), b6.data(), d6.data(), n), 12) << n;
    for (int i = 0; i < n; ++i) {
      const bool over = i == 5 || i == 40;
      EXPECT_EQ(d[i].im, over ? INFINITY : 6.0f) << n << " " << i;
      EXPECT_EQ(d6[i].re, over ? INFINITY : -2.0) << n << " " << i;
    }
  }
}

}  // namespace
