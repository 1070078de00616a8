// The complex element loops of Atan and Atanh (see loops_invtrig.cpp), two elements at a time
// where they can.
#include "complex/cplx_invtrig_impl.h"
#include "complex/element_loop.h"
#include "frame/kernels.h"

namespace vekvm {

namespace {
template <auto kRoutine, class P, class C>
int invtrigLoop(const C* src, C* dst, int len) {
  return complexElementLoop<LoopShape::kUnary, kRoutine, false, P>(src, nullptr, dst, len);
}
}  // namespace

VEKVM_KERNEL(atanLoop_32fc, UNARY, 32fc, invtrigLoop<cplx_impl::cplxAtan_64fc, cplx_impl::AtanhLanes<true>>)
VEKVM_KERNEL(atanLoop_64fc, UNARY, 64fc, invtrigLoop<cplx_impl::cplxAtan_64fc, cplx_impl::AtanhLanes<true>>)
VEKVM_KERNEL(atanhLoop_32fc, UNARY, 32fc, invtrigLoop<cplx_impl::cplxAtanh_64fc, cplx_impl::AtanhLanes<false>>)
VEKVM_KERNEL(atanhLoop_64fc, UNARY, 64fc, invtrigLoop<cplx_impl::cplxAtanh_64fc, cplx_impl::AtanhLanes<false>>)

}  // namespace vekvm
