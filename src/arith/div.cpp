// Div of real arrays: dst[i] = src1[i] / src2[i]. The vector paths never divide: they multiply
// by a reciprocal approximation (refined in the higher classes) or form the normalised
// quotient. Divisors a path cannot serve are finished by one IEEE division in the element's
// precision and the caller's rounding mode; a zero divisor reports StatusPole. The dividend
// never makes an element special. The single-precision A11 kernel tests nothing.
#include "arith/div_kernels.h"
#include "arith/div_ranges.h"
#include "arith/quotient.h"
#include "frame/frame.h"
#include "frame/kernels.h"

namespace vekvm {
namespace {

// The exact finish of a special lane: the IEEE quotient, and the pole for +-0 (ordered compare,
// so a NaN divisor is no pole).
template <class TT>
struct ExactFinish {
  static int special(const TT* a, const TT* b, TT* out) {
    *out = *a / *b;
    return *b == TT(0) ? StatusPole : StatusOk;
  }
};

// a * rcp(b), the product rounded once. rcp is exact enough on the whole normal range, so
// single precision A21 only sends away divisors whose reciprocal would leave it.
struct Rcp32 {
  using T = float;
  static constexpr int kBlock = 32;
  static f32x16 apply(f32x16 a, f32x16 b, mask16&) { return a * rcp28(b); }
};

struct Rcp32Tested : Rcp32, ExactFinish<float> {
  static f32x16 apply(f32x16 a, f32x16 b, mask16& special) {
    special = outsideRange32<kDivTop32>(b);  // biased exponent 0 or >= 0xfd
    return a * rcp28(b);
  }
};


struct Quotient32 : ExactFinish<float> {
  using T = float;
  static constexpr int kBlock = 32;
  static f32x16 apply(f32x16 a, f32x16 b, mask16& special) {
#if defined(VEKVM_SIMD_AVX2)
    // Both magnitudes in [2^-62, 2^63) in every lane (so both exponent fields in [65, 189] and
    // the exponent difference n in [-124, 124]): the significands from the bit patterns and
    // scale(q1, n) as the product by 2^n built from its bits, the same operations as the general
    // form without its per-operation range tests. (Any narrower range than the one those forms
    // allow, fields in [1, 251] and n in [-125, 125], gives the same results and flags: a block
    // outside it takes the general form, which computes the same; this one costs six integer
    // operations per eight lanes.) The bound test as in outsideRange32, on both operands at once.
    const i32x16 low = i32(0x20800000);                    // 2^-62
    const i32x16 ta = (bits(a) - low) & i32(0x7fffffff), tb = (bits(b) - low) & i32(0x7fffffff);
    if (cmp_gt(max(ta, tb), i32(0x5f000000 - 0x20800000 - 1)) == 0) [[likely]] {  // 2^63, 2^-62
      special = 0;  // a normal divisor is no zero
      // Rounding to nearest, the normalised quotient is the IEEE quotient (see quotient.h); its
      // flags are not, so the division serves only where they can no longer be seen.
      if (call_rounds_to_nearest_unseen()) [[likely]] return a / b;
      const i32x16 n = (srl<23>(bits(a)) & i32(0xff)) - (srl<23>(bits(b)) & i32(0xff));
      const i32x16 keep = i32(int32_t(0x807fffffu)), unit = i32(0x3f800000);  // sign, fraction; 1.0
      const f32x16 ma = from_bits((bits(a) & keep) | unit), mb = from_bits((bits(b) & keep) | unit);
      return quotient_detail::significandQuotient(ma, mb) * from_bits(sll<23>(n + i32(127)));
    }
#endif
    special = cmp_eq(b, splat(0.0f));
    return normalisedQuotient(a, b);
  }
};

struct Rcp64 : ExactFinish<double> {
  using T = double;
  static constexpr int kBlock = 32;
  static f64x8 apply(f64x8 a, f64x8 b, mask8& special) {
    special = outsideRange64(b);
    return a * rcp28(b);
  }
};

// One Newton step on the reciprocal before the product.
struct Newton64 : ExactFinish<double> {
  using T = double;
  static constexpr int kBlock = 32;
  static f64x8 apply(f64x8 a, f64x8 b, mask8& special) {
    special = outsideRange64(b);
    const f64x8 one = f64(0x3ff0000000000000ull);  // 1.0
    const f64x8 r = rcp28(b);
    const f64x8 r1 = fma(fnma(b, r, one), r, r);
    return a * r1;
  }
};

// The normalised quotient serves every divisor but a zero; zeros (for their pole) and
// subnormals, which share their biased exponent, take the exact division.
struct Quotient64 : ExactFinish<double> {
  using T = double;
  static constexpr int kBlock = 16;
  static f64x8 apply(f64x8 a, f64x8 b, mask8& special) {
#if defined(VEKVM_SIMD_AVX2)
    // As in single precision: both magnitudes in [2^-510, 2^511) (fields in [513, 1533], n in
    // [-1020, 1020], inside the range of the forms below: fields in [1, 2043], n in [-1021, 1021]).
    // The test on the upper words as 32-bit lanes (the odd ones; the even lanes are ignored).
    const i32x16 low = i32(0x20100000);  // 2^-510 (the upper word)
    const i32x16 ta = (as_i32(bits(a)) - low) & i32(0x7fffffff), tb = (as_i32(bits(b)) - low) & i32(0x7fffffff);
    if (extract_bits(cmp_gt(max(ta, tb), i32(0x5fe00000 - 0x20100000 - 1)), 0xaaaau) == 0) [[likely]] {  // 2^511, 2^-510
      special = 0;
      if (call_rounds_to_nearest_unseen()) [[likely]] return a / b;  // as in single precision
      const i32x16 n = (srl<20>(as_i32(bits(a))) & i32(0x7ff)) - (srl<20>(as_i32(bits(b))) & i32(0x7ff));
      const i64x8 keep = i64(int64_t(0x800fffffffffffffull)), unit = i64(0x3ff0000000000000);  // sign, fraction; 1.0
      const f64x8 ma = from_bits((bits(a) & keep) | unit), mb = from_bits((bits(b) & keep) | unit);
      const i64x8 p = as_i64(sll<20>(n + i32(1023))) & i64(int64_t(0xffffffff00000000ull));  // 2^n
      return quotient_detail::significandQuotient(ma, mb) * from_bits(p);
    }
#endif
    special = zeroExponent64(b);
    return normalisedQuotient(a, b);
  }
};

#if defined(VEKVM_SIMD_AVX2)
// A block with a lane to finish, computed again by the frame's block runner (kept out of line).
template <class K>
[[gnu::noinline]] void runFinishedBlock(const typename K::Src* a, const typename K::Src* b,
                                        typename K::Dst* d, int& status) {
  frame_detail::runBlock<K, true>(std::tuple<const typename K::Src*, const typename K::Src*>{a, b},
                                  std::tuple<typename K::Dst*>{d}, K::kBlock, status);
}

// runBinary with the whole-block step's common case in the loop itself: each block's vectors
// are computed and, when no lane needs a finish, stored from registers; a block with such a
// lane is handed whole to the frame's runner, which computes it again from the untouched
// sources (the vector step reads memory and the call state only, and raises the same flags
// again), and so does the tail. Called, the runner took the pointers through a tuple on the
// stack, saved six registers and passed the block's results through its array on every block.
template <class K>
int runBinaryFlat(const typename K::Src* a, const typename K::Src* b, typename K::Dst* d, int len) {
  static_assert(K::kStep == K::kBlock);
  if (len < 1) return StatusLengthError;
  if (a == nullptr || b == nullptr || d == nullptr) return StatusNullPointer;
  FpEnvironmentGuard guard(frame_detail::guardForm<K>());
  int status = StatusOk;
  const int64_t n = len;
  int64_t i = 0;
  for (; i + K::kBlock <= n; i += K::kBlock) {
    typename K::Out r;
    if (K::compute(a + i, b + i, K::kBlock, r) == 0) [[likely]] {
      K::store(d + i, K::kBlock, r);
    } else {
      runFinishedBlock<K>(a + i, b + i, d + i, status);
    }
  }
  for (; i < n; ++i)
    frame_detail::runTailBlock<K>(std::tuple<const typename K::Src*, const typename K::Src*>{a + i, b + i},
                                  std::tuple<typename K::Dst*>{d + i}, 1, status);
  return status;
}
template <class P>
int runDiv(const typename P::T* a, const typename P::T* b, typename P::T* d, int len) {
  return runBinaryFlat<LanewiseBlock<P>>(a, b, d, len);
}
#else
template <class P>
int runDiv(const typename P::T* a, const typename P::T* b, typename P::T* d, int len) {
  return runBinary<Lanewise<P>>(a, b, d, len);
}
#endif

}  // namespace

VEKVM_KERNEL(divKernel_32f_A11, BINARY, 32f, runBinary<Lanewise<Rcp32>>)
VEKVM_KERNEL(divKernel_32f_A21, BINARY, 32f, runBinary<Lanewise<Rcp32Tested>>)
// On AVX2 the blocks in the kernel's own loop (runDiv above), else Lanewise.
VEKVM_KERNEL(divKernel_32f_A24, BINARY, 32f, runDiv<Quotient32>)
VEKVM_KERNEL(divKernel_64f_A26, BINARY, 64f, runDiv<Rcp64>)
VEKVM_KERNEL(divKernel_64f_A50, BINARY, 64f, runDiv<Newton64>)
VEKVM_KERNEL(divKernel_64f_A53, BINARY, 64f, runDiv<Quotient64>)

}  // namespace vekvm
