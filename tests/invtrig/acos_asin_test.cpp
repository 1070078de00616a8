// Real arc cosine and arc sine: the values at +-1, +-0, +-1/2 and tiny arguments in every
// class, the domain errors and their status across an array, NaNs, denormals-are-zero, the
// directed-rounding zero of acos(1), and accuracy against MPFR (round-to-nearest held to the
// class bound, the directed modes reported).
#include "invtrig/acos_asin.h"

#include "frame/built.h"
#include "acos_asin_testing.h"

namespace {

using vt::f32;
using vt::f64;

enum Fam { kAcos, kAsin };
enum Cls { kHi, kTop, kLo };  // slot order: A21/A50, A24/A53, A11/A26

it::Kernel<float>* k32(Fam f, Cls c) {
  static const char* names[2][3] = {{"veksAcos_32f_A21", "veksAcos_32f_A24", "veksAcos_32f_A11"},
                                    {"veksAsin_32f_A21", "veksAsin_32f_A24", "veksAsin_32f_A11"}};
  static it::Kernel<float>* internal[2][3] = {
      {vekvm::acosKernel_32f_A21, vekvm::acosKernel_32f_A24, vekvm::acosKernel_32f_A11},
      {vekvm::asinKernel_32f_A21, vekvm::asinKernel_32f_A24, vekvm::asinKernel_32f_A11}};
  const bool built = f == kAcos ? VEKVM_BUILT_Acos_32f : VEKVM_BUILT_Asin_32f;
  return it::resolve(built, names[f][c], internal[f][c]);
}
it::Kernel<double>* k64(Fam f, Cls c) {
  static const char* names[2][3] = {{"veksAcos_64f_A50", "veksAcos_64f_A53", "veksAcos_64f_A26"},
                                    {"veksAsin_64f_A50", "veksAsin_64f_A53", "veksAsin_64f_A26"}};
  static it::Kernel<double>* internal[2][3] = {
      {vekvm::acosKernel_64f_A50, vekvm::acosKernel_64f_A53, vekvm::acosKernel_64f_A26},
      {vekvm::asinKernel_64f_A50, vekvm::asinKernel_64f_A53, vekvm::asinKernel_64f_A26}};
  const bool built = f == kAcos ? VEKVM_BUILT_Acos_64f : VEKVM_BUILT_Asin_64f;
  return it::resolve(built, names[f][c], internal[f][c]);
}
const char* name32(Fam f, Cls c) {
  static const char* n[2][3] = {{"veksAcos_32f_A21", "veksAcos_32f_A24", "veksAcos_32f_A11"},
                                {"veksAsin_32f_A21", "veksAsin_32f_A24", "veksAsin_32f_A11"}};
  return n[f][c];
}
const char* name64(Fam f, Cls c) {
  static const char* n[2][3] = {{"veksAcos_64f_A50", "veksAcos_64f_A53", "veksAcos_64f_A26"},
                                {"veksAsin_64f_A50", "veksAsin_64f_A53", "veksAsin_64f_A26"}};
  return n[f][c];
}
it::Kernel<float>* kern(float*, Fam f, Cls c) { return k32(f, c); }
it::Kernel<double>* kern(double*, Fam f, Cls c) { return k64(f, c); }
const char* nameOf(float*, Fam f, Cls c) { return name32(f, c); }
const char* nameOf(double*, Fam f, Cls c) { return name64(f, c); }

constexpr uint32_t kDefaultNaN32 = 0xffc00000u;
constexpr uint64_t kDefaultNaN64 = 0xfff8000000000000ull;
constexpr uint32_t kPio2Hi32 = 0x3fc90fdbu, kPiHi32 = 0x40490fdbu;
constexpr uint64_t kPio2Hi64 = 0x3ff921fb54442d18ull, kPiHi64 = 0x400921fb54442d18ull;

template <class U>
struct Case {
  Fam fam;
  int cls;  // -1: every class; otherwise only this class
  U x;
  U y;      // expected bits
};

// Each case alone, as element 5 of a block and as element 35 (the tail) of 40 elements.
template <class T, class U>
void runCases(const std::vector<Case<U>>& cases, int status) {
  for (const auto& c : cases) {
    for (int cl = 0; cl < 3; ++cl) {
      if (c.cls >= 0 && c.cls != cl) continue;
      auto* k = kern(static_cast<T*>(nullptr), c.fam, Cls(cl));
      for (auto [pos, len] : {std::pair{0, 1}, std::pair{5, 40}, std::pair{35, 40}}) {
        T y;
        const int st = it::callAt<T>(k, std::bit_cast<T>(c.x), y, pos, len);
        SCOPED_TRACE(std::string(nameOf(static_cast<T*>(nullptr), c.fam, Cls(cl))) + " x=" +
                     vt::hexOf(std::bit_cast<T>(c.x)) + " pos " + std::to_string(pos));
        EXPECT_EQ(st, status);
        EXPECT_EQ(std::bit_cast<U>(y), c.y) << vt::hexOf(y);
      }
    }
  }
}

TEST(AcosAsin32f, ExactValues) {
  const float tiny = 1e-9f, c0 = f32(0x380561a3u);  // c0 of the short A11 polynomial
  runCases<float, uint32_t>(
      {
          {kAcos, -1, 0x3f800000u, 0x00000000u},   // acos(+1) = +0
          {kAcos, -1, 0xbf800000u, kPiHi32},       // acos(-1) = pi high part (low part too small)
          {kAcos, -1, 0x00000000u, kPio2Hi32},     // acos(+-0) = pi/2 high part
          {kAcos, -1, 0x80000000u, kPio2Hi32},
          {kAsin, -1, 0x00000000u, 0x00000000u},   // asin(+-0) = +-0
          {kAsin, -1, 0x80000000u, 0x80000000u},
          {kAsin, -1, 0x3f800000u, kPio2Hi32},     // asin(+-1) = +-pi/2 high part
          {kAsin, -1, 0xbf800000u, kPio2Hi32 | 0x80000000u},
          // Tiny arguments: asin returns x itself, except A11's x (1 + c0) rounded once.
          {kAsin, kHi, vt::bitsOf(tiny), vt::bitsOf(tiny)},
          {kAsin, kTop, vt::bitsOf(-tiny), vt::bitsOf(-tiny)},
          {kAsin, kLo, vt::bitsOf(tiny), vt::bitsOf(std::fmaf(tiny, c0, tiny))},
          {kAsin, kLo, vt::bitsOf(-tiny), vt::bitsOf(std::fmaf(-tiny, c0, -tiny))},
          {kAsin, -1, 0x00000001u, 0x00000001u},  // the subnormal grid absorbs A11's factor too
          // acos(2e-8): the pi/2 low part takes A24 one float below the high part.
          {kAcos, kTop, vt::bitsOf(2e-8f), kPio2Hi32 - 1},
          {kAcos, kHi, vt::bitsOf(2e-8f), kPio2Hi32},
          {kAcos, kLo, vt::bitsOf(2e-8f), kPio2Hi32},
      },
      0);
}

TEST(AcosAsin64f, ExactValues) {
  const double tiny = 1e-12;
  runCases<double, uint64_t>(
      {
          {kAcos, -1, 0x3ff0000000000000ull, 0},
          {kAcos, -1, 0xbff0000000000000ull, kPiHi64},
          {kAcos, -1, 0x0000000000000000ull, kPio2Hi64},
          {kAcos, -1, 0x8000000000000000ull, kPio2Hi64},
          {kAcos, -1, vt::bitsOf(1e-17), kPio2Hi64},
          {kAsin, -1, 0x0000000000000000ull, 0},
          {kAsin, -1, 0x8000000000000000ull, 0x8000000000000000ull},
          {kAsin, -1, 0x3ff0000000000000ull, kPio2Hi64},
          {kAsin, -1, 0xbff0000000000000ull, kPio2Hi64 | 0x8000000000000000ull},
          {kAsin, -1, vt::bitsOf(tiny), vt::bitsOf(tiny)},
          {kAsin, -1, vt::bitsOf(-1e-300), vt::bitsOf(-1e-300)},
          {kAsin, -1, 0x0000000000000001ull, 0x0000000000000001ull},
      },
      0);
}

// |x| > 1 and the infinities: the default NaN with StatusDomain, in the block and in the tail.
TEST(AcosAsin, DomainErrors) {
  std::vector<Case<uint32_t>> c32;
  std::vector<Case<uint64_t>> c64;
  for (Fam f : {kAcos, kAsin}) {
    for (uint32_t x : {0x7f800000u, 0xff800000u, 0x3f800001u /* 1.0000001 */, 0xbf800001u,
                       0xc0000000u /* -2 */, 0x7f7fffffu, 0xff7fffffu})
      c32.push_back({f, -1, x, kDefaultNaN32});
    for (uint64_t x : {0x7ff0000000000000ull, 0xfff0000000000000ull, 0x3ff0000000000001ull,
                       0xbff0000000000001ull, 0xc000000000000000ull, 0x7fefffffffffffffull})
      c64.push_back({f, -1, x, kDefaultNaN64});
  }
  runCases<float, uint32_t>(c32, 19);
  runCases<double, uint64_t>(c64, 19);
}

// Finite results with no status just inside the domain and on the branch edge 1/2.
template <class T>
void nearEdges(it::MpfrFn fA, it::MpfrFn fS, double bound[3]) {
  const T below1 = std::nextafter(T(1), T(0));
  for (Fam f : {kAcos, kAsin}) {
    for (int cl = 0; cl < 3; ++cl) {
      for (T x : {below1, -below1, T(0.5), T(-0.5), std::nextafter(T(0.5), T(0)),
                  std::nextafter(T(-0.5), T(0))}) {
        T y;
        EXPECT_EQ(it::callAt<T>(kern(static_cast<T*>(nullptr), f, Cls(cl)), x, y, 3, 16), 0);
        std::vector<T> xs{x};
        it::Reference ref(f == kAcos ? fA : fS, xs);
        EXPECT_LE(vt::ulpError(y, ref[0]), bound[cl])
            << nameOf(static_cast<T*>(nullptr), f, Cls(cl)) << " x=" << vt::hexOf(x);
      }
    }
  }
}
TEST(AcosAsin, InsideTheDomainEdges) {
  double b32[3] = {8, 1, 8192}, b64[3] = {8, 1, 134217728};
  nearEdges<float>(mpfr_acos, mpfr_asin, b32);
  nearEdges<double>(mpfr_acos, mpfr_asin, b64);
}

// [2, 0.5, NaN, 0.25] -> [default NaN, acos 0.5, NaN, acos 0.25] with status 19; a NaN (also a
// signalling one) gives a quiet NaN and no status, also in a block holding a special lane; the
// status of an out-of-domain element as the very last element; in place the same.
template <class T>
void arrays() {
  using U = typename it::Bits<T>::U;
  const T sNaN = std::is_same_v<T, float> ? T(f32(0x7fa00001u)) : T(f64(0x7ff4000000000001ull));
  const T qNaN = std::numeric_limits<T>::quiet_NaN();
  for (Fam f : {kAcos, kAsin}) {
    for (int cl = 0; cl < 3; ++cl) {
      auto* k = kern(static_cast<T*>(nullptr), f, Cls(cl));
      SCOPED_TRACE(nameOf(static_cast<T*>(nullptr), f, Cls(cl)));
      for (int len : {4, 33, 40}) {
        std::vector<T> in(len, T(0.75));
        in[0] = 2;
        in[1] = 0.5;
        in[2] = qNaN;
        in[3] = 0.25;
        if (len > 4) in[4] = sNaN;
        vt::Guarded<T> src(in), dst(len);
        EXPECT_EQ(k(src.data(), dst.data(), len), 19);
        const U dnan = std::is_same_v<T, float> ? U(kDefaultNaN32) : U(kDefaultNaN64);
        EXPECT_EQ(std::bit_cast<U>(dst[0]), dnan);
        T ref1, ref3;
        EXPECT_EQ(it::callAt<T>(k, T(0.5), ref1), 0);
        EXPECT_EQ(it::callAt<T>(k, T(0.25), ref3), 0);
        EXPECT_TRUE(vt::sameBits(dst[1], ref1));
        EXPECT_TRUE(vt::sameBits(dst[3], ref3));
        EXPECT_TRUE(std::isnan(dst[2]));
        if (len > 4) {
          EXPECT_TRUE(std::isnan(dst[4]));
          // quiet: the quiet bit (the top fraction bit) is set
          const U quiet = std::is_same_v<T, float> ? U(0x00400000u) : U(0x0008000000000000ull);
          EXPECT_NE(std::bit_cast<U>(dst[4]) & quiet, U(0));
        }
        // A NaN alone raises no event.
        T y;
        EXPECT_EQ(it::callAt<T>(k, sNaN, y, 0, len), 0);
        EXPECT_TRUE(std::isnan(y));
        // The out-of-domain element last: still 19; in place the same results.
        std::vector<T> in2(len, T(-0.3));
        in2[len - 1] = -3;
        vt::Guarded<T> a(in2), b(len);
        EXPECT_EQ(k(a.data(), b.data(), len), 19);
        EXPECT_EQ(k(a.data(), a.data(), len), 19);
        for (int i = 0; i < len; ++i) EXPECT_TRUE(vt::sameBits(a[i], b[i])) << i;
      }
    }
  }
}
TEST(AcosAsin32f, Arrays) { arrays<float>(); }
TEST(AcosAsin64f, Arrays) { arrays<double>(); }

// Denormals-are-zero: a subnormal behaves as a zero of its sign. Rounding toward -Inf: every
// step rounds down and acos(+1) comes out as -0.
template <class T>
void modes() {
  using U = typename it::Bits<T>::U;
  const T sub = std::numeric_limits<T>::denorm_min() * 5;
  const T pio2 = std::is_same_v<T, float> ? T(f32(kPio2Hi32)) : T(f64(kPio2Hi64));
  for (int cl = 0; cl < 3; ++cl) {
    vt::FpStateScope scope;
    T y;
    vt::setMxcsr(vt::kMxcsrDefault | 0x0040);  // DAZ
    EXPECT_EQ(it::callAt<T>(kern(static_cast<T*>(nullptr), kAsin, Cls(cl)), sub, y), 0);
    EXPECT_EQ(std::bit_cast<U>(y), U(0)) << cl;
    EXPECT_EQ(it::callAt<T>(kern(static_cast<T*>(nullptr), kAsin, Cls(cl)), -sub, y), 0);
    EXPECT_EQ(std::bit_cast<U>(y), std::bit_cast<U>(T(-0.0))) << cl;
    EXPECT_EQ(it::callAt<T>(kern(static_cast<T*>(nullptr), kAcos, Cls(cl)), -sub, y), 0);
    EXPECT_TRUE(vt::sameBits(y, pio2)) << cl;
    vt::setMxcsr(vt::kMxcsrDefault | 0x2000);  // toward -Inf
    EXPECT_EQ(it::callAt<T>(kern(static_cast<T*>(nullptr), kAcos, Cls(cl)), T(1), y), 0);
    EXPECT_EQ(std::bit_cast<U>(y), std::bit_cast<U>(T(-0.0))) << cl;
  }
}
TEST(AcosAsin32f, DazAndRoundingDown) { modes<float>(); }
TEST(AcosAsin64f, DazAndRoundingDown) { modes<double>(); }

// Random inputs over the domain, dense near +-1, +-1/2 and zero, and the tiny thresholds.
template <class T>
std::vector<T> accuracyInputs() {
  std::vector<T> xs;
  vt::Rng rng(std::is_same_v<T, float> ? 0x1234 : 0x5678);
  it::addLin<T>(xs, rng, T(-1), T(1), it::samples(40000));
  it::addBits<T>(xs, rng, std::numeric_limits<T>::denorm_min(), T(1), it::samples(10000));
  it::addRun<T>(xs, std::nextafter(T(1), T(0)), 2000);    // the last numbers below 1
  it::addRun<T>(xs, T(0.5), 1000);                        // the branch edge from below
  it::addRunUp<T>(xs, T(0.5), 1000);                      // and above
  it::addLin<T>(xs, rng, T(0.999), T(1), it::samples(4000));
  it::addLin<T>(xs, rng, T(-1), T(-0.999), it::samples(4000));
  it::addLin<T>(xs, rng, T(0.49), T(0.51), it::samples(4000));
  it::addLin<T>(xs, rng, T(-0.51), T(-0.49), it::samples(4000));
  for (double v : {1e-9, 2e-8, 1e-17, 1e-5, 0x1p-12, 0x1p-26})
    for (T s : {T(1), T(-1)}) {
      xs.push_back(s * T(v));
      it::addRun<T>(xs, T(v), 20);
    }
  return xs;
}

template <class T>
void accuracy(const double bound[3]) {
  const std::vector<T> xs = accuracyInputs<T>();
  for (Fam f : {kAcos, kAsin}) {
    const it::Reference ref(f == kAcos ? mpfr_acos : mpfr_asin, xs);
    for (int cl = 0; cl < 3; ++cl) {
      double directed;
      const char* name = nameOf(static_cast<T*>(nullptr), f, Cls(cl));
      const double nearest = it::sweep<T>(name, kern(static_cast<T*>(nullptr), f, Cls(cl)), xs, ref,
                                          bound[cl], directed);
      std::printf("%s: %.3f ulp to nearest, %.3f ulp in the directed modes\n", name, nearest,
                  directed);
    }
  }
}
TEST(AcosAsin32f, Accuracy) {
  const double b[3] = {8, 1, 8192};
  accuracy<float>(b);
}
TEST(AcosAsin64f, Accuracy) {
  const double b[3] = {8, 1, 134217728};
  accuracy<double>(b);
}

TEST(AcosAsin, SpecialRoutines) {
  float y32;
  double y64;
  for (auto* r : {vekvm::acosSpecial_32f, vekvm::asinSpecial_32f}) {
    for (float x : {INFINITY, -INFINITY, 1.5f, -1e30f}) {
      EXPECT_EQ(r(&x, &y32), 19);
      EXPECT_EQ(vt::bitsOf(y32), kDefaultNaN32);
    }
  }
  for (auto* r : {vekvm::acosSpecial_64f, vekvm::asinSpecial_64f}) {
    for (double x : {double(INFINITY), -double(INFINITY), 1.5, -1e300}) {
      EXPECT_EQ(r(&x, &y64), 19);
      EXPECT_EQ(vt::bitsOf(y64), kDefaultNaN64);
    }
  }
}

}  // namespace
