// The hypotenuse routine and the table square root inside it.
//
// hypotSpecial_32f / hypotSpecial_64f compute hypot(a, b) = sqrt(a^2 + b^2) for every pair of
// operands, without intermediate overflow or underflow, to within one unit in the last place
// (round to nearest). They never report an event: the return value is always 0 (StatusOk).
//   - an infinite operand gives +Inf, also beside a NaN; two NaNs or a NaN beside a finite
//     operand give a quiet NaN; (+-0, +-0) gives +0; a result beyond the format gives +Inf;
//   - the 32f routine handles its special operands in float, then works in double and narrows
//     once, in the caller's mode.
// They run in the caller's rounding mode and raise flags freely (callers run under the
// floating-point guard of the kernel frame).
//
// Call forms:
//   Abs form   (const T* in, T* out): in[0] is the real part a, in[1] the imaginary part b of
//              one complex element;
//   Hypot form (const T* a, const T* b, T* out): the two operands from two arrays.
//
// tableSqrt(v, r) is the square root of the double-double v + r (positive, normal, |r| small
// against v): a seed from invSqrtSeedTable by the truncated index of v + r, three Goldschmidt
// steps with separately rounded products and sums, and a final correction of the residual
// (v + r) - g^2 from a Dekker split of g. With r = 0 it is the square root of a single double.
#pragma once

namespace vekvm {

int hypotSpecial_32f(const float* in, float* out);
int hypotSpecial_32f(const float* a, const float* b, float* out);
int hypotSpecial_64f(const double* in, double* out);
int hypotSpecial_64f(const double* a, const double* b, double* out);

// Value forms of the same computation.
float hypotValue_32f(float a, float b);
double hypotValue_64f(double a, double b);

double tableSqrt(double v, double r);

}  // namespace vekvm
