// Log1p: the float routine's table, the special values of every class (-1, below -1, zeros,
// subnormals, infinities, NaN payloads), x where 1 + x is not representable, the 2^127 edge of
// the 32f A21/A11 reduction, statuses across an array, the routines, and accuracy against MPFR
// in all four rounding modes.
#include "explog/log1p.h"

#include <cfloat>

#include "explog_testing.h"
#include "frame/built.h"

namespace {

using vt::f32;
using vt::f64;

// Calling one of these tables with an index gives the kernel, itself called as (input, output,
// count) and returning a status. The names, the pointers, the enums below, the short names and the
// bounds are all matched by position, so a reordering in one must be made in all of them.
const vt::ClassKernels<et::Kernel<float>> k32{VEKVM_BUILT_Log1p_32f,
    {"veksLog1p_32f_A21", "veksLog1p_32f_A24", "veksLog1p_32f_A11"},
    {vekvm::log1pKernel_32f_A21, vekvm::log1pKernel_32f_A24, vekvm::log1pKernel_32f_A11}};
const vt::ClassKernels<et::Kernel<double>> k64{VEKVM_BUILT_Log1p_64f,
    {"veksLog1p_64f_A50", "veksLog1p_64f_A53", "veksLog1p_64f_A26"},
    {vekvm::log1pKernel_64f_A50, vekvm::log1pKernel_64f_A53, vekvm::log1pKernel_64f_A26}};
// Both enums count from 0, so A21 and A50 share index 0. This is what lets the later tests run one
// plain s from 0 to 2 over the float and double kernels together.
enum { A21, A24, A11 };
enum { A50, A53, A26 };
const char* kNames32[3] = {"A21", "A24", "A11"};
const char* kNames64[3] = {"A50", "A53", "A26"};
// Error limits in ulps. Each is a power of two that leaves the accuracy in the class name: 8 = 2^3
// leaves 24 - 3 = 21 bits of a float, 8192 = 2^13 leaves 11, and 134217728 = 2^27 leaves 53 - 27 =
// 26 bits of a double.
const double kBounds32[3] = {8, 1, 8192};
const double kBounds64[3] = {8, 1, 134217728.0};

TEST(Log1pTables, KnownRows) {
  // Each entry is a row index followed by the bits of the three columns. The second and third
  // columns add up to minus the logarithm of the first: row 64 holds 0.5, then 0.6931458 and
  // 0.0000014, together ln 2. The third may be negative, as in row 3, where the second lies about
  // 2.5e-5 too high.
  const uint32_t rows[5][4] = {{0, 0x3f800000, 0, 0},
                               {1, 0x3f7c0000, 0x3c810000, 0x35acb127},
                               {3, 0x3f740000, 0x3d44c000, 0xb7d57ad8},
                               {62, 0x3f020000, 0x3f2d7a00, 0x34386c94},
                               {64, 0x3f000000, 0x3f317200, 0x35bfbe8e}};
  for (auto& r : rows)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(vt::bitsOf(vekvm::lnSplitTable65_32f[r[0]][c]), r[c + 1]) << r[0];
  // Neighbouring rows may share a first column, so its value does not identify the row.
  EXPECT_EQ(vekvm::lnSplitTable65_32f[60][0], vekvm::lnSplitTable65_32f[61][0]);
}

using et::Case;
using et::Want;

// The NaN produced for arguments below -1 has its sign bit set and an empty payload. NaN inputs
// are different: they keep their own sign and payload.
constexpr uint32_t kNegInf32 = 0xff800000, kNan32 = 0xffc00000;
constexpr uint64_t kNegInf64 = 0xfff0000000000000, kNan64 = 0xfff8000000000000;

TEST(Log1p_32f, EdgeCases) {
  using C = Case<uint32_t>;
  // Fields are the input bits, the kind of check, the expected bits and the expected status. In
  // kAccurate rows the third field is only a filler 0, since the result is measured against
  // mpfr_log1p. The order matters: one row is removed by position below.
  const std::vector<C> cases = {
      {0x00000000, Want::kBits, 0x00000000, 0},  // +0
      {0x80000000, Want::kBits, 0x80000000, 0},  // -0
      {0x00000001, Want::kBits, 0x00000001, 0},  // subnormals give themselves
      {0x807fffff, Want::kBits, 0x807fffff, 0},
      {0x30800000, Want::kBits, 0x30800000, 0},  // 2^-30: 1 + x rounds to 1, x comes through err
      {0xb0800000, Want::kBits, 0xb0800000, 0},
      {0xbf800000, Want::kBits, kNegInf32, 18},  // -1: pole
      {0xbfc00000, Want::kBits, kNan32, 19},     // -1.5
      {0xbf800001, Want::kBits, kNan32, 19},     // just below -1
      {0xff7fffff, Want::kBits, kNan32, 19},
      {kNegInf32, Want::kBits, kNan32, 19},
      {0x7f800000, Want::kBits, 0x7f800000, 0},  // +Inf
      {0x7fa00001, Want::kBits, 0x7fe00001, 0},  // signalling NaN: quiet, payload kept
      {0xffc12345, Want::kBits, 0xffc12345, 0},
      {0xbf400000, Want::kAccurate, 0, 0},       // -0.75: ln 0.25
      {0xbf7fffff, Want::kAccurate, 0, 0},       // -1 + 2^-24: s exact and tiny, ln s
      {0x7f000000, Want::kBits, 0x42b00f34, 0},  // 2^127 -> 88.02969360351562
      {0x7effffff, Want::kAccurate, 0, 0},       // last float below 2^127
      {0x7f7fffff, Want::kAccurate, 0, 0},       // FLT_MAX
      {0x3f800000, Want::kBits, 0x3f317218, 0},  // ln 2
      {0x3effffff, Want::kAccurate, 0, 0},       // the [2/3, 4/3) and reciprocal boundaries
      {0xbeaaaaab, Want::kAccurate, 0, 0},
  };
  for (int s : {A21, A24, A11}) {
    std::vector<C> cs = cases;
    // Index 19 is the 0x3f800000 row, counting from 0, and has to be adjusted if a row is added or
    // removed above it. The 2^127 row stays bit-exact even for A11, because such arguments go to
    // the float routine.
    if (s == A11) cs.erase(cs.begin() + 19);  // ln 2 to within A11's bound, not exactly
    et::runCases<float, uint32_t>(k32(s), kNames32[s], cs, kBounds32[s], mpfr_log1p);
  }
}

TEST(Log1p_64f, EdgeCases) {
  using C = Case<uint64_t>;
  // ln 2 is a kAccurate row here, so one list serves all three classes and nothing has to be
  // removed for A26.
  const std::vector<C> cases = {
      {0x0000000000000000, Want::kBits, 0x0000000000000000, 0},
      {0x8000000000000000, Want::kBits, 0x8000000000000000, 0},
      {0x0000000000000001, Want::kBits, 0x0000000000000001, 0},
      {0x800fffffffffffff, Want::kBits, 0x800fffffffffffff, 0},
      {0x3c30000000000000, Want::kBits, 0x3c30000000000000, 0},  // 2^-60
      {0xbc30000000000000, Want::kBits, 0xbc30000000000000, 0},
      {0xbff0000000000000, Want::kBits, kNegInf64, 18},
      {0xbff8000000000000, Want::kBits, kNan64, 19},
      {0xbff0000000000001, Want::kBits, kNan64, 19},
      {0xffefffffffffffff, Want::kBits, kNan64, 19},
      {kNegInf64, Want::kBits, kNan64, 19},
      {0x7ff0000000000000, Want::kBits, 0x7ff0000000000000, 0},
      {0x7ff0000000000001, Want::kBits, 0x7ff8000000000001, 0},
      {0xfff8000000012345, Want::kBits, 0xfff8000000012345, 0},
      {0xbfe8000000000000, Want::kAccurate, 0, 0},  // -0.75
      {0xbfefffffffffffff, Want::kAccurate, 0, 0},  // -1 + 2^-53: ln s = -36.7368005696771
      {0x7fefffffffffffff, Want::kAccurate, 0, 0},
      {0x3ff0000000000000, Want::kAccurate, 0, 0},
      {0x3fd5555555555555, Want::kAccurate, 0, 0},
  };
  for (int s : {A50, A53, A26})
    et::runCases<double, uint64_t>(k64(s), kNames64[s], cases, kBounds64[s], mpfr_log1p);
}

// -0 and +0 keep their signs (subnormals, whose results round either way in the directed modes,
// are cases of their own above), and -1, infinities and NaN payloads give their values, in every
// class and every caller mode.
TEST(Log1p, ExactValuesInEveryMode) {
  // Inputs, results and statuses are joined by index, and st serves both precisions, so in32 and
  // in64 must list the same kinds of value in the same order. A signalling NaN only gains its
  // quiet bit: 0x7fa12345 becomes 0x7fe12345, and 0x7ff4000000000123 becomes 0x7ffc000000000123.
  const uint32_t in32[] = {0x00000000, 0x80000000, 0xbf800000, 0x7f800000,
                           0xff800000, 0x7fa12345, 0xffc54321};
  const uint32_t out32[] = {0x00000000, 0x80000000, kNegInf32, 0x7f800000,
                            kNan32, 0x7fe12345, 0xffc54321};
  const int st[] = {0, 0, 18, 0, 19, 0, 0};
  const uint64_t in64[] = {0, 0x8000000000000000, 0xbff0000000000000,
                           0x7ff0000000000000, kNegInf64, 0x7ff4000000000123, 0xfff8000000054321};
  const uint64_t out64[] = {0, 0x8000000000000000, kNegInf64,
                            0x7ff0000000000000, kNan64, 0x7ffc000000000123, 0xfff8000000054321};
  for (const auto& mode : vt::kRoundingModes) {
    vt::FpStateScope scope;
    // The MXCSR rounding control governs the SSE and AVX arithmetic of the kernels; the other bits
    // keep their default values.
    vt::setMxcsr(vt::kMxcsrDefault | mode.rc);
    for (int s = 0; s < 3; ++s) {
      for (int i = 0; i < 7; ++i) {
        float y;
        EXPECT_EQ(et::callAt<float>(k32(s), vt::f32(in32[i]), y, 35, 40), st[i]);
        EXPECT_EQ(vt::bitsOf(y), out32[i]) << mode.name << " " << kNames32[s] << " " << i;
        double z;
        EXPECT_EQ(et::callAt<double>(k64(s), vt::f64(in64[i]), z, 5, 40), st[i]);
        EXPECT_EQ(vt::bitsOf(z), out64[i]) << mode.name << " " << kNames64[s] << " " << i;
      }
    }
  }
}

// Arguments whose sum 1 + x rounds, in every caller mode: the rounding error of s is only
// exact when s and err are formed to nearest, and a tiny x then arrives whole through err.
TEST(Log1p, DirectedModes) {
  // With 2^-30 the float sum 1 + x is 1 to nearest but 1 + 2^-23 when rounding upward, and 1 -
  // 2^-30 drops to 1 - 2^-24 when rounding downward. The 1e-5 and 1e-12 pairs move the sum well
  // away from 1 while it still rounds.
  const float xs32[] = {0x1p-30f, -0x1p-30f, 3e-9f, -3e-9f, 0x1p-126f, -0x1p-100f, 1e-5f, -1e-5f};
  const double xs64[] = {0x1p-60, -0x1p-60, 3e-18, -3e-18, 0x1p-1022, -0x1p-900, 1e-12, -1e-12};
  mpfr_t mx, my;
  // 64 bits hold any float or double exactly, so setting mx never rounds. The 160 bits of my keep
  // the reference's own error negligible beside an ulp.
  mpfr_init2(mx, 64);
  mpfr_init2(my, 160);
  for (const auto& mode : vt::kRoundingModes) {
    vt::FpStateScope scope;
    vt::setMxcsr(vt::kMxcsrDefault | mode.rc);
    for (int s = 0; s < 3; ++s) {
      for (int i = 0; i < 8; ++i) {
        float y;
        et::callAt<float>(k32(s), xs32[i], y, 3, 40);
        mpfr_set_flt(mx, xs32[i], MPFR_RNDN);
        mpfr_log1p(my, mx, MPFR_RNDN);
        // The error is taken from the exact logarithm, not from its value rounded in the caller's
        // mode, so a directed final rounding can cost more than one to nearest. The extra ulp
        // allows for that.
        EXPECT_LE(vt::ulpError(y, my), kBounds32[s] + 1) << mode.name << " " << kNames32[s] << " " << xs32[i];
        double z;
        et::callAt<double>(k64(s), xs64[i], z, 3, 40);
        mpfr_set_d(mx, xs64[i], MPFR_RNDN);
        mpfr_log1p(my, mx, MPFR_RNDN);
        EXPECT_LE(vt::ulpError(z, my), kBounds64[s] + 1) << mode.name << " " << kNames64[s] << " " << xs64[i];
      }
    }
  }
  mpfr_clear(mx);
  mpfr_clear(my);
}

// The top of the range in every caller mode: x >= 2^127 goes to the float routine in A21 and
// A11, and rounding upward 1 + FLT_MAX there would be +Inf; ln(1 + FLT_MAX) is 88.72.
TEST(Log1p, TopOfTheRangeInEveryMode) {
  // The lists run from the largest finite value down across the edge: 0x1p127f is the first float
  // on the far side and 0x7effffff the last one before it. The doubles do the same around 2^1023.
  const float xs32[] = {FLT_MAX, f32(0x7f7ffffe), f32(0x7f7fff00), 0x1p127f, f32(0x7f000001), f32(0x7effffff)};
  const double xs64[] = {DBL_MAX, f64(0x7feffffffffffffe), 0x1p1023, f64(0x7fdfffffffffffff)};
  mpfr_t mx, my;
  mpfr_init2(mx, 64);
  mpfr_init2(my, 160);
  for (const auto& mode : vt::kRoundingModes) {
    vt::FpStateScope scope;
    vt::setMxcsr(vt::kMxcsrDefault | mode.rc);
    // To nearest, the class bound must hold as it stands; only the directed modes get an extra
    // ulp.
    const double slack = mode.mpfr == MPFR_RNDN ? 0 : 1;
    for (int s = 0; s < 3; ++s) {
      for (float x : xs32) {
        float y;
        // Status 0 is required even for FLT_MAX: its logarithm is an ordinary number, so an
        // overflow inside the calculation must not show up as an event.
        EXPECT_EQ(et::callAt<float>(k32(s), x, y, 35, 40), 0);
        mpfr_set_flt(mx, x, MPFR_RNDN);
        mpfr_log1p(my, mx, MPFR_RNDN);
        EXPECT_LE(vt::ulpError(y, my), kBounds32[s] + slack) << mode.name << " " << kNames32[s] << " " << x << " -> " << y;
      }
      for (double x : xs64) {
        double y;
        EXPECT_EQ(et::callAt<double>(k64(s), x, y, 5, 40), 0);
        mpfr_set_d(mx, x, MPFR_RNDN);
        mpfr_log1p(my, mx, MPFR_RNDN);
        EXPECT_LE(vt::ulpError(y, my), kBounds64[s] + slack) << mode.name << " " << kNames64[s] << " " << x << " -> " << y;
      }
    }
  }
  mpfr_clear(mx);
  mpfr_clear(my);
}

// Last event in index order wins; a block with one special element keeps the vector results
// of the others.
TEST(Log1p, StatusOrder) {
  for (int s : {A21, A24, A11}) {
    // 33 is one more than a multiple of 4, 8 and 16, so for vectors of those widths element 32
    // falls outside the full blocks while element 0 is in the first.
    std::vector<float> a(33, 3.0f), y(33), ref(33);
    // The reference is computed before any special value is stored, so it holds the results of an
    // undisturbed array.
    k32(s)(a.data(), ref.data(), 33);
    a[32] = -1.0f;
    EXPECT_EQ(k32(s)(a.data(), y.data(), 33), 18) << kNames32[s];
    a[0] = -2.0f;
    // Element 0 alone would give 19, but the pole at element 32 comes later and its 18 stands. The
    // next check swaps the two kinds, which rules out a rule that simply prefers the larger or the
    // smaller code.
    EXPECT_EQ(k32(s)(a.data(), y.data(), 33), 18) << kNames32[s];
    a[0] = -1.0f;
    a[32] = -INFINITY;
    EXPECT_EQ(k32(s)(a.data(), y.data(), 33), 19) << kNames32[s];
    // A NaN input raises no event, so it must not reset the 18 left by element 0.
    a[32] = NAN;
    EXPECT_EQ(k32(s)(a.data(), y.data(), 33), 18) << kNames32[s];
    // Elements 0 and 32 are left out because they hold the special values; the others must match
    // the reference bit for bit.
    for (int i = 1; i < 32; ++i) EXPECT_TRUE(vt::sameBits(y[i], ref[i])) << i;
  }
  for (int s : {A50, A53, A26}) {
    std::vector<double> a(33, 3.0), y(33);
    a[32] = -1.0;
    EXPECT_EQ(k64(s)(a.data(), y.data(), 33), 18);
    a[0] = -1.5;
    EXPECT_EQ(k64(s)(a.data(), y.data(), 33), 18);
    a[0] = -1.0;
    a[32] = -1.5;
    EXPECT_EQ(k64(s)(a.data(), y.data(), 33), 19);
    // +Inf is a valid argument with status 0, so the pole at element 0 remains the last event.
    a[32] = INFINITY;
    EXPECT_EQ(k64(s)(a.data(), y.data(), 33), 18);
  }
}

TEST(Log1p, InPlace) {
  std::vector<float> a = {0.0f, 1.0f, -1.0f, -3.0f, 1e-30f};
  std::vector<float> want(a.size());
  // The separate-output run has to come first, since the in-place call overwrites its own inputs.
  // The expected 19 belongs to -3, which follows the pole at -1.
  k32(A24)(a.data(), want.data(), int(a.size()));
  EXPECT_EQ(k32(A24)(a.data(), a.data(), int(a.size())), 19);
  for (size_t i = 0; i < a.size(); ++i) EXPECT_TRUE(vt::sameBits(a[i], want[i])) << i;
}

// The routines on the inputs the kernels send them, and ln s where s = 1 + x is exact.
TEST(Log1pRoutines, Paths) {
  struct R { float x, y; int st; };
  const R r32[] = {{-1.0f, -INFINITY, 18}, {-2.0f, NAN, 19}, {-INFINITY, NAN, 19},
                   {INFINITY, INFINITY, 0}, {0x1p127f, f32(0x42b00f34), 0}};
  for (const auto& r : r32) {
    float y;
    EXPECT_EQ(vekvm::log1pSpecial_32f(&r.x, &y), r.st) << r.x;
    // A NaN never compares equal to itself, so those rows are checked by their bits.
    if (std::isnan(r.y)) EXPECT_EQ(vt::bitsOf(y), kNan32); else EXPECT_EQ(y, r.y) << r.x;
  }
  const double r64[] = {-1.0, -2.0, -INFINITY, INFINITY};
  const int st64[] = {18, 19, 19, 0};
  for (int i = 0; i < 4; ++i) {
    double y;
    EXPECT_EQ(vekvm::log1pSpecial_64f(&r64[i], &y), st64[i]);
  }
  vt::Rng rng(11);
  mpfr_t mx, my;
  mpfr_init2(mx, 64);
  mpfr_init2(my, 160);
  // The first 3000 draws spread s evenly by exponent from 0.5 to 2^24. The rest start at 2^25,
  // where 1 is below the rounding step and x comes out equal to s; ln x and ln(1 + x) then differ
  // by far less than an ulp.
  for (int i = 0; i < 4000; ++i) {
    // s = 1 + x exact: x = s - 1 for s in [0.5, 2^24) (both series and table paths), or huge.
    const float s = i < 3000 ? float(std::exp2(rng.uniform(-1, 24))) : float(std::exp2(rng.uniform(25, 127.9)));
    const float x = s - 1.0f;
    // Draws whose float sum does not return to s are skipped, because the routine is meant for
    // arguments where forming 1 + x loses nothing that matters.
    if (x + 1.0f != s) continue;
    float y;
    EXPECT_EQ(vekvm::log1pSpecial_32f(&x, &y), 0);
    mpfr_set_flt(mx, x, MPFR_RNDN);
    mpfr_log1p(my, mx, MPFR_RNDN);
    // The routine is held to one ulp, tighter than the A21 and A11 kernels that hand arguments to
    // it.
    EXPECT_LE(vt::ulpError(y, my), 1.0) << x;
    // Subtracting in double starts again from s, so xd keeps the 1 for s up to 2^53, even where
    // the float x has already lost it.
    const double xd = double(s) - 1.0;
    double yd;
    EXPECT_EQ(vekvm::log1pSpecial_64f(&xd, &yd), 0);
    mpfr_set_d(mx, xd, MPFR_RNDN);
    mpfr_log1p(my, mx, MPFR_RNDN);
    EXPECT_LE(vt::ulpError(yd, my), 1.0) << xd;
  }
  mpfr_clear(mx);
  mpfr_clear(my);
}

// ---- accuracy -----------------------------------------------------------------------------------
std::vector<float> inputs32(int n) {
  vt::Rng rng(0x1p1f);
  std::vector<float> xs;
  // Taking the remainder over bit patterns covers zero, subnormals and every finite exponent about
  // equally, and stops before 0x7f800000, which is +Inf.
  for (int i = 0; i < n; ++i) xs.push_back(f32(uint32_t(rng.next() % 0x7f800000u)));  // all positives
  // Patterns below 0x3f800000 are magnitudes under 1, so the negated values never reach the pole.
  for (int i = 0; i < n / 2; ++i) xs.push_back(-f32(uint32_t(rng.next() % 0x3f800000u)));  // (-1, 0)
  for (int i = 0; i < n / 4; ++i) xs.push_back(float(rng.uniform(-1, 3)));
  // Dense near 0, near -1, around 2^127, around the [2/3, 4/3) edges of s, and 2^-24 upwards.
  for (uint32_t c : {0x3c000000u, 0xbc000000u, 0xbf7fffffu - 3000, 0x7f000000u - 1000,
                     0x3eaaaaabu - 1000, 0xbeaaaaabu - 1000})
    for (int d = 0; d <= 2000; ++d) xs.push_back(f32(c + d));
  for (int d = 0; d <= 3000; ++d) {
    // 0x33000000 is 2^-25, and 3000 steps of 3000 patterns end a little above 2^-24. Over this
    // stretch the rounded sum 1 + x begins to leave 1, on the negative side first because floats
    // are spaced twice as closely below 1.
    xs.push_back(f32(0x33000000u + 3000 * d));
    xs.push_back(f32(0xb3000000u + 3000 * d));
  }
  // With n = 40000 the list has 70000 random values, 6 * 2001 from the dense runs and 2 * 3001
  // from the last loop: 88008 in all.
  return xs;
}

std::vector<double> inputs64(int n) {
  vt::Rng rng(0xffffffffffffffffull);
  std::vector<double> xs;
  for (int i = 0; i < n; ++i) xs.push_back(f64(rng.next() % 0x7ff0000000000000ull));
  for (int i = 0; i < n / 2; ++i) xs.push_back(-f64(rng.next() % 0x3ff0000000000000ull));
  for (int i = 0; i < n / 4; ++i) xs.push_back(rng.uniform(-1, 3));
  // Each start is followed by the next 1000 bit patterns. The run from 0x7fefffffffffffff - 1000
  // ends exactly on DBL_MAX, so no infinity enters the list, and the last run straddles 1/3, where
  // s passes 4/3.
  for (uint64_t c : {0x3f80000000000000ull, 0xbf80000000000000ull, 0xbfefffffffffffffull - 2000,
                     0x7fefffffffffffffull - 1000, 0x3fd5555555555555ull - 500})
    for (int d = 0; d <= 1000; ++d) xs.push_back(f64(c + d));
  for (int d = 0; d <= 3000; ++d) {
    // The step of 2^40 patterns is 1/4096 of a binade, so the 3000 steps reach about 1.73 * 2^-53.
    xs.push_back(f64(0x3ca0000000000000ull + 0x10000000000ull * d));  // 2^-53 upwards
    xs.push_back(f64(0xbca0000000000000ull + 0x10000000000ull * d));
  }
  return xs;
}

TEST(Log1pAccuracy, Float) {
  const auto xs = inputs32(et::samples(40000));
  const char* names[3] = {"veksLog1p_32f_A21", "veksLog1p_32f_A24", "veksLog1p_32f_A11"};
  for (int s : {A21, A24, A11}) {
    // Both maxima start at zero for every class, so each printed line describes that kernel alone.
    double worst = 0, directed = 0;
    et::checkAccuracy<float>({names[s], k32(s), kBounds32[s]}, mpfr_log1p, xs, worst, directed);
    std::printf("%s: max %.3f ulp (nearest), %.3f ulp (directed modes)\n", names[s], worst, directed);
  }
}

TEST(Log1pAccuracy, Double) {
  const auto xs = inputs64(et::samples(30000));
  const char* names[3] = {"veksLog1p_64f_A50", "veksLog1p_64f_A53", "veksLog1p_64f_A26"};
  for (int s : {A50, A53, A26}) {
    double worst = 0, directed = 0;
    et::checkAccuracy<double>({names[s], k64(s), kBounds64[s]}, mpfr_log1p, xs, worst, directed);
    std::printf("%s: max %.3f ulp (nearest), %.3f ulp (directed modes)\n", names[s], worst, directed);
  }
}

}  // namespace
