// The library's scalar two-argument arc tangent: the angle of the point (x, y) in [-pi, pi],
// computed in double-double arithmetic from a node table and an odd polynomial and rounded once.
// The complex logarithms take the imaginary parts of their special elements from the value
// forms; the Atan2 and Arg families finish their special elements with the routine forms.
#pragma once
#include <cstdint>

namespace vekvm {

// Entry i = 2(e + 3) + b at [2i] (hi) and [2i + 1] (lo) belongs to the node c = 2^e (1.25 + 0.5 b),
// e = -3..53, b = 0 or 1: hi = atan(c) to 26 significant bits, lo = atan(c) - hi to double.
extern const double atanBinadeTable[228];

// Special-case-routine forms: atan2(*y, *x) into *out; always return 0 (no event). Every
// product and sum is rounded on its own.
int atan2Special_32f(const float* y, const float* x, float* out);
int atan2Special_64f(const double* y, const double* x, double* out);

// Value forms. atan2Value_32f computes what atan2Special_32f writes; atan2Value_64f is the same
// computation as atan2Special_64f with the quotient's low part, the polynomial steps and the
// low product fused (its results may differ from the routine form in the last bit).
float atan2Value_32f(float y, float x);
double atan2Value_64f(double y, double x);

}  // namespace vekvm
