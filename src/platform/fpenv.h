// Access to the floating-point control state of the calling thread: the vector control and
// status register (MXCSR) and the x87 control and status words. Every access is an asm volatile
// statement with a memory clobber, so the compiler neither drops it nor moves memory accesses
// across it; values that must be computed on one side are bound to it by the callers' barriers.
#pragma once
#include <cstdint>
#include <cstring>

namespace vekvm {

// MXCSR fields.
inline constexpr uint32_t kMxcsrFlags = 0x003f;       // bits 0-5: IE DE ZE OE UE PE
inline constexpr uint32_t kMxcsrFlagsNoPe = 0x001f;   // bits 0-4: all flags but inexact
inline constexpr uint32_t kMxcsrInexact = 0x0020;     // bit 5
inline constexpr uint32_t kMxcsrDaz = 0x0040;         // bit 6
inline constexpr uint32_t kMxcsrMasks = 0x1f80;       // bits 7-12
inline constexpr uint32_t kMxcsrRounding = 0x6000;    // bits 13-14
inline constexpr uint32_t kMxcsrFtz = 0x8000;         // bit 15

inline uint32_t read_mxcsr() {
  uint32_t v;
  asm volatile("stmxcsr %0" : "=m"(v) : : "memory");
  return v;
}

inline void write_mxcsr(uint32_t v) {
  asm volatile("ldmxcsr %0" : : "m"(v) : "memory");
}

// x87 control word: exception masks (bits 0-5), precision control (bits 8-9), rounding (10-11).
inline uint16_t x87_control_word() {
  uint16_t cw;
  asm volatile("fnstcw %0" : "=m"(cw) : : "memory");
  return cw;
}

inline void x87_set_control_word(uint16_t cw) {
  asm volatile("fldcw %0" : : "m"(cw) : "memory");
}

inline uint16_t x87_status_word() {
  uint16_t sw;
  asm volatile("fnstsw %0" : "=m"(sw) : : "memory");
  return sw;
}

// The waiting form: a pending unmasked x87 exception is delivered before the flags are cleared.
inline void x87_clear_exceptions() {
  asm volatile("fclex" : : : "memory");
}

// The 80-bit image of x: its significand (explicit integer bit, bits 0-63) and its sign and
// exponent word. x is stored once and read back by an 8-byte and a 2-byte load, the two reads
// that the store forwards; a wider read of a just-stored 10-byte value (a 16-byte copy, or
// 8 bytes at offset 8) waits until the store has retired, some 20 cycles.
struct X87Image {
  uint64_t m;
  uint16_t se;
};
inline X87Image x87_image(long double x) {
  unsigned char b[10];
  asm("fstpt %0" : "=m"(b) : "t"(x) : "st");
  X87Image im;
  std::memcpy(&im.m, b, 8);
  std::memcpy(&im.se, b + 8, 2);
  return im;
}

}  // namespace vekvm
