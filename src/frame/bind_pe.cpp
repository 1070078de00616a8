// The exported names of a Windows DLL that holds two backends, the AVX-512 one (namespace
// vekvm_avx512) and the baseline (namespace vekvm). PE has no indirect functions, so each exported
// entry point holds a pointer of its own: the first call that finds it empty reads the processor's
// feature words, takes the name's entryTable slot in the backend this processor runs, keeps it in
// the pointer and calls it; every later call jumps through the pointer. From there the road of a
// call is that of a one-backend library: the stub, the variant slot, the kernel.
//
// Nothing of this is state a caller could observe. The pointer caches a pure function of the
// processor: every thread that fills it, racing or not, writes the same value, which depends on
// nothing the caller sets; CPUID and XGETBV touch no floating-point register; nothing is allocated
// or locked. The DLL has no initialisation of its own (no DllMain work): loading it runs nothing
// of the library, and a process that never calls a function never reads the processor.
#if defined(VEKVM_BIND_AT_LOAD) && defined(_WIN32)
#include <atomic>

#include "frame/bind_common.h"

namespace vekvm {
namespace {

// A lock-free pointer, constant-initialised to null: no code runs before the first call.
using BoundFn = std::atomic<AnyFn>;
static_assert(BoundFn::is_always_lock_free);

}  // namespace
}  // namespace vekvm

// The relaxed order suffices: the pointer publishes no data, only an address in the DLL's code.
#define VEKVM_BIND_PE(name, Ret, params, args)                                              \
  namespace vekvm::bound {                                                                  \
  namespace {                                                                               \
  constinit BoundFn name{nullptr};                                                          \
  [[gnu::noinline]] AnyFn bind_##name() {                                                   \
    const AnyFn f = bindAvx512() ? ::vekvm_avx512::entry::name() : ::vekvm::entry::name();  \
    name.store(f, std::memory_order_relaxed);                                               \
    return f;                                                                               \
  }                                                                                         \
  }                                                                                         \
  }                                                                                         \
  extern "C" VEKVM_API Ret name params {                                                    \
    ::vekvm::AnyFn f = ::vekvm::bound::name.load(std::memory_order_relaxed);                \
    if (__builtin_expect(f == nullptr, 0)) f = ::vekvm::bound::bind_##name();               \
    return reinterpret_cast<Ret(*) params>(f) args;                                         \
  }
#define VEKVM_BIND_X(name, Fam, T, shape, s, via) \
  VEKVM_BIND_PE(name, int, (VEKVM_PARAMS(shape, T)), (VEKVM_ARGS(shape)))
#define VEKVM_BIND_EXPORT(name, Fam, T, shape, s, via) VEKVM_BIND_X(name, Fam, T, shape, s, via)
#define VEKVM_GROUP(Fam, T, shape, exports, k0, k1, k2) \
  VEKVM_IF_BUILT(Fam, T, VEKVM_EXPORTS_##exports(VEKVM_BIND_EXPORT, Fam, T, shape))
#include "frame/export_list.inc"
#undef VEKVM_GROUP
VEKVM_BIND_PE(vekvmGetLibVersion, const LibVersionRecord*, (void), ())

#endif  // VEKVM_BIND_AT_LOAD && _WIN32
