// Conj: the imaginary part's sign bit inverted, everything else copied bit for bit. Bitwise
// operations only, so no NaN is quieted, no flag is raised, and the caller's unmasked traps
// (which these kernels leave in force: they run the exit step alone) can never fire.
#include <cstdint>

#include "frame/frame.h"
#include "frame/kernels.h"

namespace vekvm {
namespace {

// The sign bit of every odd (imaginary) lane of the interleaved layout.
inline i32x16 imagSigns(f32x16) {
  constexpr int32_t s = int32_t(0x80000000u);
  alignas(64) static constexpr int32_t k[16] = {0, s, 0, s, 0, s, 0, s, 0, s, 0, s, 0, s, 0, s};
  return load_i32(k);
}
inline i64x8 imagSigns(f64x8) {
  constexpr int64_t s = int64_t(0x8000000000000000ull);
  alignas(64) static constexpr int64_t k[8] = {0, s, 0, s, 0, s, 0, s};
  return load_i64(k);
}

template <class C>
struct Conj {
  using Src = C;
  using Dst = C;
  using T = typename ComplexStep<C>::T;
  using V = typename ComplexStep<C>::V;
  static constexpr FpEnvironmentGuard::Form kGuard = FpEnvironmentGuard::kExitOnly;
  static constexpr int kBlock = 32;
  static constexpr int kStep = ComplexStep<C>::kStep / 2;  // complex elements per vector
  struct Out {
    V r;
  };
  static uint32_t compute(const C* s, int n, Out& o) {
    const V v = loadN(s, n, splat(T(0)));
    o.r = from_bits(bits(v) ^ imagSigns(v));
    return 0;
  }
  static void store(C* d, int n, const Out& o) { storeN(d, n, o.r); }
};

}  // namespace

VEKVM_KERNEL(conjKernel_32fc, UNARY, 32fc, runUnary<Conj<vek32fc>>)
VEKVM_KERNEL(conjKernel_64fc, UNARY, 64fc, runUnary<Conj<vek64fc>>)

}  // namespace vekvm
