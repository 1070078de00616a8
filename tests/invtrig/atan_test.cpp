// Real arc tangent: the quarter tables' known rows, zeros, infinities, NaNs, huge and tiny
// arguments, the odd symmetry of the table classes in every rounding mode, the signed zeros
// when rounding down, and accuracy against MPFR (round-to-nearest held to the class bound, the
// directed modes reported) with dense samples at the quarter ties and the branch edges.
#include "invtrig/atan.h"

#include "frame/built.h"
#include "acos_asin_testing.h"

namespace {

using vt::f32;
using vt::f64;

enum Cls { kHi, kTop, kLo };  // slot order: A21/A50, A24/A53, A11/A26

const char* kNames32[3] = {"veksAtan_32f_A21", "veksAtan_32f_A24", "veksAtan_32f_A11"};
const char* kNames64[3] = {"veksAtan_64f_A50", "veksAtan_64f_A53", "veksAtan_64f_A26"};

it::Kernel<float>* kern(float*, int c) {
  static it::Kernel<float>* internal[3] = {vekvm::atanKernel_32f_A21, vekvm::atanKernel_32f_A24,
                                           vekvm::atanKernel_32f_A11};
  return it::resolve(VEKVM_BUILT_Atan_32f, kNames32[c], internal[c]);
}
it::Kernel<double>* kern(double*, int c) {
  static it::Kernel<double>* internal[3] = {vekvm::atanKernel_64f_A50, vekvm::atanKernel_64f_A53,
                                            vekvm::atanKernel_64f_A26};
  return it::resolve(VEKVM_BUILT_Atan_64f, kNames64[c], internal[c]);
}
const char* nameOf(float*, int c) { return kNames32[c]; }
const char* nameOf(double*, int c) { return kNames64[c]; }
template <class T>
it::Kernel<T>* K(int c) { return kern(static_cast<T*>(nullptr), c); }
template <class T>
const char* N(int c) { return nameOf(static_cast<T*>(nullptr), c); }

TEST(AtanTables, KnownRows) {
  const auto& t = vekvm::atanQuarterTable_32f;
  EXPECT_EQ(vt::bitsOf(t.hi[0]), 0u);
  EXPECT_EQ(vt::bitsOf(t.lo[0]), 0u);
  EXPECT_EQ(vt::bitsOf(t.hi[1]), 0x3e7adbb0u);
  EXPECT_EQ(vt::bitsOf(t.lo[1]), 0xb15a6fe4u);
  EXPECT_EQ(vt::bitsOf(t.hi[4]), 0x3f490fdbu);  // pi/4
  EXPECT_EQ(vt::bitsOf(t.hi[31]), 0x3fb8a2f5u);
  EXPECT_EQ(vt::bitsOf(t.lo[27]), 0xb190a736u);  // one unit beyond the rounded remainder
  EXPECT_EQ(vt::bitsOf(t.lo[29]), 0x32e86bfeu);
  const auto& d = vekvm::atanQuarterTable_64f;
  EXPECT_EQ(vt::bitsOf(d.hi[0]), 0u);
  EXPECT_EQ(vt::bitsOf(d.lo[0]), 0u);
  EXPECT_EQ(vt::bitsOf(d.hi[1]), 0x3fcf5b75f92c80ddull);
  EXPECT_EQ(vt::bitsOf(d.lo[1]), 0x3c68ab6e3cf7afbdull);
  EXPECT_EQ(vt::bitsOf(d.hi[4]), 0x3fe921fb54442d18ull);
  EXPECT_EQ(vt::bitsOf(d.hi[31]), 0x3ff7145eac2088a4ull);
}

// Each value alone, as element 5 of a block and as element 35 (the tail) of 40 elements; every
// call returns 0.
template <class T>
void expectBits(int cl, T x, T want) {
  for (auto [pos, len] : {std::pair{0, 1}, std::pair{5, 40}, std::pair{35, 40}}) {
    T y;
    EXPECT_EQ(it::callAt<T>(K<T>(cl), x, y, pos, len), 0);
    EXPECT_TRUE(vt::sameBits(y, want)) << N<T>(cl) << " x=" << vt::hexOf(x) << " pos " << pos
                                       << " got " << vt::hexOf(y) << " want " << vt::hexOf(want);
  }
}

template <class T>
void exactValues() {
  const T pio2 = std::is_same_v<T, float> ? T(f32(0x3fc90fdbu)) : T(f64(0x3ff921fb54442d18ull));
  const T hugeFrom = std::is_same_v<T, float> ? T(0x1p32) : T(0x1p128);
  for (int cl = 0; cl < 3; ++cl) {
    expectBits<T>(cl, T(0), T(0));
    expectBits<T>(cl, T(-0.0), T(-0.0));
    for (T x : {std::numeric_limits<T>::infinity(), hugeFrom, hugeFrom * 3,
                std::numeric_limits<T>::max()}) {
      expectBits<T>(cl, x, pio2);
      expectBits<T>(cl, -x, -pio2);
    }
    // NaN, also signalling: a quiet NaN, no status.
    const T sNaN = std::is_same_v<T, float> ? T(f32(0xffa00001u)) : T(f64(0x7ff4000000000001ull));
    for (T x : {std::numeric_limits<T>::quiet_NaN(), sNaN}) {
      for (auto [pos, len] : {std::pair{0, 1}, std::pair{5, 40}, std::pair{35, 40}}) {
        T y;
        EXPECT_EQ(it::callAt<T>(K<T>(cl), x, y, pos, len), 0);
        EXPECT_TRUE(std::isnan(y));
        using U = typename it::Bits<T>::U;
        const U quiet = std::is_same_v<T, float> ? U(0x00400000u) : U(0x0008000000000000ull);
        EXPECT_NE(std::bit_cast<U>(y) & quiet, U(0)) << N<T>(cl);
      }
    }
  }
  // Tiny arguments: x itself in the table classes, c1 x rounded once in the direct ones.
  const T tiny = std::is_same_v<T, float> ? T(1e-20f) : T(1e-200);
  const T c1 = std::is_same_v<T, float> ? T(f32(0x3f7ff145u)) : T(f64(0x3feffffffeb5a845ull));
  for (T x : {tiny, -tiny, std::numeric_limits<T>::min()}) {
    expectBits<T>(kHi, x, x);
    expectBits<T>(kTop, x, x);
    T want;
    if constexpr (std::is_same_v<T, float>) {
      want = float(double(c1) * double(x));  // the product is exact in double
    } else {
      want = c1 * x;
    }
    expectBits<T>(kLo, x, want);
  }
}
TEST(Atan32f, ExactValues) { exactValues<float>(); }
TEST(Atan64f, ExactValues) { exactValues<double>(); }

// Table classes: atan(-x) = -atan(x) bit for bit in every mode; rounding down turns +0 into -0
// and -0 into +0 (the polynomial term of +0 is -0 and opposite zeros then sum to -0).
template <class T>
void symmetry() {
  vt::Rng rng(7);
  std::vector<T> xs;
  it::addBits<T>(xs, rng, std::numeric_limits<T>::denorm_min(), std::numeric_limits<T>::max(), 4000);
  it::addLin<T>(xs, rng, T(-10), T(10), 4000);
  std::vector<T> neg(xs.size());
  for (size_t i = 0; i < xs.size(); ++i) neg[i] = -xs[i];
  for (int cl : {kHi, kTop}) {
    for (const auto& mode : vt::kRoundingModes) {
      vt::FpStateScope scope;
      vt::setMxcsr(vt::kMxcsrDefault | mode.rc);
      std::vector<T> a(xs.size()), b(xs.size());
      K<T>(cl)(xs.data(), a.data(), int(xs.size()));
      K<T>(cl)(neg.data(), b.data(), int(xs.size()));
      int bad = 0;
      for (size_t i = 0; i < xs.size(); ++i) bad += !vt::sameBits(a[i], T(-b[i]));
      EXPECT_EQ(bad, 0) << N<T>(cl) << " " << mode.name;
      if (mode.mpfr == MPFR_RNDD) {
        T y;
        it::callAt<T>(K<T>(cl), T(0), y);
        EXPECT_TRUE(vt::sameBits(y, T(-0.0))) << N<T>(cl);
        it::callAt<T>(K<T>(cl), T(-0.0), y);
        EXPECT_TRUE(vt::sameBits(y, T(0))) << N<T>(cl);
      }
    }
  }
}
TEST(Atan32f, OddInEveryMode) { symmetry<float>(); }
TEST(Atan64f, OddInEveryMode) { symmetry<double>(); }

TEST(Atan, SpecialRoutines) {
  for (float x : {INFINITY, -INFINITY}) {
    float y;
    EXPECT_EQ(vekvm::atanSpecial_32f(&x, &y), 0);
    EXPECT_EQ(vt::bitsOf(y), x > 0 ? 0x3fc90fdbu : 0xbfc90fdbu);
  }
  for (double x : {double(INFINITY), -double(INFINITY)}) {
    double y;
    EXPECT_EQ(vekvm::atanSpecial_64f(&x, &y), 0);
    EXPECT_EQ(vt::bitsOf(y), x > 0 ? 0x3ff921fb54442d18ull : 0xbff921fb54442d18ull);
  }
}

// Random inputs over the range, every binade, and dense runs at the quarter ties (0.125,
// 0.375, 0.625, ...), the branch edges 7.75 / 7.875 and 1 (the direct scheme), tiny and huge.
template <class T>
std::vector<T> accuracyInputs() {
  std::vector<T> xs;
  vt::Rng rng(std::is_same_v<T, float> ? 0xa7a7 : 0x7a7a);
  it::addLin<T>(xs, rng, T(-100), T(100), it::samples(30000));
  it::addLin<T>(xs, rng, T(-8), T(8), it::samples(20000));
  it::addBits<T>(xs, rng, std::numeric_limits<T>::denorm_min(), std::numeric_limits<T>::max(),
                 it::samples(20000));
  for (int q = 1; q < 64; q += 2) {  // the ties between quarters
    it::addRun<T>(xs, T(q / 8.0), 40);
    it::addRunUp<T>(xs, T(q / 8.0), 40);
  }
  for (double v : {7.75, 7.875, 1.0, 0x1p32, 0x1p128}) {
    it::addRun<T>(xs, T(v), 200);
    it::addRunUp<T>(xs, T(v), 200);
  }
  return xs;
}

template <class T>
void accuracy(const double bound[3]) {
  const std::vector<T> xs = accuracyInputs<T>();
  const it::Reference ref(mpfr_atan, xs);
  for (int cl = 0; cl < 3; ++cl) {
    double directed;
    const double nearest = it::sweep<T>(N<T>(cl), K<T>(cl), xs, ref, bound[cl], directed);
    std::printf("%s: %.3f ulp to nearest, %.3f ulp in the directed modes\n", N<T>(cl), nearest,
                directed);
  }
}
TEST(Atan32f, Accuracy) {
  const double b[3] = {8, 1, 8192};
  accuracy<float>(b);
}
TEST(Atan64f, Accuracy) {
  const double b[3] = {8, 1, 134217728};
  accuracy<double>(b);
}

}  // namespace
