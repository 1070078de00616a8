// The hypotenuse routine, its table square root and the seed table, tested directly
// (the Abs and Hypot kernels reach them only for special elements).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "arith/hypot.h"
#include "arith/inv_sqrt_seed_table.h"
#include "vekvm_test.h"

namespace {

using vekvm::hypotSpecial_32f;
using vekvm::hypotSpecial_64f;
using vekvm::invSqrtSeedTable;

// Checks the seed table, hypotSpecial_32f/64f and tableSqrt against MPFR or fixed bit patterns.
// The table tests rebuild entries from their nodes, and the special-value test compares result
// bits and status for both calling forms. For accuracy, hardPair draws operands, maxError sets the
// rounding mode and runs the routine on them, and errorOf measures each result in ulps against a
// 256-bit hypotenuse. The random generators start from fixed seeds, so a failure can be repeated.
TEST(InvSqrtSeedTable, TellingRows) {
  const struct { int i; double v; } rows[] = {
      {0, 1.0},           {1, 0.998046875},   {2, 0.99609375},      {255, 0.7080078125},
      {256, 0.70703125},  {257, 0.70556640625}, {511, 0.50048828125}, {512, 0.5},
  };
  for (const auto& r : rows) EXPECT_EQ(invSqrtSeedTable[r.i], r.v) << r.i;
}

// Nodes are 1/256 apart on [1, 2) and 1/128 apart on [2, 4], so both halves take 256 steps and
// index 512 is the end point 4, whose reciprocal root is 0.5. Index 257 gives 2 + 1/128 =
// 2.0078125.
TEST(InvSqrtSeedTable, EveryEntryIsTheRoundedReciprocalRoot) {
  mpfr_t m, c;
  mpfr_init2(m, 64);
  mpfr_init2(c, 11);
  for (int i = 0; i <= 512; ++i) {
    const double node = i < 256 ? 1.0 + i / 256.0 : 2.0 + (i - 256) / 128.0;
    mpfr_set_d(m, node, MPFR_RNDN);
    mpfr_rec_sqrt(c, m, MPFR_RNDN);  // one rounding, to 11 significant bits
    EXPECT_EQ(invSqrtSeedTable[i], mpfr_get_d(c, MPFR_RNDN)) << i;
    // Eleven significant bits are the implicit one and 10 stored ones, so the low 52 - 10 = 42
    // fraction bits have to be zero.
    EXPECT_EQ(vt::bitsOf(invSqrtSeedTable[i]) & ((1ull << 42) - 1), 0u) << i;
  }
  mpfr_clears(m, c, nullptr);
}

// ---- special values ---------------------------------------------------------------------------
TEST(HypotSpecial, InfinitiesNaNsAndZeros) {
  const double inf = INFINITY;
  // qa is a quiet NaN with payload 0xabc. sb is negative and signalling, so its expected result
  // has the quiet bit added: 0xfff8000000000def.
  const double qa = vt::f64(0x7ff8000000000abcull), sb = vt::f64(0xfff0000000000def);
  struct Row { double a, b; uint64_t want; };
  const Row rows[] = {
      {inf, qa, 0x7ff0000000000000ull},  {qa, -inf, 0x7ff0000000000000ull},
      {-inf, 5, 0x7ff0000000000000ull},  {0, -inf, 0x7ff0000000000000ull},
      {-inf, inf, 0x7ff0000000000000ull}, {sb, inf, 0x7ff0000000000000ull},
      {qa, sb, 1},  // two NaNs: a*b, quiet, with the payload of one of them (1 marks it)
      {sb, qa, 1},
      {qa, 1, 0x7ff8000000000abcull},    {2, sb, 0xfff8000000000defull},
      {0.0, -0.0, 0},                    {-0.0, -0.0, 0},
  };
  for (const Row& r : rows) {
    const uint64_t quiet = 0x0008000000000000ull;
    const uint64_t qA = vt::bitsOf(r.a) | quiet, qB = vt::bitsOf(r.b) | quiet;
    double pair[2] = {r.a, r.b}, o1, o2;
    hypotSpecial_64f(pair, &o1);
    // With two NaNs either operand may supply the result, so the first call's output picks which
    // one is expected. If it matches neither, want becomes qB and the comparison below still
    // fails.
    const uint64_t want = r.want != 1 ? r.want : vt::bitsOf(o1) == qA ? qA : qB;
    EXPECT_EQ(hypotSpecial_64f(pair, &o1), 0);
    EXPECT_EQ(hypotSpecial_64f(&r.a, &r.b, &o2), 0);
    EXPECT_EQ(vt::bitsOf(o1), want) << vt::hexOf(r.a) << " " << vt::hexOf(r.b);
    EXPECT_EQ(vt::bitsOf(o2), want);
    // The same rows in single precision (NaN payloads moved to the float positions).
    auto narrow = [](double x) { return std::isnan(x) ? vt::f32(uint32_t(vt::bitsOf(x) >> 32) | (uint32_t(vt::bitsOf(x)) & 0xfff)) : float(x); };
    float f[2] = {narrow(r.a), narrow(r.b)}, g1, g2;
    EXPECT_EQ(hypotSpecial_32f(f, &g1), 0);
    EXPECT_EQ(hypotSpecial_32f(&f[0], &f[1], &g2), 0);
    EXPECT_TRUE(vt::sameBits(g1, g2));
    // Tests want and not r.want, because the marker 1 has already been replaced by real NaN bits
    // there.
    if (std::isnan(vt::f64(want))) {
      const uint32_t g = vt::bitsOf(g1), fa = vt::bitsOf(f[0]) | 0x00400000u,
                     fb = vt::bitsOf(f[1]) | 0x00400000u;
      EXPECT_TRUE((std::isnan(f[0]) && g == fa) || (std::isnan(f[1]) && g == fb)) << vt::hexOf(g1);
    } else {
      EXPECT_TRUE(vt::sameBits(g1, float(vt::f64(r.want)))) << vt::hexOf(g1);
    }
  }
  // Finite operands can still overflow: 1.5e308 times the root of 2 is about 2.12e308, above the
  // largest double, and 3e38 gives about 4.24e38, above the largest float.
  double big[2] = {1.5e308, 1.5e308}, o;
  hypotSpecial_64f(big, &o);
  EXPECT_EQ(o, inf);
  float bigf[2] = {3e38f, 3e38f}, of;
  hypotSpecial_32f(bigf, &of);
  EXPECT_EQ(of, INFINITY);
}

// ---- accuracy -----------------------------------------------------------------------------------
template <class T>
double errorOf(T a, T b, T got) {
  // Float operands widen to double exactly, so mpfr_set_d loses nothing for either type. The
  // roundings are named in the calls, so the reference does not follow the MXCSR mode set by
  // maxError.
  mpfr_t x, y, h;
  mpfr_inits2(256, x, y, h, nullptr);
  mpfr_set_d(x, a, MPFR_RNDN);
  mpfr_set_d(y, b, MPFR_RNDN);
  mpfr_hypot(h, x, y, MPFR_RNDN);
  double e = vt::ulpError(got, h);
  mpfr_clears(x, y, h, nullptr);
  return e;
}

// Random operands over the whole range, and the hard ones: both tiny or subnormal, both huge,
// one far larger than the other, nearly equal, exponent differences around the split limit.
template <class T>
void hardPair(vt::Rng& rng, T& a, T& b) {
  using L = std::numeric_limits<T>;
  // emin is the exponent of the smallest subnormal: -1021 - 53 = -1074 for double and -125 - 24 =
  // -149 for float. As signedUnit starts at 0.5, at(e) has a magnitude from 2^(e-1) up to 2^e.
  const int emin = L::min_exponent - L::digits, emax = L::max_exponent;
  auto signedUnit = [&] { return T(rng.uniform(0.5, 1.0)) * (rng.next() & 1 ? T(1) : T(-1)); };
  auto at = [&](int e) { return std::ldexp(signedUnit(), e); };
  switch (rng.next() % 8) {
    case 0: a = at(int(rng.next() % (emax - emin)) + emin); b = at(int(rng.next() % (emax - emin)) + emin); break;
    case 1: a = at(emin + int(rng.next() % 60)); b = at(emin + int(rng.next() % 60)); break;
    case 2: a = at(emax - int(rng.next() % 4)); b = at(emax - int(rng.next() % 8)); break;
    // b lies about 20 to 79 binades below a. It adds roughly b*b/(2a): at 2^-20 of a that is 2^-41
    // of a, still visible in 53 bits, while at 2^-30 it is 2^-61 and vanishes.
    case 3: { int e = int(rng.next() % (emax - emin)) + emin; a = at(e); b = at(e - 20 - int(rng.next() % 60)); break; }
    case 4: { int e = int(rng.next() % 200) - 100; a = at(e); b = at(e - int(rng.next() % 10)); break; }
    case 5: a = sizeof(T) == 4 ? T(rng.anyFloat()) : T(rng.anyDouble()); b = at(int(rng.next() % 64) - 32); break;
    // Small integers bring in zeros and exact results such as 3, 4, 5.
    case 6: a = T(int(rng.next() % 2000) - 1000); b = T(int(rng.next() % 2000) - 1000); break;
    // a is subnormal but within a factor of two of the smallest normal number, and b is of similar
    // size or smaller.
    default: a = at(L::min_exponent - 1); b = at(L::min_exponent - 1 - int(rng.next() % 30)); break;
  }
  // An infinite or NaN operand gives no finite hypotenuse to measure an ulp error against, so 1.25
  // takes its place.
  if (std::isnan(a) || std::isinf(a)) a = T(1.25);
}

// VEKVM_ACCURACY_MODE=1, 2 or 3 measures in a directed rounding mode and only prints (the
// one-ulp bound is that of round-to-nearest).
int accuracyMode() {
  const char* m = std::getenv("VEKVM_ACCURACY_MODE");
  // The mask keeps the value in 0..3 for indexing vt::kRoundingModes, so 5 selects mode 1. Unset
  // or non-numeric text gives 0.
  return m ? std::atoi(m) & 3 : 0;
}

template <class T, class F>
double maxError(F routine, int n, uint64_t seed) {
  vt::FpStateScope scope;
  const int mode = accuracyMode();
  vt::setMxcsr(vt::kMxcsrDefault | vt::kRoundingModes[mode].rc);
  vt::Rng rng(seed);
  double worst = 0;
  for (int i = 0; i < n; ++i) {
    T a, b, o;
    hardPair(rng, a, b);
    // Several cases of hardPair make a the larger operand, so a random swap lets the routine meet
    // the larger one in either position.
    if (rng.next() & 1) std::swap(a, b);
    routine(&a, &b, &o);
    const double e = errorOf<T>(a, b, o);
    if (mode == 0) {
      // EXPECT is used because an ASSERT cannot return from a function that yields a double; the
      // break below stops the sweep at the first excess instead.
      EXPECT_LE(e, 1.0) << vt::hexOf(a) << " " << vt::hexOf(b) << " -> " << vt::hexOf(o);
      if (e > 1.0) break;
    }
    worst = std::fmax(worst, e);
  }
  return worst;
}

TEST(HypotSpecial, WithinOneUlpOfMpfr) {
  // The lambda picks the three-pointer overload, since the bare overloaded name could not be
  // deduced as F.
  const double e64 = maxError<double>([](const double* a, const double* b, double* o) { hypotSpecial_64f(a, b, o); }, 60000, 5);
  const double e32 = maxError<float>([](const float* a, const float* b, float* o) { hypotSpecial_32f(a, b, o); }, 60000, 6);
  std::printf("hypotSpecial max error: 64f %.3f ulp, 32f %.3f ulp\n", e64, e32);
  // The larger operand subnormal (exponent field 0): scaled by 2^1002.
  const double s1 = vt::f64(0x000fffffffffffffull), s2 = vt::f64(0x0000000000000003ull), s3 = 5e-324;
  for (double a : {s1, s2, s3}) {
    for (double b : {0.0, s3, s2, a}) {
      double o;
      hypotSpecial_64f(&a, &b, &o);
      EXPECT_LE(errorOf<double>(a, b, o), 1.0) << vt::hexOf(a) << " " << vt::hexOf(b);
    }
  }
  // Here the squares overflow but the hypotenuse, about 1.414e308, does not, so a finite result is
  // required.
  double big[2] = {1e308, 1e308}, o;
  hypotSpecial_64f(big, &o);
  EXPECT_LE(errorOf<double>(1e308, 1e308, o), 1.0);
}

TEST(TableSqrt, SingleDoublesWithinOneUlp) {
  vt::Rng rng(17);
  mpfr_t x, r;
  mpfr_inits2(256, x, r, nullptr);
  double worst = 0;
  for (int i = 0; i < 50000; ++i) {
    // Exponents run from -1020 to 1019, which keeps v a normal finite number.
    const double v = std::ldexp(rng.uniform(1.0, 2.0), int(rng.next() % 2040) - 1020);
    const double got = vekvm::tableSqrt(v, 0.0);
    mpfr_set_d(x, v, MPFR_RNDN);
    mpfr_sqrt(r, x, MPFR_RNDN);
    const double e = vt::ulpError(got, r);
    ASSERT_LE(e, 1.0) << vt::hexOf(v);
    worst = std::fmax(worst, e);
  }
  std::printf("tableSqrt max error %.3f ulp\n", worst);
  mpfr_clears(x, r, nullptr);
}

}  // namespace
