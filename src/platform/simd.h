// The platform layer: our stand-in for the processor's vector unit. Kernels use only this
// layer, never intrinsics. The backend is chosen when the library is built.
#pragma once

#if defined(VEKVM_SIMD_AVX512)
#include "platform/simd_avx512.h"
#elif defined(VEKVM_SIMD_AVX2)
#include "platform/simd_avx2.h"
#elif defined(VEKVM_SIMD_GENERIC)
#include "platform/simd_generic.h"
#else
#error "vekVM: no vector backend selected (VEKVM_SIMD_AVX512, VEKVM_SIMD_AVX2 or VEKVM_SIMD_GENERIC)"
#endif

#include "platform/barrier.h"
