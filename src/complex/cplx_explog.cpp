// The exported-name copies of the cplx_explog routines (definitions in cplx_explog_impl.h).
#include "complex/cplx_explog_impl.h"

namespace vekvm {

VEKVM_CPLX_UNARY(cplxExp_64fc)
VEKVM_CPLX_UNARY(cplxLn_64fc)
VEKVM_CPLX_UNARY(cplxLog10_64fc)
VEKVM_CPLX_BINARY(cplxPow_64fc)
VEKVM_CPLX_BINARY(cplxPowDoubleExponent_64fc)
VEKVM_CPLX_UNARY(cplxSqrt_64fc)

}  // namespace vekvm
