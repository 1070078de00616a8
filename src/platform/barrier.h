// Optimisation barriers. With -frounding-math and -fsignaling-nans GCC keeps most operations,
// but an operation whose only purpose is a side effect (quieting a signalling NaN, applying
// denormals-are-zero, raising a flag) or whose operand must not be constant-folded needs these.
#pragma once
#include <type_traits>

namespace vekvm {

// Hides a value's origin from the optimiser: the result is the same bits, but the compiler can
// no longer fold or reorder computations that depend on it.
template <class T>
inline T opaque(T x) {
  if constexpr (std::is_integral_v<T> || std::is_pointer_v<T>) {
    asm volatile("" : "+r"(x));
  } else if constexpr (std::is_same_v<T, long double> || sizeof(T) > 64) {
    asm volatile("" : "+m"(x));
  } else {
    asm volatile("" : "+x"(x));
  }
  return x;
}

// Forces a value to be computed (its flags raised) even when the result is unused.
template <class T>
inline void force_eval(T x) {
  if constexpr (std::is_integral_v<T> || std::is_pointer_v<T>) {
    asm volatile("" : : "r"(x));
  } else if constexpr (std::is_same_v<T, long double> || sizeof(T) > 64) {
    asm volatile("" : : "m"(x));
  } else {
    asm volatile("" : : "x"(x));
  }
}

// v read again from its memory: the compiler keeps v in memory, holds no copy of it in a register
// across this read, and may fold the load into the instruction that uses it (an x87 memory
// operand). A volatile object gives the first two but not the third: GCC reads it into a register
// of its own type first and, for an x87 operand, stores that to a second stack slot.
template <class T>
inline T reread(T& v) {
  asm volatile("" : "+m"(v));
  return v;
}

// An x87 value kept in a register and hidden from the optimiser (no store, unlike opaque). An
// inlined helper reads its argument through it, as it would through memory: otherwise GCC may
// narrow a comparison of a widened double (x == 0, x < 1) back to a double comparison in SSE,
// where the caller's denormals-are-zero setting reads a subnormal as zero.
inline long double opaque_x87(long double v) {
  asm("" : "+t"(v));
  return v;
}

}  // namespace vekvm
