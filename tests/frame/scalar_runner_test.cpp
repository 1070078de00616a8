// The scalar-operand runner: its checks and their order, the scalar reaching every lane of the
// vector step and, as a scratch copy, the special routine, ascending special lanes with the last
// nonzero code winning, and blocks, tail and in-place calls agreeing element by element.
#include <gtest/gtest.h>

#include <vector>

#include "frame/frame.h"

namespace {

// dst = src * value; negative elements are special: the routine writes a + b * 1000 and returns
// the code carried in the element's magnitude (0 when it is 1, else that magnitude).
struct ScaleBy {
  using Src = float;
  using Dst = float;
  static constexpr int kBlock = 32;
  static constexpr int kStep = 16;
  struct Out {
    vekvm::f32x16 y;
  };
  static uint32_t compute(const float* s, float value, int n, Out& o) {
    const vekvm::f32x16 x = vekvm::loadN(s, n, vekvm::splat(1.0f));
    o.y = x * vekvm::splat(value);
    return vekvm::cmp_lt(x, vekvm::splat(0.0f));
  }
  static void store(float* d, int n, const Out& o) { vekvm::storeN(d, n, o.y); }
  static int special(const float* a, const float* b, float* out) {
    *out = *a + *b * 1000.0f;
    return *a == -1.0f ? 0 : int(-*a);
  }
};

int run(const float* s, float v, float* d, int n) { return vekvm::runScalar<ScaleBy>(s, v, d, n); }

TEST(ScalarRunner, ChecksInOrder) {
  float a[4] = {1, 2, 3, 4}, d[4] = {7, 7, 7, 7};
  EXPECT_EQ(run(nullptr, 2.0f, nullptr, 0), StatusLengthError);
  EXPECT_EQ(run(a, 2.0f, d, -3), StatusLengthError);
  EXPECT_EQ(run(nullptr, 2.0f, d, 1), StatusNullPointer);
  EXPECT_EQ(run(a, 2.0f, nullptr, 1), StatusNullPointer);
  for (float x : d) EXPECT_EQ(x, 7.0f);
  // A NaN scalar is a value like any other: it is not checked.
  EXPECT_EQ(run(a, __builtin_nanf(""), d, 4), StatusOk);
}

TEST(ScalarRunner, ScalarAndSpecialLanes) {
  // 32 + 1 elements: lane 3 returns 19, lane 17 returns 18, lane 20 is special with code 0.
  for (int swap = 0; swap < 2; ++swap) {
    std::vector<float> s(33);
    for (int i = 0; i < 33; ++i) s[i] = float(i + 1);
    s[3] = swap ? -18.0f : -19.0f;
    s[17] = swap ? -19.0f : -18.0f;
    s[20] = -1.0f;
    std::vector<float> d(33);
    EXPECT_EQ(run(s.data(), 0.5f, d.data(), 33), swap ? 19 : 18);
    for (int i = 0; i < 33; ++i) {
      const float want = s[i] < 0 ? s[i] + 500.0f : s[i] * 0.5f;
      EXPECT_EQ(d[i], want) << i;
    }
    // A special tail element decides the status when it is the last event.
    s[32] = -17.0f;
    EXPECT_EQ(run(s.data(), 0.5f, d.data(), 33), 17);
    EXPECT_EQ(d[32], -17.0f + 500.0f);
  }
}

TEST(ScalarRunner, BlocksTailAndInPlaceAgree) {
  const int n = 75;
  std::vector<float> s(n);
  for (int i = 0; i < n; ++i) s[i] = (i % 7 == 3) ? -19.0f : float(i) - 0.25f;
  std::vector<float> whole(n), one(n);
  EXPECT_EQ(run(s.data(), 3.0f, whole.data(), n), 19);
  for (int i = 0; i < n; ++i) run(&s[i], 3.0f, &one[i], 1);
  std::vector<float> inplace = s;
  EXPECT_EQ(run(inplace.data(), 3.0f, inplace.data(), n), 19);
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(whole[i], one[i]) << i;
    EXPECT_EQ(whole[i], inplace[i]) << i;
  }
}

}  // namespace
