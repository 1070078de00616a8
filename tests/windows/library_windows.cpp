// The Windows forms of the test support's library access and guard pages: the DLL loaded by file
// name with LoadLibraryA, functions looked up with GetProcAddress, the exported names read from
// the export directory of the loaded image, guard pages from VirtualAlloc / VirtualProtect.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "vekvm_test.h"

namespace vt {

void* library() {
  static HMODULE lib = [] {
    HMODULE h = LoadLibraryA(VEKVM_LIBRARY_NAME);
    if (!h) {
      std::fprintf(stderr, "cannot load %s: error %lu\n", VEKVM_LIBRARY_NAME, GetLastError());
      std::abort();
    }
    return h;
  }();
  return reinterpret_cast<void*>(lib);
}

void* symbolOrNull(const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library()), name));
}

// Every name of the export directory. An export reachable by ordinal only, or forwarded to
// another DLL, is reported under a name no export list holds, so it fails the comparison.
std::vector<std::string> dynamicSymbols() {
  std::vector<std::string> out;
  const auto* base = static_cast<const unsigned char*>(library());
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  if (dir.VirtualAddress == 0) return out;
  const auto* exp = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
  const auto* names = reinterpret_cast<const DWORD*>(base + exp->AddressOfNames);
  const auto* ordinals = reinterpret_cast<const WORD*>(base + exp->AddressOfNameOrdinals);
  const auto* functions = reinterpret_cast<const DWORD*>(base + exp->AddressOfFunctions);
  for (DWORD i = 0; i < exp->NumberOfNames; ++i) {
    std::string name = reinterpret_cast<const char*>(base + names[i]);
    const DWORD rva = functions[ordinals[i]];
    if (rva >= dir.VirtualAddress && rva < dir.VirtualAddress + dir.Size)
      name += " (forwarded)";
    out.push_back(name);
  }
  for (DWORD i = exp->NumberOfNames; i < exp->NumberOfFunctions; ++i)
    out.push_back("(ordinal only) #" + std::to_string(exp->Base + i));
  return out;
}

GuardedBytes::GuardedBytes(std::size_t bytes, std::size_t tailGap) {
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  const std::size_t page = si.dwPageSize;
  const std::size_t dataPages = (bytes + tailGap + page - 1) / page + 1;
  mapBytes_ = (dataPages + 1) * page;
  map_ = VirtualAlloc(nullptr, mapBytes_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (!map_) std::abort();
  char* guard = static_cast<char*>(map_) + dataPages * page;
  DWORD old;
  if (!VirtualProtect(guard, page, PAGE_NOACCESS, &old)) std::abort();
  data_ = guard - tailGap - bytes;
}

GuardedBytes::~GuardedBytes() { VirtualFree(map_, 0, MEM_RELEASE); }

}  // namespace vt
