// The real Powx family: x^value for every element of an array, one scalar exponent per call.
// Each kernel first looks at the exponent's bit pattern: a few small integers run a short copy or
// product loop; every other exponent takes the general exp(value * ln x) path, whose special
// lanes (zero, negative, subnormal, infinite or NaN bases, infinite or NaN exponents, products
// beyond the vector range) are finished by the special-case routines below.
#pragma once
#include "frame/kernels.h"

namespace vekvm {

// One element from copies of the base *x and the exponent *y: the special values in their fixed
// order and, for an ordinary finite power, a double-double evaluation of 2^(y log2 |x|).
// Returns 0, or StatusDomain for a zero base with a negative exponent (result +-Inf) and for a
// negative finite base with a finite non-integer exponent (the default NaN).
int powxSpecial_64f(const double* x, const double* y, double* result);
// The same decisions and evaluation on the two floats widened to double, narrowed once at the end.
int powxSpecial_32f(const float* x, const float* y, float* result);

// 513 logarithms -ln(r/1024) (r > 724) or -ln(r/512) (r <= 724) of the integer reciprocals
// r = 512..1024, and 2^(j/2048) times a factor just below 1, j = 0..2047.
extern const double powxLnTable513[513];
extern const double powxExp2Table2048_32f[2048];
// The same with entry 0 exactly 1.0, so that a zero product gives exactly 1.
extern const double powxExp2Table2048_64f[2048];
// Lc/(1 + j/1024) to 23 significant bits (Lc = 0x3ff7154740000000, log2 e cut to 23 bits), and
// {hi, lo} of log2(Lc/rcp[j]) (less 1 for j >= 512), hi with 21 significant bits.
extern const double powxLog2RcpTable1025[1025];
extern const double powxLog2Table1025[1025][2];

}  // namespace vekvm
