// The loop a user writes once the scalar one is too slow: the obvious expression over the
// arrays, compiled with -O3 and the AVX2 and FMA flags (and -fno-math-errno, so the square root
// vectorises), left to the compiler's vectoriser. Complex parts are written as real expressions
// on the interleaved (re, im) pairs: the operators of std::complex call the C library's
// NaN-recovering routines, which a user after speed avoids. Only used where the processor runs
// AVX2 and FMA (plainLoopsRun).
#include <cmath>
#include <string>

#include "peers.h"

namespace vkb {
namespace {

template <class T> int realDiv(const void*, const Args& a) {
  const T* x = static_cast<const T*>(a.s1);
  const T* z = static_cast<const T*>(a.s2);
  T* y = static_cast<T*>(a.d1);
  for (long i = 0; i < a.n; ++i) y[i] = x[i] / z[i];
  return 0;
}

// (a + ib) (c + id) = (a c - b d) + i (a d + b c)
template <class T> int cplxMul(const void*, const Args& a) {
  const T* x = static_cast<const T*>(a.s1);
  const T* z = static_cast<const T*>(a.s2);
  T* y = static_cast<T*>(a.d1);
  for (long i = 0; i < a.n; ++i) {
    const T re = x[2 * i], im = x[2 * i + 1], c = z[2 * i], d = z[2 * i + 1];
    y[2 * i] = re * c - im * d;
    y[2 * i + 1] = re * d + im * c;
  }
  return 0;
}

// (a + ib) / (c + id) = ((a c + b d) + i (b c - a d)) / (c^2 + d^2)
template <class T> int cplxDiv(const void*, const Args& a) {
  const T* x = static_cast<const T*>(a.s1);
  const T* z = static_cast<const T*>(a.s2);
  T* y = static_cast<T*>(a.d1);
  for (long i = 0; i < a.n; ++i) {
    const T re = x[2 * i], im = x[2 * i + 1], c = z[2 * i], d = z[2 * i + 1];
    const T den = c * c + d * d;
    y[2 * i] = (re * c + im * d) / den;
    y[2 * i + 1] = (im * c - re * d) / den;
  }
  return 0;
}

// |a + ib| = sqrt(a^2 + b^2)
template <class T> int cplxAbs(const void*, const Args& a) {
  const T* x = static_cast<const T*>(a.s1);
  T* y = static_cast<T*>(a.d1);
  for (long i = 0; i < a.n; ++i) {
    const T re = x[2 * i], im = x[2 * i + 1];
    y[i] = std::sqrt(re * re + im * im);
  }
  return 0;
}

}  // namespace

bool plainLoopsRun() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

Invoke plainLoopInvoke(const std::string& op, Shape s, Type t) {
  const bool f = isSingle(t);
  if (!isComplex(t)) {
    if (op == "div" && s == Shape::Binary) return f ? realDiv<float> : realDiv<double>;
    return nullptr;
  }
  if (op == "mul" && s == Shape::Binary) return f ? cplxMul<float> : cplxMul<double>;
  if (op == "div" && s == Shape::Binary) return f ? cplxDiv<float> : cplxDiv<double>;
  if (op == "abs" && s == Shape::C2R) return f ? cplxAbs<float> : cplxAbs<double>;
  return nullptr;
}

}  // namespace vkb
