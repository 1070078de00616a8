// The kernel frame: what every vector implementation shares. A family supplies a small policy
// (block and step sizes, the vector computation with its special mask, the special finish);
// the frame owns the argument checks, the floating-point guard, the blocks, the tail, the
// special-lane protocol and the status rule.
//
// A policy K provides
//   kBlock              elements per block (a complex element counts once)
//   kStep               elements per vector step; kBlock is a multiple of it
//   struct Out          the results of one step, in registers
//   compute(in..., n, Out&) -> special mask
//                       computes elements [0, n) of one step from the step's source pointers
//                       (n == kStep in blocks, fewer in the tail); it must load only those n
//                       elements (loadN) and return one bit per element needing the special finish
//   store(out..., n, const Out&)   stores elements [0, n) of a step (storeN)
//   special(in..., out...) -> code finishes one element from scratch copies; one function, not
//                       overloaded (a policy without it has no special elements)
// and optionally
//   kTail = TailForm::kMaskedGroups   the remainder in whole steps and one last masked step
//   computeTail(in..., Out&)          a narrower one-element form for the one-at-a-time tail
//   kGuard = FpEnvironmentGuard::kExitOnly
#pragma once
#include <cstdint>
#include <cstring>
#include <tuple>
#include <utility>

#include "frame/guard.h"
#include "platform/simd.h"
#include "vekvm.h"

namespace vekvm {

enum class TailForm { kOneLane, kMaskedGroups };

// ---- masked element loads and stores: elements [0, n) of memory, never beyond -----------------
inline f32x16 loadN(const float* p, int n, f32x16 fill) {
  return mask_load(fill, first_lanes16(n < 0 ? 0 : n), p);
}
inline f64x8 loadN(const double* p, int n, f64x8 fill) {
  return mask_load(fill, first_lanes8(n < 0 ? 0 : n), p);
}
// Complex elements as interleaved (re, im) lanes: 8 per f32x16, 4 per f64x8.
inline f32x16 loadN(const vek32fc* p, int n, f32x16 fill) {
  return loadN(reinterpret_cast<const float*>(p), 2 * n, fill);
}
inline f64x8 loadN(const vek64fc* p, int n, f64x8 fill) {
  return loadN(reinterpret_cast<const double*>(p), 2 * n, fill);
}
inline void storeN(float* p, int n, f32x16 v) { mask_store(p, first_lanes16(n < 0 ? 0 : n), v); }
inline void storeN(double* p, int n, f64x8 v) { mask_store(p, first_lanes8(n < 0 ? 0 : n), v); }
inline void storeN(vek32fc* p, int n, f32x16 v) { storeN(reinterpret_cast<float*>(p), 2 * n, v); }
inline void storeN(vek64fc* p, int n, f64x8 v) { storeN(reinterpret_cast<double*>(p), 2 * n, v); }

// ---- complex steps as separated parts -----------------------------------------------------------
// Two vectors of interleaved pairs (elements 0-7 and 8-15, or 0-3 and 4-7) as one vector of
// real parts and one of imaginary parts in element order, and back.
inline void splitPairs(f32x16 v0, f32x16 v1, f32x16& re, f32x16& im) {
  alignas(64) static constexpr int32_t kEven[16] = {0, 2, 4, 6, 8, 10, 12, 14,
                                                    16, 18, 20, 22, 24, 26, 28, 30};
  alignas(64) static constexpr int32_t kOdd[16] = {1, 3, 5, 7, 9, 11, 13, 15,
                                                   17, 19, 21, 23, 25, 27, 29, 31};
  re = permute2(v0, load_i32(kEven), v1);
  im = permute2(v0, load_i32(kOdd), v1);
}
inline void joinPairs(f32x16 re, f32x16 im, f32x16& v0, f32x16& v1) {
  alignas(64) static constexpr int32_t kLo[16] = {0, 16, 1, 17, 2, 18, 3, 19,
                                                  4, 20, 5, 21, 6, 22, 7, 23};
  alignas(64) static constexpr int32_t kHi[16] = {8, 24, 9, 25, 10, 26, 11, 27,
                                                  12, 28, 13, 29, 14, 30, 15, 31};
  v0 = permute2(re, load_i32(kLo), im);
  v1 = permute2(re, load_i32(kHi), im);
}
inline void splitPairs(f64x8 v0, f64x8 v1, f64x8& re, f64x8& im) {
  alignas(64) static constexpr int64_t kEven[8] = {0, 2, 4, 6, 8, 10, 12, 14};
  alignas(64) static constexpr int64_t kOdd[8] = {1, 3, 5, 7, 9, 11, 13, 15};
  re = permute2(v0, load_i64(kEven), v1);
  im = permute2(v0, load_i64(kOdd), v1);
}
inline void joinPairs(f64x8 re, f64x8 im, f64x8& v0, f64x8& v1) {
  alignas(64) static constexpr int64_t kLo[8] = {0, 8, 1, 9, 2, 10, 3, 11};
  alignas(64) static constexpr int64_t kHi[8] = {4, 12, 5, 13, 6, 14, 7, 15};
  v0 = permute2(re, load_i64(kLo), im);
  v1 = permute2(re, load_i64(kHi), im);
}

// Loads and stores of the first n elements of a two-vector step (n up to 8 or 4 per vector);
// the second vector is not touched when the step has no element for it.
template <class C, class V>
inline void loadStep(const C* p, int n, int perVector, V fill, V& v0, V& v1) {
  v0 = loadN(p, n < perVector ? n : perVector, fill);
  v1 = n > perVector ? loadN(p + perVector, n - perVector, fill) : fill;
}
template <class C, class V>
inline void storeStep(C* p, int n, int perVector, V v0, V v1) {
  storeN(p, n < perVector ? n : perVector, v0);
  if (n > perVector) storeN(p + perVector, n - perVector, v1);
}

// A two-vector complex step: the part type, its vector, and the elements per step.
template <class C> struct ComplexStep;
template <> struct ComplexStep<vek32fc> { using T = float; using V = f32x16; static constexpr int kStep = 16; };
template <> struct ComplexStep<vek64fc> { using T = double; using V = f64x8; static constexpr int kStep = 8; };

// The frame's side of a policy from complex elements to complex elements in two-vector steps:
// the types, the step, the pair of result vectors and its store.
template <class C, int Block>
struct ComplexPairSteps {
  using Src = C;
  using Dst = C;
  using V = typename ComplexStep<C>::V;
  static constexpr int kBlock = Block;
  static constexpr int kStep = ComplexStep<C>::kStep;
  struct Out {
    V v0, v1;
  };
  static void store(C* d, int n, const Out& o) { storeStep(d, n, kStep / 2, o.v0, o.v1); }
};

// The first n elements of a two-vector complex step as separated parts (dead lanes hold fill).
inline void loadParts(const vek32fc* p, int n, f32x16 fill, f32x16& re, f32x16& im) {
  f32x16 v0, v1;
  loadStep(p, n, 8, fill, v0, v1);
  splitPairs(v0, v1, re, im);
}
inline void loadParts(const vek64fc* p, int n, f64x8 fill, f64x8& re, f64x8& im) {
  f64x8 v0, v1;
  loadStep(p, n, 4, fill, v0, v1);
  splitPairs(v0, v1, re, im);
}

// A lane mask over interleaved pairs -> one bit per complex element (either lane set).
inline uint32_t pairsToElements(uint32_t laneMask) {
  return extract_bits(laneMask | (laneMask >> 1), 0x55555555u);  // 14660155000000.0
}

namespace frame_detail {

template <class T, int N>
struct alignas(64) Scratch {
  T v[N];
};

template <class K>
constexpr TailForm tailForm() {
  if constexpr (requires { K::kTail; }) return K::kTail;
  return TailForm::kOneLane;
}

template <class K>
constexpr FpEnvironmentGuard::Form guardForm() {
  if constexpr (requires { K::kGuard; }) return K::kGuard;
  return FpEnvironmentGuard::kFull;
}

inline uint64_t firstBits(int n) { return n >= 64 ? ~0ull : (1ull << n) - 1; }

template <class Tuple, std::size_t... I>
Tuple offsetAll(const Tuple& t, int64_t off, std::index_sequence<I...>) {
  return Tuple{(std::get<I>(t) + off)...};
}
template <class... P>
std::tuple<P...> offsetAll(const std::tuple<P...>& t, int64_t off) {
  return offsetAll(t, off, std::index_sequence_for<P...>{});
}

template <class... P>
bool anyNull(const P*... p) {
  return ((p == nullptr) || ...);
}

// One block of `count` elements (count == kBlock, or fewer in the tail).
template <class K, bool kFull, class... I, class... O>
inline void runBlock(const std::tuple<const I*...>& in, const std::tuple<O*...>& out, int count,
                     int& status) {
  constexpr int kSteps = K::kBlock / K::kStep;
  constexpr int kMaxSteps = kFull ? kSteps : 1;
  static_assert(K::kBlock % K::kStep == 0);
  static_assert(K::kBlock <= 64, "one bit per element of a block in the special mask");
  // A tail block holds at most one step (the callers guarantee it); said here so that the
  // compiler, which sees the tail block on its own, bounds the scratch copies by it.
  if (!kFull && (count < 1 || count > K::kStep)) __builtin_unreachable();
  constexpr bool kHasSpecial = requires { K::special; };
  const int steps = kFull ? kSteps : 1;
  // Where no lane can need a finish and every array has one element size, each step's result
  // is stored as soon as it is formed: the vectors stay in registers instead of passing through
  // the block's result array, and an in-place call still reads each element before it is
  // written. (Arrays of two element sizes keep the block order: there a step's stores cover
  // elements that a later step of the block reads.)
  using First = std::tuple_element_t<0, std::tuple<I...>>;
  constexpr bool kOneSize = ((sizeof(I) == sizeof(First)) && ...) && ((sizeof(O) == sizeof(First)) && ...);
  constexpr bool kStoreEachStep = !kHasSpecial && kOneSize;
  if constexpr (kStoreEachStep) {
    for (int j = 0; j < steps; ++j) {
      const int n = kFull ? K::kStep : count;
      typename K::Out r;
      auto inj = offsetAll(in, int64_t(j) * K::kStep);
      if constexpr (!kFull && requires { K::computeTail; }) {
        std::apply([&](auto... p) { K::computeTail(p..., r); }, inj);
      } else {
        std::apply([&](auto... p) { K::compute(p..., n, r); }, inj);
      }
      std::apply([&](auto... p) { K::store(p..., n, r); }, offsetAll(out, int64_t(j) * K::kStep));
    }
    return;
  }
  typename K::Out res[kMaxSteps];
  uint64_t special = 0;
  for (int j = 0; j < steps; ++j) {
    const int n = kFull ? K::kStep : count;
    auto inj = offsetAll(in, int64_t(j) * K::kStep);
    uint64_t m;
    if constexpr (!kFull && requires { K::computeTail; }) {
      m = std::apply([&](auto... p) { return uint64_t(K::computeTail(p..., res[j])); }, inj);
    } else {
      m = std::apply([&](auto... p) { return uint64_t(K::compute(p..., n, res[j])); }, inj);
    }
    special |= (m & firstBits(n)) << (j * K::kStep);
  }
  if (__builtin_expect(special == 0, 1)) {
    for (int j = 0; j < steps; ++j) {
      const int n = kFull ? K::kStep : count;
      std::apply([&](auto... p) { K::store(p..., n, res[j]); }, offsetAll(out, int64_t(j) * K::kStep));
    }
    return;
  }
  if constexpr (kHasSpecial) {
    // Special-lane protocol: the routines read and write scratch copies only, so in-place
    // calls see the original inputs; lanes are finished in ascending order.
    constexpr int B = kFull ? K::kBlock : K::kStep;
    std::tuple<Scratch<I, B>...> sin;
    std::tuple<Scratch<O, B>...> sout;
    [&]<std::size_t... X>(std::index_sequence<X...>) {
      (std::memcpy(std::get<X>(sin).v, std::get<X>(in), sizeof(I) * count), ...);
    }(std::index_sequence_for<I...>{});
    auto scratchOut = [&]<std::size_t... X>(std::index_sequence<X...>) {
      return std::tuple<O*...>{std::get<X>(sout).v...};
    }(std::index_sequence_for<O...>{});
    auto scratchIn = [&]<std::size_t... X>(std::index_sequence<X...>) {
      return std::tuple<const I*...>{std::get<X>(sin).v...};
    }(std::index_sequence_for<I...>{});
    for (int j = 0; j < steps; ++j) {
      const int n = kFull ? K::kStep : count;
      std::apply([&](auto... p) { K::store(p..., n, res[j]); }, offsetAll(scratchOut, int64_t(j) * K::kStep));
    }
    for (uint64_t m = special; m; m &= m - 1) {
      const int l = __builtin_ctzll(m);
      const int c = std::apply(
          [&](auto... p) { return K::special(p...); },
          std::tuple_cat(offsetAll(scratchIn, l), offsetAll(scratchOut, l)));
      if (c != 0) {
        [&]<std::size_t... X>(std::index_sequence<X...>) {
          (std::memcpy(std::get<X>(out) + l, std::get<X>(sout).v + l, sizeof(O)), ...);
        }(std::index_sequence_for<O...>{});
        status = c;
      }
    }
    [&]<std::size_t... X>(std::index_sequence<X...>) {
      (std::memcpy(std::get<X>(out), std::get<X>(sout).v, sizeof(O) * count), ...);
    }(std::index_sequence_for<O...>{});
  }
}

// The tail's block kept out of line: inlined beside the full blocks' loop, its vectors and lane
// scratch would add to the stack of every call, and the deepest kernels must fit a signal stack.
template <class K, class... I, class... O>
[[gnu::noinline]] void runTailBlock(const std::tuple<const I*...>& in, const std::tuple<O*...>& out,
                                    int count, int& status) {
  runBlock<K, false>(in, out, count, status);
}

template <class K, class... I, class... O>
inline int runArrays(const std::tuple<const I*...>& in, const std::tuple<O*...>& out, int len) {
  FpEnvironmentGuard guard(guardForm<K>());
  int status = StatusOk;
  const int64_t n = len;
  int64_t i = 0;
  for (; i + K::kBlock <= n; i += K::kBlock)
    runBlock<K, true>(offsetAll(in, i), offsetAll(out, i), K::kBlock, status);
  if constexpr (tailForm<K>() == TailForm::kMaskedGroups) {
    for (; i < n; i += K::kStep) {
      const int count = int(n - i < K::kStep ? n - i : K::kStep);
      runTailBlock<K>(offsetAll(in, i), offsetAll(out, i), count, status);
    }
  } else {
    for (; i < n; ++i) runTailBlock<K>(offsetAll(in, i), offsetAll(out, i), 1, status);
  }
  return status;
}

}  // namespace frame_detail

// ---- the shapes ---------------------------------------------------------------------------------
// Checks first, in argument order: the count, then each array (sources, then destinations).
template <class K>
int runUnary(const typename K::Src* src, typename K::Dst* dst, int len) {
  if (len < 1) return StatusLengthError;
  if (src == nullptr || dst == nullptr) return StatusNullPointer;
  return frame_detail::runArrays<K>(std::tuple<const typename K::Src*>{src},
                                    std::tuple<typename K::Dst*>{dst}, len);
}

template <class K>
int runBinary(const typename K::Src* src1, const typename K::Src* src2, typename K::Dst* dst,
              int len) {
  if (len < 1) return StatusLengthError;
  if (src1 == nullptr || src2 == nullptr || dst == nullptr) return StatusNullPointer;
  return frame_detail::runArrays<K>(
      std::tuple<const typename K::Src*, const typename K::Src*>{src1, src2},
      std::tuple<typename K::Dst*>{dst}, len);
}

template <class K>
int runTwoOut(const typename K::Src* src, typename K::Dst* dst1, typename K::Dst2* dst2, int len) {
  if (len < 1) return StatusLengthError;
  if (src == nullptr || dst1 == nullptr || dst2 == nullptr) return StatusNullPointer;
  return frame_detail::runArrays<K>(std::tuple<const typename K::Src*>{src},
                                    std::tuple<typename K::Dst*, typename K::Dst2*>{dst1, dst2},
                                    len);
}

// ---- the scalar-operand shape (src, value, dst, len) ------------------------------------------
// The policy's compute receives the scalar by value, `compute(const Src* s, Src value, int n, Out&)`,
// and its special routine keeps the two-operand calling shape `special(const Src* a, const Src* b,
// Dst* out)`: b points at a scratch copy of the scalar next to the copy of the element, so the
// routine never reads the caller's memory. The scalar itself is never checked (it is a value).
namespace frame_detail {

template <class K>
inline void runScalarBlock(const typename K::Src* in, typename K::Src value, typename K::Dst* out,
                           int count, bool full, int& status) {
  using Src = typename K::Src;
  using Dst = typename K::Dst;
  constexpr int kSteps = K::kBlock / K::kStep;
  static_assert(K::kBlock % K::kStep == 0);
  static_assert(K::kBlock <= 64, "one bit per element of a block in the special mask");
  typename K::Out res[kSteps];
  uint64_t special = 0;
  const int steps = full ? kSteps : 1;
  for (int j = 0; j < steps; ++j) {
    const int n = full ? K::kStep : count;
    const uint64_t m = uint64_t(K::compute(in + int64_t(j) * K::kStep, value, n, res[j]));
    special |= (m & firstBits(n)) << (j * K::kStep);
  }
  constexpr bool kHasSpecial = requires { K::special; };
  if (!kHasSpecial || __builtin_expect(special == 0, 1)) {
    for (int j = 0; j < steps; ++j)
      K::store(out + int64_t(j) * K::kStep, full ? K::kStep : count, res[j]);
    return;
  }
  if constexpr (kHasSpecial) {
    Scratch<Src, K::kBlock> sin;
    Scratch<Src, K::kBlock> sval;
    Scratch<Dst, K::kBlock> sout;
    std::memcpy(sin.v, in, sizeof(Src) * count);
    for (int l = 0; l < count; ++l) sval.v[l] = value;
    for (int j = 0; j < steps; ++j)
      K::store(sout.v + j * K::kStep, full ? K::kStep : count, res[j]);
    for (uint64_t m = special; m; m &= m - 1) {
      const int l = __builtin_ctzll(m);
      const int c = K::special(sin.v + l, sval.v + l, sout.v + l);
      if (c != 0) {
        std::memcpy(out + l, sout.v + l, sizeof(Dst));
        status = c;
      }
    }
    std::memcpy(out, sout.v, sizeof(Dst) * count);
  }
}

}  // namespace frame_detail

template <class K>
int runScalar(const typename K::Src* src, typename K::Src value, typename K::Dst* dst, int len) {
  if (len < 1) return StatusLengthError;
  if (src == nullptr || dst == nullptr) return StatusNullPointer;
  FpEnvironmentGuard guard(frame_detail::guardForm<K>());
  int status = StatusOk;
  const int64_t n = len;
  int64_t i = 0;
  for (; i + K::kBlock <= n; i += K::kBlock)
    frame_detail::runScalarBlock<K>(src + i, value, dst + i, K::kBlock, true, status);
  for (; i < n; ++i) frame_detail::runScalarBlock<K>(src + i, value, dst + i, 1, false, status);
  return status;
}

// ---- lane-wise kernels: one vector of real lanes in, one (or two) out -----------------------------
// P provides `using T`, optional `kFill` (the value dead lanes compute on; 1 by default), and
//   static V apply(V x, M& special)            (unary)   or
//   static V apply(V a, V b, M& special)       (two sources).
template <class P>
constexpr typename P::T fillOf() {
  if constexpr (requires { P::kFill; }) return typename P::T(P::kFill);
  return typename P::T(1);
}

// One vector per step: the frame runs a block's steps in turn and keeps their results in its
// array of step results until the block's special lanes are known.
template <class P>
struct LanewiseSteps : P {
  using T = typename P::T;
  using V = typename VecOf<T>::type;
  using M = typename VecOf<T>::mask;
  using Src = T;
  using Dst = T;
  static constexpr int kStep = VecOf<T>::lanes;
  struct Out {
    V y;
  };
  static M compute(const T* s, int n, Out& o) {
    M sp = 0;
    o.y = P::apply(loadN(s, n, splat(fillOf<P>())), sp);
    return sp;
  }
  static M compute(const T* a, const T* b, int n, Out& o) {
    M sp = 0;
    const V fill = splat(fillOf<P>());
    o.y = P::apply(loadN(a, n, fill), loadN(b, n, fill), sp);
    return sp;
  }
  static void store(T* d, int n, const Out& o) { storeN(d, n, o.y); }
};

// The same policy with a whole block as one step of several vectors: the same vectors,
// operations and special lanes as LanewiseSteps (a short step computes only the vectors that hold
// elements), but the frame keeps the block's results in registers rather than in its array of
// step results.
template <class P>
struct LanewiseBlock : P {
  using T = typename P::T;
  using V = typename VecOf<T>::type;
  using M = typename VecOf<T>::mask;
  using Src = T;
  using Dst = T;
  static constexpr int kLanes = VecOf<T>::lanes;
  static constexpr int kVectors = P::kBlock / kLanes;
  static_assert(P::kBlock % kLanes == 0);
  static constexpr int kStep = P::kBlock;
  struct Out {
    V y[kVectors];
  };
  static uint64_t compute(const T* s, int n, Out& o) {
    uint64_t sp = 0;
#pragma GCC unroll 8
    for (int k = 0; k < kVectors; ++k) {
      if (k > 0 && n <= k * kLanes) break;
      M m = 0;
      o.y[k] = P::apply(loadN(s + k * kLanes, n - k * kLanes, splat(fillOf<P>())), m);
      sp |= uint64_t(m) << (k * kLanes);
    }
    return sp;
  }
  static uint64_t compute(const T* a, const T* b, int n, Out& o) {
    uint64_t sp = 0;
    const V fill = splat(fillOf<P>());
#pragma GCC unroll 8
    for (int k = 0; k < kVectors; ++k) {
      if (k > 0 && n <= k * kLanes) break;
      M m = 0;
      o.y[k] = P::apply(loadN(a + k * kLanes, n - k * kLanes, fill), loadN(b + k * kLanes, n - k * kLanes, fill), m);
      sp |= uint64_t(m) << (k * kLanes);
    }
    return sp;
  }
  static void store(T* d, int n, const Out& o) {
#pragma GCC unroll 8
    for (int k = 0; k < kVectors; ++k) {
      if (k > 0 && n <= k * kLanes) break;
      storeN(d + k * kLanes, n - k * kLanes < kLanes ? n - k * kLanes : kLanes, o.y[k]);
    }
  }
};

// The lane-wise form a kernel takes by default. On AVX2 every vector is a register pair, and a
// block passed through the frame's array of step results costs a store and reload of each pair:
// there the block is one step, its results kept in registers (most kernels 5-25% faster). A
// kernel measured faster with one vector per step names LanewiseSteps itself.
#if defined(VEKVM_SIMD_AVX2)
template <class P>
using Lanewise = LanewiseBlock<P>;
// A kernel whose block runner the compiler keeps out of line (for the size of its special-element
// path) pays a call per block on AVX2, its pointers, constants and results passing through the
// stack: such a kernel is flattened there, the same operations then running in its own loop.
#define VEKVM_FLATTEN_ON_AVX2 [[gnu::flatten]]
#else
template <class P>
using Lanewise = LanewiseSteps<P>;
#define VEKVM_FLATTEN_ON_AVX2
#endif

}  // namespace vekvm
