// Arg of complex arrays: each step of interleaved elements is separated into a vector of real
// parts (x) and one of imaginary parts (y) with in-register permutes, and the arithmetic of the
// Atan2 kernel of the same class runs on them unchanged (atan2_lanes.h); special elements go to
// argSpecial_* with a copy of the whole element.
#include "invtrig/arg.h"

#include "explog/atan2_scalar.h"
#include "frame/frame.h"
#include "frame/kernels.h"
#include "invtrig/atan2_lanes.h"

namespace vekvm {

int argSpecial_32fc(const vek32fc* z, float* out) {
  const float* p = reinterpret_cast<const float*>(z);
  return atan2Special_32f(p + 1, p, out);
}
int argSpecial_64fc(const vek64fc* z, double* out) {
  const double* p = reinterpret_cast<const double*>(z);
  return atan2Special_64f(p + 1, p, out);
}

namespace {

using atan2_detail::Cls;

template <class CT, Cls C, int Block>
struct Arg {
  using P = ComplexStep<CT>;
  using Src = CT;
  using Dst = typename P::T;
  using V = typename P::V;
  static constexpr int kBlock = Block;
  static constexpr int kStep = P::kStep;
  struct Out {
    V y;
  };
  static uint32_t compute(const CT* s, int n, Out& o) {
    V re, im;
    loadParts(s, n, splat(Dst(1)), re, im);
    typename VecOf<Dst>::mask routine;
    o.y = atan2_detail::atan2Lanes<C>(im, re, routine);
    return routine;
  }
  static void store(Dst* d, int n, const Out& o) { storeN(d, n, o.y); }
  static int special(const CT* in, Dst* out) {
    if constexpr (sizeof(Dst) == 4) {
      return argSpecial_32fc(in, out);
    } else {
      return argSpecial_64fc(in, out);
    }
  }
};

}  // namespace

VEKVM_KERNEL(argKernel_32fc_A21, C2R, 32fc, runUnary<Arg<vek32fc, Cls::kA21, 32>>)
VEKVM_KERNEL(argKernel_32fc_A24, C2R, 32fc, runUnary<Arg<vek32fc, Cls::kA24, 32>>)
VEKVM_KERNEL(argKernel_32fc_A11, C2R, 32fc, runUnary<Arg<vek32fc, Cls::kA11, 32>>)
VEKVM_KERNEL(argKernel_64fc_A50, C2R, 64fc, runUnary<Arg<vek64fc, Cls::kA50, 32>>)
VEKVM_KERNEL(argKernel_64fc_A53, C2R, 64fc, runUnary<Arg<vek64fc, Cls::kA53, 32>>)
VEKVM_KERNEL(argKernel_64fc_A26, C2R, 64fc, runUnary<Arg<vek64fc, Cls::kA26, 16>>)

}  // namespace vekvm
