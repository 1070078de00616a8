// The complementary error function erfc(x) of 32f and 64f arrays in all six classes, with the
// special-case routines that finish NaNs and the arguments from the underflow limit up.
//
// Node-table scheme (erf/node_scheme.h): |x| is rounded to a grid node x0 (clamped to the last
// node, whose entry is zero); the table holds S erfc(x0) and S (2/sqrt(pi)) exp(-x0^2) for a
// power-of-two scale S that keeps the entries normal; a short polynomial in u = x0 d and d^2
// (d = |x| - x0) carries the value from the node to |x|; one final fused multiply-add applies 1/S
// and, for negative x, erfc(x) = 2 - erfc(|x|). A24 and A53 store extra low bits of S erfc(x0)
// and carry the rounding error of the leading product.
#include "erf/erfc.h"

#include "erf/node_scheme.h"
#include "frame/frame.h"
#include "frame/kernels.h"

namespace vekvm {

#include "erf/erfc_tables.inc"

namespace {

using namespace erfdetail;

constexpr uint32_t kSpecial32 = 0x4120ddfbu;            // 10.054194450378418: from here up, the routine
constexpr uint64_t kSpecial64 = 0x403b39dc41e48bfdull;  // 27.226017111108366: erfc rounds to 0 from here

// The tail is erfc(|x|) itself; x <= -0 reflects it to 2 - erfc(|x|).
struct Erfc {
  static constexpr int kW = 0;
  static constexpr uint32_t kUnpack32 = 0;
  static constexpr uint64_t kUnpack64 = 0;
  static constexpr uint32_t kOne32 = 0x3f800000u;
  static constexpr uint64_t kOne64 = 0x3ff0000000000000ull;
  static constexpr uint32_t kTailInf32 = 0x7f800000u;
  static constexpr uint64_t kTailInf64 = 0x7ff0000000000000ull;
  // x < limit false: from the limit up, and NaN
  static mask16 specialMask(f32x16 x) { return cmp_nlt(x, f32(kSpecial32)); }
  static mask8 specialMask(f64x8 x) { return cmp_nlt(x, f64(kSpecial64)); }
  static f32x16 sign32(f32x16 x) { return sign_of(x); }
  static f64x8 arg64(f64x8 x) { return x; }
  // The only finite input below the point where erfc is 2^-150 is the limit itself, whose erfc
  // lies just above 2^-150.
  static bool beyond32(float x) {
    return double(x) >= dbits(0x40241bbf700dc3fbull);  // 10.054194928818097: erfc(x) = 2^-150
  }
  static float atLimit32() {
    // erfc(10.054194450378418) = 7.00656005916308166e-46, about 2^-150 (1 + 9.7e-6), as a
    // double: its one rounding to single in the caller's mode is that of the exact value.
    return float(opaque(dbits(0x3690000a232fd96full)));
  }
  // Every finite double from the limit up underflows.
  static bool beyond64(double) { return true; }
  static double atLimit64() { return 0.0; }
  static int special32(const float* in, float* out) { return erfcSpecial_32f(in, out); }
  static int special64(const double* in, double* out) { return erfcSpecial_64f(in, out); }
};

// ---- 32f ------------------------------------------------------------------------------------------
constexpr uint32_t kShift17 = 0x48000000u;    // 2^17: six fraction bits remain, h = 1/64
constexpr uint32_t kShift18 = 0x48800000u;    // 2^18: h = 1/32
constexpr uint32_t kClamp64th = 0x41210000u;  // 10.0625
constexpr uint32_t kClampA24 = 0x4120c000u;   // 10.046875
constexpr uint32_t k2m48f = 0x27800000u;      // 2^-48
constexpr uint32_t k2m32f = 0x2f800000u;      // 2^-32
constexpr uint32_t k2m64f = 0x1f800000u;      // 2^-64

struct A21_32 {
  using Poly = Correct32A21<Erfc::kW>;
  static constexpr const uint32_t* kTable = erfcNodeTable_32f_A21;
  static constexpr uint32_t kClamp = kClamp64th, kShift = kShift17, kFloor = k2m48f, kInvS = k2m48f;
};
struct A11_32 {
  using Poly = Correct32A11<Erfc::kW>;
  static constexpr const uint32_t* kTable = erfcNodeTable_32f_A11;
  static constexpr uint32_t kClamp = kClamp64th, kShift = kShift18, kFloor = k2m48f, kInvS = k2m48f;
};
struct A24_32 {
  using Poly = Correct32A24<Erfc::kW>;
  static constexpr const uint32_t* kTable = erfcNodeTable_32f_A24;
  static constexpr uint32_t kClamp = kClampA24, kShift = kShift17, kFloor = k2m32f, kInvS = k2m64f;
};

// ---- 64f ------------------------------------------------------------------------------------------
constexpr uint64_t kClamp128 = 0x403b3e0000000000ull;  // 27.2421875, the zero entry (1/128 grid)
constexpr uint64_t kClampA26 = 0x403b3c0000000000ull;  // 27.234375, the zero entry (1/64 grid)
constexpr uint64_t kShift45 = 0x42c0000000000000ull;   // 2^45: h = 1/128
constexpr uint64_t kShift46 = 0x42d0000000000000ull;   // 2^46: h = 1/64

struct A26_64 {
  using Poly = Correct64A26<Erfc::kW>;
  static constexpr int kBlock = 16;
  static constexpr const uint64_t* kTable = erfcNodeTable_64f_A26;
  static constexpr uint64_t kClamp = kClampA26, kShift = kShift46;
};
struct A50_64 {
  using Poly = Correct64A50<Erfc::kW>;
  static constexpr int kBlock = 32;
  static constexpr const uint64_t* kTable = erfcNodeTable_64f_A50;
  static constexpr uint64_t kClamp = kClamp128, kShift = kShift45;
};
struct A53_64 {
  using Poly = Correct64A53<Erfc::kW>;
  static constexpr int kBlock = 32;
  static constexpr const uint64_t* kTable = erfcNodeTable_64f_A53;
  static constexpr uint64_t kClamp = kClamp128, kShift = kShift45;
};

#if defined(VEKVM_SIMD_AVX2)
// Tail32<Erfc, C>'s step with the node's two words read as one row of two floats (the same
// bits: erfdetail::node32 with its two gathers replaced).
template <class C>
struct Tail32Rows : Tail32<Erfc, C> {
  static f32x16 apply(f32x16 x, mask16& special) {
    special = Erfc::specialMask(x);
    Node32 n;
    const f32x16 a = min(abs(x), f32(C::kClamp));
    const f32x16 s = add_r<kNearest>(f32(C::kShift), a);
    n.x0 = s - f32(C::kShift);
    gather_rows2(reinterpret_cast<const float*>(C::kTable), bits(s) - bits(f32(C::kShift)), n.w0, n.w1);
    n.d = max(a, f32(C::kFloor)) - n.x0;
    n.u = n.x0 * n.d;
    const f32x16 v = C::Poly::correct(n, Erfc::kUnpack32);
    const f32x16 sg = Erfc::sign32(x);
    return fma(v, f32(C::kInvS) | sg, f32(Erfc::kOne32) - (f32(Erfc::kOne32) | sg));
  }
};
#else
template <class C>
using Tail32Rows = Tail32<Erfc, C>;
#endif

}  // namespace

int erfcSpecial_32f(const float* in, float* out) { return tailSpecial32<Erfc>(in, out); }
int erfcSpecial_64f(const double* in, double* out) { return tailSpecial64<Erfc>(in, out); }

VEKVM_KERNEL(erfcKernel_32f_A21, UNARY, 32f, runUnary<Lanewise<Tail32Rows<A21_32>>>)
VEKVM_KERNEL(erfcKernel_32f_A24, UNARY, 32f, runUnary<Lanewise<Tail32Rows<A24_32>>>)
VEKVM_KERNEL(erfcKernel_32f_A11, UNARY, 32f, runUnary<Lanewise<Tail32Rows<A11_32>>>)
VEKVM_KERNEL(erfcKernel_64f_A50, UNARY, 64f, runUnary<Lanewise<Tail64<Erfc, A50_64>>>)
VEKVM_KERNEL(erfcKernel_64f_A53, UNARY, 64f, runUnary<Lanewise<Tail64<Erfc, A53_64>>>)
VEKVM_KERNEL(erfcKernel_64f_A26, UNARY, 64f, runUnary<Lanewise<Tail64<Erfc, A26_64>>>)

}  // namespace vekvm
