// Arg: the phase angle atan2(im, re) of 32fc and 64fc elements into real arrays, every class.
#pragma once
#include "frame/kernels.h"
#include "vekvm.h"

namespace vekvm {

// The special-case routines: the scalar atan2 of the element's imaginary part over its real
// part (both read in place, so the multiplication by 1.0 quiets a signalling NaN as in Atan2).
// Always 0.
int argSpecial_32fc(const vek32fc* z, float* out);
int argSpecial_64fc(const vek64fc* z, double* out);

}  // namespace vekvm
