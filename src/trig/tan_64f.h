// The real tangent of 64f arrays in the three classes, and its table.
#pragma once
#include "frame/kernels.h"

namespace vekvm {

// tan(j pi/16) to the nearest double (hi) and the rest to the nearest double (lo), j = 0..15,
// with hi = lo = -0 at j = 0 and, at the pole j = 8, hi = -DBL_MAX and lo = -2^971.
struct TanTable16 {
  double hi[16];
  double lo[16];
};
extern const TanTable16 tanTable16_64f;

}  // namespace vekvm
