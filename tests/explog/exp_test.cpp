// Real exponential: the tables' known rows, the thresholds on both sides of every special
// test, statuses and their order across an array, NaN payloads, and accuracy against MPFR in
// all four rounding modes.
#include "explog/exp.h"

#include "explog_testing.h"
#include "frame/built.h"

namespace {

using vt::f32;
using vt::f64;

// The names and the internal kernels run parallel, so one index picks both. The float order is
// A21, A24, A11 and the double order below is A50, A53, A26; every loop in these tests reaches a
// kernel through that index.
const vt::ClassKernels<et::Kernel<float>> k32{VEKVM_BUILT_Exp_32f,
    {"veksExp_32f_A21", "veksExp_32f_A24", "veksExp_32f_A11"},
    {vekvm::expKernel_32f_A21, vekvm::expKernel_32f_A24, vekvm::expKernel_32f_A11}};
const vt::ClassKernels<et::Kernel<double>> k64{VEKVM_BUILT_Exp_64f,
    {"veksExp_64f_A50", "veksExp_64f_A53", "veksExp_64f_A26"},
    {vekvm::expKernel_64f_A50, vekvm::expKernel_64f_A53, vekvm::expKernel_64f_A26}};
// Both enums count from 0 and must follow the initialiser order above. They also index the local
// names and bounds arrays, so a reordered entry would measure one class against another's bound.
enum { A21, A24, A11 };
enum { A50, A53, A26 };

TEST(ExpTables, KnownRows) {
  using vt::bitsOf;
  // Row i stands for 2^(i/32), with hi the rounded value and lo a small correction. Row 16, for
  // example, is the square root of 2, whose nearest float is 0x3fb504f3. Comparing bits rather
  // than values also pins the sign of the zero in row 0.
  const auto& t = vekvm::exp2Table32_32f;
  const uint32_t r32[4][3] = {{0, 0x3f800000, 0}, {1, 0x3f82cd87, 0xb34a3a0a},
                              {16, 0x3fb504f3, 0x329302ae}, {31, 0x3ffa83b3, 0xb2156afc}};
  for (auto& r : r32) {
    EXPECT_EQ(bitsOf(t.hi[r[0]]), r[1]) << r[0];
    EXPECT_EQ(bitsOf(t.lo[r[0]]), r[2]) << r[0];
  }
  const auto& d = vekvm::exp2Table16_64f;
  const uint64_t r16[4][3] = {{0, 0x3ff0000000000000, 0},
                              {1, 0x3ff0b5586cf9890f, 0x3c979aa65d837b6d},
                              {8, 0x3ff6a09e667f3bcd, 0xbc93b3efbf5e2228},
                              {15, 0x3ffea4afa2a490da, 0xbc8ff7128fd391f0}};
  for (auto& r : r16) {
    EXPECT_EQ(bitsOf(d.hi[r[0]]), r[1]) << r[0];
    EXPECT_EQ(bitsOf(d.lo[r[0]]), r[2]) << r[0];
  }
  // Here the pairs are interleaved in one array, hi at 2i and lo at 2i+1. Row 32 of 64 and row 8
  // of the 16-row table above are both 2^(1/2), hence the identical bits in the two lists.
  const uint64_t r64[4][3] = {{0, 0x3ff0000000000000, 0},
                              {1, 0x3ff02c9a3e778061, 0xbc7160139cd8dc5d},
                              {32, 0x3ff6a09e667f3bcd, 0xbc93b3efbf5e2228},
                              {63, 0x3fffa7c1819e90d8, 0x3c77893b4d91cd9d}};
  for (auto& r : r64) {
    EXPECT_EQ(bitsOf(vekvm::expRelTable64[2 * r[0]]), r[1]) << r[0];
    EXPECT_EQ(bitsOf(vekvm::expRelTable64[2 * r[0] + 1]), r[2]) << r[0];
  }
}

// What a case expects of the result.
enum class Want { kBits, kFiniteNormal, kSubnormal, kAccurate };

// Inputs are held as bit patterns because a decimal literal could neither carry a NaN payload nor
// show plainly that two inputs are adjacent floating-point numbers.
template <class U>
struct Case {
  U x;        // input bits
  Want want;
  U y;        // result bits for kBits
  // The kernel's return value: 0 for no event, 12 for overflow, 17 for a result that is subnormal
  // or underflows to zero.
  int status;
};

// Each case alone (len 1), inside a block (element 5 of 40) and in the tail (element 35 of 40).
template <class T, class U>
void runCases(et::Kernel<T>* k, const char* name, const std::vector<Case<U>>& cases,
              et::MpfrFn exact, double bound) {
  for (const auto& c : cases) {
    const T x = std::bit_cast<T>(c.x);
    // The same input must give the same outcome in all three places, so a case that passes alone
    // but fails at 5 or 35 points to the block or tail handling.
    for (auto [pos, len] : {std::pair{0, 1}, std::pair{5, 40}, std::pair{35, 40}}) {
      T y;
      const int st = et::callAt<T>(k, x, y, pos, len);
      SCOPED_TRACE(std::string(name) + " x=" + vt::hexOf(x) + " pos " + std::to_string(pos) +
                   " -> " + vt::hexOf(y));
      EXPECT_EQ(st, c.status);
      switch (c.want) {
        case Want::kBits: EXPECT_EQ(std::bit_cast<U>(y), c.y); break;
        case Want::kFiniteNormal: EXPECT_TRUE(std::isnormal(y)); break;
        case Want::kSubnormal: EXPECT_EQ(std::fpclassify(y), FP_SUBNORMAL); break;
        case Want::kAccurate: break;
      }
      // The class checks above accept a wide range of values, so those cases are also measured
      // against MPFR. Exact cases skip this: their bits are already settled, and an ulp distance
      // means nothing for a NaN or an infinity.
      if (c.want != Want::kBits) {
        mpfr_t mx, my;
        // 64 bits hold any float or double input exactly, and 160 bits for the result keep the
        // reference's own rounding far below one ulp of the value measured.
        mpfr_init2(mx, 64);
        mpfr_init2(my, 160);
        et::mpfrSet(mx, x);
        exact(my, mx, MPFR_RNDN);
        // EXPECT, unlike ASSERT, does not return on failure, so the two mpfr_clear calls below are
        // still reached.
        EXPECT_LE(vt::ulpError(y, my), bound);
        mpfr_clear(mx);
        mpfr_clear(my);
      }
    }
  }
}

constexpr uint32_t kOne32 = 0x3f800000, kInf32 = 0x7f800000;
constexpr uint64_t kOne64 = 0x3ff0000000000000, kInf64 = 0x7ff0000000000000;

TEST(Exp32f, EdgeCases) {
  using C = Case<uint32_t>;
  // Shared by all three classes.
  const std::vector<C> common = {
      {0x00000000, Want::kBits, kOne32, 0},        // exp(+0) = 1
      {0x80000000, Want::kBits, kOne32, 0},        // exp(-0) = 1
      {0x7f800000, Want::kBits, kInf32, 0},        // +Inf
      {0xff800000, Want::kBits, 0, 0},             // -Inf -> +0
      {0x7fa12345, Want::kBits, 0x7fe12345, 0},    // signalling NaN comes back quiet, payload kept
      {0xffc54321, Want::kBits, 0xffc54321, 0},    // negative quiet NaN unchanged
      {0x42aeac4f, Want::kAccurate, 0, 0},         // 87.33654022216797
      {0x42aeac50, Want::kAccurate, 0, 0},
      {0xc2aeac4f, Want::kFiniteNormal, 0, 0},     // -87.33654022216797: e^x just above FLT_MIN
      {0x42b17217, Want::kFiniteNormal, 0, 0},     // 88.72283172607422: just below FLT_MAX
  };
  // Run for A21 and A24 only. The zero threshold follows from rounding to nearest: half the
  // smallest subnormal is 2^-150, whose logarithm is about -103.972077. Input -103.9720764 lies
  // just above it and rounds up to 2^-149; the next float down, about -103.972084, lies below it
  // and gives 0.
  const std::vector<C> routine = {
      {0x42b17218, Want::kBits, kInf32, 12},       // first overflow
      {0xc2aeac50, Want::kSubnormal, 0, 17},       // first subnormal
      {0xc2cff1b4, Want::kBits, 0x00000001, 17},   // -103.97207641601562 -> 2^-149
      {0xc2cff1b5, Want::kBits, 0x00000000, 17},   // first zero
      {0xc3000000, Want::kBits, 0x00000000, 17},   // -128
      {0x7f7fffff, Want::kBits, kInf32, 12},
      {0xff7fffff, Want::kBits, 0, 17},
  };
  // The same extremes as in the list above, but A11 returns status 0 throughout and has no
  // subnormal results: 0xc2cff1b4 gives 2^-149 there and +0 here.
  const std::vector<C> a11 = {
      {0x42b17218, Want::kBits, kInf32, 0},
      {0xc2aecccd, Want::kBits, 0, 0},  // -87.4: below FLT_MIN the A11 result is +0
      {0xc2cff1b4, Want::kBits, 0, 0},
      {0x7f7fffff, Want::kBits, kInf32, 0},
      {0xff7fffff, Want::kBits, 0, 0},
  };
  // In ulps, indexed by the enum. The bounds match the class numbers: 8 is 2^3, leaving 24 - 3 =
  // 21 bits, and 8192 is 2^13, leaving 24 - 13 = 11.
  const double bounds[3] = {8, 1, 8192};
  const char* names[3] = {"A21", "A24", "A11"};
  for (int s : {A21, A24, A11}) {
    runCases<float>(k32(s), names[s], common, mpfr_exp, bounds[s]);
    runCases<float>(k32(s), names[s], s == A11 ? a11 : routine, mpfr_exp, bounds[s]);
  }
}

TEST(Exp64f, EdgeCases) {
  using C = Case<uint64_t>;
  // One list serves all three classes, because A26, unlike the float A11, also returns subnormals
  // and reports 12 and 17.
  const std::vector<C> cases = {
      {0x0000000000000000, Want::kBits, kOne64, 0},
      {0x8000000000000000, Want::kBits, kOne64, 0},
      {0x0000000000000001, Want::kBits, kOne64, 0},
      {0x7ff0000000000000, Want::kBits, kInf64, 0},
      {0xfff0000000000000, Want::kBits, 0, 0},
      {0x7ff4000000000123, Want::kBits, 0x7ffc000000000123, 0},  // signalling NaN, payload kept
      {0xfff8000000054321, Want::kBits, 0xfff8000000054321, 0},
      {0x40861da04cbafe43, Want::kAccurate, 0, 0},  // last double on the vector path
      {0x40861da04cbafe44, Want::kAccurate, 0, 0},  // 707.7032713517042: first to the routine
      {0xc0861da04cbafe44, Want::kAccurate, 0, 0},
      {0x40862e42fefa39ef, Want::kFiniteNormal, 0, 0},  // 709.782712893384
      {0x40862e42fefa39f0, Want::kBits, kInf64, 12},    // first overflow
      {0xc086232bdd7abcd2, Want::kFiniteNormal, 0, 0},  // -708.3964185322641: near DBL_MIN
      {0xc086232bdd7abcd3, Want::kSubnormal, 0, 17},    // first subnormal
      {0xc0874385446d71c3, Want::kAccurate, 0, 17},     // ln 2^-1074: deep subnormal
      {0xc0874910d52d3051, Want::kBits, 0x0000000000000001, 17},  // -745.1332191019411
      {0xc0874910d52d3052, Want::kBits, 0, 17},         // first zero
      {0xc090000000000000, Want::kBits, 0, 17},
  };
  // 134217728 is 2^27, and 53 - 27 = 26 bits for A26; 8 ulp likewise leaves 50 bits for A50.
  const double bounds[3] = {8, 1, 134217728.0};
  const char* names[3] = {"A50", "A53", "A26"};
  for (int s : {A50, A53, A26}) runCases<double>(k64(s), names[s], cases, mpfr_exp, bounds[s]);
}

// The value form agrees with the routine and covers the same special values.
TEST(ExpValue, MatchesRoutine) {
  vt::Rng rng(7);
  for (int i = 0; i < 20000; ++i) {
    // The first half covers the finite range and a little beyond each end. The second half takes
    // random bit patterns, which also reach huge, tiny and NaN inputs.
    const double x = i < 10000 ? rng.uniform(-746, 710) : vt::f64(rng.next());
    double y;
    vekvm::expSpecial_64f(&x, &y);
    const double v = vekvm::expValue_64f(x);
    // NaN compares unequal to itself and an infinity would make the difference below NaN, so these
    // results are compared by bits.
    if (std::isnan(y) || std::isinf(y)) {
      EXPECT_TRUE(vt::sameBits(y, v)) << x;
    } else {
      // Fused and unfused polynomials may differ in the last bit.
      EXPECT_LE(std::fabs(v - y), std::fabs(y) * 0x1p-52 + 0x1p-1074) << x;
    }
  }
  EXPECT_EQ(vekvm::expValue_64f(-INFINITY), 0.0);
  EXPECT_EQ(vekvm::expValue_64f(INFINITY), INFINITY);
  EXPECT_EQ(vekvm::expValue_64f(710.0), INFINITY);
  EXPECT_EQ(vekvm::expValue_64f(-746.0), 0.0);
  EXPECT_EQ(vekvm::expValue_64f(0.0), 1.0);
}

// Last event in index order wins; NaN and A11 never report.
TEST(Exp, StatusOrder) {
  // 100 is above the overflow threshold near 88.72. -100 lies between the subnormal edge near
  // -87.34 and the zero edge near -103.97, so it reports 17 although its result is not zero.
  const float over = f32(0x42c80000), under = f32(0xc2c80000);  // +-100
  const double over64 = 720.0, under64 = -720.0;
  for (int s : {A21, A24}) {
    std::vector<float> a(70, 0.5f);
    a[3] = over;
    a[66] = under;  // tail
    std::vector<float> y(a.size());
    EXPECT_EQ(k32(s)(a.data(), y.data(), int(a.size())), 17);
    // With the two swapped, the overflow comes last and the expected status turns from 17 to 12.
    // This rules out a kernel that keeps the first event or the larger code.
    std::swap(a[3], a[66]);
    EXPECT_EQ(k32(s)(a.data(), y.data(), int(a.size())), 12);
    std::vector<float> b(40, 0.5f);
    b[1] = over;
    b[20] = f32(0x7fc00000);
    b[37] = f32(0xffc00001);
    // The NaNs at 20 and 37 come after the overflow at 1 and must leave its status standing.
    EXPECT_EQ(k32(s)(b.data(), y.data(), int(b.size())), 12);
  }
  std::vector<float> a(70, 0.5f), y(70);
  a[3] = over;
  a[40] = under;
  a[66] = f32(0x7fc00000);
  // Status 0 does not mean ordinary results: the next two checks show the overflow still gives
  // infinity and the underflow +0.
  EXPECT_EQ(k32(A11)(a.data(), y.data(), 70), 0);
  EXPECT_EQ(y[3], INFINITY);
  EXPECT_EQ(y[40], 0.0f);
  for (int s : {A50, A53, A26}) {
    std::vector<double> d(70, 0.5), z(70);
    d[10] = over64;
    d[33] = under64;
    EXPECT_EQ(k64(s)(d.data(), z.data(), 70), 17);
    std::swap(d[10], d[33]);
    EXPECT_EQ(k64(s)(d.data(), z.data(), 70), 12);
    // After the swap the overflow sits at 33, so this later NaN must not clear the 12.
    d[65] = NAN;
    EXPECT_EQ(k64(s)(d.data(), z.data(), 70), 12);
  }
}

// In place: the destination may be the source.
TEST(Exp, InPlace) {
  std::vector<float> a = {0.0f, 1.0f, 100.0f, -200.0f, 2.0f};
  std::vector<float> want(a.size());
  // The separate-destination run must come first, since the in-place call overwrites its inputs.
  // Status 17 is expected there because -200 follows 100.
  k32(A24)(a.data(), want.data(), int(a.size()));
  EXPECT_EQ(k32(A24)(a.data(), a.data(), int(a.size())), 17);
  for (size_t i = 0; i < a.size(); ++i) EXPECT_TRUE(vt::sameBits(a[i], want[i])) << i;
}

// ---- accuracy -----------------------------------------------------------------------------------
std::vector<float> inputs32(int n) {
  vt::Rng rng(0x32f);
  std::vector<float> xs;
  for (int i = 0; i < n; ++i) xs.push_back(float(rng.uniform(-104.5, 89)));  // the whole range
  for (int i = 0; i < n / 4; ++i) xs.push_back(float(rng.uniform(-1, 1) * std::ldexp(1.0, -int(rng.next() % 40))));
  for (int i = 0; i < n / 4; ++i) xs.push_back(float(rng.uniform(-2, 2)));
  // Dense around the thresholds: 87.3365, 88.7228, -87.3365, -103.972 and the A21 range edge.
  for (uint32_t c : {0x42aeac4fu, 0x42b17217u, 0xc2aeac4fu, 0xc2cff1b4u})
    for (int d = -2000; d <= 2000; ++d) xs.push_back(f32(c + d));
  // The offsets are added to the bit pattern, so each step is one float, and for the negative
  // centres a positive d moves away from zero. Each centre adds 4001 inputs; with n = 60000 the
  // total is 60000 + 15000 + 15000 + 16004 = 106004.
  return xs;
}

std::vector<double> inputs64(int n) {
  vt::Rng rng(0x64f);
  std::vector<double> xs;
  for (int i = 0; i < n; ++i) xs.push_back(rng.uniform(-746, 710));
  for (int i = 0; i < n / 4; ++i) xs.push_back(rng.uniform(-1, 1) * std::ldexp(1.0, -int(rng.next() % 60)));
  for (int i = 0; i < n / 4; ++i) xs.push_back(rng.uniform(-2, 2));
  for (uint64_t c : {0x40861da04cbafe44ull, 0x40862e42fefa39efull, 0xc086232bdd7abcd2ull,
                     0xc0874910d52d3051ull, 0xc0861da04cbafe44ull})
    for (int d = -1000; d <= 1000; ++d) xs.push_back(f64(c + d));
  // Round multiples of ln2/16 and ln2/64 (table boundaries).
  for (int k = -16000; k <= 16000; k += 7) xs.push_back(k * 0.04332169878499658);
  // The constant is ln2/16, so k = 16000 reaches about 693.1, still inside the finite range. The
  // step of 7 is odd, so k runs through all 16 remainders modulo 16 and every row of a 16-entry
  // table is met.
  return xs;
}

TEST(ExpAccuracy, Float) {
  const auto xs = inputs32(et::samples(60000));
  const char* names[3] = {"veksExp_32f_A21", "veksExp_32f_A24", "veksExp_32f_A11"};
  const double bounds[3] = {8, 1, 8192};
  // A11 gives +0 below the smallest normal float by design (edge cases above); measured above it.
  std::vector<float> normal;
  // Without this filter an input such as -87.4 would compare A11's +0 with a true subnormal value
  // and swamp the maximum.
  for (float x : xs)
    if (x >= -87.33f) normal.push_back(x);
  for (int s : {A21, A24, A11}) {
    // Reset for each class, so one class's maximum does not carry into the next line printed.
    double worst = 0, directed = 0;
    et::checkAccuracy<float>({names[s], k32(s), bounds[s]}, mpfr_exp, s == A11 ? normal : xs, worst,
                             directed);
    std::printf("%s: max %.3f ulp (nearest), %.3f ulp (directed modes)\n", names[s], worst, directed);
  }
}

TEST(ExpAccuracy, Double) {
  const auto xs = inputs64(et::samples(40000));
  const char* names[3] = {"veksExp_64f_A50", "veksExp_64f_A53", "veksExp_64f_A26"};
  const double bounds[3] = {8, 1, 134217728.0};
  for (int s : {A50, A53, A26}) {
    double worst = 0, directed = 0;
    et::checkAccuracy<double>({names[s], k64(s), bounds[s]}, mpfr_exp, xs, worst, directed);
    std::printf("%s: max %.3f ulp (nearest), %.3f ulp (directed modes)\n", names[s], worst, directed);
  }
}

}  // namespace

namespace {

// exp(+-0) = 1 exactly, infinities and NaN payloads in every class and every caller mode.
TEST(Exp, ExactValuesInEveryMode) {
  // Inputs and expected outputs pair up by index. Exactness at zero matters most in the directed
  // modes, where any tiny nonzero term added to 1 could move the result to a neighbouring value.
  const uint32_t in32[] = {0x00000000, 0x80000000, 0x7f800000, 0xff800000, 0x7fa12345, 0xffc54321};
  const uint32_t out32[] = {0x3f800000, 0x3f800000, 0x7f800000, 0x00000000, 0x7fe12345, 0xffc54321};
  const uint64_t in64[] = {0, 0x8000000000000000, 0x7ff0000000000000, 0xfff0000000000000,
                           0x7ff4000000000123, 0xfff8000000054321};
  const uint64_t out64[] = {0x3ff0000000000000, 0x3ff0000000000000, 0x7ff0000000000000, 0,
                            0x7ffc000000000123, 0xfff8000000054321};
  for (const auto& mode : vt::kRoundingModes) {
    vt::FpStateScope scope;
    vt::setMxcsr(vt::kMxcsrDefault | mode.rc);
    // Plain numbers replace the enums because one index drives both precisions: 1 is A24 for float
    // and A53 for double.
    for (int s = 0; s < 3; ++s) {
      for (int i = 0; i < 6; ++i) {
        float y;
        // The float goes in the tail at 35 and the double inside a block at 5, so each precision
        // is checked here in one position only.
        EXPECT_EQ(et::callAt<float>(k32(s), vt::f32(in32[i]), y, 35, 40), 0);
        EXPECT_EQ(vt::bitsOf(y), out32[i]) << mode.name << " slot " << s << " " << i;
        double z;
        EXPECT_EQ(et::callAt<double>(k64(s), vt::f64(in64[i]), z, 5, 40), 0);
        EXPECT_EQ(vt::bitsOf(z), out64[i]) << mode.name << " slot " << s << " " << i;
      }
    }
  }
}

}  // namespace
