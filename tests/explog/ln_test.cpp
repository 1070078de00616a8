// Real natural logarithm: the tables' known rows, the special values of every class (zeros,
// negatives, subnormals, infinities, NaN), statuses across an array, the wide-range blocks of
// A24, the routines' two paths, and accuracy against MPFR in all four rounding modes.
#include "explog/ln.h"

#include "explog_testing.h"
#include "frame/built.h"

namespace {

using vt::f32;
using vt::f64;

et::Kernel<float>* k32(int slot) {
  static const char* names[3] = {"veksLn_32f_A21", "veksLn_32f_A24", "veksLn_32f_A11"};
  static et::Kernel<float>* internal[3] = {vekvm::lnKernel_32f_A21, vekvm::lnKernel_32f_A24,
                                           vekvm::lnKernel_32f_A11};
  return et::resolve(VEKVM_BUILT_Ln_32f, names[slot], internal[slot]);
}
et::Kernel<double>* k64(int slot) {
  static const char* names[3] = {"veksLn_64f_A50", "veksLn_64f_A53", "veksLn_64f_A26"};
  static et::Kernel<double>* internal[3] = {vekvm::lnKernel_64f_A50, vekvm::lnKernel_64f_A53,
                                            vekvm::lnKernel_64f_A26};
  return et::resolve(VEKVM_BUILT_Ln_64f, names[slot], internal[slot]);
}
enum { A21, A24, A11 };
enum { A50, A53, A26 };
const char* kNames32[3] = {"A21", "A24", "A11"};
const char* kNames64[3] = {"A50", "A53", "A26"};

TEST(LnTables, KnownRows) {
  using vt::bitsOf;
  const auto& c = vekvm::lnIntervalTable16_32f_A21;
  EXPECT_EQ(bitsOf(c.p3[0]), 0xbe6831efu);
  EXPECT_EQ(bitsOf(c.p0[0]), 0x3f800000u);
  EXPECT_EQ(bitsOf(c.p3[15]), 0xbe86a5e0u);
  EXPECT_EQ(bitsOf(c.p1[15]), 0xbf00001bu);
  const auto& q = vekvm::lnIntervalTable16_32f_A11;
  EXPECT_EQ(bitsOf(q.q2[0]), 0x3e9f5a07u);
  EXPECT_EQ(bitsOf(q.q2[8]), 0x3f1b0f68u);
  EXPECT_EQ(bitsOf(q.q0[8]), 0x3f80c697u);
  const uint32_t rcp[4][3] = {{0, 0, 0}, {1, 0xbcfc0000, 0xb726c39e}, {16, 0xbecf9800, 0xb70fb2fe},
                              {31, 0xbf2d6a00, 0xb4186b3e}};
  const uint32_t half[4][3] = {{0, 0x3f317200, 0x35bfbe8e}, {1, 0x3f299200, 0xb70ecbcc},
                               {16, 0x3e934c00, 0xb6ef7659}, {31, 0x3c810000, 0x35acb127}};
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(bitsOf(vekvm::lnRcpTable32_32f.hi[rcp[r][0]]), rcp[r][1]);
    EXPECT_EQ(bitsOf(vekvm::lnRcpTable32_32f.lo[rcp[r][0]]), rcp[r][2]);
    EXPECT_EQ(bitsOf(vekvm::lnRcpHalfTable32_32f.hi[half[r][0]]), half[r][1]);
    EXPECT_EQ(bitsOf(vekvm::lnRcpHalfTable32_32f.lo[half[r][0]]), half[r][2]);
  }
  const uint64_t t16[5][2] = {{0, 0}, {1, 0xbfaf0a30c01162a6}, {7, 0xbfd739d7f6bbd007},
                              {8, 0x3fd269621134db92}, {15, 0x3fa0415d89e74444}};
  for (auto& r : t16) EXPECT_EQ(bitsOf(vekvm::lnRcpTable16_64f[r[0]]), r[1]) << r[0];
  const uint64_t hl[4][3] = {{0, 0, 0}, {1, 0xbfaf0a30c0120000, 0x3d53ab33d066d1d2},
                             {8, 0x3fd269621134c000, 0x3d5b92783beb7677},
                             {15, 0x3fa0415d89e80000, 0xbd577771fd187145}};
  for (auto& r : hl) {
    EXPECT_EQ(bitsOf(vekvm::lnRcpTable16HiLo_64f.hi[r[0]]), r[1]) << r[0];
    EXPECT_EQ(bitsOf(vekvm::lnRcpTable16HiLo_64f.lo[r[0]]), r[2]) << r[0];
  }
  const uint64_t sp[4][4] = {{0, 0x3ff0000000000000, 0, 0},
                             {1, 0x3fef800000000000, 0x3f90205658a00000, 0xbd894f716c1b8bdf},
                             {32, 0x3fe5540000000000, 0x3fd9f7240cc0e000, 0x3d4b6291b174879d},
                             {64, 0x3fe0000000000000, 0x3fe62e42fefa3800, 0x3d2ef35793c76730}};
  for (auto& r : sp)
    for (int c3 = 0; c3 < 3; ++c3) EXPECT_EQ(bitsOf(vekvm::lnSplitTable65[r[0]][c3]), r[c3 + 1]) << r[0];
}

constexpr uint32_t kNegInf32 = 0xff800000, kNan32 = 0xffc00000;
constexpr uint64_t kNegInf64 = 0xfff0000000000000, kNan64 = 0xfff8000000000000;

struct Case32 {
  uint32_t x, y;
  int status;
  int skip;  // a class (slot) for which this row does not hold, or -1
};
struct Case64 {
  uint64_t x, y;
  int status;
};

// Each case alone, inside a block and in the tail.
template <class T, class U, class C>
void run(et::Kernel<T>* k, const char* name, const C& c) {
  for (auto [pos, len] : {std::pair{0, 1}, std::pair{5, 40}, std::pair{35, 40}}) {
    T y;
    const int st = et::callAt<T>(k, std::bit_cast<T>(U(c.x)), y, pos, len);
    EXPECT_EQ(st, c.status) << name << " x=" << vt::hexOf(std::bit_cast<T>(U(c.x))) << " pos " << pos;
    EXPECT_EQ(std::bit_cast<U>(y), U(c.y))
        << name << " x=" << vt::hexOf(std::bit_cast<T>(U(c.x))) << " pos " << pos << " -> " << vt::hexOf(y);
  }
}

TEST(Ln32f, SpecialValues) {
  const std::vector<Case32> cases = {
      {0x3f800000, 0x00000000, 0, -1},   // ln 1 = +0
      {0x00000000, kNegInf32, 18, A11},  // +0: pole (A11 gives -Inf with status 0, below)
      {0x00000000, kNegInf32, 0, 99},    // (A11 only)
      {0x80000000, kNegInf32, 18, -1},   // -0: pole in every class
      {0xbf800000, kNan32, 19, -1},      // -1
      {kNegInf32, kNan32, 19, -1},
      {0xff7fffff, kNan32, 19, -1},      // -FLT_MAX
      {0x80000001, kNan32, 19, -1},      // negative subnormal
      {0x7f800000, 0x7f800000, 0, -1},   // +Inf
      {0x7fa00001, 0x7fe00001, 0, -1},   // signalling NaN: quiet, payload kept
      {0xffc12345, 0xffc12345, 0, -1},
  };
  for (int s : {A21, A24, A11})
    for (const auto& c : cases) {
      if (c.skip == s || (c.skip == 99 && s != A11)) continue;
      run<float, uint32_t>(k32(s), kNames32[s], c);
    }
  // ln 2 exactly, and the smallest subnormal on the vector path (wide-range path in A24).
  for (int s : {A21, A11}) run<float, uint32_t>(k32(s), kNames32[s], Case32{0x40000000, 0x3f317218, 0, -1});
  for (int s : {A21, A24, A11})
    run<float, uint32_t>(k32(s), kNames32[s], Case32{0x00000001, 0xc2ce8ed0, 0, -1});
}

TEST(Ln64f, SpecialValues) {
  const std::vector<Case64> cases = {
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
  run<double, uint64_t>(k64(A50), "A50", Case64{0x0000000000000001, 0xc0874385446d71c3, 0});
}

TEST(Ln, StatusOrder) {
  for (int s : {A21, A24, A11}) {
    std::vector<float> a(33, 3.0f), y(33);
    a[32] = 0.0f;
    EXPECT_EQ(k32(s)(a.data(), y.data(), 33), s == A11 ? 0 : 18) << kNames32[s];
    a[32] = -0.0f;
    EXPECT_EQ(k32(s)(a.data(), y.data(), 33), 18) << kNames32[s];
    a[0] = -1.0f;
    EXPECT_EQ(k32(s)(a.data(), y.data(), 33), 18) << kNames32[s];
    a[0] = -0.0f;
    a[32] = -1.0f;
    EXPECT_EQ(k32(s)(a.data(), y.data(), 33), 19) << kNames32[s];
    a[32] = NAN;
    EXPECT_EQ(k32(s)(a.data(), y.data(), 33), 18) << kNames32[s];
  }
  for (int s : {A50, A53, A26}) {
    std::vector<double> a(33, 3.0), y(33);
    a[32] = 0.0;
    EXPECT_EQ(k64(s)(a.data(), y.data(), 33), 18);
    a[0] = -1.0;
    EXPECT_EQ(k64(s)(a.data(), y.data(), 33), 18);
    a[0] = 0.0;
    a[32] = -1.0;
    EXPECT_EQ(k64(s)(a.data(), y.data(), 33), 19);
  }
}

// A24: a block holding one out-of-range element computes its other elements by the wide-range
// form; they agree with the fast form to within the last rounding.
TEST(Ln32f, WideRangeBlocks) {
  vt::Rng rng(5);
  const float odd[] = {0.0f, -2.0f, INFINITY, NAN, 0x1p127f, 0x1p-140f, 0x1p-129f};
  for (float o : odd) {
    std::vector<float> clean(64), mixed(64), yc(64), ym(64);
    for (auto& v : clean) v = float(std::exp(rng.uniform(-80, 80)));
    mixed = clean;
    mixed[7] = o;   // first block
    mixed[40] = o;  // second block
    k32(A24)(clean.data(), yc.data(), 64);
    k32(A24)(mixed.data(), ym.data(), 64);
    for (int i = 0; i < 64; ++i) {
      if (i == 7 || i == 40) continue;
      EXPECT_LE(et::ordinalDistance(yc[i], ym[i]), 1) << o << " at " << i << " x=" << clean[i];
    }
  }
}

// The routines: the series path up to |x - 1| = 0.009765625, the table path beyond, the 2^60
// scaling of subnormals; the value form gives the routine's results.
TEST(LnRoutines, Paths) {
  const double xs[] = {1.009765625, 1.0097656250000002, 0.990234375, 0.9902343749999999,
                       f64(0x0000000000000001), f64(0x000fffffffffffff), 2.0, 0.5, 1e300, 3.0};
  mpfr_t mx, my;
  mpfr_init2(mx, 64);
  mpfr_init2(my, 160);
  for (double x : xs) {
    double y;
    EXPECT_EQ(vekvm::lnSpecial_64f(&x, &y), 0);
    EXPECT_TRUE(vt::sameBits(y, vekvm::lnValue_64f(x))) << x;
    mpfr_set_d(mx, x, MPFR_RNDN);
    mpfr_log(my, mx, MPFR_RNDN);
    EXPECT_LE(vt::ulpError(y, my), 1.0) << x;
    const float xf = float(x);
    float yf;
    EXPECT_EQ(vekvm::lnSpecial_32f(&xf, &yf), xf == 0 ? 18 : 0);
  }
  mpfr_clears(mx, my, (mpfr_ptr)0);
  double y, x = f64(0x0000000000000001);
  vekvm::lnSpecial_64f(&x, &y);
  EXPECT_EQ(vt::bitsOf(y), 0xc0874385446d71c3u);
  EXPECT_EQ(vt::bitsOf(vekvm::lnValue_64f(0.0)), kNegInf64);
  EXPECT_EQ(vt::bitsOf(vekvm::lnValue_64f(-0.0)), kNegInf64);
  EXPECT_EQ(vt::bitsOf(vekvm::lnValue_64f(-1.0)), kNan64);
  EXPECT_EQ(vt::bitsOf(vekvm::lnValue_64f(-INFINITY)), kNan64);
  EXPECT_EQ(vekvm::lnValue_64f(INFINITY), INFINITY);
  EXPECT_EQ(vekvm::lnValue_64f(1.0), 0.0);
}

// ---- accuracy -----------------------------------------------------------------------------------
std::vector<float> inputs32(int n) {
  vt::Rng rng(0x1f);
  std::vector<float> xs;
  for (int i = 0; i < n; ++i) xs.push_back(f32(uint32_t(rng.next() % 0x7f800000u)));  // all positives
  for (int i = 0; i < n / 2; ++i) xs.push_back(float(1.0 + rng.uniform(-0.1, 0.1)));
  for (int d = -3000; d <= 3000; ++d) xs.push_back(f32(0x3f800000u + d));  // dense around 1
  for (uint32_t c : {0x00800000u, 0x7f7fffffu - 2000, 0x3f400000u, 0x3fc00000u, 0x00000001u})
    for (int d = 0; d <= 2000; ++d) xs.push_back(f32(c + d));
  return xs;
}

std::vector<double> inputs64(int n) {
  vt::Rng rng(0x2f);
  std::vector<double> xs;
  for (int i = 0; i < n; ++i) xs.push_back(f64(rng.next() % 0x7ff0000000000000ull));
  for (int i = 0; i < n / 2; ++i) xs.push_back(1.0 + rng.uniform(-0.1, 0.1));
  for (int d = -2000; d <= 2000; ++d) xs.push_back(f64(0x3ff0000000000000ull + d));
  for (uint64_t c : {0x0010000000000000ull, 0x7fefffffffffffffull - 1000, 0x3fe8000000000000ull,
                     0x3ff8000000000000ull, 0x1ull})
    for (int d = 0; d <= 1000; ++d) xs.push_back(f64(c + d));
  return xs;
}

TEST(LnAccuracy, Float) {
  // Random positives mix subnormal, huge and tiny elements into most blocks of A24, so the
  // second set keeps the fast path in use: blocks of ordinary numbers only.
  const auto xs = inputs32(et::samples(40000));
  std::vector<float> ordinary;
  for (float x : xs)
    if (x > 0x1p-120f && x < 0x1p120f) ordinary.push_back(x);
  const char* names[3] = {"veksLn_32f_A21", "veksLn_32f_A24", "veksLn_32f_A11"};
  const double bounds[3] = {8, 1, 8192};
  for (int s : {A21, A24, A11}) {
    double worst = 0, directed = 0;
    et::checkAccuracy<float>({names[s], k32(s), bounds[s]}, mpfr_log, xs, worst, directed);
    if (s == A24) et::checkAccuracy<float>({names[s], k32(s), bounds[s]}, mpfr_log, ordinary, worst, directed);
    std::printf("%s: max %.3f ulp (nearest), %.3f ulp (directed modes)\n", names[s], worst, directed);
  }
}

TEST(LnAccuracy, Double) {
  const auto xs = inputs64(et::samples(30000));
  const char* names[3] = {"veksLn_64f_A50", "veksLn_64f_A53", "veksLn_64f_A26"};
  const double bounds[3] = {8, 1, 134217728.0};
  for (int s : {A50, A53, A26}) {
    double worst = 0, directed = 0;
    et::checkAccuracy<double>({names[s], k64(s), bounds[s]}, mpfr_log, xs, worst, directed);
    std::printf("%s: max %.3f ulp (nearest), %.3f ulp (directed modes)\n", names[s], worst, directed);
  }
}

// The routines on their own over the whole range, in every mode.
TEST(LnAccuracy, Routines) {
  const auto xs = inputs64(et::samples(10000));
  std::vector<float> xf;
  for (double x : xs) xf.push_back(float(x));
  auto r64 = [](const double* s, double* d, int n) {
    for (int i = 0; i < n; ++i) vekvm::lnSpecial_64f(s + i, d + i);
    return 0;
  };
  auto r32 = [](const float* s, float* d, int n) {
    for (int i = 0; i < n; ++i) vekvm::lnSpecial_32f(s + i, d + i);
    return 0;
  };
  // Within 1 ulp in round-to-nearest; in the directed modes, where every step rounds the
  // caller's way, up to 2 steps from the mode's rounding (the kernels send the routines only
  // zeros, negatives, infinities and NaN, whose results are exact).
  double worst = 0, directed = 0;
  et::checkAccuracy<double>({"lnSpecial_64f", +r64, 2}, mpfr_log, xs, worst, directed);
  et::checkAccuracy<float>({"lnSpecial_32f", +r32, 2}, mpfr_log, xf, worst, directed);
  EXPECT_LE(worst, 1.0);
}

}  // namespace
