// The complex element loop: the one scalar loop behind every complex-array function whose
// elements are computed by a scalar complex routine, under x87ControlGuard (frame/guard.h), the
// x87 control-word step that those routines need.
//
// A family instantiates the loop with its routine, shape, element type and overflow report
// (unaryLoop below for the one-source shape):
//   VEKVM_KERNEL(cosLoop_32fc, UNARY, 32fc, unaryLoop<cplxCos_64fc, true>)
//   int powxLoop_64fc(const vek64fc* src, vek64fc value, vek64fc* dst, int len) {
//     return complexElementLoop<LoopShape::kScalarOperand, cplxPow_64fc, true>(src, &value, dst, len);
//   }
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "frame/bits.h"
#include "frame/guard.h"
#include "platform/barrier.h"
#include "platform/fpenv.h"
#include "vekvm.h"

namespace vekvm {

// Routine interface: out = routine(out, in) on pairs of doubles (real part first); the power
// routine takes (out, base, exponent). Routines report no status.
using CplxUnaryRoutine = double* (*)(double* out, const double* in);
using CplxBinaryRoutine = double* (*)(double* out, const double* a, const double* b);

enum class LoopShape { kUnary, kTwoSources, kScalarOperand };

namespace loop_detail {

// A stored part counts for the overflow report when it is finite and nonzero (subnormals count).
using vekvm::finiteNonzero;
using vekvm::isInf;
using vekvm::isSubnormal;

// A subnormal single-precision result is exact or not as the narrowing gave it; the square of
// 2^-126 raises underflow and inexact in MXCSR (and traps if the caller unmasked underflow).
inline void signalUnderflow32() {
  float t = opaque(std::bit_cast<float>(0x00800000u));
  force_eval(t * t);
}

// The double results r[0], r[1] narrowed to single precision (MXCSR rounding and flush-to-zero)
// and stored as element i of dst; returns whether the overflow report sees an infinite part.
// The tests for a subnormal or infinite stored part are taken first from the doubles' bits, which
// are ready as soon as the routine has stored them: a stored part can be subnormal only if its
// double lies below 2^-126 in magnitude (rounding is monotonic and 2^-126 is a float), and
// infinite only if its double lies beyond FLT_MAX, so the exact tests on the narrowed parts run
// only there (the same outcome), and the narrowed parts go straight to memory instead of waiting
// in integer registers for those tests.
template <bool kReportsOverflow>
inline bool narrowStore(const double* r, vek32fc* dst, int i) {
  constexpr uint64_t kAbs = 0x7FFFFFFFFFFFFFFFull;
  constexpr uint64_t kFltMinBits = 0x3810000000000000ull;  // 2^-126 (FLT_MIN)
  constexpr uint64_t kFltMaxBits = 0x47EFFFFFE0000000ull;  // 3.4028234663852886e38 (FLT_MAX)
  const uint64_t a0 = std::bit_cast<uint64_t>(r[0]) & kAbs, a1 = std::bit_cast<uint64_t>(r[1]) & kAbs;
  const float re = float(r[0]), im = float(r[1]);
  unsigned char* d = reinterpret_cast<unsigned char*>(dst + i);
  std::memcpy(d, &re, sizeof re);
  std::memcpy(d + sizeof re, &im, sizeof im);
  if ((a0 < kFltMinBits || a1 < kFltMinBits) && (isSubnormal(re) || isSubnormal(im))) signalUnderflow32();
  return kReportsOverflow && (a0 > kFltMaxBits || a1 > kFltMaxBits) && (isInf(re) || isInf(im));
}

template <class C>
inline void widen(const C& e, double* slot) {
  // Exact; a subnormal float becomes a zero under DAZ. The barriers keep the widening in the
  // vector unit: inlined into a routine that loads the double onto the x87 stack, GCC may
  // otherwise load the float there directly, which ignores DAZ.
  slot[0] = opaque(double(opaque(e.re)));
  slot[1] = opaque(double(opaque(e.im)));
}

}  // namespace loop_detail

// A lanes routine P computes P::kLanes consecutive elements of a routine side by side, so that
// their dependent x87 chains overlap in the pipelines instead of following one another.
// P::eligible(x, y) tells from an element's widened parts (bit tests only) whether it takes the
// path that P::run computes; run(r, x, y) gives the results r[l] of the elements x[l], y[l] with
// the routine's own operations in its own order lane by lane (so the same bits), and touches no
// MXCSR state, so every MXCSR flag of an element is still raised in the element's own turn.
struct NoLanes {};

namespace loop_detail {

// Normal (neither zero, subnormal, infinite nor NaN): its widening is exact and raises nothing,
// under DAZ too.
template <class T>
inline bool normalPart(T v) {
  return finiteNonzero(v) && !isSubnormal(v);
}
template <class C>
inline bool normalElement(const C& e) {
  return normalPart(e.re) && normalPart(e.im);
}

// Neither array starts within the other's first len elements except at the same address: an
// element is then never read after an element before it was written, also when a group of
// elements is read before any of them is written.
template <class C>
inline bool groupsSafe(const C* src, const C* dst, int len) {
  auto s = reinterpret_cast<uintptr_t>(src), d = reinterpret_cast<uintptr_t>(dst);
  const uintptr_t n = uintptr_t(len) * sizeof(C);
  return s == d || s + n <= d || d + n <= s;
}

template <class C>
struct Element {
  C in, ex{};
  bool flagged = false;
  double x[2], y[2];
};

template <LoopShape kShape, bool kReportsOverflow, class C>
inline void load(Element<C>& e, const C* a, const C* b, int i) {
  // The arrays need not be aligned to their element type: elements are copied in and out
  // bytewise, never accessed in place.
  std::memcpy(&e.in, a + i, sizeof e.in);
  if constexpr (kShape == LoopShape::kTwoSources) std::memcpy(&e.ex, b + i, sizeof e.ex);
  if constexpr (kShape == LoopShape::kScalarOperand) std::memcpy(&e.ex, b, sizeof e.ex);
  if constexpr (kReportsOverflow) {
    e.flagged = finiteNonzero(e.in.re) && finiteNonzero(e.in.im);
    if constexpr (kShape != LoopShape::kUnary)
      e.flagged = e.flagged && finiteNonzero(e.ex.re) && finiteNonzero(e.ex.im);
  }
}

template <LoopShape kShape, class C>
inline void widenAll(Element<C>& e) {
  widen(e.in, e.x);
  if constexpr (kShape != LoopShape::kUnary) widen(e.ex, e.y);
}

template <bool kReportsOverflow, class C>
inline void finish(const Element<C>& e, const double* r, C* dst, int i, int* status) {
  using T = decltype(C::re);
  if constexpr (std::is_same_v<T, float>) {
    if (narrowStore<kReportsOverflow>(r, dst, i) && e.flagged) *status = StatusOverflow;
  } else {
    C out;
    out.re = r[0];
    out.im = r[1];
    std::memcpy(dst + i, &out, sizeof out);
    if (kReportsOverflow && e.flagged && (isInf(out.re) || isInf(out.im))) *status = StatusOverflow;
  }
}

// Elements i ... i + P::kLanes - 1 through P if all their parts are normal and all take P's
// path (then true), else nothing done (false). Out of line: the lanes routine is large, and the
// loop's own routine stays inlined at its one call site.
template <LoopShape kShape, bool kReportsOverflow, class P, class C>
[[gnu::noinline]] bool group(const C* a, const C* b, C* dst, int i, int* status) {
  constexpr int N = P::kLanes;
  Element<C> e[N];
  for (int l = 0; l < N; ++l) {
    load<kShape, kReportsOverflow>(e[l], a, b, i + l);
    bool ok = normalElement(e[l].in);
    if constexpr (kShape != LoopShape::kUnary) ok = ok && normalElement(e[l].ex);
    if (!ok) return false;
    // The widening of normal parts is exact and silent, so its order against the other
    // elements' steps is not seen.
    widenAll<kShape>(e[l]);
    if (!P::eligible(e[l].x, e[l].y)) return false;
  }
  double x[N][2], y[N][2], r[N][2];
  for (int l = 0; l < N; ++l) {
    x[l][0] = e[l].x[0], x[l][1] = e[l].x[1];
    if constexpr (kShape != LoopShape::kUnary) y[l][0] = e[l].y[0], y[l][1] = e[l].y[1];
  }
  P::run(r, x, y);
  for (int l = 0; l < N; ++l) finish<kReportsOverflow>(e[l], r[l], dst, i + l, status);
  return true;
}

}  // namespace loop_detail

// One element through the routine: copied in, widened, computed, narrowed, copied out; the
// overflow report folded into *status.
template <LoopShape kShape, auto kRoutine, bool kReportsOverflow, class C>
inline void oneElement(const C* a, const C* b, C* dst, int i, int* status) {
  loop_detail::Element<C> e;
  loop_detail::load<kShape, kReportsOverflow>(e, a, b, i);
  loop_detail::widenAll<kShape>(e);
  double r[2];
  if constexpr (kShape == LoopShape::kUnary) kRoutine(r, e.x);
  else kRoutine(r, e.x, e.y);
  loop_detail::finish<kReportsOverflow>(e, r, dst, i, status);
}

// One call of a loop: checks, guard, elements in ascending order, exit step. For kUnary `b` is
// unused (pass nullptr); for kTwoSources it is src2; for kScalarOperand it points at the loop's
// own copy of the scalar operand, which is not checked. C is vek32fc or vek64fc. With a lanes
// routine P (see NoLanes), P::kLanes consecutive elements whose parts are all normal and which
// all take P's path are computed together; any other element goes through kRoutine alone.
template <LoopShape kShape, auto kRoutine, bool kReportsOverflow, class P = NoLanes, class C>
int complexElementLoop(const C* a, std::type_identity_t<const C*> b, C* dst, int len) {
  using T = decltype(C::re);
  static_assert(std::is_same_v<T, float> || std::is_same_v<T, double>);
  if (len < 1) return StatusLengthError;
  if (a == nullptr) return StatusNullPointer;
  if (kShape == LoopShape::kTwoSources && b == nullptr) return StatusNullPointer;
  if (dst == nullptr) return StatusNullPointer;

  x87ControlGuard x87;
  int status = StatusOk;
  [[maybe_unused]] bool groups = false;
  if constexpr (!std::is_same_v<P, NoLanes>) {
    groups = loop_detail::groupsSafe(a, dst, len) &&
             (kShape != LoopShape::kTwoSources || loop_detail::groupsSafe(b, dst, len));
  }
  if constexpr (std::is_same_v<P, NoLanes>) {
    for (int i = 0; i < len; ++i) {
      C in, ex{};
      std::memcpy(&in, a + i, sizeof in);
      if constexpr (kShape == LoopShape::kTwoSources) std::memcpy(&ex, b + i, sizeof ex);
      if constexpr (kShape == LoopShape::kScalarOperand) std::memcpy(&ex, b, sizeof ex);
      bool flagged = false;
      if constexpr (kReportsOverflow) {
        flagged = loop_detail::finiteNonzero(in.re) && loop_detail::finiteNonzero(in.im);
        if constexpr (kShape != LoopShape::kUnary)
          flagged = flagged && loop_detail::finiteNonzero(ex.re) && loop_detail::finiteNonzero(ex.im);
      }
      double x[2], y[2], r[2];
      loop_detail::widen(in, x);
      if constexpr (kShape == LoopShape::kUnary) {
        kRoutine(r, x);
      } else {
        loop_detail::widen(ex, y);
        kRoutine(r, x, y);
      }
      if constexpr (std::is_same_v<T, float>) {
        if (loop_detail::narrowStore<kReportsOverflow>(r, dst, i) && flagged) status = StatusOverflow;
      } else {
        C out;
        out.re = r[0];
        out.im = r[1];
        std::memcpy(dst + i, &out, sizeof out);
        if (kReportsOverflow && flagged && (loop_detail::isInf(out.re) || loop_detail::isInf(out.im)))
          status = StatusOverflow;
      }
    }
  } else {
    for (int i = 0; i < len;) {
      if (groups && i + P::kLanes <= len && loop_detail::group<kShape, kReportsOverflow, P>(a, b, dst, i, &status)) {
        i += P::kLanes;
        continue;
      }
      // One call site of the routine, so that it is inlined once.
      oneElement<kShape, kRoutine, kReportsOverflow>(a, b, dst, i, &status);
      ++i;
    }
  }
  x87_clear_exceptions();
  x87.restore();
  fpExitStep(false, 0);  // MXCSR: flags 0-4 cleared, inexact and masks kept
  return status;
}

// The loop of a one-source routine, as a kernel's runner (see VEKVM_KERNEL in frame/kernels.h).
template <auto kRoutine, bool kReportsOverflow, class P = NoLanes, class C>
int unaryLoop(const C* src, C* dst, int len) {
  return complexElementLoop<LoopShape::kUnary, kRoutine, kReportsOverflow, P>(src, nullptr, dst, len);
}

}  // namespace vekvm
