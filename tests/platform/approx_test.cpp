// Platform layer: the approximations rcp14, rsqrt14, rcp28, rsqrt28 and exp2_23: their special
// values, that they raise no flag and ignore the caller's rounding mode, and sweeps against MPFR
// that print the largest relative error found.
//
// The default sweeps are random samples over the whole normal range. VEKVM_EXHAUSTIVE=1 runs
// every float of [1, 4) through the reciprocals (every significand at both exponent parities)
// and every float of [1, 2), [-2, -1) and [64, 128) through exp2_23 (two to three minutes).
#include <cstdio>

#include "platform_testing.h"

namespace {

using namespace pt;
namespace vk = vekvm;

// Each Fn value drives one approximation through the whole file: apply maps it to the vector call,
// exact maps it to the MPFR reference, and kName gives its printed name. sweep feeds whole vectors
// through apply, checks each lane against exact and gathers the worst errors in a Stats, which
// report prints. checkCases takes the other route, comparing exact bit patterns under each
// rounding mode with exceptions unmasked. A new enumerator needs a case in apply, exact and the
// bound switch of sweep, because their default branches all mean exp2_23.
enum Fn { kRcp14, kRsqrt14, kRcp28, kRsqrt28, kExp2 };
// Indexed by Fn, so the order must match the enumerators.
const char* const kName[] = {"rcp14", "rsqrt14", "rcp28", "rsqrt28", "exp2_23"};

template <class F> V<F> apply(Fn f, V<F> x) {
  switch (f) {
    case kRcp14: return vk::rcp14(x);
    case kRsqrt14: return vk::rsqrt14(x);
    case kRcp28: return vk::rcp28(x);
    case kRsqrt28: return vk::rsqrt28(x);
    default:
      // The double instantiation returns x only so that the template compiles; the tests use kExp2
      // with float alone.
      if constexpr (sizeof(F) == 4) return vk::exp2_23(x); else return x;
  }
}

// The exact value of f at x, to 200 bits.
template <class F> void exact(Fn f, F x, mpfr_t r) {
  // With the format's own precision the Ref holds x without rounding, so the only rounding is that
  // of the final MPFR call.
  Ref t(Vec<F>::prec);
  setExact(t.v, x);
  switch (f) {
    case kRcp14: case kRcp28: mpfr_ui_div(r, 1, t.v, MPFR_RNDN); break;
    case kRsqrt14: case kRsqrt28: mpfr_rec_sqrt(r, t.v, MPFR_RNDN); break;
    default: mpfr_exp2(r, t.v, MPFR_RNDN); break;
  }
}

// Passed by reference so that several sweeps can add to the same totals before one report.
struct Stats {
  double maxRel = 0;
  double maxUlp = 0;
  uint64_t count = 0;
};

// 28-bit bound: some value within 2^-28 relative of the exact result rounds (to nearest) to the
// returned value, i.e. got lies between the roundings of exact*(1 -+ 2^-28).
template <class F> bool within28BeforeRounding(F got, const mpfr_t ex) {
  // 256 bits keep both products exact: the factors need at most 29 bits and the reference from
  // sweep has 200, so 229 would do.
  Ref lo(256), hi(256);
  mpfr_mul_d(lo.v, ex, 1.0 - 0x1p-28, MPFR_RNDN);
  mpfr_mul_d(hi.v, ex, 1.0 + 0x1p-28, MPFR_RNDN);
  F a = roundTo<F>(lo.v, MPFR_RNDN), b = roundTo<F>(hi.v, MPFR_RNDN);
  // For a negative result the factor below 1 gives the bound nearer zero, which is the larger one,
  // so the ends must be swapped.
  if (a > b) std::swap(a, b);
  return got >= a && got <= b;
}

// Stops at the first value out of bounds, so a failing function prints one message and its
// statistics cover only the values up to that point.
template <class F> void sweep(Fn f, const std::vector<F>& xs, Stats& st) {
  constexpr int n = Vec<F>::n;
  Ref ex(200);
  for (size_t i = 0; i < xs.size(); i += n) {
    Lanes<F> a;
    // The last vector is filled up from the start of xs. With 20 values and 16 lanes, the second
    // vector takes indices 16 to 19 and then 0 to 11, and those repeats are counted again.
    for (int l = 0; l < n; ++l) a[l] = xs[(i + l) % xs.size()];
    const Lanes<F> r = lanes<F>(apply<F>(f, vec(a)));
    for (int l = 0; l < n; ++l) {
      exact(f, a[l], ex.v);
      const double rel = relError(r[l], ex.v);
      const double ulp = vt::ulpError(r[l], ex.v);
      st.maxRel = std::max(st.maxRel, rel);
      st.maxUlp = std::max(st.maxUlp, ulp);
      ++st.count;
      bool ok;
      switch (f) {
        case kRcp14: case kRsqrt14: ok = rel < 0x1p-14; break;
        // The plain relative error can't be used here: rounding to float alone can add up to
        // 2^-24, far more than the 2^-28 being tested.
        case kRcp28: case kRsqrt28: ok = within28BeforeRounding(r[l], ex.v); break;
        default: ok = rel < 0x1p-23; break;
      }
      if (!ok) {
        ADD_FAILURE() << kName[f] << "(" << vt::hexOf(a[l]) << ") = " << vt::hexOf(r[l])
                      << ", relative error " << rel;
        return;
      }
    }
  }
}
// A largest error of 2^-15 prints as 3.05e-05 (2^-15.00); when every result was exact the exponent
// prints as -inf.
template <class F> void report(Fn f, const Stats& st) {
  std::printf("  %-8s %s: %llu values, max relative error %.3g (2^%.2f), max %.3f ulp\n", kName[f],
              sizeof(F) == 4 ? "32f" : "64f", (unsigned long long)st.count, st.maxRel,
              st.maxRel > 0 ? std::log2(st.maxRel) : -INFINITY, st.maxUlp);
}

// Random values of every exponent in [2^lo, 2^hi), both signs unless positive.
template <class F> std::vector<F> logUniform(int count, int lo, int hi, bool positive, uint64_t seed) {
  // The fixed seed makes each run test the same values.
  vt::Rng rng(seed);
  std::vector<F> v;
  for (int i = 0; i < count; ++i) {
    // The significand comes from [1, 2) and the exponent is drawn separately, so small and large
    // magnitudes are both well covered. int() cuts toward zero, so draws between -1 and 1 all give
    // exponent 0.
    F x = F(std::ldexp(rng.uniform(1, 2), int(rng.uniform(lo, hi))));
    if (!positive && (rng.next() & 1)) x = -x;
    v.push_back(x);
  }
  return v;
}

TEST(PlatformApprox, SweepReciprocals) {
  for (Fn f : {kRcp14, kRsqrt14, kRcp28, kRsqrt28}) {
    // Negative inputs to a reciprocal square root give NaN, for which a relative error means
    // nothing, so those samples stay positive.
    const bool root = f == kRsqrt14 || f == kRsqrt28;
    {
      Stats st;
      // Inputs below 2^126 keep the reciprocal above 2^-126, the smallest normal float; the double
      // sweep uses 1022 for the same reason.
      sweep<float>(f, logUniform<float>(100000, -126, 126, root, 1 + f), st);
      if (exhaustive()) {
        std::vector<float> all;
        // Positive floats are ordered like their bit patterns, so counting from 1.0 (0x3f800000)
        // to just below 4.0 (0x40800000) visits 2^24 values once each.
        for (uint32_t u = 0x3f800000u; u < 0x40800000u; ++u) all.push_back(vt::f32(u));
        sweep<float>(f, all, st);
      }
      report<float>(f, st);
    }
    {
      Stats st;
      sweep<double>(f, logUniform<double>(50000, -1022, 1022, root, 11 + f), st);
      report<double>(f, st);
    }
  }
}

TEST(PlatformApprox, SweepExp2) {
  Stats st;
  vt::Rng rng(3);
  std::vector<float> xs;
  // From -126 to 128 the exact power is a normal float, where a relative bound makes sense.
  for (int i = 0; i < 100000; ++i) xs.push_back(float(rng.uniform(-126, 128)));
  // Adds arguments of tiny magnitude, which a uniform draw over the wide range would hardly ever
  // produce; their results lie close to 1.
  for (float x : logUniform<float>(20000, -40, 1, false, 4)) xs.push_back(x);
  sweep<float>(kExp2, xs, st);
  if (exhaustive()) {
    std::vector<float> all;
    for (uint32_t u = 0x3f800000u; u < 0x40000000u; ++u) all.push_back(vt::f32(u));
    // Bit patterns of negative floats grow with magnitude, so this walks from -1 down to just
    // short of -2.
    for (uint32_t u = 0xbf800000u; u < 0xc0000000u; ++u) all.push_back(vt::f32(u));
    // Runs from 64 to just below 128, up to the edge of overflow.
    for (uint32_t u = 0x42800000u; u < 0x43000000u; ++u) all.push_back(vt::f32(u));
    sweep<float>(kExp2, all, st);
  }
  report<float>(kExp2, st);
}

// ---- special values, flags and the caller's rounding ------------------------------------------
struct Case {
  // Raw bit patterns; those of float cases sit in the low 32 bits and are narrowed by the cast to
  // U in checkCases.
  uint64_t in, out;
};
template <class F> void checkCases(Fn f, const std::vector<Case>& cases) {
  for (const auto& m : vt::kRoundingModes) {
    for (const Case& c : cases) {
      Lanes<F> a;
      a.fill(fromBits<F>(typename Vec<F>::U(c.in)));
      Lanes<F> r;
      // Every exception unmasked: an approximation that raised anything would trap here.
      vt::FpStateScope scope;
      vk::write_mxcsr(m.rc);
      r = lanes<F>(apply<F>(f, vec(a)));
      // Comparing the whole register shows both that no flag was set and that the rounding mode
      // was left as it was. It has to be read before the next write.
      EXPECT_EQ(vk::read_mxcsr(), m.rc) << kName[f] << " raised a flag on " << vt::hexOf(a[0]);
      // Masks the exceptions again so that the checks and any message formatting can't trap.
      vk::write_mxcsr(kMasked);
      // Every lane was filled with the same input, so one lane is enough to look at.
      EXPECT_EQ(uint64_t(bitsOf(r[3])), c.out) << kName[f] << "(" << vt::hexOf(a[0]) << ") under "
                                               << m.name << " = " << vt::hexOf(r[3]);
    }
  }
}

TEST(PlatformApprox, Rcp28AndRsqrt28SpecialValues) {
  // Zeros and infinities swap while keeping their sign. The signalling NaN 0x7f812345 comes back
  // as 0x7fc12345: the quiet bit 0x00400000 is set and the payload kept.
  checkCases<float>(kRcp28, {{0x00000000, 0x7f800000}, {0x80000000, 0xff800000},
                             {0x7f800000, 0x00000000}, {0xff800000, 0x80000000},
                             {0x3f800000, 0x3f800000}, {0xbf800000, 0xbf800000},
                             {0x7fc12345, 0x7fc12345}, {0x7f812345, 0x7fc12345},
                             {0x40000000, 0x3f000000}});
  checkCases<double>(kRcp28, {{0x0000000000000000, 0x7ff0000000000000}, {0x8000000000000000, 0xfff0000000000000},
                              {0x7ff0000000000000, 0x0000000000000000}, {0xfff0000000000000, 0x8000000000000000},
                              {0x3ff0000000000000, 0x3ff0000000000000}, {0x7ff0000000012345, 0x7ff8000000012345}});
  // Only -0 gives -Inf; any other negative input gives the default NaN 0xffc00000. The row for
  // 0x80000001, the smallest negative subnormal, would expect -Inf if subnormals were taken as
  // zeros.
  checkCases<float>(kRsqrt28, {{0x00000000, 0x7f800000}, {0x80000000, 0xff800000},
                               {0x7f800000, 0x00000000}, {0xff800000, 0xffc00000},
                               {0xbf800000, 0xffc00000}, {0x80000001, 0xffc00000},
                               {0x3f800000, 0x3f800000}, {0x40800000, 0x3f000000},
                               {0x7f812345, 0x7fc12345}, {0xffc00001, 0xffc00001}});
  checkCases<double>(kRsqrt28, {{0x0000000000000000, 0x7ff0000000000000}, {0x8000000000000000, 0xfff0000000000000},
                                {0x7ff0000000000000, 0x0000000000000000}, {0xfff0000000000000, 0xfff8000000000000},
                                {0xbff0000000000000, 0xfff8000000000000}, {0x3ff0000000000000, 0x3ff0000000000000},
                                {0x7ff0000000012345, 0x7ff8000000012345}});
}

TEST(PlatformApprox, Exp2SpecialValues) {
  // Each row holds in all four rounding modes, so the +0 results must survive rounding up and the
  // +Inf results rounding toward zero.
  checkCases<float>(kExp2, {{0x7f800000, 0x7f800000},   // +Inf -> +Inf
                            {0xff800000, 0x00000000},   // -Inf -> +0
                            {0x7f812345, 0x7fc12345},   // NaN quieted, payload kept
                            {0xffc00001, 0xffc00001},
                            {0x00000000, 0x3f800000}, {0x80000000, 0x3f800000},
                            {0x00000001, 0x3f800000}, {0x807fffff, 0x3f800000},  // subnormal args count as 0
                            {0x3f800000, 0x40000000},   // 2^1 = 2
                            {0xc2fc0000, 0x00800000},   // 2^-126: the smallest normal
                            {0xc2fc0001, 0x00000000},   // below it: +0, never a subnormal
                            {0xc3150000, 0x00000000},   // -149
                            {0xc3000000, 0x00000000},   // -128
                            {0x42fe0000, 0x7f000000},   // 2^127
                            {0x43000000, 0x7f800000},   // 2^128 overflows to +Inf
                            {0x7f7fffff, 0x7f800000}, {0xff7fffff, 0x00000000}});
}

TEST(PlatformApprox, Rcp14AndRsqrt14SpecialValues) {
  for (const auto& m : vt::kRoundingModes) {
    vt::FpStateScope scope;
    // Exceptions stay masked here, unlike in checkCases, so this test covers values but not flags.
    vk::write_mxcsr(kMasked | m.rc);
    const float inf = std::numeric_limits<float>::infinity();
    // Both functions share this input: lanes 0 to 7 carry the cases the checks index below, and
    // the rest is padding.
    const Lanes<float> in = {0.0f, -0.0f, inf, -inf, vt::f32(0x7fc00000u), 1.0f, 4.0f, -1.0f,
                             0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    const auto r = lanes<float>(vk::rcp14(vec(in))), s = lanes<float>(vk::rsqrt14(vec(in)));
    EXPECT_TRUE(vt::sameBits(r[0], inf) && vt::sameBits(r[1], -inf));
    EXPECT_TRUE(vt::sameBits(r[2], 0.0f) && vt::sameBits(r[3], -0.0f));
    EXPECT_TRUE(std::isnan(r[4]) && std::isnan(s[4]) && std::isnan(s[7]));
    EXPECT_TRUE(vt::sameBits(s[0], inf) && vt::sameBits(s[1], -inf) && vt::sameBits(s[2], 0.0f));
    EXPECT_TRUE(std::isnan(s[3]));
    EXPECT_NEAR(r[5], 1.0f, 0x1p-14f);
    // An absolute 2^-15 around 0.5 is the same relative 2^-14 as the check around 1.0.
    EXPECT_NEAR(s[6], 0.5f, 0x1p-15f);
  }
}

}  // namespace
