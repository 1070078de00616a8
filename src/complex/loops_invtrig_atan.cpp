// The complex element loops of Atan and Atanh (see loops_invtrig.cpp), two elements at a time
// where they can.
#include "complex/cplx_invtrig_impl.h"
#include "complex/element_loop.h"

namespace vekvm {

namespace {
template <auto kRoutine, class P, class C>
int invtrigLoop(const C* src, C* dst, int len) {
  return complexElementLoop<LoopShape::kUnary, kRoutine, false, P>(src, nullptr, dst, len);
}
}  // namespace

int atanLoop_32fc(const vek32fc* src, vek32fc* dst, int len) {
  return invtrigLoop<cplx_impl::cplxAtan_64fc, cplx_impl::AtanhLanes<true>>(src, dst, len);
}
int atanLoop_64fc(const vek64fc* src, vek64fc* dst, int len) {
  return invtrigLoop<cplx_impl::cplxAtan_64fc, cplx_impl::AtanhLanes<true>>(src, dst, len);
}
int atanhLoop_32fc(const vek32fc* src, vek32fc* dst, int len) {
  return invtrigLoop<cplx_impl::cplxAtanh_64fc, cplx_impl::AtanhLanes<false>>(src, dst, len);
}
int atanhLoop_64fc(const vek64fc* src, vek64fc* dst, int len) {
  return invtrigLoop<cplx_impl::cplxAtanh_64fc, cplx_impl::AtanhLanes<false>>(src, dst, len);
}

}  // namespace vekvm
