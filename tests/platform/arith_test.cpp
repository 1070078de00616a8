// Platform layer: arithmetic in the caller's rounding and in its own (`*_r`), x86 min/max,
// compares, sign and bit operations, selection. References are MPFR's correctly rounded results
// (with the format's subnormals) and the x86 rules for NaN operands.
#include <utility>

#include "platform_testing.h"

namespace {

using namespace pt;
namespace vk = vekvm;

// The arithmetic tests run operand triples through callerOp or roundedOp under each caller
// rounding mode, and laneOk compares every lane with reference, the MPFR result, or with the
// quieted NaN operands. Separate tests check flags, traps and denormal controls on chosen
// operands. Min/max, compares and bit operations are checked against rules written out in plain
// scalar code. The order of the enumerators matters: arity and the loop in checkArithmetic depend
// on it, and kOpName is indexed by it.
enum Op { kAdd, kSub, kMul, kDiv, kFma, kFms, kFnma, kFnms, kSqrt };
const char* const kOpName[] = {"add", "sub", "mul", "div", "fma", "fms", "fnma", "fnms", "sqrt"};
// kSqrt is tested first because it also lies above kFma; the four fused forms then give 3 and the
// rest 2.
int arity(Op op) { return op == kSqrt ? 1 : op >= kFma ? 3 : 2; }

// The rounding comes from MXCSR at the time of the call, so the caller must set the register
// first.
template <class F> V<F> callerOp(Op op, V<F> a, V<F> b, V<F> c) {
  switch (op) {
    case kAdd: return a + b;
    case kSub: return a - b;
    case kMul: return a * b;
    case kDiv: return a / b;
    case kFma: return vk::fma(a, b, c);
    case kFms: return vk::fms(a, b, c);
    case kFnma: return vk::fnma(a, b, c);
    case kFnms: return vk::fnms(a, b, c);
    default: return vk::sqrt(a);
  }
}
// R is a template argument because the own-rounding functions take the mode at compile time. kFnms
// has no case and would fall into the square root, so checkArithmetic skips it.
template <int R, class F> V<F> roundedOp(Op op, V<F> a, V<F> b, V<F> c) {
  switch (op) {
    case kAdd: return vk::add_r<R>(a, b);
    case kSub: return vk::sub_r<R>(a, b);
    case kMul: return vk::mul_r<R>(a, b);
    case kDiv: return vk::div_r<R>(a, b);
    case kFma: return vk::fma_r<R>(a, b, c);
    case kFms: return vk::fms_r<R>(a, b, c);
    case kFnma: return vk::fnma_r<R>(a, b, c);
    default: return vk::sqrt_r<R>(a);
  }
}
// Turns a run-time rounding value into the template argument; anything other than the first three
// means toward zero.
template <class F> V<F> roundedOp(int r, Op op, V<F> a, V<F> b, V<F> c) {
  switch (r) {
    case vk::kNearest: return roundedOp<vk::kNearest, F>(op, a, b, c);
    case vk::kDown: return roundedOp<vk::kDown, F>(op, a, b, c);
    case vk::kUp: return roundedOp<vk::kUp, F>(op, a, b, c);
    default: return roundedOp<vk::kZero, F>(op, a, b, c);
  }
}
const int kRnd[4] = {vk::kNearest, vk::kDown, vk::kUp, vk::kZero};  // in the order of vt::kRoundingModes

// The IEEE result of op on finite/infinite operands in rnd (default NaN for an invalid case).
template <class F> F reference(Op op, F a, F b, F c, mpfr_rnd_t rnd) {
  // The exponent range is global MPFR state, so it is saved here and put back before returning;
  // otherwise later MPFR work would run in the narrow range of F.
  const mpfr_exp_t emin = mpfr_get_emin(), emax = mpfr_get_emax();
  mpfr_set_emin(Vec<F>::emin);
  mpfr_set_emax(Vec<F>::emax);
  mpfr_t r, x, y, z;
  // The result is rounded straight to the precision of F. Going through a wider result first could
  // round twice.
  mpfr_init2(r, Vec<F>::prec);
  mpfr_inits2(Vec<F>::prec, x, y, z, (mpfr_ptr)0);
  setExact(x, a);
  setExact(y, b);
  setExact(z, c);
  int t;
  switch (op) {
    case kAdd: t = mpfr_add(r, x, y, rnd); break;
    case kSub: t = mpfr_sub(r, x, y, rnd); break;
    case kMul: t = mpfr_mul(r, x, y, rnd); break;
    case kDiv: t = mpfr_div(r, x, y, rnd); break;
    case kFma: t = mpfr_fma(r, x, y, z, rnd); break;
    case kFms: t = mpfr_fms(r, x, y, z, rnd); break;
    // Fused negate-multiply-add is -(a*b)+c. Negating x is exact, so the single rounding still
    // happens in mpfr_fma.
    case kFnma: mpfr_neg(x, x, MPFR_RNDN); t = mpfr_fma(r, x, y, z, rnd); break;
    case kFnms: mpfr_neg(x, x, MPFR_RNDN); t = mpfr_fms(r, x, y, z, rnd); break;
    default: t = mpfr_sqrt(r, x, rnd); break;
  }
  // t tells on which side of the exact value r lies. mpfr_check_range brings r into the exponent
  // range and updates t, and mpfr_subnormalize needs that t to round to the fewer bits of a
  // subnormal without a double rounding error, so the order is fixed.
  t = mpfr_check_range(r, t, rnd);
  mpfr_subnormalize(r, t, rnd);
  F out;
  if (mpfr_nan_p(r)) out = defaultNaN<F>();
  else if constexpr (sizeof(F) == 4) out = mpfr_get_flt(r, rnd);
  else out = mpfr_get_d(r, rnd);
  mpfr_clears(r, x, y, z, (mpfr_ptr)0);
  // Restored only after the result has been converted and the variables cleared.
  mpfr_set_emin(emin);
  mpfr_set_emax(emax);
  return out;
}

// Checks one lane: a NaN operand propagates quieted (with two or more NaN operands, one of
// them: the compiler may commute the operands or choose another fused form); otherwise the
// MPFR result bit for bit.
template <class F> ::testing::AssertionResult laneOk(Op op, F a, F b, F c, F got, mpfr_rnd_t rnd) {
  std::vector<F> nans;
  const F ops[3] = {a, b, c};
  // Looks only at the operands the operation uses: a NaN in c must not excuse a wrong sum.
  for (int i = 0; i < arity(op); ++i)
    if (std::isnan(ops[i])) nans.push_back(quieted(ops[i]));
  bool ok;
  F want;
  if (nans.empty()) {
    want = reference(op, a, b, c, rnd);
    ok = vt::sameBits(got, want);
  } else {
    // The first NaN is kept just for the message; the loop below accepts any of the quieted
    // operands.
    want = nans[0];
    ok = false;
    for (F n : nans) ok |= vt::sameBits(got, n);
  }
  if (ok) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << kOpName[op] << "(" << vt::hexOf(a) << ", " << vt::hexOf(b)
                                       << ", " << vt::hexOf(c) << ") = " << vt::hexOf(got)
                                       << ", want " << vt::hexOf(want);
}

// Operand triples: every pair of the table with a third from the table, plus random triples.
template <class F> std::vector<std::array<F, 3>> triples() {
  const std::vector<F> s = mixed<F>(24, 7);
  std::vector<std::array<F, 3>> t;
  // The third index is a fixed mix of the other two, so it varies from pair to pair without a
  // third loop: i = 1, j = 2 picks entry 13 modulo the table size.
  for (size_t i = 0; i < s.size(); ++i)
    for (size_t j = 0; j < s.size(); ++j) t.push_back({s[i], s[j], s[(i * 7 + j * 3) % s.size()]});
  vt::Rng rng(99);
  for (int k = 0; k < 3000; ++k) {
    std::array<F, 3> x;
    for (F& v : x) {
      if constexpr (sizeof(F) == 4) v = rng.anyFloat(); else v = rng.anyDouble();
    }
    // Products near the third operand, where fused rounding matters.
    if (k & 1) x[2] = -x[0] * x[1];
    t.push_back(x);
  }
  return t;
}

// With rounded false, each caller mode is tested once and is itself the expected rounding. With
// rounded true, the four own roundings are tried under all four caller modes, 16 combinations, and
// the caller mode must make no difference.
template <class F> void checkArithmetic(bool rounded) {
  const auto t = triples<F>();
  constexpr int n = Vec<F>::n;
  for (int op = kAdd; op <= kSqrt; ++op) {
    if (rounded && op == kFnms) continue;  // no own-rounding form
    // Stops lane checks for an operation after ten failures, so one broken operation can't flood
    // the output.
    int bad = 0;
    for (int m = 0; m < 4; ++m) {
      for (int r = 0; r < (rounded ? 4 : 1); ++r) {
        // r indexes both kRnd and vt::kRoundingModes, which is why the two must list the modes in
        // the same order.
        const mpfr_rnd_t want = rounded ? vt::kRoundingModes[r].mpfr : vt::kRoundingModes[m].mpfr;
        for (size_t i = 0; i < t.size(); i += n) {
          Lanes<F> a, b, c;
          for (int l = 0; l < n; ++l) {
            // The last vector wraps round to the first triples, so no lane is left unset.
            const auto& x = t[(i + l) % t.size()];
            a[l] = x[0], b[l] = x[1], c[l] = x[2];
          }
          // Declared outside the inner block so that the lanes are unpacked and checked against
          // MPFR after the test's own floating-point state has gone out of scope.
          V<F> got;
          uint32_t before = 0, after = 0;
          {
            vt::FpStateScope scope;
            // Caller's flags set beforehand must survive the own-rounding operations untouched.
            before = kMasked | vt::kRoundingModes[m].rc | (rounded ? 0x15u : 0u);
            // The preset 0x15 sets IE, ZE and UE but leaves DE, OE and PE clear, so a form that
            // clears flags is caught as well as one that raises them.
            vk::write_mxcsr(before);
            got = rounded ? roundedOp<F>(kRnd[r], Op(op), vec(a), vec(b), vec(c))
                          : callerOp<F>(Op(op), vec(a), vec(b), vec(c));
            // The result has to be computed before MXCSR is read, or its flags would be missed.
            vk::force_eval(got);
            after = vk::read_mxcsr();
          }
          // Caller-mode operations may raise flags, so only the own-rounding forms must leave the
          // register unchanged.
          if (rounded) {
            EXPECT_EQ(after, before) << kOpName[op] << "_r raised flags under caller mode "
                                     << vt::kRoundingModes[m].name;
          }
          const Lanes<F> g = lanes<F>(got);
          for (int l = 0; l < n && bad < 10; ++l) {
            auto res = laneOk<F>(Op(op), a[l], b[l], c[l], g[l], want);
            if (!res) {
              ++bad;
              ADD_FAILURE() << res.message() << " caller mode " << vt::kRoundingModes[m].name
                            << (rounded ? " own rounding " : "")
                            << (rounded ? vt::kRoundingModes[r].name : "");
            }
          }
        }
      }
    }
  }
}

TEST(PlatformArith, CallerModeFollowsMxcsr32) { checkArithmetic<float>(false); }
TEST(PlatformArith, CallerModeFollowsMxcsr64) { checkArithmetic<double>(false); }
TEST(PlatformArith, OwnRoundingIgnoresMxcsrAndRaisesNothing32) { checkArithmetic<float>(true); }
TEST(PlatformArith, OwnRoundingIgnoresMxcsrAndRaisesNothing64) { checkArithmetic<double>(true); }

// Caller-mode operations raise their flags; with every exception unmasked the own-rounding
// forms still neither trap nor flag (suppress-all-exceptions), and denormals-are-zero and
// flush-to-zero apply to them as the caller set them.
TEST(PlatformArith, FlagsTrapsAndDenormalControls) {
  // big is the largest finite float; on the next line, tiny is the smallest normal one, 2^-126,
  // and sub the smallest subnormal.
  const vk::f32x16 one = vk::splat(1.0f), zero = vk::splat(0.0f), big = vk::f32(0x7f7fffffu);
  const vk::f32x16 tiny = vk::f32(0x00800000u), sub = vk::f32(0x00000001u);
  // These operations must run at run time, since one folded by the compiler would set no flag;
  // hence opaque on an operand and force_eval on the result.
  EXPECT_EQ(flagsOf(kMasked, [&] { vk::force_eval(vk::opaque(one) / zero); }), 0x04u);  // ZE
  EXPECT_EQ(flagsOf(kMasked, [&] { vk::force_eval(vk::opaque(big) * big); }), 0x28u);   // OE PE
  EXPECT_EQ(flagsOf(kMasked, [&] { vk::force_eval(vk::opaque(zero) / zero); }), 0x01u); // IE
  // 2^-126 * 0.5 is 2^-127, an exact subnormal, and masked underflow is flagged only when the
  // result is also inexact. The next line multiplies by about 1/3, which is inexact, and so gets
  // UE and PE.
  EXPECT_EQ(flagsOf(kMasked, [&] { vk::force_eval(vk::opaque(tiny) * vk::splat(0.5f)); }), 0x00u);
  EXPECT_EQ(flagsOf(kMasked, [&] { vk::force_eval(vk::opaque(tiny) * vk::f32(0x3eaaaaabu)); }), 0x30u);

  for (const auto& m : vt::kRoundingModes) {
    vt::FpStateScope scope;
    const uint32_t csr = m.rc;  // every exception unmasked
    vk::write_mxcsr(csr);
    // In turn these would raise divide-by-zero, overflow, invalid and underflow. The product of
    // tiny and 0.75 is exact, but with underflow unmasked a tiny result traps even then.
    vk::force_eval(vk::div_r<vk::kNearest>(vk::opaque(one), zero));
    vk::force_eval(vk::mul_r<vk::kUp>(vk::opaque(big), big));
    vk::force_eval(vk::sqrt_r<vk::kDown>(vk::opaque(-one)));
    vk::force_eval(vk::fma_r<vk::kZero>(vk::opaque(tiny), vk::splat(0.75f), zero));
    vk::force_eval(vk::div_r<vk::kNearest>(vk::opaque(vk::splat(1.0)), vk::splat(0.0)));
    EXPECT_EQ(vk::read_mxcsr(), csr) << m.name;
  }
  {
    vt::FpStateScope scope;
    const uint32_t csr = kMasked | vk::kMxcsrDaz | vk::kMxcsrFtz;
    vk::write_mxcsr(csr);
    // DAZ: a subnormal operand is a zero; FTZ: a subnormal result is a zero.
    const auto a = lanes<float>(vk::add_r<vk::kUp>(vk::opaque(sub), zero));
    // The exact product 2^-127 is subnormal, so flush-to-zero must turn it into zero in this form
    // and in the caller-mode one below.
    const auto b = lanes<float>(vk::mul_r<vk::kNearest>(vk::opaque(tiny), vk::splat(0.5f)));
    const auto c = lanes<float>(vk::opaque(tiny) * vk::splat(0.5f));
    EXPECT_EQ(vt::bitsOf(a[3]), 0u);
    EXPECT_EQ(vt::bitsOf(b[5]), 0u);
    EXPECT_EQ(vt::bitsOf(c[7]), 0u);
    // The flags are left out of the comparison because the caller-mode product above may set
    // underflow and precision; the control bits must be unchanged.
    EXPECT_EQ(vk::read_mxcsr() & ~vk::kMxcsrFlags, csr);
  }
  {
    vt::FpStateScope scope;
    vk::write_mxcsr(kMasked);
    const auto b = lanes<float>(vk::mul_r<vk::kNearest>(vk::opaque(tiny), vk::splat(0.5f)));
    // 0x00400000 is 2^-127, half the smallest normal float.
    EXPECT_EQ(vt::bitsOf(b[0]), 0x00400000u);  // subnormals kept without FTZ
  }
}

// x86 min/max: the second operand when either is a NaN or both are zeros, else the smaller /
// larger.
template <class F> void checkMinMax() {
  const std::vector<F> s = mixed<F>(8, 3);
  for (size_t i = 0; i < s.size(); ++i) {
    Lanes<F> a, b;
    // a repeats one value in every lane while b steps through the table five entries at a time.
    for (int l = 0; l < Vec<F>::n; ++l) a[l] = s[i], b[l] = s[(i + l * 5 + 1) % s.size()];
    const auto mn = lanes<F>(vk::min(vec(a), vec(b))), mx = lanes<F>(vk::max(vec(a), vec(b)));
    for (int l = 0; l < Vec<F>::n; ++l) {
      // a == b also holds for +0 and -0, where the choice of operand shows in the sign bit; for
      // other equal values both operands have the same bits.
      const bool second = std::isnan(a[l]) || std::isnan(b[l]) || a[l] == b[l];
      const F wmin = second ? b[l] : (a[l] < b[l] ? a[l] : b[l]);
      const F wmax = second ? b[l] : (a[l] > b[l] ? a[l] : b[l]);
      EXPECT_TRUE(vt::sameBits(mn[l], wmin)) << vt::hexOf(a[l]) << " " << vt::hexOf(b[l]);
      EXPECT_TRUE(vt::sameBits(mx[l], wmax)) << vt::hexOf(a[l]) << " " << vt::hexOf(b[l]);
    }
  }
}
TEST(PlatformArith, MinMaxKeepTheX86Rule) {
  checkMinMax<float>();
  checkMinMax<double>();
  // The 256-bit forms follow the same rule.
  const vk::f32x8 q = vk::f32x8c(0x7fc00000u), one = vk::f32x8c(0x3f800000u);
  float t[8];
  std::memcpy(t, &q, sizeof t);
  // The NaN comes first here, so the result is the second operand, 1.0; in the max below it comes
  // second and must be returned. Together they show that position decides, not NaN-ness.
  vk::f32x8 r = vk::min(q, one);
  std::memcpy(t, &r, sizeof t);
  EXPECT_EQ(t[0], 1.0f);
  r = vk::max(one, q);
  std::memcpy(t, &r, sizeof t);
  EXPECT_TRUE(std::isnan(t[7]));
}

// ---- compares: all 32 predicates, with the quiet / signalling flag behaviour ----------------
enum Rel { kLt = 1, kEq = 2, kGt = 4, kUn = 8 };
// For each of the first 16 predicates, the set of relations for which it is true. Predicate 5,
// not-less-than, holds for equal, greater and unordered operands. Predicates 16 to 31 repeat these
// truths and differ only in how they treat quiet NaNs, so the table is indexed with p & 15.
constexpr int kTruth[16] = {kEq, kLt, kLt | kEq, kUn, kLt | kGt | kUn, kEq | kGt | kUn, kGt | kUn,
                            kLt | kEq | kGt, kEq | kUn, kLt | kUn, kLt | kEq | kUn, 0, kLt | kGt,
                            kGt | kEq, kGt, 15};
// Whether each of the first 16 predicates raises invalid on a quiet NaN; bit 4 of the predicate
// flips the answer.
constexpr bool kSignalsBase[16] = {0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0};

template <class F> using CmpFn = decltype(vk::cmp_eq(V<F>{}, V<F>{})) (*)(V<F>, V<F>);
// The predicate is a template argument, so one function pointer per predicate is needed to let a
// loop choose it at run time.
template <class F, int... P> std::array<CmpFn<F>, 32> cmpTable(std::integer_sequence<int, P...>) {
  return {&vk::cmp<P>...};
}

template <class F> void checkCompares() {
  const auto table = cmpTable<F>(std::make_integer_sequence<int, 32>{});
  const std::vector<F> s = specials<F>();
  for (int p = 0; p < 32; ++p) {
    for (size_t i = 0; i < s.size(); ++i) {
      Lanes<F> a, b;
      // Lane 0 compares the value with itself, and later lanes with the entries that follow it,
      // wrapping at the end of the table.
      for (int l = 0; l < Vec<F>::n; ++l) a[l] = s[i], b[l] = s[(i + l) % s.size()];
      unsigned mask = 0;
      const uint32_t fl = flagsOf(kMasked, [&] { mask = table[p](vec(a), vec(b)); });
      bool anyNaN = false, anySNaN = false;
      for (int l = 0; l < Vec<F>::n; ++l) {
        // The NaN test must come first: both comparisons are false for a NaN, which would
        // otherwise end up as kGt.
        const int rel = (std::isnan(a[l]) || std::isnan(b[l])) ? kUn
                        : a[l] < b[l]                          ? kLt
                        : a[l] == b[l]                         ? kEq
                                                               : kGt;
        // The flags cover the whole vector, so a single NaN lane decides what is expected for the
        // entire row.
        anyNaN |= rel == kUn;
        anySNaN |= isSignallingNaN(a[l]) || isSignallingNaN(b[l]);
        EXPECT_EQ((mask >> l) & 1, (kTruth[p & 15] & rel) ? 1u : 0u)
            << "predicate " << p << " on " << vt::hexOf(a[l]) << ", " << vt::hexOf(b[l]);
      }
      // Predicate 1 (less-than) signals, while 17 is its quiet twin: the base entry and bit 4 are
      // both set, so they cancel. Predicate 16 is equality that signals, as only bit 4 is set.
      const bool signals = kSignalsBase[p & 15] != ((p & 16) != 0);
      // A signalling NaN raises invalid under every predicate, even the quiet ones.
      const bool invalid = anySNaN || (signals && anyNaN);
      // Looks at the invalid bit alone, as subnormal operands may set the denormal flag.
      EXPECT_EQ(fl & 0x01u, invalid ? 1u : 0u) << "predicate " << p << " row " << i;
    }
  }
  // The named compares are the quiet predicates they stand for.
  const std::vector<F> m = mixed<F>(40, 5);
  for (size_t i = 0; i < chunks(m); ++i) {
    const V<F> a = vec(chunk(m, i)), b = vec(chunk(m, i * 3 + 1));
    // From here only the masks are compared; the flags of the named forms are not.
    EXPECT_EQ(vk::cmp_eq(a, b), vk::cmp<_CMP_EQ_OQ>(a, b));
    EXPECT_EQ(vk::cmp_neq(a, b), vk::cmp<_CMP_NEQ_UQ>(a, b));
    EXPECT_EQ(vk::cmp_lt(a, b), vk::cmp<_CMP_LT_OQ>(a, b));
    EXPECT_EQ(vk::cmp_le(a, b), vk::cmp<_CMP_LE_OQ>(a, b));
    EXPECT_EQ(vk::cmp_gt(a, b), vk::cmp<_CMP_GT_OQ>(a, b));
    EXPECT_EQ(vk::cmp_ge(a, b), vk::cmp<_CMP_GE_OQ>(a, b));
    EXPECT_EQ(vk::cmp_nlt(a, b), vk::cmp<_CMP_NLT_UQ>(a, b));
    EXPECT_EQ(vk::cmp_nle(a, b), vk::cmp<_CMP_NLE_UQ>(a, b));
    EXPECT_EQ(vk::cmp_unord(a, b), vk::cmp<_CMP_UNORD_Q>(a, b));
    EXPECT_EQ(vk::cmp_ord(a, b), vk::cmp<_CMP_ORD_Q>(a, b));
    // A value is unordered with itself exactly when it is a NaN.
    EXPECT_EQ(vk::is_nan(a), vk::cmp<_CMP_UNORD_Q>(a, a));
  }
}
TEST(PlatformArith, ComparePredicates32) { checkCompares<float>(); }
TEST(PlatformArith, ComparePredicates64) { checkCompares<double>(); }

// ---- sign, bit operations, classification and selection: exact, no flags -------------------
template <class F> void checkBits() {
  using U = typename Vec<F>::U;
  const U sign = U(1) << (sizeof(F) * 8 - 1);
  const std::vector<F> s = specials<F>();
  for (size_t i = 0; i < chunks(s); ++i) {
    const Lanes<F> a = chunk(s, i), b = chunk(s, i + 1);
    Lanes<F> neg, ab, an, o, x, nd, sg, sel;
    unsigned inf = 0, nan = 0;
    // An irregular pattern, so that swapped operands or reversed lanes in select would show; with
    // 8 lanes only 0xc3 is left.
    const unsigned pick = 0xa5c3u & ((1u << Vec<F>::n) - 1);
    // All of these operations share one flag reading, so a flag raised by any of them fails the
    // check.
    const uint32_t fl = flagsOf(kMasked, [&] {
      const V<F> va = vec(a), vb = vec(b);
      neg = lanes<F>(-va), ab = lanes<F>(vk::abs(va)), an = lanes<F>(va & vb);
      o = lanes<F>(va | vb), x = lanes<F>(va ^ vb), nd = lanes<F>(vk::andnot(va, vb));
      sg = lanes<F>(vk::sign_of(va));
      sel = lanes<F>(vk::select(decltype(vk::is_nan(va))(pick), va, vb));
      inf = vk::is_inf_or_nan(va);
    });
    EXPECT_EQ(fl, 0u);
    // Kept out of the flag check: is_nan is held equal to an unordered compare, and such a compare
    // raises invalid on a signalling NaN.
    nan = vk::is_nan(vec(a));
    for (int l = 0; l < Vec<F>::n; ++l) {
      const U ua = bitsOf(a[l]), ub = bitsOf(b[l]);
      // Results are compared as integers, because a NaN never equals itself and the two zeros
      // compare equal.
      EXPECT_EQ(bitsOf(neg[l]), ua ^ sign);
      EXPECT_EQ(bitsOf(ab[l]), ua & ~sign);
      EXPECT_EQ(bitsOf(an[l]), ua & ub);
      EXPECT_EQ(bitsOf(o[l]), ua | ub);
      EXPECT_EQ(bitsOf(x[l]), ua ^ ub);
      EXPECT_EQ(bitsOf(nd[l]), ~ua & ub);
      EXPECT_EQ(bitsOf(sg[l]), ua & sign);
      // A set bit in pick takes the lane from the first operand, a clear one from the second.
      EXPECT_EQ(bitsOf(sel[l]), ((pick >> l) & 1) ? ua : ub);
      EXPECT_EQ((inf >> l) & 1, std::isfinite(a[l]) ? 0u : 1u);
      EXPECT_EQ((nan >> l) & 1, std::isnan(a[l]) ? 1u : 0u);
    }
  }
  // The classification ignores denormals-are-zero and raises nothing.
  vt::FpStateScope scope;
  vk::write_mxcsr(kMasked | vk::kMxcsrDaz);
  Lanes<F> t;
  // Bit pattern 1 is the smallest positive subnormal in both formats.
  t.fill(fromBits<F>(1));
  EXPECT_EQ(vk::is_inf_or_nan(vec(t)), 0u);
  EXPECT_EQ(vk::read_mxcsr() & vk::kMxcsrFlags, 0u);
}
TEST(PlatformArith, SignBitsClassificationSelection) {
  checkBits<float>();
  checkBits<double>();
}

}  // namespace
