// What this processor, and the operating system on it, let the library run: the CPUID feature
// words and the extended control register XCR0, read afresh on every call (nothing is kept).
#pragma once
#include <cstdint>

namespace vekvm {

struct CpuFeatures {
  uint32_t leaf1Ecx = 0;  // CPUID.1:ECX   FMA (12), OSXSAVE (27), AVX (28)
  uint32_t leaf7Ebx = 0;  // CPUID.7.0:EBX AVX2 (5), BMI2 (8), AVX512F (16), AVX512DQ (17),
                          //               AVX512CD (28), AVX512BW (30), AVX512VL (31)
  uint64_t xcr0 = 0;      // XCR0 (0 without OSXSAVE): SSE (1), AVX (2), opmask (5),
                          //      ZMM_Hi256 (6), Hi16_ZMM (7) states saved by the system
};

inline constexpr uint32_t kCpuidFma = 1u << 12, kCpuidOsxsave = 1u << 27, kCpuidAvx = 1u << 28;
inline constexpr uint32_t kCpuidAvx2 = 1u << 5, kCpuidBmi2 = 1u << 8, kCpuidAvx512f = 1u << 16,
                          kCpuidAvx512dq = 1u << 17, kCpuidAvx512cd = 1u << 28,
                          kCpuidAvx512bw = 1u << 30, kCpuidAvx512vl = 1u << 31;
inline constexpr uint64_t kXcr0Ymm = 0x06;   // SSE and AVX state: xmm and the upper ymm halves
inline constexpr uint64_t kXcr0Zmm = 0xe0;   // opmask, upper zmm halves, zmm16-31

inline CpuFeatures readCpuFeatures() {
  CpuFeatures f;
  uint32_t a, b, c, d;
  asm volatile("cpuid" : "=a"(a), "=b"(b), "=c"(c), "=d"(d) : "a"(0u), "c"(0u));
  const uint32_t maxLeaf = a;
  if (maxLeaf < 1) return f;
  asm volatile("cpuid" : "=a"(a), "=b"(b), "=c"(c), "=d"(d) : "a"(1u), "c"(0u));
  f.leaf1Ecx = c;
  if (maxLeaf >= 7) {
    asm volatile("cpuid" : "=a"(a), "=b"(b), "=c"(c), "=d"(d) : "a"(7u), "c"(0u));
    f.leaf7Ebx = b;
  }
  if (f.leaf1Ecx & kCpuidOsxsave) {
    uint32_t lo, hi;
    asm volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0u));
    f.xcr0 = uint64_t(hi) << 32 | lo;
  }
  return f;
}

// AVX2, FMA and BMI2, with the system saving the ymm state.
constexpr bool runsAvx2(const CpuFeatures& f) {
  const uint32_t ecx = kCpuidFma | kCpuidOsxsave | kCpuidAvx;
  const uint32_t ebx = kCpuidAvx2 | kCpuidBmi2;
  return (f.leaf1Ecx & ecx) == ecx && (f.leaf7Ebx & ebx) == ebx && (f.xcr0 & kXcr0Ymm) == kXcr0Ymm;
}

// AVX-512F/CD/DQ/BW/VL on top of that, with the system saving the opmask and all 32 zmm
// registers: without the XCR0 bits the instructions fault even where CPUID lists them.
constexpr bool runsAvx512(const CpuFeatures& f) {
  const uint32_t ebx = kCpuidAvx512f | kCpuidAvx512cd | kCpuidAvx512dq | kCpuidAvx512bw | kCpuidAvx512vl;
  return runsAvx2(f) && (f.leaf7Ebx & ebx) == ebx && (f.xcr0 & kXcr0Zmm) == kXcr0Zmm;
}

}  // namespace vekvm
