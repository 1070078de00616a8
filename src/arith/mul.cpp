// Mul: real products (one IEEE multiplication per element), and complex products in three
// forms: double precision from widened parts (32fc A21/A24), double-double with a scalar
// exponent-separating routine (64fc A50/A53), and the plain formula in the element's own
// precision with a destination-alignment head (32fc A11, 64fc A26).
#include "arith/mul_forms.h"
#include "frame/kernels.h"

namespace vekvm {
namespace {

template <class TT>
struct RealProduct {
  using T = TT;
  static constexpr int kBlock = 32;
  template <class V, class M>
  static V apply(V a, V b, M&) { return a * b; }
};

// x * y on interleaved pairs: (c a + (-(d b)), c b + d a), each product and the sum rounded.
template <class V, class M>
inline V productPairs(V x, V y, M evenLanes) {
  const V t1 = dup_even(y) * x;             // (c a, c b)
  const V t2 = dup_odd(y) * swap_pairs(x);  // (d b, d a)
  return t1 + select(evenLanes, -t2, t2);
}

}  // namespace

VEKVM_KERNEL(mulKernel_32f, BINARY, 32f, runBinary<LanewiseSteps<RealProduct<float>>>)
VEKVM_KERNEL(mulKernel_64f, BINARY, 64f, runBinary<LanewiseSteps<RealProduct<double>>>)

int mulSpecial_32fc(const float* x, const float* y, float* result) {
  return mul_detail::product32fc<false>(x, y, result);
}
int mulSpecial_64fc(const double* x, const double* y, double* result) {
  return mul_detail::product64fc<false>(x, y, result);
}

VEKVM_FLATTEN_ON_AVX2 VEKVM_KERNEL(mulKernel_32fc_A21, BINARY, 32fc, runBinary<mul_detail::Product32fc<false>>)
VEKVM_FLATTEN_ON_AVX2 VEKVM_KERNEL(mulKernel_64fc_A50, BINARY, 64fc, runBinary<mul_detail::Product64fc<false>>)

// Single precision, no special elements. When dst is 8-byte aligned, a head of up to 7
// elements (one masked group) brings it to a 64-byte boundary so that every block stores
// whole aligned lines; a dst that is not 8-byte aligned runs masked groups of 8 throughout.
int mulKernel_32fc_A11(const vek32fc* src1, const vek32fc* src2, vek32fc* dst, int len) {
  if (len < 1) return StatusLengthError;
  if (src1 == nullptr || src2 == nullptr || dst == nullptr) return StatusNullPointer;
  FpEnvironmentGuard guard;
  const f32x16 one = f32(0x3f800000u);  // dead lanes compute 1 * 1 - 1 * 1, exactly
  const int64_t n = len;
  auto group = [&](int64_t at, int count) {
    const f32x16 x = loadN(src1 + at, count, one), y = loadN(src2 + at, count, one);
    storeN(dst + at, count, productPairs(x, y, mask16(0x5555)));
  };
  const uintptr_t addr = reinterpret_cast<uintptr_t>(dst);
  int64_t i = 0;
  if (addr % 8 == 0) {
    int64_t head = 0;
    if (addr % 64 != 0) {
      head = int64_t((64 - addr % 64) / 8);
      if (head > n) head = n;
      group(0, int(head));
    }
    const int64_t end = n - (n - head) % 32;
    for (i = head; i < end; i += 32)
      for (int j = 0; j < 32; j += 8) group(i + j, 8);
  }
  for (; i < n; i += 8) group(i, int(n - i < 8 ? n - i : 8));
  return StatusOk;
}

// Double precision, no special elements. A dst that is 16-byte aligned and a call long enough
// for a block after the head start with up to 3 single elements up to a 64-byte boundary;
// otherwise everything runs in masked groups of 4. The head elements use the same vector
// operations under a one-element mask, so no result depends on its position or on dst.
int mulKernel_64fc_A26(const vek64fc* src1, const vek64fc* src2, vek64fc* dst, int len) {
  if (len < 1) return StatusLengthError;
  if (src1 == nullptr || src2 == nullptr || dst == nullptr) return StatusNullPointer;
  FpEnvironmentGuard guard;
  const f64x8 one = f64(0x3ff0000000000000ull);  // dead lanes compute exactly
  const int64_t n = len;
  auto group = [&](int64_t at, int count) {
    const f64x8 x = loadN(src1 + at, count, one), y = loadN(src2 + at, count, one);
    storeN(dst + at, count, productPairs(x, y, mask8(0x55)));
  };
  const uintptr_t addr = reinterpret_cast<uintptr_t>(dst);
  int64_t i = 0;
  if (n >= 16 && addr % 16 == 0) {
    const int64_t head = addr % 64 == 0 ? 0 : int64_t((64 - addr % 64) / 16);
    if (n >= head + 16) {
      for (; i < head; ++i) group(i, 1);
      const int64_t end = n - (n - head) % 16;
      for (; i < end; i += 16)
        for (int j = 0; j < 16; j += 4) group(i + j, 4);
    }
  }
  for (; i < n; i += 4) group(i, int(n - i < 4 ? n - i : 4));
  return StatusOk;
}

}  // namespace vekvm
