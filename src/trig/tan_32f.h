// The real tangent of 32f arrays in the three classes, and its table.
#pragma once
#include "frame/kernels.h"

namespace vekvm {

// tan(j pi/32) to the nearest float (hi) and the rest to the nearest float (lo), j = 0..31,
// with hi = lo = -0 at j = 0 and, at the pole j = 16, hi = -FLT_MAX and lo = -2^104.
struct TanTable32 {
  float hi[32];
  float lo[32];
};
extern const TanTable32 tanTable32_32f;

}  // namespace vekvm
