// Conj: the imaginary part's sign bit inverted, everything else copied bit for bit. Bitwise
// operations only, so no NaN is quieted, no flag is raised, and the caller's unmasked traps
// (which these kernels leave in force: they run the exit step alone) can never fire.
#include <cstdint>

#include "frame/frame.h"
#include "frame/kernels.h"

namespace vekvm {
namespace {

// The sign bit of every odd (imaginary) lane of the interleaved layout.
template <class C> struct ConjParts;
template <> struct ConjParts<vek32fc> {
  using T = float;
  using V = f32x16;
  static constexpr int kStep = 8;  // complex elements per vector
  static i32x16 imagSigns() {
    constexpr int32_t s = int32_t(0x80000000u);
    alignas(64) static constexpr int32_t k[16] = {0, s, 0, s, 0, s, 0, s, 0, s, 0, s, 0, s, 0, s};
    return load_i32(k);
  }
};
template <> struct ConjParts<vek64fc> {
  using T = double;
  using V = f64x8;
  static constexpr int kStep = 4;
  static i64x8 imagSigns() {
    constexpr int64_t s = int64_t(0x8000000000000000ull);
    alignas(64) static constexpr int64_t k[8] = {0, s, 0, s, 0, s, 0, s};
    return load_i64(k);
  }
};

template <class C>
struct Conj {
  using Src = C;
  using Dst = C;
  using P = ConjParts<C>;
  using V = typename P::V;
  static constexpr FpEnvironmentGuard::Form kGuard = FpEnvironmentGuard::kExitOnly;
  static constexpr int kBlock = 32;
  static constexpr int kStep = P::kStep;
  struct Out {
    V r;
  };
  static uint32_t compute(const C* s, int n, Out& o) {
    const V v = loadN(s, n, splat(typename P::T(0)));
    o.r = from_bits(bits(v) ^ P::imagSigns());
    return 0;
  }
  static void store(C* d, int n, const Out& o) { storeN(d, n, o.r); }
};

}  // namespace

VEKVM_KERNEL(conjKernel_32fc, UNARY, 32fc, runUnary<Conj<vek32fc>>)
VEKVM_KERNEL(conjKernel_64fc, UNARY, 64fc, runUnary<Conj<vek64fc>>)

}  // namespace vekvm
