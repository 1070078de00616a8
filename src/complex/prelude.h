// What the scalar complex routines and the extended-precision helpers share: the 80-bit type
// and its constants by bit image, the bit views of an extended number and of a double part, the
// default NaN, signs set and flipped on bits, the add-subtract splits, Horner's rule, and the
// store of a result pair that signals underflow. All long double arithmetic runs under the
// control word of x87ControlGuard (frame/guard.h).
//
// In the same unnamed namespace as the routines (each unit that includes the routines' headers
// gets its own copies, for inlining).
#pragma once
#include <bit>
#include <cstdint>

#include "complex/ext_real.h"
#include "platform/barrier.h"
#include "platform/fpenv.h"

// Before a loop over the two lanes of a side-by-side computation: unrolled, so that each step
// is taken for both lanes before the next step begins.
#define VEKVM_LANES _Pragma("GCC unroll 8")

// The exported name of a routine (in namespace vekvm, declared in complex/cplx_*.h): a copy of
// the unit's own inline routine, for the callers outside the complex loops.
#define VEKVM_CPLX_UNARY(name) \
  double* name(double* out, const double* z) { return cplx_impl::name(out, z); }
#define VEKVM_CPLX_BINARY(name) \
  double* name(double* out, const double* a, const double* b) { return cplx_impl::name(out, a, b); }

namespace vekvm::cplx_impl {
namespace {

using LD = long double;
constexpr LD X(uint16_t se, uint64_t m) { return ext80(se, m); }

constexpr uint64_t kIntBit = 0x8000000000000000u;        // the explicit integer bit
constexpr LD kInf = X(0x7fff, kIntBit);
constexpr LD kTiny = X(0x18ef, kIntBit);                 // 2^-10000: squared, it underflows
constexpr LD k2p75 = X(0x404a, kIntBit);                 // 2^75
constexpr LD k2m75 = X(0x3fb4, kIntBit);                 // 2^-75
constexpr LD kShift63 = X(0x403e, 0xc000000000000000u);  // 1.5*2^63: rounds to an integer
constexpr LD kCut52 = X(0x4033, 0xc000000000000000u);    // 1.5*2^52: 12-bit heads
constexpr LD kDekker = X(0x401f, 0x8000000080000000u);   // 2^32 + 1
constexpr LD k2p32 = X(0x401f, kIntBit);                 // 2^32
constexpr double kDblMin = std::bit_cast<double>(uint64_t{0x0010000000000000});  // 2.2250738585072014e-308

// An extended number by its fields.
struct Bits {
  uint64_t m;
  unsigned se;  // sign and exponent field
  unsigned e() const { return se & 0x7fff; }
  bool neg() const { return se >> 15; }
  bool nan() const { return e() == 0x7fff && (m << 1) != 0; }
  uint32_t key() const { return (uint32_t(se) << 16) | uint32_t(m >> 48); }
};
inline Bits bits(LD x) {
  X87Image im = x87_image(x);
  return {im.m, im.se};
}

// A double part classified by its bits.
struct Part {
  uint64_t b;
  explicit Part(double v) : b(std::bit_cast<uint64_t>(v)) {}
  unsigned field() const { return unsigned(b >> 52) & 0x7ff; }
  bool neg() const { return b >> 63; }
  bool finite() const { return field() != 0x7ff; }
  bool inf() const { return (b << 1) == 0xffe0000000000000u; }
  bool nan() const { return !finite() && !inf(); }
  bool zero() const { return (b << 1) == 0; }
  bool subnormal() const { return field() == 0 && !zero(); }
};

// +1 or -1 by a sign bit, read as a double (an eight-byte load, cheaper than the ten-byte one of
// the extended signedOneTable) and exactly the same value.
constexpr double kSignedOneD[2] = {1.0, -1.0};
inline LD signedOne(bool neg) { return kSignedOneD[neg]; }

inline LD defaultNan() { return opaque(kInf) * 0.0L; }  // invalid raised (x87, discarded)

inline LD withSign(LD v, bool neg) { return neg ? -v : v; }
inline double withSign(double v, bool neg) {
  return std::bit_cast<double>((std::bit_cast<uint64_t>(v) & 0x7fffffffffffffffu) |
                               (uint64_t(neg) << 63));
}
// Sign flips on bits: no arithmetic, so no flag and no change of a NaN's payload.
inline double flip(double v) {
  return std::bit_cast<double>(std::bit_cast<uint64_t>(v) ^ 0x8000000000000000u);
}
// x * y and x + y in double with the NaN of x whenever x is one, as the instruction with x as its
// first source returns it: the compiler commutes these operations at will, and with two NaN
// operands its choice would set the sign and payload of the result. The operation itself still
// runs, for its flags.
inline double firstNan(double r, double x) {
  constexpr uint64_t kQuietBit = 0x0008000000000000u;  // the top mantissa bit: a quiet NaN
  return Part(x).nan() ? std::bit_cast<double>(std::bit_cast<uint64_t>(x) | kQuietBit) : r;
}
inline double mulInOrder(double x, double y) { return firstNan(opaque(x * y), x); }
inline double addInOrder(double x, double y) { return firstNan(opaque(x + y), x); }

// -v, a NaN of either sign left as it is.
inline double negateUnlessNan(double v) { return Part(v).nan() ? v : flip(v); }

// v rounded to the grid that q sets: absolute (q = 1.5*2^k) or relative to v.
inline LD cutAbs(LD v, LD q) { return (v + q) - q; }
inline LD cutRel(LD v, LD q) { return (v + q * v) - q * v; }
// The head of v's Dekker split into 32-bit halves.
inline LD dekkerHi(LD v) { return kDekker * v - k2p32 * v; }

inline LD horner(LD x, const LD* c, int n) {  // c[0] + c[1] x + ... + c[n-1] x^(n-1)
  LD p = c[n - 1];
  for (int i = n - 2; i >= 0; --i) p = c[i] + x * p;
  return p;
}

// Stores the result pair (extended parts rounded to double first); a part that rounded to a
// subnormal double raises underflow (and inexact) in MXCSR by a discarded DBL_MIN*DBL_MIN.
inline double* store(double* out, double re, double im) {
  out[0] = re;
  out[1] = im;
  if (Part(re).subnormal() || Part(im).subnormal()) force_eval(opaque(kDblMin) * kDblMin);
  return out;
}
inline double* store(double* out, LD re, LD im) { return store(out, double(re), double(im)); }

}  // namespace
}  // namespace vekvm::cplx_impl
