// The real exponential: kernels, special-case routines, the scalar value form and the base-2
// exponential tables that Expm1, the complex exponential, Pow and Powx reuse.
#pragma once
#include <cstdint>

#include "frame/kernels.h"
#include "platform/simd.h"

namespace vekvm {

// 2^(j/32), j = 0..31: hi[j] to the nearest float and the relative tail
// lo[j] = (2^(j/32) - hi[j]) / hi[j]. 2^(j/32) = hi[j] * (1 + lo[j]) to about 2^-48.
// Each array is 128 bytes (two registers, read by a two-register permute).
struct Exp2Table32_32f {
  float hi[32];
  float lo[32];
};
// 2^(j/16), j = 0..15, in doubles, the same split.
struct Exp2Table16_64f {
  double hi[16];
  double lo[16];
};
extern const Exp2Table32_32f exp2Table32_32f;
extern const Exp2Table16_64f exp2Table16_64f;
// 2^(j/64), j = 0..63, as interleaved rows {hi, lo}: row j at [2j] and [2j + 1], lo relative.
extern const double expRelTable64[128];

// Special-case routines: finish one element from *in into *out, return its status
// (0, StatusOverflow or StatusUnderflow).
int expSpecial_32f_A21(const float* in, float* out);
int expSpecial_32f_A24(const float* in, float* out);
int expSpecial_64f(const double* in, double* out);

// hi 2^floor(e) for a table value hi in [1, 2) and e on a reduction's grid, rounded once in the
// caller's mode. The AVX2 scale operation finishes lane by lane every vector with a lane whose
// 2^floor(e) is not a normal number (results near overflow, subnormal or zero: e beyond +-126);
// here the scaling goes in two steps, hi 2^(+-64) (exact, normal) and then 2^floor(e -+ 64)
// (the difference exact, one rounding), both in the short form's range for |e| below 190.
// In double the first step is 2^(+-512), both steps in the short form's range for |e| < 1534.
#if defined(VEKVM_SIMD_AVX2)
inline f32x16 scaleTableStep(f32x16) { return f32(0x42800000u); }            // 64
inline f64x8 scaleTableStep(f64x8) { return f64(0x4080000000000000ull); }  // 512
#endif
template <class V>
inline V scaleTable(V hi, V e) {
#if defined(VEKVM_SIMD_AVX2)
  const V e1 = sign_of(e) | scaleTableStep(e);  // the first step with the sign of e
  return scale(scale(hi, e1), e - e1);
#else
  return scale(hi, e);
#endif
}

// e^x of one double for the whole range, no status: -Inf -> +0, +Inf and NaN -> x * x,
// overflow -> +Inf, below the subnormal range -> +0 (the flags of those events are raised).
double expValue_64f(double x);

}  // namespace vekvm
