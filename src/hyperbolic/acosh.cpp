// acosh x of 32f and 64f arrays in all six classes: ln(x + sqrt(x^2 - 1)) for x > 1.
//
// The radicand d = x^2 - 1 is one fused step (A21, A11, A50, A26) or a head and a tail (A24,
// A53); sqrt(d) comes from rsqrt28 with fused corrections, z = x + sqrt(d) is kept as a head and
// a tail, and the logarithm is the Asinh logarithm step of the same class (asinh.h). Next to 1
// (d below a bound) acosh x = asinh(sqrt d) from the Asinh series in d; from 2^63 (2^511)
// ln(2x) comes from ln(x/8) + 4 ln2. Special lanes (x <= 1, +Inf, NaN) are finished inline:
// 1 gives +0, +Inf itself, NaN x*x, everything else the default NaN with StatusDomain.
#include "hyperbolic/acosh.h"

#include <bit>

#include "frame/frame.h"
#include "frame/kernels.h"
#include "hyperbolic/asinh.h"
#include "platform/barrier.h"

namespace vekvm {
namespace {

using hyperbolicLog::Form;

template <class T, Form K>
struct NearOne;
template <Form K>
struct NearOne<float, K> {
  static f32x16 bound() { return f32(0x39800000u); }  // 2^-12
};
template <>
struct NearOne<double, Form::kSplit> {
  static f64x8 bound() { return f64(0x3ef0000000000000ull); }  // 2^-16
};
template <>
struct NearOne<double, Form::kCompensated> {
  static f64x8 bound() { return f64(0x3f40000000000000ull); }  // 2^-11
};
template <>
struct NearOne<double, Form::kShort> {
  static f64x8 bound() { return f64(0x3ef0000000000000ull); }  // 2^-16
};

inline f32x16 maxFinite(f32x16) { return f32(0x7f7fffffu); }  // 3.4028235e+38
inline f64x8 maxFinite(f64x8) { return f64(0x7fefffffffffffffull); }  // 1.7976931348623157e+308
inline f32x16 largeBound(f32x16) { return f32(0x5f000000u); }          // 2^63
inline f64x8 largeBound(f64x8) { return f64(0x5fe0000000000000ull); }  // 2^511

// The finish of a special element, classified as a double: NaN -> x*x (in double, narrowed
// for 32f), +Inf -> +Inf, 1 -> +0, every other x <= 1 -> the default NaN (Inf * 0), 19.
template <class T>
int acoshSpecialLane(const T* in, T* out) {
  const double x = *in;
  const uint64_t b = std::bit_cast<uint64_t>(x);
  const uint32_t hi = uint32_t(b >> 32), lo = uint32_t(b);
  if (((hi >> 20) & 0x7ff) == 0x7ff && (b & 0x000fffffffffffffull) != 0) {
    *out = T(x * x);
    return StatusOk;
  }
  if (lo == 0 && hi == 0x3ff00000u) {
    *out = T(0.0);
    return StatusOk;
  }
  if (lo == 0 && hi == 0x7ff00000u) {
    *out = sizeof(T) == 4 ? T(std::bit_cast<double>(0x7ff0000000000000ull)) : *in;
    return StatusOk;
  }
  *out = T(opaque(std::bit_cast<double>(0x7ff0000000000000ull)) * 0.0);
  return StatusDomain;
}

template <class E, Form K>
struct AcoshLanes {
  using T = E;
  using V = typename VecOf<T>::type;
  using M = typename VecOf<T>::mask;
  static constexpr int kBlock = 32;
  static constexpr T kFill = T(2);  // dead lanes compute an ordinary element
  static constexpr bool kSingle = sizeof(T) == 4;

  using C = decltype(hyperbolicLog::condLt(V{}, V{}));
  // What one vector carries between the stages (StagedBlock): after `first` the lane tests and
  // the radicand with its reciprocal root y; after `second` the square root's parts, the
  // logarithm's argument zz + zlo and its rounded reciprocal r.
  struct Lane {
    V x, d, dlo, y, g, c, w, zz, zlo, r;
    C large, near;
  };

  static void first(V x, M& special, Lane& l) {
    const V one = splat(T(1)), zero = splat(T(0));
    l.x = x;
    special = M(cmp_nle(x, maxFinite(x)) | cmp<_CMP_LE_OS>(x, one));  // +Inf, NaN, x <= 1
    l.large = hyperbolicLog::condNlt(x, largeBound(x));

    // d + dlo = x^2 - 1.
    l.dlo = zero;
    if constexpr (K == Form::kCompensated) {
      const V p = x * x;
      const V plo = fms(x, x, p);  // exact
      const V d0 = p - one;
      const V dlo0 = plo + ((p - d0) - one);
      l.d = d0 + dlo0;
      l.dlo = dlo0 - (l.d - d0);
    } else {
      l.d = fms(x, x, one);
    }
    const V d = l.d;
    l.near = hyperbolicLog::condLt(d, NearOne<T, K>::bound());

#if defined(VEKVM_SIMD_AVX2)
    // The reciprocal square root of d 2^-64, times 2^-32: the same float as rsqrt28(d) (the
    // defining double steps scale exactly), for d from 2^-62 up to 2^126 inside the range of
    // the backend's refined form (up to 2^80), which the wide range of d here (to +Inf from
    // x = 2^64) would leave for the divided one in most vectors. Above 2^126 (large lanes
    // only, where y is not used) and for NaN, 2^126 stands in.
    if constexpr (kSingle) l.y = rsqrt28(min(d, f32(0x7e800000u)) * f32(0x1f800000u)) * f32(0x2f800000u);  // 2^126, 2^-64, 2^-32
    else l.y = rsqrt28(d);
#else
    l.y = rsqrt28(d);
#endif
  }

  // sqrt(d) ~ g + c (A21, A24, A50, A53), w (A26) or g (A11); z + zlo = x + sqrt(d).
  static void second(Lane& l) {
    const V one = splat(T(1)), half = splat(T(0.5)), zero = splat(T(0));
    const V x = l.x, d = l.d, y = l.y;
    const V g = d * y;
    V z, zlo = zero, c = zero, w = g;
    if constexpr (K != Form::kShort) {
      const V gerr = fms(d, y, g);
      const V glo = K == Form::kCompensated ? fma(y, l.dlo, gerr) : gerr;
      const V e = fnma(y, glo, fnma(y, g, one));
      const V ge = g * e;
      if constexpr (kSingle) c = fma(ge, half, glo);
      else c = fma(fma(e, splat(T(0.375)), half), ge, glo);
      const V h = x + g;
      z = h + c;
      zlo = (g - (h - x)) + (c - (z - h));  // the errors of both sums (x > g)
      w = g + c;
    } else if constexpr (kSingle) {
      z = x + g;
    } else {
      const V e = fnma(y, g, one);
      w = fma(g * e, half, g);
      z = x + w;
    }
    l.g = g;
    l.c = c;
    l.w = w;
    l.zz = hyperbolicLog::choose(l.large, x * splat(T(0.125)), z);
    l.zlo = hyperbolicLog::choose(l.large, zero, zlo);
    l.r = hyperbolicLog::logReciprocal(l.zz);
  }

  static V third(const Lane& l, bool finite) {
    const V ln = hyperbolicLog::logFinish<K>(l.zz, l.zlo, l.r, l.large, finite);

    // Next to 1: asinh(sqrt d) by the Asinh series in d.
    const V d = l.d, g = l.g, c = l.c, w = l.w;
    const V ds = d * hyperbolicLog::Series<T, K>::sigma(d);
    V series;
    if constexpr (K == Form::kCompensated) series = g + fma(ds, w, c);
    else if constexpr (K == Form::kShort && kSingle) series = fma(g, ds, g);
    else series = fma(ds, w, w);
    return hyperbolicLog::choose(l.near, series, ln);
  }

  static V apply(V x, M& special) {
    Lane l;
    first(x, special, l);
    second(l);
    return third(l, false);
  }

  static int special(const T* in, T* out) { return acoshSpecialLane<T>(in, out); }
};

// 64f on AVX2: the block in stages (StagedBlock), the same operations per lane.
#if defined(VEKVM_SIMD_AVX2)
template <Form K>
using Acosh64 = hyperbolicLog::StagedBlock<AcoshLanes<double, K>>;
#else
template <Form K>
using Acosh64 = LanewiseSteps<AcoshLanes<double, K>>;
#endif

}  // namespace

VEKVM_KERNEL(acoshKernel_32f_A21, UNARY, 32f, runUnary<LanewiseSteps<AcoshLanes<float, Form::kSplit>>>)
VEKVM_KERNEL(acoshKernel_32f_A24, UNARY, 32f,
             runUnary<LanewiseSteps<AcoshLanes<float, Form::kCompensated>>>)
VEKVM_KERNEL(acoshKernel_32f_A11, UNARY, 32f, runUnary<LanewiseSteps<AcoshLanes<float, Form::kShort>>>)
VEKVM_KERNEL(acoshKernel_64f_A50, UNARY, 64f, runUnary<Acosh64<Form::kSplit>>)
VEKVM_KERNEL(acoshKernel_64f_A53, UNARY, 64f, runUnary<Acosh64<Form::kCompensated>>)
VEKVM_KERNEL(acoshKernel_64f_A26, UNARY, 64f, runUnary<Acosh64<Form::kShort>>)

}  // namespace vekvm
