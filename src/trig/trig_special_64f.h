// Special-case routines of the double-precision sine and cosine kernels.
#pragma once

namespace vekvm {

// +-Inf -> the default NaN with StatusDomain; NaN -> itself quieted with StatusOk. The A50 and
// A53 kernels send only lanes whose exponent field is all ones; a finite input is left alone.
int trigSpecial_64f(const double* in, double* out);

// The flagged lanes of the A26 kernels (beyond their fast range, infinite or NaN): the value of
// the scalar sine / cosine steps without fused operations; +-Inf -> default NaN, StatusDomain.
int sinSpecial_64f_A26(const double* in, double* out);
int cosSpecial_64f_A26(const double* in, double* out);

}  // namespace vekvm
