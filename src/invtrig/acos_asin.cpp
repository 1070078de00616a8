// The real arc cosine and arc sine of 32f and 64f arrays in all six classes.
//
// One reduction serves both families: below 1/2 in magnitude asin(x) = x + x t P(t), t = x^2;
// from 1/2 to 1, with Z = (1 - |x|)/2 (exact there) and S = 2 sqrt(Z),
// acos(|x|) = 2 asin(sqrt Z) = S + S Z P(Z). The polynomial argument of both branches is
// t = min(x^2, Z), since x^2 < Z exactly when |x| < 1/2. Both branches are computed on every
// lane and masks select; the square root comes from the 28-bit reciprocal square root.
// The classes differ in the polynomial, in how 2 sqrt(Z) is refined and in whether pi/2 and pi
// carry a low part. Arguments beyond [-1, 1] (and the infinities) are the only special lanes.
#include "invtrig/acos_asin.h"

#include <cstdint>
#include <type_traits>

#include "frame/frame.h"
#include "frame/kernels.h"
#include "invtrig/lane_select.h"
#include "platform/barrier.h"

namespace vekvm {

namespace {

using invtrig_detail::k;
using invtrig_detail::Mask;
using invtrig_detail::Vec;

template <class T>
struct C : invtrig_detail::Constants<T> {
  static Vec<T> half() { return k<T>(0x3f000000u, 0x3fe0000000000000ull); }
  // Below it the reciprocal square root of Z is replaced by +0: Z = 0 at |x| = 1 then gives a
  // square root of exactly 0 (not 0 * Inf), and the special lanes (Z < 0) stay harmless.
  // 2^-32 (32f) and 2^-255 (64f); the smallest positive Z is 2^-25 and 2^-54.
  static Vec<T> sqrtFloor() { return k<T>(0x2f800000u, 0x3000000000000000ull); }
  static Vec<T> piHi() { return k<T>(0x40490fdbu, 0x400921fb54442d18ull); }  // 3.1415927410125732, 3.141592653589793
  static Vec<T> piLo() { return k<T>(0xb3bbbd2eu, 0x3ca1a62633145c07ull); }  // -8.742277657347586e-08, 1.2246467991473532e-16
};

// How 2 sqrt(Z) is formed and whether pi/2 and pi carry low parts.
enum class Root {
  kPlain,        // y (Z + Z), y = rsqrt(Z) unrefined
  kRefined,      // 2Zy + (Z - g^2) y, no low parts
  kCompensated,  // 2Zy - y (g^2 - Z) with low parts (optionally a Newton step on g first)
};
enum class Poly { k32, k32Short, k64Estrin, k64Horner, k64Short };

struct Scheme {
  Root root;
  Poly poly;
  bool newton;  // one Newton step on g = Z y before the compensated correction
};
constexpr Scheme k32A21{Root::kPlain, Poly::k32, false};
constexpr Scheme k32A24{Root::kCompensated, Poly::k32, false};
constexpr Scheme k32A11{Root::kPlain, Poly::k32Short, false};
constexpr Scheme k64A50{Root::kRefined, Poly::k64Estrin, false};
constexpr Scheme k64A53{Root::kCompensated, Poly::k64Horner, true};
constexpr Scheme k64A26{Root::kPlain, Poly::k64Short, false};

// The factor that multiplies the (signed) root or argument: t P(t) with P fitting
// (asin(v) - v)/v^3 in t = v^2 on [0, 1/4], or Q(t) fitting (asin(v) - v)/v itself (32f A11).
// Acos and Asin of the same type and class share the coefficients.
template <Poly P, class V>
inline V factor(V t) {
  const V t2 = t * t;
  if constexpr (P == Poly::k32) {
    const V p = fma(t, fma(t2, fma(f32(0x3d2edc07u), t, f32(0x3cc32a6bu)),   // 0.042690303176641464, 0.0238239374011755
                           fma(f32(0x3d3a9ab4u), t, f32(0x3d997c12u))),      // 0.045557692646980286, 0.0749436765909195
                    f32(0x3e2aaaffu));                                       // 0.16666792333126068
    return t * p;
  } else if constexpr (P == Poly::k32Short) {
    return fma(t, fma(f32(0x3dc4c6aeu), t, f32(0x3e2876b2u)),  // 0.09608207643032074, 0.16451528668403625
               f32(0x380561a3u));                              // 3.180060230079107e-05
  } else if constexpr (P == Poly::k64Short) {
    const V p = fma(t2,
                    fma(t2, fma(f64(0x3fa36c5af645a11eull), t, f64(0x3f8ce147ea9e9282ull)),   // 0.03793606048822283, 0.014101564261929104
                        fma(f64(0x3fa056b4151fa155ull), t, f64(0x3fa6c8ed2a4cce54ull))),      // 0.031911494806822795, 0.04450169698102671
                    fma(f64(0x3fb33399ebf85b6aull), t, f64(0x3fc5555480c83a45ull)));          // 0.07500612269391885, 0.16666656768980395
    return t * p;
  } else {
    const V t4 = t2 * t2;
    // c11 t + c10 and c9 t + c8 (c11 0.03214361600781685, c10 -0.016582846167623556,
    // c9 0.01977260036715805, c8 0.006431771759956202)
    const V q1 = fma(t2, fma(f64(0x3fa07520c70eb909ull), t, f64(0xbf90fb17f7dbb0edull)),
                     fma(f64(0x3f943f44bfbc3baeull), t, f64(0x3f7a583395d45ed5ull)));
    // c7 0.012193412839768863, c6 0.013881175183171264, c5 0.01736016508782006, c4 0.022371723076271322
    const V q2 = fma(t2, fma(f64(0x3f88f8dc2afccad6ull), t, f64(0x3f8c6dbbcb88bd57ull)),
                     fma(f64(0x3f91c6dcf538ad2eull), t, f64(0x3f96e89cebdefaddull)));
    const V q3 = fma(t4, q1, q2);
    // c3 0.030381960865917483, c2 0.04464285677580543
    const V q4 = fma(t2, q3, fma(f64(0x3f9f1c72e13ad8beull), t, f64(0x3fa6db6db3b445f8ull)));
    // c1 0.07500000000425497, c0 0.1666666666666473
    V p;
    if constexpr (P == Poly::k64Estrin) {
      // 0.07500000000425497, 0.1666666666666473
      p = fma(t2, q4, fma(f64(0x3fb333333337e0deull), t, f64(0x3fc555555555529cull)));
    } else {
      // 0.07500000000425497, 0.1666666666666473
      p = fma(t, fma(t, q4, f64(0x3fb333333337e0deull)), f64(0x3fc555555555529cull));
    }
    return t * p;
  }
}

template <class T>
using Sel = invtrig_detail::Sel<T>;

// rsqrt(Z), replaced by +0 where Z is below the floor (ordered: a NaN Z keeps its NaN).
template <class T>
inline Vec<T> rootEstimate(Vec<T> Z) {
  const Vec<T> y = rsqrt28(Z);
  return Sel<T>::zeroWhere(Sel<T>::lt(Z, C<T>::sqrtFloor()), y);
}

// g = Z y, refined by one Newton step where the scheme asks for it.
template <class T, Scheme S>
inline Vec<T> rootProduct(Vec<T> Z, Vec<T> y) {
  Vec<T> g = Z * y;
  if constexpr (S.newton) {
    const Vec<T> h = C<T>::half() * y;
    const Vec<T> n = fnma(g, h, C<T>::half());
    g = fma(n, g, g);
  }
  return g;
}

template <class T_, Scheme S, int kBlockSize>
struct AcosLanes {
  using T = T_;
  using V = Vec<T>;
  using M = Mask<T>;
  static constexpr int kBlock = kBlockSize;
  static constexpr T kFill = T(0);

  static V apply(V x, M& special) {
    using Sel = invtrig_detail::Sel<T>;
    const V sgn = x & C<T>::sign();
    const V X = x | C<T>::sign();                        // -|x|
    const V Z = fma(C<T>::half(), X, C<T>::half());      // (1 - |x|)/2
    const V t = min(X * X, Z);
    const auto large = Sel::nlt(t, Z);                   // |x| >= 1/2, and NaN
    special = cmp_lt(X, C<T>::minusOne());               // |x| > 1 or infinite; NaN is not
    const V y = rootEstimate<T>(Z);
    const auto negative = Sel::negative(x);
    const V zero = k<T>(0, 0);
    const V off = Sel::pick(large, Sel::pick(negative, C<T>::piHi(), zero), C<T>::pio2Hi());
    if constexpr (S.root == Root::kPlain || S.root == Root::kRefined) {
      V s;
      if constexpr (S.root == Root::kPlain) {
        s = y * (Z + Z);
      } else {
        const V g = Z * y;
        const V e = fnma(g, g, Z);  // Z - g^2
        s = fma(e, y, g + g);
      }
      const V u = Sel::pick(large, s, X) ^ sgn;
      const V r = fma(u, factor<S.poly>(t), u);
      return r + off;
    } else {
      const V g = rootProduct<T, S>(Z, y);
      const V s = g + g;
      const V e = fms(g, g, Z);                        // g^2 - Z
      const V d = Sel::pick(large, y * e, zero);       // y the unrefined estimate
      const V u = Sel::pick(large, s, X);
      const V v = u - d;                               // the corrected 2 sqrt(Z) on the large branch
      const V lo = Sel::pick(large, Sel::pick(negative, C<T>::piLo(), zero), C<T>::pio2Lo());
      const V w = (lo ^ sgn) - d;
      const V r = fma(v, factor<S.poly>(t), w);
      const V r3 = (u + r) ^ sgn;
      return off + r3;
    }
  }
};

template <class T_, Scheme S>
struct AsinLanes {
  using T = T_;
  using V = Vec<T>;
  using M = Mask<T>;
  static constexpr int kBlock = 32;
  static constexpr T kFill = T(0);

  static V apply(V x, M& special) {
    using Sel = invtrig_detail::Sel<T>;
    const V sgn = x & C<T>::sign();
    const V a = andnot(C<T>::sign(), x);                 // |x|
    special = cmp_lt(C<T>::one(), a);                    // |x| > 1 or infinite; NaN is not
    const auto large = Sel::nlt(a, C<T>::half());        // |x| >= 1/2, and NaN
    const V Z = fnma(C<T>::half(), a, C<T>::half());     // (1 - |x|)/2
    const V y = rootEstimate<T>(Z);
    const V t = min(a * a, Z);
    const V zero = k<T>(0, 0);
    V r2;
    if constexpr (S.root == Root::kPlain || S.root == Root::kRefined) {
      V nroot;  // -2 sqrt(Z)
      if constexpr (S.root == Root::kPlain) {
        nroot = fnma(y, Z + Z, -zero);
      } else {
        const V g = Z * y;
        const V e = fms(g, g, Z);  // g^2 - Z
        nroot = fms(e, y, g + g);
      }
      const V u = Sel::pick(large, nroot, a);
      const V r = fma(u, factor<S.poly>(t), u);
      r2 = Sel::pick(large, r + C<T>::pio2Hi(), r);
    } else {
      const V g = rootProduct<T, S>(Z, y);
      const V e = fms(g, g, Z);
      const V d = y * e;
      const V s = g + g;
      const V u = Sel::pick(large, d - s, a);               // -(corrected 2 sqrt(Z)) when large
      // pi/2 - s in two parts: hi, and c = the rounding error of hi (negated: s - (pi/2 - hi)).
      const V hi = C<T>::pio2Hi() - s;
      const V c = s - (C<T>::pio2Hi() - hi);
      const V lo = Sel::pick(large, (C<T>::pio2Lo() + d) - c, zero);
      const V r = fma(u, factor<S.poly>(t), lo);
      r2 = Sel::pick(large, r + hi, r + u);
    }
    return r2 ^ sgn;  // the sign last: asin(-0) = -0
  }
};

template <class T, Scheme S, int kBlockSize>
struct AcosPolicy : AcosLanes<T, S, kBlockSize> {
  static int special(const T* in, T* out) {
    if constexpr (std::is_same_v<T, float>) {
      return acosSpecial_32f(in, out);
    } else {
      return acosSpecial_64f(in, out);
    }
  }
};
template <class T, Scheme S>
struct AsinPolicy : AsinLanes<T, S> {
  static int special(const T* in, T* out) {
    if constexpr (std::is_same_v<T, float>) {
      return asinSpecial_32f(in, out);
    } else {
      return asinSpecial_64f(in, out);
    }
  }
};

// Infinity: Inf/Inf; a finite |x| > 1: 0/0. Both give the default NaN (and raise invalid,
// which the kernel's guard contains).
template <class T>
inline int domainNaN(const T* in, T* out) {
  const T x = *in;
  if (x - x != x - x) {
    *out = opaque(x) / x;
  } else {
    const T z = opaque(x) - x;
    *out = z / z;
  }
  return StatusDomain;
}

}  // namespace

int acosSpecial_32f(const float* in, float* out) { return domainNaN(in, out); }
int acosSpecial_64f(const double* in, double* out) { return domainNaN(in, out); }
int asinSpecial_32f(const float* in, float* out) { return domainNaN(in, out); }
int asinSpecial_64f(const double* in, double* out) { return domainNaN(in, out); }

VEKVM_KERNEL(acosKernel_32f_A21, UNARY, 32f, runUnary<Lanewise<AcosPolicy<float, k32A21, 32>>>)
VEKVM_KERNEL(acosKernel_32f_A24, UNARY, 32f, runUnary<Lanewise<AcosPolicy<float, k32A24, 32>>>)
VEKVM_KERNEL(acosKernel_32f_A11, UNARY, 32f, runUnary<Lanewise<AcosPolicy<float, k32A11, 32>>>)
VEKVM_KERNEL(acosKernel_64f_A50, UNARY, 64f, runUnary<Lanewise<AcosPolicy<double, k64A50, 32>>>)
// Blocks of 16 in this kernel only.
VEKVM_KERNEL(acosKernel_64f_A53, UNARY, 64f, runUnary<Lanewise<AcosPolicy<double, k64A53, 16>>>)
VEKVM_KERNEL(acosKernel_64f_A26, UNARY, 64f, runUnary<Lanewise<AcosPolicy<double, k64A26, 32>>>)
VEKVM_KERNEL(asinKernel_32f_A21, UNARY, 32f, runUnary<Lanewise<AsinPolicy<float, k32A21>>>)
VEKVM_KERNEL(asinKernel_32f_A24, UNARY, 32f, runUnary<Lanewise<AsinPolicy<float, k32A24>>>)
VEKVM_KERNEL(asinKernel_32f_A11, UNARY, 32f, runUnary<Lanewise<AsinPolicy<float, k32A11>>>)
VEKVM_KERNEL(asinKernel_64f_A50, UNARY, 64f, runUnary<Lanewise<AsinPolicy<double, k64A50>>>)
VEKVM_KERNEL(asinKernel_64f_A53, UNARY, 64f, runUnary<Lanewise<AsinPolicy<double, k64A53>>>)
VEKVM_KERNEL(asinKernel_64f_A26, UNARY, 64f, runUnary<Lanewise<AsinPolicy<double, k64A26>>>)

}  // namespace vekvm
