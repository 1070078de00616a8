// The complex element loops of Acos, Acosh, Asin, Asinh, Atan and Atanh: each fills all three
// accuracy slots of its group, so every class of these functions gives the same results. None
// reports a status: the inverse functions overflow nowhere, and their poles (atanh(+-1),
// atan(+-i)) give only their infinities.
#include "complex/cplx_invtrig_impl.h"
#include "complex/element_loop.h"
#include "frame/kernels.h"

namespace vekvm {

namespace {
template <auto kRoutine, class C>
int invtrigLoop(const C* src, C* dst, int len) {
  return complexElementLoop<LoopShape::kUnary, kRoutine, false>(src, nullptr, dst, len);
}
}  // namespace

VEKVM_KERNEL(acosLoop_32fc, UNARY, 32fc, invtrigLoop<cplx_impl::cplxAcos_64fc>)
VEKVM_KERNEL(acosLoop_64fc, UNARY, 64fc, invtrigLoop<cplx_impl::cplxAcos_64fc>)
VEKVM_KERNEL(acoshLoop_32fc, UNARY, 32fc, invtrigLoop<cplx_impl::cplxAcosh_64fc>)
VEKVM_KERNEL(acoshLoop_64fc, UNARY, 64fc, invtrigLoop<cplx_impl::cplxAcosh_64fc>)
VEKVM_KERNEL(asinLoop_32fc, UNARY, 32fc, invtrigLoop<cplx_impl::cplxAsin_64fc>)
VEKVM_KERNEL(asinLoop_64fc, UNARY, 64fc, invtrigLoop<cplx_impl::cplxAsin_64fc>)
VEKVM_KERNEL(asinhLoop_32fc, UNARY, 32fc, invtrigLoop<cplx_impl::cplxAsinh_64fc>)
VEKVM_KERNEL(asinhLoop_64fc, UNARY, 64fc, invtrigLoop<cplx_impl::cplxAsinh_64fc>)
VEKVM_KERNEL(atanLoop_32fc, UNARY, 32fc, invtrigLoop<cplx_impl::cplxAtan_64fc>)
VEKVM_KERNEL(atanLoop_64fc, UNARY, 64fc, invtrigLoop<cplx_impl::cplxAtan_64fc>)
VEKVM_KERNEL(atanhLoop_32fc, UNARY, 32fc, invtrigLoop<cplx_impl::cplxAtanh_64fc>)
VEKVM_KERNEL(atanhLoop_64fc, UNARY, 64fc, invtrigLoop<cplx_impl::cplxAtanh_64fc>)

}  // namespace vekvm
