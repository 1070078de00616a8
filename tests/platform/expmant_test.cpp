// Platform layer: getexp, getmant (every interval and sign control), scale and roundscale
// (every immediate), each against a model written from the operation's definition, over the
// special values and random values of every magnitude, in all four caller rounding modes.
#include <utility>

#include "platform_testing.h"

namespace {

using namespace pt;
namespace vk = vekvm;

// Fixed count and seed, so getexp, getmant and scale are checked on the same values in each run.
template <class F> std::vector<F> inputs() { return mixed<F>(200, 11); }

// ---- getexp -------------------------------------------------------------------------------------
template <class F> void checkGetexp() {
  std::vector<F> s = inputs<F>();
  for (size_t i = 0; i < chunks(s); ++i) {
    const Lanes<F> a = chunk(s, i);
    const Lanes<F> r = lanes<F>(vk::getexp(vec(a)));
    for (int l = 0; l < Vec<F>::n; ++l) {
      // floor(log2|x|), subnormals with their true exponent; -Inf for zeros, +Inf for infinities.
      F want = std::isnan(a[l]) ? quieted(a[l])
               : a[l] == 0      ? -std::numeric_limits<F>::infinity()
               : std::isinf(a[l]) ? std::numeric_limits<F>::infinity()
                                  : F(std::ilogb(a[l]));
      // Compares bits because a NaN does not equal itself and because -0 must not pass for +0.
      EXPECT_TRUE(vt::sameBits(r[l], want)) << vt::hexOf(a[l]) << " -> " << vt::hexOf(r[l]);
    }
  }
}
TEST(PlatformExpMant, Getexp) {
  checkGetexp<float>();
  checkGetexp<double>();
  vt::FpStateScope scope;
  vk::write_mxcsr(kMasked | vk::kMxcsrDaz);  // under DAZ a subnormal is a zero
  // The smallest subnormal, whose exponent would be -149 without DAZ. The double on the next line
  // also has its sign bit set, which must not change the -Inf.
  EXPECT_EQ(lanes<float>(vk::getexp(vk::f32(0x00000001u)))[0], -std::numeric_limits<float>::infinity());
  EXPECT_EQ(lanes<double>(vk::getexp(vk::f64(0x8000000000000001ull)))[0], -std::numeric_limits<double>::infinity());
}

// ---- getmant ------------------------------------------------------------------------------------
template <class F> F mantModel(F x, int interval, int sign, bool daz) {
  // NaN comes first: one with its sign bit set has to be quieted with its payload, not replaced by
  // the default NaN in the sign check below.
  if (std::isnan(x)) return quieted(x);
  // The flush keeps the sign and precedes the sign logic, so a negative subnormal acts as -0: it
  // gives -1 under kSignSrc and the default NaN under kSignNan.
  if (daz && std::fpclassify(x) == FP_SUBNORMAL) x = std::signbit(x) ? -F(0) : F(0);
  const bool neg = std::signbit(x);
  if (sign == vk::kSignNan && neg) return defaultNaN<F>();  // every negative input, -0 included
  const F s = (sign == vk::kSignSrc && neg) ? F(-1) : F(1);
  // Zeros and infinities have significand 1 whatever the interval, even where the interval itself
  // ends below 1.
  if (x == 0 || std::isinf(x)) return s;
  int e;
  // frexp returns a value in [1/2, 1), so doubling it and lowering e gives the form 1.m * 2^e. For
  // 12 it yields 0.75 and 4, which become m = 1.5 and e = 3.
  F m = std::frexp(std::fabs(x), &e) * 2;  // [1, 2)
  e -= 1;
  switch (interval) {
    case vk::kMant1To2: break;
    // An odd exponent is made even by halving m: 12 = 1.5 * 2^3 gives 0.75, as 12 = 0.75 * 4^2.
    // The test on the low bit also holds for negative odd exponents.
    case vk::kMantHalfTo2: if (e & 1) m /= 2; break;  // x = m * 4^k
    case vk::kMantHalfTo1: m /= 2; break;
    default: if (m >= F(1.5)) m /= 2; break;           // [3/4, 3/2)
  }
  return s * m;
}
template <class F> using UnaryFn = V<F> (*)(V<F>);
// Getmant controls are template arguments, so the table makes them selectable in a loop. Entry K
// stands for interval K / 3 and sign K % 3, and checkGetmant must split k the same way.
template <class F, int... K> std::array<UnaryFn<F>, 12> mantTable(std::integer_sequence<int, K...>) {
  return {&vk::getmant<K / 3, K % 3>...};
}
template <class F> void checkGetmant(bool daz) {
  const auto table = mantTable<F>(std::make_integer_sequence<int, 12>{});
  std::vector<F> s = inputs<F>();
  vt::FpStateScope scope;
  vk::write_mxcsr(kMasked | (daz ? vk::kMxcsrDaz : 0));
  for (int k = 0; k < 12; ++k) {
    for (size_t i = 0; i < chunks(s); ++i) {
      const Lanes<F> a = chunk(s, i);
      const Lanes<F> r = lanes<F>(table[k](vec(a)));
      for (int l = 0; l < Vec<F>::n; ++l) {
        const F want = mantModel(a[l], k / 3, k % 3, daz);
        EXPECT_TRUE(vt::sameBits(r[l], want))
            << "interval " << k / 3 << " sign " << k % 3 << (daz ? " DAZ " : " ") << vt::hexOf(a[l])
            << " -> " << vt::hexOf(r[l]) << ", want " << vt::hexOf(want);
      }
    }
  }
}
TEST(PlatformExpMant, GetmantEveryControl) {
  checkGetmant<float>(false);
  checkGetmant<double>(false);
  checkGetmant<float>(true);
  checkGetmant<double>(true);
}

// ---- scale --------------------------------------------------------------------------------------
// a * 2^floor(e) with one rounding; NaN operands give NaN (a's first); 0 * 2^+Inf and
// Inf * 2^-Inf the default NaN; finite nonzero a with e = +-Inf gives +-Inf / +-0.
template <class F> F scaleModel(F a, F e, mpfr_rnd_t rnd) {
  constexpr F inf = std::numeric_limits<F>::infinity();
  if (std::isnan(a)) return quieted(a);
  if (std::isnan(e)) return quieted(e);
  if (a == 0) return e == inf ? defaultNaN<F>() : a;
  if (std::isinf(a)) return e == -inf ? defaultNaN<F>() : a;
  if (std::isinf(e)) return e > 0 ? std::copysign(inf, a) : std::copysign(F(0), a);
  const F fe = std::floor(e);
  // The clamp keeps the conversion to long defined for exponents such as 3e38. It changes no
  // result: 2^5000 overflows even the smallest double subnormal, and 2^-5000 takes the largest
  // double far below the subnormals.
  const long n = fe > 5000 ? 5000 : fe < -5000 ? -5000 : long(fe);
  Ref x(Vec<F>::prec);
  setExact(x.v, a);
  mpfr_mul_2si(x.v, x.v, n, MPFR_RNDN);  // exact in MPFR's range
  return roundTo<F>(x.v, rnd);
}
template <class F> void checkScale() {
  std::vector<F> as = inputs<F>();
  // Exponents: specials, small integers and fractions (floor of negative fractions), the ranges
  // that overflow or reach the subnormals.
  std::vector<F> es = specials<F>();
  vt::Rng rng(5);
  for (int i = 0; i < 300; ++i) es.push_back(F(rng.uniform(-1200, 1200)));
  for (int i = 0; i < 100; ++i) es.push_back(F(rng.uniform(-3, 3)));
  for (const auto& m : vt::kRoundingModes) {
    for (size_t i = 0; i < chunks(as); ++i) {
      // Takes every third exponent chunk but shifts the start by i, so successive rows of a meet
      // different exponents.
      for (size_t j = 0; j < chunks(es); j += 3) {
        const Lanes<F> a = chunk(as, i), e = chunk(es, j + i);
        Lanes<F> r;
        {
          // The rounding mode is set just around the call under test; the model receives the mode
          // as an argument instead.
          vt::FpStateScope scope;
          vk::write_mxcsr(kMasked | m.rc);
          r = lanes<F>(vk::scale(vec(a), vec(e)));
        }
        for (int l = 0; l < Vec<F>::n; ++l) {
          const F want = scaleModel(a[l], e[l], m.mpfr);
          EXPECT_TRUE(vt::sameBits(r[l], want)) << "scale(" << vt::hexOf(a[l]) << ", " << vt::hexOf(e[l])
                                               << ") " << m.name << " = " << vt::hexOf(r[l])
                                               << ", want " << vt::hexOf(want);
        }
      }
    }
  }
}
TEST(PlatformExpMant, ScaleInEveryCallerMode) {
  checkScale<float>();
  checkScale<double>();
}
// Lanes that are not NaN raise only the flags of their own scaling (no flag from the NaN
// handling), and a NaN exponent gives a NaN beside finite lanes.
TEST(PlatformExpMant, ScaleFlags) {
  Lanes<float> a, e;
  a.fill(3e38f);
  e.fill(3e38f);
  e[1] = vt::f32(0x7fc00000u);
  a[2] = vt::f32(0x7fc00001u);
  Lanes<float> r;
  // 3e38 * 2^3e38 overflows in the ordinary lanes, which gives overflow (0x08) and inexact (0x20).
  // The quiet NaNs in lanes 1 and 2 must not add the invalid flag.
  EXPECT_EQ(flagsOf(kMasked, [&] { r = lanes<float>(vk::scale(vec(a), vec(e))); }), 0x28u);  // OE PE
  EXPECT_TRUE(std::isnan(r[1]) && std::isnan(r[2]));
  a.fill(1.5f);
  e.fill(3e-8f);  // floor 0: exact; a + e would be inexact
  e[3] = vt::f32(0x7fc00000u);
  EXPECT_EQ(flagsOf(kMasked, [&] { r = lanes<float>(vk::scale(vec(a), vec(e))); }), 0x00u);
  EXPECT_EQ(r[0], 1.5f);
}

// ---- roundscale: all 256 immediates --------------------------------------------------------------
template <class F> F roundscaleModel(F x, int imm, int callerDir, bool& inexact) {
  // Cleared before the early returns, since the caller reads it for NaN, infinite and zero inputs
  // too.
  inexact = false;
  if (std::isnan(x)) return quieted(x);
  if (std::isinf(x) || x == 0) return x;
  const int M = imm >> 4;
  // A caller direction is an index into vt::kRoundingModes, so that table's order has to match the
  // cases of the switch below.
  const int dir = (imm & vk::kRsCurrent) ? callerDir : (imm & 3);
  Ref t(Vec<F>::prec + 8);
  setExact(t.v, x);
  // Scaling by 2^M turns the kept fraction bits into integer bits, and the rounding is then a
  // plain rint. With M = 1 and nearest, 2.3 becomes 4.6, then 5, then 2.5.
  mpfr_mul_2si(t.v, t.v, M, MPFR_RNDN);
  switch (dir) {
    case 0: mpfr_rint(t.v, t.v, MPFR_RNDN); break;
    case 1: mpfr_rint(t.v, t.v, MPFR_RNDD); break;
    case 2: mpfr_rint(t.v, t.v, MPFR_RNDU); break;
    default: mpfr_rint(t.v, t.v, MPFR_RNDZ); break;
  }
  mpfr_mul_2si(t.v, t.v, -M, MPFR_RNDN);
  F r = roundTo<F>(t.v, MPFR_RNDN);  // exact
  // A result that vanishes keeps the sign of its input: -0.3 rounded to an integer is -0.
  if (r == 0) r = std::copysign(F(0), x);
  inexact = r != x;
  return r;
}
template <class F, int... I> std::array<UnaryFn<F>, 256> rsTable(std::integer_sequence<int, I...>) {
  return {&vk::roundscale<I>...};
}
template <class F> void checkRoundscale() {
  const auto table = rsTable<F>(std::make_integer_sequence<int, 256>{});
  std::vector<F> s = specials<F>();
  vt::Rng rng(17);
  for (int i = 0; i < 64; ++i) s.push_back(F(rng.uniform(-40, 40)));
  for (int i = 0; i < 32; ++i) s.push_back(F(rng.uniform(-1, 1) * 1e-3));
  // Ties, where nearest-even shows: 2.5 goes to 2 and 0.5 to 0.
  s.push_back(F(2.5)), s.push_back(F(-2.5)), s.push_back(F(0.5)), s.push_back(F(-0.5));
  // Small values for larger M: 1/64 is a tie at M = 5, and 3/65536 is 1.5 steps at M = 15, while
  // -5/131072 is -1.25 steps there.
  s.push_back(F(1.0 / 64)), s.push_back(F(3.0 / 65536)), s.push_back(F(-5.0 / 131072));
  for (int imm = 0; imm < 256; ++imm) {
    for (int m = 0; m < 4; ++m) {
      if (!(imm & vk::kRsCurrent) && m > 0) continue;  // the caller's mode does not apply
      for (size_t i = 0; i < chunks(s); ++i) {
        const Lanes<F> a = chunk(s, i);
        Lanes<F> r;
        const uint32_t fl = flagsOf(kMasked | vt::kRoundingModes[m].rc,
                                    [&] { r = lanes<F>(table[imm](vec(a))); });
        bool anyInexact = false, anySNaN = false;
        for (int l = 0; l < Vec<F>::n; ++l) {
          bool inexact;
          const F want = roundscaleModel(a[l], imm, m, inexact);
          anyInexact |= inexact;
          anySNaN |= isSignallingNaN(a[l]);
          EXPECT_TRUE(vt::sameBits(r[l], want)) << "imm " << imm << " mode " << m << ": "
                                                << vt::hexOf(a[l]) << " -> " << vt::hexOf(r[l])
                                                << ", want " << vt::hexOf(want);
        }
        // The flags belong to the whole vector, so one signalling NaN or one inexact lane is
        // enough to expect them. The comparison below looks at invalid and inexact and ignores the
        // other flags.
        const uint32_t wantFlags = (anySNaN ? 0x01u : 0u) | (anyInexact && !(imm & vk::kRsNoInexact) ? 0x20u : 0u);
        EXPECT_EQ(fl & 0x21u, wantFlags) << "imm " << imm << " mode " << m;
      }
    }
  }
}
TEST(PlatformExpMant, RoundscaleEveryImmediate32) { checkRoundscale<float>(); }
TEST(PlatformExpMant, RoundscaleEveryImmediate64) { checkRoundscale<double>(); }
TEST(PlatformExpMant, RoundscaleUnderDaz) {
  vt::FpStateScope scope;
  vk::write_mxcsr(kMasked | vk::kMxcsrDaz);
  const auto r = lanes<float>(vk::roundscale<vk::kRsUp>(vk::f32(0x00000001u)));
  EXPECT_EQ(vt::bitsOf(r[0]), 0u);  // a zero, not 1
  EXPECT_EQ(vk::read_mxcsr() & vk::kMxcsrFlags, 0u);
}

}  // namespace
