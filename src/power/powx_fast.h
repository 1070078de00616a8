// The fast exponents of the real Powx kernels: exponent 1 copies the elements bit for bit,
// 2, 3 and 4 are one, two and three plain products in the caller's rounding mode. The loop works
// on 64-byte aligned addresses of one array (dst for the copy, src for the products): a masked
// head up to the alignment, whole pairs of vectors, then masked vectors for the rest. Arrays not
// aligned to their element size skip the head and the blocks; every element gets the same formula
// whichever step handles it.
#pragma once
#include <cstdint>

#include "frame/frame.h"

namespace vekvm::powx_fast {

template <int kPower, class V>
inline V raise(V x) {
  if constexpr (kPower == 1) {
    return x;
  } else if constexpr (kPower == 2) {
    return x * x;
  } else if constexpr (kPower == 3) {
    return (x * x) * x;
  } else {
    return ((x * x) * x) * x;
  }
}

template <int kPower, class T>
int run(const T* src, T* dst, int len) {
  using V = typename VecOf<T>::type;
  constexpr int W = VecOf<T>::lanes;
  if (len < 1) return StatusLengthError;
  if (src == nullptr || dst == nullptr) return StatusNullPointer;
  FpEnvironmentGuard guard;
  const V fill = splat(T(1));
  auto masked = [&](int64_t i, int n) { storeN(dst + i, n, raise<kPower>(loadN(src + i, n, fill))); };
  const uintptr_t addr = reinterpret_cast<uintptr_t>(kPower == 1 ? static_cast<const void*>(dst)
                                                                 : static_cast<const void*>(src));
  const int64_t n = len;
  int64_t i = 0;
  if (addr % sizeof(T) == 0) {
    int64_t h = (addr % 64 == 0) ? 0 : int64_t((64 - addr % 64) / sizeof(T));
    if (h > n) h = n;
    if (h > 0) masked(0, int(h));
    i = h;
    const int64_t end = n - ((n - h) % (2 * W));
    for (; i < end; i += 2 * W) {
      const V a = load(src + i), b = load(src + i + W);
      const V ra = raise<kPower>(a), rb = raise<kPower>(b);
      store(dst + i, ra);
      store(dst + i + W, rb);
    }
  }
  for (; i < n; i += W) masked(i, int(n - i < W ? n - i : W));
  return StatusOk;
}

// The first of the kernel's fast exponents that matches value's bit pattern, or 0.
template <class T>
inline int match(T value, bool withThreeAndFour) {
  using U = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;
  const U b = std::bit_cast<U>(value);
  const U one = std::bit_cast<U>(T(1)), two = std::bit_cast<U>(T(2));
  const U three = std::bit_cast<U>(T(3)), four = std::bit_cast<U>(T(4));
  if (b == one) return 1;
  if (b == two) return 2;
  if (withThreeAndFour && b == three) return 3;
  if (withThreeAndFour && b == four) return 4;
  return 0;
}

template <class T>
inline int dispatch(int which, const T* src, T* dst, int len) {
  switch (which) {
    case 1: return run<1>(src, dst, len);
    case 2: return run<2>(src, dst, len);
    case 3: return run<3>(src, dst, len);
    default: return run<4>(src, dst, len);
  }
}

}  // namespace vekvm::powx_fast
