// The real arc tangent of 32f and 64f arrays in all six classes.
//
// Table scheme (32f A21, A24; 64f A50, A53): |x| is rounded to the nearest quarter x0 and
// atan|x| = atan(x0) + atan((|x| - x0)/(1 + x0 |x|)), atan(x0) from a 32-entry register table;
// from the branch threshold on, atan|x| = pi/2 + atan(-1/|x|). The reduced argument lies within
// +-0.13 and its arc tangent is an odd polynomial; the quotient comes from the 28-bit
// reciprocal. A24 and A53 carry the table value, pi/2 and the quotient in two parts. The sign
// is applied last by its bit, so atan(-x) = -atan(x) in every rounding mode. These kernels have
// no special lanes: zeros, infinities and NaNs come out right on the vector path.
//
// Direct scheme (32f A11, 64f A26): one odd polynomial of t = x for |x| <= 1 and of t = -1/x,
// added to +-pi/2, beyond; only the infinities are special.
#include "invtrig/atan.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "frame/frame.h"
#include "frame/kernels.h"
#include "invtrig/lane_select.h"
#include "platform/barrier.h"

namespace vekvm {

#define F(b) std::bit_cast<float>(uint32_t{b})
#define D(b) std::bit_cast<double>(uint64_t{b})
#include "invtrig/atan_tables.inc"
#undef F
#undef D

namespace {

using invtrig_detail::k;
using invtrig_detail::Mask;
using invtrig_detail::Vec;

template <class T>
struct C : invtrig_detail::Constants<T> {
  // Adding it rounds |x| to a multiple of 1/4 (its unit in the last place), the index 4 x0 in
  // the low bits: 2^21 (32f), 1.5*2^50 (64f).
  static Vec<T> shifter() { return k<T>(0x4a000000u, 0x4318000000000000ull); }
  // From it on the large branch: 7.75 (32f), 7.875 (64f).
  static Vec<T> threshold() { return k<T>(0x40f80000u, 0x401f800000000000ull); }
  // The denominator of the large branch is min(|x|, clamp): 2^32, 2^128; 1/clamp is below half
  // an ulp of pi/2, and the clamp keeps the reciprocal normal.
  static Vec<T> clamp() { return k<T>(0x4f800000u, 0x47f0000000000000ull); }
};

// The arc tangent of the reduced argument, less its linear term: P with atan r ~ r + r^3 P(r^2).
inline f32x16 tablePoly(f32x16 r2) {
  // c7 -0.14029261469841003, c5 0.1999850571155548, c3 -0.3333333134651184 (one unit toward
  // zero from -1/3)
  return fma(fma(r2, f32(0xbe0fa8deu), f32(0x3e4cc8e2u)), r2, f32(0xbeaaaaaau));
}
inline f64x8 tablePoly(f64x8 r2) {
  const f64x8 r4 = r2 * r2;
  // c13 0.07387888193351909, c11 -0.09085606141121899, c9 0.111110683524283,
  // c7 -0.14285714129622457
  const f64x8 A = fma(fma(f64(0x3fb2e9b9f5c4fe97ull), r2, f64(0xbfb74257c46790ccull)), r4,
                      fma(f64(0x3fbc71bfeff916a0ull), r2, f64(0xbfc249248eef04daull)));
  // c5 0.19999999999791468, c3 -0.33333333333333287
  return fma(A, r4, fma(f64(0x3fc999999998741eull), r2, f64(0xbfd555555555554dull)));
}

// The table rows of the quarter index in the low bits of s.
struct Rows32 {
  f32x16 h0, h1, l0, l1;
  Rows32()
      : h0(load(atanQuarterTable_32f.hi)), h1(load(atanQuarterTable_32f.hi + 16)),
        l0(load(atanQuarterTable_32f.lo)), l1(load(atanQuarterTable_32f.lo + 16)) {}
  f32x16 hi(f32x16 s) const { return permute2(h0, bits(s), h1); }
  f32x16 lo(f32x16 s) const { return permute2(l0, bits(s), l1); }
};
struct Rows64 {
  f64x8 h[4], l[4];
  Rows64() {
    for (int j = 0; j < 4; ++j) {
      h[j] = load(atanQuarterTable_64f.hi + 8 * j);
      l[j] = load(atanQuarterTable_64f.lo + 8 * j);
    }
  }
  // The low 4 bits of s index a half; s >= 1.5*2^50 + 4 (x0 >= 4) picks the upper half.
  // 1688849860263940.0
  static auto upper(f64x8 s) { return invtrig_detail::Sel<double>::ge(s, f64(0x4318000000000010ull)); }
  f64x8 hi(f64x8 s) const {
    return invtrig_detail::Sel<double>::pick(upper(s), permute2(h[2], bits(s), h[3]), permute2(h[0], bits(s), h[1]));
  }
  f64x8 lo(f64x8 s) const {
    return invtrig_detail::Sel<double>::pick(upper(s), permute2(l[2], bits(s), l[3]), permute2(l[0], bits(s), l[1]));
  }
};
template <class T>
using Rows = std::conditional_t<std::is_same_v<T, float>, Rows32, Rows64>;

enum class Table { kPlain, kTwoParts };

template <class T_, Table S>
struct AtanTable {
  using T = T_;
  using V = Vec<T>;
  using M = Mask<T>;
  static constexpr int kBlock = 32;
  static constexpr T kFill = T(0);

  static V apply(V x, M&) {
    using Sel = invtrig_detail::Sel<T>;
    const Rows<T> rows;
    const V sgn = x & C<T>::sign();
    const V a = andnot(C<T>::sign(), x);
    // x0 = |x| to the nearest quarter (ties to even) whatever the caller's mode, no flag raised.
    const V s = add_r<kNearest>(a, C<T>::shifter());
    const V x0 = s - C<T>::shifter();
    const auto large = Sel::ge(a, C<T>::threshold());
    const V num = Sel::pick(large, C<T>::minusOne(), a - x0);
    const V den = Sel::pick(large, min(C<T>::clamp(), a), fma(x0, a, C<T>::one()));
    if constexpr (S == Table::kPlain) {
      const V base = Sel::pick(large, C<T>::pio2Hi(), rows.hi(s));
      V rc = rcp28(den);
      if constexpr (std::is_same_v<T, double>) rc = fma(rc, fnma(rc, den, C<T>::one()), rc);
      const V r = num * rc;
      const V r2 = r * r;
      const V q = fma(tablePoly(r2), r * r2, r);
      return (base + q) ^ sgn;
    } else {
      const V dlo = fms(x0, a, den - C<T>::one());  // the rounding error of den (small branch)
      V rc = rcp28(den);
      if constexpr (std::is_same_v<T, double>) rc = fma(rc, fnma(rc, den, C<T>::one()), rc);
      // r0 + rlo ~ num/(den + dlo)
      const V r0 = num * rc;
      const V e = fnma(rc, den, C<T>::one());
      const V perr = fms(num, rc, r0);
      V rlo = fma(r0, e, perr);
      rlo = Sel::pick(large, rlo, fnma(dlo * rc, r0, rlo));
      const V baseHi = Sel::pick(large, C<T>::pio2Hi(), rows.hi(s));
      const V baseLo = Sel::pick(large, C<T>::pio2Lo(), rows.lo(s));
      const V S0 = baseHi + r0;
      const V serr = r0 - (S0 - baseHi);
      const V low = (baseLo + rlo) + serr;
      const V r2 = r0 * r0;
      const V r3 = r0 * r2;
      return (fma(tablePoly(r2), r3, low) + S0) ^ sgn;
    }
  }
};

// atan t ~ t P(t^2) on [-1, 1].
inline f32x16 unitPoly(f32x16 t2, f32x16 t4) {
  // c7 -0.0435258150100708, c3 -0.3255053460597992, c5 0.15457193553447723, c1 0.999775230884552
  return fma(fma(f32(0xbd324820u), t4, f32(0xbea6a8a3u)), t2,
             fma(f32(0x3e1e481bu), t4, f32(0x3f7ff145u)));
}
inline f64x8 unitPoly(f64x8 t2, f64x8 t4) {
  // c19 -0.001744677935340833, c15 -0.03073538896825735, c11 -0.08373722167114864,
  // c7 -0.14261727144416822, c3 -0.3333328302138168
  f64x8 O = fma(f64(0xbf5c95b5ab286a02ull), t4, f64(0xbf9f791909cb44c4ull));
  O = fma(O, t4, f64(0xbfb56fcd7489159aull));  // -0.08373722167114864
  O = fma(O, t4, f64(0xbfc2414862594647ull));  // -0.14261727144416822
  O = fma(O, t4, f64(0xbfd55553391ce4c9ull));  // -0.3333328302138168
  // c17 0.010687668252723471, c13 0.05748661919552888, c9 0.1094087900142272,
  // c5 0.1999824773672677, c1 0.9999999975964405
  f64x8 E = fma(f64(0x3f85e36a8ced7474ull), t4, f64(0x3fad6ee2dace07afull));
  E = fma(E, t4, f64(0x3fbc0236e7018ba7ull));  // 0.1094087900142272
  E = fma(E, t4, f64(0x3fc999069c08617cull));  // 0.1999824773672677
  E = fma(E, t4, f64(0x3feffffffeb5a845ull));  // 0.9999999975964405
  return fma(O, t2, E);
}

template <class T_>
struct AtanDirect {
  using T = T_;
  using V = Vec<T>;
  using M = Mask<T>;
  static constexpr int kBlock = 32;
  static constexpr T kFill = T(0);

  static V apply(V x, M& special) {
    using Sel = invtrig_detail::Sel<T>;
    const V sgn = x & C<T>::sign();
    const V a = andnot(C<T>::sign(), x);
    special = cmp_eq(a, k<T>(0x7f800000u, 0x7ff0000000000000ull));  // +-Inf
    const auto small = Sel::le(a, C<T>::one());                       // ordered: NaN is not small
    const V base = Sel::pick(small, k<T>(0, 0), C<T>::pio2Hi()) ^ sgn;
    // w ~ -1/x from the reciprocal of x itself (signed)
    const V rc = rcp28(x);
    V w;
    if constexpr (std::is_same_v<T, float>) {
      w = -(rc * fnma(x, rc, f32(0x40000000u)));  // one Newton step: rc (2 - x rc)
    } else {
      const V e = fnma(rc, x, C<T>::one());
      w = -fma(fma(e, e, e), rc, rc);  // rc (1 + e + e^2)
    }
    const V t = Sel::pick(small, x, w);
    const V t2 = t * t;
    const V t4 = t2 * t2;
    return fma(unitPoly(t2, t4), t, base);
  }
  static int special(const T* in, T* out) {
    if constexpr (std::is_same_v<T, float>) {
      return atanSpecial_32f(in, out);
    } else {
      return atanSpecial_64f(in, out);
    }
  }
};

// +-pi/2 as the double sum of its two parts (rounded in the caller's mode), with x's sign.
inline double halfPi(bool negative) {
  const double hi = std::bit_cast<double>(uint64_t{0x3ff921fb54442d18ull});  // 1.5707963267948966
  const double lo = std::bit_cast<double>(uint64_t{0x3c91a62633145c07ull});  // 6.123233995736766e-17
  const double v = opaque(hi) + lo;
  return negative ? -v : v;
}

}  // namespace

int atanSpecial_32f(const float* in, float* out) {
  *out = float(opaque(halfPi(std::signbit(*in))));
  return StatusOk;
}
int atanSpecial_64f(const double* in, double* out) {
  *out = halfPi(std::signbit(*in));
  return StatusOk;
}

VEKVM_KERNEL(atanKernel_32f_A21, UNARY, 32f, runUnary<Lanewise<AtanTable<float, Table::kPlain>>>)
VEKVM_KERNEL(atanKernel_32f_A24, UNARY, 32f, runUnary<Lanewise<AtanTable<float, Table::kTwoParts>>>)
VEKVM_KERNEL(atanKernel_32f_A11, UNARY, 32f, runUnary<Lanewise<AtanDirect<float>>>)
VEKVM_KERNEL(atanKernel_64f_A50, UNARY, 64f, runUnary<Lanewise<AtanTable<double, Table::kPlain>>>)
VEKVM_KERNEL(atanKernel_64f_A53, UNARY, 64f,
             runUnary<Lanewise<AtanTable<double, Table::kTwoParts>>>)
VEKVM_KERNEL(atanKernel_64f_A26, UNARY, 64f, runUnary<Lanewise<AtanDirect<double>>>)

}  // namespace vekvm
