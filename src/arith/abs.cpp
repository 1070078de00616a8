// Abs: |x| of real arrays, and |z| = sqrt(re^2 + im^2) of complex arrays into real arrays.
//
// Real: the sign bit cleared, then +0.0 added: numbers are unchanged (-0 -> +0, -Inf -> +Inf),
// a signalling NaN comes out quiet and the caller's denormals-are-zero setting applies.
//
// Complex: the pairs are separated into real-part and imaginary-part vectors with in-register
// permutes, then per class:
//   A21, A26  s = fma(re, re, im*im), y ~ 1/sqrt(s) (28-bit), result s*y;
//   A50       the same r = s*y corrected by one Newton step: r + (s - r^2) * y/2;
//   A24, A53  s with its error s_lo from exact products and a two-sum, then the Newton step
//             on s + s_lo;
//   A11       s*y with y = 0 where s = 0; no special path (an infinite part gives Inf*0, the
//             default NaN).
// The other classes send extreme exponents, zeros, infinities and NaN real parts to the
// hypotenuse routine (see abs.h for the test).
#include "arith/abs.h"

#include "arith/hypot.h"
#include "frame/frame.h"

namespace vekvm {
namespace {

// ---- real ----------------------------------------------------------------------------------------
template <class TT>
struct RealAbs {
  using T = TT;
  static constexpr int kBlock = 32;
  template <class V, class M>
  static V apply(V x, M&) { return abs(x) + opaque(splat(T(0))); }
};

// ---- complex: vector schemes ----------------------------------------------------------------------
enum class Scheme { kPlain, kNewton, kCompensated, kZeroGuarded };

template <class V> struct ElemOf;
template <> struct ElemOf<f32x16> { using type = float; };
template <> struct ElemOf<f64x8> { using type = double; };

template <Scheme S, class V>
V magnitude(V re, V im) {
  using T = typename ElemOf<V>::type;
  const V half = splat(T(0.5));
  if constexpr (S == Scheme::kCompensated) {
    const V P = re * re;
    const V Q = im * im;
    const V Pe = fms(re, re, P);
    const V Qe = fms(im, im, Q);
    const V s = Q + P;
    const V e = min(Q, P) - (s - max(Q, P));
    const V sLo = e + (Qe + Pe);
    const V y = rsqrt28(s);
    const V r = s * y;
    const V d = fnma(r, r, s) + sLo;
    return fma(d, half * y, r);
  } else {
    const V s = fma(re, re, im * im);
    V y = rsqrt28(s);
    if constexpr (S == Scheme::kZeroGuarded) {
      const V zero = splat(T(0));
      y = select(cmp_eq(s, zero), zero, y);
    }
    const V r = s * y;
    if constexpr (S == Scheme::kNewton) {
      const V d = fnma(r, r, s);
      return fma(d, half * y, r);
    }
    return r;
  }
}

template <class C> struct Layout;
template <> struct Layout<vek32fc> {
  using T = float;
  using V = f32x16;
  static constexpr int kPerVector = 8;  // complex elements per interleaved vector
  static constexpr int kStep = 16;      // elements per step: two vectors in, one out
  static void split(const vek32fc* s, int n, V& re, V& im) {
    const V fill = splat(1.0f);
    const V lo = loadN(s, n, fill);
    const V hi = loadN(s + kPerVector, n - kPerVector, fill);
    re = permute2(lo, idx(0), hi);
    im = permute2(lo, idx(1), hi);
  }
  static i32x16 idx(int odd) {
    alignas(64) static constexpr int32_t kEven[16] = {0, 2, 4, 6, 8, 10, 12, 14,
                                                      16, 18, 20, 22, 24, 26, 28, 30};
    return load_i32(kEven) + i32(odd);
  }
  static int special(const vek32fc* in, float* out) {
    return hypotSpecial_32f(reinterpret_cast<const float*>(in), out);
  }
};
template <> struct Layout<vek64fc> {
  using T = double;
  using V = f64x8;
  static constexpr int kPerVector = 4;
  static constexpr int kStep = 8;
  static void split(const vek64fc* s, int n, V& re, V& im) {
    const V fill = splat(1.0);
    const V lo = loadN(s, n, fill);
    const V hi = loadN(s + kPerVector, n - kPerVector, fill);
    re = permute2(lo, idx(0), hi);
    im = permute2(lo, idx(1), hi);
  }
  static i64x8 idx(int odd) {
    alignas(64) static constexpr int64_t kEven[8] = {0, 2, 4, 6, 8, 10, 12, 14};
    return load_i64(kEven) + i64(odd);
  }
  static int special(const vek64fc* in, double* out) {
    return hypotSpecial_64f(reinterpret_cast<const double*>(in), out);
  }
};

template <class C, Scheme S, int Block, bool kSpecialPath>
struct ComplexAbsVector {
  using L = Layout<C>;
  using Src = C;
  using Dst = typename L::T;
  using V = typename L::V;
  static constexpr int kBlock = Block;
  static constexpr int kStep = L::kStep;
  struct Out {
    V y;
  };
  static uint32_t compute(const C* s, int n, Out& o) {
    V re, im;
    L::split(s, n, re, im);
    o.y = magnitude<S>(re, im);
    if constexpr (kSpecialPath) return absSpecialLanes(re, im);
    return 0;
  }
  static void store(Dst* d, int n, const Out& o) { storeN(d, n, o.y); }
};

template <class C, Scheme S, int Block>
struct ComplexAbs : ComplexAbsVector<C, S, Block, true> {
  static int special(const C* in, typename Layout<C>::T* out) { return Layout<C>::special(in, out); }
};

}  // namespace

int absKernel_32f(const float* src, float* dst, int len) {
  return runUnary<Lanewise<RealAbs<float>>>(src, dst, len);
}
int absKernel_64f(const double* src, double* dst, int len) {
  return runUnary<Lanewise<RealAbs<double>>>(src, dst, len);
}

int absKernel_32fc_A21(const vek32fc* src, float* dst, int len) {
  return runUnary<ComplexAbs<vek32fc, Scheme::kPlain, 32>>(src, dst, len);
}
int absKernel_32fc_A24(const vek32fc* src, float* dst, int len) {
  return runUnary<ComplexAbs<vek32fc, Scheme::kCompensated, 32>>(src, dst, len);
}
int absKernel_32fc_A11(const vek32fc* src, float* dst, int len) {
  return runUnary<ComplexAbsVector<vek32fc, Scheme::kZeroGuarded, 32, false>>(src, dst, len);
}
int absKernel_64fc_A50(const vek64fc* src, double* dst, int len) {
  return runUnary<ComplexAbs<vek64fc, Scheme::kNewton, 32>>(src, dst, len);
}
int absKernel_64fc_A53(const vek64fc* src, double* dst, int len) {
  return runUnary<ComplexAbs<vek64fc, Scheme::kCompensated, 32>>(src, dst, len);
}
int absKernel_64fc_A26(const vek64fc* src, double* dst, int len) {
  return runUnary<ComplexAbs<vek64fc, Scheme::kPlain, 16>>(src, dst, len);
}

}  // namespace vekvm
