// The square root of real and single-precision complex arrays: kernels, special-case routines
// and the scalar value form of the double square root.
//
// Real kernels multiply x by the 28-bit reciprocal square root and refine the product by class.
// Every lane that is not a positive normal finite number (in 64f also every lane from 2^1022 up,
// where the square of the estimate would leave the normal range) goes to sqrtSpecial_32f /
// sqrtSpecial_64f: a complete scalar square root in double (the table square root of
// arith/hypot.h, with a prescale for subnormal arguments) that reports StatusDomain for negative
// numbers and -Inf.
//
// The 32fc kernels compute t = sqrt((|a| + |z|) / 2) and b / (2t), the root being
// (t, b/(2t)) for a with a clear sign bit and (|b|/(2t), copysign(t, b)) otherwise; A21 in
// single precision with exponent rescaling, A24 in double. Zero, infinite and NaN parts (A21:
// also subnormal parts) are finished by sqrtSpecial_32fc. No complex element reports an event.
#pragma once

#include "frame/kernels.h"
#include "vekvm.h"

namespace vekvm {

// Special-case routines: one element from *in into *out; 0, or StatusDomain for a negative
// nonzero number or -Inf (result: the default NaN). +-0 come back as they are (bit for bit;
// under denormals-are-zero a subnormal counts as zero and comes back too), +Inf and NaNs as
// x + x, positive numbers through the table square root (32f: in double, narrowed once).
int sqrtSpecial_32f(const float* in, float* out);
int sqrtSpecial_64f(const double* in, double* out);

// The value form of sqrtSpecial_64f: the same result for every double, without a status.
double sqrtValue_64f(double x);

// One 32fc element with a zero, subnormal, infinite or NaN part (any element is accepted):
// the principal root computed in double with sqrtValue_64f, narrowed once per part.
vek32fc sqrtSpecial_32fc(vek32fc z);

}  // namespace vekvm
