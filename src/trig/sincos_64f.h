// The joint sine and cosine of 64f arrays (two destinations) and cos x + i sin x into 64fc
// arrays, in the three classes: the same two numbers per element, stored apart or interleaved.
#pragma once
#include "frame/kernels.h"
#include "vekvm.h"

namespace vekvm {

// The A50 and A53 kernels' routines, for +-Inf and NaN only: +-Inf gives the default NaN for
// both results (StatusDomain for SinCos, nothing for CIS), a NaN itself made quiet; a finite
// input is left alone.
int sinCosSpecial_64f(const double* in, double* sinOut, double* cosOut);
int cisSpecial_64fc(const double* in, vek64fc* out);
// The A26 kernels' routines, for every lane beyond their fast range: the scalar sine and cosine
// steps with every product rounded on its own; +-Inf as above.
int sinCosSpecial_64f_A26(const double* in, double* sinOut, double* cosOut);
int cisSpecial_64fc_A26(const double* in, vek64fc* out);

}  // namespace vekvm
