// FpEnvironmentGuard: the entry and exit steps every implementation runs on the vector control
// and status register. The entry step masks all six exceptions for the call if the caller left
// any unmasked (the caller's rounding, FTZ and DAZ stay in force); the exit step clears the x87
// flags, then restores the caller's MXCSR exactly if the entry step changed it, or otherwise
// clears the invalid, denormal, divide-by-zero, overflow and underflow flags and keeps inexact.
#pragma once
#include <cstdint>

#include "platform/fpenv.h"
#include "platform/simd.h"

namespace vekvm {

// The exit step alone, for implementations that run under the caller's exception masks.
inline void fpExitStep(bool changed, uint32_t saved) {
  x87_clear_exceptions();
  if (changed) {
    write_mxcsr(saved);
  } else {
    uint32_t m = read_mxcsr();
    if (m & kMxcsrFlagsNoPe) write_mxcsr(m & ~kMxcsrFlagsNoPe);
  }
}

class FpEnvironmentGuard {
 public:
  enum Form { kFull, kExitOnly };

  explicit FpEnvironmentGuard(Form form = kFull) {
    if (form == kFull) {
      uint32_t m = read_mxcsr();
      if ((m & kMxcsrMasks) != kMxcsrMasks) {
        saved_ = m;
        changed_ = true;
        write_mxcsr(m | kMxcsrMasks);
      }
#if defined(VEKVM_SIMD_AVX2)
      // The backend's fixed-rounding operations learn the caller's state from here.
      callState_ = fp_call_begin(m, changed_);
    } else {
      callState_ = fp_call_begin_unknown();
#endif
    }
  }
  ~FpEnvironmentGuard() {
#if defined(VEKVM_SIMD_AVX2)
    fp_call_end(callState_);
#endif
    fpExitStep(changed_, saved_);
  }

  FpEnvironmentGuard(const FpEnvironmentGuard&) = delete;
  FpEnvironmentGuard& operator=(const FpEnvironmentGuard&) = delete;

 private:
  uint32_t saved_ = 0;
  bool changed_ = false;
#if defined(VEKVM_SIMD_AVX2)
  FpCallState callState_{};
#endif
};

}  // namespace vekvm
