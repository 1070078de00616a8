// Extended-precision real helpers of the scalar complex routines: sine, cosine, tangent, their
// inverses and the reduction of large arguments.
//
// Like the helpers of ext_real.h they compute in the 80-bit x87 format (64-bit significand) from
// tables and polynomials only (no x87 transcendental or square-root instruction, no libm call),
// assume the control word that x87ControlGuard (frame/guard.h) sets (all exceptions masked,
// 64-bit precision, round to nearest) and report no status. Infinite arguments of extSin and
// extCos give the stored default NaN (no flag); extTan(+-Inf) and extAsin/extAcos outside [-1, 1]
// give Inf*0 (the default NaN, invalid raised); NaN arguments give a NaN. The caller discards
// the x87 flags.
//
// Calling convention: helper(out, x) reads *x, writes *out and returns out. The helpers never
// write their arguments, so out may equal x.
#pragma once

namespace vekvm {

// sin x, cos x and tan x for every extended x; arguments of 2^30 and more are reduced by
// extTrigReduce. extSin(-0) = -0, extCos(+-0) = 1, extTan(+-0) = +-0.
long double* extSin(long double* out, const long double* x);
long double* extCos(long double* out, const long double* x);
long double* extTan(long double* out, const long double* x);
// sin x into *sinOut and cos x into *cosOut, from one reduction.
void extSinCos(const long double* x, long double* sinOut, long double* cosOut);

// Payne-Hanek reduction of x >= 2^30 (finite): returns q + p, where q agrees with the integer
// part of (4/pi)*x modulo 8, and writes the reduced argument as out[0] + out[1] (out[0] with at
// most 52 significant bits): x = (q + p + (q + p odd))*pi/4 + out[0] + out[1] for p = 0, so the
// multiple of pi/4 is even and the reduced argument lies in [-pi/4, pi/4]. All callers pass p = 0.
int extTrigReduce(const long double* x, int p, double* out);

// atan x in [-pi/2, pi/2]; +-Inf give +-pi/2 (rounded, inexact).
long double* extAtan(long double* out, const long double* x);
// The angle of the point (x, y) in (-pi, pi]: atan2(+-0, +0) = +-0, atan2(+-0, -0) = +-pi.
long double* extAtan2(long double* out, const long double* y, const long double* x);
// asin x and acos x for |x| <= 1; extAcos(1) = +0, extAcos(-1) = pi.
long double* extAsin(long double* out, const long double* x);
long double* extAcos(long double* out, const long double* x);

// Tables (ext_trig_tables.inc). extAtanTable[i] = {hi, lo}: hi + lo = atan(i/128) folded onto
// [0, pi] (i <= 128: atan(i/128); up to 256: pi/2 - atan((256 - i)/128); up to 384:
// pi/2 + atan((i - 256)/128); up to 512: pi - atan((512 - i)/128)), hi with 32 bits.
// extTwoOverPiChunks[i], 1 <= i <= 536: fraction bits 31(i-1)+1 ... 31i of 2/pi, the last of
// weight 2^(218 - 31i); slots 0 and 537 ... 543 are zero. extTanTables[k][u + 17] for
// theta_u = u*pi/64, u = -17 ... 17: {hi, lo} of tan + cot (k = 0), tan (1), -cot (2).
extern const double extAtanTable[513][2];
extern const long double extTwoOverPiChunks[544];
extern const double extTanTables[3][35][2];

}  // namespace vekvm
