// Inverse error function: known table rows, the special lanes of every class (zeros, poles,
// domain errors, NaN payloads, tiny arguments), last-event-wins statuses, oddness, and accuracy
// against MPFR over the whole domain with dense samples near the poles and the thresholds.
#include "erfinv/erfinv.h"

#include "erfinv_testing.h"
#include "frame/built.h"

namespace {

using vt::f32;
using vt::f64;

const vt::ClassKernels<eit::Kernel<float>> k32{VEKVM_BUILT_ErfInv,
    {"veksErfInv_32f_A21", "veksErfInv_32f_A24", "veksErfInv_32f_A11"},
    {vekvm::erfInvKernel_32f_A21, vekvm::erfInvKernel_32f_A24, vekvm::erfInvKernel_32f_A11}};
const vt::ClassKernels<eit::Kernel<double>> k64{VEKVM_BUILT_ErfInv,
    {"veksErfInv_64f_A50", "veksErfInv_64f_A53", "veksErfInv_64f_A26"},
    {vekvm::erfInvKernel_64f_A50, vekvm::erfInvKernel_64f_A53, vekvm::erfInvKernel_64f_A26}};
const char* const* kNames32 = k32.names;
const char* const* kNames64 = k64.names;
enum { A21, A24, A11 };
enum { A50, A53, A26 };

TEST(ErfInvTables, KnownRows) {
  using vt::bitsOf;
  const auto& a = vekvm::erfInvIntervalTable32_A21;
  EXPECT_EQ(bitsOf(a.c0[0]), 0x407547cbu);
  EXPECT_EQ(bitsOf(a.c5[1]), 0u);
  EXPECT_EQ(bitsOf(a.c5[2]), 0xf30a78cbu);
  EXPECT_EQ(bitsOf(a.c0[47]), 0x3f66b834u);
  EXPECT_EQ(bitsOf(a.c5[47]), 0xbb1957a0u);
  const auto& b = vekvm::erfInvIntervalTable32_A24;
  EXPECT_EQ(bitsOf(b.g0[0]), 0x407459a6u);
  EXPECT_EQ(bitsOf(b.q5[48]), 0xbc950d2cu);
  EXPECT_EQ(bitsOf(b.g1[95]), 0xbc6f854cu);
  const auto& c = vekvm::erfInvIntervalTable32_A11;
  EXPECT_EQ(bitsOf(c.c3[0]), 0xdedabd9fu);
  EXPECT_EQ(bitsOf(c.c0[23]), 0x3f742856u);
  EXPECT_EQ(bitsOf(c.c0[24]), 0u);
  EXPECT_EQ(vekvm::erfInvNodeTable[2176][0], 0x3fde861fbb24c00aull);
  EXPECT_EQ(vekvm::erfInvNodeTable[5504][1], 0x430849db2019e241ull);
  EXPECT_EQ(vekvm::erfInvPackedNodeTable[0][0], 0xa8005bf891b4ef6aull);
  EXPECT_EQ(vekvm::erfInvPackedNodeTable[4352][0], 0xee22861fbb24c009ull);
  EXPECT_EQ(vekvm::erfInvPackedNodeTable[11008][0], 0x6e5b744f8f74e94aull);
  EXPECT_EQ(vekvm::erfInvCubicTable[0][0], 0xc989a9283447de51ull);
  EXPECT_EQ(vekvm::erfInvCubicTable[847][3], 0x3fec5c6f5fc5dfe4ull);
  EXPECT_EQ(vekvm::erfInvCubicTable[848][3], 0x3fec5bf891b4ef6bull);
}

constexpr uint32_t kNan32 = 0xffc00000;
constexpr uint64_t kNan64 = 0xfff8000000000000;

TEST(ErfInv32f, SpecialValues) {
  const std::vector<eit::Case<float>> all = {
      {0x00000000, 0x00000000, 0},  {0x80000000, 0x80000000, 0},
      {0x3f800000, 0x7f800000, 18}, {0xbf800000, 0xff800000, 18},
      {0x3f800001, kNan32, 19},     {0xbf800001, kNan32, 19},
      {0x7f7fffff, kNan32, 19},     {0x7f800000, kNan32, 19},
      {0xff800000, kNan32, 19},     {0x7fa00001, 0x7fe00001, 0},
      {0xffc12345, 0xffc12345, 0},  {0x00000001, 0x00000001, 0},
      {0x80000001, 0x80000001, 0},
  };
  for (int s : {A21, A24, A11}) eit::runCases<float>(k32(s), kNames32[s], all, 0.5f);
  // A24: the largest float below 1 on the vector path (interval 0), and the tiny branch.
  const float t = f32(0x337fffff);
  const uint32_t tiny = vt::bitsOf(float(double(t) * 0.886226925452758));
  eit::runCases<float>(k32(A24), "A24", {{0x3f7fffff, 0x407547cb, 0}, {0xbf7fffff, 0xc07547cb, 0},
                                         {0x337fffff, tiny, 0}, {0xb37fffff, tiny | 0x80000000u, 0}},
                       0.5f);
  // A21: 1 - 2^-24 is special there and keeps its vector result: finite, about 3.83.
  for (int s : {A21, A11}) {
    float y;
    EXPECT_EQ(et::callAt<float>(k32(s), f32(0x3f7fffff), y, 5, 40, 0.5f), 0);
    EXPECT_NEAR(y, 3.8325, 0.002) << kNames32[s];
  }
}

TEST(ErfInv64f, SpecialValues) {
  const std::vector<eit::Case<double>> all = {
      {0x0000000000000000, 0x0000000000000000, 0},
      {0x8000000000000000, 0x8000000000000000, 0},
      {0x3ff0000000000000, 0x7ff0000000000000, 18},
      {0xbff0000000000000, 0xfff0000000000000, 18},
      {0x3ff0000000000001, kNan64, 19},
      {0xc000000000000000, kNan64, 19},
      {0x7ff0000000000000, kNan64, 19},
      {0xfff0000000000000, kNan64, 19},
      {0x7ff0000000000001, 0x7ff8000000000001, 0},
      {0xfff8000000012345, 0xfff8000000012345, 0},
      {0x0000000000000001, 0x0000000000000001, 0},
      {0x8000000000000001, 0x8000000000000001, 0},
  };
  for (int s : {A50, A53, A26}) eit::runCases<double>(k64(s), kNames64[s], all, 0.25);
  const std::vector<eit::Case<double>> nodes = {
      {0x3dc0000000000000, 0x3dbc5bf891b4ef6b, 0},  // 2^-35: node 0, h = 0
      {0x3fe0000000000000, 0x3fde861fbb24c00a, 0},  // 0.5: the middle node
      {0xbfe0000000000000, 0xbfde861fbb24c00a, 0},
      {0x3fefffffffffffff, 0x4017744f8f74e94a, 0},  // 1 - 2^-53: the last node
      {0xbfefffffffffffff, 0xc017744f8f74e94a, 0},
  };
  for (int s : {A50, A53}) eit::runCases<double>(k64(s), kNames64[s], nodes, 0.25);
}

// The smallest normal result: x just below 2^-1022 / (sqrt(pi)/2) must round up to 2^-1022,
// a case where the sum S' of the tiny branch rounds up to 2^-765.
TEST(ErfInv64f, TinyBranchAtTheNormalBoundary) {
  mpfr_t mx, my;
  mpfr_init2(mx, 64);
  mpfr_init2(my, 192);
  double x = 0x1p-1022 / 0.886226925452758;
  for (int d = -40; d <= 40; ++d) {
    const double xi = f64(vt::bitsOf(x) + d);
    mpfr_set_d(mx, xi, MPFR_RNDN);
    erfinvref::erfinv(my, mx, MPFR_RNDN);
    const double want = mpfr_get_d(my, MPFR_RNDN);
    for (int s : {A50, A53}) {
      for (double sg : {1.0, -1.0}) {
        double y;
        EXPECT_EQ(et::callAt<double>(k64(s), sg * xi, y), 0);
        EXPECT_EQ(vt::bitsOf(y), vt::bitsOf(sg * want)) << kNames64[s] << " x=" << vt::hexOf(sg * xi);
      }
    }
  }
  // Rounding upward, the sum S' of this x reaches 2^-765 exactly: the result is 2^-1022, not
  // the zero that the fraction bits of S' alone would give (and -2^-1022 downward for -x).
  const double edge = 0x1.20dd750429b6cp-1022;
  for (int s : {A50, A53}) {
    vt::FpStateScope scope;
    double y;
    vt::setMxcsr(vt::kMxcsrDefault | 0x4000);  // toward +Inf
    et::callAt<double>(k64(s), edge, y);
    EXPECT_EQ(vt::bitsOf(y), 0x0010000000000000ull) << kNames64[s];
    vt::setMxcsr(vt::kMxcsrDefault | 0x2000);  // toward -Inf
    et::callAt<double>(k64(s), -edge, y);
    EXPECT_EQ(vt::bitsOf(y), 0x8010000000000000ull) << kNames64[s];
  }
  mpfr_clear(mx);
  mpfr_clear(my);
}

TEST(ErfInv, LastEventWins) {
  for (int s : {A21, A24, A11}) {
    std::vector<float> a(40, 0.25f), y(40);
    a[5] = 1.0f;
    a[20] = 2.0f;
    EXPECT_EQ(k32(s)(a.data(), y.data(), 40), 19) << kNames32[s];
    a[5] = -3.0f;
    a[20] = -1.0f;
    EXPECT_EQ(k32(s)(a.data(), y.data(), 40), 18) << kNames32[s];
    EXPECT_EQ(vt::bitsOf(y[5]), kNan32);
    EXPECT_EQ(vt::bitsOf(y[20]), 0xff800000u);
    a[39] = 5.0f;  // in the tail
    EXPECT_EQ(k32(s)(a.data(), y.data(), 40), 19) << kNames32[s];
  }
  for (int s : {A50, A53, A26}) {
    std::vector<double> a(40, 0.25), y(40);
    a[5] = 1.0;
    a[20] = 2.0;
    EXPECT_EQ(k64(s)(a.data(), y.data(), 40), 19) << kNames64[s];
    a[5] = 2.0;
    a[20] = -1.0;
    EXPECT_EQ(k64(s)(a.data(), y.data(), 40), 18) << kNames64[s];
    EXPECT_EQ(vt::bitsOf(y[5]), kNan64);
    a[38] = 1.0;  // in the tail
    EXPECT_EQ(k64(s)(a.data(), y.data(), 40), 18) << kNames64[s];
  }
}

// Results are odd in x, in every class.
TEST(ErfInv, Odd) {
  vt::Rng rng(3);
  eit::expectMirrorNegates(
      rng, 1000, k32, k64, kNames32, kNames64,
      [](vt::Rng& g) { const float x = f32(uint32_t(g.next() % 0x3f800000u)); return std::pair{x, -x}; },
      [](vt::Rng& g) { const double x = f64(g.next() % 0x3ff0000000000000ull); return std::pair{x, -x}; });
}

// ---- accuracy -----------------------------------------------------------------------------------
std::vector<float> inputs32(int n) {
  vt::Rng rng(0x51);
  std::vector<float> xs;
  auto both = [&](float v) { xs.push_back(v); xs.push_back(-v); };
  for (int i = 0; i < n; ++i) xs.push_back(f32(uint32_t(rng.next() % 0x3f800000u) | (i & 1 ? 0x80000000u : 0)));
  for (int i = 0; i < n; ++i) xs.push_back(float(rng.uniform(-1, 1)));
  for (int d = 1; d <= 3000; ++d) both(f32(0x3f800000u - d));  // dense below the pole
  for (int k = 0; k < 24; ++k)  // every octave of 1 - a near the pole, and its boundaries
    for (int d = -40; d <= 40; ++d) both(f32(uint32_t(vt::bitsOf(1.0f - std::ldexp(1.0f, -k - 1)) + d)));
  for (uint32_t c : {0x33800000u, 0x34000000u, 0x3f000000u, 0x3e800000u, 0x00800000u})
    for (int d = -300; d <= 300; ++d) both(f32(c + d));  // thresholds of the three classes
  return xs;
}

std::vector<double> inputs64(int n) {
  vt::Rng rng(0x52);
  std::vector<double> xs;
  auto both = [&](double v) { xs.push_back(v); xs.push_back(-v); };
  for (int i = 0; i < n; ++i)
    xs.push_back(f64((rng.next() % 0x3ff0000000000000ull) | (i & 1 ? 0x8000000000000000ull : 0)));
  for (int i = 0; i < n; ++i) xs.push_back(rng.uniform(-1, 1));
  for (int i = 0; i < n; ++i) {  // the tail: 1 - y with y spread over its binades
    const double y = f64(0x3ca0000000000000ull + rng.next() % (0x3fe0000000000000ull - 0x3ca0000000000000ull));
    xs.push_back(1.0 - y);
  }
  for (int d = 1; d <= 1000; ++d) both(f64(0x3ff0000000000000ull - d));
  for (uint64_t c : {0x3dc0000000000000ull, 0x3fe0000000000000ull, 0x0010000000000000ull, 0x3c90000000000000ull})
    for (int d = -300; d <= 300; ++d) both(f64(c + d));
  for (int i = 0; i < n / 8; ++i) both(f64(rng.next() % 0x3dc0000000000000ull));  // the tiny branch
  return xs;
}

TEST(ErfInvAccuracy, Float) {
  const auto xs = inputs32(et::samples(30000));
  const eit::Refs refs(erfinvref::erfinv, xs);
  const double bounds[3] = {8, 1, 8192};
  for (int s : {A21, A24, A11}) eit::sweep<float>(kNames32[s], k32(s), xs, refs, bounds[s]);
}

TEST(ErfInvAccuracy, Double) {
  const auto xs = inputs64(et::samples(20000));
  const eit::Refs refs(erfinvref::erfinv, xs);
  const double bounds[3] = {8, 1, 134217728.0};
  for (int s : {A50, A53, A26}) eit::sweep<double>(kNames64[s], k64(s), xs, refs, bounds[s]);
}

}  // namespace
