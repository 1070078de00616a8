// InvCbrt: 1/cbrt(x) of 32f and 64f arrays, odd in x, by the cube-root scheme (cbrt_scheme.h)
// with a = -1 on the vector path. Zeros, infinities and NaNs (and subnormals under
// denormals-are-zero) have a NaN remainder and are finished by invCbrtSpecial_32f/_64f:
// +-0 -> +-Inf with StatusPole (the only event), +-Inf -> +-0, NaN -> the NaN quietened.
// The routines are complete scalar reciprocal cube roots for every input: an 8-bit seed from
// invCbrtSeedTable97, a double-double residual and a degree-8 series.
#pragma once
#include "frame/kernels.h"
#include "power/cbrt_scheme.h"

namespace vekvm {

// Remainder table 2^(-r/3) and grid table cbrt((16+k)/32) (32f) or cbrt((8+k)/16) (64f).
extern const CbrtSchemeTables32 invCbrtTables_32f;
extern const CbrtSchemeTables64 invCbrtTables_64f;
// invCbrtSeedTable97[32 r + j] = (2^r (1 + j/32))^(-1/3) to a multiple of 2^-8 (index 96: y = 8).
extern const double invCbrtSeedTable97[97];

int invCbrtSpecial_32f(const float* in, float* out);
int invCbrtSpecial_64f(const double* in, double* out);

}  // namespace vekvm
