// The complex exponential e^z = e^x (cos y + i sin y) of 32fc and 64fc arrays: kernels, their
// element routines and tables.
#pragma once
#include <cstdint>

#include "explog/sincos_scalar.h"
#include "frame/kernels.h"
#include "vekvm.h"

namespace vekvm {

// Rows {hi, lo} at [2j], [2j + 1]: hi = 2^(j/128) to the nearest float, lo = 2^(j/128) - hi.
extern const float exp2Table128_32f[256];
// T[j] = 2^(j/1024) T[0] to the nearest double, T[0] = 0.1666666673964371 (about 1/6).
extern const double exp2Table1024_64f[1024];
// sinCosPi32Table_64f with its zero entries signed for the 64fc kernel: a zero imaginary part
// keeps its sign through the table step.
extern const SinCosRow sinCosPi32Signed[64];

// One 32fc element (real part in the low half of the word) -> its exponential, the same way.
// Huge, infinite and NaN parts and huge imaginary parts; no status.
uint64_t expSpecial_32fc(uint64_t element);
// dst[index] = cplxExp_64fc(src[index]); writes StatusOverflow to *status when both parts of
// the element are finite and nonzero and a result part is infinite.
void expSpecial_64fc(int* status, int index, const vek64fc* src, vek64fc* dst);

}  // namespace vekvm
