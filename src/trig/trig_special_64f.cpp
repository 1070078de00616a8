// Special-case routines of the double-precision sine and cosine kernels.
//
// trigSpecial_64f finishes the +-Inf and NaN lanes of the kernels with a vector large-argument
// path. The A26 kernels have none: their flagged lanes (large, infinite or NaN) go to
// sinSpecial_64f_A26 / cosSpecial_64f_A26, which run the steps of the library's scalar sine and
// cosine (explog/sincos_scalar_impl.h) on the same tables in their unfused variant: every
// product is rounded on its own before it is added, so the last bit can differ from the scalar
// routine next to a rounding boundary.
#include "trig/trig_special_64f.h"

#include <bit>

#include "explog/sincos_scalar_impl.h"
#include "platform/simd.h"
#include "vekvm.h"

namespace vekvm {

int trigSpecial_64f(const double* in, double* out) {
  const double x = *in;
  const uint64_t b = std::bit_cast<uint64_t>(x);
  if ((b & 0x7ff0000000000000ull) != 0x7ff0000000000000ull) return StatusOk;  // never sent
  if ((b & 0x000fffffffffffffull) == 0) {
    *out = x * opaque(0.0);  // the default NaN, invalid raised
    return StatusDomain;
  }
  *out = x * x;  // quieted, sign and payload kept
  return StatusOk;
}

int sinSpecial_64f_A26(const double* in, double* out) {
  const double x = *in;
  const uint64_t b = std::bit_cast<uint64_t>(x);
  double s, c;
  sincos_steps::sinCos<false>(x, &s, &c);
  *out = s;
  return (b & 0x7fffffffffffffffull) == 0x7ff0000000000000ull ? StatusDomain : StatusOk;
}

int cosSpecial_64f_A26(const double* in, double* out) {
  const double x = *in;
  const uint64_t b = std::bit_cast<uint64_t>(x);
  double s, c;
  sincos_steps::sinCos<false>(x, &s, &c);
  *out = c;
  return (b & 0x7fffffffffffffffull) == 0x7ff0000000000000ull ? StatusDomain : StatusOk;
}

}  // namespace vekvm
