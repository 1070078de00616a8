// Scalar complex exponential, natural and decimal logarithms, power and square root of one
// double-precision complex number.
//
// Each routine computes in the 80-bit x87 format with the helpers of ext_real.h and ext_trig.h,
// rounds each result part once to double and reports no status: poles, domain errors, overflow
// and underflow give only their values, and the x87 flags they raise are discarded by the caller
// (the complex element loop, or the 64fc exponential kernel). They assume the control word that
// x87ControlGuard (frame/guard.h) sets.
//
// Interface: out = routine(out, in) on pairs of doubles (real part first); the power takes
// (out, base, exponent). Each routine reads its arguments completely before it writes out.
#pragma once

namespace vekvm {

// e^z. Overflow and underflow of e^x are forced for |x| >= 2^11; a result part that rounds to a
// subnormal double raises underflow in MXCSR (DBL_MIN*DBL_MIN, discarded).
double* cplxExp_64fc(double* out, const double* z);
// ln z, principal value: the real part ln|z|, formed without cancellation near |z| = 1, the
// imaginary part atan2(Im z, Re z) in (-pi, pi]. ln(+-0 + i(+-0)) = -Inf + i(atan2).
double* cplxLn_64fc(double* out, const double* z);
// log10 z = ln z * log10(e). Zeros, infinities and NaNs are finished from constants.
double* cplxLog10_64fc(double* out, const double* z);
// a^b = e^(b * ln a) for 64fc: ln a as two pairs of about 80 bits, b * ln a exact in its heads,
// the exponential of that pair; 1 ulp normwise for every |b ln a| up to the overflow range. A
// zero base and infinite or NaN parts give the values of cplxPowDoubleExponent_64fc.
double* cplxPow_64fc(double* out, const double* a, const double* b);
// a^b = e^(b * ln a) with ln a rounded to double and b * ln a formed in double arithmetic (an
// error of about |b ln a| ulps, below the rounding to single precision for the 32fc loops).
double* cplxPowDoubleExponent_64fc(double* out, const double* a, const double* b);
// Principal square root: the real part is never negative, the imaginary part has the sign of
// Im z.
double* cplxSqrt_64fc(double* out, const double* z);

}  // namespace vekvm
