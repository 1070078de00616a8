// Cbrt kernels (see cbrt.h and cbrt_scheme.h).
#include "power/cbrt.h"

#include <bit>
#include <cstdint>

#include "frame/frame.h"
#include "frame/kernels.h"

namespace vekvm {

// The table include spells its entries as raw bit images, so the stored values do not depend on
// decimal parsing. The braces reject a constant too wide for the integer type, and both macros are
// undefined right after the include so such short names do not leak.
#define F(b) std::bit_cast<float>(uint32_t{b})
#define D(b) std::bit_cast<double>(uint64_t{b})
#include "power/cbrt_tables.inc"
#undef F
#undef D

namespace {

using cbrt_scheme::Exponent;
using cbrt_scheme::Recon;

// p(t) ~ ((1 + t)^(1/3) - 1)/t, coefficients a1, a2, ... as bit images.
constexpr uint64_t kPoly32[] = {
    0x3eaaaaaa,  // 0.3333333134651184
    0xbde3a363,  // -0.11115147918462753
    0x3d7d057c,  // 0.06177280843257904
};
constexpr uint64_t kPoly32A11[] = {0x3eaab29a};  // 0.3333938717842102
// These stay close to the binomial series 1/3, -1/9, 5/81, -10/243, and so on.
constexpr uint64_t kPoly64[] = {
    0x3fd5555555555557,  // 0.3333333333333334
    0xbfbc71c71c71c741,  // -0.11111111111111162
    0x3faf9add3c0b7e31,  // 0.06172839506120587
    0xbfa511e8d2b0363e,  // -0.041152263373174666
    0x3f9ee71141dcf569,  // 0.030178327221837806
    0xbf98090d77f2468e,  // -0.02347203297228489
    0x3f9374ed9398b914,  // 0.019000732549266777
    0xbf9036b87c71d55f,  // -0.015833742709636108
    0x3f8bda24bae48875,  // 0.013599669412148277
    0xbf882e3b6adeca62,  // -0.011806930731698976
};
// Not a prefix of kPoly64: the fourth term is -0.041314 here and -0.041152 there, so replace the
// four values only as a set.
constexpr uint64_t kPoly64A26[] = {
    0x3fd55554b9ad3fad,  // 0.33333318836684606
    0xbfbc71c22fd7918a,  // -0.1111108176042476
    0x3fafae4431211e62,  // 0.061876421925771266
    0xbfa5270e22838b58,  // -0.04131359263717255
};

// What this family fixes of the cube-root scheme: a = 1, the sign of x.
using CbrtFamily = cbrt_scheme::Family<Exponent::kOne, true, cbrtTables_32f, cbrtTables_64f,
                                     kPoly32A11, kPoly32, kPoly32, kPoly64A26, kPoly64>;
template <class T, Recon C>
using K = cbrt_scheme::Kernel<CbrtFamily, T, C>;

}  // namespace

// The double kernels' suffixes differ from the scheme they select: A50 runs Recon::kA21 and A53
// runs Recon::kA24, while A26 keeps its own.
VEKVM_KERNEL(cbrtKernel_32f_A21, UNARY, 32f, runUnary<Lanewise<K<float, Recon::kA21>>>)
VEKVM_KERNEL(cbrtKernel_32f_A24, UNARY, 32f, runUnary<Lanewise<K<float, Recon::kA24>>>)
VEKVM_KERNEL(cbrtKernel_32f_A11, UNARY, 32f, runUnary<Lanewise<K<float, Recon::kA11>>>)
VEKVM_KERNEL(cbrtKernel_64f_A50, UNARY, 64f, runUnary<Lanewise<K<double, Recon::kA21>>>)
VEKVM_KERNEL(cbrtKernel_64f_A53, UNARY, 64f, runUnary<Lanewise<K<double, Recon::kA24>>>)
VEKVM_KERNEL(cbrtKernel_64f_A26, UNARY, 64f, runUnary<Lanewise<K<double, Recon::kA26>>>)

}  // namespace vekvm
