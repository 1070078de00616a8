// What both ways of binding a two-backend library's exports share: the entry points of the two
// backends, declared from the export list, and the rule that picks one (a test build can force
// either). Included by bind.cpp (ELF indirect functions) and bind_pe.cpp (Windows) only.
#pragma once
#include "frame/built.h"
#include "frame/dispatch.h"
#include "frame/export_names.h"
#include "frame/shapes.h"
#include "platform/cpu.h"

#define VEKVM_DECLARE_X(name, Fam, T, shape, s, via) AnyFn name();
#define VEKVM_DECLARE(name, Fam, T, shape, s, via) VEKVM_DECLARE_X(name, Fam, T, shape, s, via)
#define VEKVM_GROUP(Fam, T, shape, exports, k0, k1, k2) \
  VEKVM_IF_BUILT(Fam, T, VEKVM_EXPORTS_##exports(VEKVM_DECLARE, Fam, T, shape))
namespace vekvm_avx512 {
using ::vekvm::AnyFn;
namespace entry {
#include "frame/export_list.inc"
AnyFn vekvmGetLibVersion();
}  // namespace entry
}  // namespace vekvm_avx512
namespace vekvm::entry {
#include "frame/export_list.inc"
AnyFn vekvmGetLibVersion();
}  // namespace vekvm::entry
#undef VEKVM_GROUP

namespace vekvm {
namespace {

// A test build can bind every export to one backend whatever the processor.
inline bool bindAvx512() {
#if defined(VEKVM_BIND_FORCE_AVX512)
  return true;
#elif defined(VEKVM_BIND_FORCE_BASELINE)
  return false;
#else
  return ::vekvm::runsAvx512(::vekvm::readCpuFeatures());
#endif
}

}  // namespace
}  // namespace vekvm
