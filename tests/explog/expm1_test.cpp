// Expm1: the table's known rows, the thresholds on both sides of every special test, zeros,
// subnormals, infinities and NaN payloads in every caller mode, statuses across an array, the
// routines, and accuracy against MPFR in all four rounding modes.
#include "explog/expm1.h"

#include "explog_testing.h"
#include "frame/built.h"

namespace {

using vt::f32;
using vt::f64;

const vt::ClassKernels<et::Kernel<float>> k32{VEKVM_BUILT_Expm1_32f,
    {"veksExpm1_32f_A21", "veksExpm1_32f_A24", "veksExpm1_32f_A11"},
    {vekvm::expm1Kernel_32f_A21, vekvm::expm1Kernel_32f_A24, vekvm::expm1Kernel_32f_A11}};
const vt::ClassKernels<et::Kernel<double>> k64{VEKVM_BUILT_Expm1_64f,
    {"veksExpm1_64f_A50", "veksExpm1_64f_A53", "veksExpm1_64f_A26"},
    {vekvm::expm1Kernel_64f_A50, vekvm::expm1Kernel_64f_A53, vekvm::expm1Kernel_64f_A26}};
enum { A21, A24, A11 };
enum { A50, A53, A26 };
const char* kNames32[3] = {"A21", "A24", "A11"};
const char* kNames64[3] = {"A50", "A53", "A26"};
const double kBounds32[3] = {8, 1, 8192};
const double kBounds64[3] = {8, 1, 134217728.0};

TEST(Expm1Tables, KnownRows) {
  const auto& t = vekvm::exp2Table16_32f;
  const uint32_t rows[4][3] = {{0, 0x3f800000, 0}, {1, 0x3f85aac3, 0x3346cb6a},
                               {8, 0x3fb504f3, 0x329302ae}, {15, 0x3ff5257d, 0x31b0a147}};
  for (auto& r : rows) {
    EXPECT_EQ(vt::bitsOf(t.hi[r[0]]), r[1]) << r[0];
    EXPECT_EQ(vt::bitsOf(t.lo[r[0]]), r[2]) << r[0];
  }
}

using et::Case;
using et::Want;

constexpr uint32_t kMinus1_32 = 0xbf800000, kInf32 = 0x7f800000;
constexpr uint64_t kMinus1_64 = 0xbff0000000000000, kInf64 = 0x7ff0000000000000;

TEST(Expm1_32f, EdgeCases) {
  using C = Case<uint32_t>;
  const std::vector<C> cases = {
      {0x00000000, Want::kBits, 0x00000000, 0},   // +0
      {0x80000000, Want::kBits, 0x80000000, 0},   // -0
      {0x00000001, Want::kBits, 0x00000001, 0},   // subnormals give themselves
      {0x807fffff, Want::kBits, 0x807fffff, 0},
      {0x30800000, Want::kBits, 0x30800000, 0},   // 2^-30: e^x - 1 rounds to x
      {0xff800000, Want::kBits, kMinus1_32, 0},   // -Inf -> -1
      {0xc47a0000, Want::kBits, kMinus1_32, 0},   // -1000 -> -1, on the vector path
      {0xff7fffff, Want::kBits, kMinus1_32, 0},   // -FLT_MAX
      {0xc2b17218, Want::kBits, kMinus1_32, 0},   // beyond the A24 clamp of the scale
      {0x7f800000, Want::kBits, kInf32, 0},       // +Inf
      {0x7fa12345, Want::kBits, 0x7fe12345, 0},   // signalling NaN comes back quiet, payload kept
      {0xffc54321, Want::kBits, 0xffc54321, 0},   // negative quiet NaN unchanged
      {0x42ad496a, Want::kAccurate, 0, 0},        // last float on the vector path
      {0x42ad496b, Want::kAccurate, 0, 0},        // 86.64339447021484: first special lane
      {0x42b17217, Want::kAccurate, 0, 0},        // 88.72283172607422: finite, near FLT_MAX
      {0x42b17218, Want::kBits, kInf32, 12},      // first overflow
      {0x7f7fffff, Want::kBits, kInf32, 12},
      {0xc2aeac50, Want::kAccurate, 0, 0},        // where e^x is subnormal: no underflow status
      {0xbf317218, Want::kAccurate, 0, 0},        // -ln2
      {0x3c3b0000, Want::kAccurate, 0, 0},        // about ln2/64, where the grid index moves
  };
  for (int s : {A21, A24, A11})
    et::runCases<float, uint32_t>(k32(s), kNames32[s], cases, kBounds32[s], mpfr_expm1);
}

TEST(Expm1_64f, EdgeCases) {
  using C = Case<uint64_t>;
  const std::vector<C> cases = {
      {0x0000000000000000, Want::kBits, 0x0000000000000000, 0},
      {0x8000000000000000, Want::kBits, 0x8000000000000000, 0},
      {0x0000000000000001, Want::kBits, 0x0000000000000001, 0},
      {0x800fffffffffffff, Want::kBits, 0x800fffffffffffff, 0},
      {0x3c30000000000000, Want::kBits, 0x3c30000000000000, 0},  // 2^-60
      {0xfff0000000000000, Want::kBits, kMinus1_64, 0},
      {0xc08f400000000000, Want::kBits, kMinus1_64, 0},          // -1000
      {0xffefffffffffffff, Want::kBits, kMinus1_64, 0},
      {0x7ff0000000000000, Want::kBits, kInf64, 0},
      {0x7ff4000000000123, Want::kBits, 0x7ffc000000000123, 0},
      {0xfff8000000054321, Want::kBits, 0xfff8000000054321, 0},
      {0x40861da04cbafe43, Want::kAccurate, 0, 0},  // last double on the vector path
      {0x40861da04cbafe44, Want::kAccurate, 0, 0},  // 707.7032713517042: to the routine
      {0x40862e42fefa39ef, Want::kAccurate, 0, 0},  // 709.782712893384: finite
      {0x40862e42fefa39f0, Want::kBits, kInf64, 12},
      {0x7fefffffffffffff, Want::kBits, kInf64, 12},
      {0xc086232bdd7abcd3, Want::kAccurate, 0, 0},  // e^x subnormal: no underflow status
      {0xbfe62e42fefa39ef, Want::kAccurate, 0, 0},  // -ln2
  };
  for (int s : {A50, A53, A26})
    et::runCases<double, uint64_t>(k64(s), kNames64[s], cases, kBounds64[s], mpfr_expm1);
}

// Zeros, infinities and NaN payloads in every class and every caller mode.
TEST(Expm1, ExactValuesInEveryMode) {
  const uint32_t in32[] = {0x00000000, 0x80000000, 0x7f800000, 0xff800000,
                           0x7fa12345, 0xffc54321};
  const uint32_t out32[] = {0x00000000, 0x80000000, 0x7f800000, kMinus1_32,
                            0x7fe12345, 0xffc54321};
  const uint64_t in64[] = {0, 0x8000000000000000, 0x7ff0000000000000,
                           0xfff0000000000000, 0x7ff4000000000123, 0xfff8000000054321};
  const uint64_t out64[] = {0, 0x8000000000000000, 0x7ff0000000000000,
                            kMinus1_64, 0x7ffc000000000123, 0xfff8000000054321};
  for (const auto& mode : vt::kRoundingModes) {
    vt::FpStateScope scope;
    vt::setMxcsr(vt::kMxcsrDefault | mode.rc);
    for (int s = 0; s < 3; ++s) {
      for (int i = 0; i < 6; ++i) {
        float y;
        EXPECT_EQ(et::callAt<float>(k32(s), vt::f32(in32[i]), y, 35, 40), 0);
        EXPECT_EQ(vt::bitsOf(y), out32[i]) << mode.name << " " << kNames32[s] << " " << i;
        double z;
        EXPECT_EQ(et::callAt<double>(k64(s), vt::f64(in64[i]), z, 5, 40), 0);
        EXPECT_EQ(vt::bitsOf(z), out64[i]) << mode.name << " " << kNames64[s] << " " << i;
      }
    }
  }
}

// Tiny arguments and large negative ones in every caller mode: the reduction picks the grid
// point nearest to x in every mode (a directed choice would cancel (U - 1) against U (e^r - 1)
// to a tiny result with an absolute error of an ulp of ln2/N), and no result falls below -1.
TEST(Expm1, DirectedModes) {
  const float tiny32[] = {0x1p-20f, -0x1p-20f, 3e-9f, -3e-9f, 0x1p-126f, -0x1p-100f};
  const double tiny64[] = {0x1p-40, -0x1p-40, 3e-18, -3e-18, 0x1p-1022, -0x1p-900};
  mpfr_t mx, my;
  mpfr_init2(mx, 64);
  mpfr_init2(my, 160);
  for (const auto& mode : vt::kRoundingModes) {
    vt::FpStateScope scope;
    vt::setMxcsr(vt::kMxcsrDefault | mode.rc);
    for (int s = 0; s < 3; ++s) {
      for (int i = 0; i < 6; ++i) {
        float y;
        et::callAt<float>(k32(s), tiny32[i], y, 3, 40);
        mpfr_set_flt(mx, tiny32[i], MPFR_RNDN);
        mpfr_expm1(my, mx, MPFR_RNDN);
        EXPECT_LE(vt::ulpError(y, my), kBounds32[s] + 1) << mode.name << " " << kNames32[s] << " " << tiny32[i];
        double z;
        et::callAt<double>(k64(s), tiny64[i], z, 3, 40);
        mpfr_set_d(mx, tiny64[i], MPFR_RNDN);
        mpfr_expm1(my, mx, MPFR_RNDN);
        EXPECT_LE(vt::ulpError(z, my), kBounds64[s] + 1) << mode.name << " " << kNames64[s] << " " << tiny64[i];
      }
      std::vector<float> a(64), y(64);
      std::vector<double> d(64), z(64);
      for (int i = 0; i < 64; ++i) {
        a[i] = -10.0f - 2.0f * float(i) - 0.37f * float(i % 5);
        d[i] = -30.0 - 12.0 * i - 0.37 * (i % 5);
      }
      k32(s)(a.data(), y.data(), 64);
      k64(s)(d.data(), z.data(), 64);
      for (int i = 0; i < 64; ++i) {
        EXPECT_GE(y[i], -1.0f) << mode.name << " " << kNames32[s] << " " << a[i];
        EXPECT_GE(z[i], -1.0) << mode.name << " " << kNames64[s] << " " << d[i];
      }
    }
  }
  mpfr_clear(mx);
  mpfr_clear(my);
}

// The only event is overflow, the last one in index order wins, and nothing reports underflow.
TEST(Expm1, StatusOrder) {
  for (int s : {A21, A24, A11}) {
    std::vector<float> a(70, 0.5f), y(70);
    a[3] = 100.0f;
    a[40] = -200.0f;
    a[50] = -1e-40f;
    a[66] = NAN;
    EXPECT_EQ(k32(s)(a.data(), y.data(), 70), 12) << kNames32[s];
    EXPECT_EQ(y[3], INFINITY);
    EXPECT_EQ(y[40], -1.0f);
    a[3] = 0.5f;
    EXPECT_EQ(k32(s)(a.data(), y.data(), 70), 0) << kNames32[s];
    a[68] = 89.0f;  // tail
    EXPECT_EQ(k32(s)(a.data(), y.data(), 70), 12) << kNames32[s];
  }
  for (int s : {A50, A53, A26}) {
    std::vector<double> d(70, 0.5), z(70);
    d[10] = 720.0;
    d[33] = -800.0;
    d[65] = NAN;
    EXPECT_EQ(k64(s)(d.data(), z.data(), 70), 12) << kNames64[s];
    d[10] = 0.5;
    EXPECT_EQ(k64(s)(d.data(), z.data(), 70), 0) << kNames64[s];
  }
}

TEST(Expm1, InPlace) {
  std::vector<double> a = {0.0, 1.0, 800.0, -2.0, 1e-300};
  std::vector<double> want(a.size());
  k64(A53)(a.data(), want.data(), int(a.size()));
  EXPECT_EQ(k64(A53)(a.data(), a.data(), int(a.size())), 12);
  for (size_t i = 0; i < a.size(); ++i) EXPECT_TRUE(vt::sameBits(a[i], want[i])) << i;
}

// The routines: -1 below zero, e^x with the overflow status at the top.
TEST(Expm1Routines, Paths) {
  float y;
  const float m = -3.0f, big = 88.0f, over = 89.0f;
  EXPECT_EQ(vekvm::expm1Special_32f(&m, &y), 0);
  EXPECT_EQ(y, -1.0f);
  EXPECT_EQ(vekvm::expm1Special_32f(&big, &y), 0);
  EXPECT_EQ(y, std::exp(88.0f));
  EXPECT_EQ(vekvm::expm1Special_32f(&over, &y), 12);
  EXPECT_EQ(y, INFINITY);
  double z;
  const double md = -3.0, bigd = 709.0, overd = 710.0;
  EXPECT_EQ(vekvm::expm1Special_64f(&md, &z), 0);
  EXPECT_EQ(z, -1.0);
  EXPECT_EQ(vekvm::expm1Special_64f(&bigd, &z), 0);
  EXPECT_LE(std::fabs(z / std::exp(709.0) - 1), 0x1p-52);
  EXPECT_EQ(vekvm::expm1Special_64f(&overd, &z), 12);
  EXPECT_EQ(z, INFINITY);
}

// ---- accuracy -----------------------------------------------------------------------------------
std::vector<float> inputs32(int n) {
  vt::Rng rng(0xe1f);
  std::vector<float> xs;
  for (int i = 0; i < n; ++i) xs.push_back(float(rng.uniform(-104, 88.72)));  // the whole range
  for (int i = 0; i < n / 2; ++i)  // every binade near zero, both signs
    xs.push_back(float(rng.uniform(-1, 1) * std::ldexp(1.0, -int(rng.next() % 130))));
  for (int i = 0; i < n / 4; ++i) xs.push_back(float(rng.uniform(-2, 2)));
  // Dense around the special threshold, the overflow bound, 0, +-ln2/64 and -64 ln2.
  for (uint32_t c : {0x42ad496bu, 0x42b17217u, 0x3c3b0000u, 0xbc3b0000u, 0xc2317218u})
    for (int d = -2000; d <= 2000; ++d) xs.push_back(f32(c + d));
  for (int d = 0; d <= 3000; ++d) {
    xs.push_back(f32(0x3a000000u + 1000 * d));  // 2^-11 upwards
    xs.push_back(f32(0xba000000u + 1000 * d));
  }
  std::vector<float> kept;
  for (float x : xs)
    if (x <= 88.72283172607422f) kept.push_back(x);
  return kept;
}

std::vector<double> inputs64(int n) {
  vt::Rng rng(0xe64);
  std::vector<double> xs;
  for (int i = 0; i < n; ++i) xs.push_back(rng.uniform(-746, 709.78));
  for (int i = 0; i < n / 2; ++i)
    xs.push_back(rng.uniform(-1, 1) * std::ldexp(1.0, -int(rng.next() % 1000)));
  for (int i = 0; i < n / 4; ++i) xs.push_back(rng.uniform(-2, 2));
  for (uint64_t c : {0x40861da04cbafe44ull, 0x40862e42fefa39efull, 0x3f862e42fefa39efull,
                     0xbf862e42fefa39efull, 0xc0562e42fefa39efull})
    for (int d = -1000; d <= 1000; ++d) xs.push_back(f64(c + d));
  for (int k = -3200; k <= 3200; k += 3) xs.push_back(k * 0.04332169878499658 / 4);  // near grid points
  std::vector<double> kept;
  for (double x : xs)
    if (x <= 709.782712893384) kept.push_back(x);
  return kept;
}

TEST(Expm1Accuracy, Float) {
  const auto xs = inputs32(et::samples(60000));
  const char* names[3] = {"veksExpm1_32f_A21", "veksExpm1_32f_A24", "veksExpm1_32f_A11"};
  for (int s : {A21, A24, A11}) {
    double worst = 0, directed = 0;
    et::checkAccuracy<float>({names[s], k32(s), kBounds32[s]}, mpfr_expm1, xs, worst, directed);
    std::printf("%s: max %.3f ulp (nearest), %.3f ulp (directed modes)\n", names[s], worst, directed);
  }
}

TEST(Expm1Accuracy, Double) {
  const auto xs = inputs64(et::samples(40000));
  const char* names[3] = {"veksExpm1_64f_A50", "veksExpm1_64f_A53", "veksExpm1_64f_A26"};
  for (int s : {A50, A53, A26}) {
    double worst = 0, directed = 0;
    et::checkAccuracy<double>({names[s], k64(s), kBounds64[s]}, mpfr_expm1, xs, worst, directed);
    std::printf("%s: max %.3f ulp (nearest), %.3f ulp (directed modes)\n", names[s], worst, directed);
  }
}

}  // namespace
