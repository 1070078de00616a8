// Pow3o2 of real arrays: the cell tables, the domain (negatives, -Inf, negative subnormals),
// zeros, NaNs bit for bit, the range ends, the overflow and underflow boundaries, last event
// wins, the scalar finish over its whole range, and the accuracy of every class against MPFR.
#include "power/pow3o2.h"

#include <algorithm>

#include "cbrt_test_support.h"
#include "frame/built.h"

namespace {

using namespace cbrt_test;

constexpr bool kBuilt = VEKVM_BUILT_Pow3o2;

const Fn<float> k32[] = {
    {"veksPow3o2_32f_A21", vekvm::pow3o2Kernel_32f_A21, 8},
    {"veksPow3o2_32f_A24", vekvm::pow3o2Kernel_32f_A24, 1},
    {"veksPow3o2_32f_A11", vekvm::pow3o2Kernel_32f_A21, 8192},
};
const Fn<double> k64[] = {
    {"veksPow3o2_64f_A50", vekvm::pow3o2Kernel_64f_A50, 8},
    {"veksPow3o2_64f_A53", vekvm::pow3o2Kernel_64f_A53, 1},
    {"veksPow3o2_64f_A26", vekvm::pow3o2Kernel_64f_A26, 134217728.0},
};

TEST(Pow3o2Tables, TellingRows) {
  const auto& a = vekvm::pow3o2CellTable_32f;
  EXPECT_EQ(vt::bitsOf(a.R[0]), 0xbf7c0fc1u);   // -64/65
  EXPECT_EQ(vt::bitsOf(a.R[31]), 0xbf010204u);  // -64/127
  EXPECT_EQ(vt::bitsOf(a.pair[0][0]), 0x3f8302feu);  // (65/64)^1.5
  const auto& b = vekvm::pow3o2CellTable_64f;
  EXPECT_EQ(b.R[0], 64.0 / 65);
  // Pair 56 holds the neighbour of the rounded residual one unit further from zero.
  EXPECT_EQ(vt::bitsOf(b.pair[56][1]), 0xbcbb570206a812d6ull);
  mpfr_t v, hi;
  mpfr_init2(v, 200);
  mpfr_init2(hi, 200);
  for (int i = 0; i < 64; ++i) {
    const double c = (1 << (i / 32)) * (1 + (i % 32) / 32.0 + 1 / 64.0);
    mpfr_set_d(v, c, MPFR_RNDN);
    mpfr_set_d(hi, 1.5, MPFR_RNDN);
    mpfr_pow(v, v, hi, MPFR_RNDN);
    EXPECT_EQ(a.pair[i][0], mpfr_get_flt(v, MPFR_RNDN)) << i;
    EXPECT_EQ(b.pair[i][0], mpfr_get_d(v, MPFR_RNDN)) << i;
    mpfr_sub_d(v, v, b.pair[i][0], MPFR_RNDN);
    if (i != 56) { EXPECT_EQ(b.pair[i][1], mpfr_get_d(v, MPFR_RNDN)) << i; }
  }
  mpfr_clears(v, hi, nullptr);
}

TEST(Pow3o2_32f, SpecialValuesAndBoundaries) {
  using C = Case<uint32_t>;
  const std::vector<C> cases = {
      {0x00000000, Want::kBits, 0x00000000, 0},   // +0
      {0x80000000, Want::kBits, 0x00000000, 0},   // -0 -> +0
      {0x7f800000, Want::kBits, 0x7f800000, 0},   // +Inf
      {0xff800000, Want::kBits, 0xffc00000, 19},  // -Inf: domain
      {0xbf800000, Want::kBits, 0xffc00000, 19},  // -1
      {0x8a000000, Want::kBits, 0xffc00000, 19},  // -2^-107 (a negative below the ranges)
      {0x80000001, Want::kBits, 0xffc00000, 19},  // a negative subnormal
      {0x7fa12345, Want::kBits, 0x7fa12345, 0},   // signalling NaN, bit for bit
      {0xffc54321, Want::kBits, 0xffc54321, 0},
      {0x40800000, Want::kBits, 0x41000000, 0},   // 4 -> 8
      {0x3e800000, Want::kBits, 0x3e000000, 0},   // 0.25 -> 0.125
      {0x3f800000, Want::kBits, 0x3f800000, 0},
      {0x69800000, Want::kBits, 0x7e800000, 0},   // 2^84 -> 2^126, the vector path's end
      {0x69800001, Want::kAccurate, 0, 0},        // the table evaluation above it
      {0x16000000, Want::kAccurate, 0, 0},        // 2^-83, the vector path's low end
      {0x15ffffff, Want::kAccurate, 0, 0},        // prescaled table evaluation below it
      {0x69ffffff, Want::kAccurate, 0, 0},        // just below 2^85: finite, near 2^127.5
      {0x6a000000, Want::kAccurate, 0, 0},        // 2^85 -> 2.4061597e38, finite
      {0x6a214518, Want::kBits, 0x7f800000, 0},   // the first x with x^1.5 past FLT_MAX: +Inf
      {0x6a800000, Want::kBits, 0x7f800000, 0},   // 2^86 -> +Inf, no status
      {0x12800000, Want::kBits, 0x00004000, 0},   // 2^-90 -> the subnormal 2^-135
      {0x0c800000, Want::kBits, 0x00000000, 0},   // 2^-102 -> +0
      {0x00000001, Want::kBits, 0x00000000, 0},   // the least subnormal -> +0
      {0x0d000000, Want::kAccurate, 0, 0},        // 2^-101, the first table evaluation
  };
  for (const auto& f : k32) runCases<float>(f, kBuilt, Ref::kPow3o2, cases);
}

TEST(Pow3o2_64f, SpecialValuesAndBoundaries) {
  using C = Case<uint64_t>;
  const std::vector<C> cases = {
      {0x0000000000000000, Want::kBits, 0x0000000000000000, 0},
      {0x8000000000000000, Want::kBits, 0x0000000000000000, 0},
      {0x7ff0000000000000, Want::kBits, 0x7ff0000000000000, 0},
      {0xfff0000000000000, Want::kBits, 0xfff8000000000000, 19},
      {0xbff0000000000000, Want::kBits, 0xfff8000000000000, 19},
      {0x8000000000000001, Want::kBits, 0xfff8000000000000, 19},
      {0x7ff4000000000123, Want::kBits, 0x7ff4000000000123, 0},
      {0x4010000000000000, Want::kBits, 0x4020000000000000, 0},   // 4 -> 8
      {0x6a80000000000000, Want::kAccurate, 0, 0},                // 2^681 -> 2^1021.5
      {0x4310000000000000, Want::kBits, 0x44a0000000000000, 0},   // 2^50 -> 2^75
      {0x6a800000ffffffff, Want::kAccurate, 0, 0},                // high word of 2^681: vector path
      {0x6a80000100000000, Want::kAccurate, 0, 0},                // the table evaluation above
      {0x1570000000000000, Want::kAccurate, 0, 0},                // 2^-680
      {0x156fffffffffffff, Want::kAccurate, 0, 0},                // prescaled table evaluation
      {0x6a8fffffffffffff, Want::kAccurate, 0, 0},                // below 2^682: finite
      {0x6a90000000000000, Want::kAccurate, 0, 0},                // 2^682 -> 2^1023, finite
      {0x6a9965fea53d6e3d, Want::kBits, 0x7ff0000000000000, 0},   // x^1.5 past DBL_MAX: +Inf
      {0x6aa0000000000000, Want::kBits, 0x7ff0000000000000, 0},   // 2^683 -> +Inf
      {0x1320000000000000, Want::kBits, 0, 0},                    // 2^-717, the first table
                                                                  // evaluation: still +0
      {0x131fffffffffffff, Want::kBits, 0, 0},                    // below it: +0
      {0x132fefffffffffff, Want::kBits, 1, 0},                    // about 2^-716.003: 2^-1074
      {0x0000000000000001, Want::kBits, 0, 0},
  };
  for (const auto& f : k64) runCases<double>(f, kBuilt, Ref::kPow3o2, cases);
}

// The top binade below the overflow and the bottom of the underflow in every rounding mode:
// x^1.5 is finite up to about 2^85.33 [2^682.67] and rounds to the least subnormal from about
// 2^-716.67 on. A row holds the input and either the result in each mode (nearest, down, up,
// toward zero) or, where `accurate`, the class bound (one ulp more in the directed modes).
template <class T, class U>
struct EdgeRow {
  U x;
  bool accurate;
  U y[4];
};

template <class T, class U, std::size_t N>
void edgesInEveryMode(const Fn<T> (&fns)[N], const std::vector<EdgeRow<T, U>>& rows) {
  for (const auto& f : fns) {
    Kernel<T>* k = kernelOf(f, kBuilt);
    for (int m = 0; m < 4; ++m) {
      for (const auto& r : rows) {
        const T x = std::bit_cast<T>(r.x);
        for (auto [pos, len] : {std::pair{0, 1}, std::pair{5, 40}}) {
          std::vector<T> src(len, T(3)), dst(len);
          src[pos] = x;
          int st;
          {
            vt::FpStateScope scope;
            vt::setMxcsr(vt::kMxcsrDefault | vt::kRoundingModes[m].rc);
            st = k(src.data(), dst.data(), len);
          }
          const T y = dst[pos];
          SCOPED_TRACE(std::string(f.name) + " " + vt::kRoundingModes[m].name + " " + vt::hexOf(x) +
                       " -> " + vt::hexOf(y));
          EXPECT_EQ(st, 0);
          if (r.accurate) {
            EXPECT_LE(errorOf(x, y, Ref::kPow3o2), f.bound + (m == 0 ? 0 : 1));
          } else {
            EXPECT_EQ(std::bit_cast<U>(y), r.y[m]);
          }
        }
      }
    }
  }
}

TEST(Pow3o2, OverflowAndUnderflowEdgesInEveryMode) {
  constexpr uint32_t kInf32 = 0x7f800000, kMax32 = 0x7f7fffff;
  edgesInEveryMode<float, uint32_t>(k32, {
      {0x6a000000, true, {}},                                // 2^85 -> 2.4061597e38
      {0x6a1a0000, true, {}},
      {0x6a214517, true, {}},                                // the last finite x^1.5
      {0x6a214518, false, {kInf32, kMax32, kInf32, kMax32}},  // the first past FLT_MAX
      {0x6a7fffff, false, {kInf32, kMax32, kInf32, kMax32}},
      {0x6a800000, false, {kInf32, kMax32, kInf32, kMax32}},  // 2^86
  });
  constexpr uint64_t kInf64 = 0x7ff0000000000000, kMax64 = 0x7fefffffffffffff;
  edgesInEveryMode<double, uint64_t>(k64, {
      {0x6a90000000000000, true, {}},                                // 2^682 -> 2^1023
      {0x6a95000000000000, true, {}},
      {0x6a9965fea53d6e3c, true, {}},                                // the last finite x^1.5
      {0x6a9965fea53d6e3d, false, {kInf64, kMax64, kInf64, kMax64}},  // the first past DBL_MAX
      {0x6a9fffffffffffff, false, {kInf64, kMax64, kInf64, kMax64}},
      {0x6aa0000000000000, false, {kInf64, kMax64, kInf64, kMax64}},  // 2^683
      // x^1.5 between half the least subnormal and the least subnormal: 2^-1074 to nearest
      {0x132fefffffffffff, false, {1, 0, 1, 0}},
      {0x132ff00000000000, false, {1, 0, 1, 0}},
      {0x1325000000000000, false, {1, 0, 1, 0}},
      {0x132428a2f98d738b, false, {1, 0, 1, 0}},
      // x^1.5 below half the least subnormal: +0, or the least subnormal rounding upward
      {0x132428a2f98d718b, false, {0, 0, 1, 0}},
      {0x1320000000000000, false, {0, 0, 1, 0}},
      {0x131fffffffffffff, false, {0, 0, 1, 0}},
  });
}

// -1 at index 3 and -4 at index 40: the domain is the status, both are the default NaN, the
// others are computed; the last event in index order wins.
TEST(Pow3o2, DomainInBlockAndTail) {
  for (const auto& f : k32) {
    std::vector<float> x(41, 4.0f), y(41);
    x[3] = -1.0f;
    x[40] = -4.0f;
    EXPECT_EQ(kernelOf(f, kBuilt)(x.data(), y.data(), 41), 19) << f.name;
    EXPECT_EQ(vt::bitsOf(y[3]), 0xffc00000u);
    EXPECT_EQ(vt::bitsOf(y[40]), 0xffc00000u);
    for (int i : {0, 2, 4, 31, 32, 39}) EXPECT_EQ(y[i], 8.0f) << i;
  }
  for (const auto& f : k64) {
    std::vector<double> x(41, 4.0), y(41);
    x[3] = -1.0;
    x[40] = -INFINITY;
    x[39] = 1e300;
    EXPECT_EQ(kernelOf(f, kBuilt)(x.data(), y.data(), 41), 19) << f.name;
    EXPECT_EQ(vt::bitsOf(y[40]), 0xfff8000000000000ull);
    EXPECT_EQ(y[39], INFINITY);
    EXPECT_EQ(y[4], 8.0);
    x[3] = 1.0;
    x[40] = 0.0;
    EXPECT_EQ(kernelOf(f, kBuilt)(x.data(), y.data(), 41), 0) << f.name;
  }
}

// The scalar finish is accurate over its whole range (the kernels send it only the ends): at
// most one ulp in round-to-nearest, directed modes printed.
TEST(Pow3o2Special, AccurateEverywhere) {
  vt::Rng rng(5);
  std::vector<double> xs;
  for (int i = 0; i < 30000; ++i) xs.push_back(std::ldexp(rng.uniform(1.0, 2.0), int(rng.next() % 1395) - 716));
  for (const auto& mode : vt::kRoundingModes) {
    vt::FpStateScope scope;
    vt::setMxcsr(vt::kMxcsrDefault | mode.rc);
    double w64 = 0, w32 = 0;
    for (double x : xs) {
      double y;
      EXPECT_EQ(vekvm::pow3o2Special_64f(&x, &y), 0);
      w64 = std::max(w64, errorOf(x, y, Ref::kPow3o2));
      const float xf = float(x);
      if (xf >= 0x1p-101f) {
        float yf;
        vekvm::pow3o2Lane_32f(&xf, &yf);
        w32 = std::max(w32, errorOf(xf, yf, Ref::kPow3o2));
      }
    }
    std::printf("pow3o2 scalar finish %-12s max 64f %.3f ulp, 32f %.3f ulp\n", mode.name, w64, w32);
    if (mode.mpfr == MPFR_RNDN) {
      EXPECT_LE(w64, 1.0);
      EXPECT_LE(w32, 1.0);
    }
  }
}

TEST(Pow3o2Accuracy, Float) {
  // Positive inputs up to the last one whose x^1.5 is finite.
  const auto xs = inputs<float>(40000, false,
                                {0x16000000, 0x69800000, 0x0d000000, 0x3f800000, 0x12800000, 0x6a000000},
                                0x6a214517);
  accuracy<float>(k32, kBuilt, Ref::kPow3o2, xs);
}
TEST(Pow3o2Accuracy, Double) {
  const auto xs = inputs<double>(40000, false,
                                 {0x1570000000000000, 0x6a80000000000000, 0x1320000000000000,
                                  0x3ff0000000000000, 0x6a80000100000000, 0x6a90000000000000,
                                  0x132428a2f98d728b},
                                 0x6a9965fea53d6e3c);
  accuracy<double>(k64, kBuilt, Ref::kPow3o2, xs);
}

}  // namespace
