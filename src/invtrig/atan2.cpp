// Atan2 of real arrays: the lanes of src1 (y) and src2 (x) go through the vector arc tangent of
// the class (atan2_lanes.h); the zeros are finished there, and the lanes with a NaN, an infinity
// or an operand of extreme magnitude by the scalar atan2, which never reports an event.
#include "invtrig/atan2.h"

#include "explog/atan2_scalar.h"
#include "frame/frame.h"
#include "frame/kernels.h"
#include "invtrig/atan2_lanes.h"

namespace vekvm {
namespace {

using atan2_detail::Cls;

template <class TT, Cls C, int Block>
struct Atan2Lanes {
  using T = TT;
  static constexpr int kBlock = Block;
  template <class V, class M>
  static V apply(V y, V x, M& special) {
    return atan2_detail::atan2Lanes<C>(y, x, special);
  }
  static int special(const T* y, const T* x, T* out) {
    if constexpr (sizeof(T) == 4) {
      return atan2Special_32f(y, x, out);
    } else {
      return atan2Special_64f(y, x, out);
    }
  }
};

template <class T, Cls C, int Block>
using Atan2 = Lanewise<Atan2Lanes<T, C, Block>>;

}  // namespace

VEKVM_KERNEL(atan2Kernel_32f_A21, BINARY, 32f, runBinary<Atan2<float, Cls::kA21, 32>>)
VEKVM_KERNEL(atan2Kernel_32f_A24, BINARY, 32f, runBinary<Atan2<float, Cls::kA24, 32>>)
VEKVM_KERNEL(atan2Kernel_32f_A11, BINARY, 32f, runBinary<Atan2<float, Cls::kA11, 32>>)
VEKVM_KERNEL(atan2Kernel_64f_A50, BINARY, 64f, runBinary<Atan2<double, Cls::kA50, 16>>)
VEKVM_KERNEL(atan2Kernel_64f_A53, BINARY, 64f, runBinary<Atan2<double, Cls::kA53, 32>>)
VEKVM_KERNEL(atan2Kernel_64f_A26, BINARY, 64f, runBinary<Atan2<double, Cls::kA26, 16>>)

}  // namespace vekvm
