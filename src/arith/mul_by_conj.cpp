// MulByConj: x * conj(y). The upper classes share the forms of Mul with the signs of the
// conjugate; the A11/A26 kernels fuse the second product into each part:
//   re = fma(b, d, a c), im = fma(b, c, -(a d)), with a c and a d rounded first,
// in blocks, then whole vectors, then one vector under the mask of the elements left.
#include "arith/mul_forms.h"
#include "frame/kernels.h"

namespace vekvm {
namespace {

template <class T, class C, int kBlockSize>
struct FusedConjProduct {
  using V = typename VecOf<T>::type;
  using M = typename VecOf<T>::mask;
  using Src = C;
  using Dst = C;
  static constexpr int kBlock = kBlockSize;
  static constexpr int kStep = VecOf<T>::lanes / 2;  // 8 or 4 pairs per vector
  static constexpr TailForm kTail = TailForm::kMaskedGroups;
  struct Out {
    V y;
  };
  static uint32_t compute(const C* xs, const C* ys, int n, Out& o) {
    const V one = splat(T(1));  // dead lanes compute exactly
    const V x = loadN(xs, n, one), y = loadN(ys, n, one);
    const V t = dup_even(x) * y;  // (a c, a d)
    const V addend = select(M(kStep == 8 ? 0xaaaa : 0xaa), -t, t);  // (a c, -(a d))
    o.y = fma(dup_odd(x), swap_pairs(y), addend);                   // (b d + a c, b c - a d)
    return 0;
  }
  static void store(C* d, int n, const Out& o) { storeN(d, n, o.y); }
};

}  // namespace

int mulByConjSpecial_32fc(const float* x, const float* y, float* result) {
  return mul_detail::product32fc<true>(x, y, result);
}
int mulByConjSpecial_64fc(const double* x, const double* y, double* result) {
  return mul_detail::product64fc<true>(x, y, result);
}

VEKVM_FLATTEN_ON_AVX2 VEKVM_KERNEL(mulByConjKernel_32fc_A21, BINARY, 32fc, runBinary<mul_detail::Product32fc<true>>)
VEKVM_FLATTEN_ON_AVX2 VEKVM_KERNEL(mulByConjKernel_64fc_A50, BINARY, 64fc, runBinary<mul_detail::Product64fc<true>>)
VEKVM_KERNEL(mulByConjKernel_32fc_A11, BINARY, 32fc,
             runBinary<FusedConjProduct<float, vek32fc, 32>>)
VEKVM_KERNEL(mulByConjKernel_64fc_A26, BINARY, 64fc,
             runBinary<FusedConjProduct<double, vek64fc, 16>>)

}  // namespace vekvm
