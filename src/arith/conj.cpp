// Conj: the imaginary part's sign bit inverted, everything else copied bit for bit. Integer
// operations only, so no NaN is quieted, no flag is raised, and the caller's unmasked traps
// (which these kernels leave in force: they run the exit step alone) can never fire.
#include <cstdint>
#include <cstring>

#include "frame/guard.h"
#include "vekvm.h"

namespace vekvm {

int conjKernel_32fc(const vek32fc* src, vek32fc* dst, int len) {
  if (len < 1) return StatusLengthError;
  if (src == nullptr || dst == nullptr) return StatusNullPointer;
  const int64_t n = len;
  for (int64_t i = 0; i < n; ++i) {
    uint32_t part[2];
    std::memcpy(part, &src[i], sizeof part);
    part[1] ^= 0x80000000u;
    std::memcpy(&dst[i], part, sizeof part);
  }
  fpExitStep(false, 0);
  return StatusOk;
}

int conjKernel_64fc(const vek64fc* src, vek64fc* dst, int len) {
  if (len < 1) return StatusLengthError;
  if (src == nullptr || dst == nullptr) return StatusNullPointer;
  const int64_t n = len;  // 2 * n doubles, formed in 64 bits
  for (int64_t i = 0; i < n; ++i) {
    uint64_t part[2];
    std::memcpy(part, &src[i], sizeof part);
    part[1] ^= 0x8000000000000000ull;
    std::memcpy(&dst[i], part, sizeof part);
  }
  fpExitStep(false, 0);
  return StatusOk;
}

}  // namespace vekvm
