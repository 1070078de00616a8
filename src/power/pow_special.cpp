// The special-case routines of the real Pow kernels: the special-value decisions, and for an
// ordinary finite base and exponent the power 2^(y log2|x|) in float-float (32f) or
// double-double (64f) arithmetic, one rounding per operation in the caller's mode, no fused
// operation and no wider format.
//
// log2|x| = e + sum of three table logarithms + log2(m R / G): the significand m is reduced
// by three short reciprocals whose product R brings m R close to G (a short log2 e), so that a
// degree-4 polynomial in v = G u, u = m R / G - 1, finishes the logarithm. The product with y is
// split into 1/128 steps N plus a small remainder r, and 2^(N + r) = 2^k 2^(j/128) 2^r.
#include <bit>
#include <cstdint>

#include "frame/frame.h"
#include "platform/barrier.h"
#include "power/pow.h"

namespace vekvm {

#define F(b) std::bit_cast<float>(uint32_t{b})
#define D(b) std::bit_cast<double>(uint64_t{b})
#include "power/pow_tables.inc"
#undef F
#undef D

namespace {

// Per-type constants of the scalar evaluation.
template <class T>
struct PowC;

template <>
struct PowC<float> {
  using U = uint32_t;
  static constexpr int kFracBits = 23, kBias = 127;
  static constexpr U kFrac = 0x007fffffu, kOne = 0x3f800000u;
  static constexpr int kEarlyBig = 265, kEarlySmall = 192;  // ey + eH: |y log2 x| >= 2^11, < 2^-60
  static float f(U b) { return std::bit_cast<float>(b); }
  static U b(float x) { return std::bit_cast<U>(x); }
  static uint32_t hiWord(float x) { return b(x); }
  static float prescale() { return f(0x5f800000u); }     // 2^64
  static constexpr int kPrescaleBias = -64;
  static float split() { return f(0x45800800u); }        // 4097 = 2^12 + 1
  static float G() { return f(0x3fb88000u); }            // 1.44140625, short log2 e
  static float shifter() { return f(0x47c00000u); }      // 98304 = 1.5*2^16: 1/128 grid
  static float maxPow2() { return f(0x7f000000u); }      // 2^127
  static float minNormal() { return f(0x00800000u); }    // 2^-126
  static float undo() { return f(0x1f800000u); }         // 2^-64
  static const PowLogTables_32f& logs() { return powLogTables_32f; }
  static const PowPair_32f* exp2() { return powExp2Table128_32f; }
};

template <>
struct PowC<double> {
  using U = uint64_t;
  static constexpr int kFracBits = 52, kBias = 1023;
  static constexpr U kFrac = 0x000fffffffffffffull, kOne = 0x3ff0000000000000ull;
  static constexpr int kEarlyBig = 2057, kEarlySmall = 1984;
  static double f(U b) { return std::bit_cast<double>(b); }
  static U b(double x) { return std::bit_cast<U>(x); }
  static uint32_t hiWord(double x) { return uint32_t(b(x) >> 32); }
  static double prescale() { return f(0x4c70000000000000ull); }  // 2^200
  static constexpr int kPrescaleBias = -200;
  static double split() { return f(0x41a0000002000000ull); }     // 134217729 = 2^27 + 1
  static double G() { return f(0x3ff7154740000000ull); }         // 1.442694902420044
  static double shifter() { return f(0x42c8000000000000ull); }   // 1.5*2^45: 1/128 grid
  static double maxPow2() { return f(0x7fe0000000000000ull); }   // 2^1023
  static double minNormal() { return f(0x0010000000000000ull); } // 2^-1022
  static double undo() { return f(0x3370000000000000ull); }      // 2^-200
  static const PowLogTables_64f& logs() { return powLogTables_64f; }
  static const PowPair_64f* exp2() { return powExp2Table128_64f; }
};

template <class T>
inline int expField(T x) {
  using C = PowC<T>;
  return int((C::b(x) >> C::kFracBits) & (2 * C::kBias + 1));
}

// Veltkamp split: a = hi + lo with hi holding the upper half of the significand.
template <class T>
inline void splitHalves(T a, T& hi, T& lo) {
  const T k = PowC<T>::split() * a;
  hi = k - (k - a);
  lo = a - hi;
}

// a*b rounded to nearest whatever the caller's mode (float: the exact double product, then the
// nearest float of its two float parts).
inline float mulNearest(float a, float b) {
  const double p = double(a) * double(b);
  const float h = float(p);
  return add_r<kNearest>(h, float(p - double(h)));
}
inline double mulNearest(double a, double b) { return fma_r<kNearest>(a, b, 0.0); }

// s |x|^y for finite nonzero x and y, s = +-1.
template <class T>
T powEvaluate(T x, T y, T s) {
  using C = PowC<T>;
  using U = typename C::U;
  constexpr bool k32 = sizeof(T) == 4;
  const auto& tb = C::logs();

  // Base: |x| = m 2^e with m in [1, 2), e one higher when m is in the upper part of the octave,
  // so that the reduced significand stays near 1 on both sides.
  T a = C::f(C::b(x) & ~(U(1) << (sizeof(T) * 8 - 1)));
  int bias = 0;
  if (expField(a) == 0) {
    a = a * C::prescale();
    bias = C::kPrescaleBias;
  }
  const T m = C::f((C::b(a) & C::kFrac) | C::kOne);
  int e;
  if constexpr (k32) {
    e = (int32_t(C::b(a) - 0x3f380000u) >> 23) + bias;  // 0.71875 = 1.4375 / 2
  } else {
    e = (int32_t(C::hiWord(a) - 0x3fe7c000u) >> 20) + bias;  // 1.484375 / 2
  }
  const T ef = T(e);

  // Stage indices: the next few fraction bits, rounded half up. m1, m2 and P3 are rounded to
  // nearest in every mode: their rounding errors are recovered in L whatever they are, but a
  // directed rounding can land P3 exactly on G for a base just below 1 (m1 or m2 becoming 1,
  // or m2 G rounding up to G), so that H = 0 and the early test below would return 1 for a
  // product y log2 x far beyond the range.
  int i1, i2, i3;
  T m1, m2;
  if constexpr (k32) {
    i1 = int(((C::hiWord(m) & 0x780000u) + 0x80000u) >> 20);
    m1 = mulNearest(tb.t1[i1], m);
    i2 = int(((C::hiWord(m1) & 0x1e0000u) + 0x20000u) >> 18);
    m2 = mulNearest(m1, tb.t2[i2]);
    i3 = int(((C::hiWord(m2) & 0x7c000u) + 0x4000u) >> 15);
  } else {
    i1 = int(((C::hiWord(m) & 0xfc000u) + 0x4000u) >> 15);
    m1 = mulNearest(tb.t1[i1], m);
    i2 = int(((C::hiWord(m1) & 0xfc00u) + 0x400u) >> 11);
    m2 = mulNearest(m1, tb.t2[i2]);
    i3 = int(((C::hiWord(m2) & 0xff0u) + 0x10u) >> 5);
  }
  const T hi1 = tb.l1[i1].hi, hi2 = tb.l2[i2].hi, hi3 = tb.l3[i3].hi;
  const T lo1 = tb.l1[i1].lo, lo2 = tb.l2[i2].lo, lo3 = tb.l3[i3].lo;

  // Sum of the table logarithms, s3 + Tlo.
  T s3, Tlo;
  if constexpr (k32) {
    const T s1 = ef + hi1, err1 = (ef - s1) + hi1;
    const T s2 = s1 + hi2, err2 = (s1 - s2) + hi2;
    s3 = s2 + hi3;
    const T err3 = (s2 - s3) + hi3;
    Tlo = ((((err1 + err2) + err3) + lo1) + lo2) + lo3;
  } else {
    s3 = ((ef + hi1) + hi2) + hi3;  // all on the 2^-42 grid: exact
    Tlo = (lo2 + lo3) + lo1;
  }

  // Reduced argument: R is exact (14 + 10 bits, 64f 30 + 23), m R = P3 + L, P3 - G exact.
  const T R = (tb.t1[i1] * tb.t2[i2]) * tb.t3[i3];
  const T P3 = mulNearest(m2, tb.t3[i3]);
  const T A = P3 - C::G();
  T mh, ml, Rh, Rl;
  splitHalves(m, mh, ml);
  splitHalves(R, Rh, Rl);
  const T L = (((mh * Rh - P3) + Rh * ml) + mh * Rl) + ml * Rl;
  const T H = s3 + A;
  const T err4 = (s3 - H) + A;

  // Early results: products far beyond the range, or too small to move 1.
  const int eSum = expField(y) + expField(H);
  if (eSum >= C::kEarlyBig) {
    const bool same = ((C::b(y) ^ C::b(H)) >> (sizeof(T) * 8 - 1)) == 0;
    const T B = same ? C::maxPow2() : C::minNormal();
    return s * (opaque(B) * B);
  }
  if (eSum <= C::kEarlySmall) return s * (opaque(T(1)) + C::minNormal());

  // Logarithm as a pair S2 + Z.
  const T v = A + L;
  const T lo = Tlo + (L + err4);
  T c0, c1, c2, c3;
  if constexpr (k32) {
    c0 = C::f(0x3a6a6369u);  // 0.0008941205 = log2 e / G - 1
    c1 = C::f(0xbeb1c35du);  // -0.34719363
    c2 = C::f(0x3e246f69u);  // 0.16058125
    c3 = C::f(0xbdab1ea1u);  // -0.083554514
  } else {
    c0 = C::f(0x3e79c3a6966457e8ull);  // 9.597935033233503e-08
    c1 = C::f(0xbfd62e4346694107ull);  // -0.3465736568077919
    c2 = C::f(0x3fc47fd462b6dee1ull);  // 0.16015105075870564
    c3 = C::f(0xbfb550472a9012d8ull);  // -0.08325619496470027
  }
  const T P = v * (c0 + v * (c1 + v * (c2 + v * c3)));
  const T S1 = P + H, errS1 = (H - S1) + P;
  const T S2 = S1 + lo, errS2 = (S1 - S2) + lo;
  const T Z = errS2 + errS1;

  // Product with y, rounded to the 1/128 grid N plus a remainder r. The node rounds to nearest
  // in every mode: a directed rounding would take the neighbouring node and double the interval
  // the exponential polynomial must cover.
  T S2h, S2l, yh, yl;
  splitHalves(S2, S2h, S2l);
  splitHalves(y, yh, yl);
  T N, Nr, r;
  int j, k;
  if constexpr (k32) {
    const T hh = yh * S2h;
    const T c = yh * S2l + S2h * yl;
    const T Phi = hh + c;
    const T Plo = Z * y + (((hh - Phi) + c) + S2l * yl);
    N = add_r<kNearest>(Phi, C::shifter());
    Nr = N - C::shifter();
    r = Plo + (Phi - Nr);
    const uint32_t nb = C::b(N);
    j = int(nb & 127u);
    k = int32_t(nb << 10) >> 17;  // bits 7..21 as a signed 15-bit integer
  } else {
    const T p0 = yh * S2h;  // exact
    N = add_r<kNearest>(p0, C::shifter());
    Nr = N - C::shifter();
    const T cross = ((yl * S2l) + (yh * S2l)) + S2h * yl;
    r = ((Z * y) + cross) + (p0 - Nr);
    const uint64_t nb = C::b(N);
    j = int(nb & 127u);
    k = int32_t(uint32_t(nb)) >> 7;
  }

  // 2^(j/128 + r) = Y in [1, 2].
  T q;
  if constexpr (k32) {
    // 0.6931472, 0.2402265, 0.05550411
    q = r * (C::f(0x3f317218u) + r * (C::f(0x3e75fdf0u) + r * C::f(0x3d635847u)));
  } else {
    // 0.009618129107628477, 0.0013333558146428443
    q = r * (C::f(0x3fe62e42fefa39efull) +  // 0.6931471805599453
             r * (C::f(0x3fcebfbdff82c58full) +  // 0.24022650695910072
                  r * (C::f(0x3fac6b08d704a0c0ull) +  // 0.05550410866482158
                       r * (C::f(0x3f83b2ab6fba4e77ull) + r * C::f(0x3f55d87fe78a6731ull)))));
  }
  const T Ehi = C::exp2()[j].hi, Elo = C::exp2()[j].lo;
  const T w = q * Ehi + Elo;
  const T Y = Ehi + w;

  // Scaling by 2^k: the normal range by the exponent field, subnormal results from the pair
  // (Y, its rounding error) with a single rounding to the subnormal grid.
  const int E = expField(Y) + k - C::kBias;
  if (E >= C::kBias + 1) return s * (opaque(C::maxPow2()) * C::maxPow2());
  if (E >= 1 - C::kBias) {
    return s * C::f((C::b(Y) & C::kFrac) | (U(E + C::kBias) << C::kFracBits));
  }
  const int kSub = k32 ? -136 : -1032, kTiny = k32 ? -159 : -1084;
  if (E < kTiny) return s * T(0);
  const T S = C::f(U(k - C::kPrescaleBias + C::kBias) << C::kFracBits);  // 2^(k + 64) / 2^(k + 200)
  if (E >= kSub) {
    const T Ylo = (Ehi - Y) + w;
    T Yh, Yl;
    splitHalves(Y, Yh, Yl);
    const T g = Ylo + Yl;
    return s * (((Yh * S) + (g * S)) * C::undo());
  }
  return s * (C::undo() * (Y * S));
}

template <class T>
int intClass(T y) {
  using C = PowC<T>;
  using U = typename C::U;
  const int field = expField(y);
  if (field == 2 * C::kBias + 1) return 0;  // infinite or NaN
  const int e = field - C::kBias;
  if (e < 0) return 0;
  if (e > C::kFracBits) return 2;
  const U sig = (C::b(y) & C::kFrac) | (U(1) << C::kFracBits);
  const int sh = C::kFracBits - e;
  if (sig & ((U(1) << sh) - 1)) return 0;
  return ((sig >> sh) & 1) ? 1 : 2;
}

const float signedOneTable_32f[2] = {1.0f, -1.0f};
const float signedZeroTable_32f[2] = {0.0f, -0.0f};
const double signedOneTable_64f[2] = {1.0, -1.0};
const double signedZeroTable_64f[2] = {0.0, -0.0};

template <class T>
int powDecide(T x, T y, T* out, const T* ones, const T* zeros) {
  using C = PowC<T>;
  using U = typename C::U;
  constexpr U kSign = U(1) << (sizeof(T) * 8 - 1);
  constexpr U kInf = U(2 * C::kBias + 1) << C::kFracBits;
  const U bx = C::b(x), by = C::b(y);
  const U ax = bx & ~kSign, ay = by & ~kSign;
  if (bx == C::kOne || ay == 0) {
    *out = T(1);
    return StatusOk;
  }
  if (ax > kInf || ay > kInf) {
    *out = x + y;  // the quieted NaN, x's first
    return StatusOk;
  }
  // A zero y has returned above; the 64f classification would count it even.
  const int cls = intClass(y);
  const int idx = cls & int(bx >> (sizeof(T) * 8 - 1));
  const T s = ones[idx];
  const bool yNeg = (by & kSign) != 0;
  if (x == T(0)) {
    if (yNeg) {
      *out = s / opaque(T(0));
      return StatusDomain;
    }
    *out = opaque(T(0)) * s;
    return StatusOk;
  }
  const bool yInf = ay == kInf, xInf = ax == kInf;
  if (x == T(-1)) {
    if (cls != 0 || yInf) {
      *out = cls != 0 ? s : T(1);
      return StatusOk;
    }
  } else if (yInf || xInf) {
    if (ax < C::kOne) {  // |x| < 1, so y is infinite
      *out = yNeg ? y * y : T(0);
    } else {
      *out = yNeg ? zeros[idx] : y * x * x * s;
    }
    return StatusOk;
  }
  if ((bx & kSign) && cls == 0) {
    *out = opaque(T(0)) / T(0);  // the default NaN
    return StatusDomain;
  }
  *out = powEvaluate(x, y, s);
  return StatusOk;
}

}  // namespace

int powIntClass_32f(float y) { return intClass(y); }
int powIntClass_64f(double y) { return intClass(y); }

int powSpecial_32f(const float* px, const float* py, float* result) {
  float x = *px, y = *py;
  // Zeros read as x + x: under denormals-are-zero a subnormal becomes a zero of its sign.
  if (x == 0.0f) x = opaque(x) + x;
  if (y == 0.0f) y = opaque(y) + y;
  return powDecide(x, y, result, signedOneTable_32f, signedZeroTable_32f);
}

int powSpecial_64f(const double* px, const double* py, double* result) {
  const double x = opaque(*px) * 1.0, y = opaque(*py) * 1.0;
  return powDecide(x, y, result, signedOneTable_64f, signedZeroTable_64f);
}

}  // namespace vekvm
