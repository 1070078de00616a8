// Real decimal logarithm: the tables' known rows, the special values of every class (zeros,
// negatives, subnormals with and without denormals-are-zero, infinities, NaN payloads), statuses
// across an array, exact powers of ten, the routines, and accuracy against MPFR in all four
// rounding modes.
#include "explog/log10.h"

#include "explog_testing.h"
#include "frame/built.h"

namespace {

using vt::f32;
using vt::f64;

const vt::ClassKernels<et::Kernel<float>> k32{VEKVM_BUILT_Log10_32f,
    {"veksLog10_32f_A21", "veksLog10_32f_A24", "veksLog10_32f_A11"},
    {vekvm::log10Kernel_32f_A21, vekvm::log10Kernel_32f_A24, vekvm::log10Kernel_32f_A11}};
const vt::ClassKernels<et::Kernel<double>> k64{VEKVM_BUILT_Log10_64f,
    {"veksLog10_64f_A50", "veksLog10_64f_A53", "veksLog10_64f_A26"},
    {vekvm::log10Kernel_64f_A50, vekvm::log10Kernel_64f_A53, vekvm::log10Kernel_64f_A26}};
enum { A21, A24, A11 };
enum { A50, A53, A26 };
const char* const* kNames32 = k32.names;
const char* const* kNames64 = k64.names;
const double kBounds32[3] = {8, 1, 8192};
const double kBounds64[3] = {8, 1, 134217728.0};

TEST(Log10Tables, KnownRows) {
  using vt::bitsOf;
  const auto& c = vekvm::log10IntervalTable16_32f_A21;
  EXPECT_EQ(bitsOf(c.p3[0]), 0xbdc9ae9bu);
  EXPECT_EQ(bitsOf(c.p0[0]), 0x3ede5bd8u);
  EXPECT_EQ(bitsOf(c.p2[8]), 0x3dac6e8eu);
  EXPECT_EQ(bitsOf(c.p1[15]), 0xbe5e5c08u);
  const auto& q = vekvm::log10IntervalTable16_32f_A11;
  EXPECT_EQ(bitsOf(q.q2[0]), 0x3e0a693eu);
  EXPECT_EQ(bitsOf(q.q1[8]), 0xbe3e00a2u);
  EXPECT_EQ(bitsOf(q.q0[15]), 0x3ede5bdcu);
  const uint32_t half[4][3] = {{0, 0x3e9a2000, 0x369a84fc}, {1, 0x3e934800, 0x36f66150},
                               {16, 0x3dffe000, 0xb47510e2}, {31, 0x3be00000, 0x366a02b9}};
  for (auto& r : half) {
    EXPECT_EQ(bitsOf(vekvm::log10RcpHalfTable32_32f.hi[r[0]]), r[1]) << r[0];
    EXPECT_EQ(bitsOf(vekvm::log10RcpHalfTable32_32f.lo[r[0]]), r[2]) << r[0];
  }
  const uint64_t t16[5][2] = {{0, 0}, {1, 0xbf9af5f92b00e610}, {7, 0xbfc42c7e7fe3fc02},
                              {8, 0x3fbffbfc2bbc7803}, {15, 0x3f8c3d0837784c41}};
  for (auto& r : t16) EXPECT_EQ(bitsOf(vekvm::log10RcpTable16_64f[r[0]]), r[1]) << r[0];
  const uint64_t hl[4][3] = {{0, 0, 0}, {1, 0xbf9af5f92b000000, 0xbd4cc1f4dbc14db5},
                             {8, 0x3fbffbfc2bbc0000, 0x3d5e00dd60df12c3},
                             {15, 0x3f8c3d0837780000, 0x3d2310272fe17537}};
  for (auto& r : hl) {
    EXPECT_EQ(bitsOf(vekvm::log10RcpTable16HiLo_64f.hi[r[0]]), r[1]) << r[0];
    EXPECT_EQ(bitsOf(vekvm::log10RcpTable16HiLo_64f.lo[r[0]]), r[2]) << r[0];
  }
}

constexpr uint32_t kNegInf32 = 0xff800000, kNan32 = 0xffc00000;
constexpr uint64_t kNegInf64 = 0xfff0000000000000, kNan64 = 0xfff8000000000000;

template <class U>
struct Case {
  U x, y;
  int status;
};

// Each case alone, inside a block and in the tail.
template <class T, class U>
void run(et::Kernel<T>* k, const char* name, const Case<U>& c) {
  for (auto [pos, len] : {std::pair{0, 1}, std::pair{5, 40}, std::pair{35, 40}}) {
    T y;
    const T x = std::bit_cast<T>(c.x);
    const int st = et::callAt<T>(k, x, y, pos, len);
    EXPECT_EQ(st, c.status) << name << " x=" << vt::hexOf(x) << " pos " << pos;
    EXPECT_EQ(std::bit_cast<U>(y), c.y) << name << " x=" << vt::hexOf(x) << " pos " << pos << " -> " << vt::hexOf(y);
  }
}

// Every class, A11 included, sends +0 and +Inf to the routine.
TEST(Log10_32f, SpecialValues) {
  const std::vector<Case<uint32_t>> cases = {
      {0x3f800000, 0x00000000, 0},  // log10 1 = +0
      {0x00000000, kNegInf32, 18},  // +0: pole
      {0x80000000, kNegInf32, 18},  // -0: pole
      {0xbf800000, kNan32, 19},     // -1
      {kNegInf32, kNan32, 19},
      {0xff7fffff, kNan32, 19},     // -FLT_MAX
      {0x80000001, kNan32, 19},     // negative subnormal
      {0x7f800000, 0x7f800000, 0},  // +Inf
      {0x7fa00001, 0x7fe00001, 0},  // signalling NaN: quiet, payload kept
      {0xffc12345, 0xffc12345, 0},
  };
  for (int s : {A21, A24, A11})
    for (const auto& c : cases) run<float, uint32_t>(k32(s), kNames32[s], c);
}

TEST(Log10_64f, SpecialValues) {
  const std::vector<Case<uint64_t>> cases = {
      {0x3ff0000000000000, 0, 0},
      {0x0000000000000000, kNegInf64, 18},
      {0x8000000000000000, kNegInf64, 18},
      {0xbff0000000000000, kNan64, 19},
      {kNegInf64, kNan64, 19},
      {0xffefffffffffffff, kNan64, 19},
      {0x8000000000000001, kNan64, 19},
      {0x7ff0000000000000, 0x7ff0000000000000, 0},
      {0x7ff0000000000001, 0x7ff8000000000001, 0},
      {0xfff8000000012345, 0xfff8000000012345, 0},
  };
  for (int s : {A50, A53, A26})
    for (const auto& c : cases) run<double, uint64_t>(k64(s), kNames64[s], c);
}

// The smallest subnormal and 10 on the vector path (status 0, within the class's accuracy);
// under denormals-are-zero every subnormal, either sign, is a zero: -Inf with status 18.
template <class T>
void subnormalsAndTen(et::Kernel<T>* k, const char* name, double bound, T tiny) {
  mpfr_t mx, my;
  mpfr_init2(mx, 64);
  mpfr_init2(my, 160);
  for (T x : {tiny, T(10)}) {
    T y;
    EXPECT_EQ(et::callAt<T>(k, x, y, 3, 40), 0) << name << " " << x;
    et::mpfrSet(mx, x);
    mpfr_log10(my, mx, MPFR_RNDN);
    EXPECT_LE(vt::ulpError(y, my), bound) << name << " " << x << " -> " << y;
  }
  mpfr_clear(mx);
  mpfr_clear(my);
  vt::FpStateScope scope;
  vt::setMxcsr(vt::kMxcsrDefault | 0x0040);  // DAZ
  for (T x : {tiny, -tiny}) {
    for (auto [pos, len] : {std::pair{0, 1}, std::pair{5, 40}, std::pair{35, 40}}) {
      T y;
      EXPECT_EQ(et::callAt<T>(k, x, y, pos, len), 18) << name << " DAZ " << x << " pos " << pos;
      EXPECT_TRUE(vt::sameBits(y, -std::numeric_limits<T>::infinity())) << name << " DAZ " << x;
    }
  }
}

TEST(Log10, SubnormalsAndTen) {
  for (int s : {A21, A24, A11}) subnormalsAndTen<float>(k32(s), kNames32[s], kBounds32[s], f32(1));
  for (int s : {A50, A53, A26}) subnormalsAndTen<double>(k64(s), kNames64[s], kBounds64[s], f64(1));
}

// The powers of ten that are floats (10^0 .. 10^10) and doubles (10^0 .. 10^22): within the
// class's accuracy of k; how many come out exactly is printed.
TEST(Log10, PowersOfTen) {
  for (int s : {A21, A24, A11}) {
    std::vector<float> x, y(11);
    for (int k = 0; k <= 10; ++k) x.push_back(float(std::pow(10.0, k)));
    EXPECT_EQ(k32(s)(x.data(), y.data(), 11), 0);
    int exact = 0;
    for (int k = 0; k <= 10; ++k) {
      exact += y[k] == float(k);
      EXPECT_LE(et::ordinalDistance(y[k], float(k)), kBounds32[s]) << kNames32[s] << " 1e" << k;
    }
    std::printf("  %s: %d of 11 powers of ten exact\n", kNames32[s], exact);
  }
  for (int s : {A50, A53, A26}) {
    std::vector<double> x, y(23);
    for (int k = 0; k <= 22; ++k) x.push_back(std::stod("1e" + std::to_string(k)));
    EXPECT_EQ(k64(s)(x.data(), y.data(), 23), 0);
    int exact = 0;
    for (int k = 0; k <= 22; ++k) {
      exact += y[k] == double(k);
      EXPECT_LE(et::ordinalDistance(y[k], double(k)), kBounds64[s]) << kNames64[s] << " 1e" << k;
    }
    std::printf("  %s: %d of 23 powers of ten exact\n", kNames64[s], exact);
  }
}

// log10 1 is a zero in every mode: +0 in round-to-nearest (above); rounding down, the exact
// cancellations of the reduction give -0, as they do in the natural logarithm.
TEST(Log10, OneInEveryMode) {
  for (const auto& mode : vt::kRoundingModes) {
    for (int s : {A21, A24, A11}) {
      float x = 1.0f, y = NAN;
      {
        vt::FpStateScope scope;
        vt::setMxcsr(vt::kMxcsrDefault | mode.rc);
        EXPECT_EQ(k32(s)(&x, &y, 1), 0);
      }
      EXPECT_EQ(y, 0.0f) << kNames32[s] << " " << mode.name;
    }
    for (int s : {A50, A53, A26}) {
      double x = 1.0, y = NAN;
      {
        vt::FpStateScope scope;
        vt::setMxcsr(vt::kMxcsrDefault | mode.rc);
        EXPECT_EQ(k64(s)(&x, &y, 1), 0);
      }
      EXPECT_EQ(y, 0.0) << kNames64[s] << " " << mode.name;
    }
  }
}

// The last event in index order wins; a block of 32 with one negative element keeps the vector
// results of the other 31.
TEST(Log10, StatusOrderAndBlocks) {
  auto check = [](auto* k, const char* name, auto one) {
    using T = decltype(one);
    std::vector<T> a(33, T(3)), y(33);
    a[32] = T(0);
    EXPECT_EQ(k(a.data(), y.data(), 33), 18) << name;
    a[0] = T(-1);
    EXPECT_EQ(k(a.data(), y.data(), 33), 18) << name;
    a[0] = T(0);
    a[32] = T(-1);
    EXPECT_EQ(k(a.data(), y.data(), 33), 19) << name;
    a[32] = T(NAN);
    EXPECT_EQ(k(a.data(), y.data(), 33), 18) << name;
    vt::Rng rng(11);
    std::vector<T> clean(32), mixed, yc(32), ym(32);
    for (auto& v : clean) v = T(std::exp(rng.uniform(-80, 80)));
    mixed = clean;
    mixed[13] = T(-2);
    EXPECT_EQ(k(clean.data(), yc.data(), 32), 0) << name;
    EXPECT_EQ(k(mixed.data(), ym.data(), 32), 19) << name;
    EXPECT_TRUE(std::isnan(ym[13]) && std::signbit(ym[13])) << name;
    for (int i = 0; i < 32; ++i) {
      if (i == 13) continue;
      EXPECT_TRUE(vt::sameBits(yc[i], ym[i])) << name << " at " << i;
    }
  };
  for (int s : {A21, A24, A11}) check(k32(s), kNames32[s], 1.0f);
  for (int s : {A50, A53, A26}) check(k64(s), kNames64[s], 1.0);
}

// The routines on their own: the steps of the table, the 2^40 / 2^60 scaling that leaves zeros
// (and, under denormals-are-zero, subnormals) as zeros, and a sound log10 for the positive
// finite numbers that no kernel sends them.
TEST(Log10Routines, Paths) {
  struct R32 {
    uint32_t x, y;
    int status;
  };
  for (const R32& r : {R32{0, kNegInf32, 18}, R32{0x80000000, kNegInf32, 18}, R32{0xbf800000, kNan32, 19},
                       R32{0x80000001, kNan32, 19}, R32{kNegInf32, kNan32, 19},
                       R32{0x7f800000, 0x7f800000, 0}, R32{0x7fa00001, 0x7fe00001, 0}}) {
    const float x = f32(r.x);
    float y;
    EXPECT_EQ(vekvm::log10Special_32f(&x, &y), r.status) << vt::hexOf(x);
    EXPECT_EQ(vt::bitsOf(y), r.y) << vt::hexOf(x);
  }
  struct R64 {
    uint64_t x, y;
    int status;
  };
  for (const R64& r : {R64{0, kNegInf64, 18}, R64{0x8000000000000000, kNegInf64, 18},
                       R64{0xbff0000000000000, kNan64, 19}, R64{0x8000000000000001, kNan64, 19},
                       R64{kNegInf64, kNan64, 19}, R64{0x7ff0000000000000, 0x7ff0000000000000, 0},
                       R64{0x7ff0000000000001, 0x7ff8000000000001, 0}}) {
    const double x = f64(r.x);
    double y;
    EXPECT_EQ(vekvm::log10Special_64f(&x, &y), r.status) << vt::hexOf(x);
    EXPECT_EQ(vt::bitsOf(y), r.y) << vt::hexOf(x);
  }
  mpfr_t mx, my;
  mpfr_init2(mx, 64);
  mpfr_init2(my, 160);
  for (double x : {f64(1), f64(0x000fffffffffffff), 0.5, 1.0, 10.0, 1.0000001, 3e-300, 1e308}) {
    double y;
    EXPECT_EQ(vekvm::log10Special_64f(&x, &y), 0) << x;
    mpfr_set_d(mx, x, MPFR_RNDN);
    mpfr_log10(my, mx, MPFR_RNDN);
    EXPECT_LE(vt::ulpError(y, my), 2.0) << x;
    const float xf = x < 1e-38 ? f32(1) : float(x);
    float yf;
    EXPECT_EQ(vekvm::log10Special_32f(&xf, &yf), xf == 0 ? 18 : 0) << xf;
    mpfr_set_flt(mx, xf, MPFR_RNDN);
    mpfr_log10(my, mx, MPFR_RNDN);
    EXPECT_LE(vt::ulpError(yf, my), 1.0) << xf;
  }
  mpfr_clear(mx);
  mpfr_clear(my);
  vt::FpStateScope scope;
  vt::setMxcsr(vt::kMxcsrDefault | 0x0040);  // DAZ: the scaling turns a subnormal into a zero
  const float xf = f32(1);
  const double xd = f64(1);
  float yf;
  double yd;
  EXPECT_EQ(vekvm::log10Special_32f(&xf, &yf), 18);
  EXPECT_EQ(vekvm::log10Special_64f(&xd, &yd), 18);
  EXPECT_EQ(vt::bitsOf(yf), kNegInf32);
  EXPECT_EQ(vt::bitsOf(yd), kNegInf64);
}

// ---- accuracy -----------------------------------------------------------------------------------
std::vector<float> inputs32(int n) {
  vt::Rng rng(0x10f);
  std::vector<float> xs;
  for (int i = 0; i < n; ++i) xs.push_back(f32(uint32_t(rng.next() % 0x7f800000u)));  // all positives
  for (int i = 0; i < n / 2; ++i) xs.push_back(float(1.0 + rng.uniform(-0.1, 0.1)));
  for (int d = -3000; d <= 3000; ++d) xs.push_back(f32(0x3f800000u + d));  // dense around 1
  // The smallest and largest normals, the ends of the interval range, the smallest subnormals,
  // and the mantissas where the rounded reciprocal steps (m near 0.5 and near 1).
  for (uint32_t c : {0x00800000u - 1000, 0x7f7fffffu - 2000, 0x3f400000u - 1000, 0x3fc00000u - 1000,
                     0x00000001u, 0x3f000000u - 1000, 0x3f7ff000u})
    for (int d = 0; d <= 2000; ++d) xs.push_back(f32(c + d));
  return xs;
}

std::vector<double> inputs64(int n) {
  vt::Rng rng(0x20f);
  std::vector<double> xs;
  for (int i = 0; i < n; ++i) xs.push_back(f64(rng.next() % 0x7ff0000000000000ull));
  for (int i = 0; i < n / 2; ++i) xs.push_back(1.0 + rng.uniform(-0.1, 0.1));
  for (int d = -2000; d <= 2000; ++d) xs.push_back(f64(0x3ff0000000000000ull + d));
  for (uint64_t c : {0x0010000000000000ull - 500, 0x7fefffffffffffffull - 1000, 0x3fe8000000000000ull - 500,
                     0x3ff8000000000000ull - 500, 0x1ull, 0x3fefff0000000000ull, 0x3ffff00000000000ull})
    for (int d = 0; d <= 1000; ++d) xs.push_back(f64(c + d));
  return xs;
}

TEST(Log10Accuracy, Float) {
  const auto xs = inputs32(et::samples(40000));
  for (int s : {A21, A24, A11}) {
    double worst = 0, directed = 0;
    et::checkAccuracy<float>({kNames32[s], k32(s), kBounds32[s]}, mpfr_log10, xs, worst, directed);
    std::printf("%s: max %.3f ulp (nearest), %.3f ulp (directed modes)\n", kNames32[s], worst, directed);
  }
}

TEST(Log10Accuracy, Double) {
  const auto xs = inputs64(et::samples(30000));
  for (int s : {A50, A53, A26}) {
    double worst = 0, directed = 0;
    et::checkAccuracy<double>({kNames64[s], k64(s), kBounds64[s]}, mpfr_log10, xs, worst, directed);
    std::printf("%s: max %.3f ulp (nearest), %.3f ulp (directed modes)\n", kNames64[s], worst, directed);
  }
}

}  // namespace
