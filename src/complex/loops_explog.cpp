// The complex element loops of Log10, Pow, Powx and the 64fc Sqrt: each fills all three
// accuracy slots of its group, so every class of these functions gives the same results. Only
// Pow and Powx report StatusOverflow (an infinite stored part from finite nonzero input parts).
#include "complex/cplx_explog_impl.h"
#include "complex/element_loop.h"
#include "frame/kernels.h"

namespace vekvm {

VEKVM_KERNEL(log10Loop_32fc, UNARY, 32fc, unaryLoop<cplx_impl::cplxLog10_64fc, false, cplx_impl::Log10Lanes>)
VEKVM_KERNEL(log10Loop_64fc, UNARY, 64fc, unaryLoop<cplx_impl::cplxLog10_64fc, false, cplx_impl::Log10Lanes>)

int powLoop_32fc(const vek32fc* src1, const vek32fc* src2, vek32fc* dst, int len) {
  return complexElementLoop<LoopShape::kTwoSources, cplx_impl::cplxPowDoubleExponent_64fc, true>(src1, src2, dst, len);
}
int powLoop_64fc(const vek64fc* src1, const vek64fc* src2, vek64fc* dst, int len) {
  return complexElementLoop<LoopShape::kTwoSources, cplx_impl::cplxPow_64fc, true>(src1, src2, dst, len);
}

// The scalar exponent is the loop's own by-value copy: writes to dst never change it.
int powxLoop_32fc(const vek32fc* src, vek32fc value, vek32fc* dst, int len) {
  return complexElementLoop<LoopShape::kScalarOperand, cplx_impl::cplxPowDoubleExponent_64fc, true>(src, &value, dst, len);
}
int powxLoop_64fc(const vek64fc* src, vek64fc value, vek64fc* dst, int len) {
  return complexElementLoop<LoopShape::kScalarOperand, cplx_impl::cplxPow_64fc, true>(src, &value, dst, len);
}

// Four elements side by side: their chains of two dependent square roots then overlap (two
// lanes leave the pipelines half idle, eight spill the x87 stack more than they gain).
VEKVM_KERNEL(sqrtLoop_64fc, UNARY, 64fc, unaryLoop<cplx_impl::cplxSqrt_64fc, false, cplx_impl::SqrtLanes<4>>)

}  // namespace vekvm
