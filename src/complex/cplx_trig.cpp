// The exported-name copies of the cplx_trig routines (definitions in cplx_trig_impl.h).
#include "complex/cplx_trig_impl.h"

namespace vekvm {

VEKVM_CPLX_UNARY(cplxCos_64fc)
VEKVM_CPLX_UNARY(cplxCosh_64fc)
VEKVM_CPLX_UNARY(cplxSin_64fc)
VEKVM_CPLX_UNARY(cplxSinh_64fc)
VEKVM_CPLX_UNARY(cplxTan_64fc)
VEKVM_CPLX_UNARY(cplxTanh_64fc)

}  // namespace vekvm
