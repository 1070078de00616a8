// Scalar complex hyperbolic cosine, sine and tangent of one double-precision complex number, and
// the circular cosine, sine and tangent as their rotations: cos z = cosh(iz), sin z =
// -i sinh(iz), tan z = -i tanh(iz).
//
// Each routine computes in the 80-bit x87 format with the helpers of ext_real.h and ext_trig.h,
// rounds each result part once to double and reports no status: overflow gives infinities,
// invalid cases NaNs, and the x87 flags they raise are discarded by the caller (the complex
// element loop). They assume the control word that x87ControlGuard (frame/guard.h) sets. A
// result part that rounds to a subnormal double raises underflow in MXCSR (DBL_MIN*DBL_MIN,
// discarded).
//
// Interface: out = routine(out, in) on pairs of doubles (real part first). Each routine reads
// its argument completely before it writes out.
#pragma once

namespace vekvm {

// cosh z: even, cosh(conj z) = conj cosh z. For |Re z| >= 2^11 and Im z nonzero the hyperbolic
// factor is taken as infinite.
double* cplxCosh_64fc(double* out, const double* z);
// sinh z: odd, sinh(conj z) = conj sinh z.
double* cplxSinh_64fc(double* out, const double* z);
// tanh z: odd; for |Re z| >= 2^9 the result is +-1 with a zero imaginary part of the sign of
// sin(2 Im z).
double* cplxTanh_64fc(double* out, const double* z);
// cos z = cosh(-Im z + i Re z).
double* cplxCos_64fc(double* out, const double* z);
// sin z = -i sinh(-Im z + i Re z).
double* cplxSin_64fc(double* out, const double* z);
// tan z = -i tanh(-Im z + i Re z).
double* cplxTan_64fc(double* out, const double* z);

}  // namespace vekvm
