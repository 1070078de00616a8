// Sqr: one IEEE multiplication of each element by itself, in the caller's rounding mode.
// Overflow gives +Inf and a NaN a quiet NaN, silently: no element is special.
#include "frame/frame.h"
#include "frame/kernels.h"

namespace vekvm {
namespace {

template <class TT>
struct Square {
  using T = TT;
  static constexpr int kBlock = 32;
  template <class V, class M>
  static V apply(V x, M&) { return x * x; }
};

}  // namespace

VEKVM_KERNEL(sqrKernel_32f, UNARY, 32f, runUnary<Lanewise<Square<float>>>)
VEKVM_KERNEL(sqrKernel_64f, UNARY, 64f, runUnary<Lanewise<Square<double>>>)

}  // namespace vekvm
