// FpEnvironmentGuard: the entry and exit steps every implementation runs on the vector control
// and status register. The entry step masks all six exceptions for the call if the caller left
// any unmasked (the caller's rounding, FTZ and DAZ stay in force); the exit step clears the x87
// flags, then restores the caller's MXCSR exactly if the entry step changed it, or otherwise
// clears the invalid, denormal, divide-by-zero, overflow and underflow flags and keeps inexact.
// x87ControlGuard: the x87 control-word step of the scalar complex routines.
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

// Sets the x87 control word to all exceptions masked, 64-bit precision and round to nearest
// (bits 6, 7 and 12-15 kept) if those fields differ, and puts the caller's word back in
// restore(). The flags must be cleared before restore(): under a caller's unmasked x87
// exceptions a pending flag would otherwise trap at the next waiting instruction.
class x87ControlGuard {
 public:
  x87ControlGuard() : saved_(x87_control_word()) {
    if ((saved_ & 0x0f3f) != 0x033f) {
      x87_set_control_word(uint16_t((saved_ & 0xf0c0) | 0x033f));
      changed_ = true;
    }
  }
  void restore() {
    if (changed_) x87_set_control_word(saved_);
  }
  x87ControlGuard(const x87ControlGuard&) = delete;
  x87ControlGuard& operator=(const x87ControlGuard&) = delete;

 private:
  uint16_t saved_;
  bool changed_ = false;
};

}  // namespace vekvm
