// The vector peers (glibc libmvec, SLEEF) looped over the array one vector at a time. Compiled
// once per instruction set (VKB_ISA avx512 or avx2, with its flags): 512-bit vectors with AVX-512,
// 256-bit ones with AVX2. The tail is passed through a vector whose dead lanes hold 1.0.
#include <immintrin.h>

#include <cstring>

#include "peers.h"

namespace vkb {
namespace {

#if defined(__AVX512F__)
// Passes arrays through vector functions known only by address, one full vector per call. Fv and
// Dv give the float and double intrinsics the same member names, so each loop is written once and
// takes its precision as a template argument. The loops hand load and store the number of elements
// still to go, and these two alone deal with a short last vector. vectorInvoke selects the loop,
// and the function later passed to it must take and return vectors of exactly the width compiled
// here.
struct Fv {
  using V = __m512;
  using T = float;
  // W is the loops' stride and the tail test as well as the lane count, so it has to match V: 512
  // bits / 32 = 16 floats.
  static constexpr int W = 16;
  // Unaligned access, so the arrays may start at any element.
  static V loadu(const T* p) { return _mm512_loadu_ps(p); }
  static void storeu(T* p, V v) { _mm512_storeu_ps(p, v); }
  static V splat(double x) { return _mm512_set1_ps(float(x)); }
};
struct Dv {
  using V = __m512d;
  using T = double;
  static constexpr int W = 8;
  static V loadu(const T* p) { return _mm512_loadu_pd(p); }
  static void storeu(T* p, V v) { _mm512_storeu_pd(p, v); }
  static V splat(double x) { return _mm512_set1_pd(x); }
};
#else
struct Fv {
  using V = __m256;
  using T = float;
  static constexpr int W = 8;
  static V loadu(const T* p) { return _mm256_loadu_ps(p); }
  static void storeu(T* p, V v) { _mm256_storeu_ps(p, v); }
  static V splat(double x) { return _mm256_set1_ps(float(x)); }
};
struct Dv {
  using V = __m256d;
  using T = double;
  static constexpr int W = 4;
  static V loadu(const T* p) { return _mm256_loadu_pd(p); }
  static void storeu(T* p, V v) { _mm256_storeu_pd(p, v); }
  static V splat(double x) { return _mm256_set1_pd(x); }
};
#endif

// Whole vectors in place; the last n < W elements through a scratch vector.
template <class P> typename P::V load(const typename P::T* p, long n) {
  // n is the count remaining from p, not the array length.
  if (n >= P::W) return P::loadu(p);
  alignas(64) typename P::T buf[P::W];
  // Only n elements are read, since a full load could run past the end of the array. Filling with
  // 1 keeps the unused lanes ordinary: it is a valid divisor and logarithm argument, where 0 would
  // be a special case.
  for (int i = 0; i < P::W; ++i) buf[i] = i < n ? p[i] : typename P::T(1);
  return P::loadu(buf);
}
template <class P> void store(typename P::T* p, typename P::V v, long n) {
  if (n >= P::W) return P::storeu(p, v);
  alignas(64) typename P::T buf[P::W];
  P::storeu(buf, v);
  // Copies only the live lanes, so memory after the destination's last element stays untouched.
  std::memcpy(p, buf, sizeof(typename P::T) * n);
}

template <class P> int vecUnary(const void* fn, const Args& a) {
  auto f = reinterpret_cast<typename P::V (*)(typename P::V)>(const_cast<void*>(fn));
  auto x = static_cast<const typename P::T*>(a.s1);
  auto y = static_cast<typename P::T*>(a.d1);
  // i may step past a.n, which ends the loop. For 20 floats and W = 8 the remaining counts are 20,
  // 12 and 4: two whole vectors, then a tail.
  for (long i = 0; i < a.n; i += P::W) store<P>(y + i, f(load<P>(x + i, a.n - i)), a.n - i);
  return 0;
}
template <class P> int vecBinary(const void* fn, const Args& a) {
  auto f = reinterpret_cast<typename P::V (*)(typename P::V, typename P::V)>(const_cast<void*>(fn));
  auto x = static_cast<const typename P::T*>(a.s1);
  auto z = static_cast<const typename P::T*>(a.s2);
  auto y = static_cast<typename P::T*>(a.d1);
  // Both sources are padded alike, so an unused lane computes f(1, 1).
  for (long i = 0; i < a.n; i += P::W)
    store<P>(y + i, f(load<P>(x + i, a.n - i), load<P>(z + i, a.n - i)), a.n - i);
  return 0;
}
template <class P> int vecScalar(const void* fn, const Args& a) {
  auto f = reinterpret_cast<typename P::V (*)(typename P::V, typename P::V)>(const_cast<void*>(fn));
  auto x = static_cast<const typename P::T*>(a.s1);
  auto y = static_cast<typename P::T*>(a.d1);
  const typename P::V v = P::splat(a.value[0]);
  for (long i = 0; i < a.n; i += P::W) store<P>(y + i, f(load<P>(x + i, a.n - i), v), a.n - i);
  return 0;
}
// SLEEF's two-result functions return a struct of two vectors.
template <class P, bool Swap> int vecPair(const void* fn, const Args& a) {
  // Has to match the struct the function returns, member for member, because the cast below is
  // unchecked.
  struct Pair { typename P::V x, y; };
  auto f = reinterpret_cast<Pair (*)(typename P::V)>(const_cast<void*>(fn));
  auto x = static_cast<const typename P::T*>(a.s1);
  auto y1 = static_cast<typename P::T*>(a.d1);
  auto y2 = static_cast<typename P::T*>(a.d2);
  for (long i = 0; i < a.n; i += P::W) {
    Pair r = f(load<P>(x + i, a.n - i));
    // Swap sends the second member to d1, for functions that return their results in the opposite
    // order to d1, d2. It is a template argument, so the loop has no run-time test.
    store<P>(y1 + i, Swap ? r.y : r.x, a.n - i);
    store<P>(y2 + i, Swap ? r.x : r.y, a.n - i);
  }
  return 0;
}

}  // namespace

namespace VKB_ISA {

// The enclosing namespace is named by the VKB_ISA macro, so the builds for different instruction
// sets can be linked into one program. pairSwap matters for TwoOut alone.
Invoke vectorInvoke(Shape s, Type t, bool pairSwap) {
  if (isComplex(t)) return nullptr;
  bool f = isSingle(t);
  switch (s) {
    case Shape::Unary: return f ? vecUnary<Fv> : vecUnary<Dv>;
    case Shape::Binary: return f ? vecBinary<Fv> : vecBinary<Dv>;
    case Shape::Scalar: return f ? vecScalar<Fv> : vecScalar<Dv>;
    case Shape::TwoOut:
      if (pairSwap) return f ? vecPair<Fv, true> : vecPair<Dv, true>;
      return f ? vecPair<Fv, false> : vecPair<Dv, false>;
    default: return nullptr;
  }
}

}  // namespace VKB_ISA
}  // namespace vkb
