// Tables of the single-precision trigonometric reduction, and the inline rule for infinite and
// NaN elements that the Sin and Cos kernels share.
#include "trig/reduce_32f.h"

#include <bit>

#include "platform/barrier.h"
#include "vekvm.h"

namespace vekvm {

#define F(b) std::bit_cast<float>(uint32_t{b})
#include "trig/reduce_32f_tables.inc"
#undef F

namespace trig32 {

int nonFinite_32f(const float* in, float* out) {
  const float x = *in;
  if ((std::bit_cast<uint32_t>(x) & 0x7fffffffu) == 0x7f800000u) {
    *out = opaque(x) * 0.0f;  // the default NaN 0xffc00000
    return StatusDomain;
  }
  *out = opaque(x) * x;  // quiet, sign and payload kept
  return StatusOk;
}

}  // namespace trig32
}  // namespace vekvm
