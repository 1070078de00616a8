// The standard normal distribution function Phi(x) of 32f and 64f arrays in all six classes,
// with the special-case routines that finish NaNs and the arguments from the underflow limit
// down.
//
// The node-table scheme of the erfc kernels (erf/node_scheme.h), tabulated directly in x: the
// table holds the scaled lower tail S Phi(-x0) and density S phi(x0) at the nodes of |x|, a short
// polynomial in u = x0 d and d^2 carries the tail to Phi(-|x|), and one final fused multiply-add
// returns it for negative x (and -0) and 1 minus it for positive x (and +0).
#include "erf/cdf_norm.h"

#include "erf/node_scheme.h"
#include "frame/frame.h"
#include "frame/kernels.h"

namespace vekvm {

#include "erf/cdf_norm_tables.inc"

namespace {

using namespace erfdetail;

constexpr uint32_t kSpecial32 = 0xc162b914u;            // -14.170185089111328: from here down, the routine
constexpr uint64_t kSpecial64 = 0xc0433e21dc3f3bd7ull;  // -38.485408335567335: Phi rounds to 0 below

// The tail is Phi(-|x|); x >= +0 reflects it to 1 - Phi(-|x|). The correction polynomials are
// erfc's at x/sqrt2, and the packed entries store the exponent step plus one.
struct CdfNorm {
  static constexpr int kW = 1;
  static constexpr uint32_t kUnpack32 = 0x00800000u;
  static constexpr uint64_t kUnpack64 = 0x0010000000000000ull;
  static constexpr uint32_t kOne32 = 0x3f000000u;            // 0.5
  static constexpr uint64_t kOne64 = 0x3fe0000000000000ull;  // 0.5
  static constexpr uint32_t kTailInf32 = 0xff800000u;
  static constexpr uint64_t kTailInf64 = 0xfff0000000000000ull;
  // limit < x false: from the limit down, and NaN
  static mask16 specialMask(f32x16 x) { return cmp_nlt(f32(kSpecial32), x); }
  static mask8 specialMask(f64x8 x) { return cmp_nlt(f64(kSpecial64), x); }
  static f32x16 sign32(f32x16 x) { return sign_of(x) ^ f32(0x80000000u); }  // the sign of -x
  static f64x8 arg64(f64x8 x) { return -x; }
  // The only finite input at or above the point where Phi is 2^-150 is the limit itself, whose
  // Phi lies just above 2^-150.
  static bool beyond32(float x) {
    return double(x) < dbits(0xc02c572280000000ull);  // below -14.170185089111328
  }
  static float atLimit32() {
    // Phi(-14.170185089111328) = 7.00653446917061405e-46, about 2^-150 (1 + 6.0e-6), as a
    // double: its one rounding to single in the caller's mode is that of the exact value.
    return float(opaque(dbits(0x369000064ec5eefcull)));
  }
  static bool beyond64(double x) { return x < dbits(kSpecial64); }
  static double atLimit64() {
    // Phi(limit) = 2^-1074 * 0.50000000000013295; the product with the double of that factor
    // rounds in the caller's mode as the exact value does (to 2^-1074 when to nearest).
    return opaque(dbits(0x0000000000000001ull)) * dbits(0x3fe00000000004aeull);
  }
  static int special32(const float* in, float* out) { return cdfNormSpecial_32f(in, out); }
  static int special64(const double* in, double* out) { return cdfNormSpecial_64f(in, out); }
};

// ---- 32f ------------------------------------------------------------------------------------------
constexpr uint32_t kShift17 = 0x48000000u;    // 2^17: h = 1/64
constexpr uint32_t kShift18 = 0x48800000u;    // 2^18: h = 1/32
constexpr uint32_t kClamp64th = 0x4162c000u;  // 14.171875, the last entry (1/64 grid)
constexpr uint32_t kClamp32th = 0x41630000u;  // 14.1875, the last entry (1/32 grid)
constexpr uint32_t k2m48f = 0x27800000u;      // 2^-48
constexpr uint32_t k2m32f = 0x2f800000u;      // 2^-32
constexpr uint32_t k2m64f = 0x1f800000u;      // 2^-64

struct A21_32 {
  using Poly = Correct32A21<CdfNorm::kW>;
  static constexpr const uint32_t* kTable = cdfNormNodeTable_32f_A21;
  static constexpr uint32_t kClamp = kClamp64th, kShift = kShift17, kFloor = k2m48f, kInvS = k2m48f;
};
struct A11_32 {
  using Poly = Correct32A11<CdfNorm::kW>;
  static constexpr const uint32_t* kTable = cdfNormNodeTable_32f_A11;
  static constexpr uint32_t kClamp = kClamp32th, kShift = kShift18, kFloor = k2m48f, kInvS = k2m48f;
};
struct A24_32 {
  using Poly = Correct32A24<CdfNorm::kW>;
  static constexpr const uint32_t* kTable = cdfNormNodeTable_32f_A24;
  static constexpr uint32_t kClamp = kClamp64th, kShift = kShift17, kFloor = k2m32f, kInvS = k2m64f;
};

// ---- 64f ------------------------------------------------------------------------------------------
constexpr uint64_t kClamp128 = 0x40433f0000000000ull;  // 38.4921875, the last entry (1/128 grid)
constexpr uint64_t kClampA26 = 0x4043400000000000ull;  // 38.5, the last entry (1/64 grid)
constexpr uint64_t kShift45 = 0x42c0000000000000ull;   // 2^45
constexpr uint64_t kShift46 = 0x42d0000000000000ull;   // 2^46

struct A26_64 {
  using Poly = Correct64A26<CdfNorm::kW>;
  static constexpr int kBlock = 16;
  static constexpr const uint64_t* kTable = cdfNormNodeTable_64f_A26;
  static constexpr uint64_t kClamp = kClampA26, kShift = kShift46;
};
struct A50_64 {
  using Poly = Correct64A50<CdfNorm::kW>;
  static constexpr int kBlock = 8;
  static constexpr const uint64_t* kTable = cdfNormNodeTable_64f_A50;
  static constexpr uint64_t kClamp = kClamp128, kShift = kShift45;
};
struct A53_64 {
  using Poly = Correct64A53<CdfNorm::kW>;
  static constexpr int kBlock = 32;
  static constexpr const uint64_t* kTable = cdfNormNodeTable_64f_A53;
  static constexpr uint64_t kClamp = kClamp128, kShift = kShift45;
};

}  // namespace

int cdfNormSpecial_32f(const float* in, float* out) { return tailSpecial32<CdfNorm>(in, out); }
int cdfNormSpecial_64f(const double* in, double* out) { return tailSpecial64<CdfNorm>(in, out); }

VEKVM_KERNEL(cdfNormKernel_32f_A21, UNARY, 32f, runUnary<Lanewise<Tail32<CdfNorm, A21_32>>>)
VEKVM_KERNEL(cdfNormKernel_32f_A24, UNARY, 32f, runUnary<Lanewise<Tail32<CdfNorm, A24_32>>>)
VEKVM_KERNEL(cdfNormKernel_32f_A11, UNARY, 32f, runUnary<Lanewise<Tail32<CdfNorm, A11_32>>>)
VEKVM_KERNEL(cdfNormKernel_64f_A50, UNARY, 64f, runUnary<Lanewise<Tail64<CdfNorm, A50_64>>>)
VEKVM_KERNEL(cdfNormKernel_64f_A53, UNARY, 64f, runUnary<Lanewise<Tail64<CdfNorm, A53_64>>>)
VEKVM_KERNEL(cdfNormKernel_64f_A26, UNARY, 64f, runUnary<Lanewise<Tail64<CdfNorm, A26_64>>>)

}  // namespace vekvm
