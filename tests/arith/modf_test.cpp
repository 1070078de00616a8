// Modf and Frac: exact splits, inline infinities and NaNs, no inexact flag, caller's rounding.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "vekvm_test.h"

namespace {

using TwoOut32f = int(const float*, float*, float*, int);
using TwoOut64f = int(const double*, double*, double*, int);

// Checks the exported Modf and Frac routines bit for bit against a truncate-and-subtract
// reference. Api<T> maps an element type to its looked-up routines and bit layout, so the
// templates below serve float and double alike. randomTest sets a rounding mode and passes mixed
// inputs to checkAll, which runs both routines and compares them with reference in that same mode.
// Separate tests cover fixed splits, NaN payloads, in-place calls and the MXCSR contents after a
// call.
template <class T> struct Api;
template <> struct Api<float> {
  static TwoOut32f* modf() { return vt::fn<TwoOut32f>("veksModf_32f"); }
  static vt::Unary32f* frac() { return vt::fn<vt::Unary32f>("veksFrac_32f"); }
  using U = uint32_t;
  static constexpr U kSign = 0x80000000u;
};
template <> struct Api<double> {
  static TwoOut64f* modf() { return vt::fn<TwoOut64f>("veksModf_64f"); }
  static vt::Unary64f* frac() { return vt::fn<vt::Unary64f>("veksFrac_64f"); }
  using U = uint64_t;
  static constexpr U kSign = 0x8000000000000000ull;
};

// T has to be given explicitly, because it cannot be deduced from the nested type Api<T>::U.
template <class T> T fromBits(typename Api<T>::U u) {
  T x;
  std::memcpy(&x, &u, sizeof x);
  return x;
}

// The split as plain arithmetic in the current rounding mode.
template <class T>
void reference(T x, T& whole, T& frac) {
  // Infinity minus its own truncation would be NaN, so the split is written out: the whole part is
  // x and the fraction a zero with the sign of x.
  if (std::isinf(x)) {
    whole = x;
    frac = std::signbit(x) ? T(-0.0) : T(0.0);
    return;
  }
  if (std::isnan(x)) {
    // Adding a NaN to itself quiets it and keeps sign and payload, so 0x7f800123 becomes
    // 0x7fc00123. The volatile makes the addition happen at run time.
    volatile T v = x;
    whole = frac = v + v;
    return;
  }
  whole = std::trunc(x);
  // The volatile operands keep the subtraction from being folded at compile time, where the
  // caller's rounding mode would not apply.
  volatile T w = whole, xv = x;
  T d = xv - w;
  // For -3.0 the difference is +0.0 in round-to-nearest, and OR-ing in the sign of x makes it
  // -0.0. Rounding down, x - x is itself -0.0, so 3.0 also gets a fraction of -0.0 in that mode.
  frac = fromBits<T>(vt::bitsOf(d) | (vt::bitsOf(x) & Api<T>::kSign));
}

// Runs Modf and Frac on `in` (guard-page arrays) and checks every element against the reference.
template <class T>
void checkAll(const std::vector<T>& in, const char* what) {
  auto modf = Api<T>::modf();
  auto frac = Api<T>::frac();
  ASSERT_TRUE(modf && frac);
  const int n = int(in.size());
  vt::Guarded<T> src(in), d1(n), d2(n), d3(n);
  // Status 0 is required for whatever the input holds, infinities and NaNs included.
  ASSERT_EQ(modf(src.data(), d1.data(), d2.data(), n), 0);
  ASSERT_EQ(frac(src.data(), d3.data(), n), 0);
  for (int i = 0; i < n; ++i) {
    T w, f;
    reference(in[i], w, f);
    // Comparing bits tells -0.0 from 0.0 and lets NaNs match, which == would not. A mismatch
    // leaves checkAll only; randomTest goes on with its next size.
    ASSERT_TRUE(vt::sameBits(d1[i], w)) << what << " i=" << i << " x=" << vt::hexOf(in[i])
                                        << " int " << vt::hexOf(d1[i]) << " want " << vt::hexOf(w);
    ASSERT_TRUE(vt::sameBits(d2[i], f)) << what << " i=" << i << " x=" << vt::hexOf(in[i])
                                        << " frac " << vt::hexOf(d2[i]) << " want " << vt::hexOf(f);
    ASSERT_TRUE(vt::sameBits(d3[i], f)) << what << " Frac i=" << i << " x=" << vt::hexOf(in[i]);
  }
}

TEST(Modf, KnownSplits) {
  auto m32 = Api<float>::modf();
  auto m64 = Api<double>::modf();
  auto f32 = Api<float>::frac();
  ASSERT_TRUE(m32 && m64 && f32);
  struct Row { double x, whole, frac; };
  // The rows run in both precisions, each column converted to float for the first call. From 2^23
  // on a float has no fraction bits, so 8388609 has to come back whole, with its odd last bit
  // intact.
  const Row rows[] = {
      {2.75, 2.0, 0.75},   {-2.75, -2.0, -0.75}, {3.0, 3.0, 0.0},      {0.0, 0.0, 0.0},
      {-3.0, -3.0, -0.0},  {-0.0, -0.0, -0.0},   {0.3, 0.0, 0.3},      {-0.3, -0.0, -0.3},
      {INFINITY, INFINITY, 0.0}, {-INFINITY, -INFINITY, -0.0},
      {8388609.0, 8388609.0, 0.0},  // 2^23 + 1
  };
  for (const Row& r : rows) {
    float x = float(r.x), w, f;
    ASSERT_EQ(m32(&x, &w, &f, 1), 0);
    EXPECT_TRUE(vt::sameBits(w, float(r.whole)) && vt::sameBits(f, float(r.frac))) << r.x;
    double xd = r.x, wd, fd;
    ASSERT_EQ(m64(&xd, &wd, &fd, 1), 0);
    EXPECT_TRUE(vt::sameBits(wd, r.whole) && vt::sameBits(fd, r.frac)) << r.x;
  }
  // This stands outside the rows because as a float it would round to 2^52 and lose the odd bit
  // under test.
  double big = 4503599627370497.0, wd, fd;  // 2^52 + 1
  m64(&big, &wd, &fd, 1);
  EXPECT_TRUE(vt::sameBits(wd, big) && vt::sameBits(fd, 0.0));
  // The smallest subnormal float must return unchanged as the fraction, which flushing subnormals
  // to zero would break.
  float tiny = vt::f32(1), w, f;
  m32(&tiny, &w, &f, 1);
  EXPECT_TRUE(vt::sameBits(w, 0.0f) && vt::sameBits(f, tiny));
  float fr, x = -1.25f, minf = -INFINITY, seven = 7.0f;
  f32(&x, &fr, 1);
  EXPECT_EQ(fr, -0.25f);
  f32(&minf, &fr, 1);
  EXPECT_TRUE(vt::sameBits(fr, -0.0f));
  f32(&seven, &fr, 1);
  EXPECT_TRUE(vt::sameBits(fr, 0.0f));
}

TEST(Modf, NaNsComeOutQuietInBothParts) {
  auto m32 = Api<float>::modf();
  auto m64 = Api<double>::modf();
  // Both outputs should be the input with just the quiet bit added, so 0xff812345 is expected as
  // 0xffc12345 and NaNs already quiet stay as they are.
  const uint32_t n32[] = {0x7fc00001u, 0x7f800123u /* signalling */, 0xff812345u, 0xffc00000u};
  for (uint32_t u : n32) {
    float x = vt::f32(u), w, f;
    EXPECT_EQ(m32(&x, &w, &f, 1), 0);
    EXPECT_EQ(vt::bitsOf(w), u | 0x00400000u);
    EXPECT_EQ(vt::bitsOf(f), u | 0x00400000u);
  }
  const uint64_t n64[] = {0x7ff0000000000001ull, 0xfff4000000000abcull, 0x7ff8000000000000ull};
  for (uint64_t u : n64) {
    double x = vt::f64(u), w, f;
    EXPECT_EQ(m64(&x, &w, &f, 1), 0);
    EXPECT_EQ(vt::bitsOf(w), u | 0x0008000000000000ull);
    EXPECT_EQ(vt::bitsOf(f), u | 0x0008000000000000ull);
  }
}

// Random bit patterns (so every class of number), with infinities and NaNs in full blocks and in
// the tail, counts around the block size, in place, under every rounding mode.
template <class T>
std::vector<T> randomInputs(vt::Rng& rng, int n) {
  std::vector<T> v(n);
  for (int i = 0; i < n; ++i) {
    switch (rng.next() % 4) {
      case 0: v[i] = sizeof(T) == 4 ? T(rng.anyFloat()) : T(rng.anyDouble()); break;
      // The range reaches past 2^23 = 8388608, so floats fall on both sides of the point where
      // fractions end.
      case 1: v[i] = T(rng.uniform(-1e7, 1e7)); break;
      // Scales up to 2^59 do the same for double, whose fractions end at 2^52.
      case 2: v[i] = T(std::ldexp(rng.uniform(-1, 1), int(rng.next() % 60))); break;
      // Integers from -100 to 99 produce zero fractions, where the sign of the zero matters.
      default: v[i] = T(int(rng.next() % 200) - 100); break;
    }
  }
  return v;
}

template <class T>
void randomTest() {
  vt::FpStateScope scope;
  // The seed is 4 for float and 8 for double, so the two runs draw different sequences.
  vt::Rng rng(sizeof(T));
  for (const auto& mode : vt::kRoundingModes) {
    // Set before checkAll so that the routines and the reference compute in the same mode.
    vt::setMxcsr(vt::kMxcsrDefault | mode.rc);
    for (int n : {1, 31, 32, 33, 100, 1000}) {
      auto v = randomInputs<T>(rng, n);
      // Index 32 is the lone element after a full block of 32, so the tail has to handle negative
      // infinity itself.
      if (n == 33) v[32] = fromBits<T>(sizeof(T) == 4 ? 0xff800000u : 0xfff0000000000000ull);
      checkAll<T>(v, mode.name);
    }
  }
  // In place: dst1 and dst2 on src.
  auto v = randomInputs<T>(rng, 77);
  std::vector<T> a = v, b = v, c = v, w(77), f(77);
  Api<T>::modf()(v.data(), w.data(), f.data(), 77);
  // Here a is both source and whole part, and in the next call b is both source and fraction. The
  // array c only takes the other output and is not checked; w and f from the separate-buffer call
  // are the expected values.
  Api<T>::modf()(a.data(), a.data(), c.data(), 77);
  Api<T>::modf()(b.data(), c.data(), b.data(), 77);
  for (int i = 0; i < 77; ++i) {
    EXPECT_TRUE(vt::sameBits(a[i], w[i])) << i;
    EXPECT_TRUE(vt::sameBits(b[i], f[i])) << i;
  }
}

TEST(Modf, BitExactAgainstPlainArithmetic32f) { randomTest<float>(); }
TEST(Modf, BitExactAgainstPlainArithmetic64f) { randomTest<double>(); }

TEST(Modf, InexactFlagLeftAsItWas) {
  vt::FpStateScope scope;
  vt::Rng rng(3);
  auto v32 = randomInputs<float>(rng, 200);
  auto v64 = randomInputs<double>(rng, 200);
  std::vector<float> w32(200), f32(200);
  std::vector<double> w64(200), f64(200);
  // The starts are all exceptions masked with no flags, the same with inexact (0x20) already
  // raised, and all exceptions unmasked, where a raised one would trap. The whole register is
  // compared, so a flag newly set, a flag cleared or a changed control bit fails.
  for (uint32_t start : {0x1f80u, 0x1f80u | 0x20u, 0x0000u}) {
    vt::setMxcsr(start);
    Api<float>::modf()(v32.data(), w32.data(), f32.data(), 200);
    Api<float>::frac()(v32.data(), f32.data(), 200);
    Api<double>::modf()(v64.data(), w64.data(), f64.data(), 200);
    Api<double>::frac()(v64.data(), f64.data(), 200);
    EXPECT_EQ(vt::getMxcsr(), start);
  }
}

}  // namespace
