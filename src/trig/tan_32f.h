// The real tangent of 32f arrays in the three classes, and its table.
#pragma once

namespace vekvm {

// tan(j pi/32) to the nearest float (hi) and the rest to the nearest float (lo), j = 0..31,
// with hi = lo = -0 at j = 0 and, at the pole j = 16, hi = -FLT_MAX and lo = -2^104.
struct TanTable32 {
  float hi[32];
  float lo[32];
};
extern const TanTable32 tanTable32_32f;

int tanKernel_32f_A21(const float* src, float* dst, int len);
int tanKernel_32f_A24(const float* src, float* dst, int len);
int tanKernel_32f_A11(const float* src, float* dst, int len);

}  // namespace vekvm
