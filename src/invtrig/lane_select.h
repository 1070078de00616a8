// The element-type-generic vector forms of the inverse trigonometric kernels (Vec, Mask, k), the
// constants they share, and their lane conditions and selections. On AVX2 a condition stays in
// a vector (lane_cond, choose): an integer lane mask goes through a general register and back at
// every selection there. The other backends use their masks and select.
#pragma once
#include <cstdint>
#include <type_traits>

#include "platform/simd.h"

namespace vekvm {
namespace invtrig_detail {

template <class T>
using Vec = typename VecOf<T>::type;
template <class T>
using Mask = typename VecOf<T>::mask;

// A broadcast constant from its single or double bit image.
template <class T>
inline Vec<T> k(uint32_t b32, uint64_t b64) {
  if constexpr (std::is_same_v<T, float>) {
    return f32(b32);
  } else {
    return f64(b64);
  }
}

// The constants the kernels share: the sign bit, +-1, and pi/2 as a head and a tail.
template <class T>
struct Constants {
  static Vec<T> sign() { return k<T>(0x80000000u, 0x8000000000000000ull); }
  static Vec<T> one() { return k<T>(0x3f800000u, 0x3ff0000000000000ull); }
  static Vec<T> minusOne() { return k<T>(0xbf800000u, 0xbff0000000000000ull); }  // -1.0, -1.0
  static Vec<T> pio2Hi() { return k<T>(0x3fc90fdbu, 0x3ff921fb54442d18ull); }  // 1.5707963705062866, 1.5707963267948966
  static Vec<T> pio2Lo() { return k<T>(0xb33bbd2eu, 0x3c91a62633145c07ull); }  // -4.371138828673793e-08, 6.123233995736766e-17
};

template <class T>
struct Sel {
  using V = typename VecOf<T>::type;
#if defined(VEKVM_SIMD_AVX2)
  using Cond = V;
  static Cond lt(V a, V b) { return lane_cond<_CMP_LT_OQ>(a, b); }
  static Cond le(V a, V b) { return lane_cond<_CMP_LE_OQ>(a, b); }
  static Cond nlt(V a, V b) { return lane_cond<_CMP_NLT_UQ>(a, b); }
  static Cond ge(V a, V b) { return lane_cond<_CMP_GE_OQ>(a, b); }
  static Cond negative(V x) { return x; }  // the choice reads the sign bit
  static V pick(Cond c, V a, V b) { return choose(c, a, b); }
  static V zeroWhere(Cond c, V a) { return andnot(c, a); }  // the lanes of c are all ones or zeros
#else
  using Cond = typename VecOf<T>::mask;
  static Cond lt(V a, V b) { return cmp_lt(a, b); }
  static Cond le(V a, V b) { return cmp_le(a, b); }
  static Cond nlt(V a, V b) { return cmp_nlt(a, b); }
  static Cond ge(V a, V b) { return cmp_ge(a, b); }
  // Lanes whose sign bit is set (a test on the bits: -0 and negative NaNs count).
  static Cond negative(V x) { return cmp_lt(bits(x), bits(splat(T(0)))); }
  static V pick(Cond c, V a, V b) { return select(c, a, b); }
  static V zeroWhere(Cond c, V a) { return select(c, splat(T(0)), a); }
#endif
};

}  // namespace invtrig_detail
}  // namespace vekvm
