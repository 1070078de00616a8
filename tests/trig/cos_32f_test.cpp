// Real cosine of 32f arrays: bit-exact edge cases (zeros, tiny arguments through the pi/2 test,
// pi/2 and pi, the fast-path threshold, huge arguments), statuses and NaN payloads, arrays
// against one-element calls, and accuracy against MPFR in every rounding mode.
#include "trig/cos_32f.h"

#include "frame/built.h"
#include "trig32_testing.h"

namespace {

enum { A21, A24, A11 };
const char* kNames[3] = {"veksCos_32f_A21", "veksCos_32f_A24", "veksCos_32f_A11"};

t32::Kernel* kernel(int slot) {
  static t32::Kernel* internal[3] = {vekvm::cosKernel_32f_A21, vekvm::cosKernel_32f_A24,
                                     vekvm::cosKernel_32f_A11};
  return et::resolve(VEKVM_BUILT_Cos_32f, kNames[slot], internal[slot]);
}

constexpr uint32_t kOne = 0x3f800000;

TEST(Cos32f, EdgeCases) {
  const std::vector<t32::Case> common = {
      {0x00000000, kOne, 0},         // +0
      {0x80000000, kOne, 0},         // -0
      {0x00000001, kOne, 0},         // the smallest subnormal
      {0xb3000000, kOne, 0},         // -2^-25
      {0x461c4001, 0xbf73acdd, 0},   // 10000.0009765625: the first large argument
      {0xc61c4001, 0xbf73acdd, 0},
      {0x4b800000, 0x3f2056b4, 0},   // 2^24
      {0x71800000, 0x3efa75a0, 0},   // 2^100
      {0x7f7fffff, 0x3f5a5f96, 0},   // FLT_MAX
      {0xff7fffff, 0x3f5a5f96, 0},
      {0x7f800000, 0xffc00000, 19},  // +Inf: the default NaN
      {0xff800000, 0xffc00000, 19},
      {0x7fc00000, 0x7fc00000, 0},
      {0x7f800001, 0x7fc00001, 0},   // signalling NaN made quiet, payload kept
      {0xffa54321, 0xffe54321, 0},
  };
  for (int s : {A21, A24, A11}) t32::runCases(kernel(s), kNames[s], common);
  const std::vector<t32::Case> nearOne = {
      {0x33800000, kOne, 0},         // 2^-24
      {0x3fc90fdb, 0xb33bbd2e, 0},   // pi/2 as a float
      {0x461c4000, 0xbf73c074, 0},   // 10000.0 stays on the fast path
      {0xc61c4000, 0xbf73c074, 0},
  };
  t32::runCases(kernel(A21), kNames[A21], nearOne);
  t32::runCases(kernel(A24), kNames[A24], nearOne);
  t32::runCases(kernel(A21), kNames[A21], {{0x40490fdb, 0xbf7fffff, 0}});  // pi as a float
  t32::runCases(kernel(A24), kNames[A24], {{0x40490fdb, 0xbf800000, 0}});
  t32::runCases(kernel(A11), kNames[A11],
                {{0x33800000, 0x3f7fffd3, 0}, {0x3fc90fdb, 0xb33bb7ab, 0}, {0x40490fdb, 0xbf7fffd3, 0}});
}

// cos(+-0) = 1 in every rounding mode through the pi/2 test (A21, A11). A24 has no such test:
// its double value just below 1 in magnitude, negated by the parity, rounds to 1 + 2^-23 when
// rounding upwards; that one-ulp step is left as it is.
TEST(Cos32f, DirectedModes) {
  for (const auto& mode : vt::kRoundingModes) {
    vt::FpStateScope scope;
    vt::setMxcsr(vt::kMxcsrDefault | mode.rc);
    for (int s : {A21, A24, A11}) {
      for (float x : {0.0f, -0.0f}) {
        float y;
        et::callAt<float>(kernel(s), x, y, 5, 40);
        if (s == A24 && mode.mpfr == MPFR_RNDU)
          EXPECT_LE(vt::bitsOf(y) - kOne, 1u) << kNames[s] << " " << mode.name;
        else
          EXPECT_EQ(vt::bitsOf(y), kOne) << kNames[s] << " " << mode.name;
      }
    }
  }
}

TEST(Cos32f, ArraysAndStatus) {
  for (int s : {A21, A24, A11}) t32::checkArrays(kernel(s), kNames[s]);
}

TEST(Cos32f, AccuracyAgainstMpfr) {
  const std::vector<float> xs = t32::accuracyInputs(et::samples(20000), et::samples(20000), et::samples(3000));
  const double bounds[3] = {8, 1, 8192};
  for (int s : {A21, A24, A11}) {
    const t32::Fig f = t32::measureAll(kernel(s), kNames[s], mpfr_cos, xs);
    EXPECT_LE(f.nearest, bounds[s]) << kNames[s];
    // The directed modes are reported; they stay within a few ulps of the nearest figure
    // because the reduction's shifters round to nearest whatever the mode.
    EXPECT_LE(f.directed, bounds[s] + 4) << kNames[s];
  }
}

}  // namespace
