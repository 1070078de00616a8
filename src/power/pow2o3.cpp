// Pow2o3 kernels (see pow2o3.h and cbrt_scheme.h).
#include "power/pow2o3.h"

#include <bit>
#include <cstdint>

#include "frame/frame.h"
#include "frame/kernels.h"

namespace vekvm {

// The braces make a constant wider than 32 bits a compile error instead of silently dropping its
// high bits. Both macros are undefined right after the include, so their one-letter names cannot
// clash with later code.
#define F(b) std::bit_cast<float>(uint32_t{b})
#define D(b) std::bit_cast<double>(uint64_t{b})
#include "power/pow2o3_tables.inc"
#undef F
#undef D

namespace {

using cbrt_scheme::Exponent;
using cbrt_scheme::Recon;

// p(t) ~ ((1 + t)^(2/3) - 1)/t, coefficients a1, a2, ... as bit images.
constexpr uint64_t kPoly32[] = {
    0x3f2aaaaa,  // 0.6666666269302368
    0xbde39a85,  // -0.11113456636667252
    0x3d4a8c3c,  // 0.04945014417171478
};
// A single coefficient makes the power linear, 1 + a1 t. At t = 1/64 that gives 1.010418 against a
// true 1.010390, the gap being mostly the missing t^2/9.
constexpr uint64_t kPoly32A11[] = {0x3f2ab034};  // 0.6667511463165283
// The leading coefficients follow the binomial series 2/3, -1/9, 4/81, -7/243; the last ones drift
// from it (0.00687 where the series has 0.00682), so they must not be replaced by series values.
constexpr uint64_t kPoly64[] = {
    0x3fe5555555555556,  // 0.6666666666666667
    0xbfbc71c71c71c72b,  // -0.11111111111111131
    0x3fa948b0fcd63c5b,  // 0.04938271604907448
    0xbf9d7f7926f812d4,  // -0.02880658436153534
    0x3f93aa50cb7f1091,  // 0.019204389973098094
    0xbf8c67ca14562a8a,  // -0.013869837518332834
    0x3f85a44bc5aff4fc,  // 0.01056727597278461
    0xbf812204b061f118,  // -0.008365666039246863
    0x3f7c240d84c33054,  // 0.006870320136112513
    0xbf777d9a85e1d9da,  // -0.005735019307499612
};
// Four terms fitted as a set: even a1 is slightly below 2/3, so truncating kPoly64 is no
// substitute.
constexpr uint64_t kPoly64A26[] = {
    0x3fe55555240e2736,  // 0.6666665748791505
    0xbfbc71c290bab632,  // -0.11111084016257491
    0x3fa95501d69a974a,  // 0.049476678320657344
    0xbf9d9f0034ccc20f,  // -0.02892685243858933
};

// What this family fixes of the cube-root scheme: a = 2, even in x.
using Pow2o3Family = cbrt_scheme::Family<Exponent::kTwo, false, pow2o3Tables_32f, pow2o3Tables_64f,
                                       kPoly32A11, kPoly32, kPoly32, kPoly64A26, kPoly64>;
template <class T, Recon C>
using K = cbrt_scheme::Kernel<Pow2o3Family, T, C>;

}  // namespace

// The Recon tag need not match the class in the kernel name: 64f A50 runs kA21 and 64f A53 runs
// kA24, so a change to either tag's behaviour has to hold for float and double.
VEKVM_KERNEL(pow2o3Kernel_32f_A21, UNARY, 32f, runUnary<Lanewise<K<float, Recon::kA21>>>)
VEKVM_KERNEL(pow2o3Kernel_32f_A24, UNARY, 32f, runUnary<Lanewise<K<float, Recon::kA24>>>)
VEKVM_KERNEL(pow2o3Kernel_32f_A11, UNARY, 32f, runUnary<Lanewise<K<float, Recon::kA11>>>)
VEKVM_KERNEL(pow2o3Kernel_64f_A50, UNARY, 64f, runUnary<Lanewise<K<double, Recon::kA21>>>)
VEKVM_KERNEL(pow2o3Kernel_64f_A53, UNARY, 64f, runUnary<Lanewise<K<double, Recon::kA24>>>)
VEKVM_KERNEL(pow2o3Kernel_64f_A26, UNARY, 64f, runUnary<Lanewise<K<double, Recon::kA26>>>)

}  // namespace vekvm
