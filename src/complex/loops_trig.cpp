// The complex element loops of Cos, Cosh, Sin, Sinh, Tan and Tanh: each fills all three
// accuracy slots of its group, so every class of these functions gives the same results. Cos,
// Cosh, Sin and Sinh report StatusOverflow (an infinite stored part from finite nonzero input
// parts); Tan and Tanh never report (for finite arguments their results stay finite: no double
// lies close enough to a pole).
#include "complex/cplx_trig_impl.h"
#include "complex/element_loop.h"

namespace vekvm {

int cosLoop_32fc(const vek32fc* src, vek32fc* dst, int len) {
  return complexElementLoop<LoopShape::kUnary, cplx_impl::cplxCos_64fc, true>(src, nullptr, dst, len);
}
int cosLoop_64fc(const vek64fc* src, vek64fc* dst, int len) {
  return complexElementLoop<LoopShape::kUnary, cplx_impl::cplxCos_64fc, true>(src, nullptr, dst, len);
}
int coshLoop_32fc(const vek32fc* src, vek32fc* dst, int len) {
  return complexElementLoop<LoopShape::kUnary, cplx_impl::cplxCosh_64fc, true>(src, nullptr, dst, len);
}
int coshLoop_64fc(const vek64fc* src, vek64fc* dst, int len) {
  return complexElementLoop<LoopShape::kUnary, cplx_impl::cplxCosh_64fc, true>(src, nullptr, dst, len);
}
int sinLoop_32fc(const vek32fc* src, vek32fc* dst, int len) {
  return complexElementLoop<LoopShape::kUnary, cplx_impl::cplxSin_64fc, true>(src, nullptr, dst, len);
}
int sinLoop_64fc(const vek64fc* src, vek64fc* dst, int len) {
  return complexElementLoop<LoopShape::kUnary, cplx_impl::cplxSin_64fc, true>(src, nullptr, dst, len);
}
int sinhLoop_32fc(const vek32fc* src, vek32fc* dst, int len) {
  return complexElementLoop<LoopShape::kUnary, cplx_impl::cplxSinh_64fc, true>(src, nullptr, dst, len);
}
int sinhLoop_64fc(const vek64fc* src, vek64fc* dst, int len) {
  return complexElementLoop<LoopShape::kUnary, cplx_impl::cplxSinh_64fc, true>(src, nullptr, dst, len);
}
int tanLoop_32fc(const vek32fc* src, vek32fc* dst, int len) {
  return complexElementLoop<LoopShape::kUnary, cplx_impl::cplxTan_64fc, false>(src, nullptr, dst, len);
}
int tanLoop_64fc(const vek64fc* src, vek64fc* dst, int len) {
  return complexElementLoop<LoopShape::kUnary, cplx_impl::cplxTan_64fc, false>(src, nullptr, dst, len);
}
int tanhLoop_32fc(const vek32fc* src, vek32fc* dst, int len) {
  return complexElementLoop<LoopShape::kUnary, cplx_impl::cplxTanh_64fc, false>(src, nullptr, dst, len);
}
int tanhLoop_64fc(const vek64fc* src, vek64fc* dst, int len) {
  return complexElementLoop<LoopShape::kUnary, cplx_impl::cplxTanh_64fc, false>(src, nullptr, dst, len);
}

}  // namespace vekvm
