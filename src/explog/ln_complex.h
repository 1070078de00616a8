// The complex natural logarithm, ln z = 0.5 ln(Re^2 + Im^2) + i atan2(Im, Re), of 32fc and 64fc
// arrays: kernels, their special-element routines and tables.
#pragma once
#include "frame/kernels.h"
#include "vekvm.h"

namespace vekvm {

// Rows {Thi, Tlo, r}, j = 0..64: r the reciprocal of 1 + j/64 to a multiple of 1/256,
// Thi + Tlo = -ln r with Thi on a 2^-14 grid. Read by three gathers at byte offset 12 j.
extern const float lnTripleTable65[65][3];
// Rows {c, hi, lo, mask} of the 64fc angle: hi + lo = atan c (row 0: pi/2, mask zero).
extern const double atanNodeTable5_64f[5][4];

// One element {Re, Im} -> {real, imag}: zeros, subnormal, tiny, huge, infinite and NaN parts.
// Both parts are written on every path; the routines return 0 (complex Ln reports no event).
int lnSpecial_32fc(const float* in, float* out);
int lnSpecial_64fc(const double* in, double* out);

}  // namespace vekvm
