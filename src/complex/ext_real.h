// Extended-precision real helpers of the scalar complex routines: square root, logarithms,
// exponential, the hyperbolic functions and their inverses, absolute values.
//
// Every helper computes in the 80-bit x87 format (64-bit significand) from tables and
// polynomials only: no x87 transcendental or square-root instruction, no libm call. They assume
// the control word that x87ControlGuard (frame/guard.h) sets: all exceptions masked, 64-bit
// precision, round to nearest. They report no status: domain errors give the default NaN
// (Inf*0, invalid raised), poles give +-1/0 (divide-by-zero raised), overflow and underflow are
// forced by squaring 2^10000 and 2^-10000; the caller discards the x87 flags.
//
// Calling convention: helper(out, x) reads *x, writes *out and returns out (extSinhCosh writes
// two results). The helpers never write *x, so out may equal x and callers need no copy.
#pragma once
#include <bit>
#include <cstdint>

namespace vekvm {

// The extended number with sign-and-exponent field se and significand m (explicit integer bit),
// the 0xSSSS_MMMMMMMMMMMMMMMM form of the constants: ext80(0x3fff, 0x8000000000000000) is 1.
struct Ext80Image {
  uint64_t m;
  uint16_t se;
  uint16_t pad[3];
};
constexpr long double ext80(uint16_t se, uint64_t m) {
  return std::bit_cast<long double>(Ext80Image{m, se, {0, 0, 0}});
}
constexpr uint64_t ext80Significand(long double x) { return std::bit_cast<Ext80Image>(x).m; }
constexpr uint16_t ext80SignExp(long double x) { return std::bit_cast<Ext80Image>(x).se; }

// sqrt(x), from the 513-entry invSqrtSeedTable and a degree-7 series. +-0 keep their sign,
// +Inf stays, x < 0 gives the default NaN.
long double* extSqrt(long double* out, const long double* x);
// ln(x): near 1 by series, elsewhere by the reciprocal-table step. ln(+-0) = -Inf, x < 0 NaN.
long double* extLn(long double* out, const long double* x);
// ln(1 + x). -1 gives -Inf, x < -1 the default NaN, -0 gives -0.
long double* extLog1p(long double* out, const long double* x);
// e^x, for the whole extended range (subnormal results included). +Inf -> +Inf, -Inf -> +0.
long double* extExp(long double* out, const long double* x);
// Hyperbolic cosine, sine and tangent.
long double* extCosh(long double* out, const long double* x);
long double* extSinh(long double* out, const long double* x);
long double* extTanh(long double* out, const long double* x);
// sinh x and cosh x from one reduction.
void extSinhCosh(const long double* x, long double* sinhOut, long double* coshOut);
// Inverse hyperbolic sine, cosine (x < 1 -> NaN, 1 -> +0) and tangent (+-1 -> +-Inf).
long double* extAsinh(long double* out, const long double* x);
long double* extAcosh(long double* out, const long double* x);
long double* extAtanh(long double* out, const long double* x);
// |x|: a NaN is copied with its sign bit cleared; any other x is multiplied by +1 or -1.
long double* extAbs(long double* out, const long double* x);
// |x| of a double by clearing its sign bit (NaNs included).
double absScalar_64f(double x);

// Tables (ext_tables.inc). extLnRcpTable[j]: short reciprocals of the midpoints of
// [1 + j/256, 1 + (j+1)/256). extLnTable[j] = {hi, lo}, hi + lo = -ln extLnRcpTable[j]
// (hi 40 bits); extAsinhLnTable[j] = {lo, hi} with a 21-bit hi. extExpTable[j + 128] = {hi, lo},
// hi + lo = 2^(j/256) for j = -128 ... 127 (hi 32 bits). signedOneTable = {+1, -1}.
extern const float extLnRcpTable[256];
extern const double extLnTable[256][2];
extern const double extAsinhLnTable[256][2];
extern const double extExpTable[256][2];
extern const long double signedOneTable[2];

}  // namespace vekvm
