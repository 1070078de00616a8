// Abs of complex elements: the special-element test shared by the complex Abs kernels with a
// special path (and by the Hypot kernels, which compute the same schemes on two arrays).
//
// t = max(getexp(im), getexp(re)); the vector maximum returns its second operand when either
// is a NaN, so a NaN imaginary part yields getexp(re). The element is special when |t|, as an
// integer bit pattern, is at least 63.0f (511.0 for doubles): the larger part has an exponent
// of +-63 (+-511) or beyond (both parts zero included: getexp(0) = -Inf), a part is infinite,
// or the real part is a NaN. A NaN imaginary part beside an ordinary real part stays on the
// vector path, which gives a quiet NaN.
#pragma once
#include "platform/simd.h"

namespace vekvm {

inline mask16 absSpecialLanes(f32x16 re, f32x16 im) {
  const f32x16 t = max(getexp(im), getexp(re));
  return cmp_uge(bits(abs(t)), i32(0x427c0000));  // 63.0f
}
inline mask8 absSpecialLanes(f64x8 re, f64x8 im) {
  const f64x8 t = max(getexp(im), getexp(re));
  return cmp_uge(bits(abs(t)), i64(0x407ff00000000000ll));  // 511.0
}

}  // namespace vekvm
