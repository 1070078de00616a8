// Portable backend of the platform layer: the same operations, with the same results, as the
// AVX-512 backend, written as plain code on each lane and compiled for AVX2 + FMA, like the whole
// library without automatic vectorisation (the tests that compile it themselves do the same).
//
// Conventions (as in the AVX-512 backend): arithmetic without a suffix rounds in the caller's
// mode (MXCSR) and raises its flags; `*_r<R>` operations use their own rounding R with all
// exceptions suppressed. Masks are plain integers, one bit per lane, lane 0 in bit 0. min/max
// keep the x86 rule: the second operand is returned when either operand is a NaN (and for +-0
// pairs).
//
// How the processor's own operations are reproduced:
// - Scalar arithmetic runs on the same vector unit and follows MXCSR, so caller-mode operations
//   need nothing else. Denormals-are-zero and flush-to-zero apply as the caller set them.
// - An embedded rounding (`*_r`) switches the MXCSR rounding field for the operation and masks
//   every exception, then writes the saved register back, which discards the operation's flags
//   just as suppress-all-exceptions does. Barriers bind the operands after the switch and the
//   results before the restore, so the compiler cannot move the arithmetic out of the window.
// - Exponent and mantissa operations work on bit patterns; where the processor honours
//   denormals-are-zero they read the DAZ bit for a subnormal operand, and they raise the flags
//   the processor raises (invalid for a signalling NaN, denormal for a kept subnormal).
// - The 14- and 28-bit approximations are the correctly rounded reciprocal and (nearly
//   correctly rounded) reciprocal square root, which meet every bound the kernels rely on; their
//   last bit can differ from the processor's approximations.
//
// The whole backend sits in the namespace VEKVM_GENERIC_NS (vekvm by default) so that a test can
// place a second copy beside the AVX-512 backend and compare the two bit for bit.
#pragma once
#include <immintrin.h>  // scalar SSE conversions and square roots, the compare predicate names

#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/fpenv.h"

#ifndef VEKVM_GENERIC_NS
#define VEKVM_GENERIC_NS vekvm
#endif

namespace VEKVM_GENERIC_NS {

using ::vekvm::kMxcsrDaz;
using ::vekvm::kMxcsrMasks;
using ::vekvm::kMxcsrRounding;
using ::vekvm::read_mxcsr;
using ::vekvm::write_mxcsr;

// ---- types -------------------------------------------------------------------------------------
struct alignas(64) f32x16 { float v[16]; };
struct alignas(64) f64x8 { double v[8]; };
struct alignas(64) i32x16 { int32_t v[16]; };
struct alignas(64) i64x8 { int64_t v[8]; };
struct alignas(32) f32x8 { float v[8]; };
struct alignas(32) f64x4 { double v[4]; };
struct alignas(32) i32x8 { int32_t v[8]; };
struct alignas(16) f32x4 { float v[4]; };
struct alignas(16) f64x2 { double v[2]; };
using mask16 = uint16_t;
using mask8 = uint8_t;

// Rounding controls of the `*_r` operations (exceptions suppressed); the values are those of the
// processor's rounding immediates: bits 0-1 the direction, bit 3 suppress-all-exceptions.
enum Rnd : int { kNearest = 0x08, kDown = 0x09, kUp = 0x0a, kZero = 0x0b };

namespace generic_detail {

template <class F> struct Fmt;
template <> struct Fmt<float> {
  using U = uint32_t;
  using S = int32_t;
  static constexpr int kMant = 23, kBias = 127;
  static constexpr U kSign = 0x80000000u, kAbs = 0x7fffffffu, kExp = 0x7f800000u,
                     kFrac = 0x007fffffu, kQuiet = 0x00400000u, kDefaultNaN = 0xffc00000u;
};
template <> struct Fmt<double> {
  using U = uint64_t;
  using S = int64_t;
  static constexpr int kMant = 52, kBias = 1023;
  static constexpr U kSign = 0x8000000000000000ull, kAbs = 0x7fffffffffffffffull,
                     kExp = 0x7ff0000000000000ull, kFrac = 0x000fffffffffffffull,
                     kQuiet = 0x0008000000000000ull, kDefaultNaN = 0xfff8000000000000ull;
};
template <class F> inline typename Fmt<F>::U ubits(F x) { return std::bit_cast<typename Fmt<F>::U>(x); }
template <class F> inline F ufrom(typename Fmt<F>::U u) { return std::bit_cast<F>(u); }

// Keeps a value in memory at this point of the program: operations that read it cannot move
// before the barrier and operations that write it cannot move after it.
template <class T>
inline void bindOne(T& x) {
  asm volatile("" : "+m"(x));
}
template <class... T>
inline void bind(T&... x) {
  (bindOne(x), ...);
}

// Enters the rounding direction of R (bits 0-1) with all exceptions masked; returns the
// caller's MXCSR, which leave() writes back (and with it the caller's flags).
inline uint32_t enter(int r) {
  uint32_t saved = read_mxcsr();
  write_mxcsr((saved & ~kMxcsrRounding) | kMxcsrMasks | (uint32_t(r & 3) << 13));
  return saved;
}
inline void leave(uint32_t saved) { write_mxcsr(saved); }

// Raise one flag through an operation that raises exactly that flag in every rounding mode.
inline void raiseInexact() {
  float one = 1.0f, tiny = 0x1p-30f;
  asm volatile("" : "+x"(one), "+x"(tiny));
  float s = one + tiny;
  asm volatile("" : : "x"(s));
}
inline void raiseInvalid() {
  float z = 0.0f;
  asm volatile("" : "+x"(z));
  float q = z / z;
  asm volatile("" : : "x"(q));
}

inline void raiseDenormal() {
  float d = std::bit_cast<float>(0x00000001u);
  asm volatile("" : "+x"(d));
  bool z = d == 0.0f;  // a quiet compare of a subnormal: the denormal flag alone
  asm volatile("" : : "r"(z));
}

// An operand as the processor's exponent and mantissa operations see it: a signalling NaN
// quieted (invalid flag), a subnormal a zero of its sign under denormals-are-zero and otherwise
// kept (denormal flag). Flush-to-zero does not apply: nothing is rounded here.
template <class F>
inline F touch(F x) {
  using T = Fmt<F>;
  const typename T::U u = ubits(x), a = u & T::kAbs;
  if (a > T::kExp) {
    if (!(a & T::kQuiet)) raiseInvalid();
    return ufrom<F>(u | T::kQuiet);
  }
  if (a != 0 && a < (typename T::U(1) << T::kMant)) {
    if (read_mxcsr() & kMxcsrDaz) return ufrom<F>(u & T::kSign);
    raiseDenormal();
  }
  return x;
}

inline float sqrt1(float x) { return _mm_cvtss_f32(_mm_sqrt_ss(_mm_set_ss(x))); }
inline double sqrt1(double x) { return _mm_cvtsd_f64(_mm_sqrt_sd(_mm_setzero_pd(), _mm_set_sd(x))); }
inline float fma1(float a, float b, float c) { return __builtin_fmaf(a, b, c); }
inline double fma1(double a, double b, double c) { return __builtin_fma(a, b, c); }

// x86 minimum and maximum: the second operand unless the first is strictly smaller / larger.
template <class F> inline F min1(F a, F b) { return a < b ? a : b; }
template <class F> inline F max1(F a, F b) { return a > b ? a : b; }

// NaN operands: the result is the first NaN operand, quieted. The processor returns the NaN of
// the first source of the instruction, and which operand that is depends on the form the
// compiler picks (it commutes + and *, and chooses among the fused forms); fixing the order
// here gives every inlined copy of an operation the same NaN, sign and payload.
template <class F>
inline F firstNaN(F r, F a, F b) {
  using T = Fmt<F>;
  asm volatile("" : "+x"(r));  // the operation runs (and flags) even where its NaN is replaced
  const typename T::U ua = ubits(a), ub = ubits(b);
  if ((ua & T::kAbs) > T::kExp) return ufrom<F>(ua | T::kQuiet);
  if ((ub & T::kAbs) > T::kExp) return ufrom<F>(ub | T::kQuiet);
  return r;
}
template <class F>
inline F firstNaN(F r, F a, F b, F c) {
  using T = Fmt<F>;
  asm volatile("" : "+x"(r));
  const typename T::U uc = ubits(c);
  if ((uc & T::kAbs) > T::kExp && (ubits(a) & T::kAbs) <= T::kExp && (ubits(b) & T::kAbs) <= T::kExp)
    return ufrom<F>(uc | T::kQuiet);
  return firstNaN(r, a, b);
}

// getexp of one lane: floor(log2|x|); -Inf for zeros, +Inf for infinities, NaN quieted.
template <class F>
inline F getexp1(F x) {
  using T = Fmt<F>;
  F t = touch(x);
  typename T::U a = ubits(t) & T::kAbs;
  if (a > T::kExp) return t;
  if (a == T::kExp) return ufrom<F>(T::kExp);
  if (a == 0) return ufrom<F>(T::kSign | T::kExp);
  int e;
  if (a < (typename T::U(1) << T::kMant)) {
    e = (int(sizeof(F) * 8) - 1 - std::countl_zero(a)) - (T::kBias - 1 + T::kMant);
  } else {
    e = int(a >> T::kMant) - T::kBias;
  }
  return F(e);  // exact
}

// getmant of one lane; `neg` reports a lane that the NaN-if-negative control turned into NaN.
template <class F, int I, int S>
inline F getmant1(F x, bool& neg) {
  using T = Fmt<F>;
  using U = typename T::U;
  if (S == 2 && (ubits(x) & T::kSign) && (ubits(x) & T::kAbs) <= T::kExp) {
    // Negative under the NaN-if-negative control: the default NaN, with the invalid flag
    // unless the input is a zero (-0, or a negative subnormal under DAZ), as the processor
    // reports it; the invalid operand takes precedence over the denormal flag.
    const U a = ubits(x) & T::kAbs;
    if (a >= (U(1) << T::kMant) || (a != 0 && !(read_mxcsr() & kMxcsrDaz))) neg = true;
    return ufrom<F>(T::kDefaultNaN);
  }
  F t = touch(x);
  U u = ubits(t);
  U a = u & T::kAbs;
  if (a > T::kExp) return t;
  const U sign = S == 0 ? (u & T::kSign) : 0;
  const U one = U(T::kBias) << T::kMant;
  if (a == 0 || a == T::kExp) return ufrom<F>(sign | one);
  int e;
  U frac;
  if (a < (U(1) << T::kMant)) {
    const int shift = std::countl_zero(a) - (int(sizeof(F) * 8) - 1 - T::kMant);
    frac = (a << shift) & T::kFrac;
    e = 1 - T::kBias - shift;
  } else {
    frac = a & T::kFrac;
    e = int(a >> T::kMant) - T::kBias;
  }
  int be;  // the result's unbiased exponent: 0 for [1, 2), -1 for [1/2, 1)
  if constexpr (I == 0) be = 0;
  else if constexpr (I == 1) be = (e & 1) ? -1 : 0;
  else if constexpr (I == 2) be = -1;
  else be = (frac >> (T::kMant - 1)) ? -1 : 0;
  return ufrom<F>(sign | (U(T::kBias + be) << T::kMant) | frac);
}

// floor(e) of a finite e, clamped to [-lim, lim]; subnormal e counts as zero under DAZ.
template <class F>
inline int floorClamped(F e, int lim, bool daz) {
  using T = Fmt<F>;
  using U = typename T::U;
  U u = ubits(e);
  const bool negative = (u & T::kSign) != 0;
  U a = u & T::kAbs;
  const int ex = int(a >> T::kMant);
  if (ex == 0) return (negative && a != 0 && !daz) ? -1 : 0;
  const int ue = ex - T::kBias;
  if (ue < 0) return negative ? -1 : 0;
  if (ue >= 30) return negative ? -lim : lim;
  const U m = (a & T::kFrac) | (U(1) << T::kMant);
  int64_t ip;
  bool frac;
  if (ue >= T::kMant) {
    ip = int64_t(m) << (ue - T::kMant);
    frac = false;
  } else {
    ip = int64_t(m >> (T::kMant - ue));
    frac = (m & ((U(1) << (T::kMant - ue)) - 1)) != 0;
  }
  int64_t n = negative ? -(ip + (frac ? 1 : 0)) : ip;
  if (n > lim) n = lim;
  if (n < -lim) n = -lim;
  return int(n);
}

inline double pow2d(int n) {  // 2^n for -1022 <= n <= 1023
  return std::bit_cast<double>(uint64_t(n + 1023) << 52);
}

// a * 2^n with one rounding in the caller's mode; a finite and nonzero.
inline float scaleFinite(float a, int n) {  // |n| <= 400: exact in double, one rounding to float
  return float(double(a) * pow2d(n));
}
inline double scaleFinite(double a, int n) {  // |n| <= 2200
  uint64_t u = std::bit_cast<uint64_t>(a);
  int ex = int((u >> 52) & 0x7ff);
  if (ex == 0) {  // subnormal: normalise exactly (DAZ has already turned it into a zero if set)
    const int shift = std::countl_zero(u & 0x7fffffffffffffffull) - 11;
    u = (u & 0x8000000000000000ull) | (((u & 0x000fffffffffffffull) << shift) & 0x000fffffffffffffull);
    ex = 1 - shift;
  } else {
    u &= 0x800fffffffffffffull;
  }
  const double m = std::bit_cast<double>(u | 0x3ff0000000000000ull);  // [1, 2) with a's sign
  const int e = ex - 1023 + n;
  if (e > 1023) return (m * pow2d(1023)) * 2.0;  // overflows in the caller's mode
  if (e >= -1022) return m * pow2d(e);          // exact
  int k = e + 1022;                              // below the normal range: one rounding
  if (k < -60) k = -60;                          // as far below half the least subnormal as any
  return (m * pow2d(-1022)) * pow2d(k);
}

template <class F>
inline F scale1(F a, F e, bool daz) {
  using T = Fmt<F>;
  using U = typename T::U;
  const U ua = ubits(a) & T::kAbs, ue = ubits(e) & T::kAbs;
  if (ua > T::kExp || ue > T::kExp) {
    // a's NaN, else e's, quieted; invalid for a signalling NaN (as an addition of the two
    // operands: no denormal flag beside a NaN).
    if ((ua > T::kExp && !(ua & T::kQuiet)) || (ue > T::kExp && !(ue & T::kQuiet))) raiseInvalid();
    return ufrom<F>((ua > T::kExp ? ubits(a) : ubits(e)) | T::kQuiet);
  }
  F t = touch(a);  // DAZ and the denormal flag as the processor applies them to the first operand
  const U ut = ubits(t) & T::kAbs;
  const bool eInf = ue == T::kExp;
  const bool eNeg = (ubits(e) & T::kSign) != 0;
  if (ut == 0) {
    if (eInf && !eNeg) { raiseInvalid(); return ufrom<F>(T::kDefaultNaN); }
    return t;
  }
  if (ut == T::kExp) {
    if (eInf && eNeg) { raiseInvalid(); return ufrom<F>(T::kDefaultNaN); }
    return t;
  }
  if (eInf) return ufrom<F>((ubits(t) & T::kSign) | (eNeg ? 0 : T::kExp));
  const int lim = sizeof(F) == 4 ? 400 : 2200;
  return scaleFinite(t, floorClamped(e, lim, daz));
}

// roundscale of one lane: x rounded to a multiple of 2^-M in direction d (0 nearest even,
// 1 down, 2 up, 3 toward zero); `inexact` reports a lane that changed.
template <class F>
inline F roundscale1(F x, int M, int d, bool daz, bool& inexact, bool& invalid) {
  using T = Fmt<F>;
  using U = typename T::U;
  U u = ubits(x);
  U a = u & T::kAbs;
  const U sign = u & T::kSign;
  if (a > T::kExp) {
    if (!(a & T::kQuiet)) invalid = true;
    return ufrom<F>(u | T::kQuiet);
  }
  if (a == T::kExp || a == 0) return x;
  int ex = int(a >> T::kMant);
  U m;
  int e;  // x = m * 2^e
  if (ex == 0) {
    if (daz) return ufrom<F>(sign);
    m = a;
    e = 1 - T::kBias - T::kMant;
  } else {
    m = (a & T::kFrac) | (U(1) << T::kMant);
    e = ex - T::kBias - T::kMant;
  }
  const int k = -M - e;  // fraction bits below 2^-M
  if (k <= 0) return x;
  U q, rem, half;
  if (k > T::kMant + 2) {
    q = 0;
    rem = m;  // nonzero, below half a unit: only the direction decides
    half = U(1) << (T::kMant + 1);
  } else {
    q = m >> k;
    rem = m & ((U(1) << k) - 1);
    half = U(1) << (k - 1);
  }
  if (rem == 0) return x;
  inexact = true;
  bool up;
  switch (d) {
    case 0: up = rem > half || (rem == half && (q & 1)); break;
    case 1: up = sign != 0; break;
    case 2: up = sign == 0; break;
    default: up = false; break;
  }
  q += up ? 1 : 0;
  if (q == 0) return ufrom<F>(sign);
  const F r = F(typename T::S(q)) * ufrom<F>(U(T::kBias - M) << T::kMant);  // exact
  return ufrom<F>(ubits(r) | sign);
}

}  // namespace generic_detail

// ---- constants and bit views -------------------------------------------------------------------
#define VEKVM_GEN_SPLAT(T, N, E, x) \
  T r;                              \
  for (int i = 0; i < N; ++i) r.v[i] = E(x); \
  return r
inline f32x16 f32(uint32_t bits) { VEKVM_GEN_SPLAT(f32x16, 16, std::bit_cast<float>, bits); }
inline f64x8 f64(uint64_t bits) { VEKVM_GEN_SPLAT(f64x8, 8, std::bit_cast<double>, bits); }
inline f32x8 f32x8c(uint32_t bits) { VEKVM_GEN_SPLAT(f32x8, 8, std::bit_cast<float>, bits); }
inline f64x4 f64x4c(uint64_t bits) { VEKVM_GEN_SPLAT(f64x4, 4, std::bit_cast<double>, bits); }
inline f32x16 splat(float x) { VEKVM_GEN_SPLAT(f32x16, 16, , x); }
inline f64x8 splat(double x) { VEKVM_GEN_SPLAT(f64x8, 8, , x); }
inline i32x16 i32(int32_t x) { VEKVM_GEN_SPLAT(i32x16, 16, , x); }
inline i64x8 i64(int64_t x) { VEKVM_GEN_SPLAT(i64x8, 8, , x); }
inline i32x8 i32x8c(int32_t x) { VEKVM_GEN_SPLAT(i32x8, 8, , x); }
#undef VEKVM_GEN_SPLAT

inline i32x16 bits(f32x16 a) { return std::bit_cast<i32x16>(a); }
inline i64x8 bits(f64x8 a) { return std::bit_cast<i64x8>(a); }
inline f32x16 from_bits(i32x16 a) { return std::bit_cast<f32x16>(a); }
inline f64x8 from_bits(i64x8 a) { return std::bit_cast<f64x8>(a); }
inline i64x8 as_i64(i32x16 a) { return std::bit_cast<i64x8>(a); }
inline i32x16 as_i32(i64x8 a) { return std::bit_cast<i32x16>(a); }

// ---- loads and stores (unaligned; masked forms never touch memory of dead lanes) ---------------
inline f32x16 load(const float* p) { f32x16 r; std::memcpy(r.v, p, sizeof r.v); return r; }
inline f64x8 load(const double* p) { f64x8 r; std::memcpy(r.v, p, sizeof r.v); return r; }
inline void store(float* p, f32x16 a) { std::memcpy(p, a.v, sizeof a.v); }
inline void store(double* p, f64x8 a) { std::memcpy(p, a.v, sizeof a.v); }
inline f32x16 mask_load(f32x16 fill, mask16 m, const float* p) {
  for (int i = 0; i < 16; ++i)
    if ((m >> i) & 1) std::memcpy(&fill.v[i], p + i, sizeof(float));
  return fill;
}
inline f64x8 mask_load(f64x8 fill, mask8 m, const double* p) {
  for (int i = 0; i < 8; ++i)
    if ((m >> i) & 1) std::memcpy(&fill.v[i], p + i, sizeof(double));
  return fill;
}
inline void mask_store(float* p, mask16 m, f32x16 a) {
  for (int i = 0; i < 16; ++i)
    if ((m >> i) & 1) std::memcpy(p + i, &a.v[i], sizeof(float));
}
inline void mask_store(double* p, mask8 m, f64x8 a) {
  for (int i = 0; i < 8; ++i)
    if ((m >> i) & 1) std::memcpy(p + i, &a.v[i], sizeof(double));
}
inline i32x16 load_i32(const int32_t* p) { i32x16 r; std::memcpy(r.v, p, sizeof r.v); return r; }
inline i64x8 load_i64(const int64_t* p) { i64x8 r; std::memcpy(r.v, p, sizeof r.v); return r; }
inline f32x8 load(const float* p, f32x8*) { f32x8 r; std::memcpy(r.v, p, sizeof r.v); return r; }

// The first n lanes (0 <= n <= lanes) from memory, the others `fill`.
inline mask16 first_lanes16(int n) { return mask16(n >= 16 ? 0xffff : (1u << n) - 1); }
inline mask8 first_lanes8(int n) { return mask8(n >= 8 ? 0xff : (1u << n) - 1); }

// ---- arithmetic in the caller's rounding mode, and with its own rounding -------------------------
#define VEKVM_GEN_MAP1(T, N, expr) \
  T r;                             \
  for (int i = 0; i < N; ++i) r.v[i] = (expr); \
  return r
// The same inside a rounding window of R.
#define VEKVM_GEN_ROUNDED(T, N, expr, ...)                              \
  const uint32_t saved = generic_detail::enter(R);                      \
  generic_detail::bind(__VA_ARGS__);                                    \
  T r;                                                                  \
  for (int i = 0; i < N; ++i) r.v[i] = (expr);                          \
  generic_detail::bind(r);                                              \
  generic_detail::leave(saved);                                         \
  return r

#define VEKVM_GEN_OP2(op) generic_detail::firstNaN(a.v[i] op b.v[i], a.v[i], b.v[i])
#define VEKVM_GEN_FMA(sa, sc) \
  generic_detail::firstNaN(generic_detail::fma1(sa a.v[i], b.v[i], sc c.v[i]), a.v[i], b.v[i], c.v[i])
#define VEKVM_GEN_ARITH(T, N)                                                                    \
  inline T operator+(T a, T b) { VEKVM_GEN_MAP1(T, N, VEKVM_GEN_OP2(+)); }                       \
  inline T operator-(T a, T b) { VEKVM_GEN_MAP1(T, N, VEKVM_GEN_OP2(-)); }                       \
  inline T operator*(T a, T b) { VEKVM_GEN_MAP1(T, N, VEKVM_GEN_OP2(*)); }                       \
  inline T operator/(T a, T b) { VEKVM_GEN_MAP1(T, N, VEKVM_GEN_OP2(/)); }                       \
  inline T fma(T a, T b, T c) { VEKVM_GEN_MAP1(T, N, VEKVM_GEN_FMA(+, +)); }                     \
  inline T fms(T a, T b, T c) { VEKVM_GEN_MAP1(T, N, VEKVM_GEN_FMA(+, -)); }                     \
  inline T fnma(T a, T b, T c) { VEKVM_GEN_MAP1(T, N, VEKVM_GEN_FMA(-, +)); }                    \
  inline T min(T a, T b) { VEKVM_GEN_MAP1(T, N, generic_detail::min1(a.v[i], b.v[i])); }         \
  inline T max(T a, T b) { VEKVM_GEN_MAP1(T, N, generic_detail::max1(a.v[i], b.v[i])); }
#define VEKVM_GEN_ARITH512(T, N)                                                                 \
  VEKVM_GEN_ARITH(T, N)                                                                          \
  inline T fnms(T a, T b, T c) { VEKVM_GEN_MAP1(T, N, VEKVM_GEN_FMA(-, -)); }                    \
  inline T sqrt(T a) { VEKVM_GEN_MAP1(T, N, generic_detail::sqrt1(a.v[i])); }                    \
  template <int R> inline T add_r(T a, T b) { VEKVM_GEN_ROUNDED(T, N, VEKVM_GEN_OP2(+), a, b); } \
  template <int R> inline T sub_r(T a, T b) { VEKVM_GEN_ROUNDED(T, N, VEKVM_GEN_OP2(-), a, b); } \
  template <int R> inline T mul_r(T a, T b) { VEKVM_GEN_ROUNDED(T, N, VEKVM_GEN_OP2(*), a, b); } \
  template <int R> inline T div_r(T a, T b) { VEKVM_GEN_ROUNDED(T, N, VEKVM_GEN_OP2(/), a, b); } \
  template <int R> inline T sqrt_r(T a) {                                                        \
    VEKVM_GEN_ROUNDED(T, N, generic_detail::sqrt1(a.v[i]), a);                                   \
  }                                                                                              \
  template <int R> inline T fma_r(T a, T b, T c) { VEKVM_GEN_ROUNDED(T, N, VEKVM_GEN_FMA(+, +), a, b, c); } \
  template <int R> inline T fms_r(T a, T b, T c) { VEKVM_GEN_ROUNDED(T, N, VEKVM_GEN_FMA(+, -), a, b, c); } \
  template <int R> inline T fnma_r(T a, T b, T c) { VEKVM_GEN_ROUNDED(T, N, VEKVM_GEN_FMA(-, +), a, b, c); }
VEKVM_GEN_ARITH512(f32x16, 16)
VEKVM_GEN_ARITH512(f64x8, 8)
VEKVM_GEN_ARITH(f32x8, 8)
VEKVM_GEN_ARITH(f64x4, 4)
#undef VEKVM_GEN_ARITH512
#undef VEKVM_GEN_ARITH
#undef VEKVM_GEN_FMA

// ---- sign and bitwise operations on floats (exact, no flags) -----------------------------------
#define VEKVM_GEN_FBITS(T, I, N, MSB, ABS)                                                        \
  inline T operator-(T a) { I b = bits(a); for (int i = 0; i < N; ++i) b.v[i] ^= MSB; return from_bits(b); } \
  inline T abs(T a) { I b = bits(a); for (int i = 0; i < N; ++i) b.v[i] &= ABS; return from_bits(b); } \
  inline T operator&(T a, T c) { I x = bits(a), y = bits(c); for (int i = 0; i < N; ++i) x.v[i] &= y.v[i]; return from_bits(x); } \
  inline T operator|(T a, T c) { I x = bits(a), y = bits(c); for (int i = 0; i < N; ++i) x.v[i] |= y.v[i]; return from_bits(x); } \
  inline T operator^(T a, T c) { I x = bits(a), y = bits(c); for (int i = 0; i < N; ++i) x.v[i] ^= y.v[i]; return from_bits(x); } \
  inline T andnot(T a, T c) { I x = bits(a), y = bits(c); for (int i = 0; i < N; ++i) x.v[i] = ~x.v[i] & y.v[i]; return from_bits(x); }
VEKVM_GEN_FBITS(f32x16, i32x16, 16, int32_t(0x80000000u), int32_t(0x7fffffff))
VEKVM_GEN_FBITS(f64x8, i64x8, 8, int64_t(0x8000000000000000ull), int64_t(0x7fffffffffffffffll))
#undef VEKVM_GEN_FBITS
// The sign bit of a (all other bits zero).
inline f32x16 sign_of(f32x16 a) { return a & f32(0x80000000u); }
inline f64x8 sign_of(f64x8 a) { return a & f64(0x8000000000000000ull); }

// ---- compares (predicates of the x86 compare; ordered predicates are false on NaN) -------------
// The relation is taken on the bit patterns (the compiler's vectorised compares do not keep the
// quiet predicates quiet); the flags are then raised as the processor raises them: invalid for a
// signalling NaN, and for any NaN under a signalling predicate; denormal for a subnormal operand
// unless denormals-are-zero makes it a zero.
namespace generic_detail {
// Predicate P (bits 0-3) as the set of relations it accepts: 1 less, 2 equal, 4 greater,
// 8 unordered.
constexpr int kPredicateRelations[16] = {2, 1, 3, 8, 13, 14, 12, 7, 10, 9, 11, 0, 5, 6, 4, 15};
// Whether predicate P signals on a quiet NaN.
constexpr bool signalling(int p) {
  constexpr bool base[16] = {false, true, true, false, false, true, true, false,
                             false, true, true, false, false, true, true, false};
  return base[p & 15] != ((p & 16) != 0);
}
template <class F>
inline int64_t orderKey(F x, bool daz) {
  using T = Fmt<F>;
  const typename T::U u = ubits(x);
  typename T::U mag = u & T::kAbs;
  if (daz && mag < (typename T::U(1) << T::kMant)) mag = 0;
  return (u & T::kSign) ? -int64_t(mag) : int64_t(mag);
}
template <int P, class F, int N>
inline unsigned cmpN(const F* a, const F* b) {
  using T = Fmt<F>;
  using U = typename T::U;
  bool nan = false, snan = false, den = false;
  for (int i = 0; i < N; ++i) {
    const U ma = ubits(a[i]) & T::kAbs, mb = ubits(b[i]) & T::kAbs;
    const bool laneNaN = ma > T::kExp || mb > T::kExp;
    nan |= laneNaN;
    snan |= (ma > T::kExp && !(ma & T::kQuiet)) || (mb > T::kExp && !(mb & T::kQuiet));
    // A NaN beside a subnormal takes precedence: that lane raises no denormal flag.
    den |= !laneNaN && ((ma != 0 && ma < (U(1) << T::kMant)) || (mb != 0 && mb < (U(1) << T::kMant)));
  }
  const bool daz = den && (read_mxcsr() & kMxcsrDaz) != 0;
  unsigned m = 0;
  for (int i = 0; i < N; ++i) {
    int rel;
    if ((ubits(a[i]) & T::kAbs) > T::kExp || (ubits(b[i]) & T::kAbs) > T::kExp) {
      rel = 8;
    } else {
      const int64_t ka = orderKey(a[i], daz), kb = orderKey(b[i], daz);
      rel = ka < kb ? 1 : ka == kb ? 2 : 4;
    }
    m |= unsigned((kPredicateRelations[P & 15] & rel) != 0) << i;
  }
  if (snan || (signalling(P) && nan)) raiseInvalid();
  if (den && !daz) raiseDenormal();
  return m;
}
}  // namespace generic_detail

template <int P> inline mask16 cmp(f32x16 a, f32x16 b) {
  return mask16(generic_detail::cmpN<P, float, 16>(a.v, b.v));
}
template <int P> inline mask8 cmp(f64x8 a, f64x8 b) {
  return mask8(generic_detail::cmpN<P, double, 8>(a.v, b.v));
}
#define VEKVM_GEN_CMPS(T, M)                                                             \
  inline M cmp_eq(T a, T b) { return cmp<_CMP_EQ_OQ>(a, b); }                           \
  inline M cmp_neq(T a, T b) { return cmp<_CMP_NEQ_UQ>(a, b); }                         \
  inline M cmp_lt(T a, T b) { return cmp<_CMP_LT_OQ>(a, b); }                           \
  inline M cmp_le(T a, T b) { return cmp<_CMP_LE_OQ>(a, b); }                           \
  inline M cmp_gt(T a, T b) { return cmp<_CMP_GT_OQ>(a, b); }                           \
  inline M cmp_ge(T a, T b) { return cmp<_CMP_GE_OQ>(a, b); }                           \
  inline M cmp_nlt(T a, T b) { return cmp<_CMP_NLT_UQ>(a, b); }                         \
  inline M cmp_nle(T a, T b) { return cmp<_CMP_NLE_UQ>(a, b); }                         \
  inline M cmp_unord(T a, T b) { return cmp<_CMP_UNORD_Q>(a, b); }                      \
  inline M cmp_ord(T a, T b) { return cmp<_CMP_ORD_Q>(a, b); }                          \
  inline M is_nan(T a) { return cmp<_CMP_UNORD_Q>(a, a); }
VEKVM_GEN_CMPS(f32x16, mask16)
VEKVM_GEN_CMPS(f64x8, mask8)
#undef VEKVM_GEN_CMPS

// Classification without arithmetic (no flags, independent of DAZ).
inline mask16 is_inf_or_nan(f32x16 a) {
  unsigned m = 0;
  for (int i = 0; i < 16; ++i) m |= unsigned((std::bit_cast<uint32_t>(a.v[i]) & 0x7f800000u) == 0x7f800000u) << i;
  return mask16(m);
}
inline mask8 is_inf_or_nan(f64x8 a) {
  unsigned m = 0;
  for (int i = 0; i < 8; ++i)
    m |= unsigned((std::bit_cast<uint64_t>(a.v[i]) & 0x7ff0000000000000ull) == 0x7ff0000000000000ull) << i;
  return mask8(m);
}

// ---- selection -----------------------------------------------------------------------------------
// m ? a : b, lane by lane (bit copies, no arithmetic).
#define VEKVM_GEN_SELECT(T, M, N)                                               \
  inline T select(M m, T a, T b) {                                              \
    for (int i = 0; i < N; ++i)                                                 \
      if ((m >> i) & 1) std::memcpy(&b.v[i], &a.v[i], sizeof b.v[i]);          \
    return b;                                                                   \
  }
VEKVM_GEN_SELECT(f32x16, mask16, 16)
VEKVM_GEN_SELECT(f64x8, mask8, 8)
VEKVM_GEN_SELECT(i32x16, mask16, 16)
VEKVM_GEN_SELECT(i64x8, mask8, 8)
#undef VEKVM_GEN_SELECT

// ---- exponent and mantissa operations --------------------------------------------------------------
// getexp: floor(log2|x|) as a float; -Inf for +-0, +Inf for +-Inf, NaN for NaN.
inline f32x16 getexp(f32x16 a) { VEKVM_GEN_MAP1(f32x16, 16, generic_detail::getexp1(a.v[i])); }
inline f64x8 getexp(f64x8 a) { VEKVM_GEN_MAP1(f64x8, 8, generic_detail::getexp1(a.v[i])); }

// getmant<Interval, Sign>: the significand normalised into an interval, with a sign control.
// Zeros and infinities give 1 (signed per the control); under kSignNan every negative number,
// -0, -Inf and (under DAZ) negative subnormals included, gives the default NaN.
enum MantInterval : int { kMant1To2 = 0, kMantHalfTo2 = 1, kMantHalfTo1 = 2, kMant3q4To3h2 = 3 };
enum MantSign : int { kSignSrc = 0, kSignZero = 1, kSignNan = 2 };
template <int I, int S>
inline f32x16 getmant(f32x16 a) {
  f32x16 r;
  bool neg = false;
  for (int i = 0; i < 16; ++i) r.v[i] = generic_detail::getmant1<float, I, S>(a.v[i], neg);
  if (neg) generic_detail::raiseInvalid();
  return r;
}
template <int I, int S>
inline f64x8 getmant(f64x8 a) {
  f64x8 r;
  bool neg = false;
  for (int i = 0; i < 8; ++i) r.v[i] = generic_detail::getmant1<double, I, S>(a.v[i], neg);
  if (neg) generic_detail::raiseInvalid();
  return r;
}

// scale: a * 2^floor(e), one rounding in the caller's mode. A NaN in either operand always gives a
// NaN (a's, else e's, quieted); 0 * 2^+Inf and Inf * 2^-Inf give the default NaN.
inline f32x16 scale(f32x16 a, f32x16 e) {
  const bool daz = (read_mxcsr() & kMxcsrDaz) != 0;
  VEKVM_GEN_MAP1(f32x16, 16, generic_detail::scale1(a.v[i], e.v[i], daz));
}
inline f64x8 scale(f64x8 a, f64x8 e) {
  const bool daz = (read_mxcsr() & kMxcsrDaz) != 0;
  VEKVM_GEN_MAP1(f64x8, 8, generic_detail::scale1(a.v[i], e.v[i], daz));
}

// roundscale<Imm>: round to 2^-M multiples (M = Imm >> 4); Imm & 3 the direction, bit 2 the
// caller's mode instead, bit 3 suppresses inexact.
inline constexpr int kRsNearest = 0x00, kRsDown = 0x01, kRsUp = 0x02, kRsZero = 0x03,
                     kRsCurrent = 0x04, kRsNoInexact = 0x08;
namespace generic_detail {
template <int Imm, class V, int N>
inline V roundscaleN(V a) {
  const uint32_t csr = read_mxcsr();
  const bool daz = (csr & kMxcsrDaz) != 0;
  const int d = (Imm & kRsCurrent) ? int((csr >> 13) & 3) : (Imm & 3);
  bool inexact = false, invalid = false;
  V r;
  for (int i = 0; i < N; ++i) r.v[i] = roundscale1(a.v[i], (Imm >> 4) & 15, d, daz, inexact, invalid);
  if (invalid) raiseInvalid();
  if (inexact && !(Imm & kRsNoInexact)) raiseInexact();
  return r;
}
}  // namespace generic_detail
template <int Imm> inline f32x16 roundscale(f32x16 a) { return generic_detail::roundscaleN<Imm, f32x16, 16>(a); }
template <int Imm> inline f64x8 roundscale(f64x8 a) { return generic_detail::roundscaleN<Imm, f64x8, 8>(a); }

// ---- conversions -----------------------------------------------------------------------------------
inline f64x8 cvt_lo_f64(f32x16 a) { VEKVM_GEN_MAP1(f64x8, 8, double(a.v[i])); }
inline f64x8 cvt_hi_f64(f32x16 a) { VEKVM_GEN_MAP1(f64x8, 8, double(a.v[i + 8])); }
inline f64x8 cvt_f64(f32x8 a) { VEKVM_GEN_MAP1(f64x8, 8, double(a.v[i])); }
inline f32x8 cvt_f32(f64x8 a) { VEKVM_GEN_MAP1(f32x8, 8, float(a.v[i])); }
template <int R> inline f32x8 cvt_f32_r(f64x8 a) { VEKVM_GEN_ROUNDED(f32x8, 8, float(a.v[i]), a); }
inline f32x16 combine(f32x8 lo, f32x8 hi) {
  f32x16 r;
  std::memcpy(r.v, lo.v, sizeof lo.v);
  std::memcpy(r.v + 8, hi.v, sizeof hi.v);
  return r;
}
inline f32x8 lo_half(f32x16 a) { f32x8 r; std::memcpy(r.v, a.v, sizeof r.v); return r; }
inline f32x8 hi_half(f32x16 a) { f32x8 r; std::memcpy(r.v, a.v + 8, sizeof r.v); return r; }
inline f64x4 lo_half(f64x8 a) { f64x4 r; std::memcpy(r.v, a.v, sizeof r.v); return r; }
inline f64x4 hi_half(f64x8 a) { f64x4 r; std::memcpy(r.v, a.v + 4, sizeof r.v); return r; }
inline f64x8 combine(f64x4 lo, f64x4 hi) {
  f64x8 r;
  std::memcpy(r.v, lo.v, sizeof lo.v);
  std::memcpy(r.v + 4, hi.v, sizeof hi.v);
  return r;
}
// float <-> int32 (cvt: caller's rounding; cvtt: truncation); out of range gives the integer
// indefinite (0x80000000...) with the invalid flag, as the processor's conversions do.
inline i32x16 cvt_i32(f32x16 a) { VEKVM_GEN_MAP1(i32x16, 16, _mm_cvtss_si32(_mm_set_ss(a.v[i]))); }
inline i32x16 cvtt_i32(f32x16 a) { VEKVM_GEN_MAP1(i32x16, 16, _mm_cvttss_si32(_mm_set_ss(a.v[i]))); }
inline f32x16 cvt_f32(i32x16 a) { VEKVM_GEN_MAP1(f32x16, 16, float(a.v[i])); }
inline i32x8 cvt_i32(f64x8 a) { VEKVM_GEN_MAP1(i32x8, 8, _mm_cvtsd_si32(_mm_set_sd(a.v[i]))); }
inline i32x8 cvtt_i32(f64x8 a) { VEKVM_GEN_MAP1(i32x8, 8, _mm_cvttsd_si32(_mm_set_sd(a.v[i]))); }
inline f64x8 cvt_f64(i32x8 a) { VEKVM_GEN_MAP1(f64x8, 8, double(a.v[i])); }
inline i64x8 cvt_i64(f64x8 a) { VEKVM_GEN_MAP1(i64x8, 8, _mm_cvtsd_si64(_mm_set_sd(a.v[i]))); }
inline i64x8 cvtt_i64(f64x8 a) { VEKVM_GEN_MAP1(i64x8, 8, _mm_cvttsd_si64(_mm_set_sd(a.v[i]))); }
inline f64x8 cvt_f64(i64x8 a) { VEKVM_GEN_MAP1(f64x8, 8, double(a.v[i])); }

// ---- approximations --------------------------------------------------------------------------------
// 28-bit reciprocal: the quotient rounded once, to nearest (no flags, the caller's rounding mode
// does not apply): rcp28(1) = 1, +-0 -> +-Inf, +-Inf -> +-0, NaN quiet.
inline f32x16 rcp28(f32x16 a) { return div_r<kNearest>(splat(1.0f), a); }
inline f64x8 rcp28(f64x8 a) { return div_r<kNearest>(splat(1.0), a); }
// 28-bit reciprocal square root: +-0 -> +-Inf, +Inf -> +0, negative (and -Inf) -> the default
// NaN, NaN quiet. Single precision in double, rounded once; double with one rounded square root
// and one rounded quotient, about 2^-52 relative.
inline f64x8 rsqrt28(f64x8 a) { return div_r<kNearest>(splat(1.0), sqrt_r<kNearest>(a)); }
inline f32x16 rsqrt28(f32x16 a) {
  constexpr int R = kNearest;
  const uint32_t saved = generic_detail::enter(R);
  generic_detail::bind(a);
  f32x16 r;
  for (int i = 0; i < 16; ++i) r.v[i] = float(1.0 / generic_detail::sqrt1(double(a.v[i])));
  generic_detail::bind(r);
  generic_detail::leave(saved);
  return r;
}
// 14-bit reciprocal and reciprocal square root: here the 28-bit forms (relative error far
// below 2^-14; the last bits differ from the processor's tables).
inline f32x16 rcp14(f32x16 a) { return rcp28(a); }
inline f64x8 rcp14(f64x8 a) { return rcp28(a); }
inline f32x16 rsqrt14(f32x16 a) { return rsqrt28(a); }
inline f64x8 rsqrt14(f64x8 a) { return rsqrt28(a); }

// Base-2 exponential of single-precision x: relative error below 2^-23; subnormal arguments
// count as zero; results below the smallest normal float are +0; +Inf -> +Inf, -Inf -> +0,
// NaN quiet. No flags are raised. The steps are those of the AVX-512 backend, lane by lane.
namespace generic_detail {
inline float exp2_23_1(float a) {
  const uint32_t u = std::bit_cast<uint32_t>(a);
  const uint32_t m = u & 0x7fffffffu;
  if (m > 0x7f800000u) return std::bit_cast<float>(u | 0x00400000u);  // NaN, quieted
  const double x = m < 0x00800000u ? 0.0 : double(a);                 // subnormals count as 0
  if (x < -126.0) return 0.0f;                                         // below the normal range
  // Clamp so that the reduction stays finite: below -150 the result is 0 either way (handled
  // above), above 129 it is +Inf either way.
  const double xc = x > 129.0 ? 129.0 : x;
  const double n = (xc + 0x1.8p52) - 0x1.8p52;  // nearest integer (|xc| <= 150, exact steps)
  const double r = xc - n;                      // exact, in [-1/2, 1/2]
  double p = std::bit_cast<double>(0x3e3e4cf5158b8ecaull);       // 7.054911620801123e-09: ln2^10/10!
  p = fma1(p, r, std::bit_cast<double>(0x3e7b5253d395e7c4ull));  // 1.01780860092397e-07: ln2^9/9!
  p = fma1(p, r, std::bit_cast<double>(0x3eb62c0223a5c824ull));  // 1.321548679014431e-06: ln2^8/8!
  p = fma1(p, r, std::bit_cast<double>(0x3eeffcbfc588b0c7ull));  // 1.5252733804059841e-05: ln2^7/7!
  p = fma1(p, r, std::bit_cast<double>(0x3f2430912f86c787ull));  // 0.0001540353039338161: ln2^6/6!
  p = fma1(p, r, std::bit_cast<double>(0x3f55d87fe78a6731ull));  // 0.0013333558146428443: ln2^5/5!
  p = fma1(p, r, std::bit_cast<double>(0x3f83b2ab6fba4e77ull));  // 0.009618129107628477: ln2^4/4!
  p = fma1(p, r, std::bit_cast<double>(0x3fac6b08d704a0c0ull));  // 0.05550410866482158: ln2^3/3!
  p = fma1(p, r, std::bit_cast<double>(0x3fcebfbdff82c58full));  // 0.24022650695910072: ln2^2/2!
  p = fma1(p, r, std::bit_cast<double>(0x3fe62e42fefa39efull));  // 0.6931471805599453: ln2
  p = fma1(p, r, 1.0);
  return float(p * pow2d(int(n)));  // exact scaling, one rounding to float
}
}  // namespace generic_detail
inline f32x16 exp2_23(f32x16 a) {
  constexpr int R = kNearest;
  VEKVM_GEN_ROUNDED(f32x16, 16, generic_detail::exp2_23_1(a.v[i]), a);
}

// ---- integer lane operations -----------------------------------------------------------------------
// Wrapping arithmetic as the processor's (computed on unsigned lanes); shifts by the lane width
// or more give 0 (logical) or the sign (arithmetic).
#define VEKVM_GEN_IOPS(T, N, S, U, W, M)                                                          \
  inline T operator+(T a, T b) { VEKVM_GEN_MAP1(T, N, S(U(a.v[i]) + U(b.v[i]))); }                \
  inline T operator-(T a, T b) { VEKVM_GEN_MAP1(T, N, S(U(a.v[i]) - U(b.v[i]))); }                \
  inline T operator&(T a, T b) { VEKVM_GEN_MAP1(T, N, a.v[i] & b.v[i]); }                         \
  inline T operator|(T a, T b) { VEKVM_GEN_MAP1(T, N, a.v[i] | b.v[i]); }                         \
  inline T operator^(T a, T b) { VEKVM_GEN_MAP1(T, N, a.v[i] ^ b.v[i]); }                         \
  inline T andnot(T a, T b) { VEKVM_GEN_MAP1(T, N, ~a.v[i] & b.v[i]); }                           \
  template <int K> inline T sll(T a) { VEKVM_GEN_MAP1(T, N, unsigned(K) >= W ? S(0) : S(U(a.v[i]) << (K & (W - 1)))); } \
  template <int K> inline T srl(T a) { VEKVM_GEN_MAP1(T, N, unsigned(K) >= W ? S(0) : S(U(a.v[i]) >> (K & (W - 1)))); } \
  template <int K> inline T sra(T a) { VEKVM_GEN_MAP1(T, N, S(a.v[i] >> (unsigned(K) >= W ? W - 1 : K))); } \
  inline T sllv(T a, T n) { VEKVM_GEN_MAP1(T, N, U(n.v[i]) >= W ? S(0) : S(U(a.v[i]) << U(n.v[i]))); } \
  inline T srlv(T a, T n) { VEKVM_GEN_MAP1(T, N, U(n.v[i]) >= W ? S(0) : S(U(a.v[i]) >> U(n.v[i]))); } \
  inline T srav(T a, T n) { VEKVM_GEN_MAP1(T, N, S(a.v[i] >> (U(n.v[i]) >= W ? W - 1 : U(n.v[i])))); } \
  inline T min(T a, T b) { VEKVM_GEN_MAP1(T, N, a.v[i] < b.v[i] ? a.v[i] : b.v[i]); }            \
  inline T max(T a, T b) { VEKVM_GEN_MAP1(T, N, a.v[i] > b.v[i] ? a.v[i] : b.v[i]); }            \
  inline T umin(T a, T b) { VEKVM_GEN_MAP1(T, N, U(a.v[i]) < U(b.v[i]) ? a.v[i] : b.v[i]); }      \
  inline T umax(T a, T b) { VEKVM_GEN_MAP1(T, N, U(a.v[i]) > U(b.v[i]) ? a.v[i] : b.v[i]); }      \
  inline T mullo(T a, T b) { VEKVM_GEN_MAP1(T, N, S(U(a.v[i]) * U(b.v[i]))); }                   \
  inline M cmp_eq(T a, T b) { unsigned m = 0; for (int i = 0; i < N; ++i) m |= unsigned(a.v[i] == b.v[i]) << i; return M(m); } \
  inline M cmp_gt(T a, T b) { unsigned m = 0; for (int i = 0; i < N; ++i) m |= unsigned(a.v[i] > b.v[i]) << i; return M(m); } \
  inline M cmp_lt(T a, T b) { unsigned m = 0; for (int i = 0; i < N; ++i) m |= unsigned(a.v[i] < b.v[i]) << i; return M(m); } \
  inline M cmp_ugt(T a, T b) { unsigned m = 0; for (int i = 0; i < N; ++i) m |= unsigned(U(a.v[i]) > U(b.v[i])) << i; return M(m); } \
  inline M cmp_uge(T a, T b) { unsigned m = 0; for (int i = 0; i < N; ++i) m |= unsigned(U(a.v[i]) >= U(b.v[i])) << i; return M(m); } \
  inline M cmp_ult(T a, T b) { unsigned m = 0; for (int i = 0; i < N; ++i) m |= unsigned(U(a.v[i]) < U(b.v[i])) << i; return M(m); }
VEKVM_GEN_IOPS(i32x16, 16, int32_t, uint32_t, 32u, mask16)
VEKVM_GEN_IOPS(i64x8, 8, int64_t, uint64_t, 64u, mask8)
#undef VEKVM_GEN_IOPS

// ---- permutes and register tables ------------------------------------------------------------------
// table[idx & 15] (16 floats) / table[idx & 7] (8 doubles): a table held in one register.
inline f32x16 permute(f32x16 table, i32x16 idx) { VEKVM_GEN_MAP1(f32x16, 16, table.v[idx.v[i] & 15]); }
inline f64x8 permute(f64x8 table, i64x8 idx) { VEKVM_GEN_MAP1(f64x8, 8, table.v[idx.v[i] & 7]); }
// (lo, hi)[idx & 31] (32 floats) / (lo, hi)[idx & 15] (16 doubles): a table in two registers.
inline f32x16 permute2(f32x16 lo, i32x16 idx, f32x16 hi) {
  VEKVM_GEN_MAP1(f32x16, 16, (idx.v[i] & 16) ? hi.v[idx.v[i] & 15] : lo.v[idx.v[i] & 15]);
}
inline f64x8 permute2(f64x8 lo, i64x8 idx, f64x8 hi) {
  VEKVM_GEN_MAP1(f64x8, 8, (idx.v[i] & 8) ? hi.v[idx.v[i] & 7] : lo.v[idx.v[i] & 7]);
}
inline i32x16 permute(i32x16 table, i32x16 idx) { VEKVM_GEN_MAP1(i32x16, 16, table.v[idx.v[i] & 15]); }
// Lane shuffles within 128-bit lanes (complex pairs): imm as for shufps / shufpd.
template <int Imm> inline f32x16 shuffle(f32x16 a, f32x16 b) {
  f32x16 r;
  for (int l = 0; l < 16; l += 4) {
    r.v[l + 0] = a.v[l + (Imm & 3)];
    r.v[l + 1] = a.v[l + ((Imm >> 2) & 3)];
    r.v[l + 2] = b.v[l + ((Imm >> 4) & 3)];
    r.v[l + 3] = b.v[l + ((Imm >> 6) & 3)];
  }
  return r;
}
template <int Imm> inline f64x8 shuffle(f64x8 a, f64x8 b) {
  f64x8 r;
  for (int l = 0; l < 8; l += 2) {
    r.v[l + 0] = a.v[l + ((Imm >> l) & 1)];
    r.v[l + 1] = b.v[l + ((Imm >> (l + 1)) & 1)];
  }
  return r;
}
// Swap the two floats of every pair / the two doubles of every pair.
inline f32x16 swap_pairs(f32x16 a) { VEKVM_GEN_MAP1(f32x16, 16, a.v[i ^ 1]); }
inline f64x8 swap_pairs(f64x8 a) { VEKVM_GEN_MAP1(f64x8, 8, a.v[i ^ 1]); }
// Even lanes (real parts) and odd lanes (imaginary parts) duplicated.
inline f32x16 dup_even(f32x16 a) { VEKVM_GEN_MAP1(f32x16, 16, a.v[i & ~1]); }
inline f32x16 dup_odd(f32x16 a) { VEKVM_GEN_MAP1(f32x16, 16, a.v[i | 1]); }
inline f64x8 dup_even(f64x8 a) { VEKVM_GEN_MAP1(f64x8, 8, a.v[i & ~1]); }
inline f64x8 dup_odd(f64x8 a) { VEKVM_GEN_MAP1(f64x8, 8, a.v[i | 1]); }

// ---- gathers -------------------------------------------------------------------------------------
inline f32x16 gather(const float* base, i32x16 idx) { VEKVM_GEN_MAP1(f32x16, 16, base[idx.v[i]]); }
inline f64x8 gather(const double* base, i32x8 idx) { VEKVM_GEN_MAP1(f64x8, 8, base[idx.v[i]]); }
inline f64x8 gather(const double* base, i64x8 idx) { VEKVM_GEN_MAP1(f64x8, 8, base[idx.v[i]]); }
inline i32x16 gather(const int32_t* base, i32x16 idx) { VEKVM_GEN_MAP1(i32x16, 16, base[idx.v[i]]); }
inline i64x8 gather(const int64_t* base, i64x8 idx) { VEKVM_GEN_MAP1(i64x8, 8, base[idx.v[i]]); }

// ---- masks ---------------------------------------------------------------------------------------
inline int popcount(uint32_t m) { return __builtin_popcount(m); }
// The bits of x selected by mask, packed towards bit 0 (what BMI2 pext does).
inline uint32_t extract_bits(uint32_t x, uint32_t mask) {
  uint32_t r = 0;
  for (uint32_t bit = 1; mask; mask &= mask - 1, bit <<= 1)
    if (x & mask & -mask) r |= bit;
  return r;
}
inline int lowest_lane(uint64_t m) { return __builtin_ctzll(m); }

// ---- barriers on vectors ---------------------------------------------------------------------------
#define VEKVM_GEN_BARRIER(T)                                       \
  inline T opaque(T a) { asm volatile("" : "+m"(a)); return a; }
VEKVM_GEN_BARRIER(f32x16)
VEKVM_GEN_BARRIER(f64x8)
VEKVM_GEN_BARRIER(i32x16)
VEKVM_GEN_BARRIER(i64x8)
#undef VEKVM_GEN_BARRIER
inline void force_eval(f32x16 a) { asm volatile("" : : "m"(a)); }
inline void force_eval(f64x8 a) { asm volatile("" : : "m"(a)); }

// ---- lane access for scalar finishing (exact) --------------------------------------------------------
inline float lane(f32x16 a, int i) { return a.v[i]; }
inline double lane(f64x8 a, int i) { return a.v[i]; }

// Vector traits used by the kernel frame.
template <class T> struct VecOf;
template <> struct VecOf<float> { using type = f32x16; using mask = mask16; static constexpr int lanes = 16; };
template <> struct VecOf<double> { using type = f64x8; using mask = mask8; static constexpr int lanes = 8; };

#undef VEKVM_GEN_MAP1
#undef VEKVM_GEN_OP2
#undef VEKVM_GEN_ROUNDED

// ---- scalar addition in a fixed rounding, no flags --------------------------------------------
template <int R> inline float add_r(float a, float b) {
  const uint32_t saved = generic_detail::enter(R);
  generic_detail::bind(a, b);
  float r = generic_detail::firstNaN(a + b, a, b);
  generic_detail::bind(r);
  generic_detail::leave(saved);
  return r;
}
template <int R> inline double add_r(double a, double b) {
  const uint32_t saved = generic_detail::enter(R);
  generic_detail::bind(a, b);
  double r = generic_detail::firstNaN(a + b, a, b);
  generic_detail::bind(r);
  generic_detail::leave(saved);
  return r;
}

// ---- scalar fused multiply-add in a fixed rounding, no flags ----------------------------------
template <int R> inline double fma_r(double a, double b, double c) {
  const uint32_t saved = generic_detail::enter(R);
  generic_detail::bind(a, b, c);
  double r = generic_detail::firstNaN(generic_detail::fma1(a, b, c), a, b, c);
  generic_detail::bind(r);
  generic_detail::leave(saved);
  return r;
}

}  // namespace VEKVM_GENERIC_NS
