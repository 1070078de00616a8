// The complex element loops of Acos, Acosh, Asin, Asinh, Atan and Atanh: each fills all three
// accuracy slots of its group, so every class of these functions gives the same results. None
// reports a status: the inverse functions overflow nowhere, and their poles (atanh(+-1),
// atan(+-i)) give only their infinities. Atan and Atanh are in loops_invtrig_atan.cpp: in one
// unit with the others, their table steps changed the compiler's inlining of the ellipse
// scheme's helpers, which made Acos, Acosh, Asin and Asinh slower.
#include "complex/cplx_invtrig_impl.h"
#include "complex/element_loop.h"
#include "frame/kernels.h"

namespace vekvm {

namespace {
// The routines of the ellipse scheme take two elements at a time where they can.
template <cplx_impl::EllipseRoutine kR>
using Ellipse = cplx_impl::EllipseLanes<kR>;
using cplx_impl::EllipseRoutine;
}  // namespace

VEKVM_KERNEL(acosLoop_32fc, UNARY, 32fc, unaryLoop<cplx_impl::cplxAcos_64fc, false, Ellipse<EllipseRoutine::kAcos>>)
VEKVM_KERNEL(acosLoop_64fc, UNARY, 64fc, unaryLoop<cplx_impl::cplxAcos_64fc, false, Ellipse<EllipseRoutine::kAcos>>)
VEKVM_KERNEL(acoshLoop_32fc, UNARY, 32fc, unaryLoop<cplx_impl::cplxAcosh_64fc, false, Ellipse<EllipseRoutine::kAcosh>>)
VEKVM_KERNEL(acoshLoop_64fc, UNARY, 64fc, unaryLoop<cplx_impl::cplxAcosh_64fc, false, Ellipse<EllipseRoutine::kAcosh>>)
VEKVM_KERNEL(asinLoop_32fc, UNARY, 32fc, unaryLoop<cplx_impl::cplxAsin_64fc, false, Ellipse<EllipseRoutine::kAsin>>)
VEKVM_KERNEL(asinLoop_64fc, UNARY, 64fc, unaryLoop<cplx_impl::cplxAsin_64fc, false, Ellipse<EllipseRoutine::kAsin>>)
VEKVM_KERNEL(asinhLoop_32fc, UNARY, 32fc, unaryLoop<cplx_impl::cplxAsinh_64fc, false, Ellipse<EllipseRoutine::kAsinh>>)
VEKVM_KERNEL(asinhLoop_64fc, UNARY, 64fc, unaryLoop<cplx_impl::cplxAsinh_64fc, false, Ellipse<EllipseRoutine::kAsinh>>)

}  // namespace vekvm
