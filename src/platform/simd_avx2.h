// AVX2 backend of the platform layer (AVX2, FMA, BMI2): the operations of the AVX-512 backend,
// with the same results and flags, for processors without AVX-512. Every 512-bit vector is a
// pair of 256-bit halves (lanes 0-7 / 0-3 in `lo`), held in registers; masks are plain integers,
// one bit per lane, lane 0 in bit 0, as in the other backends.
//
// Conventions (as in the AVX-512 backend): arithmetic without a suffix rounds in the caller's
// mode (MXCSR) and raises its flags; `*_r<R>` operations use their own rounding R with all
// exceptions suppressed. min/max keep the x86 rule: the second operand is returned when either
// operand is a NaN (and for +-0 pairs).
//
// How the operations AVX2 lacks are reproduced:
// - NaN operands: the result is the first NaN operand, quieted, whatever the compiler would
//   prefer: additions, multiplications and the fused forms are written as instructions with a
//   fixed operand order (the fused forms take their NaN in the order of the written product and
//   sum: a, then b, then c).
// - Fixed rounding: a window on MXCSR (the rounding field switched, every exception masked, the
//   caller's register written back, which discards the window's flags just as
//   suppress-all-exceptions does). Inside a library call the window is skipped when the caller's
//   rounding already is the window's and the flags it would discard can no longer be seen: the
//   call entry records the caller's rounding, and that inexact is raised already (or that the
//   call restores the caller's register exactly); the exit step clears every other flag.
// - Exponent and mantissa operations, scaling and rounding to 2^-M multiples run on the bit
//   patterns for the common operands; a vector holding an operand the short form does not cover
//   (zeros, subnormals, infinities, NaN, far exponents) is handed whole to the lane-by-lane
//   reference forms, which raise the processor's flags.
// - 64-bit integer conversions: exact integer-valued steps below 2^51, the reference form
//   above; int64 -> double in two exact halves and one rounded sum.
// - The 14- and 28-bit approximations are those of the generic backend: the correctly rounded
//   reciprocal and the (nearly correctly rounded) reciprocal square root.
#pragma once
#include <immintrin.h>

#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/fpenv.h"

// The lane-by-lane reference forms, for the rare operands above.
#define VEKVM_GENERIC_NS vekvm_avx2_ref
#include "platform/simd_generic.h"
#undef VEKVM_GENERIC_NS

// Every operation is inlined: a 512-bit vector passed to or returned from a function goes
// through memory.
#define VEKVM_AVX2_INLINE inline __attribute__((always_inline))

namespace vekvm {

// ---- types -------------------------------------------------------------------------------------
struct f32x16 { __m256 lo, hi; };
struct f64x8 { __m256d lo, hi; };
struct i32x16 { __m256i lo, hi; };
struct i64x8 { __m256i lo, hi; };
struct f32x8 { __m256 v; };
struct f64x4 { __m256d v; };
struct i32x8 { __m256i v; };
struct f32x4 { __m128 v; };
struct f64x2 { __m128d v; };
using mask16 = uint16_t;
using mask8 = uint8_t;

// Rounding controls of the `*_r` operations (exceptions suppressed); the processor's rounding
// immediates: bits 0-1 the direction, bit 3 suppress-all-exceptions.
enum Rnd : int { kNearest = 0x08, kDown = 0x09, kUp = 0x0a, kZero = 0x0b };

namespace avx2_detail {

// ---- the rounding state of the current library call ------------------------------------------
// `state` is zero outside library calls. Inside one it holds kInCall, the caller's rounding field
// (bits 13-14) and kFree once the flags raised inside the call can no longer be seen: inexact is
// raised already, or the call writes the caller's register back at its exit (the exit step
// clears every other flag). `csr` holds the register of each window (by the rounding's bits
// 0-1) and, last, the caller's register with every exception masked and inexact raised.
//
// Reading MXCSR waits for every floating-point operation in flight; writing it does not. Once
// free, a window therefore only writes: the window's register, then the caller's.
inline constexpr uint32_t kInCall = 0x80000000u, kFree = 0x1u;
struct CallState {
  uint32_t state;
  uint32_t csr[5];
};
extern __thread CallState gCall __attribute__((tls_model("initial-exec")));

template <int R> inline constexpr uint32_t rc = uint32_t(R & 3) << 13;

// Pins a value at this point of the program: it is computed before, and read after, the
// neighbouring MXCSR accesses (which are volatile and stay in order).
VEKVM_AVX2_INLINE void pinOne(__m256& x) { asm volatile("" : "+x"(x)); }
VEKVM_AVX2_INLINE void pinOne(__m256d& x) { asm volatile("" : "+x"(x)); }
VEKVM_AVX2_INLINE void pinOne(__m256i& x) { asm volatile("" : "+x"(x)); }
VEKVM_AVX2_INLINE void pinOne(float& x) { asm volatile("" : "+x"(x)); }
VEKVM_AVX2_INLINE void pinOne(double& x) { asm volatile("" : "+x"(x)); }
VEKVM_AVX2_INLINE void pinOne(f32x16& x) { pinOne(x.lo), pinOne(x.hi); }
VEKVM_AVX2_INLINE void pinOne(f64x8& x) { pinOne(x.lo), pinOne(x.hi); }
VEKVM_AVX2_INLINE void pinOne(f32x8& x) { pinOne(x.v); }
VEKVM_AVX2_INLINE void pinOne(f64x4& x) { pinOne(x.v); }
template <class... T> VEKVM_AVX2_INLINE void pin(T&... x) { (pinOne(x), ...); }

VEKVM_AVX2_INLINE void loadCsr(const uint32_t& v) { asm volatile("ldmxcsr %0" : : "m"(v) : "memory"); }
// The switch into a window starts a 32-byte block of code: where the window's two LDMXCSR and its
// operations straddle such a boundary, this processor kind (AMD Zen 3) was seen to run the window
// up to three times slower, depending only on where the linker placed the kernel.
VEKVM_AVX2_INLINE void loadCsrAligned(const uint32_t& v) {
  asm volatile(".p2align 5\n\tldmxcsr %0" : : "m"(v) : "memory");
}

// fn(v...) in rounding R with exceptions suppressed.
template <int R, class Fn, class... V> VEKVM_AVX2_INLINE auto rounded(Fn fn, V... v) {
  const uint32_t st = gCall.state;
  if (st == (kInCall | kFree | rc<R>)) return fn(v...);  // the caller's rounding is R's
  pin(v...);  // the operands are computed in the caller's mode, before the switch
  if (st & kFree) {
    loadCsrAligned(gCall.csr[R & 3]);
    pin(v...);
    auto r = fn(v...);
    pin(r);
    loadCsr(gCall.csr[4]);
    return r;
  }
  const uint32_t saved = read_mxcsr();
  write_mxcsr((saved & ~kMxcsrRounding) | kMxcsrMasks | rc<R>);
  pin(v...);
  auto r = fn(v...);
  pin(r);
  write_mxcsr(saved);
  if ((st & kInCall) && (saved & kMxcsrInexact)) gCall.state = st | kFree;  // seen raised
  return r;
}

// fn(v...) in rounding R with exceptions suppressed, as `rounded` for one operation, for a group
// of operations in one window: fn takes the vectors by reference, reads its operands from the
// first kIn and writes its results into the others (one switch of the register instead of one
// per operation). Only the operands are held across the switch, only the results across the
// return.
template <int kFrom, int kTo, class... V> VEKVM_AVX2_INLINE void pinSome(V&... v) {
  int i = 0;
  ((i >= kFrom && i < kTo ? pinOne(v) : void(), ++i), ...);
}
template <int R, int kIn, class Fn, class... V> VEKVM_AVX2_INLINE void roundedGroup(Fn fn, V&... v) {
  constexpr int kAll = int(sizeof...(V));
  const uint32_t st = gCall.state;
  if (st == (kInCall | kFree | rc<R>)) return fn(v...);
  pinSome<0, kIn>(v...);
  if (st & kFree) {
    loadCsrAligned(gCall.csr[R & 3]);
    pinSome<0, kIn>(v...);
    fn(v...);
    pinSome<kIn, kAll>(v...);
    loadCsr(gCall.csr[4]);
    return;
  }
  const uint32_t saved = read_mxcsr();
  write_mxcsr((saved & ~kMxcsrRounding) | kMxcsrMasks | rc<R>);
  pinSome<0, kIn>(v...);
  fn(v...);
  pinSome<kIn, kAll>(v...);
  write_mxcsr(saved);
  if ((st & kInCall) && (saved & kMxcsrInexact)) gCall.state = st | kFree;
}

// ---- mask expansion ----------------------------------------------------------------------------
// Lane i of the result has bit i of m (bits 8.. for the upper half) in its sign bit.
VEKVM_AVX2_INLINE __m256i signs32(uint32_t m, int first) {
  const __m256i b = _mm256_set1_epi32(int(m));
  const __m256i sh = first == 0 ? _mm256_setr_epi32(31, 30, 29, 28, 27, 26, 25, 24)
                                : _mm256_setr_epi32(23, 22, 21, 20, 19, 18, 17, 16);
  return _mm256_sllv_epi32(b, sh);
}
VEKVM_AVX2_INLINE __m256i signs64(uint32_t m, int first) {
  const __m256i b = _mm256_set1_epi64x(int64_t(m));
  const __m256i sh = first == 0 ? _mm256_setr_epi64x(63, 62, 61, 60) : _mm256_setr_epi64x(59, 58, 57, 56);
  return _mm256_sllv_epi64(b, sh);
}
// Full lane masks (all ones) from the sign bits.
VEKVM_AVX2_INLINE __m256i full32(__m256i s) { return _mm256_srai_epi32(s, 31); }
VEKVM_AVX2_INLINE __m256i full64(__m256i s) { return _mm256_cmpgt_epi64(_mm256_setzero_si256(), s); }

VEKVM_AVX2_INLINE uint32_t movemask(__m256 a) { return uint32_t(_mm256_movemask_ps(a)); }
VEKVM_AVX2_INLINE uint32_t movemask(__m256d a) { return uint32_t(_mm256_movemask_pd(a)); }
VEKVM_AVX2_INLINE uint32_t movemask32(__m256i a) { return uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(a))); }
VEKVM_AVX2_INLINE uint32_t movemask64(__m256i a) { return uint32_t(_mm256_movemask_pd(_mm256_castsi256_pd(a))); }

// Unsigned compares on 32/64-bit lanes (sign bit flipped).
VEKVM_AVX2_INLINE __m256i ugt32(__m256i a, __m256i b) {
  const __m256i s = _mm256_set1_epi32(int(0x80000000u));
  return _mm256_cmpgt_epi32(_mm256_xor_si256(a, s), _mm256_xor_si256(b, s));
}
VEKVM_AVX2_INLINE __m256i ugt64(__m256i a, __m256i b) {
  const __m256i s = _mm256_set1_epi64x(int64_t(0x8000000000000000ull));
  return _mm256_cmpgt_epi64(_mm256_xor_si256(a, s), _mm256_xor_si256(b, s));
}

// Copies between this backend's vectors and the reference backend's (same bytes).
template <class To, class From> VEKVM_AVX2_INLINE To same(const From& f) {
  static_assert(sizeof(To) == sizeof(From));
  To t;
  std::memcpy(&t, &f, sizeof t);
  return t;
}

}  // namespace avx2_detail

// The call entry and exit steps of the rounding state (see above); `m` is the caller's MXCSR,
// `restores` whether the call writes it back exactly at its exit. The previous state is kept
// by the caller (the guard) and put back at the exit.
using FpCallState = avx2_detail::CallState;
VEKVM_AVX2_INLINE FpCallState fp_call_begin(uint32_t m, bool restores) {
  using namespace avx2_detail;
  const CallState prev = gCall;
  gCall.state = kInCall | (m & kMxcsrRounding) | ((restores || (m & kMxcsrInexact)) ? kFree : 0);
  const uint32_t base = (m & ~(kMxcsrRounding | kMxcsrFlags)) | kMxcsrMasks | kMxcsrInexact;
  for (uint32_t r = 0; r < 4; ++r) gCall.csr[r] = base | (r << 13);
  gCall.csr[4] = base | (m & kMxcsrRounding);
  return prev;
}
VEKVM_AVX2_INLINE FpCallState fp_call_begin_unknown() {
  const FpCallState prev = avx2_detail::gCall;
  avx2_detail::gCall.state = 0;
  return prev;
}
VEKVM_AVX2_INLINE void fp_call_end(const FpCallState& prev) { avx2_detail::gCall = prev; }

// Whether no flag raised from here to the end of the current call can reach the caller: the
// call is free (see CallState), or the register shows inexact raised (then remembered). A kernel
// may then reach the same results by other operations, which could raise other flags.
VEKVM_AVX2_INLINE bool flags_unseen() {
  using namespace avx2_detail;
  const uint32_t st = gCall.state;
  if (st & kFree) return true;
  if (!(st & kInCall) || !(read_mxcsr() & kMxcsrInexact)) return false;
  gCall.state = st | kFree;
  return true;
}

// A group of operations in one fixed-rounding window (see roundedGroup).
template <int R, int kIn, class Fn, class... V> VEKVM_AVX2_INLINE void rounded_group(Fn fn, V&... v) {
  avx2_detail::roundedGroup<R, kIn>(fn, v...);
}

// ---- constants and bit views -------------------------------------------------------------------
VEKVM_AVX2_INLINE f32x16 f32(uint32_t bits) { __m256 v = _mm256_castsi256_ps(_mm256_set1_epi32(int(bits))); return {v, v}; }
VEKVM_AVX2_INLINE f64x8 f64(uint64_t bits) { __m256d v = _mm256_castsi256_pd(_mm256_set1_epi64x(int64_t(bits))); return {v, v}; }
VEKVM_AVX2_INLINE f32x8 f32x8c(uint32_t bits) { return {_mm256_castsi256_ps(_mm256_set1_epi32(int(bits)))}; }
VEKVM_AVX2_INLINE f64x4 f64x4c(uint64_t bits) { return {_mm256_castsi256_pd(_mm256_set1_epi64x(int64_t(bits)))}; }
VEKVM_AVX2_INLINE f32x16 splat(float x) { __m256 v = _mm256_set1_ps(x); return {v, v}; }
VEKVM_AVX2_INLINE f64x8 splat(double x) { __m256d v = _mm256_set1_pd(x); return {v, v}; }
VEKVM_AVX2_INLINE i32x16 i32(int32_t x) { __m256i v = _mm256_set1_epi32(x); return {v, v}; }
VEKVM_AVX2_INLINE i64x8 i64(int64_t x) { __m256i v = _mm256_set1_epi64x(x); return {v, v}; }
VEKVM_AVX2_INLINE i32x8 i32x8c(int32_t x) { return {_mm256_set1_epi32(x)}; }

VEKVM_AVX2_INLINE i32x16 bits(f32x16 a) { return {_mm256_castps_si256(a.lo), _mm256_castps_si256(a.hi)}; }
VEKVM_AVX2_INLINE i64x8 bits(f64x8 a) { return {_mm256_castpd_si256(a.lo), _mm256_castpd_si256(a.hi)}; }
VEKVM_AVX2_INLINE f32x16 from_bits(i32x16 a) { return {_mm256_castsi256_ps(a.lo), _mm256_castsi256_ps(a.hi)}; }
VEKVM_AVX2_INLINE f64x8 from_bits(i64x8 a) { return {_mm256_castsi256_pd(a.lo), _mm256_castsi256_pd(a.hi)}; }
VEKVM_AVX2_INLINE i64x8 as_i64(i32x16 a) { return {a.lo, a.hi}; }
VEKVM_AVX2_INLINE i32x16 as_i32(i64x8 a) { return {a.lo, a.hi}; }

// ---- loads and stores (unaligned; masked forms never touch memory of dead lanes) ---------------
VEKVM_AVX2_INLINE f32x16 load(const float* p) { return {_mm256_loadu_ps(p), _mm256_loadu_ps(p + 8)}; }
VEKVM_AVX2_INLINE f64x8 load(const double* p) { return {_mm256_loadu_pd(p), _mm256_loadu_pd(p + 4)}; }
VEKVM_AVX2_INLINE void store(float* p, f32x16 a) { _mm256_storeu_ps(p, a.lo); _mm256_storeu_ps(p + 8, a.hi); }
VEKVM_AVX2_INLINE void store(double* p, f64x8 a) { _mm256_storeu_pd(p, a.lo); _mm256_storeu_pd(p + 4, a.hi); }
// (A full mask, as in every step of a block, is a plain access: the masked instructions are
// far slower on some processors.)
VEKVM_AVX2_INLINE f32x16 mask_load(f32x16 fill, mask16 m, const float* p) {
  using namespace avx2_detail;
  if (m == 0xffff) return load(p);
  const __m256i sl = signs32(m, 0), sh = signs32(m, 1);
  return {_mm256_blendv_ps(fill.lo, _mm256_maskload_ps(p, sl), _mm256_castsi256_ps(sl)),
          _mm256_blendv_ps(fill.hi, _mm256_maskload_ps(p + 8, sh), _mm256_castsi256_ps(sh))};
}
VEKVM_AVX2_INLINE f64x8 mask_load(f64x8 fill, mask8 m, const double* p) {
  using namespace avx2_detail;
  if (m == 0xff) return load(p);
  const __m256i sl = signs64(m, 0), sh = signs64(m, 1);
  return {_mm256_blendv_pd(fill.lo, _mm256_maskload_pd(p, sl), _mm256_castsi256_pd(sl)),
          _mm256_blendv_pd(fill.hi, _mm256_maskload_pd(p + 4, sh), _mm256_castsi256_pd(sh))};
}
VEKVM_AVX2_INLINE void mask_store(float* p, mask16 m, f32x16 a) {
  using namespace avx2_detail;
  if (m == 0xffff) return store(p, a);
  _mm256_maskstore_ps(p, signs32(m, 0), a.lo);
  _mm256_maskstore_ps(p + 8, signs32(m, 1), a.hi);
}
VEKVM_AVX2_INLINE void mask_store(double* p, mask8 m, f64x8 a) {
  using namespace avx2_detail;
  if (m == 0xff) return store(p, a);
  _mm256_maskstore_pd(p, signs64(m, 0), a.lo);
  _mm256_maskstore_pd(p + 4, signs64(m, 1), a.hi);
}
VEKVM_AVX2_INLINE i32x16 load_i32(const int32_t* p) {
  return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)),
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 8))};
}
VEKVM_AVX2_INLINE i64x8 load_i64(const int64_t* p) {
  return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)),
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 4))};
}
VEKVM_AVX2_INLINE f32x8 load(const float* p, f32x8*) { return {_mm256_loadu_ps(p)}; }

// The first n lanes (0 <= n <= lanes) from memory, the others `fill`.
VEKVM_AVX2_INLINE mask16 first_lanes16(int n) { return mask16(n >= 16 ? 0xffff : (1u << n) - 1); }
VEKVM_AVX2_INLINE mask8 first_lanes8(int n) { return mask8(n >= 8 ? 0xff : (1u << n) - 1); }

// ---- arithmetic in the caller's rounding mode ----------------------------------------------------
// One half. Additions, multiplications and the fused forms are instructions with a fixed operand
// order (the compiler would commute them, and the NaN returned would depend on its choice).
namespace avx2_detail {
#define VEKVM_AVX2_HALF(V, S)                                                                   \
  VEKVM_AVX2_INLINE V add(V a, V b) { V r; asm("vadd" S " %2, %1, %0" : "=x"(r) : "x"(a), "xm"(b)); return r; } \
  VEKVM_AVX2_INLINE V mul(V a, V b) { V r; asm("vmul" S " %2, %1, %0" : "=x"(r) : "x"(a), "xm"(b)); return r; } \
  VEKVM_AVX2_INLINE V fmadd(V a, V b, V c) { asm("vfmadd132" S " %1, %2, %0" : "+x"(a) : "xm"(b), "x"(c)); return a; }   \
  VEKVM_AVX2_INLINE V fmsub(V a, V b, V c) { asm("vfmsub132" S " %1, %2, %0" : "+x"(a) : "xm"(b), "x"(c)); return a; }   \
  VEKVM_AVX2_INLINE V fnmadd(V a, V b, V c) { asm("vfnmadd132" S " %1, %2, %0" : "+x"(a) : "xm"(b), "x"(c)); return a; } \
  VEKVM_AVX2_INLINE V fnmsub(V a, V b, V c) { asm("vfnmsub132" S " %1, %2, %0" : "+x"(a) : "xm"(b), "x"(c)); return a; }
VEKVM_AVX2_HALF(__m256, "ps")
VEKVM_AVX2_HALF(__m256d, "pd")
#undef VEKVM_AVX2_HALF
VEKVM_AVX2_INLINE float add(float a, float b) { float r; asm("vaddss %2, %1, %0" : "=x"(r) : "x"(a), "xm"(b)); return r; }
VEKVM_AVX2_INLINE double add(double a, double b) { double r; asm("vaddsd %2, %1, %0" : "=x"(r) : "x"(a), "xm"(b)); return r; }
VEKVM_AVX2_INLINE double fmadd(double a, double b, double c) {
  asm("vfmadd132sd %1, %2, %0" : "+x"(a) : "xm"(b), "x"(c));
  return a;
}
}  // namespace avx2_detail

#define VEKVM_AVX2_ARITH(T, S, H)                                                                   \
  VEKVM_AVX2_INLINE T operator+(T a, T b) { return {H::add(a.lo, b.lo), H::add(a.hi, b.hi)}; }                \
  VEKVM_AVX2_INLINE T operator-(T a, T b) { return {_mm256_sub_##S(a.lo, b.lo), _mm256_sub_##S(a.hi, b.hi)}; } \
  VEKVM_AVX2_INLINE T operator*(T a, T b) { return {H::mul(a.lo, b.lo), H::mul(a.hi, b.hi)}; }                \
  VEKVM_AVX2_INLINE T operator/(T a, T b) { return {_mm256_div_##S(a.lo, b.lo), _mm256_div_##S(a.hi, b.hi)}; } \
  VEKVM_AVX2_INLINE T fma(T a, T b, T c) { return {H::fmadd(a.lo, b.lo, c.lo), H::fmadd(a.hi, b.hi, c.hi)}; } \
  VEKVM_AVX2_INLINE T fms(T a, T b, T c) { return {H::fmsub(a.lo, b.lo, c.lo), H::fmsub(a.hi, b.hi, c.hi)}; } \
  VEKVM_AVX2_INLINE T fnma(T a, T b, T c) { return {H::fnmadd(a.lo, b.lo, c.lo), H::fnmadd(a.hi, b.hi, c.hi)}; } \
  VEKVM_AVX2_INLINE T fnms(T a, T b, T c) { return {H::fnmsub(a.lo, b.lo, c.lo), H::fnmsub(a.hi, b.hi, c.hi)}; } \
  VEKVM_AVX2_INLINE T sqrt(T a) { return {_mm256_sqrt_##S(a.lo), _mm256_sqrt_##S(a.hi)}; }                   \
  VEKVM_AVX2_INLINE T min(T a, T b) { return {_mm256_min_##S(a.lo, b.lo), _mm256_min_##S(a.hi, b.hi)}; }     \
  VEKVM_AVX2_INLINE T max(T a, T b) { return {_mm256_max_##S(a.lo, b.lo), _mm256_max_##S(a.hi, b.hi)}; }     \
  template <int R> VEKVM_AVX2_INLINE T add_r(T a, T b) { return avx2_detail::rounded<R>([](T x, T y) { return x + y; }, a, b); } \
  template <int R> VEKVM_AVX2_INLINE T sub_r(T a, T b) { return avx2_detail::rounded<R>([](T x, T y) { return x - y; }, a, b); } \
  template <int R> VEKVM_AVX2_INLINE T mul_r(T a, T b) { return avx2_detail::rounded<R>([](T x, T y) { return x * y; }, a, b); } \
  template <int R> VEKVM_AVX2_INLINE T div_r(T a, T b) { return avx2_detail::rounded<R>([](T x, T y) { return x / y; }, a, b); } \
  template <int R> VEKVM_AVX2_INLINE T sqrt_r(T a) { return avx2_detail::rounded<R>([](T x) { return sqrt(x); }, a); }           \
  template <int R> VEKVM_AVX2_INLINE T fma_r(T a, T b, T c) {                                                 \
    return avx2_detail::rounded<R>([](T x, T y, T z) { return fma(x, y, z); }, a, b, c);          \
  }                                                                                                \
  template <int R> VEKVM_AVX2_INLINE T fms_r(T a, T b, T c) {                                                 \
    return avx2_detail::rounded<R>([](T x, T y, T z) { return fms(x, y, z); }, a, b, c);          \
  }                                                                                                \
  template <int R> VEKVM_AVX2_INLINE T fnma_r(T a, T b, T c) {                                                \
    return avx2_detail::rounded<R>([](T x, T y, T z) { return fnma(x, y, z); }, a, b, c);         \
  }
VEKVM_AVX2_ARITH(f32x16, ps, avx2_detail)
VEKVM_AVX2_ARITH(f64x8, pd, avx2_detail)
#undef VEKVM_AVX2_ARITH

#define VEKVM_AVX2_ARITH256(T, S)                                                                 \
  VEKVM_AVX2_INLINE T operator+(T a, T b) { return {avx2_detail::add(a.v, b.v)}; }                          \
  VEKVM_AVX2_INLINE T operator-(T a, T b) { return {_mm256_sub_##S(a.v, b.v)}; }                            \
  VEKVM_AVX2_INLINE T operator*(T a, T b) { return {avx2_detail::mul(a.v, b.v)}; }                          \
  VEKVM_AVX2_INLINE T operator/(T a, T b) { return {_mm256_div_##S(a.v, b.v)}; }                            \
  VEKVM_AVX2_INLINE T fma(T a, T b, T c) { return {avx2_detail::fmadd(a.v, b.v, c.v)}; }                    \
  VEKVM_AVX2_INLINE T fms(T a, T b, T c) { return {avx2_detail::fmsub(a.v, b.v, c.v)}; }                    \
  VEKVM_AVX2_INLINE T fnma(T a, T b, T c) { return {avx2_detail::fnmadd(a.v, b.v, c.v)}; }                  \
  VEKVM_AVX2_INLINE T min(T a, T b) { return {_mm256_min_##S(a.v, b.v)}; }                                  \
  VEKVM_AVX2_INLINE T max(T a, T b) { return {_mm256_max_##S(a.v, b.v)}; }
VEKVM_AVX2_ARITH256(f32x8, ps)
VEKVM_AVX2_ARITH256(f64x4, pd)
#undef VEKVM_AVX2_ARITH256

// ---- sign and bitwise operations on floats (exact, no flags) -----------------------------------
#define VEKVM_AVX2_FBITS(T, S, MSB, ABS)                                                            \
  VEKVM_AVX2_INLINE T operator-(T a) { const auto s = MSB; return {_mm256_xor_##S(a.lo, s), _mm256_xor_##S(a.hi, s)}; } \
  VEKVM_AVX2_INLINE T abs(T a) { const auto s = ABS; return {_mm256_and_##S(a.lo, s), _mm256_and_##S(a.hi, s)}; }      \
  VEKVM_AVX2_INLINE T operator&(T a, T b) { return {_mm256_and_##S(a.lo, b.lo), _mm256_and_##S(a.hi, b.hi)}; }        \
  VEKVM_AVX2_INLINE T operator|(T a, T b) { return {_mm256_or_##S(a.lo, b.lo), _mm256_or_##S(a.hi, b.hi)}; }          \
  VEKVM_AVX2_INLINE T operator^(T a, T b) { return {_mm256_xor_##S(a.lo, b.lo), _mm256_xor_##S(a.hi, b.hi)}; }        \
  VEKVM_AVX2_INLINE T andnot(T a, T b) { return {_mm256_andnot_##S(a.lo, b.lo), _mm256_andnot_##S(a.hi, b.hi)}; }
VEKVM_AVX2_FBITS(f32x16, ps, _mm256_castsi256_ps(_mm256_set1_epi32(int(0x80000000u))),
                 _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff)))
VEKVM_AVX2_FBITS(f64x8, pd, _mm256_castsi256_pd(_mm256_set1_epi64x(int64_t(0x8000000000000000ull))),
                 _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffff)))
#undef VEKVM_AVX2_FBITS
// The sign bit of a (all other bits zero).
VEKVM_AVX2_INLINE f32x16 sign_of(f32x16 a) { return a & f32(0x80000000u); }
VEKVM_AVX2_INLINE f64x8 sign_of(f64x8 a) { return a & f64(0x8000000000000000ull); }

// ---- compares (predicates of the x86 compare; ordered predicates are false on NaN) -------------
template <int P> VEKVM_AVX2_INLINE mask16 cmp(f32x16 a, f32x16 b) {
  return mask16(avx2_detail::movemask(_mm256_cmp_ps(a.lo, b.lo, P)) |
                (avx2_detail::movemask(_mm256_cmp_ps(a.hi, b.hi, P)) << 8));
}
template <int P> VEKVM_AVX2_INLINE mask8 cmp(f64x8 a, f64x8 b) {
  return mask8(avx2_detail::movemask(_mm256_cmp_pd(a.lo, b.lo, P)) |
               (avx2_detail::movemask(_mm256_cmp_pd(a.hi, b.hi, P)) << 4));
}
#define VEKVM_AVX2_CMPS(T, M)                                                            \
  VEKVM_AVX2_INLINE M cmp_eq(T a, T b) { return cmp<_CMP_EQ_OQ>(a, b); }                           \
  VEKVM_AVX2_INLINE M cmp_neq(T a, T b) { return cmp<_CMP_NEQ_UQ>(a, b); }                         \
  VEKVM_AVX2_INLINE M cmp_lt(T a, T b) { return cmp<_CMP_LT_OQ>(a, b); }                           \
  VEKVM_AVX2_INLINE M cmp_le(T a, T b) { return cmp<_CMP_LE_OQ>(a, b); }                           \
  VEKVM_AVX2_INLINE M cmp_gt(T a, T b) { return cmp<_CMP_GT_OQ>(a, b); }                           \
  VEKVM_AVX2_INLINE M cmp_ge(T a, T b) { return cmp<_CMP_GE_OQ>(a, b); }                           \
  VEKVM_AVX2_INLINE M cmp_nlt(T a, T b) { return cmp<_CMP_NLT_UQ>(a, b); }                         \
  VEKVM_AVX2_INLINE M cmp_nle(T a, T b) { return cmp<_CMP_NLE_UQ>(a, b); }                         \
  VEKVM_AVX2_INLINE M cmp_unord(T a, T b) { return cmp<_CMP_UNORD_Q>(a, b); }                      \
  VEKVM_AVX2_INLINE M cmp_ord(T a, T b) { return cmp<_CMP_ORD_Q>(a, b); }                          \
  VEKVM_AVX2_INLINE M is_nan(T a) { return cmp<_CMP_UNORD_Q>(a, a); }
VEKVM_AVX2_CMPS(f32x16, mask16)
VEKVM_AVX2_CMPS(f64x8, mask8)
#undef VEKVM_AVX2_CMPS

// Classification without arithmetic (no flags, independent of DAZ).
VEKVM_AVX2_INLINE mask16 is_inf_or_nan(f32x16 a) {
  using namespace avx2_detail;
  const __m256i e = _mm256_set1_epi32(0x7f800000);
  const i32x16 b = bits(a);
  return mask16(movemask32(_mm256_cmpeq_epi32(_mm256_and_si256(b.lo, e), e)) |
                (movemask32(_mm256_cmpeq_epi32(_mm256_and_si256(b.hi, e), e)) << 8));
}
VEKVM_AVX2_INLINE mask8 is_inf_or_nan(f64x8 a) {
  using namespace avx2_detail;
  const __m256i e = _mm256_set1_epi64x(0x7ff0000000000000);
  const i64x8 b = bits(a);
  return mask8(movemask64(_mm256_cmpeq_epi64(_mm256_and_si256(b.lo, e), e)) |
               (movemask64(_mm256_cmpeq_epi64(_mm256_and_si256(b.hi, e), e)) << 4));
}

// ---- selection -----------------------------------------------------------------------------------
// m ? a : b, lane by lane.
VEKVM_AVX2_INLINE f32x16 select(mask16 m, f32x16 a, f32x16 b) {
  using namespace avx2_detail;
  return {_mm256_blendv_ps(b.lo, a.lo, _mm256_castsi256_ps(signs32(m, 0))),
          _mm256_blendv_ps(b.hi, a.hi, _mm256_castsi256_ps(signs32(m, 1)))};
}
VEKVM_AVX2_INLINE f64x8 select(mask8 m, f64x8 a, f64x8 b) {
  using namespace avx2_detail;
  return {_mm256_blendv_pd(b.lo, a.lo, _mm256_castsi256_pd(signs64(m, 0))),
          _mm256_blendv_pd(b.hi, a.hi, _mm256_castsi256_pd(signs64(m, 1)))};
}
VEKVM_AVX2_INLINE i32x16 select(mask16 m, i32x16 a, i32x16 b) { return bits(select(m, from_bits(a), from_bits(b))); }
VEKVM_AVX2_INLINE i64x8 select(mask8 m, i64x8 a, i64x8 b) { return bits(select(m, from_bits(a), from_bits(b))); }
// Lane conditions held in vectors (this backend only): the condition of cmp<P> as all-ones or
// all-zero lanes, and the choice c ? a : b on the sign bit of each lane of c. An integer mask
// goes through a general register and back at every select (two sign-bit moves, a broadcast
// and two shifts); kernels with several selections keep their conditions here instead.
template <int P> VEKVM_AVX2_INLINE f32x16 lane_cond(f32x16 a, f32x16 b) {
  return {_mm256_cmp_ps(a.lo, b.lo, P), _mm256_cmp_ps(a.hi, b.hi, P)};
}
template <int P> VEKVM_AVX2_INLINE f64x8 lane_cond(f64x8 a, f64x8 b) {
  return {_mm256_cmp_pd(a.lo, b.lo, P), _mm256_cmp_pd(a.hi, b.hi, P)};
}
VEKVM_AVX2_INLINE f32x16 choose(f32x16 c, f32x16 a, f32x16 b) {
  return {_mm256_blendv_ps(b.lo, a.lo, c.lo), _mm256_blendv_ps(b.hi, a.hi, c.hi)};
}
VEKVM_AVX2_INLINE f64x8 choose(f64x8 c, f64x8 a, f64x8 b) {
  return {_mm256_blendv_pd(b.lo, a.lo, c.lo), _mm256_blendv_pd(b.hi, a.hi, c.hi)};
}

// ---- exponent and mantissa operations --------------------------------------------------------------
namespace avx2_detail {
// Whether every lane of a has a biased exponent field in [1, max - 1] (normal, finite).
VEKVM_AVX2_INLINE bool allNormal(i32x16 b) {
  const __m256i abs = _mm256_set1_epi32(0x7fffffff), lo = _mm256_set1_epi32(0x00800000);
  const __m256i span = _mm256_set1_epi32(0x7f000000);  // normal: |x| - 2^-126 in [0, 0x7f000000)
  const __m256i tl = _mm256_sub_epi32(_mm256_and_si256(b.lo, abs), lo);
  const __m256i th = _mm256_sub_epi32(_mm256_and_si256(b.hi, abs), lo);
  // tl is negative (as signed) below the normal range; not below span above it.
  const __m256i bad = _mm256_or_si256(_mm256_or_si256(tl, th),
                                      _mm256_or_si256(_mm256_cmpgt_epi32(tl, _mm256_sub_epi32(span, _mm256_set1_epi32(1))),
                                                      _mm256_cmpgt_epi32(th, _mm256_sub_epi32(span, _mm256_set1_epi32(1)))));
  return movemask32(bad) == 0;
}
VEKVM_AVX2_INLINE bool allNormal(i64x8 b) {
  const __m256i abs = _mm256_set1_epi64x(0x7fffffffffffffff), lo = _mm256_set1_epi64x(0x0010000000000000);
  const __m256i last = _mm256_set1_epi64x(0x7fe0000000000000 - 1);
  const __m256i tl = _mm256_sub_epi64(_mm256_and_si256(b.lo, abs), lo);
  const __m256i th = _mm256_sub_epi64(_mm256_and_si256(b.hi, abs), lo);
  const __m256i bad = _mm256_or_si256(_mm256_or_si256(tl, th),
                                      _mm256_or_si256(_mm256_cmpgt_epi64(tl, last), _mm256_cmpgt_epi64(th, last)));
  return movemask64(bad) == 0;
}
VEKVM_AVX2_INLINE bool anyNegative(i32x16 b) { return movemask32(_mm256_or_si256(b.lo, b.hi)) != 0; }
VEKVM_AVX2_INLINE bool anyNegative(i64x8 b) { return movemask64(_mm256_or_si256(b.lo, b.hi)) != 0; }

// The reference forms take the halves in registers and write their result to memory that
// only the rare path uses, so that nothing of them shows on the common path.
template <class T, class F> [[gnu::always_inline]] inline void putRef(const F& r, void* out) {
  std::memcpy(out, &r, sizeof(T));
}
[[gnu::noinline, gnu::cold]] inline void getexpRef(__m256 lo, __m256 hi, float* out) {
  putRef<f32x16>(vekvm_avx2_ref::getexp(same<vekvm_avx2_ref::f32x16>(f32x16{lo, hi})), out);
}
[[gnu::noinline, gnu::cold]] inline void getexpRef(__m256d lo, __m256d hi, double* out) {
  putRef<f64x8>(vekvm_avx2_ref::getexp(same<vekvm_avx2_ref::f64x8>(f64x8{lo, hi})), out);
}
template <int I, int S> [[gnu::noinline, gnu::cold]] inline void getmantRef(__m256 lo, __m256 hi, float* out) {
  putRef<f32x16>(vekvm_avx2_ref::getmant<I, S>(same<vekvm_avx2_ref::f32x16>(f32x16{lo, hi})), out);
}
template <int I, int S> [[gnu::noinline, gnu::cold]] inline void getmantRef(__m256d lo, __m256d hi, double* out) {
  putRef<f64x8>(vekvm_avx2_ref::getmant<I, S>(same<vekvm_avx2_ref::f64x8>(f64x8{lo, hi})), out);
}
template <int Imm> [[gnu::noinline, gnu::cold]] inline void roundscaleRef(__m256 lo, __m256 hi, float* out) {
  putRef<f32x16>(vekvm_avx2_ref::roundscale<Imm>(same<vekvm_avx2_ref::f32x16>(f32x16{lo, hi})), out);
}
template <int Imm> [[gnu::noinline, gnu::cold]] inline void roundscaleRef(__m256d lo, __m256d hi, double* out) {
  putRef<f64x8>(vekvm_avx2_ref::roundscale<Imm>(same<vekvm_avx2_ref::f64x8>(f64x8{lo, hi})), out);
}
[[gnu::noinline, gnu::cold]] inline void scaleRef(__m256 alo, __m256 ahi, __m256 elo, __m256 ehi, float* out) {
  using G = vekvm_avx2_ref::f32x16;
  putRef<f32x16>(vekvm_avx2_ref::scale(same<G>(f32x16{alo, ahi}), same<G>(f32x16{elo, ehi})), out);
}
[[gnu::noinline, gnu::cold]] inline void scaleRef(__m256d alo, __m256d ahi, __m256d elo, __m256d ehi, double* out) {
  using G = vekvm_avx2_ref::f64x8;
  putRef<f64x8>(vekvm_avx2_ref::scale(same<G>(f64x8{alo, ahi}), same<G>(f64x8{elo, ehi})), out);
}
// Calls a reference form on the rare path: its result comes back through a local buffer.
#define VEKVM_AVX2_RARE(E, N, call)          \
  do {                                       \
    alignas(32) E rareOut_[N];               \
    call;                                    \
    return load(rareOut_);                   \
  } while (0)
}  // namespace avx2_detail

// getexp: floor(log2|x|) as a float; -Inf for +-0, +Inf for +-Inf, NaN for NaN.
VEKVM_AVX2_INLINE f32x16 getexp(f32x16 a) {
  using namespace avx2_detail;
  const i32x16 b = bits(a);
  if (!allNormal(b)) [[unlikely]] VEKVM_AVX2_RARE(float, 16, getexpRef(a.lo, a.hi, rareOut_));
  const __m256i bias = _mm256_set1_epi32(127);
  return {_mm256_cvtepi32_ps(_mm256_sub_epi32(_mm256_srli_epi32(_mm256_slli_epi32(b.lo, 1), 24), bias)),
          _mm256_cvtepi32_ps(_mm256_sub_epi32(_mm256_srli_epi32(_mm256_slli_epi32(b.hi, 1), 24), bias))};
}
VEKVM_AVX2_INLINE f64x8 getexp(f64x8 a) {
  using namespace avx2_detail;
  const i64x8 b = bits(a);
  if (!allNormal(b)) [[unlikely]] VEKVM_AVX2_RARE(double, 8, getexpRef(a.lo, a.hi, rareOut_));
  // The biased exponents (1..2046) gathered as four int32, less the bias, converted exactly.
  const __m256i pick = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
  const __m128i bias = _mm_set1_epi32(1023);
  auto half = [&](__m256i u) {
    const __m256i e = _mm256_permutevar8x32_epi32(_mm256_srli_epi64(_mm256_slli_epi64(u, 1), 53), pick);
    return _mm256_cvtepi32_pd(_mm_sub_epi32(_mm256_castsi256_si128(e), bias));
  };
  return {half(b.lo), half(b.hi)};
}

// getmant<Interval, Sign>: the significand normalised into an interval, with a sign control.
enum MantInterval : int { kMant1To2 = 0, kMantHalfTo2 = 1, kMantHalfTo1 = 2, kMant3q4To3h2 = 3 };
enum MantSign : int { kSignSrc = 0, kSignZero = 1, kSignNan = 2 };
namespace avx2_detail {
// The result of a normal operand's bits u (the sign handled by the caller's mask).
template <int I> VEKVM_AVX2_INLINE __m256i mant32(__m256i u) {
  const __m256i frac = _mm256_and_si256(u, _mm256_set1_epi32(0x007fffff));
  if constexpr (I == kMant1To2) return _mm256_or_si256(frac, _mm256_set1_epi32(0x3f800000));
  if constexpr (I == kMantHalfTo1) return _mm256_or_si256(frac, _mm256_set1_epi32(0x3f000000));
  if constexpr (I == kMantHalfTo2)  // 2^0 for an odd biased exponent, else 2^-1
    return _mm256_or_si256(frac, _mm256_or_si256(_mm256_set1_epi32(0x3f000000),
                                                 _mm256_and_si256(u, _mm256_set1_epi32(0x00800000))));
  // [3/4, 3/2): 2^-1 where the leading fraction bit is set
  return _mm256_or_si256(frac, _mm256_sub_epi32(_mm256_set1_epi32(0x3f800000),
                                                _mm256_slli_epi32(_mm256_and_si256(u, _mm256_set1_epi32(0x00400000)), 1)));
}
template <int I> VEKVM_AVX2_INLINE __m256i mant64(__m256i u) {
  const __m256i frac = _mm256_and_si256(u, _mm256_set1_epi64x(0x000fffffffffffff));
  if constexpr (I == kMant1To2) return _mm256_or_si256(frac, _mm256_set1_epi64x(0x3ff0000000000000));
  if constexpr (I == kMantHalfTo1) return _mm256_or_si256(frac, _mm256_set1_epi64x(0x3fe0000000000000));
  if constexpr (I == kMantHalfTo2)
    return _mm256_or_si256(frac, _mm256_or_si256(_mm256_set1_epi64x(0x3fe0000000000000),
                                                 _mm256_and_si256(u, _mm256_set1_epi64x(0x0010000000000000))));
  return _mm256_or_si256(frac, _mm256_sub_epi64(_mm256_set1_epi64x(0x3ff0000000000000),
                                                _mm256_slli_epi64(_mm256_and_si256(u, _mm256_set1_epi64x(0x0008000000000000)), 1)));
}
}  // namespace avx2_detail
template <int I, int S>
VEKVM_AVX2_INLINE f32x16 getmant(f32x16 a) {
  using namespace avx2_detail;
  const i32x16 b = bits(a);
  if (!allNormal(b) || (S == kSignNan && anyNegative(b))) [[unlikely]] VEKVM_AVX2_RARE(float, 16, (getmantRef<I, S>(a.lo, a.hi, rareOut_)));
  __m256i lo = mant32<I>(b.lo), hi = mant32<I>(b.hi);
  if constexpr (S == kSignSrc) {
    const __m256i s = _mm256_set1_epi32(int(0x80000000u));
    lo = _mm256_or_si256(lo, _mm256_and_si256(b.lo, s));
    hi = _mm256_or_si256(hi, _mm256_and_si256(b.hi, s));
  }
  return from_bits(i32x16{lo, hi});
}
template <int I, int S>
VEKVM_AVX2_INLINE f64x8 getmant(f64x8 a) {
  using namespace avx2_detail;
  const i64x8 b = bits(a);
  if (!allNormal(b) || (S == kSignNan && anyNegative(b))) [[unlikely]] VEKVM_AVX2_RARE(double, 8, (getmantRef<I, S>(a.lo, a.hi, rareOut_)));
  __m256i lo = mant64<I>(b.lo), hi = mant64<I>(b.hi);
  if constexpr (S == kSignSrc) {
    const __m256i s = _mm256_set1_epi64x(int64_t(0x8000000000000000ull));
    lo = _mm256_or_si256(lo, _mm256_and_si256(b.lo, s));
    hi = _mm256_or_si256(hi, _mm256_and_si256(b.hi, s));
  }
  return from_bits(i64x8{lo, hi});
}

// scale: a * 2^floor(e), one rounding in the caller's mode. A NaN in either operand always gives a
// NaN (a's, else e's, quieted); 0 * 2^+Inf and Inf * 2^-Inf give the default NaN. The short form
// covers every a with e normal (or zero) and |e| below the normal exponent range, where 2^floor(e)
// is a normal number and the scaling is one multiplication.
VEKVM_AVX2_INLINE f32x16 scale(f32x16 a, f32x16 e) {
  using namespace avx2_detail;
  const i32x16 be = bits(e);
  const __m256i abs = _mm256_set1_epi32(0x7fffffff);
  const __m256i ml = _mm256_and_si256(be.lo, abs), mh = _mm256_and_si256(be.hi, abs);
  // Accepted: |e| < 126 and not subnormal: (|e| - 2^-126) unsigned below 126 - 2^-126.
  const __m256i lo = _mm256_set1_epi32(0x00800000), lim = _mm256_set1_epi32(0x42fc0000 - 0x00800000);
  const __m256i zl = _mm256_cmpeq_epi32(ml, _mm256_setzero_si256()), zh = _mm256_cmpeq_epi32(mh, _mm256_setzero_si256());
  const __m256i okl = _mm256_or_si256(zl, _mm256_cmpgt_epi32(lim, _mm256_sub_epi32(ml, lo)));
  const __m256i okh = _mm256_or_si256(zh, _mm256_cmpgt_epi32(lim, _mm256_sub_epi32(mh, lo)));
  // (|e| - 2^-126 is negative for subnormals, which the signed compare would accept.)
  const __m256i subl = _mm256_andnot_si256(zl, _mm256_cmpgt_epi32(lo, ml));
  const __m256i subh = _mm256_andnot_si256(zh, _mm256_cmpgt_epi32(lo, mh));
  if (movemask32(_mm256_or_si256(_mm256_andnot_si256(okl, _mm256_set1_epi32(-1)), subl)) != 0 ||
      movemask32(_mm256_or_si256(_mm256_andnot_si256(okh, _mm256_set1_epi32(-1)), subh)) != 0) [[unlikely]]
    VEKVM_AVX2_RARE(float, 16, scaleRef(a.lo, a.hi, e.lo, e.hi, rareOut_));
  // 2^floor(e): floor(e) + 2^23 + 2^22 + 127 (exact) holds floor(e) + 127 in its low bits.
  const __m256 magic = _mm256_castsi256_ps(_mm256_set1_epi32(0x4b40007f));  // 12583039
  const __m256 nl = _mm256_add_ps(_mm256_round_ps(e.lo, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC), magic);
  const __m256 nh = _mm256_add_ps(_mm256_round_ps(e.hi, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC), magic);
  const __m256 pl = _mm256_castsi256_ps(_mm256_slli_epi32(_mm256_castps_si256(nl), 23));
  const __m256 ph = _mm256_castsi256_ps(_mm256_slli_epi32(_mm256_castps_si256(nh), 23));
  return {mul(a.lo, pl), mul(a.hi, ph)};
}
VEKVM_AVX2_INLINE f64x8 scale(f64x8 a, f64x8 e) {
  using namespace avx2_detail;
  const i64x8 be = bits(e);
  const __m256i abs = _mm256_set1_epi64x(0x7fffffffffffffff);
  const __m256i ml = _mm256_and_si256(be.lo, abs), mh = _mm256_and_si256(be.hi, abs);
  const __m256i lo = _mm256_set1_epi64x(0x0010000000000000);
  const __m256i lim = _mm256_set1_epi64x(0x408ff00000000000 - 0x0010000000000000);  // 1022
  const __m256i zero = _mm256_setzero_si256();
  const __m256i zl = _mm256_cmpeq_epi64(ml, zero), zh = _mm256_cmpeq_epi64(mh, zero);
  const __m256i tl = _mm256_sub_epi64(ml, lo), th = _mm256_sub_epi64(mh, lo);
  // Rejected: a nonzero lane with |e| - 2^-1022 negative (subnormal) or not below the limit.
  const __m256i badl = _mm256_andnot_si256(zl, _mm256_or_si256(tl, _mm256_cmpgt_epi64(tl, _mm256_sub_epi64(lim, _mm256_set1_epi64x(1)))));
  const __m256i badh = _mm256_andnot_si256(zh, _mm256_or_si256(th, _mm256_cmpgt_epi64(th, _mm256_sub_epi64(lim, _mm256_set1_epi64x(1)))));
  if (movemask64(_mm256_or_si256(badl, badh)) != 0) [[unlikely]] VEKVM_AVX2_RARE(double, 8, scaleRef(a.lo, a.hi, e.lo, e.hi, rareOut_));
  const __m256d magic = _mm256_castsi256_pd(_mm256_set1_epi64x(0x43380000000003ff));  // 2^52 + 2^51 + 1023
  const __m256d nl = _mm256_add_pd(_mm256_round_pd(e.lo, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC), magic);
  const __m256d nh = _mm256_add_pd(_mm256_round_pd(e.hi, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC), magic);
  const __m256d pl = _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_castpd_si256(nl), 52));
  const __m256d ph = _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_castpd_si256(nh), 52));
  return {mul(a.lo, pl), mul(a.hi, ph)};
}

// roundscale<Imm>: round to 2^-M multiples (M = Imm >> 4); Imm & 3 the direction, bit 2 the
// caller's mode instead, bit 3 suppresses inexact.
inline constexpr int kRsNearest = 0x00, kRsDown = 0x01, kRsUp = 0x02, kRsZero = 0x03,
                     kRsCurrent = 0x04, kRsNoInexact = 0x08;
namespace avx2_detail {
// Rounds x 2^M (exact) and scales back (exact); lanes at or above 2^(mant - M) are multiples
// already and stay as they are, Inf too, a NaN quieted by the rounding.
template <int Imm, class V, class I> VEKVM_AVX2_INLINE V roundscaleHalves(V a, I b) {
  constexpr int M = (Imm >> 4) & 15;
  if constexpr (sizeof(a.lo[0]) == 4) {
    if constexpr (M == 0) {
      return {_mm256_round_ps(a.lo, Imm & 15), _mm256_round_ps(a.hi, Imm & 15)};
    } else {
      const __m256i abs = _mm256_set1_epi32(0x7fffffff), big = _mm256_set1_epi32((127 + 23 - M) << 23);
      const __m256i up = _mm256_set1_epi32(M << 23);
      const __m256 down = _mm256_castsi256_ps(_mm256_set1_epi32((127 - M) << 23));
      auto half = [&](__m256 x, __m256i u) {
        const __m256i keep = _mm256_cmpgt_epi32(big, _mm256_and_si256(u, abs));   // scaled
        const __m256i nz = _mm256_andnot_si256(_mm256_cmpeq_epi32(_mm256_and_si256(u, abs), _mm256_setzero_si256()), keep);
        const __m256 y = _mm256_blendv_ps(x, _mm256_castsi256_ps(_mm256_add_epi32(u, up)), _mm256_castsi256_ps(nz));
        const __m256 q = _mm256_round_ps(y, Imm & 15);
        // 3.4028234663852886e+38
        const __m256i special = _mm256_cmpgt_epi32(_mm256_and_si256(u, abs), _mm256_set1_epi32(0x7f7fffff));
        const __m256 kept = _mm256_blendv_ps(x, q, _mm256_castsi256_ps(special));  // Inf, NaN quieted
        return _mm256_blendv_ps(kept, _mm256_mul_ps(q, down), _mm256_castsi256_ps(nz));  // exact
      };
      return {half(a.lo, b.lo), half(a.hi, b.hi)};
    }
  } else {
    if constexpr (M == 0) {
      return {_mm256_round_pd(a.lo, Imm & 15), _mm256_round_pd(a.hi, Imm & 15)};
    } else {
      const __m256i abs = _mm256_set1_epi64x(0x7fffffffffffffff);
      const __m256i big = _mm256_set1_epi64x(int64_t(1023 + 52 - M) << 52);
      const __m256i up = _mm256_set1_epi64x(int64_t(M) << 52);
      const __m256d down = _mm256_castsi256_pd(_mm256_set1_epi64x(int64_t(1023 - M) << 52));
      auto half = [&](__m256d x, __m256i u) {
        const __m256i keep = _mm256_cmpgt_epi64(big, _mm256_and_si256(u, abs));
        const __m256i nz = _mm256_andnot_si256(_mm256_cmpeq_epi64(_mm256_and_si256(u, abs), _mm256_setzero_si256()), keep);
        const __m256d y = _mm256_blendv_pd(x, _mm256_castsi256_pd(_mm256_add_epi64(u, up)), _mm256_castsi256_pd(nz));
        const __m256d q = _mm256_round_pd(y, Imm & 15);
        // 1.7976931348623157e+308
        const __m256i special = _mm256_cmpgt_epi64(_mm256_and_si256(u, abs), _mm256_set1_epi64x(0x7fefffffffffffff));
        const __m256d kept = _mm256_blendv_pd(x, q, _mm256_castsi256_pd(special));
        return _mm256_blendv_pd(kept, _mm256_mul_pd(q, down), _mm256_castsi256_pd(nz));
      };
      return {half(a.lo, b.lo), half(a.hi, b.hi)};
    }
  }
}
// Whether any lane is subnormal (nonzero with a zero exponent field).
VEKVM_AVX2_INLINE bool anySubnormal(i32x16 b) {
  const __m256i abs = _mm256_set1_epi32(0x7fffffff), one = _mm256_set1_epi32(1),
                lim = _mm256_set1_epi32(0x007fffff);
  // |x| - 1 unsigned below 2^23 - 1 <=> |x| in [1, 2^23)
  const __m256i l = _mm256_sub_epi32(_mm256_and_si256(b.lo, abs), one);
  const __m256i h = _mm256_sub_epi32(_mm256_and_si256(b.hi, abs), one);
  return movemask32(_mm256_or_si256(_mm256_cmpgt_epi32(lim, l), _mm256_cmpgt_epi32(lim, h))) != 0;
}
VEKVM_AVX2_INLINE bool anySubnormal(i64x8 b) {
  const __m256i abs = _mm256_set1_epi64x(0x7fffffffffffffff), one = _mm256_set1_epi64x(1),
                lim = _mm256_set1_epi64x(0x000fffffffffffff);
  const __m256i l = _mm256_sub_epi64(_mm256_and_si256(b.lo, abs), one);
  const __m256i h = _mm256_sub_epi64(_mm256_and_si256(b.hi, abs), one);
  return movemask64(_mm256_or_si256(_mm256_cmpgt_epi64(lim, l), _mm256_cmpgt_epi64(lim, h))) != 0;
}
}  // namespace avx2_detail
template <int Imm> VEKVM_AVX2_INLINE f32x16 roundscale(f32x16 a) {
  using namespace avx2_detail;
  const i32x16 b = bits(a);
  if constexpr (((Imm >> 4) & 15) != 0) {
    if (anySubnormal(b)) [[unlikely]] VEKVM_AVX2_RARE(float, 16, roundscaleRef<Imm>(a.lo, a.hi, rareOut_));
  }
  return roundscaleHalves<Imm>(a, b);
}
template <int Imm> VEKVM_AVX2_INLINE f64x8 roundscale(f64x8 a) {
  using namespace avx2_detail;
  const i64x8 b = bits(a);
  if constexpr (((Imm >> 4) & 15) != 0) {
    if (anySubnormal(b)) [[unlikely]] VEKVM_AVX2_RARE(double, 8, roundscaleRef<Imm>(a.lo, a.hi, rareOut_));
  }
  return roundscaleHalves<Imm>(a, b);
}

// ---- conversions -----------------------------------------------------------------------------------
VEKVM_AVX2_INLINE f64x8 cvt_f64(f32x8 a) {
  return {_mm256_cvtps_pd(_mm256_castps256_ps128(a.v)), _mm256_cvtps_pd(_mm256_extractf128_ps(a.v, 1))};
}
VEKVM_AVX2_INLINE f64x8 cvt_lo_f64(f32x16 a) { return cvt_f64(f32x8{a.lo}); }
VEKVM_AVX2_INLINE f64x8 cvt_hi_f64(f32x16 a) { return cvt_f64(f32x8{a.hi}); }
VEKVM_AVX2_INLINE f32x8 cvt_f32(f64x8 a) {
  return {_mm256_insertf128_ps(_mm256_castps128_ps256(_mm256_cvtpd_ps(a.lo)), _mm256_cvtpd_ps(a.hi), 1)};
}
template <int R> VEKVM_AVX2_INLINE f32x8 cvt_f32_r(f64x8 a) {
  return avx2_detail::rounded<R>([](f64x8 x) { return cvt_f32(x); }, a);
}
VEKVM_AVX2_INLINE f32x16 combine(f32x8 lo, f32x8 hi) { return {lo.v, hi.v}; }
VEKVM_AVX2_INLINE f32x8 lo_half(f32x16 a) { return {a.lo}; }
VEKVM_AVX2_INLINE f32x8 hi_half(f32x16 a) { return {a.hi}; }
VEKVM_AVX2_INLINE f64x4 lo_half(f64x8 a) { return {a.lo}; }
VEKVM_AVX2_INLINE f64x4 hi_half(f64x8 a) { return {a.hi}; }
VEKVM_AVX2_INLINE f64x8 combine(f64x4 lo, f64x4 hi) { return {lo.v, hi.v}; }
// float <-> int32 (cvt: caller's rounding; cvtt: truncation)
VEKVM_AVX2_INLINE i32x16 cvt_i32(f32x16 a) { return {_mm256_cvtps_epi32(a.lo), _mm256_cvtps_epi32(a.hi)}; }
VEKVM_AVX2_INLINE i32x16 cvtt_i32(f32x16 a) { return {_mm256_cvttps_epi32(a.lo), _mm256_cvttps_epi32(a.hi)}; }
VEKVM_AVX2_INLINE f32x16 cvt_f32(i32x16 a) { return {_mm256_cvtepi32_ps(a.lo), _mm256_cvtepi32_ps(a.hi)}; }
VEKVM_AVX2_INLINE i32x8 cvt_i32(f64x8 a) {
  return {_mm256_inserti128_si256(_mm256_castsi128_si256(_mm256_cvtpd_epi32(a.lo)), _mm256_cvtpd_epi32(a.hi), 1)};
}
VEKVM_AVX2_INLINE i32x8 cvtt_i32(f64x8 a) {
  return {_mm256_inserti128_si256(_mm256_castsi128_si256(_mm256_cvttpd_epi32(a.lo)), _mm256_cvttpd_epi32(a.hi), 1)};
}
VEKVM_AVX2_INLINE f64x8 cvt_f64(i32x8 a) {
  return {_mm256_cvtepi32_pd(_mm256_castsi256_si128(a.v)), _mm256_cvtepi32_pd(_mm256_extracti128_si256(a.v, 1))};
}
namespace avx2_detail {
// double -> int64 with rounding control Imm (4: the caller's mode, 3: truncation): below 2^51 the
// rounded value plus 2^52 + 2^51 (exact) holds the integer in its low bits; the rounding raises
// inexact as the conversion does. Larger magnitudes, infinities and NaN: the reference form.
[[gnu::noinline, gnu::cold]] inline void cvtI64Ref(__m256d lo, __m256d hi, bool trunc, int64_t* out) {
  const auto x = same<vekvm_avx2_ref::f64x8>(f64x8{lo, hi});
  if (trunc) putRef<i64x8>(vekvm_avx2_ref::cvtt_i64(x), out);
  else putRef<i64x8>(vekvm_avx2_ref::cvt_i64(x), out);
}
template <int Imm> VEKVM_AVX2_INLINE i64x8 cvtI64(f64x8 a) {
  const i64x8 b = bits(a);
  const __m256i abs = _mm256_set1_epi64x(0x7fffffffffffffff), lim = _mm256_set1_epi64x(0x4320000000000000);  // 2^51
  const __m256i big = _mm256_or_si256(_mm256_cmpgt_epi64(_mm256_and_si256(b.lo, abs), lim),
                                      _mm256_cmpgt_epi64(_mm256_and_si256(b.hi, abs), lim));
  if (movemask64(big) != 0) [[unlikely]] {
    alignas(32) int64_t out[8];
    cvtI64Ref(a.lo, a.hi, Imm == 3, out);
    return load_i64(out);
  }
  // 6755399441055744.0
  const __m256d magic = _mm256_castsi256_pd(_mm256_set1_epi64x(0x4338000000000000));
  const __m256d rl = _mm256_add_pd(_mm256_round_pd(a.lo, Imm), magic);
  const __m256d rh = _mm256_add_pd(_mm256_round_pd(a.hi, Imm), magic);
  return {_mm256_sub_epi64(_mm256_castpd_si256(rl), _mm256_castpd_si256(magic)),
          _mm256_sub_epi64(_mm256_castpd_si256(rh), _mm256_castpd_si256(magic))};
}
// int64 -> double: the upper half as (hi + 2^31) 2^32 + 2^84, less 2^84 + 2^63 + 2^52 (exact),
// plus the lower half as 2^52 + lo: one rounding, in the caller's mode. A zero sum is +0.
VEKVM_AVX2_INLINE __m256d i64ToF64(__m256i n) {
  // 1.9342822337206104e+25
  const __m256i hiBits = _mm256_xor_si256(_mm256_srli_epi64(n, 32), _mm256_set1_epi64x(0x4530000080000000));
  // 4503599627370496.0
  const __m256i loBits = _mm256_blend_epi32(n, _mm256_set1_epi64x(0x4330000000000000), 0xaa);
  const __m256d off = _mm256_castsi256_pd(_mm256_set1_epi64x(0x4530000080100000));  // 2^84 + 2^63 + 2^52
  const __m256d h = _mm256_sub_pd(_mm256_castsi256_pd(hiBits), off);
  const __m256d r = add(h, _mm256_castsi256_pd(loBits));
  return _mm256_andnot_pd(_mm256_castsi256_pd(_mm256_cmpeq_epi64(n, _mm256_setzero_si256())), r);
}
}  // namespace avx2_detail
VEKVM_AVX2_INLINE i64x8 cvt_i64(f64x8 a) { return avx2_detail::cvtI64<_MM_FROUND_CUR_DIRECTION>(a); }
VEKVM_AVX2_INLINE i64x8 cvtt_i64(f64x8 a) { return avx2_detail::cvtI64<_MM_FROUND_TO_ZERO>(a); }
VEKVM_AVX2_INLINE f64x8 cvt_f64(i64x8 a) { return {avx2_detail::i64ToF64(a.lo), avx2_detail::i64ToF64(a.hi)}; }

// ---- approximations --------------------------------------------------------------------------------
// 28-bit reciprocal: the quotient rounded once, to nearest (no flags, the caller's rounding mode
// does not apply): rcp28(1) = 1, +-0 -> +-Inf, +-Inf -> +-0, NaN quiet.
VEKVM_AVX2_INLINE f32x16 rcp28(f32x16 a) { return div_r<kNearest>(splat(1.0f), a); }
VEKVM_AVX2_INLINE f64x8 rcp28(f64x8 a) { return div_r<kNearest>(splat(1.0), a); }
// 28-bit reciprocal square root: +-0 -> +-Inf, +Inf -> +0, negative (and -Inf) -> the default
// NaN, NaN quiet. Single precision in double, rounded once; double with one rounded square root
// and one rounded quotient, about 2^-52 relative.
VEKVM_AVX2_INLINE f64x8 rsqrt28(f64x8 a) {
  return avx2_detail::rounded<kNearest>([](f64x8 x) { return splat(1.0) / sqrt(x); }, a);
}
namespace avx2_detail {
// Single precision, the defining form: per lane the double square root, the double quotient
// and the rounding to float.
VEKVM_AVX2_INLINE __m256 rsqrtDivided(__m256 x) {
  const __m256d one = _mm256_set1_pd(1.0);
  auto q = [&](__m128 v) { return _mm256_cvtpd_ps(_mm256_div_pd(one, _mm256_sqrt_pd(_mm256_cvtps_pd(v)))); };
  return _mm256_insertf128_ps(_mm256_castps128_ps256(q(_mm256_castps256_ps128(x))), q(_mm256_extractf128_ps(x, 1)), 1);
}
// The same value for eight lanes from 2^-126 up to 2^80, in single precision and without the
// divider. From the processor's estimate y0 (relative error below 1.5 2^-12 by the instruction's
// definition) one Newton step gives y1 within 4.9 2^-24 of t = 1/sqrt(x) (relative). Its
// residual rho = 1 - x y1^2 (below 2^-20.7) is formed with y1^2 = p + q split exactly, as
// (1 - x p) - x q, each step one rounding of a number below 2^-18 (together below 2^-44); then
// t = y1 (1 + rho/2 + 3 rho^2/8 + ...) = y1 + d, d = (y1/2) rho within 2^-42.7 t (the dropped
// terms below 2^-42.8, the error of rho halved), d -+ m rounded within 2^-45 t more, the
// defining form's double within 2^-52 t. So when y1 + (d - m) and y1 + (d + m), m = 2^-40 y1,
// round to the same float, every number between them does, t and the defining form's double
// among them. `unsure` gets all ones in the lanes where they differ; the caller takes the
// defining form then. Up to 2^80 the split of y1^2 stays exact in normal numbers.
// The halvings and the scaling by 2^-40 subtract from the exponent field: y0 and y1 lie in
// (2^-41, 2^64) where x is in range, so the scaled values stay normal and are exactly the
// products (elsewhere the lanes are unsure and their values and flags unused); the subtraction
// leaves the multiplier ports to the refinement.
VEKVM_AVX2_INLINE __m256 scaledDown(__m256 v, int k) {
  return _mm256_castsi256_ps(_mm256_sub_epi32(_mm256_castps_si256(v), _mm256_set1_epi32(k << 23)));
}
VEKVM_AVX2_INLINE __m256 rsqrtRefined(__m256 x, __m256i& unsure) {
  const __m256 one = _mm256_castsi256_ps(_mm256_set1_epi32(0x3f800000));   // 1.0
  const __m256 y0 = _mm256_rsqrt_ps(x);
  const __m256 y1 = _mm256_fmadd_ps(scaledDown(y0, 1), _mm256_fnmadd_ps(x, _mm256_mul_ps(y0, y0), one), y0);
  const __m256 p = _mm256_mul_ps(y1, y1);
  const __m256 q = _mm256_fmsub_ps(y1, y1, p);
  const __m256 rho = _mm256_fnmadd_ps(x, q, _mm256_fnmadd_ps(x, p, one));
  const __m256 h = scaledDown(y1, 1);   // y1/2
  const __m256 m = scaledDown(y1, 40);  // 2^-40 y1
  const __m256 z = _mm256_add_ps(y1, _mm256_fmadd_ps(h, rho, m));
  const __m256 zm = _mm256_add_ps(y1, _mm256_fmsub_ps(h, rho, m));
  unsure = _mm256_or_si256(unsure, _mm256_castps_si256(_mm256_cmp_ps(z, zm, _CMP_NEQ_UQ)));
  return z;
}
// Lanes outside [2^-126, 2^80) (and NaN patterns): all ones.
VEKVM_AVX2_INLINE __m256i outsideRefined(__m256 x) {
  // bit patterns 0x00800000 ... 0x677fffff move to the bottom of the signed range
  const __m256i w = _mm256_add_epi32(_mm256_castps_si256(x), _mm256_set1_epi32(int(0x7f800000u)));
  return _mm256_cmpgt_epi32(w, _mm256_set1_epi32(int(0xe6ffffffu)));
}
}  // namespace avx2_detail
VEKVM_AVX2_INLINE f32x16 rsqrt28(f32x16 a) {
  return avx2_detail::rounded<kNearest>(
      [](f32x16 x) {
        using namespace avx2_detail;
        __m256i unsure = _mm256_or_si256(outsideRefined(x.lo), outsideRefined(x.hi));
        const f32x16 r{rsqrtRefined(x.lo, unsure), rsqrtRefined(x.hi, unsure)};
        if (__builtin_expect(_mm256_testz_si256(unsure, unsure), 1)) return r;
        return f32x16{rsqrtDivided(x.lo), rsqrtDivided(x.hi)};
      },
      a);
}
// rsqrt28(x) for x in [2^-126, 2^80) in a call that rounds to nearest with its flags unseen
// (call_rounds_to_nearest_unseen): rsqrt28's refined form without its window and range test,
// the same floats except in the rare lanes it cannot settle, where `unsure` gets all ones (the
// caller then takes rsqrt28 itself).
VEKVM_AVX2_INLINE f32x16 rsqrt28_in_range(f32x16 x, i32x16& unsure) {
  return {avx2_detail::rsqrtRefined(x.lo, unsure.lo), avx2_detail::rsqrtRefined(x.hi, unsure.hi)};
}
// The processor's reciprocal square root estimate (relative error below 1.5 2^-12 on every
// processor with this instruction set, its last bits differing between processors): only for
// schemes that settle their result whatever those bits are.
VEKVM_AVX2_INLINE f32x16 rsqrt_estimate(f32x16 x) { return {_mm256_rsqrt_ps(x.lo), _mm256_rsqrt_ps(x.hi)}; }
// 14-bit reciprocal and reciprocal square root: here the 28-bit forms (relative error far
// below 2^-14; the last bits differ from the processor's tables).
VEKVM_AVX2_INLINE f32x16 rcp14(f32x16 a) { return rcp28(a); }
VEKVM_AVX2_INLINE f64x8 rcp14(f64x8 a) { return rcp28(a); }
VEKVM_AVX2_INLINE f32x16 rsqrt14(f32x16 a) { return rsqrt28(a); }
VEKVM_AVX2_INLINE f64x8 rsqrt14(f64x8 a) { return rsqrt28(a); }

// Base-2 exponential of single-precision x: relative error below 2^-23; subnormal arguments
// count as zero; results below the smallest normal float are +0; +Inf -> +Inf, -Inf -> +0,
// NaN quiet. No flags are raised.
namespace avx2_detail {
// Four lanes in double, inside a window of round-to-nearest: 2^n 2^r with n the nearest integer
// and r in [-1/2, 1/2], the Taylor series of e^(r ln 2) to degree 10 (truncation error below
// 2^-37 relative), the exact scaling by 2^n and one rounding to float.
VEKVM_AVX2_INLINE __m128 exp2Quarter(__m128 v) {
  const __m256d x = _mm256_min_pd(_mm256_cvtps_pd(v), _mm256_set1_pd(129.0));
  const __m256d shift = _mm256_castsi256_pd(_mm256_set1_epi64x(0x4338000000000000));  // 2^52 + 2^51
  const __m256d t = add(x, shift);
  const __m256d n = _mm256_sub_pd(t, shift);
  const __m256d r = _mm256_sub_pd(x, n);  // exact
  auto c = [](uint64_t b) { return _mm256_castsi256_pd(_mm256_set1_epi64x(int64_t(b))); };
  __m256d p = c(0x3e3e4cf5158b8ecaull);     // 7.054911620801123e-09: ln2^10/10!
  p = fmadd(p, r, c(0x3e7b5253d395e7c4ull));  // 1.01780860092397e-07: ln2^9/9!
  p = fmadd(p, r, c(0x3eb62c0223a5c824ull));  // 1.321548679014431e-06: ln2^8/8!
  p = fmadd(p, r, c(0x3eeffcbfc588b0c7ull));  // 1.5252733804059841e-05: ln2^7/7!
  p = fmadd(p, r, c(0x3f2430912f86c787ull));  // 0.0001540353039338161: ln2^6/6!
  p = fmadd(p, r, c(0x3f55d87fe78a6731ull));  // 0.0013333558146428443: ln2^5/5!
  p = fmadd(p, r, c(0x3f83b2ab6fba4e77ull));  // 0.009618129107628477: ln2^4/4!
  p = fmadd(p, r, c(0x3fac6b08d704a0c0ull));  // 0.05550410866482158: ln2^3/3!
  p = fmadd(p, r, c(0x3fcebfbdff82c58full));  // 0.24022650695910072: ln2^2/2!
  p = fmadd(p, r, c(0x3fe62e42fefa39efull));  // 0.6931471805599453: ln2
  p = fmadd(p, r, c(0x3ff0000000000000ull));
  // 2^n from the low bits of t (n + 1023 in [897, 1152]).
  const __m256d p2 = _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_add_epi64(_mm256_castpd_si256(t), _mm256_set1_epi64x(1023)), 52));
  return _mm256_cvtpd_ps(mul(p, p2));
}
VEKVM_AVX2_INLINE __m256 exp2Half(__m256 a) {
  // Classified on the bit patterns: subnormal arguments (and NaN, replaced below) compute on
  // zero; arguments below -126 give +0.
  const __m256i u = _mm256_castps_si256(a);
  const __m256i mag = _mm256_and_si256(u, _mm256_set1_epi32(0x7fffffff));
  const __m256i tiny = _mm256_cmpgt_epi32(_mm256_set1_epi32(0x00800000), mag);
  const __m256i nan = _mm256_cmpgt_epi32(mag, _mm256_set1_epi32(0x7f800000));
  // x < -126: negative with a magnitude above 126 (-Inf included).
  const __m256i low = _mm256_and_si256(_mm256_cmpgt_epi32(mag, _mm256_set1_epi32(0x42fc0000)), _mm256_srai_epi32(u, 31));
  const __m256 x = _mm256_andnot_ps(_mm256_castsi256_ps(_mm256_or_si256(tiny, nan)), a);
  const __m256 y = _mm256_insertf128_ps(_mm256_castps128_ps256(exp2Quarter(_mm256_castps256_ps128(x))),
                                        exp2Quarter(_mm256_extractf128_ps(x, 1)), 1);
  const __m256 z = _mm256_andnot_ps(_mm256_castsi256_ps(_mm256_andnot_si256(tiny, low)), y);
  return _mm256_blendv_ps(z, _mm256_or_ps(a, _mm256_castsi256_ps(_mm256_set1_epi32(0x00400000))),
                          _mm256_castsi256_ps(nan));
}
}  // namespace avx2_detail
VEKVM_AVX2_INLINE f32x16 exp2_23(f32x16 a) {
  return avx2_detail::rounded<kNearest>([](f32x16 x) { return f32x16{avx2_detail::exp2Half(x.lo), avx2_detail::exp2Half(x.hi)}; }, a);
}

// exp2_23 of small arguments, |a| below 2^-16 (other lanes get unspecified values): the series
// 1 + a ln2 + (a ln2)^2/2 + (a ln2)^3/6 in double, within about 2^-52 of 2^a as the full form's
// value is, and the same one rounding to float. No float argument in that range has its 2^a
// close enough to a float rounding boundary for the two to round apart (an exhaustive
// comparison of every such float confirms it). A quarter of the full form's work.
namespace avx2_detail {
VEKVM_AVX2_INLINE __m128 exp2SmallQuarter(__m128 v) {
  const __m256d x = _mm256_cvtps_pd(v);
  auto c = [](uint64_t b) { return _mm256_castsi256_pd(_mm256_set1_epi64x(int64_t(b))); };
  // 0.05550410866482158, 0.24022650695910072: ln2^3/3!, ln2^2/2!
  __m256d p = fmadd(c(0x3fac6b08d704a0c0ull), x, c(0x3fcebfbdff82c58full));
  p = fmadd(p, x, c(0x3fe62e42fefa39efull));                                 // 0.6931471805599453: ln2
  p = fmadd(p, x, c(0x3ff0000000000000ull));
  return _mm256_cvtpd_ps(p);
}
VEKVM_AVX2_INLINE __m256 exp2SmallHalf(__m256 a) {
  return _mm256_insertf128_ps(_mm256_castps128_ps256(exp2SmallQuarter(_mm256_castps256_ps128(a))),
                              exp2SmallQuarter(_mm256_extractf128_ps(a, 1)), 1);
}
}  // namespace avx2_detail
VEKVM_AVX2_INLINE f32x16 exp2_23_small(f32x16 a) {
  return avx2_detail::rounded<kNearest>([](f32x16 x) { return f32x16{avx2_detail::exp2SmallHalf(x.lo), avx2_detail::exp2SmallHalf(x.hi)}; }, a);
}

// exp2_23 of every lane, the same floats, by a shorter road where all sixteen arguments lie at
// or below 126 (NaN excluded): +0 below -126 as in the full form; from -126 on x = n + j/16 + r (|r| <= 1/32, exact), 2^x = 2^n (Th_j + Tl_j)(1 + q) in single
// precision, q = qh + ql + lo (qh + ql = r L1 exactly, lo = r L2 + r^2 P(r), P a quadratic within
// 2^-37.4 of (2^r - 1 - r ln2)/r^2), the sum formed as f + rho with f = Th(1 + q) rounded and rho
// the rest, each rounding in rho below 2^-36. In [0.97, 2] the value so formed is within
// 2^-33.8 of 2^(j/16 + r), and the full form's double within 2^-40.5: when f + (rho - m) and
// f + (rho + m), m = 2^-33, round to the same float, every number between them does, both of
// those two among them. A vector with a NaN lane, a lane above 126, or one where the two
// roundings differ (about one lane in 500), takes the full form. Used where the arguments are
// known to lie mostly in that range (Cosh).
namespace avx2_detail {
VEKVM_AVX2_INLINE __m256 perm16(__m256 t0, __m256 t1, __m256i idx);  // with the permutes, below
// 2^(j/16) = kExp2Hi16[j] + kExp2Lo16[j]
alignas(32) inline constexpr uint32_t kExp2Hi16[16] = {
    0x3f800000u,  // 1.0
    0x3f85aac3u,  // 1.0442737340927124
    0x3f8b95c2u,  // 1.0905077457427979
    0x3f91c3d3u,  // 1.1387885808944702
    0x3f9837f0u,  // 1.1892070770263672
    0x3f9ef532u,  // 1.2418577671051025
    0x3fa5fed7u,  // 1.2968395948410034
    0x3fad583fu,  // 1.3542555570602417
    0x3fb504f3u,  // 1.4142135381698608
    0x3fbd08a4u,  // 1.4768261909484863
    0x3fc5672au,  // 1.5422108173370361
    0x3fce248cu,  // 1.610490322113037
    0x3fd744fdu,  // 1.6817928552627563
    0x3fe0ccdfu,  // 1.7562521696090698
    0x3feac0c7u,  // 1.8340080976486206
    0x3ff5257du,  // 1.9152065515518188
};
alignas(32) inline constexpr uint32_t kExp2Lo16[16] = {
    0x00000000u,  // 0.0
    0x334f9891u,  // 4.8334701574503924e-08
    0xb260aba1u,  // -1.3077539939843064e-08
    0x33675624u,  // 5.386222312608879e-08
    0x33231b71u,  // 3.797635272917432e-08
    0x33412342u,  // 4.496838101886169e-08
    0xb32c9d5eu,  // -4.018999533172973e-08
    0xb22deaf6u,  // -1.0123349269974824e-08
    0x32cfe77au,  // 2.4203234971764687e-08
    0xb3414fe8u,  // -4.500898853621038e-08
    0x320aa837u,  // 8.070904833346049e-09
    0x3228fc24u,  // 9.836217174097328e-09
    0xb2d4a58au,  // -2.4755326677450284e-08
    0xb21eab59u,  // -9.235770370707996e-09
    0xb24116deu,  // -1.1239277952768134e-08
    0x32292436u,  // 9.845328108326612e-09
};
// The short form's reduction, in round to nearest: x = k/16 + r (r exact), the table entry
// th + tl = 2^(j/16) for j = k & 15, and r ln2 as qh + lo (qh = r L1, lo its low part with the
// polynomial's square term).
struct Exp2MidReduced {
  __m256 th, tl, qh, lo;
  __m256i k;
};
VEKVM_AVX2_INLINE Exp2MidReduced exp2MidReduce(__m256 x) {
  auto c = [](uint32_t b) { return _mm256_castsi256_ps(_mm256_set1_epi32(int(b))); };
  const __m256 shift = c(0x49400000u);  // 786432.0 = 1.5*2^19: sums on the 1/16 grid
  const __m256 t = _mm256_add_ps(x, shift);
  const __m256 r = _mm256_sub_ps(x, _mm256_sub_ps(t, shift));  // exact
  const __m256i k = _mm256_castps_si256(t);                     // 16 x in the low bits
  auto table = [](const uint32_t* t) { return _mm256_load_ps(reinterpret_cast<const float*>(t)); };
  const __m256 th = perm16(table(kExp2Hi16), table(kExp2Hi16 + 8), k);  // entry j = k & 15
  const __m256 tl = perm16(table(kExp2Lo16), table(kExp2Lo16 + 8), k);
  const __m256 L1 = c(0x3f317218u);  // 0.6931471824645996
  const __m256 qh = _mm256_mul_ps(r, L1);
  const __m256 ql = _mm256_fmsub_ps(r, L1, qh);  // exact
  // c4 0.00961834006011486, c3 0.05550524964928627, c2 0.24022650718688965
  const __m256 p = _mm256_fmadd_ps(_mm256_fmadd_ps(c(0x3c1d963eu), r, c(0x3d635979u)), r, c(0x3e75fdf0u));
  const __m256 lo = _mm256_fmadd_ps(_mm256_mul_ps(r, r), p, _mm256_fmadd_ps(r, c(0xb102e308u), ql));  // -1.9046542121259336e-09: ln2 - L1
  return {th, tl, qh, lo, k};
}
// The short form's value from the reduction with the low part lo: 2^(k/16) (th + tl)(1 + q) as
// f + rho, g = f + rho rounded with a 2^-33 margin, `sure` the lanes whose rounding the margin
// settles (and those below -126, which give +0); n = (k >> 4) * 2^23 for the exponent field.
VEKVM_AVX2_INLINE __m256 exp2MidFinish(__m256 x, const Exp2MidReduced& e, __m256 lo, __m256& sure,
                                       __m256& f, __m256& rho, __m256i& n) {
  auto c = [](uint32_t b) { return _mm256_castsi256_ps(_mm256_set1_epi32(int(b))); };
  const __m256 th = e.th, qh = e.qh;
  const __m256 q = _mm256_add_ps(qh, lo);
  f = _mm256_fmadd_ps(th, q, th);
  rho = _mm256_add_ps(_mm256_fmadd_ps(th, lo, _mm256_fmadd_ps(th, qh, _mm256_sub_ps(th, f))), _mm256_fmadd_ps(e.tl, q, e.tl));
  const __m256 m = c(0x2f000000u);  // 2^-33
  const __m256 g = _mm256_add_ps(f, _mm256_add_ps(rho, m));
  const __m256 low = _mm256_cmp_ps(x, c(0xc2fc0000u), _CMP_LT_OQ);  // -126.0
  sure = _mm256_or_ps(_mm256_cmp_ps(g, _mm256_add_ps(f, _mm256_sub_ps(rho, m)), _CMP_EQ_OQ), low);
  n = _mm256_and_si256(_mm256_slli_epi32(e.k, 19), _mm256_set1_epi32(int(0xff800000u)));
  return _mm256_andnot_ps(low, _mm256_castsi256_ps(_mm256_add_epi32(_mm256_castps_si256(g), n)));
}
// One half, in round to nearest; `ok` keeps all ones only in the lanes the short form settles.
// 2^n: from -126 on 2^n g is a normal number: g lies in [0.97, 2], and at n = -126 r is not
// negative, so that g >= 1.
VEKVM_AVX2_INLINE __m256 exp2MidHalf(__m256 x, __m256& ok) {
  const Exp2MidReduced e = exp2MidReduce(x);
  __m256 sure, f, rho;
  __m256i n;
  const __m256 y = exp2MidFinish(x, e, e.lo, sure, f, rho, n);
  const __m256 top = _mm256_castsi256_ps(_mm256_set1_epi32(int(0x42fc0000u)));  // 126.0
  ok = _mm256_and_ps(ok, _mm256_and_ps(sure, _mm256_cmp_ps(x, top, _CMP_LE_OQ)));
  return y;
}
}  // namespace avx2_detail
VEKVM_AVX2_INLINE f32x16 exp2_23_mid(f32x16 a) {
  return avx2_detail::rounded<kNearest>(
      [](f32x16 x) {
        using namespace avx2_detail;
        const __m256 ones = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
        __m256 ok = ones;
        const f32x16 y{exp2MidHalf(x.lo, ok), exp2MidHalf(x.hi, ok)};
        if (__builtin_expect(_mm256_testc_ps(ok, ones), 1)) return y;
        return f32x16{exp2Half(x.lo), exp2Half(x.hi)};
      },
      a);
}

// The base-2 exponentials of the hyperbolic cosine (32f A21 under round to nearest).
namespace avx2_detail {
// 2^(x + xl) rounded to nearest on the lanes where x >= from, exp2_23(x) on the others; x at
// most 128 (NaN excluded: the caller clamps), |xl| below 2^-16 and 2^(x + xl) below 2^128 where
// it counts. The road of exp2MidHalf, with xl carried in the low part of the reduced argument:
// 2^(r + xl) = 2^r (1 + xl ln2 + ...) adds xl ln2 (1 + q) to q's low part (the square term,
// below 2^-35.9, stays within the margin); on the other lanes xl counts as zero and the low part
// is the one of exp2MidHalf, so that they get exp2_23(x) exactly. `rest` returns xl on those
// lanes and +0 on the lanes that took it. `ok` loses the lanes that the short form leaves
// unsettled (the caller then takes the full form, exp2_23(x), xl dropped). The unscaled value
// f + rho (in [0.97, 2], within 2^-33.7 of 2^(x + xl - n)) and n * 2^23 are returned too.
VEKVM_AVX2_INLINE __m256 exp2MidSumHalf(__m256 x, __m256 xl, __m256 from, __m256& rest, __m256& ok,
                                        __m256& fOut, __m256& rhoOut, __m256i& nOut) {
  const __m256 takes = _mm256_cmp_ps(x, from, _CMP_GE_OQ);
  rest = _mm256_andnot_ps(takes, xl);
  xl = _mm256_and_ps(takes, xl);
  const Exp2MidReduced e = exp2MidReduce(x);
  const __m256 xlL = _mm256_mul_ps(xl, _mm256_castsi256_ps(_mm256_set1_epi32(int(0x3f317218u))));  // 0.6931471824645996
  const __m256 lo = _mm256_fmadd_ps(xlL, _mm256_add_ps(e.qh, e.lo), _mm256_add_ps(e.lo, xlL));
  // 2^n as in exp2MidHalf; at n = 128 the value lies below 2^128, so that g < 1 there.
  __m256 sure;
  const __m256 y = exp2MidFinish(x, e, lo, sure, fOut, rhoOut, nOut);
  ok = _mm256_and_ps(ok, sure);
  return y;
}
// 2^down from the pieces of 2^up (x = up on the lanes that do not take xl): down + 2 + up = d
// is a small number (the rounding errors of y - 1 and -1 - y, recovered exactly), so that
// 2^down = 2^(-n-2) (1 + d ln2) / (f + rho), the quotient 1/(f + rho) as z0 + z0 delta with
// z0 = 1/f and delta = 1 - (f + rho) z0 (its square below 2^-46). Within 2^-33.6 of 2^(down + n + 2)
// in [0.51, 1.03]; the margin and the roundings as in exp2MidHalf. down below -126 gives +0.
VEKVM_AVX2_INLINE __m256 exp2DownHalf(__m256 up, __m256 down, __m256 y, __m256 f, __m256 rho, __m256i n, __m256& ok) {
  auto c = [](uint32_t b) { return _mm256_castsi256_ps(_mm256_set1_epi32(int(b))); };
  const __m256 one = c(0x3f800000u);
  const __m256 e1 = _mm256_sub_ps(_mm256_add_ps(up, one), y);  // up - (y - 1), exact
  const __m256 hi = _mm256_max_ps(y, one), lo = _mm256_min_ps(y, one);
  const __m256 e2 = _mm256_add_ps(_mm256_add_ps(down, hi), lo);  // down - (-1 - y), exact
  const __m256 d = _mm256_add_ps(e1, e2);
  const __m256 z0 = _mm256_div_ps(one, f);
  const __m256 delta = _mm256_fnmadd_ps(rho, z0, _mm256_fnmadd_ps(f, z0, one));
  const __m256 zl = _mm256_mul_ps(z0, _mm256_fmadd_ps(d, c(0x3f317218u), delta));  // 0.6931471824645996
  const __m256 m = c(0x2f000000u);  // 2^-33
  const __m256 g = _mm256_add_ps(z0, _mm256_add_ps(zl, m));
  const __m256 low = _mm256_cmp_ps(down, c(0xc2fc0000u), _CMP_LT_OQ);  // -126.0
  const __m256 sure = _mm256_or_ps(_mm256_cmp_ps(g, _mm256_add_ps(z0, _mm256_sub_ps(zl, m)), _CMP_EQ_OQ), low);
  ok = _mm256_and_ps(ok, sure);
  // 2^(-n-2): from down = -126 on the value is a normal number
  const __m256i s = _mm256_sub_epi32(_mm256_set1_epi32(-0x01000000), n);
  return _mm256_andnot_ps(low, _mm256_castsi256_ps(_mm256_add_epi32(_mm256_castps_si256(g), s)));
}
}  // namespace avx2_detail
// The three base-2 exponentials of the hyperbolic cosine's sum e^a/2 + e^-a/2 under round to
// nearest, for y in [0, 126] (other lanes: any values), up = y - 1 clamped to 128, down = -1 - y,
// both rounded to nearest: eu = exp2MidSumHalf(up, w, from), ew = exp2_23_small of its `rest`,
// ed = exp2_23(down) from eu's pieces (exp2DownHalf), in one window and one half of the lanes
// after the other (sixteen lanes at once keep more values live than the registers hold). A half
// whose short forms leave a lane unsure takes the full form there; `unsure` is set when eu did
// (the lanes that took w then have exp2_23(up) in eu).
VEKVM_AVX2_INLINE void exp2_23_cosh_parts(f32x16 y, f32x16 up, f32x16 down, f32x16 w, f32x16 from, f32x16& eu,
                                          f32x16& ew, f32x16& ed, bool& unsure) {
  using namespace avx2_detail;
  bool settled = true;
  f32x16 res[3];
  auto half = [&settled](__m256 yy, __m256 u, __m256 d, __m256 wl, __m256 fr, __m256* out) __attribute__((always_inline)) {
    const __m256 ones = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
    __m256 ok = ones, okd = ones, rest, f, rho;
    __m256i n;
    out[0] = exp2MidSumHalf(u, wl, fr, rest, ok, f, rho, n);
    out[2] = exp2DownHalf(u, d, yy, f, rho, n, okd);
    if (__builtin_expect(!_mm256_testc_ps(ok, ones), 0)) {
      settled = false;
      out[0] = exp2Half(u);
    }
    if (__builtin_expect(!_mm256_testc_ps(okd, ones), 0)) out[2] = exp2Half(d);
    out[1] = exp2SmallHalf(rest);
  };
  rounded_group<kNearest, 5>(
      [&](f32x16& yy, f32x16& u, f32x16& d, f32x16& wl, f32x16& fr, f32x16& r0, f32x16& r1, f32x16& r2) __attribute__((always_inline)) {
        __m256 lo[3], hi[3];
        half(yy.lo, u.lo, d.lo, wl.lo, fr.lo, lo);
        half(yy.hi, u.hi, d.hi, wl.hi, fr.hi, hi);
        r0 = {lo[0], hi[0]};
        r1 = {lo[1], hi[1]};
        r2 = {lo[2], hi[2]};
      },
      y, up, down, w, from, res[0], res[1], res[2]);
  eu = res[0];
  ew = res[1];
  ed = res[2];
  unsure = !settled;
}

// The same floats as exp2_23_cosh_parts (or, without w, those of exp2_23_mid at up and down),
// computed in double precision from one reduction: x = up + w' (w' = w where up >= from, else
// 0; the sum is rounded only where w' lies far below 2^-24, and then by less than 2^-46) = n + r
// with n the nearest integer and |r| <= 1/2; 2^x = 2^n P(r) with P(r) = 1 + r q(r), q of degree 7
// (relative error of P below 2^-39.7 on [-1/2, 1/2], its evaluation below 2^-51), and 2^down =
// 2^(-n-2) P(-r) 2^d, where d = x + down + 2 (exact, the rounding errors of y - 1 and -1 - y,
// |d| <= 2^-15) and 2^d = 1 + d ln2 + (d ln2)^2/2 to 2^-47. P(r) and P(-r) share the even and odd
// parts of q. The full form's double (exp2Quarter) lies within 2^-41.5 of 2^x, so both doubles
// are within 2^-39.4 of each other and, in units of the last place of the double, within 2^14:
// where the low 29 bits of each double (the bits the conversion to float drops) lie at least
// 2^15 from 2^28, the halfway point, both round to the same float. About one lane in 8000 fails
// that test; a vector holding one returns false and the caller takes the exact forms. Lanes
// with down below -126 get +0 for 2^down as the full form gives (their test can only send a
// vector to the exact forms in vain). Results of up above 128 and of NaN lanes are unspecified.
// Runs in round to nearest with exceptions suppressed.
namespace avx2_detail {
struct Exp2Pair {
  __m128 eu, ed;
  __m256i low;  // the low words of the two doubles of each lane
};
template <bool kW>
VEKVM_AVX2_INLINE Exp2Pair exp2PairQuarter(__m128 up4, __m128 down4, __m128 xl4) {
  auto c = [](uint64_t b) { return _mm256_castsi256_pd(_mm256_set1_epi64x(int64_t(b))); };
  const __m256d u = _mm256_cvtps_pd(up4), dn = _mm256_cvtps_pd(down4);
  const __m256d one = c(0x3ff0000000000000ull);
  Exp2Pair o;
  const __m256d x = kW ? _mm256_add_pd(u, _mm256_cvtps_pd(xl4)) : u;
  const __m256d shift = c(0x4338000000000000ull);  // 2^52 + 2^51
  const __m256d t = _mm256_add_pd(x, shift);
  const __m256d r = _mm256_sub_pd(x, _mm256_sub_pd(t, shift));  // exact
  const __m256d r2 = _mm256_mul_pd(r, r);
  // q(r) = (2^r - 1)/r: c0 + c2 r^2 + c4 r^4 + c6 r^6 (even) and c1 + c3 r^2 + c5 r^4 + c7 r^6 (odd)
  __m256d qe = _mm256_fmadd_pd(c(0x3ef00ee071c7c030ull), r2, c(0x3f55d872975c4ed2ull));  // 1.5314209223349525e-05, 0.0013333434157560176
  __m256d qo = _mm256_fmadd_pd(c(0x3eb663487d8abc81ull), r2, c(0x3f24306c1165a375ull));  // 1.3344183484134179e-06, 0.0001540309828656179
  qe = _mm256_fmadd_pd(qe, r2, c(0x3fac6b08defc25fdull));  // 0.05550410959228811
  qo = _mm256_fmadd_pd(qo, r2, c(0x3f83b2ab7f3b3217ull));  // 0.009618129558838935
  qe = _mm256_fmadd_pd(qe, r2, c(0x3fe62e42fef7a78bull));  // 0.6931471805412327
  qo = _mm256_fmadd_pd(qo, r2, c(0x3fcebfbdff7c5a79ull));  // 0.2402265069474259
  const __m256d ev = _mm256_fmadd_pd(r2, qo, one), od = _mm256_mul_pd(r, qe);
  const __m256d pu = _mm256_add_pd(ev, od), pm = _mm256_sub_pd(ev, od);  // P(r), P(-r)
  // e = d ln2/2 = (x + down + 2) ln2/2 in one rounding; 2^d - 1 = 2e + 2e^2
  const __m256d e = _mm256_fmadd_pd(_mm256_add_pd(x, dn), c(0x3fd62e42fefa39efull), c(0x3fe62e42fefa39efull));  // ln2/2, ln2 0.6931471805599453
  const __m256d de = _mm256_add_pd(e, e);
  const __m256d pd = _mm256_fmadd_pd(pm, _mm256_fmadd_pd(de, e, de), pm);
  // 2^n and 2^(-n-2) on the exponent field: t holds n in its low bits
  const __m256i nb = _mm256_slli_epi64(_mm256_castpd_si256(t), 52);
  const __m256i vu = _mm256_add_epi64(_mm256_castpd_si256(pu), nb);
  const __m256i vd = _mm256_sub_epi64(_mm256_castpd_si256(pd), _mm256_add_epi64(nb, _mm256_set1_epi64x(int64_t(2) << 52)));
  o.low = _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(vu), _mm256_castsi256_ps(vd), 0x88));
  o.eu = _mm256_cvtpd_ps(_mm256_castsi256_pd(vu));
  o.ed = _mm256_cvtpd_ps(_mm256_castsi256_pd(vd));
  return o;
}
// Eight lanes: eu and ed, x = up + xl (kW) or up; `bad` gets all ones in the words of the lanes
// left unsure.
template <bool kW>
VEKVM_AVX2_INLINE void exp2PairHalf(__m256 up, __m256 down, __m256 xl, __m256& eu, __m256& ed, __m256i& bad) {
  const Exp2Pair l = exp2PairQuarter<kW>(_mm256_castps256_ps128(up), _mm256_castps256_ps128(down), _mm256_castps256_ps128(xl));
  const Exp2Pair h = exp2PairQuarter<kW>(_mm256_extractf128_ps(up, 1), _mm256_extractf128_ps(down, 1),
                                         kW ? _mm256_extractf128_ps(xl, 1) : _mm_setzero_ps());
  auto join = [](__m128 a, __m128 b) { return _mm256_insertf128_ps(_mm256_castps128_ps256(a), b, 1); };
  const __m256 low = _mm256_cmp_ps(down, _mm256_castsi256_ps(_mm256_set1_epi32(int(0xc2fc0000u))), _CMP_LT_OQ);  // -126.0
  eu = join(l.eu, h.eu);
  ed = _mm256_andnot_ps(low, join(l.ed, h.ed));
  // the low 29 bits of each double within 2^15 of 2^28
  const __m256i k0 = _mm256_set1_epi32(int(0xf0008000u)), m29 = _mm256_set1_epi32(0x1fffffff), t2 = _mm256_set1_epi32(0x00010000);  // 2^15 - 2^28, 2^16
  const __m256i a = _mm256_and_si256(_mm256_add_epi32(l.low, k0), m29), b = _mm256_and_si256(_mm256_add_epi32(h.low, k0), m29);
  bad = _mm256_or_si256(bad, _mm256_or_si256(_mm256_cmpgt_epi32(t2, a), _mm256_cmpgt_epi32(t2, b)));
}
// 2^w rounded to float as exp2SmallHalf rounds it, for |w| <= 2^-17, in single precision: g =
// 1 + w L1 rounded, its exact residual rho = 1 + w L1 - g (within 2^-48), and 2^w = 1 + w L1 + c
// with |c| <= 2^-36 (the square term and w (ln2 - L1)); exp2SmallHalf's double lies within 2^-50
// of 2^w. Where |rho| stays 2^-35 below half the spacing of the floats on the side of 2^w
// (2^-24 above 1, 2^-25 below; w's sign tells the side), 2^w and that double lie strictly
// inside g's rounding interval, and g is the float. `unsure` gets all ones in the other lanes
// (an exhaustive comparison over every |w| <= 2^-17 finds about one in 16000, none wrong among
// the others). Round to nearest.
VEKVM_AVX2_INLINE __m256 exp2SmallSingle(__m256 w, __m256& unsure) {
  auto c = [](uint32_t b) { return _mm256_castsi256_ps(_mm256_set1_epi32(int(b))); };
  const __m256 one = c(0x3f800000u), L1 = c(0x3f317218u);  // 0.6931471824645996
  const __m256 g = _mm256_fmadd_ps(w, L1, one);
  const __m256 rho = _mm256_fmadd_ps(w, L1, _mm256_sub_ps(one, g));  // 1 - g exact
  const __m256 lim = _mm256_blendv_ps(c(0x337fe000u), c(0x32ffc000u), w);  // 2^-24 - 2^-35, 2^-25 - 2^-35
  const __m256 mag = _mm256_and_ps(rho, c(0x7fffffffu));
  unsure = _mm256_or_ps(unsure, _mm256_cmp_ps(mag, lim, _CMP_GE_OQ));
  return g;
}
}  // namespace avx2_detail
// exp2_23_cosh_parts' eu, ew and ed by the road above (kAnyFrom: some lane may reach `from`);
// false (results unspecified) where a lane is left unsure: the caller then takes
// exp2_23_cosh_parts.
template <bool kAnyFrom>
VEKVM_AVX2_INLINE bool exp2_23_cosh_quick(f32x16 up, f32x16 down, f32x16 w, f32x16 from, f32x16& eu, f32x16& ew, f32x16& ed) {
  using namespace avx2_detail;
  __m256i bad = _mm256_setzero_si256();
  __m256 unsureW = _mm256_setzero_ps();
  f32x16 res[4];
  rounded_group<kNearest, 4>(
      [&](f32x16& u, f32x16& d, f32x16& wl, f32x16& fr, f32x16& r0, f32x16& r1, f32x16& r2, f32x16& r3) __attribute__((always_inline)) {
        auto half = [&](__m256 uu, __m256 dd, __m256 ww, __m256 ff, __m256& o0, __m256& o1, __m256& o2, __m256& o3) __attribute__((always_inline)) {
          if constexpr (kAnyFrom) {
            const __m256 takes = _mm256_cmp_ps(uu, ff, _CMP_GE_OQ);
            o3 = _mm256_andnot_ps(takes, ww);
            exp2PairHalf<true>(uu, dd, _mm256_and_ps(takes, ww), o0, o2, bad);
          } else {
            o3 = ww;
            exp2PairHalf<false>(uu, dd, ww, o0, o2, bad);
          }
          o1 = exp2SmallSingle(o3, unsureW);
        };
        half(u.lo, d.lo, wl.lo, fr.lo, r0.lo, r1.lo, r2.lo, r3.lo);
        half(u.hi, d.hi, wl.hi, fr.hi, r0.hi, r1.hi, r2.hi, r3.hi);
      },
      up, down, w, from, res[0], res[1], res[2], res[3]);
  eu = res[0];
  ed = res[2];
  // the rare vector with a lane that the single-precision 2^w leaves unsure: exp2SmallHalf
  ew = __builtin_expect(_mm256_testz_ps(unsureW, unsureW), 1) ? res[1] : exp2_23_small(res[3]);
  return _mm256_testz_si256(bad, bad);
}
// exp2_23_mid(up) and exp2_23_mid(down), up = y - 1 and down = -1 - y with y >= 0 as the caller
// rounds them, up at most 126 (clamped): the same road without w; false where a lane is unsure.
VEKVM_AVX2_INLINE bool exp2_23_pair_quick(f32x16 up, f32x16 down, f32x16& eu, f32x16& ed) {
  using namespace avx2_detail;
  __m256i bad = _mm256_setzero_si256();
  f32x16 res[2];
  rounded_group<kNearest, 2>(
      [&](f32x16& u, f32x16& d, f32x16& r0, f32x16& r2) __attribute__((always_inline)) {
        const __m256 zero = _mm256_setzero_ps();
        exp2PairHalf<false>(u.lo, d.lo, zero, r0.lo, r2.lo, bad);
        exp2PairHalf<false>(u.hi, d.hi, zero, r0.hi, r2.hi, bad);
      },
      up, down, res[0], res[1]);
  eu = res[0];
  ed = res[1];
  return _mm256_testz_si256(bad, bad);
}
// The same for lanes that may reach `from` (up clamped to 128 instead): there up carries w =
// (a log2e - y) + a (log2 e - head), the low part of a log2 e with y its head (formed here, in
// round to nearest), and 2^down is +0.
VEKVM_AVX2_INLINE bool exp2_23_pair_quick_from(f32x16 a, f32x16 y, f32x16 up, f32x16 down, f32x16 from, f32x16& eu, f32x16& ed) {
  using namespace avx2_detail;
  __m256i bad = _mm256_setzero_si256();
  f32x16 res[2];
  rounded_group<kNearest, 5>(
      [&](f32x16& aa, f32x16& yy, f32x16& u, f32x16& d, f32x16& fr, f32x16& r0, f32x16& r2) __attribute__((always_inline)) {
        auto half = [&bad](__m256 av, __m256 yv, __m256 uv, __m256 dv, __m256 fv, __m256& o0, __m256& o2) __attribute__((always_inline)) {
          const __m256 hi = _mm256_castsi256_ps(_mm256_set1_epi32(0x3fb8aa3b));  // 1.4426950216293335
          const __m256 lo = _mm256_castsi256_ps(_mm256_set1_epi32(0x32a57060));  // 1.925963033500011e-08
          const __m256 w = fmadd(av, lo, fmsub(hi, av, yv));
          exp2PairHalf<true>(uv, dv, _mm256_and_ps(_mm256_cmp_ps(uv, fv, _CMP_GE_OQ), w), o0, o2, bad);
        };
        half(aa.lo, yy.lo, u.lo, d.lo, fr.lo, r0.lo, r2.lo);
        half(aa.hi, yy.hi, u.hi, d.hi, fr.hi, r0.hi, r2.hi);
      },
      a, y, up, down, from, res[0], res[1]);
  eu = res[0];
  ed = res[1];
  return _mm256_testz_si256(bad, bad);
}

// exp2_23_cosh_quick<false>'s eu, ew and ed (and exp2_23_pair_quick's eu and ed without w) in
// fewer operations and shorter chains, for vectors whose lanes all lie below the vector limit (y
// below 126, no NaN, so up below 125), by the same road: x = up = n + r (n the nearest integer,
// ties to even, as the shifter's sum rounds it), 2^up = 2^n P(r), 2^down = 2^(-n) P(-r) 2^d / 4
// with the same P, its even and odd parts each as (c0 + c2 r^2) + r^4 (c4 + c6 r^2) and P(r),
// P(-r) one fused step each from the even part; 2^d / 4 is a quadratic in s = up + down = d - 2
// (exact): (1 + d ln2 + (d ln2)^2/2) / 4 rewritten in s, within 2^-50 of 2^d / 4 for |d| <= 2^-15
// (the cubic term's neglect, the cancellation of its terms near s = -2 and the coefficients'
// roundings together). The doubles so formed lie within 2^-39.6 of 2^up and 2^down, and the same
// 2^15-unit test of their low 29 bits applies; the least such distance of all lanes is kept (one
// minimum per four lanes) and tested once. Constants are read from memory as whole vectors.
namespace avx2_detail {
alignas(32) inline constexpr double kCoshPairK[][4] = {
#define VEKVM_Q(b) {__builtin_bit_cast(double, b), __builtin_bit_cast(double, b), __builtin_bit_cast(double, b), __builtin_bit_cast(double, b)}
    VEKVM_Q(0x4338000000000000ull),  // 6755399441055744.0 = 2^52 + 2^51 (0)
    VEKVM_Q(0x3ef00ee071c7c030ull),  // 1.5314209223349525e-05 (1; q's even part, c6 first)
    VEKVM_Q(0x3f55d872975c4ed2ull),  // 0.0013333434157560176 (2)
    VEKVM_Q(0x3fac6b08defc25fdull),  // 0.05550410959228811 (3)
    VEKVM_Q(0x3fe62e42fef7a78bull),  // 0.6931471805412327 (4)
    VEKVM_Q(0x3eb663487d8abc81ull),  // 1.3344183484134179e-06 (5; q's odd part, c7 first)
    VEKVM_Q(0x3f24306c1165a375ull),  // 0.0001540309828656179 (6)
    VEKVM_Q(0x3f83b2ab7f3b3217ull),  // 0.009618129558838935 (7)
    VEKVM_Q(0x3fcebfbdff7c5a79ull),  // 0.2402265069474259 (8)
    VEKVM_Q(0x3ff0000000000000ull),  // 1.0 (9)
    VEKVM_Q(0x3faebfbdff82c58full),  // 0.06005662673977518 = ln2^2/8 (10)
    VEKVM_Q(0x3fda77007f3e7fbfull),  // 0.41351330209908704 = (ln2 + 2 ln2^2)/4 (11)
    VEKVM_Q(0x3feac710ff5dce5bull),  // 0.8368000972390733 = (1 + 2 ln2 + 2 ln2^2)/4 (12)
#undef VEKVM_Q
};
// The test's integers: 2^15 - 2^28 (wrapping) and the mask of the low 29 bits, in each word.
inline constexpr uint32_t kNearShift = (1u << 15) - (1u << 28), kLow29 = (1u << 29) - 1;
alignas(32) inline constexpr uint32_t kCoshPairTest[][8] = {
    {kNearShift, kNearShift, kNearShift, kNearShift, kNearShift, kNearShift, kNearShift, kNearShift},
    {kLow29, kLow29, kLow29, kLow29, kLow29, kLow29, kLow29, kLow29},
};
// Operations with a constant read from memory as their last operand (the compiler, knowing the
// values, would broadcast each into a register of its own and spill them).
template <class T> VEKVM_AVX2_INLINE const T& coshK(int i) { return *reinterpret_cast<const T*>(kCoshPairK[i]); }
VEKVM_AVX2_INLINE __m256d fmaddK(__m256d a, __m256d b, int i) {  // a b + K[i]
  asm("vfmadd213pd %2, %1, %0" : "+x"(a) : "x"(b), "m"(coshK<__m256d>(i)));
  return a;
}
VEKVM_AVX2_INLINE __m256d loadK(int i) {  // a load of its own at each use
  __m256d r;
  asm volatile("vmovapd %1, %0" : "=x"(r) : "m"(coshK<__m256d>(i)));
  return r;
}
VEKVM_AVX2_INLINE __m256d addK(__m256d a, int i) {
  __m256d r;
  asm("vaddpd %2, %1, %0" : "=x"(r) : "x"(a), "m"(coshK<__m256d>(i)));
  return r;
}
VEKVM_AVX2_INLINE __m256i testK(__m256i a) {  // (a + (2^15 - 2^28)) & (2^29 - 1)
  __m256i r;
  asm("vpaddd %2, %1, %0\n\tvpand %3, %0, %0" : "=&x"(r) : "x"(a), "m"(*reinterpret_cast<const __m256i*>(kCoshPairTest[0])),
      "m"(*reinterpret_cast<const __m256i*>(kCoshPairTest[1])));
  return r;
}
// N groups of four lanes side by side, stage by stage (the chain of one group is long; its
// neighbours fill the gaps): 2^up and 2^down rounded to float; `near` keeps the least distance
// (plus 2^15) of a double's low 29 bits from their halfway point.
// kX: the reduction takes up + xl (xl zero but in the lanes from the vector limit on).
template <int N, bool kX>
VEKVM_AVX2_INLINE void coshPairQuarters(const __m128* up4, const __m128* down4, const __m128* xl4, __m128* eu, __m128* ed,
                                        __m256i& near) {
  __m256d u[N], t[N], r[N], r2[N], r4[N], qe[N], qo[N], x[N];
#define VEKVM_EACH _Pragma("GCC unroll 8") for (int k = 0; k < N; ++k)
  VEKVM_EACH u[k] = _mm256_cvtps_pd(up4[k]);
  VEKVM_EACH x[k] = kX ? _mm256_add_pd(u[k], _mm256_cvtps_pd(xl4[k])) : u[k];
  VEKVM_EACH t[k] = addK(x[k], 0);
  VEKVM_EACH r[k] = _mm256_sub_pd(x[k], _mm256_round_pd(x[k], _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC));  // exact
  VEKVM_EACH r2[k] = _mm256_mul_pd(r[k], r[k]);
  VEKVM_EACH r4[k] = _mm256_mul_pd(r2[k], r2[k]);
  // q's even and odd parts, each as (c0 + c2 r^2) + r^4 (c4 + c6 r^2)
  VEKVM_EACH qe[k] = fmaddK(loadK(1), r2[k], 2);
  VEKVM_EACH x[k] = fmaddK(loadK(3), r2[k], 4);
  VEKVM_EACH qe[k] = _mm256_fmadd_pd(qe[k], r4[k], x[k]);
  VEKVM_EACH qo[k] = fmaddK(loadK(5), r2[k], 6);
  VEKVM_EACH x[k] = fmaddK(loadK(7), r2[k], 8);
  VEKVM_EACH qo[k] = _mm256_fmadd_pd(qo[k], r4[k], x[k]);
  VEKVM_EACH qo[k] = fmaddK(qo[k], r2[k], 9);  // the even part of P
  // 2^d / 4 from s = up + down
  VEKVM_EACH x[k] = _mm256_add_pd(u[k], _mm256_cvtps_pd(down4[k]));
  VEKVM_EACH x[k] = fmaddK(fmaddK(loadK(10), x[k], 11), x[k], 12);
  VEKVM_EACH {
    const __m256d pu = _mm256_fmadd_pd(r[k], qe[k], qo[k]), pm = _mm256_fnmadd_pd(r[k], qe[k], qo[k]);  // P(r), P(-r)
    const __m256d pd = _mm256_mul_pd(pm, x[k]);
    // 2^n and 2^(-n) on the exponent field: t holds n in its low bits
    const __m256i nb = _mm256_slli_epi64(_mm256_castpd_si256(t[k]), 52);
    const __m256i vu = _mm256_add_epi64(_mm256_castpd_si256(pu), nb);
    const __m256i vd = _mm256_sub_epi64(_mm256_castpd_si256(pd), nb);
    const __m256i low = _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(vu), _mm256_castsi256_ps(vd), 0x88));
    near = _mm256_min_epi32(near, testK(low));
    eu[k] = _mm256_cvtpd_ps(_mm256_castsi256_pd(vu));
    ed[k] = _mm256_cvtpd_ps(_mm256_castsi256_pd(vd));
  }
#undef VEKVM_EACH
}
// Eight lanes.
template <bool kX = false>
VEKVM_AVX2_INLINE void coshPairFastHalf(__m256 up, __m256 down, __m256& eu, __m256& ed, __m256i& near, __m256 xl = __m256()) {
  const __m128 u4[2] = {_mm256_castps256_ps128(up), _mm256_extractf128_ps(up, 1)};
  const __m128 d4[2] = {_mm256_castps256_ps128(down), _mm256_extractf128_ps(down, 1)};
  __m128 x4[2];
  if constexpr (kX) x4[0] = _mm256_castps256_ps128(xl), x4[1] = _mm256_extractf128_ps(xl, 1);
  __m128 eu4[2], ed4[2];
  coshPairQuarters<2, kX>(u4, d4, x4, eu4, ed4, near);
  eu = _mm256_insertf128_ps(_mm256_castps128_ps256(eu4[0]), eu4[1], 1);
  // down below -126: +0 as the full form gives
  const __m256 low = _mm256_cmp_ps(down, _mm256_castsi256_ps(_mm256_set1_epi32(int(0xc2fc0000u))), _CMP_LT_OQ);  // -126.0
  ed = _mm256_andnot_ps(low, _mm256_insertf128_ps(_mm256_castps128_ps256(ed4[0]), ed4[1], 1));
}
}  // namespace avx2_detail
// kW: ew = 2^w as well (exp2SmallSingle); without, ew is left as it is. Only where the call
// rounds to nearest with its flags unseen (call_rounds_to_nearest_unseen): no window is opened.
// false where a lane of eu or ed is left unsure (about one vector in 250): the caller then
// takes the general road.
template <bool kW>
VEKVM_AVX2_INLINE bool exp2_23_cosh_fast(f32x16 up, f32x16 down, f32x16 w, f32x16& eu, f32x16& ew, f32x16& ed) {
  using namespace avx2_detail;
  __m256i near = _mm256_set1_epi32(int(kLow29));
  __m256 unsureW = _mm256_setzero_ps();
  coshPairFastHalf(up.lo, down.lo, eu.lo, ed.lo, near);
  coshPairFastHalf(up.hi, down.hi, eu.hi, ed.hi, near);
  if constexpr (kW) {
    ew.lo = exp2SmallSingle(w.lo, unsureW);
    ew.hi = exp2SmallSingle(w.hi, unsureW);
    // the rare vector with a lane that the single-precision 2^w leaves unsure: exp2SmallHalf
    if (__builtin_expect(!_mm256_testz_ps(unsureW, unsureW), 0)) ew = {exp2SmallHalf(w.lo), exp2SmallHalf(w.hi)};
  }
  const __m256i bad = _mm256_cmpgt_epi32(_mm256_set1_epi32(1 << 16), near);
  return _mm256_testz_si256(bad, bad);
}

// The same for a vector with lanes from the vector limit on (up >= from, 124.99997711181641: a
// from 87.33653259277344) up to the overflow threshold, no NaN: there the reduction takes up + w
// (2^(up + w) rounded once, e^a/2 as the special routine rounds it), 2^w is 1 and 2^down +0, as
// exp2_23_cosh_quick<true> gives them; kW as above (without, w serves those lanes only).
template <bool kW>
VEKVM_AVX2_INLINE bool exp2_23_cosh_fast_from(f32x16 up, f32x16 down, f32x16 w, f32x16 from, f32x16& eu, f32x16& ew,
                                              f32x16& ed) {
  using namespace avx2_detail;
  __m256i near = _mm256_set1_epi32(int(kLow29));
  __m256 unsureW = _mm256_setzero_ps();
  const __m256 tl = _mm256_cmp_ps(up.lo, from.lo, _CMP_GE_OQ), th = _mm256_cmp_ps(up.hi, from.hi, _CMP_GE_OQ);
  coshPairFastHalf<true>(up.lo, down.lo, eu.lo, ed.lo, near, _mm256_and_ps(tl, w.lo));
  coshPairFastHalf<true>(up.hi, down.hi, eu.hi, ed.hi, near, _mm256_and_ps(th, w.hi));
  if constexpr (kW) {
    const f32x16 rest = {_mm256_andnot_ps(tl, w.lo), _mm256_andnot_ps(th, w.hi)};
    ew.lo = exp2SmallSingle(rest.lo, unsureW);
    ew.hi = exp2SmallSingle(rest.hi, unsureW);
    if (__builtin_expect(!_mm256_testz_ps(unsureW, unsureW), 0)) ew = {exp2SmallHalf(rest.lo), exp2SmallHalf(rest.hi)};
  }
  const __m256i bad = _mm256_cmpgt_epi32(_mm256_set1_epi32(1 << 16), near);
  return _mm256_testz_si256(bad, bad);
}

// Whether the caller's rounding (the one of the plain operations) is to nearest.
VEKVM_AVX2_INLINE bool rounds_to_nearest() {
  using namespace avx2_detail;
  const uint32_t st = gCall.state;
  const uint32_t csr = (st & kInCall) ? st : read_mxcsr();
  return (csr & kMxcsrRounding) == 0;
}

// ---- integer lane operations -----------------------------------------------------------------------
#define VEKVM_AVX2_IBASE(T, W)                                                                      \
  VEKVM_AVX2_INLINE T operator+(T a, T b) { return {_mm256_add_epi##W(a.lo, b.lo), _mm256_add_epi##W(a.hi, b.hi)}; } \
  VEKVM_AVX2_INLINE T operator-(T a, T b) { return {_mm256_sub_epi##W(a.lo, b.lo), _mm256_sub_epi##W(a.hi, b.hi)}; } \
  VEKVM_AVX2_INLINE T operator&(T a, T b) { return {_mm256_and_si256(a.lo, b.lo), _mm256_and_si256(a.hi, b.hi)}; }  \
  VEKVM_AVX2_INLINE T operator|(T a, T b) { return {_mm256_or_si256(a.lo, b.lo), _mm256_or_si256(a.hi, b.hi)}; }    \
  VEKVM_AVX2_INLINE T operator^(T a, T b) { return {_mm256_xor_si256(a.lo, b.lo), _mm256_xor_si256(a.hi, b.hi)}; }  \
  VEKVM_AVX2_INLINE T andnot(T a, T b) { return {_mm256_andnot_si256(a.lo, b.lo), _mm256_andnot_si256(a.hi, b.hi)}; } \
  template <int N> VEKVM_AVX2_INLINE T sll(T a) { return {_mm256_slli_epi##W(a.lo, N), _mm256_slli_epi##W(a.hi, N)}; } \
  template <int N> VEKVM_AVX2_INLINE T srl(T a) { return {_mm256_srli_epi##W(a.lo, N), _mm256_srli_epi##W(a.hi, N)}; } \
  VEKVM_AVX2_INLINE T sllv(T a, T n) { return {_mm256_sllv_epi##W(a.lo, n.lo), _mm256_sllv_epi##W(a.hi, n.hi)}; }   \
  VEKVM_AVX2_INLINE T srlv(T a, T n) { return {_mm256_srlv_epi##W(a.lo, n.lo), _mm256_srlv_epi##W(a.hi, n.hi)}; }
VEKVM_AVX2_IBASE(i32x16, 32)
VEKVM_AVX2_IBASE(i64x8, 64)
#undef VEKVM_AVX2_IBASE
// Compares of integer lanes: one mask bit per lane, the low half's lanes first.
#define VEKVM_AVX2_ICMP(T, M, W, HALF)                                                              \
  VEKVM_AVX2_INLINE M cmp_eq(T a, T b) {                                                            \
    using namespace avx2_detail;                                                                    \
    return M(movemask##W(_mm256_cmpeq_epi##W(a.lo, b.lo)) | (movemask##W(_mm256_cmpeq_epi##W(a.hi, b.hi)) << HALF)); \
  }                                                                                                 \
  VEKVM_AVX2_INLINE M cmp_gt(T a, T b) {                                                            \
    using namespace avx2_detail;                                                                    \
    return M(movemask##W(_mm256_cmpgt_epi##W(a.lo, b.lo)) | (movemask##W(_mm256_cmpgt_epi##W(a.hi, b.hi)) << HALF)); \
  }                                                                                                 \
  VEKVM_AVX2_INLINE M cmp_lt(T a, T b) { return cmp_gt(b, a); }                                     \
  VEKVM_AVX2_INLINE M cmp_ugt(T a, T b) {                                                           \
    using namespace avx2_detail;                                                                    \
    return M(movemask##W(ugt##W(a.lo, b.lo)) | (movemask##W(ugt##W(a.hi, b.hi)) << HALF));          \
  }                                                                                                 \
  VEKVM_AVX2_INLINE M cmp_ult(T a, T b) { return cmp_ugt(b, a); }                                   \
  VEKVM_AVX2_INLINE M cmp_uge(T a, T b) { return M(~cmp_ult(a, b)); }
VEKVM_AVX2_ICMP(i32x16, mask16, 32, 8)
VEKVM_AVX2_ICMP(i64x8, mask8, 64, 4)
#undef VEKVM_AVX2_ICMP

template <int N> VEKVM_AVX2_INLINE i32x16 sra(i32x16 a) { return {_mm256_srai_epi32(a.lo, N), _mm256_srai_epi32(a.hi, N)}; }
VEKVM_AVX2_INLINE i32x16 srav(i32x16 a, i32x16 n) { return {_mm256_srav_epi32(a.lo, n.lo), _mm256_srav_epi32(a.hi, n.hi)}; }
VEKVM_AVX2_INLINE i32x16 min(i32x16 a, i32x16 b) { return {_mm256_min_epi32(a.lo, b.lo), _mm256_min_epi32(a.hi, b.hi)}; }
VEKVM_AVX2_INLINE i32x16 max(i32x16 a, i32x16 b) { return {_mm256_max_epi32(a.lo, b.lo), _mm256_max_epi32(a.hi, b.hi)}; }
VEKVM_AVX2_INLINE i32x16 umin(i32x16 a, i32x16 b) { return {_mm256_min_epu32(a.lo, b.lo), _mm256_min_epu32(a.hi, b.hi)}; }
VEKVM_AVX2_INLINE i32x16 umax(i32x16 a, i32x16 b) { return {_mm256_max_epu32(a.lo, b.lo), _mm256_max_epu32(a.hi, b.hi)}; }
VEKVM_AVX2_INLINE i32x16 mullo(i32x16 a, i32x16 b) { return {_mm256_mullo_epi32(a.lo, b.lo), _mm256_mullo_epi32(a.hi, b.hi)}; }

// 64-bit lanes: arithmetic shifts, minima, maxima and products from 32-bit pieces.
namespace avx2_detail {
VEKVM_AVX2_INLINE __m256i sra64(__m256i a, __m256i n) {  // n in [0, 63]
  const __m256i s = _mm256_cmpgt_epi64(_mm256_setzero_si256(), a);
  return _mm256_or_si256(_mm256_srlv_epi64(a, n), _mm256_sllv_epi64(s, _mm256_sub_epi64(_mm256_set1_epi64x(64), n)));
}
VEKVM_AVX2_INLINE __m256i clampShift64(__m256i n) {  // counts of 64 or more (as unsigned) act as 63
  const __m256i big = _mm256_cmpeq_epi64(_mm256_and_si256(n, _mm256_set1_epi64x(~int64_t(63))), _mm256_setzero_si256());
  return _mm256_blendv_epi8(_mm256_set1_epi64x(63), n, big);
}
VEKVM_AVX2_INLINE __m256i mullo64(__m256i a, __m256i b) {
  const __m256i lo = _mm256_mul_epu32(a, b);
  const __m256i cross = _mm256_add_epi64(_mm256_mul_epu32(_mm256_srli_epi64(a, 32), b),
                                         _mm256_mul_epu32(a, _mm256_srli_epi64(b, 32)));
  return _mm256_add_epi64(lo, _mm256_slli_epi64(cross, 32));
}
}  // namespace avx2_detail
template <int N> VEKVM_AVX2_INLINE i64x8 sra(i64x8 a) {
  using namespace avx2_detail;
  const __m256i n = _mm256_set1_epi64x(unsigned(N) >= 64 ? 63 : N);
  return {sra64(a.lo, n), sra64(a.hi, n)};
}
VEKVM_AVX2_INLINE i64x8 srav(i64x8 a, i64x8 n) {
  using namespace avx2_detail;
  return {sra64(a.lo, clampShift64(n.lo)), sra64(a.hi, clampShift64(n.hi))};
}
VEKVM_AVX2_INLINE i64x8 min(i64x8 a, i64x8 b) {
  return {_mm256_blendv_epi8(a.lo, b.lo, _mm256_cmpgt_epi64(a.lo, b.lo)), _mm256_blendv_epi8(a.hi, b.hi, _mm256_cmpgt_epi64(a.hi, b.hi))};
}
VEKVM_AVX2_INLINE i64x8 max(i64x8 a, i64x8 b) {
  return {_mm256_blendv_epi8(b.lo, a.lo, _mm256_cmpgt_epi64(a.lo, b.lo)), _mm256_blendv_epi8(b.hi, a.hi, _mm256_cmpgt_epi64(a.hi, b.hi))};
}
VEKVM_AVX2_INLINE i64x8 umin(i64x8 a, i64x8 b) {
  using namespace avx2_detail;
  return {_mm256_blendv_epi8(a.lo, b.lo, ugt64(a.lo, b.lo)), _mm256_blendv_epi8(a.hi, b.hi, ugt64(a.hi, b.hi))};
}
VEKVM_AVX2_INLINE i64x8 umax(i64x8 a, i64x8 b) {
  using namespace avx2_detail;
  return {_mm256_blendv_epi8(b.lo, a.lo, ugt64(a.lo, b.lo)), _mm256_blendv_epi8(b.hi, a.hi, ugt64(a.hi, b.hi))};
}
VEKVM_AVX2_INLINE i64x8 mullo(i64x8 a, i64x8 b) { return {avx2_detail::mullo64(a.lo, b.lo), avx2_detail::mullo64(a.hi, b.hi)}; }

// ---- permutes and register tables ------------------------------------------------------------------
namespace avx2_detail {
// table[idx & 15] for one half of the indices (t0: entries 0-7, t1: 8-15).
VEKVM_AVX2_INLINE __m256 perm16(__m256 t0, __m256 t1, __m256i idx) {
  const __m256 s = _mm256_castsi256_ps(_mm256_slli_epi32(idx, 28));  // bit 3 in the sign
  return _mm256_blendv_ps(_mm256_permutevar8x32_ps(t0, idx), _mm256_permutevar8x32_ps(t1, idx), s);
}
// Dword indices of the 64-bit entries idx & 3: (2k, 2k + 1).
VEKVM_AVX2_INLINE __m256i pairIndex(__m256i idx) {
  const __m256i k2 = _mm256_slli_epi64(_mm256_and_si256(idx, _mm256_set1_epi64x(3)), 1);
  return _mm256_or_si256(_mm256_or_si256(k2, _mm256_slli_epi64(k2, 32)), _mm256_set1_epi64x(int64_t(1) << 32));
}
VEKVM_AVX2_INLINE __m256d perm8(__m256d t0, __m256d t1, __m256i idx) {
  const __m256i p = pairIndex(idx);
  const __m256d s = _mm256_castsi256_pd(_mm256_slli_epi64(idx, 61));  // bit 2 in the sign
  return _mm256_blendv_pd(_mm256_castps_pd(_mm256_permutevar8x32_ps(_mm256_castpd_ps(t0), p)),
                          _mm256_castps_pd(_mm256_permutevar8x32_ps(_mm256_castpd_ps(t1), p)), s);
}
}  // namespace avx2_detail
// table[idx & 15] (16 floats) / table[idx & 7] (8 doubles): a table held in one register.
VEKVM_AVX2_INLINE f32x16 permute(f32x16 table, i32x16 idx) {
  using namespace avx2_detail;
  return {perm16(table.lo, table.hi, idx.lo), perm16(table.lo, table.hi, idx.hi)};
}
VEKVM_AVX2_INLINE f64x8 permute(f64x8 table, i64x8 idx) {
  using namespace avx2_detail;
  return {perm8(table.lo, table.hi, idx.lo), perm8(table.lo, table.hi, idx.hi)};
}
namespace avx2_detail {
// Whether idx is known, when the program is compiled, to hold the indices of the function
// Pattern (lane -> index) in every lane; a vector the compiler cannot see gives false. Written
// without loops, so that the test folds before the compiler decides on it.
template <class Pattern, class L, std::size_t... I>
VEKVM_AVX2_INLINE bool knownLanes(L l, L h, std::index_sequence<I...>) {
  constexpr int n = int(sizeof...(I));
  const bool eq = ((l[I] == Pattern::at(int(I))) && ...) && ((h[I] == Pattern::at(int(I) + n)) && ...);
  return __builtin_constant_p(eq) && eq;
}
template <class Pattern> VEKVM_AVX2_INLINE bool known(i32x16 idx) {
  typedef int v8si __attribute__((vector_size(32)));
  return knownLanes<Pattern>((v8si)idx.lo, (v8si)idx.hi, std::make_index_sequence<8>{});
}
template <class Pattern> VEKVM_AVX2_INLINE bool known(i64x8 idx) {
  typedef long long v4di __attribute__((vector_size(32)));
  return knownLanes<Pattern>((v4di)idx.lo, (v4di)idx.hi, std::make_index_sequence<4>{});
}
// base, base + 2, ...: the even or odd lanes of a pair of vectors.
template <int Base> struct Stride2 { static constexpr int at(int i) { return Base + 2 * i; } };
// First, First + N, First + 1, First + 1 + N, ...: lanes of one vector interleaved with another's.
template <int First, int N> struct Zip { static constexpr int at(int i) { return First + i / 2 + (i & 1 ? N : 0); } };
// Even or odd lanes of a 16-float vector; lanes of one vector interleaved with another's.
template <int Imm> VEKVM_AVX2_INLINE __m256 pick32(__m256 a, __m256 b) {
  return _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(_mm256_shuffle_ps(a, b, Imm)), 0xd8));
}
VEKVM_AVX2_INLINE __m256d pickEven64(__m256d a, __m256d b) { return _mm256_permute4x64_pd(_mm256_unpacklo_pd(a, b), 0xd8); }
VEKVM_AVX2_INLINE __m256d pickOdd64(__m256d a, __m256d b) { return _mm256_permute4x64_pd(_mm256_unpackhi_pd(a, b), 0xd8); }
}  // namespace avx2_detail
// (lo, hi)[idx & 31] (32 floats) / (lo, hi)[idx & 15] (16 doubles): a table in two registers.
// The pair splits and joins of the complex kernels (constant indices) take a few shuffles.
VEKVM_AVX2_INLINE f32x16 permute2(f32x16 lo, i32x16 idx, f32x16 hi) {
  using namespace avx2_detail;
  if (known<Stride2<0>>(idx)) return {pick32<0x88>(lo.lo, lo.hi), pick32<0x88>(hi.lo, hi.hi)};
  if (known<Stride2<1>>(idx)) return {pick32<0xdd>(lo.lo, lo.hi), pick32<0xdd>(hi.lo, hi.hi)};
  if (known<Zip<0, 16>>(idx) || known<Zip<8, 16>>(idx)) {
    const bool upper = known<Zip<8, 16>>(idx);
    const __m256 r = upper ? lo.hi : lo.lo, i = upper ? hi.hi : hi.lo;
    const __m256 ul = _mm256_unpacklo_ps(r, i), uh = _mm256_unpackhi_ps(r, i);
    return {_mm256_permute2f128_ps(ul, uh, 0x20), _mm256_permute2f128_ps(ul, uh, 0x31)};
  }
  const __m256 sl = _mm256_castsi256_ps(_mm256_slli_epi32(idx.lo, 27)), sh = _mm256_castsi256_ps(_mm256_slli_epi32(idx.hi, 27));
  return {_mm256_blendv_ps(perm16(lo.lo, lo.hi, idx.lo), perm16(hi.lo, hi.hi, idx.lo), sl),
          _mm256_blendv_ps(perm16(lo.lo, lo.hi, idx.hi), perm16(hi.lo, hi.hi, idx.hi), sh)};
}
VEKVM_AVX2_INLINE f64x8 permute2(f64x8 lo, i64x8 idx, f64x8 hi) {
  using namespace avx2_detail;
  if (known<Stride2<0>>(idx)) return {pickEven64(lo.lo, lo.hi), pickEven64(hi.lo, hi.hi)};
  if (known<Stride2<1>>(idx)) return {pickOdd64(lo.lo, lo.hi), pickOdd64(hi.lo, hi.hi)};
  if (known<Zip<0, 8>>(idx) || known<Zip<4, 8>>(idx)) {
    const bool upper = known<Zip<4, 8>>(idx);
    const __m256d r = upper ? lo.hi : lo.lo, i = upper ? hi.hi : hi.lo;
    const __m256d ul = _mm256_unpacklo_pd(r, i), uh = _mm256_unpackhi_pd(r, i);
    return {_mm256_permute2f128_pd(ul, uh, 0x20), _mm256_permute2f128_pd(ul, uh, 0x31)};
  }
  auto half = [&](__m256i ix) {
    const __m256i p = pairIndex(ix);
    const __m256d s2 = _mm256_castsi256_pd(_mm256_slli_epi64(ix, 61));  // bit 2
    const __m256d s3 = _mm256_castsi256_pd(_mm256_slli_epi64(ix, 60));  // bit 3
    auto pick = [&](__m256d t) { return _mm256_castps_pd(_mm256_permutevar8x32_ps(_mm256_castpd_ps(t), p)); };
    const __m256d a = _mm256_blendv_pd(pick(lo.lo), pick(lo.hi), s2);
    const __m256d b = _mm256_blendv_pd(pick(hi.lo), pick(hi.hi), s2);
    return _mm256_blendv_pd(a, b, s3);
  };
  return {half(idx.lo), half(idx.hi)};
}
VEKVM_AVX2_INLINE i32x16 permute(i32x16 table, i32x16 idx) { return bits(permute(from_bits(table), idx)); }
// Lane shuffles within 128-bit lanes (complex pairs): imm as for shufps / shufpd.
template <int Imm> VEKVM_AVX2_INLINE f32x16 shuffle(f32x16 a, f32x16 b) {
  return {_mm256_shuffle_ps(a.lo, b.lo, Imm), _mm256_shuffle_ps(a.hi, b.hi, Imm)};
}
template <int Imm> VEKVM_AVX2_INLINE f64x8 shuffle(f64x8 a, f64x8 b) {
  return {_mm256_shuffle_pd(a.lo, b.lo, Imm & 15), _mm256_shuffle_pd(a.hi, b.hi, (Imm >> 4) & 15)};
}
// Swap the two floats of every pair / the two doubles of every pair.
VEKVM_AVX2_INLINE f32x16 swap_pairs(f32x16 a) { return {_mm256_permute_ps(a.lo, 0xb1), _mm256_permute_ps(a.hi, 0xb1)}; }
VEKVM_AVX2_INLINE f64x8 swap_pairs(f64x8 a) { return {_mm256_permute_pd(a.lo, 0x5), _mm256_permute_pd(a.hi, 0x5)}; }
// Even lanes (real parts) and odd lanes (imaginary parts) duplicated.
VEKVM_AVX2_INLINE f32x16 dup_even(f32x16 a) { return {_mm256_moveldup_ps(a.lo), _mm256_moveldup_ps(a.hi)}; }
VEKVM_AVX2_INLINE f32x16 dup_odd(f32x16 a) { return {_mm256_movehdup_ps(a.lo), _mm256_movehdup_ps(a.hi)}; }
VEKVM_AVX2_INLINE f64x8 dup_even(f64x8 a) { return {_mm256_movedup_pd(a.lo), _mm256_movedup_pd(a.hi)}; }
VEKVM_AVX2_INLINE f64x8 dup_odd(f64x8 a) { return {_mm256_permute_pd(a.lo, 0xf), _mm256_permute_pd(a.hi, 0xf)}; }

// ---- gathers -------------------------------------------------------------------------------------
VEKVM_AVX2_INLINE f32x16 gather(const float* base, i32x16 idx) {
  return {_mm256_i32gather_ps(base, idx.lo, 4), _mm256_i32gather_ps(base, idx.hi, 4)};
}
VEKVM_AVX2_INLINE f64x8 gather(const double* base, i32x8 idx) {
  return {_mm256_i32gather_pd(base, _mm256_castsi256_si128(idx.v), 8),
          _mm256_i32gather_pd(base, _mm256_extracti128_si256(idx.v, 1), 8)};
}
VEKVM_AVX2_INLINE f64x8 gather(const double* base, i64x8 idx) {
  return {_mm256_i64gather_pd(base, idx.lo, 8), _mm256_i64gather_pd(base, idx.hi, 8)};
}
VEKVM_AVX2_INLINE i32x16 gather(const int32_t* base, i32x16 idx) {
  return {_mm256_i32gather_epi32(reinterpret_cast<const int*>(base), idx.lo, 4),
          _mm256_i32gather_epi32(reinterpret_cast<const int*>(base), idx.hi, 4)};
}
VEKVM_AVX2_INLINE i64x8 gather(const int64_t* base, i64x8 idx) {
  return {_mm256_i64gather_epi64(reinterpret_cast<const long long*>(base), idx.lo, 8),
          _mm256_i64gather_epi64(reinterpret_cast<const long long*>(base), idx.hi, 8)};
}

// Whole rows of a row-major table of doubles: out[k] holds, in lane l, table[idx[l] * kStride + k]
// for k < kCols (a multiple of 2, at most kStride). Per four lanes and four columns: four 128-bit
// loads, four inserts of a 128-bit load and four unpacks, where a two-register permute costs
// seven instructions per four lanes and one column; a last pair of columns takes half of that.
template <int kCols, int kStride>
VEKVM_AVX2_INLINE void gather_rows(const double* table, i64x8 idx, f64x8 (&out)[kCols]) {
  static_assert(kCols % 2 == 0 && kCols <= kStride);
  alignas(32) int64_t ix[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(ix), idx.lo);
  _mm256_store_si256(reinterpret_cast<__m256i*>(ix + 4), idx.hi);
  auto pair = [](const double* a, const double* b) {
    return _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(a)), _mm_loadu_pd(b), 1);
  };
  for (int h = 0; h < 2; ++h) {
    const double* p0 = table + ix[4 * h] * kStride;
    const double* p1 = table + ix[4 * h + 1] * kStride;
    const double* p2 = table + ix[4 * h + 2] * kStride;
    const double* p3 = table + ix[4 * h + 3] * kStride;
    for (int j = 0; j + 4 <= kCols; j += 4) {
      const __m256d a = pair(p0 + j, p2 + j), b = pair(p1 + j, p3 + j);          // columns j, j + 1
      const __m256d c = pair(p0 + j + 2, p2 + j + 2), d = pair(p1 + j + 2, p3 + j + 2);  // j + 2, j + 3
      (h ? out[j].hi : out[j].lo) = _mm256_unpacklo_pd(a, b);
      (h ? out[j + 1].hi : out[j + 1].lo) = _mm256_unpackhi_pd(a, b);
      (h ? out[j + 2].hi : out[j + 2].lo) = _mm256_unpacklo_pd(c, d);
      (h ? out[j + 3].hi : out[j + 3].lo) = _mm256_unpackhi_pd(c, d);
    }
    if constexpr (kCols % 4 == 2) {
      constexpr int j = kCols - 2;
      const __m256d a = pair(p0 + j, p2 + j), b = pair(p1 + j, p3 + j);  // columns j, j + 1
      (h ? out[j].hi : out[j].lo) = _mm256_unpacklo_pd(a, b);
      (h ? out[j + 1].hi : out[j + 1].lo) = _mm256_unpackhi_pd(a, b);
    }
  }
}

// Rows of two doubles: lo and hi hold, in lane l, table[2 idx[l]] and table[2 idx[l] + 1] (two
// 128-bit loads, two inserts and two unpacks per four lanes, in place of two gathers, each about
// as costly here as eight scalar loads).
VEKVM_AVX2_INLINE void gather_rows2(const double* table, i64x8 idx, f64x8& lo, f64x8& hi) {
  f64x8 out[2];
  gather_rows<2, 2>(table, idx, out);
  lo = out[0];
  hi = out[1];
}

// Lane l of out[c] is cols[c][idx[l]], c < K (idx[l] within every column): lookups in tables kept as
// separate columns by scalar loads, the indices read once for all columns. A two-register permute
// costs about fourteen instructions per four lanes and column, this one five loads.
template <int K>
VEKVM_AVX2_INLINE void gather_columns(const double* const* cols, i64x8 idx, f64x8 (&out)[K]) {
  alignas(32) int64_t ix[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(ix), idx.lo);
  _mm256_store_si256(reinterpret_cast<__m256i*>(ix + 4), idx.hi);
  for (int h = 0; h < 2; ++h) {
    const int64_t i0 = ix[4 * h], i1 = ix[4 * h + 1], i2 = ix[4 * h + 2], i3 = ix[4 * h + 3];
    for (int c = 0; c < K; ++c) {
      const double* t = cols[c];
      const __m128d a = _mm_loadh_pd(_mm_load_sd(t + i0), t + i1), b = _mm_loadh_pd(_mm_load_sd(t + i2), t + i3);
      (h ? out[c].hi : out[c].lo) = _mm256_insertf128_pd(_mm256_castpd128_pd256(a), b, 1);
    }
  }
}

// ---- packing lanes ---------------------------------------------------------------------------------
namespace avx2_detail {
// Dword indices (for vpermps) of the 64-bit lanes of a half: pack[m] moves the lanes of the
// 4-bit mask m to the front in order, spread[m] moves entries 0, 1, ... to the lanes of m.
struct PackIndex {
  alignas(32) int32_t pack[16][8];
  alignas(32) int32_t spread[16][8];
};
constexpr PackIndex makePackIndex() {
  PackIndex t{};
  for (int m = 0; m < 16; ++m) {
    for (int l = 0, k = 0; l < 4; ++l) {
      if (!((m >> l) & 1)) continue;
      t.pack[m][2 * k] = 2 * l, t.pack[m][2 * k + 1] = 2 * l + 1;
      t.spread[m][2 * l] = 2 * k, t.spread[m][2 * l + 1] = 2 * k + 1;
      ++k;
    }
  }
  return t;
}
inline constexpr PackIndex kPackIndex = makePackIndex();
VEKVM_AVX2_INLINE __m256d permLanes(__m256d v, const int32_t (&idx)[8]) {
  const __m256i i = _mm256_load_si256(reinterpret_cast<const __m256i*>(idx));
  return _mm256_castps_pd(_mm256_permutevar8x32_ps(_mm256_castpd_ps(v), i));
}
}  // namespace avx2_detail
// The lanes of m, in lane order, to p[0], p[1], ...; returns their number. Writes within
// p[0 .. 8) (past the number, lanes of no meaning).
VEKVM_AVX2_INLINE int pack_store(double* p, mask8 m, f64x8 v) {
  using namespace avx2_detail;
  const int lo = m & 15, hi = m >> 4, n0 = __builtin_popcount(uint32_t(lo));
  _mm256_storeu_pd(p, permLanes(v.lo, kPackIndex.pack[lo]));
  _mm256_storeu_pd(p + n0, permLanes(v.hi, kPackIndex.pack[hi]));
  return n0 + __builtin_popcount(uint32_t(hi));
}
// The inverse: the lanes of m, in lane order, take p[0], p[1], ..., the others fill's lanes.
// Reads within p[0 .. 8).
VEKVM_AVX2_INLINE f64x8 spread_load(const double* p, mask8 m, f64x8 fill) {
  using namespace avx2_detail;
  const int lo = m & 15, hi = m >> 4, n0 = __builtin_popcount(uint32_t(lo));
  const __m256d a = permLanes(_mm256_loadu_pd(p), kPackIndex.spread[lo]);
  const __m256d b = permLanes(_mm256_loadu_pd(p + n0), kPackIndex.spread[hi]);
  return {_mm256_blendv_pd(fill.lo, a, _mm256_castsi256_pd(signs64(m, 0))),
          _mm256_blendv_pd(fill.hi, b, _mm256_castsi256_pd(signs64(m, 1)))};
}

// ---- exact 32-bit products and rows of three words ----------------------------------------------
// The unsigned product of the low 32-bit halves of 64-bit lanes (exact): mullo where both
// operands lie below 2^32, in one instruction instead of three products.
VEKVM_AVX2_INLINE i64x8 mul_u32x32(i64x8 a, i64x8 b) {
  return {_mm256_mul_epu32(a.lo, b.lo), _mm256_mul_epu32(a.hi, b.hi)};
}
// Rows of three 64-bit words: out[k] holds, in lane l, table[idx[l] * 3 + k]; a 128-bit and a
// 64-bit load per lane and three unpacks per four lanes, in place of three gathers.
VEKVM_AVX2_INLINE void gather_rows3(const int64_t* table, i64x8 idx, i64x8 (&out)[3]) {
  alignas(32) int64_t ix[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(ix), idx.lo);
  _mm256_store_si256(reinterpret_cast<__m256i*>(ix + 4), idx.hi);
  auto pair = [](const int64_t* a, const int64_t* b) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a))),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)), 1);
  };
  auto single = [](const int64_t* a, const int64_t* b) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a))),
                                   _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)), 1);
  };
  for (int h = 0; h < 2; ++h) {
    const int64_t* p0 = table + ix[4 * h] * 3;
    const int64_t* p1 = table + ix[4 * h + 1] * 3;
    const int64_t* p2 = table + ix[4 * h + 2] * 3;
    const int64_t* p3 = table + ix[4 * h + 3] * 3;
    const __m256i a = pair(p0, p2), b = pair(p1, p3);                  // words 0, 1
    const __m256i c = single(p0 + 2, p2 + 2), d = single(p1 + 2, p3 + 2);  // word 2
    (h ? out[0].hi : out[0].lo) = _mm256_unpacklo_epi64(a, b);
    (h ? out[1].hi : out[1].lo) = _mm256_unpackhi_epi64(a, b);
    (h ? out[2].hi : out[2].lo) = _mm256_unpacklo_epi64(c, d);
  }
}

// gather_rows of a row-major table of floats: out[k] holds, in lane l, table[idx[l] * kStride + k]
// for k < kCols (a multiple of 4, at most kStride). Per eight lanes and four columns: four 128-bit
// loads, four inserts of a 128-bit load and eight shuffles, where a two-register permute takes
// nine instructions per eight lanes and one column. The row offsets leave the vector register
// through 64-bit moves (a vector store re-read as integers would stall on the forwarding).
template <int kCols, int kStride>
VEKVM_AVX2_INLINE void gather_rows(const float* table, i32x16 idx, f32x16 (&out)[kCols]) {
  static_assert(kCols % 4 == 0 && kCols <= kStride);
  auto pair = [](const float* a, const float* b) {
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(a)), _mm_loadu_ps(b), 1);
  };
  auto half = [&](__m256i ix, __m256(&o)[kCols]) {
    const __m256i off = _mm256_mullo_epi32(ix, _mm256_set1_epi32(kStride));
    const __m128i w0 = _mm256_castsi256_si128(off), w1 = _mm256_extracti128_si256(off, 1);
    const uint64_t q0 = uint64_t(_mm_cvtsi128_si64(w0)), q1 = uint64_t(_mm_extract_epi64(w0, 1));
    const uint64_t q2 = uint64_t(_mm_cvtsi128_si64(w1)), q3 = uint64_t(_mm_extract_epi64(w1, 1));
    const float *p0 = table + uint32_t(q0), *p1 = table + (q0 >> 32), *p2 = table + uint32_t(q1),
                *p3 = table + (q1 >> 32), *p4 = table + uint32_t(q2), *p5 = table + (q2 >> 32),
                *p6 = table + uint32_t(q3), *p7 = table + (q3 >> 32);
#pragma GCC unroll 8
    for (int j = 0; j < kCols; j += 4) {
      // Lanes l and l + 4 (four columns each), then a 4x4 transpose in each 128-bit half.
      const __m256 a = pair(p0 + j, p4 + j), b = pair(p1 + j, p5 + j);
      const __m256 c = pair(p2 + j, p6 + j), d = pair(p3 + j, p7 + j);
      const __m256 ab0 = _mm256_unpacklo_ps(a, b), ab1 = _mm256_unpackhi_ps(a, b);
      const __m256 cd0 = _mm256_unpacklo_ps(c, d), cd1 = _mm256_unpackhi_ps(c, d);
      o[j] = _mm256_shuffle_ps(ab0, cd0, 0x44);
      o[j + 1] = _mm256_shuffle_ps(ab0, cd0, 0xee);
      o[j + 2] = _mm256_shuffle_ps(ab1, cd1, 0x44);
      o[j + 3] = _mm256_shuffle_ps(ab1, cd1, 0xee);
    }
  };
  __m256 lo[kCols], hi[kCols];
  half(idx.lo, lo);
  half(idx.hi, hi);
#pragma GCC unroll 16
  for (int k = 0; k < kCols; ++k) out[k] = {lo[k], hi[k]};
}

// Rows of two floats: lo and hi hold, in lane l, table[2 idx[l]] and table[2 idx[l] + 1]. Per
// eight lanes eight 64-bit loads (half of them into the upper halves), two inserts and two
// shuffles, in place of two gathers.
VEKVM_AVX2_INLINE void gather_rows2(const float* table, i32x16 idx, f32x16& lo, f32x16& hi) {
  auto two = [&](uint32_t i, uint32_t j) {  // rows i and j: (i0, i1, j0, j1)
    const __m128 a = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(table + 2 * size_t(i))));
    return _mm_loadh_pi(a, reinterpret_cast<const __m64*>(table + 2 * size_t(j)));
  };
  auto half = [&](__m256i ix, __m256& o0, __m256& o1) {
    const __m128i w0 = _mm256_castsi256_si128(ix), w1 = _mm256_extracti128_si256(ix, 1);
    const uint64_t q0 = uint64_t(_mm_cvtsi128_si64(w0)), q1 = uint64_t(_mm_extract_epi64(w0, 1));
    const uint64_t q2 = uint64_t(_mm_cvtsi128_si64(w1)), q3 = uint64_t(_mm_extract_epi64(w1, 1));
    // rows 0, 1 | 4, 5 and 2, 3 | 6, 7: one in-lane shuffle then puts each word in lane order
    const __m256 p = _mm256_insertf128_ps(_mm256_castps128_ps256(two(uint32_t(q0), uint32_t(q0 >> 32))),
                                          two(uint32_t(q2), uint32_t(q2 >> 32)), 1);
    const __m256 q = _mm256_insertf128_ps(_mm256_castps128_ps256(two(uint32_t(q1), uint32_t(q1 >> 32))),
                                          two(uint32_t(q3), uint32_t(q3 >> 32)), 1);
    o0 = _mm256_shuffle_ps(p, q, 0x88);
    o1 = _mm256_shuffle_ps(p, q, 0xdd);
  };
  half(idx.lo, lo.lo, hi.lo);
  half(idx.hi, lo.hi, hi.hi);
}

// gather_rows with the row numbers read from memory: lane l takes row (bits of src[l] >> kShift)
// & kMask of the table, for sixteen lanes of src. The numbers are formed in the integer unit from
// the source elements themselves, so no vector register has to be taken apart for them.
template <int kCols, int kStride, int kShift, uint32_t kMask>
VEKVM_AVX2_INLINE void gather_rows_by_bits(const float* table, const float* src, f32x16 (&out)[kCols]) {
  static_assert(kCols % 4 == 0 && kCols <= kStride);
  static_assert(kShift < 32 && (uint64_t(kMask) << kShift) < (uint64_t(1) << 32));
  // Two elements per 64-bit read (the loads, not the arithmetic, bound this form).
  auto rows = [&](int l, const float*& even, const float*& odd) {
    uint64_t b;
    __builtin_memcpy(&b, src + l, 8);
    asm("" : "+r"(b));  // kept scalar: a vectorised form would extract the lanes again
    even = table + ((b >> kShift) & kMask) * kStride;
    odd = table + ((b >> (32 + kShift)) & kMask) * kStride;
  };
  auto pair = [](const float* a, const float* b) {
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(a)), _mm_loadu_ps(b), 1);
  };
  auto half = [&](int l0, __m256(&o)[kCols]) {
    const float *p0, *p1, *p2, *p3, *p4, *p5, *p6, *p7;
    rows(l0, p0, p1);
    rows(l0 + 2, p2, p3);
    rows(l0 + 4, p4, p5);
    rows(l0 + 6, p6, p7);
#pragma GCC unroll 8
    for (int j = 0; j < kCols; j += 4) {
      const __m256 a = pair(p0 + j, p4 + j), b = pair(p1 + j, p5 + j);
      const __m256 c = pair(p2 + j, p6 + j), d = pair(p3 + j, p7 + j);
      const __m256 ab0 = _mm256_unpacklo_ps(a, b), ab1 = _mm256_unpackhi_ps(a, b);
      const __m256 cd0 = _mm256_unpacklo_ps(c, d), cd1 = _mm256_unpackhi_ps(c, d);
      o[j] = _mm256_shuffle_ps(ab0, cd0, 0x44);
      o[j + 1] = _mm256_shuffle_ps(ab0, cd0, 0xee);
      o[j + 2] = _mm256_shuffle_ps(ab1, cd1, 0x44);
      o[j + 3] = _mm256_shuffle_ps(ab1, cd1, 0xee);
    }
  };
  __m256 lo[kCols], hi[kCols];
  half(0, lo);
  half(8, hi);
#pragma GCC unroll 16
  for (int k = 0; k < kCols; ++k) out[k] = {lo[k], hi[k]};
}

// ---- masks ---------------------------------------------------------------------------------------
VEKVM_AVX2_INLINE int popcount(uint32_t m) { return __builtin_popcount(m); }
// The bits of x selected by mask, packed towards bit 0 (BMI2 pext).
VEKVM_AVX2_INLINE uint32_t extract_bits(uint32_t x, uint32_t mask) { return _pext_u32(x, mask); }
VEKVM_AVX2_INLINE int lowest_lane(uint64_t m) { return __builtin_ctzll(m); }

// ---- barriers on vectors ---------------------------------------------------------------------------
VEKVM_AVX2_INLINE f32x16 opaque(f32x16 a) { asm volatile("" : "+x"(a.lo), "+x"(a.hi)); return a; }
VEKVM_AVX2_INLINE f64x8 opaque(f64x8 a) { asm volatile("" : "+x"(a.lo), "+x"(a.hi)); return a; }
VEKVM_AVX2_INLINE i32x16 opaque(i32x16 a) { asm volatile("" : "+x"(a.lo), "+x"(a.hi)); return a; }
VEKVM_AVX2_INLINE i64x8 opaque(i64x8 a) { asm volatile("" : "+x"(a.lo), "+x"(a.hi)); return a; }
VEKVM_AVX2_INLINE void force_eval(f32x16 a) { asm volatile("" : : "x"(a.lo), "x"(a.hi)); }
VEKVM_AVX2_INLINE void force_eval(f64x8 a) { asm volatile("" : : "x"(a.lo), "x"(a.hi)); }

// ---- lane access for scalar finishing (through memory, exact) ----------------------------------------
VEKVM_AVX2_INLINE float lane(f32x16 a, int i) { alignas(32) float t[16]; store(t, a); return t[i]; }
VEKVM_AVX2_INLINE double lane(f64x8 a, int i) { alignas(32) double t[8]; store(t, a); return t[i]; }

// Vector traits used by the kernel frame.
template <class T> struct VecOf;
template <> struct VecOf<float> { using type = f32x16; using mask = mask16; static constexpr int lanes = 16; };
template <> struct VecOf<double> { using type = f64x8; using mask = mask8; static constexpr int lanes = 8; };

// ---- scalar addition in a fixed rounding, no flags --------------------------------------------
template <int R> VEKVM_AVX2_INLINE float add_r(float a, float b) {
  return avx2_detail::rounded<R>([](float x, float y) { return avx2_detail::add(x, y); }, a, b);
}
template <int R> VEKVM_AVX2_INLINE double add_r(double a, double b) {
  return avx2_detail::rounded<R>([](double x, double y) { return avx2_detail::add(x, y); }, a, b);
}

// ---- scalar fused multiply-add in a fixed rounding, no flags ----------------------------------
template <int R> VEKVM_AVX2_INLINE double fma_r(double a, double b, double c) {
  return avx2_detail::rounded<R>([](double x, double y, double z) { return avx2_detail::fmadd(x, y, z); }, a, b, c);
}

// Whether every lane's bit pattern, read as a signed integer, lies in [lo, hi]: b - lo is
// negative below lo (a set sign bit included) and above hi - lo beyond hi.
namespace avx2_detail {
VEKVM_AVX2_INLINE bool all_bits_within(i32x16 b, int32_t lo, int32_t hi) {
  const __m256i l = _mm256_set1_epi32(lo), last = _mm256_set1_epi32(hi - lo);
  const __m256i tl = _mm256_sub_epi32(b.lo, l), th = _mm256_sub_epi32(b.hi, l);
  const __m256i bad = _mm256_or_si256(_mm256_or_si256(tl, th),
                                      _mm256_or_si256(_mm256_cmpgt_epi32(tl, last), _mm256_cmpgt_epi32(th, last)));
  return movemask32(bad) == 0;
}
VEKVM_AVX2_INLINE bool all_bits_within(i64x8 b, int64_t lo, int64_t hi) {
  const __m256i l = _mm256_set1_epi64x(lo), last = _mm256_set1_epi64x(hi - lo);
  const __m256i tl = _mm256_sub_epi64(b.lo, l), th = _mm256_sub_epi64(b.hi, l);
  const __m256i bad = _mm256_or_si256(_mm256_or_si256(tl, th),
                                      _mm256_or_si256(_mm256_cmpgt_epi64(tl, last), _mm256_cmpgt_epi64(th, last)));
  return movemask64(bad) == 0;
}
}  // namespace avx2_detail
// Whether every lane is a positive normal number (finite, not zero, not subnormal): patterns from
// 2^-1022 (2^-126) to the largest finite number.
VEKVM_AVX2_INLINE bool all_positive_normal(f64x8 a) {
  // 2^-1022, 1.7976931348623157e308
  return avx2_detail::all_bits_within(bits(a), 0x0010000000000000, 0x7fefffffffffffff);
}
VEKVM_AVX2_INLINE bool all_positive_normal(f32x16 a) {
  return avx2_detail::all_bits_within(bits(a), 0x00800000, 0x7f7fffff);  // 2^-126, 3.4028234663852886e38
}
// Whether every lane is a positive finite nonzero number (subnormals included).
VEKVM_AVX2_INLINE bool all_positive_finite(f32x16 a) {
  return avx2_detail::all_bits_within(bits(a), 1, 0x7f7fffff);  // 3.4028234663852886e38
}
// Whether the library call in progress keeps subnormal operands (DAZ clear in the caller's
// register, which the call runs under); false outside a call.
VEKVM_AVX2_INLINE bool call_keeps_subnormals() {
  using namespace avx2_detail;
  return (gCall.state & kInCall) && !(gCall.csr[4] & kMxcsrDaz);
}
// getmant<I> and getexp of positive finite nonzero lanes, subnormals included, with the general
// forms' values while DAZ is clear: a subnormal's pattern converted to float is the number
// times 2^149, exactly and normal.
template <int I> VEKVM_AVX2_INLINE void mant_exp_positive(f32x16 a, f32x16& m, f32x16& e) {
  using namespace avx2_detail;
  const i32x16 b = bits(a);
  const __m256i minNormal = _mm256_set1_epi32(0x00800000), bias = _mm256_set1_epi32(127);
  const __m256 off = _mm256_set1_ps(149.0f);
  auto half = [&](__m256 x, __m256i u, __m256& mh, __m256& eh) {
    const __m256 sub = _mm256_castsi256_ps(_mm256_cmpgt_epi32(minNormal, u));
    const __m256i un = _mm256_castps_si256(_mm256_blendv_ps(x, _mm256_cvtepi32_ps(u), sub));
    const __m256 en = _mm256_cvtepi32_ps(_mm256_sub_epi32(_mm256_srli_epi32(un, 23), bias));
    eh = _mm256_blendv_ps(en, _mm256_sub_ps(en, off), sub);  // exact
    mh = _mm256_castsi256_ps(mant32<I>(un));
  };
  half(a.lo, b.lo, m.lo, e.lo);
  half(a.hi, b.hi, m.hi, e.hi);
}
// getmant<I, any sign control> of lanes known to be positive normal numbers.
template <int I> VEKVM_AVX2_INLINE f32x16 getmant_normal(f32x16 a) {
  const i32x16 b = bits(a);
  return from_bits(i32x16{avx2_detail::mant32<I>(b.lo), avx2_detail::mant32<I>(b.hi)});
}
// getexp of lanes known to be positive normal numbers: the exponent field less the bias.
VEKVM_AVX2_INLINE f32x16 getexp_normal(f32x16 a) {
  const i32x16 b = bits(a);
  const __m256i bias = _mm256_set1_epi32(127);
  return {_mm256_cvtepi32_ps(_mm256_sub_epi32(_mm256_srli_epi32(b.lo, 23), bias)),
          _mm256_cvtepi32_ps(_mm256_sub_epi32(_mm256_srli_epi32(b.hi, 23), bias))};
}
VEKVM_AVX2_INLINE f64x8 getexp_normal(f64x8 a) {
  const i64x8 b = bits(a);
  const __m256i pick = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
  const __m128i bias = _mm_set1_epi32(1023);
  auto half = [&](__m256i u) {
    const __m256i e = _mm256_permutevar8x32_epi32(_mm256_srli_epi64(u, 52), pick);
    return _mm256_cvtepi32_pd(_mm_sub_epi32(_mm256_castsi256_si128(e), bias));
  };
  return {half(b.lo), half(b.hi)};
}

// Whether the library call in progress rounds to nearest (the caller's mode; false outside a
// call or when the call's entry did not record the mode).
VEKVM_AVX2_INLINE bool call_rounds_to_nearest() {
  using namespace avx2_detail;
  return (gCall.state & (kInCall | kMxcsrRounding)) == kInCall;
}
// Whether the library call in progress rounds to nearest and the flags raised from here on can no
// longer be seen (inexact raised already, or the caller's register restored at the exit): the
// state in which the round-to-nearest windows are skipped.
VEKVM_AVX2_INLINE bool call_rounds_to_nearest_unseen() {
  using namespace avx2_detail;
  return gCall.state == (kInCall | kFree | rc<kNearest>);
}
// a with the lanes of magnitude below `bound` replaced by +0 (NaN lanes kept).
VEKVM_AVX2_INLINE f64x8 zero_below(f64x8 a, f64x8 bound) {
  const f64x8 m = abs(a);
  return {_mm256_and_pd(a.lo, _mm256_cmp_pd(m.lo, bound.lo, _CMP_NLT_UQ)),
          _mm256_and_pd(a.hi, _mm256_cmp_pd(m.hi, bound.hi, _CMP_NLT_UQ))};
}
VEKVM_AVX2_INLINE f32x16 zero_below(f32x16 a, f32x16 bound) {
  const f32x16 m = abs(a);
  return {_mm256_and_ps(a.lo, _mm256_cmp_ps(m.lo, bound.lo, _CMP_NLT_UQ)),
          _mm256_and_ps(a.hi, _mm256_cmp_ps(m.hi, bound.hi, _CMP_NLT_UQ))};
}
// Whether lo <= a < hi in every lane (false for NaN).
VEKVM_AVX2_INLINE bool all_in(f64x8 a, f64x8 lo, f64x8 hi) {
  using namespace avx2_detail;
  const __m256d in = _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(a.lo, lo.lo, _CMP_GE_OQ), _mm256_cmp_pd(a.lo, hi.lo, _CMP_LT_OQ)),
                                   _mm256_and_pd(_mm256_cmp_pd(a.hi, lo.hi, _CMP_GE_OQ), _mm256_cmp_pd(a.hi, hi.hi, _CMP_LT_OQ)));
  return movemask(in) == 0xf;
}
// 2^n for integer-valued lanes n with |n| < 1022 (the short form of scale's factor), exact.
VEKVM_AVX2_INLINE f64x8 exp2_int(f64x8 n) {
  const __m256d magic = _mm256_castsi256_pd(_mm256_set1_epi64x(0x43380000000003ff));  // 2^52 + 2^51 + 1023
  return {_mm256_castsi256_pd(_mm256_slli_epi64(_mm256_castpd_si256(_mm256_add_pd(n.lo, magic)), 52)),
          _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_castpd_si256(_mm256_add_pd(n.hi, magic)), 52))};
}
// table[idx & 15] of a 16-double table in memory, by gathers (a two-register permute takes a
// dozen instructions per four lanes).
VEKVM_AVX2_INLINE f64x8 lookup16(const double* table, i64x8 idx) {
  alignas(32) int64_t ix[8];
  const __m256i m = _mm256_set1_epi64x(15);
  _mm256_store_si256(reinterpret_cast<__m256i*>(ix), _mm256_and_si256(idx.lo, m));
  _mm256_store_si256(reinterpret_cast<__m256i*>(ix + 4), _mm256_and_si256(idx.hi, m));
  auto quad = [&](int b) {
    const __m128d a = _mm_loadh_pd(_mm_load_sd(table + ix[b]), table + ix[b + 1]);
    const __m128d c = _mm_loadh_pd(_mm_load_sd(table + ix[b + 2]), table + ix[b + 3]);
    return _mm256_insertf128_pd(_mm256_castpd128_pd256(a), c, 1);
  };
  return {quad(0), quad(4)};
}

// ---- complex arithmetic on interleaved (re, im) pairs (used by AVX2-only kernel paths) ------
// a * b - c in the even lanes and a * b + c in the odd ones (fmaddsub), or the other way round
// (fmsubadd); each lane one fused operation in the caller's mode, the operands in the order
// written.
namespace avx2_detail {
VEKVM_AVX2_INLINE __m256d fmaddsub(__m256d a, __m256d b, __m256d c) { asm("vfmaddsub132pd %1, %2, %0" : "+x"(a) : "xm"(b), "x"(c)); return a; }
VEKVM_AVX2_INLINE __m256d fmsubadd(__m256d a, __m256d b, __m256d c) { asm("vfmsubadd132pd %1, %2, %0" : "+x"(a) : "xm"(b), "x"(c)); return a; }
}  // namespace avx2_detail
VEKVM_AVX2_INLINE f64x8 fmaddsub(f64x8 a, f64x8 b, f64x8 c) {
  return {avx2_detail::fmaddsub(a.lo, b.lo, c.lo), avx2_detail::fmaddsub(a.hi, b.hi, c.hi)};
}
VEKVM_AVX2_INLINE f64x8 fmsubadd(f64x8 a, f64x8 b, f64x8 c) {
  return {avx2_detail::fmsubadd(a.lo, b.lo, c.lo), avx2_detail::fmsubadd(a.hi, b.hi, c.hi)};
}
// The same on half vectors of (re, im) pairs: the pairs' parts swapped or duplicated, and the
// alternating sums on the multiply-add units, a * 1 - b in the even lanes and a * 1 + b in the
// odd ones (addsub_fma) or the other way round (subadd): each lane the same rounding of the same
// sum with the same flags as a - b or a + b, a * 1 being exact.
VEKVM_AVX2_INLINE f64x4 swap_pairs(f64x4 a) { return {_mm256_permute_pd(a.v, 0x5)}; }
VEKVM_AVX2_INLINE f64x4 dup_even(f64x4 a) { return {_mm256_movedup_pd(a.v)}; }
VEKVM_AVX2_INLINE f64x4 dup_odd(f64x4 a) { return {_mm256_permute_pd(a.v, 0xf)}; }
// The even lanes of four doubles read from memory, duplicated (p[0], p[0], p[2], p[2]): a load
// without a shuffle on the vector pipes; from p + 1 it gives the odd lanes of p's pairs.
VEKVM_AVX2_INLINE f64x4 load_dup_even(const double* p) { return {_mm256_movedup_pd(_mm256_loadu_pd(p))}; }
VEKVM_AVX2_INLINE f64x4 addsub_fma(f64x4 a, f64x4 b) {
  return {avx2_detail::fmaddsub(a.v, _mm256_castsi256_pd(_mm256_set1_epi64x(0x3ff0000000000000ll)), b.v)};  // 1.0
}
VEKVM_AVX2_INLINE f64x4 subadd(f64x4 a, f64x4 b) {
  return {avx2_detail::fmsubadd(a.v, _mm256_castsi256_pd(_mm256_set1_epi64x(0x3ff0000000000000ll)), b.v)};  // 1.0
}
// In-lane interleaves of half vectors: (a0, b0, a2, b2) and (a1, b1, a3, b3). Of two vectors of
// (re, im) pairs they give the real parts and the imaginary parts (of elements 0, 2, 1, 3), and
// of those the pairs again.
VEKVM_AVX2_INLINE f64x4 unpack_lo(f64x4 a, f64x4 b) { return {_mm256_unpacklo_pd(a.v, b.v)}; }
VEKVM_AVX2_INLINE f64x4 unpack_hi(f64x4 a, f64x4 b) { return {_mm256_unpackhi_pd(a.v, b.v)}; }
// Lanes 0, 2, 1, 3 of each half (the order the interleaves above leave) back to 0, 1, 2, 3.
VEKVM_AVX2_INLINE f64x8 inner_order(f64x8 a) { return {_mm256_permute4x64_pd(a.lo, 0xd8), _mm256_permute4x64_pd(a.hi, 0xd8)}; }
// Floats: the even (0x88) or odd (0xdd) lanes of two vectors of pairs by one in-lane shuffle per
// half, in the element order 0, 1, 4, 5, 2, 3, 6, 7 of each half, and that order undone.
template <int Imm> VEKVM_AVX2_INLINE f32x16 inner_order_split(f32x16 v0, f32x16 v1) {
  return {_mm256_shuffle_ps(v0.lo, v0.hi, Imm), _mm256_shuffle_ps(v1.lo, v1.hi, Imm)};
}
VEKVM_AVX2_INLINE f32x16 inner_order(f32x16 a) {
  return {_mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(a.lo), 0xd8)),
          _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(a.hi), 0xd8))};
}
// The sign flipped (exact, no flags), on a half vector.
VEKVM_AVX2_INLINE f64x4 operator-(f64x4 a) { return {_mm256_xor_pd(a.v, _mm256_castsi256_pd(_mm256_set1_epi64x(int64_t(0x8000000000000000ull))))}; }
// Integer compares kept as lanes (all ones where true) and the sign bits of the lanes as a mask,
// for tests that combine several compares before the one conversion to a mask.
VEKVM_AVX2_INLINE i32x16 cmp_gt_lanes(i32x16 a, i32x16 b) { return {_mm256_cmpgt_epi32(a.lo, b.lo), _mm256_cmpgt_epi32(a.hi, b.hi)}; }
VEKVM_AVX2_INLINE mask16 sign_mask(i32x16 a) {
  return mask16(avx2_detail::movemask32(a.lo) | (avx2_detail::movemask32(a.hi) << 8));
}
// Eight floats from memory widened to double (exact), four per conversion read from memory.
VEKVM_AVX2_INLINE f64x8 load_f64(const float* p) {
  return {_mm256_cvtps_pd(_mm_loadu_ps(p)), _mm256_cvtps_pd(_mm_loadu_ps(p + 4))};
}
// Whether the upper word of |v| lies in [lo, hi] in every lane of the four vectors: the upper
// words gathered by one in-lane shuffle per vector, doubled by a shift that drops the sign,
// offset by 2 lo and joined by their unsigned maximum (a word below lo wraps above the width).
template <uint32_t kLo, uint32_t kHi>
VEKVM_AVX2_INLINE bool all_upper_words_within(f64x8 a, f64x8 b, f64x8 c, f64x8 d) {
  static_assert(kLo <= kHi && kHi < 0x80000000u);
  const __m256i off = _mm256_set1_epi32(int(2 * kLo)), width = _mm256_set1_epi32(int(2 * (kHi - kLo)));
  auto up = [&](f64x8 v) {
    const __m256 w = _mm256_shuffle_ps(_mm256_castpd_ps(v.lo), _mm256_castpd_ps(v.hi), 0xdd);
    return _mm256_sub_epi32(_mm256_slli_epi32(_mm256_castps_si256(w), 1), off);
  };
  const __m256i m = _mm256_max_epu32(_mm256_max_epu32(up(a), up(b)), _mm256_max_epu32(up(c), up(d)));
  return _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_max_epu32(m, width), width)) == -1;
}
// The same test in two parts: the offset upper words of four half vectors joined by their
// unsigned maximum, formed as soon as the vectors are loaded, then whether the joined words of
// two such groups lie within the width (kept for one test at the end of a step, the loaded
// vectors themselves would be spilled). The sign is cleared by a mask here, not a shift.
template <uint32_t kLo>
VEKVM_AVX2_INLINE i32x8 upper_word_offsets(f64x4 a, f64x4 b, f64x4 c, f64x4 d) {
  const __m256i off = _mm256_set1_epi32(int(kLo)), mag = _mm256_set1_epi32(0x7fffffff);
  auto up = [&](f64x4 u, f64x4 v) {
    const __m256 w = _mm256_shuffle_ps(_mm256_castpd_ps(u.v), _mm256_castpd_ps(v.v), 0xdd);
    return _mm256_sub_epi32(_mm256_and_si256(_mm256_castps_si256(w), mag), off);
  };
  return {_mm256_max_epu32(up(a, b), up(c, d))};
}
template <uint32_t kLo, uint32_t kHi>
VEKVM_AVX2_INLINE bool offsets_within(i32x8 m0, i32x8 m1) {
  static_assert(kLo <= kHi && kHi < 0x80000000u);
  const __m256i width = _mm256_set1_epi32(int(kHi - kLo));
  const __m256i m = _mm256_max_epu32(_mm256_max_epu32(m0.v, m1.v), width);
  return _mm256_movemask_epi8(_mm256_cmpeq_epi32(m, width)) == -1;
}
// Whether the bit pattern of |v| lies in [lo, hi] in every lane of the two vectors (as above,
// on the lanes themselves).
template <uint32_t kLo, uint32_t kHi>
VEKVM_AVX2_INLINE bool all_magnitudes_within(f32x16 a, f32x16 b) {
  static_assert(kLo <= kHi && kHi < 0x80000000u);
  const __m256i off = _mm256_set1_epi32(int(2 * kLo)), width = _mm256_set1_epi32(int(2 * (kHi - kLo)));
  auto up = [&](__m256 v) { return _mm256_sub_epi32(_mm256_slli_epi32(_mm256_castps_si256(v), 1), off); };
  const __m256i m = _mm256_max_epu32(_mm256_max_epu32(up(a.lo), up(a.hi)), _mm256_max_epu32(up(b.lo), up(b.hi)));
  return _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_max_epu32(m, width), width)) == -1;
}
// The same test in two parts, as upper_word_offsets and offsets_within for doubles: the doubled,
// offset patterns of two vectors joined by their unsigned maximum; then whether the joined words
// of two such pairs lie within the doubled width, and no bit is set in `unsure` (one test for
// both).
template <uint32_t kLo>
VEKVM_AVX2_INLINE i32x8 magnitude_offsets(f32x16 a, f32x16 b) {
  const __m256i off = _mm256_set1_epi32(int(2 * kLo));
  auto up = [&](__m256 v) { return _mm256_sub_epi32(_mm256_slli_epi32(_mm256_castps_si256(v), 1), off); };
  return {_mm256_max_epu32(_mm256_max_epu32(up(a.lo), up(a.hi)), _mm256_max_epu32(up(b.lo), up(b.hi)))};
}
template <uint32_t kLo, uint32_t kHi>
VEKVM_AVX2_INLINE bool magnitude_offsets_within_and_clear(i32x8 m0, i32x8 m1, i32x16 unsure) {
  static_assert(kLo <= kHi && kHi < 0x80000000u);
  const __m256i width = _mm256_set1_epi32(int(2 * (kHi - kLo)));
  const __m256i inside = _mm256_cmpeq_epi32(_mm256_max_epu32(_mm256_max_epu32(m0.v, m1.v), width), width);
  const __m256i good = _mm256_andnot_si256(_mm256_or_si256(unsure.lo, unsure.hi), inside);
  return _mm256_testc_si256(good, _mm256_set1_epi32(-1));
}
// The same for the bit patterns themselves (sign included: a negative lane lies outside): the
// patterns of a vector less lo joined by their unsigned maximum, then whether the joined words
// of two vectors lie within hi - lo, and no bit set in `unsure`.
template <uint32_t kLo>
VEKVM_AVX2_INLINE i32x8 pattern_offsets(f32x16 a) {
  const __m256i off = _mm256_set1_epi32(int(kLo));
  return {_mm256_max_epu32(_mm256_sub_epi32(_mm256_castps_si256(a.lo), off), _mm256_sub_epi32(_mm256_castps_si256(a.hi), off))};
}
template <uint32_t kLo, uint32_t kHi>
VEKVM_AVX2_INLINE bool pattern_offsets_within_and_clear(i32x8 m0, i32x8 m1, i32x16 unsure) {
  static_assert(kLo <= kHi && kHi < 0x80000000u);
  const __m256i width = _mm256_set1_epi32(int(kHi - kLo));
  const __m256i inside = _mm256_cmpeq_epi32(_mm256_max_epu32(_mm256_max_epu32(m0.v, m1.v), width), width);
  const __m256i good = _mm256_andnot_si256(_mm256_or_si256(unsure.lo, unsure.hi), inside);
  return _mm256_testc_si256(good, _mm256_set1_epi32(-1));
}
// Whether any lane of the two vectors is +-Inf or NaN: the magnitudes' bit patterns joined by
// their maximum, one compare against the largest finite pattern.
VEKVM_AVX2_INLINE bool any_inf_or_nan(f32x16 a, f32x16 b) {
  const __m256i mag = _mm256_set1_epi32(0x7fffffff);
  auto m = [&](__m256 v) { return _mm256_and_si256(_mm256_castps_si256(v), mag); };
  const __m256i t = _mm256_max_epi32(_mm256_max_epi32(m(a.lo), m(a.hi)), _mm256_max_epi32(m(b.lo), m(b.hi)));
  return _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(t, _mm256_set1_epi32(0x7f7fffff)))) != 0;  // 3.4028235e+38
}
// Whether any lane of the four vectors is +-Inf or NaN, as the test of two vectors above: the
// magnitudes joined by their maximum, one compare.
VEKVM_AVX2_INLINE bool any_inf_or_nan_of4(f32x16 a, f32x16 b, f32x16 c, f32x16 d) {
  const __m256i mag = _mm256_set1_epi32(0x7fffffff);
  auto m = [&](__m256 u, __m256 v) {
    return _mm256_max_epi32(_mm256_and_si256(_mm256_castps_si256(u), mag), _mm256_and_si256(_mm256_castps_si256(v), mag));
  };
  const __m256i t = _mm256_max_epi32(_mm256_max_epi32(m(a.lo, a.hi), m(b.lo, b.hi)), _mm256_max_epi32(m(c.lo, c.hi), m(d.lo, d.hi)));
  return _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(t, _mm256_set1_epi32(0x7f7fffff)))) != 0;  // 3.4028235e+38
}
// Whether any lane of the four vectors is +-Inf or NaN (all exponent bits set).
VEKVM_AVX2_INLINE bool any_inf_or_nan(f32x16 a, f32x16 b, f32x16 c, f32x16 d) {
  const __m256i e = _mm256_set1_epi32(0x7f800000);
  auto t = [&](f32x16 v) {
    const i32x16 u = bits(v);
    return _mm256_or_si256(_mm256_cmpeq_epi32(_mm256_and_si256(u.lo, e), e), _mm256_cmpeq_epi32(_mm256_and_si256(u.hi, e), e));
  };
  return !_mm256_testz_si256(_mm256_or_si256(_mm256_or_si256(t(a), t(b)), _mm256_or_si256(t(c), t(d))), _mm256_set1_epi32(-1));
}

}  // namespace vekvm
