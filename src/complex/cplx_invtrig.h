// Scalar complex inverse circular and inverse hyperbolic functions of one double-precision
// complex number: arc cosine, arc sine, arc tangent and their hyperbolic forms.
//
// Each routine computes in the 80-bit x87 format with the helpers of ext_real.h and ext_trig.h,
// rounds each result part once to double and reports no status: poles, domain errors and
// underflow give only their values, and the x87 flags they raise are discarded by the caller
// (the complex element loop). They assume the control word that x87ControlGuard
// (element_loop.h) sets. Branch cuts follow the signs of zero parts: f(conj z) = conj f(z)
// everywhere, including on the cuts.
//
// Interface: out = routine(out, in) on pairs of doubles (real part first). Each routine reads its
// argument completely before it writes out, so out may equal in.
#pragma once

namespace vekvm {

// acos z: real part in [0, pi], imaginary part of the sign opposite to that of Im z.
double* cplxAcos_64fc(double* out, const double* z);
// acosh z: real part >= 0, imaginary part in [-pi, pi] with the sign of Im z.
double* cplxAcosh_64fc(double* out, const double* z);
// asinh z (odd): cuts on the imaginary axis beyond +-i.
double* cplxAsinh_64fc(double* out, const double* z);
// asin z = -i asinh(i z).
double* cplxAsin_64fc(double* out, const double* z);
// atanh z (odd): cuts on the real axis beyond +-1; atanh(+-1 + i0) = +-Inf.
double* cplxAtanh_64fc(double* out, const double* z);
// atan z = -i atanh(i z).
double* cplxAtan_64fc(double* out, const double* z);

}  // namespace vekvm
