// The exported names of a library that holds two backends, the AVX-512 one (namespace
// vekvm_avx512) and the baseline (namespace vekvm). Each name is a GNU indirect function: the
// dynamic linker asks its resolver, once, when it binds the name (at load, or at dlsym), for the
// address it stands for, and the resolver answers with the name's entryTable slot in the backend
// this processor runs. From there the road of a call is that of a one-backend library: the stub,
// the variant slot, the kernel. The resolvers read the processor's feature words and keep nothing;
// they take addresses from code (no relocated data), so the order in which the dynamic linker
// processes relocations does not matter to them.
#if defined(VEKVM_BIND_AT_LOAD)
#include "frame/bind_common.h"

#define VEKVM_BIND(name, ...)                                                             \
  using Fn_##name = __VA_ARGS__;                                                            \
  static Fn_##name* vekvmResolve_##name() __asm__("vekvmResolve_" #name) __attribute__((used)); \
  static Fn_##name* vekvmResolve_##name() {                                                 \
    return reinterpret_cast<Fn_##name*>(::vekvm::bindAvx512() ? ::vekvm_avx512::entry::name() \
                                                     : ::vekvm::entry::name());              \
  }                                                                                         \
  extern "C" VEKVM_API Fn_##name name __attribute__((ifunc("vekvmResolve_" #name)));
#define VEKVM_BIND_X(name, Fam, T, shape, s, via) VEKVM_BIND(name, VEKVM_SIG(shape, T))
#define VEKVM_BIND_EXPORT(name, Fam, T, shape, s, via) VEKVM_BIND_X(name, Fam, T, shape, s, via)
#define VEKVM_GROUP(Fam, T, shape, exports, k0, k1, k2) \
  VEKVM_IF_BUILT(Fam, T, VEKVM_EXPORTS_##exports(VEKVM_BIND_EXPORT, Fam, T, shape))
#include "frame/export_list.inc"
#undef VEKVM_GROUP
VEKVM_BIND(vekvmGetLibVersion, const LibVersionRecord*())

#endif  // VEKVM_BIND_AT_LOAD
