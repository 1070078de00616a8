// The exported-name copies of the cplx_invtrig routines (definitions in cplx_invtrig_impl.h).
#include "complex/cplx_invtrig_impl.h"

namespace vekvm {

VEKVM_CPLX_UNARY(cplxAcos_64fc)
VEKVM_CPLX_UNARY(cplxAcosh_64fc)
VEKVM_CPLX_UNARY(cplxAsin_64fc)
VEKVM_CPLX_UNARY(cplxAsinh_64fc)
VEKVM_CPLX_UNARY(cplxAtan_64fc)
VEKVM_CPLX_UNARY(cplxAtanh_64fc)

}  // namespace vekvm
