// Double-double building blocks of the complex products and quotients: error-free products,
// two-sums and fast two-sums, and the compensated sums and differences of two products that
// Mul, MulByConj and complex Div evaluate. Every function is a template over V = double
// (scalar special-case routines) or f64x8 (vector kernels) and performs exactly the listed
// operations, each rounded once in the caller's mode; fused steps are written as fmaOp, every
// other product and sum is rounded on its own (the library is built without contraction).
#pragma once
#include <cstdint>

#include "platform/simd.h"

namespace vekvm {
namespace dd {

inline double fmaOp(double a, double b, double c) { return __builtin_fma(a, b, c); }
inline f64x8 fmaOp(f64x8 a, f64x8 b, f64x8 c) { return fma(a, b, c); }
#if defined(VEKVM_SIMD_AVX2)
// Half vectors: the AVX2 kernels evaluate the forms four lanes at a time, so that every
// intermediate of the forms stays in a register.
inline f64x4 fmaOp(f64x4 a, f64x4 b, f64x4 c) { return fma(a, b, c); }
#endif

// The Dekker splitting constant 2^27 + 1.
template <class V>
inline V splitter();
template <>
inline double splitter<double>() {
  return __builtin_bit_cast(double, uint64_t(0x41a0000002000000ull));  // 134217729
}
template <>
inline f64x8 splitter<f64x8>() {
  return f64(0x41a0000002000000ull);  // 134217729
}

// p = u*v rounded and its error e = fma(u, v, -p): p + e is the exact product whenever the
// product is normal and not too close to the bottom of the range.
template <class V>
inline void twoProduct(V u, V v, V& p, V& e) {
  p = u * v;
  e = fmaOp(u, v, -p);
}

// The rounding error of z = u + v (the two-sum without a magnitude condition), in the form
// (v + (u - z)) + (u - ((u - z) + z)).
template <class V>
inline V twoSumError(V u, V v, V z) {
  const V r = u - z;
  return (v + r) + (u - (r + z));
}

// The rounding error of z = u - v, in the form ((u - z) - v) + (u - (z + (u - z))).
template <class V>
inline V twoDiffError(V u, V v, V z) {
  const V r = u - z;
  return (r - v) + (u - (z + r));
}

// The rounding error of u = s + t when |s| >= |t| (the fast two-sum): t + (s - u).
template <class V>
inline V fastTwoSumError(V s, V t, V u) {
  return t + (s - u);
}

// ---- the product forms of Mul and MulByConj ---------------------------------------------------
// P - Q or P + Q for P = f1*g1 and Q = f2*g2 as the unevaluated pair u + w: the two exact
// products, the two-sums of their high and of their low parts, then a fast two-sum (|s| >=
// |t| because t is a sum of product errors) whose error gathers all the small terms.
template <class V>
inline void productDifference(V f1, V g1, V f2, V g2, V& u, V& w) {
  V p1, e1, p2, e2;
  twoProduct(f1, g1, p1, e1);
  twoProduct(f2, g2, p2, e2);
  const V s = p1 - p2;
  const V r = p1 - s;
  const V es = (r - p2) + (p1 - (s + r));
  const V t = e1 - e2;
  const V k = e1 - t;
  const V et = (k - e2) + (e1 - (t + k));
  u = s + t;
  w = fastTwoSumError(s, t, u) + (es + et);
}

template <class V>
inline void productSum(V f1, V g1, V f2, V g2, V& u, V& w) {
  V p1, e1, p2, e2;
  twoProduct(f1, g1, p1, e1);
  twoProduct(f2, g2, p2, e2);
  const V s = p1 + p2;
  const V r = p1 - s;
  const V es = (p2 + r) + (p1 - (s + r));
  const V t = e1 + e2;
  const V k = e1 - t;
  const V et = (e2 + k) + (e1 - (t + k));
  u = s + t;
  w = fastTwoSumError(s, t, u) + (es + et);
}

#if defined(VEKVM_SIMD_AVX2)
// ---- the product forms on half vectors (AVX2 kernels) ----------------------------------------
// productSum (kSum) or productDifference followed by u + w, the same operations on the same
// values, each product's error the fused form with the subtraction, f g - p, the same value as
// f g + (-p) without the sign flip. (The small sums are plain additions: written as x * 1 + y on
// the multiply-add units, the same roundings with the same flags, they made the 64fc kernels
// slower once the kernels ran without a call per block: the multiply-add units also take the
// products, errors and part of the permutes.) Lanes whose inputs are not finite may differ in
// the sign or payload of a NaN, never in a flag; the kernels finish those lanes by their special
// routine.
template <bool kSum>
inline f64x4 productPart(f64x4 f1, f64x4 g1, f64x4 f2, f64x4 g2) {
  const f64x4 p1 = f1 * g1;
  const f64x4 p2 = f2 * g2;
  const f64x4 e1 = fms(f1, g1, p1);
  const f64x4 e2 = fms(f2, g2, p2);
  const f64x4 s = kSum ? p1 + p2 : p1 - p2;
  const f64x4 t = kSum ? e1 + e2 : e1 - e2;
  const f64x4 r = p1 - s;
  const f64x4 k = e1 - t;
  const f64x4 u = s + t;
  // es = (p2 + r) + (p1 - (s + r)) or (r - p2) + (p1 - (s + r)), et likewise with e1, e2, t, k
  const f64x4 es = (kSum ? p2 + r : r - p2) + (p1 - (s + r));
  const f64x4 et = (kSum ? e2 + k : k - e2) + (e1 - (t + k));
  // w = (t + (s - u)) + (es + et): the fast two-sum's error and the small terms
  const f64x4 w = (t + (s - u)) + (es + et);
  return u + w;
}

// Both parts of complex products on two elements as (re, im) pairs, x = (a, b) and y = (c, d)
// per element: the lanes of (a c, b c) and (b d, a d) go through productPart's operations, the
// real lanes as productPart<kSumRe>(a, c, b, d), the imaginary ones as productPart<!kSumRe>(b,
// c, a, d) (p2 + r is r + p2, e2 + k is k + e2: the same sums), so that the pairs need no
// separating and joining.
// ye = (c, c) and yo = (d, d) are y's parts duplicated.
template <bool kSumRe>
inline f64x4 productPairs(f64x4 x, f64x4 ye, f64x4 yo) {
  // the real lanes' sign pattern: a - b there and a + b in the imaginary lanes, or the reverse
  auto mixed = [](f64x4 a, f64x4 b) { return kSumRe ? subadd(a, b) : addsub_fma(a, b); };
  const f64x4 xs = swap_pairs(x);
  const f64x4 p1 = x * ye;   // (a c, b c)
  const f64x4 p2 = xs * yo;  // (b d, a d)
  const f64x4 e1 = fms(x, ye, p1);
  const f64x4 e2 = fms(xs, yo, p2);
  const f64x4 s = mixed(p1, p2);
  const f64x4 t = mixed(e1, e2);
  const f64x4 r = p1 - s;
  const f64x4 k = e1 - t;
  const f64x4 u = s + t;
  const f64x4 es = mixed(r, p2) + (p1 - (s + r));
  const f64x4 et = mixed(k, e2) + (e1 - (t + k));
  const f64x4 w = (t + (s - u)) + (es + et);
  return u + w;
}
template <bool kSumRe>
inline f64x4 productPairs(f64x4 x, f64x4 y) {
  return productPairs<kSumRe>(x, dup_even(y), dup_odd(y));
}
#endif

// ---- the quotient forms of complex Div -----------------------------------------------------------
// c^2 + d^2 as hi + lo.
template <class V>
inline void sumOfSquares(V c, V d, V& hi, V& lo) {
  const V s = c * c;
  const V t = d * d;
  const V es = fmaOp(c, c, -s);
  const V et = fmaOp(d, d, -t);
  hi = s + t;
  lo = twoSumError(s, t, hi) + (es + et);
}

// f1*g1 + f2*g2 as hi + lo (the real numerator a*c + b*d).
template <class V>
inline void numeratorSum(V f1, V g1, V f2, V g2, V& hi, V& lo) {
  const V p = f1 * g1;
  const V q = f2 * g2;
  const V ep = fmaOp(g1, f1, -p);
  const V eq = fmaOp(g2, f2, -q);
  const V s = p + q;
  const V sigma = twoSumError(p, q, s);
  const V e = ep + eq;
  const V eps = twoSumError(ep, eq, e);
  hi = s + e;
  lo = ((s - hi) + e) + (sigma + eps);
}

// f1*g1 - f2*g2 as hi + lo (the imaginary numerator b*c - a*d).
template <class V>
inline void numeratorDifference(V f1, V g1, V f2, V g2, V& hi, V& lo) {
  const V p = f1 * g1;
  const V q = f2 * g2;
  const V ep = fmaOp(g1, f1, -p);
  const V eq = fmaOp(g2, f2, -q);
  const V s = p - q;
  const V sigma = twoDiffError(p, q, s);
  const V e = ep - eq;
  const V eps = twoDiffError(ep, eq, e);
  hi = s + e;
  lo = ((s - hi) + e) + (sigma + eps);
}

#if defined(VEKVM_SIMD_AVX2)
// The numerators of the quotient forms on half vectors for the AVX2 kernels: the same operations
// on the same values as the templates above, with some of the sums on the multiply-add units
// as x * 1 + y (see productForms), and each product's error as the fused form with the
// subtraction.
template <bool kSum>
inline void numeratorForm(f64x4 f1, f64x4 g1, f64x4 f2, f64x4 g2, f64x4& hi, f64x4& lo) {
  const f64x4 one = f64x4c(0x3ff0000000000000ull);  // 1.0
  const f64x4 p = f1 * g1;
  const f64x4 q = f2 * g2;
  const f64x4 ep = fms(g1, f1, p);
  const f64x4 eq = fms(g2, f2, q);
  f64x4 s, sigma, e, eps;
  if constexpr (kSum) {
    s = p + q;
    const f64x4 r = p - s;  // sigma = (q + r) + (p - (r + s))
    sigma = fma(fma(q, one, r), one, p - (r + s));
    e = ep + eq;
    const f64x4 k = ep - e;
    eps = fma(fma(eq, one, k), one, ep - (k + e));
  } else {
    s = p - q;
    const f64x4 r = p - s;  // sigma = (r - q) + (p - (s + r))
    sigma = fma(fms(r, one, q), one, p - (s + r));
    e = ep - eq;
    const f64x4 k = ep - e;
    eps = fma(fms(k, one, eq), one, ep - (e + k));
  }
  hi = s + e;
  lo = fma(fma(s - hi, one, e), one, fma(sigma, one, eps));
}
// c^2 + d^2 as hi + lo with the squares' errors by the fused subtraction.
inline void sumOfSquares(f64x4 c, f64x4 d, f64x4& hi, f64x4& lo) {
  const f64x4 s = c * c;
  const f64x4 t = d * d;
  const f64x4 es = fms(c, c, s);
  const f64x4 et = fms(d, d, t);
  hi = s + t;
  lo = twoSumError(s, t, hi) + (es + et);
}
inline void numeratorSum(f64x4 f1, f64x4 g1, f64x4 f2, f64x4 g2, f64x4& hi, f64x4& lo) {
  numeratorForm<true>(f1, g1, f2, g2, hi, lo);
}
inline void numeratorDifference(f64x4 f1, f64x4 g1, f64x4 f2, f64x4 g2, f64x4& hi, f64x4& lo) {
  numeratorForm<false>(f1, g1, f2, g2, hi, lo);
}
#endif

}  // namespace dd
}  // namespace vekvm
