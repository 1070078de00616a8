// The complex element loops of Cos, Cosh, Sin, Sinh, Tan and Tanh: each fills all three
// accuracy slots of its group, so every class of these functions gives the same results. Cos,
// Cosh, Sin and Sinh report StatusOverflow (an infinite stored part from finite nonzero input
// parts); Tan and Tanh never report (for finite arguments their results stay finite: no double
// lies close enough to a pole).
#include "complex/cplx_trig_impl.h"
#include "complex/element_loop.h"
#include "frame/kernels.h"

namespace vekvm {

VEKVM_KERNEL(cosLoop_32fc, UNARY, 32fc, unaryLoop<cplx_impl::cplxCos_64fc, true>)
VEKVM_KERNEL(cosLoop_64fc, UNARY, 64fc, unaryLoop<cplx_impl::cplxCos_64fc, true>)
VEKVM_KERNEL(coshLoop_32fc, UNARY, 32fc, unaryLoop<cplx_impl::cplxCosh_64fc, true>)
VEKVM_KERNEL(coshLoop_64fc, UNARY, 64fc, unaryLoop<cplx_impl::cplxCosh_64fc, true>)
VEKVM_KERNEL(sinLoop_32fc, UNARY, 32fc, unaryLoop<cplx_impl::cplxSin_64fc, true>)
VEKVM_KERNEL(sinLoop_64fc, UNARY, 64fc, unaryLoop<cplx_impl::cplxSin_64fc, true>)
VEKVM_KERNEL(sinhLoop_32fc, UNARY, 32fc, unaryLoop<cplx_impl::cplxSinh_64fc, true>)
VEKVM_KERNEL(sinhLoop_64fc, UNARY, 64fc, unaryLoop<cplx_impl::cplxSinh_64fc, true>)
VEKVM_KERNEL(tanLoop_32fc, UNARY, 32fc, unaryLoop<cplx_impl::cplxTan_64fc, false>)
VEKVM_KERNEL(tanLoop_64fc, UNARY, 64fc, unaryLoop<cplx_impl::cplxTan_64fc, false>)
VEKVM_KERNEL(tanhLoop_32fc, UNARY, 32fc, unaryLoop<cplx_impl::cplxTanh_64fc, false>)
VEKVM_KERNEL(tanhLoop_64fc, UNARY, 64fc, unaryLoop<cplx_impl::cplxTanh_64fc, false>)

}  // namespace vekvm
