// The joint sine and cosine of 32f arrays (two destinations) and cos x + i sin x into 32fc
// arrays, in the three classes: the same two numbers per element, stored apart or interleaved.
#pragma once
#include "frame/kernels.h"
#include "vekvm.h"

namespace vekvm {

// The infinite and NaN elements: +-Inf gives the default NaN for both results (StatusDomain for
// SinCos, nothing for CIS), a NaN itself made quiet; a finite input is left alone.
int sinCosSpecial_32f(const float* in, float* sinOut, float* cosOut);
int cisSpecial_32fc(const float* in, vek32fc* out);

}  // namespace vekvm
