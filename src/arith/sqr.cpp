// Sqr: one IEEE multiplication of each element by itself, in the caller's rounding mode.
// Overflow gives +Inf and a NaN a quiet NaN, silently: no element is special.
#include "frame/frame.h"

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

int sqrKernel_32f(const float* src, float* dst, int len) {
  return runUnary<Lanewise<Square<float>>>(src, dst, len);
}
int sqrKernel_64f(const double* src, double* dst, int len) {
  return runUnary<Lanewise<Square<double>>>(src, dst, len);
}

}  // namespace vekvm
