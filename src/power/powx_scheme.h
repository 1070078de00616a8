// What the Powx kernels of both types share: their frame policy, the road from an export to its
// kernel, and the double-precision exponential-of-logarithm scheme of the 32f A24 and the 64f A26
// kernels: ln x from an integer reciprocal r of the significand scaled into [2^-10, 2^-9) and a
// 513-entry table of -ln(r/1024) or -ln(r/512), a quadratic in u = m r - 1, the product
// P = y ln x, and e^P on a 1/2048 grid of 2^(j/2048) values with one linear step within the cell.
#pragma once
#include <cstdint>

#include "frame/frame.h"
#include "power/powx.h"
#include "power/powx_fast.h"

namespace vekvm::powx_scheme {

// The frame side of a general-path kernel over T (the kernel adds compute): blocks of 32, one
// vector result per step, the special lanes finished by the type's routine.
template <class T>
struct Frame {
  using Src = T;
  using Dst = T;
  using V = typename VecOf<T>::type;
  static constexpr int kBlock = 32;
  static constexpr int kStep = VecOf<T>::lanes;
  struct Out {
    V y;
  };
  static void store(T* d, int n, const Out& o) { storeN(d, n, o.y); }
  static int special(const T* a, const T* b, T* out) {
    if constexpr (sizeof(T) == 4) {
      return powxSpecial_32f(a, b, out);
    } else {
      return powxSpecial_64f(a, b, out);
    }
  }
};

// An export: the exponents with a short loop of their own (3 and 4 among them where
// withThreeAndFour), else the general path K.
template <class K, class T>
inline int run(const T* src, T value, T* dst, int len, bool withThreeAndFour) {
  if (const int f = powx_fast::match(value, withThreeAndFour)) return powx_fast::dispatch(f, src, dst, len);
  return runScalar<K>(src, value, dst, len);
}

// x^y for eight lanes of positive normal x; P receives y ln x for the range test. exp2Table
// is one of the two 2048-entry tables (their entries j >= 1 agree).
inline f64x8 lnExp2048(f64x8 x, f64x8 y, const double* exp2Table, f64x8& P) {
  const i64x8 bx = bits(x);
  const f64x8 m = from_bits((bx & i64(0x000fffffffffffffll)) | i64(0x3f50000000000000ll));  // 2^-10
  const f64x8 r = roundscale<kRsNearest | kRsNoInexact>(rcp28(m));  // 512..1024
  const f64x8 u = fms(m, r, splat(1.0));
  const f64x8 be = cvt_f64(srl<52>(bx));
  const f64x8 ep = be - select(cmp_gt(r, splat(724.0)), splat(1023.0), splat(1022.0));
  const f64x8 T = gather(powxLnTable513, cvtt_i64(r) - i64(512));
  // 0.33333333333308374 u - 0.49999999999988803
  // -0.49999999999988803
  const f64x8 q = fma(f64(0x3fd55555555543c5ull), u, f64(0xbfdffffffffff81full));
  const f64x8 lnx = ((u + q * (u * u)) + T) + ep * f64(0x3fe62e42fefa39efull);  // ln 2 = 0.6931471805599453
  P = lnx * y;
  const f64x8 v = P * f64(0x40a71547652b82feull);  // 2048/ln2 = 2954.639443740597
  // v - 1/2 to the nearest integer n (about floor(v)) whatever the caller's mode: a directed
  // rounding would give the neighbouring cell, f = v - n outside [0, 1], where the linear step
  // is off by up to 2^-24.5 (and x = 1 would not give exactly 1 in the 64f kernel).
  const f64x8 sh = f64(0x4338000000000000ull);  // 1.5*2^52
  const f64x8 t = add_r<kNearest>(v - splat(0.5), sh);
  const f64x8 nn = t - sh;
  const f64x8 f = v - nn;
  const i64x8 bt = bits(t);
  const f64x8 E = gather(exp2Table, bt & i64(0x7ff));
  const f64x8 z = fma(f * f64(0x3f362f3904051fa1ull), E, E);  // slope 0.00033850805268231294
  // z 2^((n - j)/2048): the multiple of 2048 in n added to the exponent field.
  return from_bits(bits(z) + sll<52>(srl<11>(bt)));
}

}  // namespace vekvm::powx_scheme
