// The road of every call: exported entry point -> its entryTable slot -> dispatch stub -> its
// slot of variantTable -> implementation. Both tables are constant data complete at link time.
// All of it is derived from export_list.inc. In a library with one backend the entry points are
// defined here; in a library with two (VEKVM_BIND_AT_LOAD) each backend's copy of this file
// tells where its entries lead, and frame/bind.cpp binds the exported names at load.
#include "frame/dispatch.h"

#include "frame/built.h"
#include "frame/export_names.h"
#include "frame/kernels.h"
#include "frame/shapes.h"

namespace vekvm {

// ---- variant table ---------------------------------------------------------------------------
enum GroupIndex : int {
#define VEKVM_GROUP(Fam, T, shape, exports, k0, k1, k2) VEKVM_IF_BUILT(Fam, T, kGroup_##Fam##_##T, )
#include "frame/export_list.inc"
#undef VEKVM_GROUP
  kGroupCount
};

const VariantGroup variantTable[] = {
#define VEKVM_GROUP(Fam, T, shape, exports, k0, k1, k2)                                      \
  VEKVM_IF_BUILT(Fam, T, {{reinterpret_cast<AnyFn>(&k0), reinterpret_cast<AnyFn>(&k1), \
                        reinterpret_cast<AnyFn>(&k2)}}, )
#include "frame/export_list.inc"
#undef VEKVM_GROUP
};
const int kVariantGroupCount = kGroupCount;

// ---- dispatch stubs and the complex Powx forwarders -----------------------------------------
namespace {

// A stub jumps through its variant slot: a tail call with every argument passed on untouched.
#define VEKVM_STUB_STUB(name, Fam, T, shape, s)                                       \
  int stub_##name(VEKVM_PARAMS(shape, T)) {                                           \
    using Fn = VEKVM_SIG(shape, T);                                                   \
    return reinterpret_cast<Fn*>(variantTable[kGroup_##Fam##_##T].variantSlots[s])( \
        VEKVM_ARGS(shape));                                                           \
  }
// The complex Powx groups are reached through forwarders instead (below).
#define VEKVM_STUB_FWD(name, Fam, T, shape, s)
#define VEKVM_STUB(name, Fam, T, shape, s, via) VEKVM_STUB_##via(name, Fam, T, shape, s)
#define VEKVM_STUB_X(name, Fam, T, shape, s, via) VEKVM_STUB(name, Fam, T, shape, s, via)
#define VEKVM_GROUP(Fam, T, shape, exports, k0, k1, k2) \
  VEKVM_IF_BUILT(Fam, T, VEKVM_EXPORTS_##exports(VEKVM_STUB_X, Fam, T, shape))
#include "frame/export_list.inc"
#undef VEKVM_GROUP

// powxForward_32fc / powxForward_64fc: call slot s of the complex Powx group with the same
// arguments, the by-value scalar passed on as the caller's copy, and return its status.
#define VEKVM_POWX_FORWARD(T)                                                         \
  template <int s>                                                                    \
  int powxForward_##T(VEKVM_PARAMS(SCALAR, T)) {                                      \
    using Fn = VEKVM_SIG(SCALAR, T);                                                  \
    Fn* impl = reinterpret_cast<Fn*>(variantTable[kGroup_Powx_##T].variantSlots[s]);  \
    const int status = impl(VEKVM_ARGS(SCALAR));                                      \
    return status;                                                                    \
  }
VEKVM_IF_BUILT(Powx, 32fc, VEKVM_POWX_FORWARD(32fc))
VEKVM_IF_BUILT(Powx, 64fc, VEKVM_POWX_FORWARD(64fc))

}  // namespace

// ---- entry table -----------------------------------------------------------------------------
enum EntryIndex : int {
#define VEKVM_ENUM_X(name, Fam, T, shape, s, via) kEntry_##name,
#define VEKVM_ENUM(name, Fam, T, shape, s, via) VEKVM_ENUM_X(name, Fam, T, shape, s, via)
#define VEKVM_GROUP(Fam, T, shape, exports, k0, k1, k2) \
  VEKVM_IF_BUILT(Fam, T, VEKVM_EXPORTS_##exports(VEKVM_ENUM, Fam, T, shape))
#include "frame/export_list.inc"
#undef VEKVM_GROUP
  kEntry_vekvmGetLibVersion,
  kEntryTotal
};

const AnyFn entryTable[] = {
#define VEKVM_TARGET_STUB(name, T, s) &stub_##name
#define VEKVM_TARGET_FWD(name, T, s) &powxForward_##T<s>
#define VEKVM_SLOT_X(name, Fam, T, shape, s, via) \
  reinterpret_cast<AnyFn>(VEKVM_TARGET_##via(name, T, s)),
#define VEKVM_SLOT(name, Fam, T, shape, s, via) VEKVM_SLOT_X(name, Fam, T, shape, s, via)
#define VEKVM_GROUP(Fam, T, shape, exports, k0, k1, k2) \
  VEKVM_IF_BUILT(Fam, T, VEKVM_EXPORTS_##exports(VEKVM_SLOT, Fam, T, shape))
#include "frame/export_list.inc"
#undef VEKVM_GROUP
    reinterpret_cast<AnyFn>(&libVersionQuery),
};
const int kEntryCount = kEntryTotal;

const char* const kExportNames[] = {
#define VEKVM_NAMESTR_X(name, Fam, T, shape, s, via) #name,
#define VEKVM_NAMESTR(name, Fam, T, shape, s, via) VEKVM_NAMESTR_X(name, Fam, T, shape, s, via)
#define VEKVM_GROUP(Fam, T, shape, exports, k0, k1, k2) \
  VEKVM_IF_BUILT(Fam, T, VEKVM_EXPORTS_##exports(VEKVM_NAMESTR, Fam, T, shape))
#include "frame/export_list.inc"
#undef VEKVM_GROUP
    "vekvmGetLibVersion",
};

const ExportInfo kExportInfo[] = {
#define VEKVM_INFO_X(name, Fam, T, shape, s, via) {#name, #Fam, #T, #shape, kGroup_##Fam##_##T, s},
#define VEKVM_INFO(name, Fam, T, shape, s, via) VEKVM_INFO_X(name, Fam, T, shape, s, via)
#define VEKVM_GROUP(Fam, T, shape, exports, k0, k1, k2) \
  VEKVM_IF_BUILT(Fam, T, VEKVM_EXPORTS_##exports(VEKVM_INFO, Fam, T, shape))
#include "frame/export_list.inc"
#undef VEKVM_GROUP
    {nullptr, nullptr, nullptr, nullptr, -1, -1},
};

// ---- static checks of the list ---------------------------------------------------------------
namespace {

constexpr int byteCompare(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return static_cast<unsigned char>(*a) - static_cast<unsigned char>(*b);
}

constexpr const char* kNames[] = {
#define VEKVM_GROUP(Fam, T, shape, exports, k0, k1, k2) \
  VEKVM_IF_BUILT(Fam, T, VEKVM_EXPORTS_##exports(VEKVM_NAMESTR, Fam, T, shape))
#include "frame/export_list.inc"
#undef VEKVM_GROUP
    "vekvmGetLibVersion",
};

constexpr bool inByteOrder() {
  for (unsigned i = 1; i < sizeof(kNames) / sizeof(kNames[0]); ++i)
    if (byteCompare(kNames[i - 1], kNames[i]) >= 0) return false;
  return true;
}

// The complete list, whatever is built: 152 groups, 392 math exports, 64 unreached slots.
constexpr int kAllGroups = 0
#define VEKVM_GROUP(Fam, T, shape, exports, k0, k1, k2) +1
#include "frame/export_list.inc"
#undef VEKVM_GROUP
    ;
constexpr int exportsOf(const char* kind) {
  return byteCompare(kind, "MID") == 0 || byteCompare(kind, "BARE") == 0 ? 1 : 3;
}
constexpr int kAllExports = 0
#define VEKVM_GROUP(Fam, T, shape, exports, k0, k1, k2) +exportsOf(#exports)
#include "frame/export_list.inc"
#undef VEKVM_GROUP
    ;

}  // namespace

static_assert(inByteOrder(), "exports must be listed in the byte order of their names");
static_assert(sizeof(kNames) / sizeof(kNames[0]) == kEntryTotal);
static_assert(kAllGroups == 152, "the list names 152 variant groups");
static_assert(kAllExports + 1 == 393, "the list names 392 math exports and the version query");
static_assert(3 * kAllGroups - kAllExports == 64, "64 slots are reached by no export");

}  // namespace vekvm

#if defined(VEKVM_BIND_AT_LOAD)
// ---- where each export leads, for the load-time binding: the address in its entry slot --------
namespace vekvm::entry {
#define VEKVM_ENTRY_X(name, Fam, T, shape, s, via) \
  AnyFn name() { return entryTable[kEntry_##name]; }
#define VEKVM_ENTRY(name, Fam, T, shape, s, via) VEKVM_ENTRY_X(name, Fam, T, shape, s, via)
#define VEKVM_GROUP(Fam, T, shape, exports, k0, k1, k2) \
  VEKVM_IF_BUILT(Fam, T, VEKVM_EXPORTS_##exports(VEKVM_ENTRY, Fam, T, shape))
#include "frame/export_list.inc"
#undef VEKVM_GROUP
AnyFn vekvmGetLibVersion() { return entryTable[kEntry_vekvmGetLibVersion]; }
}  // namespace vekvm::entry

#else
// ---- exported entry points: each jumps through its own slot of the entry table --------------
#define VEKVM_ENTRY_X(name, Fam, T, shape, s, via)                                  \
  extern "C" VEKVM_API int name(VEKVM_PARAMS(shape, T)) {                           \
    using Fn = VEKVM_SIG(shape, T);                                                 \
    return reinterpret_cast<Fn*>(::vekvm::entryTable[::vekvm::kEntry_##name])(VEKVM_ARGS(shape)); \
  }
#define VEKVM_ENTRY(name, Fam, T, shape, s, via) VEKVM_ENTRY_X(name, Fam, T, shape, s, via)
#define VEKVM_GROUP(Fam, T, shape, exports, k0, k1, k2) \
  VEKVM_IF_BUILT(Fam, T, VEKVM_EXPORTS_##exports(VEKVM_ENTRY, Fam, T, shape))
#include "frame/export_list.inc"
#undef VEKVM_GROUP

extern "C" VEKVM_API const LibVersionRecord* vekvmGetLibVersion(void) {
  using Fn = const LibVersionRecord*();
  return reinterpret_cast<Fn*>(::vekvm::entryTable[::vekvm::kEntry_vekvmGetLibVersion])();
}

#endif  // VEKVM_BIND_AT_LOAD
