// The complex element loops of Atan and Atanh (see loops_invtrig.cpp), two elements at a time
// where they can.
#include "complex/cplx_invtrig_impl.h"
#include "complex/element_loop.h"
#include "frame/kernels.h"

namespace vekvm {

VEKVM_KERNEL(atanLoop_32fc, UNARY, 32fc, unaryLoop<cplx_impl::cplxAtan_64fc, false, cplx_impl::AtanhLanes<true>>)
VEKVM_KERNEL(atanLoop_64fc, UNARY, 64fc, unaryLoop<cplx_impl::cplxAtan_64fc, false, cplx_impl::AtanhLanes<true>>)
VEKVM_KERNEL(atanhLoop_32fc, UNARY, 32fc, unaryLoop<cplx_impl::cplxAtanh_64fc, false, cplx_impl::AtanhLanes<false>>)
VEKVM_KERNEL(atanhLoop_64fc, UNARY, 64fc, unaryLoop<cplx_impl::cplxAtanh_64fc, false, cplx_impl::AtanhLanes<false>>)

}  // namespace vekvm
