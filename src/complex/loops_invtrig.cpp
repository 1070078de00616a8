// The complex element loops of Acos, Acosh, Asin, Asinh, Atan and Atanh: each fills all three
// accuracy slots of its group, so every class of these functions gives the same results. None
// reports a status: the inverse functions overflow nowhere, and their poles (atanh(+-1),
// atan(+-i)) give only their infinities. Atan and Atanh are in loops_invtrig_atan.cpp: in one
// unit with the others, their table steps changed the compiler's inlining of the ellipse
// scheme's helpers, which made Acos, Acosh, Asin and Asinh slower.
#include "complex/cplx_invtrig_impl.h"
#include "complex/element_loop.h"

namespace vekvm {

namespace {
template <auto kRoutine, class P = NoLanes, class C>
int invtrigLoop(const C* src, C* dst, int len) {
  return complexElementLoop<LoopShape::kUnary, kRoutine, false, P>(src, nullptr, dst, len);
}
// The routines of the ellipse scheme take two elements at a time where they can.
template <cplx_impl::EllipseRoutine kR>
using Ellipse = cplx_impl::EllipseLanes<kR>;
using cplx_impl::EllipseRoutine;
}  // namespace

int acosLoop_32fc(const vek32fc* src, vek32fc* dst, int len) {
  return invtrigLoop<cplx_impl::cplxAcos_64fc, Ellipse<EllipseRoutine::kAcos>>(src, dst, len);
}
int acosLoop_64fc(const vek64fc* src, vek64fc* dst, int len) {
  return invtrigLoop<cplx_impl::cplxAcos_64fc, Ellipse<EllipseRoutine::kAcos>>(src, dst, len);
}
int acoshLoop_32fc(const vek32fc* src, vek32fc* dst, int len) {
  return invtrigLoop<cplx_impl::cplxAcosh_64fc, Ellipse<EllipseRoutine::kAcosh>>(src, dst, len);
}
int acoshLoop_64fc(const vek64fc* src, vek64fc* dst, int len) {
  return invtrigLoop<cplx_impl::cplxAcosh_64fc, Ellipse<EllipseRoutine::kAcosh>>(src, dst, len);
}
int asinLoop_32fc(const vek32fc* src, vek32fc* dst, int len) {
  return invtrigLoop<cplx_impl::cplxAsin_64fc, Ellipse<EllipseRoutine::kAsin>>(src, dst, len);
}
int asinLoop_64fc(const vek64fc* src, vek64fc* dst, int len) {
  return invtrigLoop<cplx_impl::cplxAsin_64fc, Ellipse<EllipseRoutine::kAsin>>(src, dst, len);
}
int asinhLoop_32fc(const vek32fc* src, vek32fc* dst, int len) {
  return invtrigLoop<cplx_impl::cplxAsinh_64fc, Ellipse<EllipseRoutine::kAsinh>>(src, dst, len);
}
int asinhLoop_64fc(const vek64fc* src, vek64fc* dst, int len) {
  return invtrigLoop<cplx_impl::cplxAsinh_64fc, Ellipse<EllipseRoutine::kAsinh>>(src, dst, len);
}
}  // namespace vekvm
