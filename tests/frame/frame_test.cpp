// The kernel frame with policies of the test's own: the special-lane protocol, the status rule,
// the tail forms and the guard, independent of any family.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "frame/frame.h"
#include "vekvm_test.h"

namespace {

using namespace vekvm;

// Doubles x: the vector path computes x + 1; lanes holding 18 or 19 (or any value >= 100) are
// special; the routine writes -x and returns 18 or 19 for those values and 0 otherwise.
struct Marked {
  using T = double;
  static constexpr int kBlock = 32;
  static f64x8 apply(f64x8 x, mask8& special) {
    special = cmp_eq(x, splat(18.0)) | cmp_eq(x, splat(19.0)) | cmp_ge(x, splat(100.0));
    return x + splat(1.0);
  }
  static int special(const double* in, double* out) {
    *out = -*in;
    return (*in == 18.0 || *in == 19.0) ? int(*in) : 0;
  }
};

int runMarked(const double* s, double* d, int len) { return runUnary<Lanewise<Marked>>(s, d, len); }

std::vector<double> iota(int n) {
  std::vector<double> v(n);
  for (int i = 0; i < n; ++i) v[i] = 0.25 * i + 0.125;  // ordinary lanes, never 18 or 19
  return v;
}

TEST(Frame, StatusIsTheLastEventInIndexOrder) {
  struct Case {
    int len;
    std::vector<std::pair<int, double>> marks;
    int status;
  };
  const Case cases[] = {
      {40, {{3, 19}, {17, 18}}, 18},
      {40, {{3, 18}, {17, 19}}, 19},
      {40, {{3, 19}, {17, 100}}, 19},    // special, but its routine reports nothing
      {40, {{3, 19}, {35, 18}}, 18},     // the tail's event is the last
      {33, {{32, 18}}, 18},              // an event in the one-element tail only
      {64, {{31, 18}, {32, 19}}, 19},    // across a block boundary
      {40, {{5, 100}}, 0},
  };
  for (const Case& c : cases) {
    std::vector<double> x = iota(c.len), y(c.len);
    for (auto [i, v] : c.marks) x[i] = v;
    EXPECT_EQ(runMarked(x.data(), y.data(), c.len), c.status);
    for (int i = 0; i < c.len; ++i) {
      const bool sp = x[i] == 18 || x[i] == 19 || x[i] >= 100;
      EXPECT_EQ(y[i], sp ? -x[i] : x[i] + 1) << "element " << i;
    }
  }
}

TEST(Frame, SpecialLanesReadTheirInputsInPlace) {
  std::vector<double> x = iota(40);
  x[2] = 19;
  x[30] = 18;
  x[39] = 150;
  std::vector<double> expect(40);
  runMarked(x.data(), expect.data(), 40);
  EXPECT_EQ(runMarked(x.data(), x.data(), 40), 18);
  EXPECT_EQ(x, expect);
}

TEST(Frame, ChecksComeBeforeEverything) {
  double x[1] = {19}, y[1] = {7};
  EXPECT_EQ(runMarked(nullptr, nullptr, 0), StatusLengthError);
  EXPECT_EQ(runMarked(x, y, -1), StatusLengthError);
  EXPECT_EQ(runMarked(nullptr, y, 1), StatusNullPointer);
  EXPECT_EQ(runMarked(x, nullptr, 1), StatusNullPointer);
  EXPECT_EQ(y[0], 7);
}

TEST(Frame, TailNeverTouchesMemoryPastTheCount) {
  for (int len : {1, 5, 31, 33, 47}) {
    vt::Guarded<double> x(iota(len)), y(len);
    x[len - 1] = 19;
    EXPECT_EQ(runMarked(x.data(), y.data(), len), 19);
    EXPECT_EQ(y[len - 1], -19.0);
  }
}

// Dead lanes compute on the fill value, which here is a special value: they must stay unmarked.
struct FillIsSpecial : Marked {
  static constexpr double kFill = 19.0;
};

TEST(Frame, DeadLanesAreNeverSpecial) {
  for (int len : {1, 7, 33}) {
    std::vector<double> x = iota(len), y(len);
    EXPECT_EQ((runUnary<Lanewise<FillIsSpecial>>(x.data(), y.data(), len)), 0) << len;
  }
}

// A complex policy with the masked-groups tail: pairs (re, im) -> (im, re), 4 pairs per step.
struct SwapPairs {
  using Src = vek64fc;
  using Dst = vek64fc;
  static constexpr int kBlock = 8;
  static constexpr int kStep = 4;
  static constexpr TailForm kTail = TailForm::kMaskedGroups;
  struct Out {
    f64x8 y;
  };
  static uint32_t compute(const vek64fc* s, int n, Out& o) {
    o.y = swap_pairs(loadN(s, n, splat(0.0)));
    return 0;
  }
  static void store(vek64fc* d, int n, const Out& o) { storeN(d, n, o.y); }
};

TEST(Frame, MaskedGroupTailCoversTheRemainder) {
  for (int len : {1, 3, 4, 5, 8, 11, 13}) {
    vt::Guarded<vek64fc> x(len), y(len);
    for (int i = 0; i < len; ++i) x[i] = {double(i), -double(i)};
    EXPECT_EQ((runUnary<SwapPairs>(x.data(), y.data(), len)), 0);
    for (int i = 0; i < len; ++i) {
      EXPECT_EQ(y[i].re, -double(i));
      EXPECT_EQ(y[i].im, double(i));
    }
  }
}

// Two outputs and the one-lane tail: (x) -> (2x, -x), special lanes (x < 0) -> (0, 0) code 17.
struct Split {
  using Src = float;
  using Dst = float;
  using Dst2 = float;
  static constexpr int kBlock = 32;
  static constexpr int kStep = 16;
  struct Out {
    f32x16 a, b;
  };
  static uint32_t compute(const float* s, int n, Out& o) {
    f32x16 x = loadN(s, n, splat(1.0f));
    o.a = x + x;
    o.b = -x;
    return cmp_lt(x, splat(0.0f));
  }
  static void store(float* d1, float* d2, int n, const Out& o) {
    storeN(d1, n, o.a);
    storeN(d2, n, o.b);
  }
  static int special(const float*, float* a, float* b) {
    *a = 0;
    *b = 0;
    return StatusUnderflow;
  }
};

TEST(Frame, TwoOutputsAndTheirSpecialLanes) {
  const int len = 35;
  vt::Guarded<float> x(len), a(len), b(len);
  for (int i = 0; i < len; ++i) x[i] = (i % 7 == 3) ? -1.0f : float(i);
  EXPECT_EQ((runTwoOut<Split>(x.data(), a.data(), b.data(), len)), StatusUnderflow);
  for (int i = 0; i < len; ++i) {
    if (x[i] < 0) {
      EXPECT_EQ(a[i], 0.0f);
      EXPECT_EQ(b[i], 0.0f);
    } else {
      EXPECT_EQ(a[i], 2 * x[i]);
      EXPECT_EQ(b[i], -x[i]);
    }
  }
}

// The guard: masks set for the call when any was clear, the caller's register back exactly;
// otherwise flags 0-4 cleared and inexact kept or raised.
struct Divide {
  using T = double;
  static constexpr int kBlock = 8;
  static f64x8 apply(f64x8 x, mask8&) { return splat(1.0) / x; }
};

TEST(Frame, GuardForms) {
  vt::FpStateScope scope;
  double x[3] = {0.0, 3.0, 4.0}, y[3];
  vt::setMxcsr(0x0000);  // every exception unmasked: 1/0 and 1/3 would trap without the guard
  EXPECT_EQ((runUnary<Lanewise<Divide>>(x, y, 3)), 0);
  EXPECT_EQ(vt::getMxcsr(), 0x0000u);
  EXPECT_TRUE(std::isinf(y[0]));
  vt::setMxcsr(0x1f80 | 0x1);
  runUnary<Lanewise<Divide>>(x + 2, y, 1);  // exact
  EXPECT_EQ(vt::getMxcsr(), 0x1f80u);
  runUnary<Lanewise<Divide>>(x, y, 2);  // divide-by-zero and inexact
  EXPECT_EQ(vt::getMxcsr(), 0x1f80u | 0x20);
}

TEST(Frame, CallersRoundingModeIsInForce) {
  vt::FpStateScope scope;
  double x[1] = {3.0}, up[1], down[1];
  vt::setMxcsr(0x1f80 | 0x4000);
  runUnary<Lanewise<Divide>>(x, up, 1);
  vt::setMxcsr(0x1f80 | 0x2000);
  runUnary<Lanewise<Divide>>(x, down, 1);
  EXPECT_EQ(vt::bitsOf(up[0]), vt::bitsOf(down[0]) + 1);
}

}  // namespace
