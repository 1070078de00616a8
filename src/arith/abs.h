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
#if defined(VEKVM_SIMD_AVX2)
  // Both parts normal in every lane: t is the larger exponent field less 127, special outside
  // (-63, 63), that is a field m outside [65, 189]; integer work on the bit patterns alone.
  const i32x16 fr = srl<23>(bits(re)) & i32(0xff), fi = srl<23>(bits(im)) & i32(0xff);
  const i32x16 one = i32(1);
  if (cmp_ugt(umax(fr - one, fi - one), i32(253)) == 0) [[likely]]
    return cmp_ugt(max(fr, fi) - i32(65), i32(124));
#endif
  const f32x16 t = max(getexp(im), getexp(re));
  return cmp_uge(bits(abs(t)), i32(0x427c0000));  // 63.0f
}
inline mask8 absSpecialLanes(f64x8 re, f64x8 im) {
#if defined(VEKVM_SIMD_AVX2)
  // As in single precision, on the upper words as 32-bit lanes (the odd ones): fields in
  // [1, 2046], special for a larger field m outside [1023 - 510, 1023 + 510].
  const i32x16 fr = srl<20>(as_i32(bits(re))) & i32(0x7ff), fi = srl<20>(as_i32(bits(im))) & i32(0x7ff);
  const i32x16 one = i32(1);
  if (extract_bits(cmp_ugt(umax(fr - one, fi - one), i32(2045)), 0xaaaau) == 0) [[likely]]
    return mask8(extract_bits(cmp_ugt(max(fr, fi) - i32(513), i32(1020)), 0xaaaau));
#endif
  const f64x8 t = max(getexp(im), getexp(re));
  return cmp_uge(bits(abs(t)), i64(0x407ff00000000000ll));  // 511.0
}

}  // namespace vekvm
