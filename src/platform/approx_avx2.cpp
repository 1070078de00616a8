// State of the AVX2 backend: the rounding state of the current library call on each thread.
#include "platform/simd.h"

#if defined(VEKVM_SIMD_AVX2)
namespace vekvm::avx2_detail {

__thread CallState gCall __attribute__((tls_model("initial-exec"))) = {};

}  // namespace vekvm::avx2_detail
#endif
