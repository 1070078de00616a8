// The complex element loops of Acos, Acosh, Asin, Asinh, Atan and Atanh: each fills all three
// accuracy slots of its group, so every class of these functions gives the same results. None
// reports a status: the inverse functions overflow nowhere, and their poles (atanh(+-1),
// atan(+-i)) give only their infinities.
#include "complex/cplx_invtrig_impl.h"
#include "complex/element_loop.h"

namespace vekvm {

#define VEKVM_INVTRIG_LOOPS(name, routine)                                               \
  int name##Loop_32fc(const vek32fc* src, vek32fc* dst, int len) {                      \
    return complexElementLoop<LoopShape::kUnary, cplx_impl::routine, false>(src, nullptr, dst, len); \
  }                                                                                     \
  int name##Loop_64fc(const vek64fc* src, vek64fc* dst, int len) {                      \
    return complexElementLoop<LoopShape::kUnary, cplx_impl::routine, false>(src, nullptr, dst, len); \
  }

VEKVM_INVTRIG_LOOPS(acos, cplxAcos_64fc)
VEKVM_INVTRIG_LOOPS(acosh, cplxAcosh_64fc)
VEKVM_INVTRIG_LOOPS(asin, cplxAsin_64fc)
VEKVM_INVTRIG_LOOPS(asinh, cplxAsinh_64fc)
VEKVM_INVTRIG_LOOPS(atan, cplxAtan_64fc)
VEKVM_INVTRIG_LOOPS(atanh, cplxAtanh_64fc)

#undef VEKVM_INVTRIG_LOOPS

}  // namespace vekvm
