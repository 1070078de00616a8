// Add and Sub: one IEEE addition or subtraction per real part, in the caller's rounding mode.
//
// Real kernels and the flat complex kernels (slot 2 of the complex groups) produce overflow,
// Inf and NaN results silently. The complex kernels of the exported classes report overflow:
// an element whose result has a part equal to +-Inf while none of its four input parts is +-Inf
// returns StatusOverflow. Their vector test only picks candidates (a result part with an all-ones
// exponent; the 64fc Sub test looks at the upper word with the sign cleared); the scalar re-check
// decides, so every test that catches all infinite results gives the same statuses.
//
// The complex sums are formed lane by lane on the interleaved (re, im) layout: real parts meet
// real parts and imaginary parts imaginary ones, exactly the sums of the separated parts.
#include <cstdint>

#include "frame/bits.h"
#include "frame/frame.h"
#include "frame/kernels.h"

namespace vekvm {
namespace {

struct Plus {
  template <class V> static V op(V a, V b) { return a + b; }
};
struct Minus {
  template <class V> static V op(V a, V b) { return a - b; }
};

template <class TT, class Op>
struct RealLanes {
  using T = TT;
  static constexpr int kBlock = 32;
  template <class V, class M>
  static V apply(V a, V b, M&) { return Op::op(a, b); }
};

template <class C> struct Parts;
template <> struct Parts<vek32fc> {
  using T = float;
  using V = f32x16;
  static constexpr int kStep = 8;  // complex elements per vector
};
template <> struct Parts<vek64fc> {
  using T = double;
  using V = f64x8;
  static constexpr int kStep = 4;
};

// Candidate tests on the result lanes.
struct ExactInfTest {  // a part that is +-Inf (a NaN part is no candidate)
  static uint32_t lanes(f32x16 r) {
    return cmp_eq(bits(r) & i32(0x7fffffff), i32(0x7f800000));
  }
};
struct AllOnesExponentTest {  // (hi & 0x7ff00000) == 0x7ff00000: +-Inf or any NaN
  static uint32_t lanes(f64x8 r) { return is_inf_or_nan(r); }
};
struct UpperWordTest {  // (hi & 0x7fffffff) == 0x7ff00000: +-Inf or a NaN with zero bits 32-51
  static uint32_t lanes(f64x8 r) {
    return cmp_eq(bits(r) & i64(0x7fffffff00000000ll), i64(0x7ff0000000000000ll));
  }
};

// Overflow-reporting complex kernels. On AVX2 a block is one step of several vectors, its sums
// kept in registers and its candidate test joined once (through the frame's array of step
// results each vector pair was stored and reloaded: the sums took 3-4 times a copy's time);
// elsewhere a step is one vector. The same sums and the same candidates either way.
template <class C, class Op, class Test, int Block>
struct Reporting {
  using Src = C;
  using Dst = C;
  using T = typename Parts<C>::T;
  using V = typename Parts<C>::V;
  static constexpr int kPerVector = Parts<C>::kStep;
  static constexpr int kBlock = Block;
#if defined(VEKVM_SIMD_AVX2)
  static constexpr int kStep = Block;
#else
  static constexpr int kStep = kPerVector;
#endif
  static constexpr int kVectors = kStep / kPerVector;
  struct Out {
    V r[kVectors];
  };
  static uint64_t compute(const C* a, const C* b, int n, Out& o) {
    static_assert(Block <= 16, "two lanes per element of a block in one 32-bit lane mask");
    const V fill = splat(T(0));
    uint32_t lanes = 0;
#pragma GCC unroll 8
    for (int k = 0; k < kVectors; ++k) {
      if (k > 0 && n <= k * kPerVector) break;
      const int off = k * kPerVector;
      o.r[k] = Op::op(loadN(a + off, n - off, fill), loadN(b + off, n - off, fill));
      lanes |= uint32_t(Test::lanes(o.r[k])) << (2 * off);
    }
    return pairsToElements(lanes);
  }
  static void store(C* d, int n, const Out& o) {
#pragma GCC unroll 8
    for (int k = 0; k < kVectors; ++k) {
      if (k > 0 && n <= k * kPerVector) break;
      const int off = k * kPerVector;
      storeN(d + off, n - off < kPerVector ? n - off : kPerVector, o.r[k]);
    }
  }
  // Re-check of one candidate: the same operations in scalar form (same mode, same values).
  static int special(const C* a, const C* b, C* out) {
    const T re = Op::op(a->re, b->re);
    const T im = Op::op(a->im, b->im);
    out->re = re;
    out->im = im;
    if (!isInf(re) && !isInf(im)) return StatusOk;
    if (isInf(a->re) || isInf(a->im) || isInf(b->re) || isInf(b->im)) return StatusOk;
    return StatusOverflow;
  }
};

// Flat complex kernels: blocks of 32 elements, no test.
template <class C, class Op>
struct Flat {
  using Src = C;
  using Dst = C;
  using T = typename Parts<C>::T;
  using V = typename Parts<C>::V;
  static constexpr int kBlock = 32;
  static constexpr int kStep = Parts<C>::kStep;
  struct Out {
    V r;
  };
  static uint32_t compute(const C* a, const C* b, int n, Out& o) {
    const V fill = splat(T(0));
    o.r = Op::op(loadN(a, n, fill), loadN(b, n, fill));
    return 0;
  }
  static void store(C* d, int n, const Out& o) { storeN(d, n, o.r); }
};

}  // namespace

VEKVM_KERNEL(addKernel_32f, BINARY, 32f, runBinary<LanewiseSteps<RealLanes<float, Plus>>>)
VEKVM_KERNEL(subKernel_32f, BINARY, 32f, runBinary<LanewiseSteps<RealLanes<float, Minus>>>)
VEKVM_KERNEL(addKernel_64f, BINARY, 64f, runBinary<LanewiseSteps<RealLanes<double, Plus>>>)
VEKVM_KERNEL(subKernel_64f, BINARY, 64f, runBinary<LanewiseSteps<RealLanes<double, Minus>>>)

VEKVM_FLATTEN_ON_AVX2 VEKVM_KERNEL(addKernel_32fc_A24, BINARY, 32fc,
             runBinary<Reporting<vek32fc, Plus, ExactInfTest, 16>>)
VEKVM_FLATTEN_ON_AVX2 VEKVM_KERNEL(subKernel_32fc_A24, BINARY, 32fc,
             runBinary<Reporting<vek32fc, Minus, ExactInfTest, 16>>)
VEKVM_FLATTEN_ON_AVX2 VEKVM_KERNEL(addKernel_64fc_A53, BINARY, 64fc,
             runBinary<Reporting<vek64fc, Plus, AllOnesExponentTest, 16>>)
VEKVM_FLATTEN_ON_AVX2 VEKVM_KERNEL(subKernel_64fc_A53, BINARY, 64fc,
             runBinary<Reporting<vek64fc, Minus, UpperWordTest, 8>>)

VEKVM_KERNEL(addKernel_32fc_A11, BINARY, 32fc, runBinary<Flat<vek32fc, Plus>>)
VEKVM_KERNEL(subKernel_32fc_A11, BINARY, 32fc, runBinary<Flat<vek32fc, Minus>>)
VEKVM_KERNEL(addKernel_64fc_A26, BINARY, 64fc, runBinary<Flat<vek64fc, Plus>>)
VEKVM_KERNEL(subKernel_64fc_A26, BINARY, 64fc, runBinary<Flat<vek64fc, Minus>>)

}  // namespace vekvm
