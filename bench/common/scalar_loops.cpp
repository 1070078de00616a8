// The baseline a user writes first: a plain loop over the C library's scalar function, or over
// the obvious expression where the C library has no function (x*x for Sqr, 1/x for Inv, ...).
// Compiled with plain -O2 and no vector flags, as such a loop usually is.
#include <cmath>
#include <complex>
#include <cstring>
#include <string>

#include "peers.h"

namespace vkb {
namespace {

// Runs scalar functions and expressions over the arrays named in an Args, one element at a time.
// libmInvoke picks by shape and type a loop that calls whatever function address it is handed,
// while opInvoke picks by operation name a loop with the computation built in, which ignores that
// address. The loops read s1 and, for two operands, s2, write d1 and, for two results, d2, and
// return 0 whatever the values were. Both lookups return null where there is no loop for the
// request, so a caller has to test the result before using it.
template <class T> using C = std::complex<T>;

// ---- named C library functions, called through their address
template <class T> int realUnary(const void* fn, const Args& a) {
  // reinterpret_cast may not drop const, hence the inner const_cast. Nothing checks the signature:
  // T has to be the precision of the function behind fn, or the call passes its argument in the
  // wrong format.
  auto f = reinterpret_cast<T (*)(T)>(const_cast<void*>(fn));
  const T* x = static_cast<const T*>(a.s1);
  T* y = static_cast<T*>(a.d1);
  for (long i = 0; i < a.n; ++i) y[i] = f(x[i]);
  return 0;
}
template <class T> int realBinary(const void* fn, const Args& a) {
  auto f = reinterpret_cast<T (*)(T, T)>(const_cast<void*>(fn));
  const T* x = static_cast<const T*>(a.s1);
  const T* z = static_cast<const T*>(a.s2);
  T* y = static_cast<T*>(a.d1);
  for (long i = 0; i < a.n; ++i) y[i] = f(x[i], z[i]);
  return 0;
}
template <class T> int realScalar(const void* fn, const Args& a) {
  // The function takes two arguments, as in realBinary, but the second is the same for the whole
  // array.
  auto f = reinterpret_cast<T (*)(T, T)>(const_cast<void*>(fn));
  const T* x = static_cast<const T*>(a.s1);
  T* y = static_cast<T*>(a.d1);
  // Converted once, outside the loop; in the float loop the constant is therefore already rounded
  // to float when f sees it.
  const T v = T(a.value[0]);
  for (long i = 0; i < a.n; ++i) y[i] = f(x[i], v);
  return 0;
}
// std::complex<T> is passed and returned exactly like the C type T _Complex.
template <class T> int cplxUnary(const void* fn, const Args& a) {
  auto f = reinterpret_cast<C<T> (*)(C<T>)>(const_cast<void*>(fn));
  const C<T>* x = static_cast<const C<T>*>(a.s1);
  C<T>* y = static_cast<C<T>*>(a.d1);
  for (long i = 0; i < a.n; ++i) y[i] = f(x[i]);
  return 0;
}
template <class T> int cplxBinary(const void* fn, const Args& a) {
  auto f = reinterpret_cast<C<T> (*)(C<T>, C<T>)>(const_cast<void*>(fn));
  const C<T>* x = static_cast<const C<T>*>(a.s1);
  const C<T>* z = static_cast<const C<T>*>(a.s2);
  C<T>* y = static_cast<C<T>*>(a.d1);
  for (long i = 0; i < a.n; ++i) y[i] = f(x[i], z[i]);
  return 0;
}
template <class T> int cplxScalar(const void* fn, const Args& a) {
  auto f = reinterpret_cast<C<T> (*)(C<T>, C<T>)>(const_cast<void*>(fn));
  const C<T>* x = static_cast<const C<T>*>(a.s1);
  C<T>* y = static_cast<C<T>*>(a.d1);
  // The constant's real part comes from value[0] and its imaginary part from value[1].
  const C<T> v(T(a.value[0]), T(a.value[1]));
  for (long i = 0; i < a.n; ++i) y[i] = f(x[i], v);
  return 0;
}
template <class T> int cplxToReal(const void* fn, const Args& a) {
  // Source elements are pairs and results single reals, so the destination takes half the bytes of
  // the source.
  auto f = reinterpret_cast<T (*)(C<T>)>(const_cast<void*>(fn));
  const C<T>* x = static_cast<const C<T>*>(a.s1);
  T* y = static_cast<T*>(a.d1);
  for (long i = 0; i < a.n; ++i) y[i] = f(x[i]);
  return 0;
}

// ---- expressions: one loop per op, the element computation in a lambda
template <class S, class D, class F> int loop1(const Args& a, F f) {
  // S and D are separate so that a real source can fill a complex destination, as cis does. F is
  // the lambda's own type, which lets the compiler inline the element computation, unlike the
  // calls through an address above.
  const S* x = static_cast<const S*>(a.s1);
  D* y = static_cast<D*>(a.d1);
  for (long i = 0; i < a.n; ++i) y[i] = f(x[i]);
  return 0;
}
template <class T, class F> int loop2(const Args& a, F f) {
  const T* x = static_cast<const T*>(a.s1);
  const T* z = static_cast<const T*>(a.s2);
  T* y = static_cast<T*>(a.d1);
  for (long i = 0; i < a.n; ++i) y[i] = f(x[i], z[i]);
  return 0;
}

// The name is compared here, once per lookup, and never inside a loop. The returned lambdas
// capture nothing and leave their address parameter unnamed.
template <class T> Invoke realOp(const std::string& op, Shape s) {
  if (s == Shape::Unary) {
    if (op == "abs") return [](const void*, const Args& a) { return loop1<T, T>(a, [](T x) { return std::fabs(x); }); };
    if (op == "sqr") return [](const void*, const Args& a) { return loop1<T, T>(a, [](T x) { return x * x; }); };
    if (op == "inv") return [](const void*, const Args& a) { return loop1<T, T>(a, [](T x) { return T(1) / x; }); };
    // Truncation is toward zero, so the fraction keeps the sign of x: -2.75 gives -0.75. An
    // infinite x gives Inf - Inf, a NaN.
    if (op == "frac") return [](const void*, const Args& a) { return loop1<T, T>(a, [](T x) { return x - std::trunc(x); }); };
    if (op == "invsqrt") return [](const void*, const Args& a) { return loop1<T, T>(a, [](T x) { return T(1) / std::sqrt(x); }); };
    if (op == "invcbrt") return [](const void*, const Args& a) { return loop1<T, T>(a, [](T x) { return T(1) / std::cbrt(x); }); };
    // Squaring the cube root also covers negative x: -8 gives c = -2 and the result 4, where
    // std::pow with a fractional exponent would return NaN.
    if (op == "pow2o3") return [](const void*, const Args& a) { return loop1<T, T>(a, [](T x) { T c = std::cbrt(x); return c * c; }); };
    // x = 4 gives 4 * 2 = 8; a negative x gives NaN through the square root.
    if (op == "pow3o2") return [](const void*, const Args& a) { return loop1<T, T>(a, [](T x) { return x * std::sqrt(x); }); };
    // The normal distribution function as erfc(-x / sqrt(2)) / 2, which is 0.5 at x = 0. With erfc
    // the small values for very negative x are computed directly; 0.5 + 0.5 * erf would lose them
    // to cancellation.
    if (op == "cdfnorm") return [](const void*, const Args& a) { return loop1<T, T>(a, [](T x) { return T(0.5) * std::erfc(-x * T(0.70710678118654752440)); }); };
  }
  if (s == Shape::Binary) {
    if (op == "add") return [](const void*, const Args& a) { return loop2<T>(a, [](T x, T y) { return x + y; }); };
    if (op == "sub") return [](const void*, const Args& a) { return loop2<T>(a, [](T x, T y) { return x - y; }); };
    if (op == "mul") return [](const void*, const Args& a) { return loop2<T>(a, [](T x, T y) { return x * y; }); };
    if (op == "div") return [](const void*, const Args& a) { return loop2<T>(a, [](T x, T y) { return x / y; }); };
  }
  if (s == Shape::TwoOut) {
    if (op == "modf") return [](const void*, const Args& a) {
      const T* x = static_cast<const T*>(a.s1);
      T* ip = static_cast<T*>(a.d1);
      T* fp = static_cast<T*>(a.d2);
      // The integer part goes to d1 and the returned fraction to d2: -2.75 stores -2 and -0.75.
      for (long i = 0; i < a.n; ++i) fp[i] = std::modf(x[i], &ip[i]);
      return 0;
    };
    if (op == "sincos") return [](const void*, const Args& a) {
      const T* x = static_cast<const T*>(a.s1);
      T* sn = static_cast<T*>(a.d1);
      T* cs = static_cast<T*>(a.d2);
      // x[i] is read again for the cosine after the sine is stored, so d1 must not be the source
      // array.
      for (long i = 0; i < a.n; ++i) { sn[i] = std::sin(x[i]); cs[i] = std::cos(x[i]); }
      return 0;
    };
  }
  // Reached for an unknown name and also for a known one asked for in another shape, such as "add"
  // as Unary.
  return nullptr;
}

template <class T> Invoke cplxOp(const std::string& op, Shape s) {
  if (s == Shape::Binary) {
    if (op == "add") return [](const void*, const Args& a) { return loop2<C<T>>(a, [](C<T> x, C<T> y) { return x + y; }); };
    if (op == "sub") return [](const void*, const Args& a) { return loop2<C<T>>(a, [](C<T> x, C<T> y) { return x - y; }); };
    if (op == "mul") return [](const void*, const Args& a) { return loop2<C<T>>(a, [](C<T> x, C<T> y) { return x * y; }); };
    if (op == "div") return [](const void*, const Args& a) { return loop2<C<T>>(a, [](C<T> x, C<T> y) { return x / y; }); };
    // With x = 1+2i and y = 3+4i this is (1+2i)(3-4i) = 11+2i; the operands are not
    // interchangeable, as swapping them conjugates the result.
    if (op == "mulbyconj") return [](const void*, const Args& a) { return loop2<C<T>>(a, [](C<T> x, C<T> y) { return x * std::conj(y); }); };
  }
  // The real part is log10 of the magnitude and the imaginary part the angle divided by ln 10, so
  // 100i gives about 2+0.682i.
  if (s == Shape::Unary && op == "clog10")
    return [](const void*, const Args& a) { return loop1<C<T>, C<T>>(a, [](C<T> x) { return std::log10(x); }); };
  if (s == Shape::R2C && op == "cis")
    return [](const void*, const Args& a) { return loop1<T, C<T>>(a, [](T x) { return C<T>(std::cos(x), std::sin(x)); }); };
  return nullptr;
}

}  // namespace

Invoke libmInvoke(Shape s, Type t) {
  bool f = isSingle(t);
  if (!isComplex(t)) {
    switch (s) {
      case Shape::Unary: return f ? realUnary<float> : realUnary<double>;
      case Shape::Binary: return f ? realBinary<float> : realBinary<double>;
      case Shape::Scalar: return f ? realScalar<float> : realScalar<double>;
      // TwoOut ends here too: modf and sincos are reached through opInvoke.
      default: return nullptr;
    }
  }
  switch (s) {
    case Shape::Unary: return f ? cplxUnary<float> : cplxUnary<double>;
    case Shape::Binary: return f ? cplxBinary<float> : cplxBinary<double>;
    case Shape::Scalar: return f ? cplxScalar<float> : cplxScalar<double>;
    case Shape::C2R: return f ? cplxToReal<float> : cplxToReal<double>;
    default: return nullptr;
  }
}

// The type alone decides between the two tables. cis reads real numbers but is listed only in
// cplxOp, so it is found only when t is a complex type.
Invoke opInvoke(const std::string& op, Shape s, Type t) {
  if (isComplex(t)) return isSingle(t) ? cplxOp<float>(op, s) : cplxOp<double>(op, s);
  return isSingle(t) ? realOp<float>(op, s) : realOp<double>(op, s);
}

}  // namespace vkb
