// The two backends of the platform layer side by side: every operation that does not
// approximate gives the same bits, and raises the same MXCSR flags, on the build's vector backend
// (AVX-512 or AVX2) and on the generic backend, over special and random inputs, in all four
// rounding modes and with denormals-are-zero and flush-to-zero set.
//
// The vector backend is the build's own (namespace vekvm); the generic header is compiled a
// second time inside namespace vekvm_generic (the AVX2 backend holds that copy already, as its
// reference forms). In a generic build there is nothing to compare and the tests are skipped
// (CI runs them in the vector builds).
//
// Inputs never hold two NaN operands in one lane: which NaN x86 returns then depends on the
// operand order the compiler picks for a commutative or fused operation, in either backend.
//
// rcp14 and rsqrt14 are compared on AVX2 only: the processor's 14-bit tables are not reproduced,
// the generic and AVX2 backends return the (more accurate) 28-bit values instead. rcp28, rsqrt28 and exp2_23
// are our own functions and run the same steps in both backends, so they are compared too.
#include "platform_testing.h"

#if defined(VEKVM_SIMD_AVX512)
// The macro has to be set before the include, because the header is meant to open its second copy
// under this name and the generic half of BOTH looks its operations up there. Without it the
// second copy would not be reachable as vekvm_generic.
#define VEKVM_GENERIC_NS vekvm_generic
#include "platform/simd_generic.h"
constexpr const char* kBackend = "avx512";
#elif defined(VEKVM_SIMD_AVX2)
namespace vekvm_generic = vekvm_avx2_ref;
constexpr const char* kBackend = "avx2";
#endif

namespace {

using namespace pt;

#if defined(VEKVM_SIMD_AVX512) || defined(VEKVM_SIMD_AVX2)

// Reinterprets the leading sizeof(T) bytes of a as a T. The copy goes through memcpy, so NaN
// payloads and signed zeros arrive unchanged and no aliasing rule is broken. The source may be
// larger than the target: in<NS::i32x8>(n32) takes the first eight of sixteen integers.
template <class T, class A> T in(const A& a) {
  static_assert(sizeof(T) <= sizeof(A));
  T t;
  std::memcpy(&t, &a, sizeof t);
  return t;
}

// One MXCSR value to run under, with the name that failure messages print.
struct Config {
  uint32_t csr;
  const char* name;
};
// In these values the six flag bits are zero and the six exception masks are set, so nothing traps
// and a flag read afterwards was raised by the operation. 0xbfc0, for instance, is 0x8000 (FTZ) +
// 0x2000 (round down) + 0x1f80 (masks) + 0x40 (DAZ).
const Config kConfigs[] = {{0x1f80, "nearest"},          {0x3f80, "down"},
                           {0x5f80, "up"},               {0x7f80, "toward zero"},
                           {0x9fc0, "nearest DAZ FTZ"},  {0xbfc0, "down DAZ FTZ"},
                           {0x1fc0, "nearest DAZ"},      {0xdf80, "up FTZ"}};

// Shared by the calls of cross in all tests of the process and not reset between them. It caps the
// output at 30 reports; by then 30 failures are already recorded, so the run as a whole fails
// whatever follows.
int gMismatches = 0;

// Runs both forms under every configuration; compares result bytes and the flags raised.
template <class FA, class FG> void cross(const char* what, size_t row, FA fa, FG fg) {
  // fa and fg are called once per configuration, eight times in a row, so they must give the same
  // answer on each call and must not change what they capture.
  for (const Config& c : kConfigs) {
    using RA = decltype(fa());
    using RG = decltype(fg());
    // The two result types may be different classes, one per backend; equal size is what makes the
    // byte comparison below meaningful.
    static_assert(sizeof(RA) == sizeof(RG));
    RA ra;
    RG rg;
    uint32_t fla, flg;
    {
      vt::FpStateScope scope;
      // Writing the full register, flags included, just before the call gives both forms the same
      // clean start, so flags raised by one cannot leak into the reading of the other.
      vekvm::write_mxcsr(c.csr);
      ra = fa();
      // An empty asm statement that takes ra as a memory input. The compiler must have computed
      // and stored the result by this point, so it cannot move the arithmetic below the register
      // read and lose its flags.
      asm volatile("" : : "m"(ra));
      fla = vekvm::read_mxcsr();
    }
    {
      vt::FpStateScope scope;
      vekvm::write_mxcsr(c.csr);
      rg = fg();
      asm volatile("" : : "m"(rg));
      flg = vekvm::read_mxcsr();
    }
    // Bytes are compared, not values: +0 and -0 count as different, and two NaNs are equal only
    // with the same sign and payload.
    const bool same = std::memcmp(&ra, &rg, sizeof ra) == 0;
    // fla and flg hold the whole register, so a form that returned with a changed rounding mode or
    // DAZ bit is a mismatch as well. The message prints just the six flag bits, which can then
    // look equal.
    if ((!same || fla != flg) && gMismatches < 30) {
      ++gMismatches;
      std::string ha, hg;
      const auto* pa = reinterpret_cast<const uint8_t*>(&ra);
      const auto* pg = reinterpret_cast<const uint8_t*>(&rg);
      char buf[8];
      for (size_t i = 0; i < sizeof ra && i < 64; ++i) {
        // Bytes go out from the last to the first, so on little-endian x86 the hex string reads
        // like one large number: the highest lane stands at the left and lane 0 at the right.
        std::snprintf(buf, sizeof buf, "%02x", pa[sizeof ra - 1 - i]);
        ha += buf;
        std::snprintf(buf, sizeof buf, "%02x", pg[sizeof ra - 1 - i]);
        hg += buf;
      }
      ADD_FAILURE() << what << " row " << row << " under " << c.name << ": " << kBackend << " " << ha << " flags "
                    << std::hex << (fla & 0x3f) << ", generic " << hg << " flags " << (flg & 0x3f);
    }
  }
}
// One expression, compiled against each backend (NS names the backend's namespace).
#define BOTH(what, row, ...)                                      \
  cross(                                                          \
      what, row,                                                  \
      [&] {                                                       \
        namespace NS = ::vekvm;                                   \
        return __VA_ARGS__;                                       \
      },                                                          \
      [&] {                                                       \
        namespace NS = ::vekvm_generic;                           \
        return __VA_ARGS__;                                       \
      })

// Operand rows: specials and random values, with at most one NaN per lane across operands.
template <class F> struct Rows {
  // Parallel lists: the same index in a, b and c gives one operand row, so they must be filled
  // together.
  std::vector<Lanes<F>> a, b, c;
};
// Pairs each chunk of the value list with chunks at shifted positions, so specials meet both
// specials and random values. With n chunks it yields n times n/2 rows, rounded up. The seed fixes
// the rows, so a row number in a failure message can be reproduced.
template <class F> Rows<F> rows(uint64_t seed) {
  const std::vector<F> s = mixed<F>(160, seed);
  Rows<F> r;
  vt::Rng rng(seed * 7 + 1);
  for (size_t i = 0; i < chunks(s); ++i) {
    for (size_t j = 0; j < chunks(s); j += 2) {
      // The shifted indices run past chunks(s), so this relies on chunk accepting them. The factor
      // 5 moves c at another pace than b, which keeps the three operands from marching in step.
      Lanes<F> a = chunk(s, i), b = chunk(s, i + j + 1), c = chunk(s, i * 5 + j + 3);
      for (int l = 0; l < Vec<F>::n; ++l) {
        // a keeps its NaN and b gives way. This has to come before the test of c, which counts on
        // at most one of a and b being NaN.
        if (std::isnan(a[l]) && std::isnan(b[l])) b[l] = F(1.5);
        if ((std::isnan(a[l]) || std::isnan(b[l])) && std::isnan(c[l])) c[l] = F(-0.75);
        // In every third lane c is the negated, already rounded product, so a fused a * b + c
        // leaves just the rounding error. With float a = b = 1 + 2^-23 the exact product is 1 +
        // 2^-22 + 2^-46, c is -(1 + 2^-22), and the fused result is 2^-46; a form that rounds
        // twice would give 0. If a * b is infinity times zero, c becomes the lane's one NaN.
        if (l % 3 == 0 && !std::isnan(a[l]) && !std::isnan(b[l])) c[l] = -a[l] * b[l];  // fused cancellation
      }
      r.a.push_back(a), r.b.push_back(b), r.c.push_back(c);
    }
  }
  return r;
}

// Runs each operation on every row through BOTH. An operation that exists for one element width
// only cannot be added here, since the body is compiled for float and double alike.
template <class F> void crossArithmetic() {
  const Rows<F> r = rows<F>(sizeof(F));
  for (size_t i = 0; i < r.a.size(); ++i) {
    const auto &a = r.a[i], &b = r.b[i], &c = r.c[i];
// NS is not declared here: it resolves inside the lambdas of BOTH, so the same text loads the
// vector type of whichever backend is being compiled. The element size chooses between sixteen
// floats and eight doubles.
#define VA in<std::conditional_t<sizeof(F) == 4, NS::f32x16, NS::f64x8>>
    BOTH("add", i, VA(a) + VA(b));
    BOTH("sub", i, VA(a) - VA(b));
    BOTH("mul", i, VA(a) * VA(b));
    BOTH("div", i, VA(a) / VA(b));
    BOTH("fma", i, NS::fma(VA(a), VA(b), VA(c)));
    BOTH("fms", i, NS::fms(VA(a), VA(b), VA(c)));
    BOTH("fnma", i, NS::fnma(VA(a), VA(b), VA(c)));
    BOTH("fnms", i, NS::fnms(VA(a), VA(b), VA(c)));
    BOTH("sqrt", i, NS::sqrt(VA(a)));
    BOTH("min", i, NS::min(VA(a), VA(b)));
    BOTH("max", i, NS::max(VA(a), VA(b)));
    // The _r forms take their rounding mode as a template argument, while cross still varies the
    // mode in the register. The mode constants come from vekvm in both lambdas, so the generic
    // backend must accept the same values.
    BOTH("add_r", i, NS::add_r<vekvm::kNearest>(VA(a), VA(b)));
    BOTH("sub_r", i, NS::sub_r<vekvm::kDown>(VA(a), VA(b)));
    BOTH("mul_r", i, NS::mul_r<vekvm::kUp>(VA(a), VA(b)));
    BOTH("div_r", i, NS::div_r<vekvm::kZero>(VA(a), VA(b)));
    BOTH("div_r up", i, NS::div_r<vekvm::kUp>(VA(a), VA(b)));
    BOTH("sqrt_r", i, NS::sqrt_r<vekvm::kUp>(VA(a)));
    BOTH("fma_r", i, NS::fma_r<vekvm::kDown>(VA(a), VA(b), VA(c)));
    BOTH("fma_r near", i, NS::fma_r<vekvm::kNearest>(VA(a), VA(b), VA(c)));
    BOTH("fms_r", i, NS::fms_r<vekvm::kZero>(VA(a), VA(b), VA(c)));
    BOTH("fnma_r", i, NS::fnma_r<vekvm::kUp>(VA(a), VA(b), VA(c)));
    BOTH("neg", i, -VA(a));
    BOTH("abs", i, NS::abs(VA(a)));
    BOTH("and", i, VA(a) & VA(b));
    BOTH("or", i, VA(a) | VA(b));
    BOTH("xor", i, VA(a) ^ VA(b));
    BOTH("andnot", i, NS::andnot(VA(a), VA(b)));
    BOTH("sign_of", i, NS::sign_of(VA(a)));
    BOTH("is_nan", i, NS::is_nan(VA(a)));
    BOTH("is_inf_or_nan", i, NS::is_inf_or_nan(VA(a)));
    // The mask type is taken from is_nan, which lets one line serve both lane counts and both
    // backends. Adding i changes the lane pattern from row to row.
    BOTH("select", i, NS::select(decltype(NS::is_nan(VA(a)))(0x6c35 + i), VA(a), VA(b)));
    BOTH("cmp_eq", i, NS::cmp_eq(VA(a), VA(b)));
    BOTH("cmp_neq", i, NS::cmp_neq(VA(a), VA(b)));
    BOTH("cmp_lt", i, NS::cmp_lt(VA(a), VA(b)));
    BOTH("cmp_le", i, NS::cmp_le(VA(a), VA(b)));
    BOTH("cmp_gt", i, NS::cmp_gt(VA(a), VA(b)));
    BOTH("cmp_ge", i, NS::cmp_ge(VA(a), VA(b)));
    BOTH("cmp_nlt", i, NS::cmp_nlt(VA(a), VA(b)));
    BOTH("cmp_nle", i, NS::cmp_nle(VA(a), VA(b)));
    BOTH("cmp_unord", i, NS::cmp_unord(VA(a), VA(b)));
    BOTH("cmp_ord", i, NS::cmp_ord(VA(a), VA(b)));
    BOTH("getexp", i, NS::getexp(VA(a)));
    BOTH("scale", i, NS::scale(VA(a), VA(b)));
    // Raw values of b are mostly too large or too small to be useful exponents, so this second
    // call shrinks c. Immediate 0x13 keeps one fraction bit and truncates: c = 370 becomes 3.7,
    // then 3.5, and scale multiplies by 2^3 after taking the floor; c = -370 becomes -3.5 and
    // gives 2^-4. The flags of the helper steps are part of the comparison.
    BOTH("scale small", i, NS::scale(VA(a), NS::roundscale<0x13>(VA(c) * NS::splat(F(1e-2)))));
    BOTH("cvt_i32", i, NS::cvt_i32(VA(a)));
    BOTH("cvtt_i32", i, NS::cvtt_i32(VA(a)));
#undef VA
  }
}
TEST(PlatformBackends, ArithmeticCompareScaleConvert32) { crossArithmetic<float>(); }
TEST(PlatformBackends, ArithmeticCompareScaleConvert64) { crossArithmetic<double>(); }

// Predicates, controls and immediates are template arguments, so a loop variable cannot select
// them. The function first instantiates every value into tables of function pointers, one table
// per backend, and then indexes both tables with the same number at run time.
template <class F> void crossImmediates() {
  using AV = V<F>;
  using GV = std::conditional_t<sizeof(F) == 4, vekvm_generic::f32x16, vekvm_generic::f64x8>;
  using AM = decltype(vekvm::cmp_eq(AV{}, AV{}));
  const Rows<F> r = rows<F>(sizeof(F) + 100);
  // The array's element type picks the right overload of cmp for AV, and the position in the table
  // equals the predicate, which the loop below depends on.
  const auto cmpA = []<int... P>(std::integer_sequence<int, P...>) {
    return std::array<AM (*)(AV, AV), sizeof...(P)>{&vekvm::cmp<P>...};
  }(std::make_integer_sequence<int, 32>{});
  // The pointer type returns AM, the mask type of the vector backend, for the generic functions
  // too. The table compiles only while both backends share that mask type.
  const auto cmpG = []<int... P>(std::integer_sequence<int, P...>) {
    return std::array<AM (*)(GV, GV), sizeof...(P)>{&vekvm_generic::cmp<P>...};
  }(std::make_integer_sequence<int, 32>{});
  // Twelve entries for four intervals times three sign controls: entry 7 is getmant<2, 1>. The
  // generic table must unpack K in the same way, or unlike controls would be compared.
  const auto gmA = []<int... K>(std::integer_sequence<int, K...>) {
    return std::array<AV (*)(AV), sizeof...(K)>{&vekvm::getmant<K / 3, K % 3>...};
  }(std::make_integer_sequence<int, 12>{});
  const auto gmG = []<int... K>(std::integer_sequence<int, K...>) {
    return std::array<GV (*)(GV), sizeof...(K)>{&vekvm_generic::getmant<K / 3, K % 3>...};
  }(std::make_integer_sequence<int, 12>{});
  const auto rsA = []<int... K>(std::integer_sequence<int, K...>) {
    return std::array<AV (*)(AV), sizeof...(K)>{&vekvm::roundscale<K>...};
  }(std::make_integer_sequence<int, 256>{});
  const auto rsG = []<int... K>(std::integer_sequence<int, K...>) {
    return std::array<GV (*)(GV), sizeof...(K)>{&vekvm_generic::roundscale<K>...};
  }(std::make_integer_sequence<int, 256>{});
  // Taking one row in three bounds the run time, since a row already costs 44 operations under
  // eight configurations.
  for (size_t i = 0; i < r.a.size(); i += 3) {
    const AV a = in<AV>(r.a[i]), b = in<AV>(r.b[i]);
    const GV ga = in<GV>(r.a[i]), gb = in<GV>(r.b[i]);
    // The reported row packs two numbers: 6017 means operand row 6 and predicate 17. The factor
    // 1000 leaves room for the largest immediate, 255, in the loop below.
    for (int p = 0; p < 32; ++p) cross("cmp<P>", i * 1000 + p, [&] { return cmpA[p](a, b); }, [&] { return cmpG[p](ga, gb); });
    for (int k = 0; k < 12; ++k) cross("getmant", i * 1000 + k, [&] { return gmA[k](a); }, [&] { return gmG[k](ga); });
  }
  // roundscale: values with fraction bits at every scale.
  std::vector<F> s = specials<F>();
  vt::Rng rng(71);
  for (int i = 0; i < 60; ++i) s.push_back(F(rng.uniform(-300, 300)));
  // Immediates keep up to 15 fraction bits, a step of 2^-15 or about 3.05e-5. Values within 1e-4
  // are thus at most about three steps from zero at the finest scale and round to 0 or a full unit
  // at the coarse ones.
  for (int i = 0; i < 40; ++i) s.push_back(F(rng.uniform(-1, 1) * 1e-4));
  for (size_t i = 0; i < chunks(s); ++i) {
    const AV a = in<AV>(chunk(s, i));
    const GV ga = in<GV>(chunk(s, i));
    for (int k = 0; k < 256; ++k) cross("roundscale", i * 1000 + k, [&] { return rsA[k](a); }, [&] { return rsG[k](ga); });
  }
}
TEST(PlatformBackends, EveryPredicateControlAndImmediate32) { crossImmediates<float>(); }
TEST(PlatformBackends, EveryPredicateControlAndImmediate64) { crossImmediates<double>(); }

// Covers the operations that change type, move lanes or work on integers. Each round draws fresh
// integers beside the floating-point rows, and the draws happen in a fixed order, so inserting one
// shifts every later value.
TEST(PlatformBackends, ConversionsPermutesGathersIntegers) {
  const Rows<double> d = rows<double>(3);
  const Rows<float> f = rows<float>(4);
  vt::Rng rng(81);
  std::vector<float> tf(256);
  std::vector<double> td(256);
  std::vector<int32_t> ti(256);
  std::vector<int64_t> tl(256);
  for (int i = 0; i < 256; ++i) tf[i] = rng.anyFloat(), td[i] = rng.anyDouble(), ti[i] = int32_t(rng.next()), tl[i] = int64_t(rng.next());
  // Both row sets start from the same number of values, but a float row takes sixteen and a double
  // row eight, so the sets differ in length and the loop stops at the shorter.
  for (size_t i = 0; i < std::min(d.a.size(), f.a.size()); ++i) {
    const auto &x = d.a[i], &y = d.b[i];
    const auto &p = f.a[i], &q = f.b[i];
    std::array<int32_t, 16> n32, k32;
    std::array<int64_t, 8> n64, k64;
    // The k arrays serve as shift counts and reach past both ends of the legal range: -4 to 35 for
    // 32-bit lanes, and on the next line -4 to 67 for 64-bit lanes. Counts that are negative or at
    // least the lane width must therefore agree between the backends too.
    for (int l = 0; l < 16; ++l) n32[l] = int32_t(rng.next()), k32[l] = int32_t(rng.next() % 40) - 4;
    for (int l = 0; l < 8; ++l) n64[l] = int64_t(rng.next()), k64[l] = int64_t(rng.next() % 72) - 4;
    // Written after the random fill so that the extremes are present in each row. INT32_MAX is
    // also a rounding case for cvt_f32: it becomes 2^31 to nearest but 2^31 - 128 when rounding
    // down.
    n32[0] = INT32_MIN, n64[0] = INT64_MIN, n32[1] = INT32_MAX, n64[1] = INT64_MAX;
    std::array<int32_t, 16> g32;
    std::array<int64_t, 8> g64;
    // Indices run from -128 to 127 and the gathers start at element 128 of a 256-element table, so
    // accesses stay within elements 0 to 255. Half of the indices are negative, which shows
    // whether they are sign-extended before use.
    for (int l = 0; l < 16; ++l) g32[l] = int32_t(rng.next() & 255) - 128;
    for (int l = 0; l < 8; ++l) g64[l] = int64_t(rng.next() & 255) - 128;
    BOTH("cvt_i32 64", i, NS::cvt_i32(in<NS::f64x8>(x)));
    BOTH("cvtt_i32 64", i, NS::cvtt_i32(in<NS::f64x8>(x)));
    BOTH("cvt_i64", i, NS::cvt_i64(in<NS::f64x8>(x)));
    BOTH("cvtt_i64", i, NS::cvtt_i64(in<NS::f64x8>(x)));
    BOTH("cvt_f32 i32", i, NS::cvt_f32(in<NS::i32x16>(n32)));
    BOTH("cvt_f64 i32", i, NS::cvt_f64(in<NS::i32x8>(n32)));
    BOTH("cvt_f64 i64", i, NS::cvt_f64(in<NS::i64x8>(n64)));
    BOTH("cvt_lo_f64", i, NS::cvt_lo_f64(in<NS::f32x16>(p)));
    BOTH("cvt_hi_f64", i, NS::cvt_hi_f64(in<NS::f32x16>(p)));
    BOTH("cvt_f64 f32x8", i, NS::cvt_f64(NS::lo_half(in<NS::f32x16>(q))));
    BOTH("cvt_f32", i, NS::cvt_f32(in<NS::f64x8>(x)));
    BOTH("cvt_f32_r near", i, NS::cvt_f32_r<vekvm::kNearest>(in<NS::f64x8>(x)));
    BOTH("cvt_f32_r down", i, NS::cvt_f32_r<vekvm::kDown>(in<NS::f64x8>(x)));
    BOTH("cvt_f32_r up", i, NS::cvt_f32_r<vekvm::kUp>(in<NS::f64x8>(x)));
    BOTH("cvt_f32_r zero", i, NS::cvt_f32_r<vekvm::kZero>(in<NS::f64x8>(x)));
    BOTH("combine", i, NS::combine(NS::hi_half(in<NS::f32x16>(p)), NS::lo_half(in<NS::f32x16>(q))));
    BOTH("combine64", i, NS::combine(NS::hi_half(in<NS::f64x8>(x)), NS::lo_half(in<NS::f64x8>(y))));
    BOTH("f32x8 arith", i, NS::fma(NS::lo_half(in<NS::f32x16>(p)), NS::hi_half(in<NS::f32x16>(q)), NS::hi_half(in<NS::f32x16>(p))));
    // f32x8c takes the bit pattern of its constant, here 1.0f; f64x4c further down does the same
    // for 1.0 and 2.0.
    BOTH("f32x8 fms", i, NS::fms(NS::lo_half(in<NS::f32x16>(p)), NS::hi_half(in<NS::f32x16>(q)), NS::f32x8c(0x3f800000u)));
    BOTH("f32x8 fnma", i, NS::fnma(NS::lo_half(in<NS::f32x16>(p)), NS::hi_half(in<NS::f32x16>(q)), NS::f32x8c(0x3f800000u)));
    BOTH("f32x8 ops", i, NS::min(NS::lo_half(in<NS::f32x16>(p)) / NS::hi_half(in<NS::f32x16>(q)),
                                 NS::max(NS::lo_half(in<NS::f32x16>(q)) - NS::hi_half(in<NS::f32x16>(p)),
                                         NS::lo_half(in<NS::f32x16>(p)) * NS::lo_half(in<NS::f32x16>(p)) + NS::f32x8c(0x3f800000u))));
    BOTH("f64x4 ops", i, NS::min(NS::lo_half(in<NS::f64x8>(x)) / NS::hi_half(in<NS::f64x8>(y)),
                                 NS::max(NS::fnma(NS::lo_half(in<NS::f64x8>(y)), NS::hi_half(in<NS::f64x8>(x)), NS::f64x4c(0x3ff0000000000000ull)),
                                         NS::fms(NS::lo_half(in<NS::f64x8>(x)), NS::lo_half(in<NS::f64x8>(x)), NS::f64x4c(0x4000000000000000ull)) -
                                             NS::lo_half(in<NS::f64x8>(y)) + NS::lo_half(in<NS::f64x8>(x)))));
    // The index lanes are full-width random integers, far beyond the lane count, so the treatment
    // of the upper index bits is compared as well.
    BOTH("permute", i, NS::permute(in<NS::f32x16>(p), in<NS::i32x16>(n32)));
    BOTH("permute64", i, NS::permute(in<NS::f64x8>(x), in<NS::i64x8>(n64)));
    BOTH("permute2", i, NS::permute2(in<NS::f32x16>(p), in<NS::i32x16>(n32), in<NS::f32x16>(q)));
    BOTH("permute2 64", i, NS::permute2(in<NS::f64x8>(x), in<NS::i64x8>(n64), in<NS::f64x8>(y)));
    BOTH("permute i32", i, NS::permute(in<NS::i32x16>(k32), in<NS::i32x16>(n32)));
    BOTH("shuffle 1b", i, NS::shuffle<0x1b>(in<NS::f32x16>(p), in<NS::f32x16>(q)));
    BOTH("shuffle d8", i, NS::shuffle<0xd8>(in<NS::f32x16>(p), in<NS::f32x16>(q)));
    BOTH("shuffle 4e", i, NS::shuffle<0x4e>(in<NS::f32x16>(p), in<NS::f32x16>(q)));
    BOTH("shuffle 64 5a", i, NS::shuffle<0x5a>(in<NS::f64x8>(x), in<NS::f64x8>(y)));
    BOTH("shuffle 64 c3", i, NS::shuffle<0xc3>(in<NS::f64x8>(x), in<NS::f64x8>(y)));
    BOTH("swap_pairs", i, NS::swap_pairs(in<NS::f32x16>(p)));
    BOTH("swap_pairs 64", i, NS::swap_pairs(in<NS::f64x8>(x)));
    BOTH("dup_even", i, NS::dup_even(in<NS::f32x16>(p)));
    BOTH("dup_odd", i, NS::dup_odd(in<NS::f32x16>(p)));
    BOTH("dup_even 64", i, NS::dup_even(in<NS::f64x8>(x)));
    BOTH("dup_odd 64", i, NS::dup_odd(in<NS::f64x8>(x)));
    BOTH("gather f32", i, NS::gather(tf.data() + 128, in<NS::i32x16>(g32)));
    BOTH("gather f64 i32", i, NS::gather(td.data() + 128, in<NS::i32x8>(g32)));
    BOTH("gather f64 i64", i, NS::gather(td.data() + 128, in<NS::i64x8>(g64)));
    BOTH("gather i32", i, NS::gather(ti.data() + 128, in<NS::i32x16>(g32)));
    BOTH("gather i64", i, NS::gather(tl.data() + 128, in<NS::i64x8>(g64)));
    BOTH("mask_load", i, NS::mask_load(in<NS::f32x16>(q), NS::mask16(0x5a5a + i), p.data()));
    // Adding 1 to the bit pattern steps to the neighbouring double away from zero:
    // 0x3ff0000000000000 (1.0) becomes 0x3ff0000000000001. It exercises the round trip through
    // integer lanes without any floating-point arithmetic.
    BOTH("bits", i, NS::from_bits(NS::bits(in<NS::f64x8>(x)) + NS::i64(1)));
// Expands to the full set of integer operations for one lane type and expects the loop's i in
// scope. cmp_eq compares nv with nv & kv because two independent random values would hardly ever
// be equal; with kv = -1 the lane is equal for certain. The sra count of 64 is at or beyond the
// width of both lane types.
#define INTOPS(T, nv, kv, tag)                                                   \
  BOTH(tag " add", i, in<NS::T>(nv) + in<NS::T>(kv));                             \
  BOTH(tag " sub", i, in<NS::T>(nv) - in<NS::T>(kv));                             \
  BOTH(tag " and", i, in<NS::T>(nv) & in<NS::T>(kv));                             \
  BOTH(tag " or", i, in<NS::T>(nv) | in<NS::T>(kv));                              \
  BOTH(tag " xor", i, in<NS::T>(nv) ^ in<NS::T>(kv));                             \
  BOTH(tag " andnot", i, NS::andnot(in<NS::T>(nv), in<NS::T>(kv)));               \
  BOTH(tag " sll", i, NS::sll<7>(in<NS::T>(nv)));                                 \
  BOTH(tag " srl", i, NS::srl<13>(in<NS::T>(nv)));                                \
  BOTH(tag " sra", i, NS::sra<29>(in<NS::T>(nv)));                                \
  BOTH(tag " sra64", i, NS::sra<64>(in<NS::T>(nv)));                              \
  BOTH(tag " sllv", i, NS::sllv(in<NS::T>(nv), in<NS::T>(kv)));                   \
  BOTH(tag " srlv", i, NS::srlv(in<NS::T>(nv), in<NS::T>(kv)));                   \
  BOTH(tag " srav", i, NS::srav(in<NS::T>(nv), in<NS::T>(kv)));                   \
  BOTH(tag " min", i, NS::min(in<NS::T>(nv), in<NS::T>(kv)));                     \
  BOTH(tag " max", i, NS::max(in<NS::T>(nv), in<NS::T>(kv)));                     \
  BOTH(tag " umin", i, NS::umin(in<NS::T>(nv), in<NS::T>(kv)));                   \
  BOTH(tag " umax", i, NS::umax(in<NS::T>(nv), in<NS::T>(kv)));                   \
  BOTH(tag " mullo", i, NS::mullo(in<NS::T>(nv), in<NS::T>(kv)));                 \
  BOTH(tag " cmp_eq", i, NS::cmp_eq(in<NS::T>(nv), in<NS::T>(nv) & in<NS::T>(kv))); \
  BOTH(tag " cmp_gt", i, NS::cmp_gt(in<NS::T>(nv), in<NS::T>(kv)));               \
  BOTH(tag " cmp_lt", i, NS::cmp_lt(in<NS::T>(nv), in<NS::T>(kv)));               \
  BOTH(tag " cmp_ugt", i, NS::cmp_ugt(in<NS::T>(nv), in<NS::T>(kv)));             \
  BOTH(tag " cmp_uge", i, NS::cmp_uge(in<NS::T>(nv), in<NS::T>(kv)));             \
  BOTH(tag " cmp_ult", i, NS::cmp_ult(in<NS::T>(nv), in<NS::T>(kv)))
    INTOPS(i32x16, n32, k32, "i32");
    INTOPS(i64x8, n64, k64, "i64");
#undef INTOPS
    // The scalar operations added for families.
    BOTH("scalar add_r", i, NS::add_r<vekvm::kUp>(p[0], q[1]) + NS::add_r<vekvm::kDown>(x[0], y[1]));
    // The fma_r calls carry their own modes, while the product y[5] * y[5] and the final
    // subtraction follow the mode of the configuration.
    BOTH("scalar fma_r", i, NS::fma_r<vekvm::kZero>(x[2], y[3], x[4]) - NS::fma_r<vekvm::kNearest>(x[5], -x[5], y[5] * y[5]));
  }
}

TEST(PlatformBackends, OwnApproximationsShareTheirSteps) {
  const Rows<float> f = rows<float>(5);
  const Rows<double> d = rows<double>(6);
  for (size_t i = 0; i < f.a.size(); ++i) {
    BOTH("rcp28", i, NS::rcp28(in<NS::f32x16>(f.a[i])));
    BOTH("rsqrt28", i, NS::rsqrt28(in<NS::f32x16>(f.a[i])));
    BOTH("exp2_23", i, NS::exp2_23(in<NS::f32x16>(f.a[i])));
    // Dividing by 128 brings many more operands into the range where 2^x neither overflows nor
    // vanishes: 640 becomes 5. The multiplication runs inside the compared expression, in each
    // backend's own type.
    BOTH("exp2_23 range", i, NS::exp2_23(in<NS::f32x16>(f.b[i]) * NS::f32(0x3c000000u) /* 1/128 */));
#if defined(VEKVM_SIMD_AVX2)
    BOTH("rcp14", i, NS::rcp14(in<NS::f32x16>(f.a[i])));
    BOTH("rsqrt14", i, NS::rsqrt14(in<NS::f32x16>(f.a[i])));
#endif
  }
  // A separate loop, because the double rows are more numerous than the float rows and would
  // otherwise be cut short.
  for (size_t i = 0; i < d.a.size(); ++i) {
    BOTH("rcp28 64", i, NS::rcp28(in<NS::f64x8>(d.a[i])));
    BOTH("rsqrt28 64", i, NS::rsqrt28(in<NS::f64x8>(d.a[i])));
#if defined(VEKVM_SIMD_AVX2)
    BOTH("rcp14 64", i, NS::rcp14(in<NS::f64x8>(d.a[i])));
    BOTH("rsqrt14 64", i, NS::rsqrt14(in<NS::f64x8>(d.a[i])));
#endif
  }
}

#if defined(VEKVM_SIMD_AVX2)
// exp2_23_mid, the short road to exp2_23 of the AVX2 backend: the generic exp2_23's bits and
// flags on the special and random rows and on a dense sweep of [-130, 130] (its interval, the
// edges where it hands over to the full form, and enough lanes near a rounding boundary to take
// the hand-over inside the interval too).
TEST(PlatformBackends, Exp2MidIsExp2) {
  const Rows<float> f = rows<float>(7);
  // BOTH puts one expression through both namespaces and cannot serve here, where the two sides
  // call differently named functions. The argument is built once as a vekvm vector and
  // reinterpreted for the generic call, so both see identical bits.
  auto both = [&](const char* what, size_t row, vekvm::f32x16 x) {
    cross(
        what, row, [&] { return vekvm::exp2_23_mid(x); },
        [&] { return vekvm_generic::exp2_23(in<vekvm_generic::f32x16>(x)); });
  };
  for (size_t i = 0; i < f.a.size(); ++i) {
    both("exp2_23_mid", i, in<vekvm::f32x16>(f.a[i]));
    both("exp2_23_mid range", i, in<vekvm::f32x16>(f.b[i]) * vekvm::f32(0x3c000000u) /* 1/128 */);
  }
  // Arguments whose 2^x lies so near a rounding boundary that the short form's value, taken
  // without its margin, rounds the other way: the hand-over must catch them.
  const uint32_t kNearBoundary[32] = {
      0xc0008a11u, 0xc0015067u, 0xc001e7b4u, 0xc001ea3fu, 0xc0020eebu, 0xc0024901u, 0xc0025b41u, 0xc0026a63u,
      0x40011925u, 0x400163e0u, 0x400187cdu, 0x40018da3u, 0x4001974eu, 0x4001eb77u, 0x4002298au, 0x40027e01u,
      0x33b8aa3bu, 0x37e338ebu, 0x383ecb1du, 0x39e14097u, 0x3a0b4316u, 0x3ab1950du, 0x3ad2cc37u, 0x3aed8604u,
      0xb338aa3cu, 0xb4fdea14u, 0xb5160a52u, 0xb63b8cf0u, 0xb8d3d026u, 0xba869e61u, 0xba964c18u, 0xbacc364eu};
  alignas(64) float x[16];
  for (size_t v = 0; v < 32; ++v) {  // each alone among ordinary lanes, then sixteen together
    for (int l = 0; l < 16; ++l) x[l] = float(l) * 0.25f;
    // v % 16 moves the hard argument through the lanes, so the hand-over is tried from each lane
    // position twice. v = 20 replaces lane 4, which held 1.0. The copy sets the exact bit pattern
    // with no conversion.
    std::memcpy(&x[v % 16], &kNearBoundary[v], 4);
    both("exp2_23_mid near a boundary", v, vekvm::load(x));
  }
  // 64 bytes are sixteen patterns: v = 0 loads the first half of the table and v = 1 the second.
  for (size_t v = 0; v < 2; ++v) {
    std::memcpy(x, &kNearBoundary[16 * v], 64);
    both("exp2_23_mid near boundaries", v, vekvm::load(x));
  }
  for (size_t v = 0; v < 4096; ++v) {
    // The step is 260/65536, about 0.00397. It equals 65/16384, so the products and sums here fit
    // a float exactly and the points are evenly spaced. v = 2048 with l = 0 lands on 0 itself, and
    // the last point lies one step below 130.
    for (int l = 0; l < 16; ++l) x[l] = -130.0f + float(v * 16 + size_t(l)) * (260.0f / 65536.0f);
    both("exp2_23_mid sweep", v, vekvm::load(x));
  }
}
#endif

// The single-precision rsqrt28 over every significand at both exponent parities ([1, 4)), the
// edges of the normal range and of any shortcut for common operands (2^-126, 2^64, 2^80, 2^126),
// and a stride through all bit patterns: the same bits as the generic form, in two
// configurations, and the caller's register untouched.
TEST(PlatformBackends, Rsqrt28SingleEverySignificand) {
  // Collects the bit patterns first, in one flat list that is then read sixteen at a time. The
  // first range alone holds 2^24 patterns, from 1.0 up to but not including 4.0.
  std::vector<uint32_t> pats;
  for (uint32_t b = 0x3f800000u; b < 0x40800000u; ++b) pats.push_back(b);
  // Takes 2048 patterns below each edge and 2048 from the edge upward. Around 0x00800000 that
  // includes subnormals; around 0x7f800000, which is +infinity, it includes the largest finite
  // values and NaNs.
  for (uint32_t edge : {0x00800000u, 0x5f800000u, 0x67800000u, 0x7e800000u, 0x7f800000u})
    for (uint32_t d = 0; d < 4096; ++d) pats.push_back(edge - 2048 + d);
  // The counter is 64 bits wide because a 32-bit one would wrap and the loop would not end. The
  // odd stride keeps changing the low bits, and the upper half of the range supplies negative
  // inputs.
  for (uint64_t b = 0; b < (1ull << 32); b += 4093) pats.push_back(uint32_t(b));
  while (pats.size() % 16) pats.push_back(0x3f800000u);
  for (const uint32_t csr : {0x1f80u, 0xbfc0u}) {
    vt::FpStateScope scope;
    // Set once for the whole pass, unlike in cross, so flags would accumulate over the entire list
    // until the check at the end.
    vekvm::write_mxcsr(csr);
    size_t apart = 0;
    // The padding above makes the length a multiple of 16, so the last copy does not read past the
    // end of pats.
    for (size_t i = 0; i < pats.size(); i += 16) {
      vekvm::f32x16 a;
      vekvm_generic::f32x16 g;
      std::memcpy(&a, &pats[i], sizeof a);
      std::memcpy(&g, &pats[i], sizeof g);
      const vekvm::f32x16 ra = vekvm::rsqrt28(a);
      const vekvm_generic::f32x16 rg = vekvm_generic::rsqrt28(g);
      // The counter goes up for each differing vector, but details are printed for the first ten
      // only. The count itself is judged after the loop.
      if (std::memcmp(&ra, &rg, sizeof ra) != 0 && apart++ < 10) {
        uint32_t x[16], u[16], w[16];
        std::memcpy(x, &pats[i], sizeof x);
        std::memcpy(u, &ra, sizeof u);
        std::memcpy(w, &rg, sizeof w);
        for (int l = 0; l < 16; ++l)
          if (u[l] != w[l])
            ADD_FAILURE() << "rsqrt28(" << std::hex << x[l] << ") = " << u[l] << ", generic " << w[l]
                          << " (csr " << csr << ")";
      }
    }
    EXPECT_EQ(apart, 0u);
    // csr has its flag bits clear, so equality demands more than an unchanged mode: neither
    // backend may have raised a flag on any pattern, NaNs and negative values included.
    EXPECT_EQ(vekvm::read_mxcsr(), csr);
  }
}

#else  // a generic build: one backend only

TEST(PlatformBackends, NeedsAVectorBuild) { GTEST_SKIP() << "compared in the AVX-512 and AVX2 builds"; }

#endif

}  // namespace
