// The scalar sine and cosine of one double, computed together: the fused variant of the steps in
// explog/sincos_scalar_impl.h, and the two tables those steps read.
#include "explog/sincos_scalar.h"

#include <bit>

#include "explog/sincos_scalar_impl.h"

namespace vekvm {

#define D(b) std::bit_cast<double>(uint64_t{b})
#include "explog/sincos_tables.inc"
#undef D

void sinCosValue_64f(double x, double* sinOut, double* cosOut) {
  sincos_steps::sinCos<true>(x, sinOut, cosOut);
}

}  // namespace vekvm
