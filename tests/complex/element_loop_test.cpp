// The complex element loop and x87ControlGuard, driven by small routines of this test through
// the internal interface (no loop is exported before its routine exists).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "complex/element_loop.h"
#include "platform/fpenv.h"

namespace {

using vekvm::LoopShape;

// What a routine saw during the last call.
uint16_t seenCw;
uint32_t seenMxcsr;
int calls;

// out = (re * im, re / im), recording the control registers it runs under; it also raises the
// x87 invalid and precision flags, which the loop must clear.
double* scaleRoutine(double* out, const double* in) {
  seenCw = vekvm::x87_control_word();
  seenMxcsr = vekvm::read_mxcsr();
  ++calls;
  volatile long double z = 0.0L;
  volatile long double junk = z / z + 1.0L / 3.0L;
  (void)junk;
  out[0] = in[0] * in[1];
  out[1] = in[0] / in[1];
  return out;
}
// Identity: shows widening and narrowing alone.
double* identityRoutine(double* out, const double* in) {
  out[0] = in[0], out[1] = in[1];
  return out;
}
// Power-shaped: out = (a.re * b.re, a.im * b.im).
double* productRoutine(double* out, const double* a, const double* b) {
  ++calls;
  out[0] = a[0] * b[0];
  out[1] = a[1] * b[1];
  return out;
}

template <class C>
int scaleLoop(const C* s, C* d, int n) {
  return vekvm::complexElementLoop<LoopShape::kUnary, scaleRoutine, true>(s, nullptr, d, n);
}
template <class C>
int scaleLoopNoReport(const C* s, C* d, int n) {
  return vekvm::complexElementLoop<LoopShape::kUnary, scaleRoutine, false>(s, nullptr, d, n);
}
int identityLoop32(const vek32fc* s, vek32fc* d, int n) {
  return vekvm::complexElementLoop<LoopShape::kUnary, identityRoutine, false>(s, nullptr, d, n);
}
int powLoop64(const vek64fc* a, const vek64fc* b, vek64fc* d, int n) {
  return vekvm::complexElementLoop<LoopShape::kTwoSources, productRoutine, true>(a, b, d, n);
}
int powxLoop32(const vek32fc* a, vek32fc v, vek32fc* d, int n) {
  return vekvm::complexElementLoop<LoopShape::kScalarOperand, productRoutine, true>(a, &v, d, n);
}

// A routine and a three-lane form of it that give the same results, counting which one ran:
// the lanes take elements with a positive real part.
int laneGroups, laneSingles;
double* diffRoutine(double* out, const double* in) {
  ++laneSingles;
  out[0] = in[0] * in[1];
  out[1] = in[0] - in[1];
  return out;
}
struct DiffLanes {
  static constexpr int kLanes = 3;
  static bool eligible(const double* x, const double*) { return x[0] > 0; }
  static void run(double r[][2], const double x[][2], const double (*)[2]) {
    ++laneGroups;
    for (int l = 0; l < kLanes; ++l) r[l][0] = x[l][0] * x[l][1], r[l][1] = x[l][0] - x[l][1];
  }
};
int lanesLoop(const vek64fc* s, vek64fc* d, int n) {
  return vekvm::complexElementLoop<LoopShape::kUnary, diffRoutine, false, DiffLanes>(s, nullptr, d, n);
}
int singlesLoop(const vek64fc* s, vek64fc* d, int n) {
  return vekvm::complexElementLoop<LoopShape::kUnary, diffRoutine, false>(s, nullptr, d, n);
}

// Restores the caller-side state each test changes.
struct FpScope {
  uint32_t m = vekvm::read_mxcsr();
  uint16_t cw = vekvm::x87_control_word();
  ~FpScope() {
    vekvm::x87_clear_exceptions();
    vekvm::x87_set_control_word(cw);
    vekvm::write_mxcsr(m);
  }
};

TEST(ComplexElementLoop, ArgumentChecksTouchNothing) {
  FpScope fp;
  vek32fc s[1] = {{1, 2}}, d[1] = {{7, 7}};
  vek32fc v = {1, 1};
  calls = 0;
  vekvm::write_mxcsr(0x1f80 | 0x3);  // flags that a checked call would clear
  EXPECT_EQ(scaleLoop<vek32fc>(nullptr, nullptr, 0), StatusLengthError);
  EXPECT_EQ(scaleLoop<vek32fc>(s, d, -5), StatusLengthError);
  EXPECT_EQ(scaleLoop<vek32fc>(s, nullptr, 1), StatusNullPointer);
  EXPECT_EQ(scaleLoop<vek32fc>(nullptr, d, 1), StatusNullPointer);
  vek64fc a[1] = {{1, 2}}, dd[1];
  EXPECT_EQ(powLoop64(a, nullptr, dd, 1), StatusNullPointer);
  EXPECT_EQ(powxLoop32(nullptr, v, d, 1), StatusNullPointer);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(d[0].re, 7.0f);
  EXPECT_EQ(vekvm::read_mxcsr(), 0x1f83u);
}

TEST(ComplexElementLoop, ControlWordSetForTheCallAndRestored) {
  FpScope fp;
  struct Case {
    uint16_t caller;
    uint16_t during;
  } cases[] = {{0x027f, 0x037f}, {0x0f7f, 0x037f}, {0x037f, 0x037f}, {0x137f, 0x137f}, {0x0360, 0x037f}};
  vek64fc s[2] = {{1, 2}, {3, 4}}, d[2];
  for (const Case& c : cases) {
    vekvm::x87_set_control_word(c.caller);
    EXPECT_EQ(scaleLoop<vek64fc>(s, d, 2), StatusOk);
    EXPECT_EQ(seenCw, c.during) << std::hex << c.caller;
    EXPECT_EQ(vekvm::x87_control_word(), c.caller) << std::hex << c.caller;
    EXPECT_EQ(vekvm::x87_status_word() & 0x3f, 0) << "x87 flags survive the call";
  }
}

TEST(ComplexElementLoop, MxcsrExitRule) {
  FpScope fp;
  vek64fc s[1] = {{1, 2}}, d[1];
  // Masked caller with flags set: flags 0-4 cleared, inexact kept.
  vekvm::write_mxcsr(0x1f80 | 0x23);
  scaleLoop<vek64fc>(s, d, 1);
  EXPECT_EQ(vekvm::read_mxcsr(), 0x1fa0u);
  vekvm::write_mxcsr(0x1f80 | 0x01);
  scaleLoop<vek64fc>(s, d, 1);
  EXPECT_EQ(vekvm::read_mxcsr(), 0x1f80u);  // 1*2 and 1/2 are exact: nothing new
  // A caller with unmasked exceptions (overflow and divide-by-zero) and round-toward-zero runs
  // under them: the routine sees the caller's register and the masks are untouched after.
  uint32_t caller = (0x1f80 & ~0x0600u) | 0x6000;
  vekvm::write_mxcsr(caller);
  scaleLoop<vek64fc>(s, d, 1);
  EXPECT_EQ(seenMxcsr, caller);
  EXPECT_EQ(vekvm::read_mxcsr(), caller);
}

TEST(ComplexElementLoop, SubnormalNarrowingRaisesUnderflow) {
  FpScope fp;
  vek32fc s[2] = {{1e-39f, 0.5f}, {0.5f, 0.25f}}, d[2];  // 1e-39 is a subnormal float
  vekvm::write_mxcsr(0x1f80);
  EXPECT_EQ(identityLoop32(s, d, 2), StatusOk);
  EXPECT_EQ(std::bit_cast<uint32_t>(d[0].re), std::bit_cast<uint32_t>(1e-39f));
  EXPECT_EQ(vekvm::read_mxcsr(), 0x1f80u | 0x20);  // only inexact survives the exit step
  vek32fc n[1] = {{0.5f, 0.25f}};
  vekvm::write_mxcsr(0x1f80);
  identityLoop32(n, d, 1);
  EXPECT_EQ(vekvm::read_mxcsr(), 0x1f80u);  // no subnormal, no signal
}

// Doubles at the edges of single precision's normal range; edgeRoutine returns (kEdges[k], 1)
// for the input (1, k).
const double kEdges[] = {
    0x1.fffffcp-127,  // the largest subnormal float, exact
    0x1.ffffffp-127,  // halfway between it and 2^-126
    0x1.fffffffp-127, 0x1p-126, -0x1.fffffcp-127, -0x1.fffffffp-127, 0x1p-149, 0x1p-150, 0x1p-200,
    0x1.fffffep127,   // FLT_MAX, exact
    0x1.fffffe0000001p127, 0x1.ffffffp127, -0x1.fffffe0000001p127, 0x1p200, 1.5};
double* edgeRoutine(double* out, const double* in) {
  out[0] = kEdges[int(in[1])];
  out[1] = in[0];
  return out;
}

// The narrowing's outcome for each edge, rounding mode and flush-to-zero setting is the test's own
// conversion of the double: the same bits, inexact set where it is inexact or the part is
// subnormal (the underflow signal), StatusOverflow where the part becomes infinite.
TEST(ComplexElementLoop, NarrowingAtTheEdgesOfTheFloatRange) {
  FpScope fp;
  const int n = int(std::size(kEdges));
  std::vector<vek32fc> s(n), d(n);
  for (int k = 0; k < n; ++k) s[k] = {1.0f, float(k)};
  s[0].im = 0x1p-130f;  // index 0 from a subnormal part, which counts as nonzero
  for (uint32_t mode : {0x0000u, 0x2000u, 0x4000u, 0x6000u}) {
    for (uint32_t ftz : {0x0000u, 0x8000u}) {
      const uint32_t csr = 0x1f80 | mode | ftz;
      for (int k = 0; k < n; ++k) {
        vekvm::write_mxcsr(csr);
        volatile double v = kEdges[k];
        volatile float want = float(v);
        const bool inexact = vekvm::read_mxcsr() & 0x20;
        const float w = want;
        const bool sub = std::fpclassify(w) == FP_SUBNORMAL;
        vekvm::write_mxcsr(csr);
        const int st = vekvm::complexElementLoop<LoopShape::kUnary, edgeRoutine, true>(&s[k], nullptr, &d[k], 1);
        const uint32_t after = vekvm::read_mxcsr();
        EXPECT_EQ(std::bit_cast<uint32_t>(d[k].re), std::bit_cast<uint32_t>(w)) << k << " " << std::hex << csr;
        EXPECT_EQ(bool(after & 0x20), inexact || sub) << k << " " << std::hex << csr;
        EXPECT_EQ(st, std::isinf(w) ? StatusOverflow : StatusOk) << k << " " << std::hex << csr;
      }
    }
  }
}

TEST(ComplexElementLoop, OverflowNeedsFiniteNonzeroInputs) {
  FpScope fp;
  const float big = 3e38f;
  struct Case {
    vek32fc in;
    int status;
  } cases[] = {
      {{big, 10.0f}, StatusOverflow},      // re*im overflows single precision only
      {{big, 1e-40f}, StatusOverflow},     // a subnormal part counts as finite and nonzero
      {{2.0f, 0.0f}, StatusOk},            // 2/0 = Inf, but a part is zero
      {{INFINITY, 2.0f}, StatusOk},        // infinite input part: infinite result unreported
      {{NAN, 2.0f}, StatusOk},
      {{2.0f, 3.0f}, StatusOk},
  };
  for (const Case& c : cases) {
    vek32fc d[1];
    EXPECT_EQ(scaleLoop<vek32fc>(&c.in, d, 1), c.status) << c.in.re << " " << c.in.im;
    EXPECT_EQ(scaleLoopNoReport<vek32fc>(&c.in, d, 1), StatusOk);
  }
  // The last element is fine, an earlier one overflowed: the call still returns 12.
  vek32fc s[3] = {{big, 10.0f}, {2, 3}, {4, 5}}, d[3];
  EXPECT_EQ(scaleLoop<vek32fc>(s, d, 3), StatusOverflow);
  EXPECT_TRUE(std::isinf(d[0].re));
  EXPECT_EQ(d[2].re, 20.0f);
  // Two sources: every part of both operands must be finite and nonzero.
  vek64fc a[3] = {{1e200, 2}, {1e200, 2}, {1e200, 2}}, b[3] = {{1e200, 3}, {1e200, 0}, {INFINITY, 1}}, r[3];
  EXPECT_EQ(powLoop64(a, b, r, 1), StatusOverflow);
  EXPECT_EQ(powLoop64(a + 1, b + 1, r, 1), StatusOk);
  EXPECT_EQ(powLoop64(a + 2, b + 2, r, 1), StatusOk);
  EXPECT_TRUE(std::isinf(r[0].re));
  // Scalar operand: its parts count too; a zero part in the exponent suppresses the report.
  vek32fc x[1] = {{big, 1.0f}}, y[1];
  EXPECT_EQ(powxLoop32(x, vek32fc{10.0f, 1.0f}, y, 1), StatusOverflow);
  EXPECT_EQ(powxLoop32(x, vek32fc{10.0f, 0.0f}, y, 1), StatusOk);
  EXPECT_TRUE(std::isinf(y[0].re));
}

TEST(ComplexElementLoop, InPlaceMatchesSeparateArrays) {
  FpScope fp;
  vek32fc s[5] = {{1, 2}, {-3, 0.5f}, {1e30f, 1e10f}, {0, -0.0f}, {7, -8}}, sep[5], inplace[5];
  std::memcpy(inplace, s, sizeof s);
  EXPECT_EQ(scaleLoop<vek32fc>(s, sep, 5), scaleLoop<vek32fc>(inplace, inplace, 5));
  EXPECT_EQ(std::memcmp(sep, inplace, sizeof s), 0);
  vek64fc a[3] = {{1, 2}, {3, 4}, {5, 6}}, b[3] = {{2, 2}, {3, 3}, {4, 4}}, r[3];
  powLoop64(a, b, r, 3);
  powLoop64(a, b, b, 3);  // dst = src2
  EXPECT_EQ(std::memcmp(r, b, sizeof r), 0);
}

TEST(ComplexElementLoop, NarrowsInTheCallersRoundingMode) {
  FpScope fp;
  calls = 0;
  vek32fc s[3] = {{1, 3}, {2, 3}, {4, 1}}, up[3], down[3];
  vekvm::write_mxcsr(0x1f80 | 0x2000);  // toward -Inf
  scaleLoop<vek32fc>(s, down, 3);
  vekvm::write_mxcsr(0x1f80 | 0x4000);  // toward +Inf
  scaleLoop<vek32fc>(s, up, 3);
  EXPECT_EQ(calls, 6);
  EXPECT_EQ(std::bit_cast<uint32_t>(up[0].im), std::bit_cast<uint32_t>(down[0].im) + 1);  // 1/3
  EXPECT_EQ(up[2].re, 4.0f);
  EXPECT_EQ(down[2].im, 4.0f);
}

}  // namespace

// Groups of lanes: only runs of kLanes elements that are all normal and eligible, never past len
// (the element after the last is untouched), the same results as one at a time; a destination
// that starts one element after or before the source (each element then reads what the one
// before it wrote, or not) keeps the one-at-a-time order.
TEST(ComplexElementLoop, LanesTakeOnlyWholeEligibleGroups) {
  FpScope fp;
  struct Case {
    std::vector<vek64fc> in;
    int groups, singles;
  };
  const vek64fc p{2, 3}, n{-2, 3}, z{2, 0}, sub{2, 0x1p-1070};
  const Case cases[] = {
      {{p, p, p, p, p, p, p}, 2, 1},  // two groups and a tail
      {{p, p}, 0, 2},                 // shorter than a group
      {{p, n, p, p, p, p}, 1, 3},     // 0 and 1 alone, 2-4 together, 5 alone
      {{p, p, z, p, p, p}, 1, 3},     // a zero part is not normal
      {{sub, p, p, p}, 1, 1},         // nor a subnormal one
  };
  for (const Case& c : cases) {
    const int len = int(c.in.size());
    std::vector<vek64fc> a(len + 1, vek64fc{9, 9}), b(len + 1, vek64fc{9, 9});
    laneGroups = laneSingles = 0;
    EXPECT_EQ(lanesLoop(c.in.data(), a.data(), len), StatusOk);
    EXPECT_EQ(laneGroups, c.groups) << len;
    EXPECT_EQ(laneSingles, c.singles) << len;
    singlesLoop(c.in.data(), b.data(), len);
    EXPECT_EQ(std::memcmp(a.data(), b.data(), sizeof(vek64fc) * (len + 1)), 0) << len;
    EXPECT_EQ(a[len].re, 9.0);
  }
  for (int shift : {1, -1}) {
    vek64fc x[9], y[9];
    for (int i = 0; i < 9; ++i) x[i] = y[i] = vek64fc{1.5 + i, 0.25 * (i + 1)};
    const int from = shift > 0 ? 0 : 1;
    laneGroups = 0;
    lanesLoop(x + from, x + from + shift, 8);
    singlesLoop(y + from, y + from + shift, 8);
    EXPECT_EQ(laneGroups, 0) << shift;
    EXPECT_EQ(std::memcmp(x, y, sizeof x), 0) << shift;
  }
  vek64fc x[6], y[6];
  for (int i = 0; i < 6; ++i) x[i] = y[i] = vek64fc{1.0 + i, 2.0 - i};
  laneGroups = 0;
  lanesLoop(x, x, 6);  // in place: groups allowed
  singlesLoop(y, y, 6);
  EXPECT_GT(laneGroups, 0);
  EXPECT_EQ(std::memcmp(x, y, sizeof x), 0);
}
