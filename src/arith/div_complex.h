// The special-case routines of complex Div: x points at (a, b), y at (c, d), result at the
// pair receiving (re, im). They return StatusOverflow for a finite element whose quotient has
// a part beyond the format, else 0 (a zero divisor included).
#pragma once

namespace vekvm {

int divSpecial_32fc(const float* x, const float* y, float* result);
int divSpecial_64fc(const double* x, const double* y, double* result);

}  // namespace vekvm
