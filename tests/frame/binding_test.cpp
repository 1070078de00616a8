// The load-time binding of a library that holds two backends: every exported name is bound, in
// the library file this build made, to its entry slot in the backend this processor runs (the
// AVX-512 one with AVX-512F/CD/DQ/BW/VL and the system's zmm state, else the baseline), and in
// the two test builds of the library that force a choice, to the forced backend. What a name is
// bound to is read from outside: dlsym's address, named through the file's full symbol table.
// Skipped in a library with one backend, where no name is bound at load.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "frame/dispatch.h"
#include "platform/cpu.h"
#include "vekvm_test.h"

namespace {

using vekvm::CpuFeatures;

// The choice itself, over the feature words: every missing feature or system state leads to the
// baseline (or, without AVX2/FMA/BMI2, to no backend at all).
TEST(Binding, FeatureWordsDecideTheBackend) {
  const uint32_t ecx = vekvm::kCpuidFma | vekvm::kCpuidOsxsave | vekvm::kCpuidAvx;
  const uint32_t avx2 = vekvm::kCpuidAvx2 | vekvm::kCpuidBmi2;
  const uint32_t avx512 = avx2 | vekvm::kCpuidAvx512f | vekvm::kCpuidAvx512cd | vekvm::kCpuidAvx512dq |
                          vekvm::kCpuidAvx512bw | vekvm::kCpuidAvx512vl;
  struct Row {
    const char* what;
    CpuFeatures f;
    bool avx2, avx512;
  };
  const Row rows[] = {
      {"everything", {ecx, avx512, 0xe7}, true, true},
      {"AVX2 machine", {ecx, avx2, 0x07}, true, false},
      {"AVX-512 listed, zmm state not enabled", {ecx, avx512, 0x07}, true, false},
      {"AVX-512 listed, no upper zmm halves", {ecx, avx512, 0xa7}, true, false},
      {"AVX-512 listed, no zmm16-31", {ecx, avx512, 0x67}, true, false},
      {"AVX-512 listed, no opmask state", {ecx, avx512, 0xc7}, true, false},
      {"no AVX512F", {ecx, avx512 & ~vekvm::kCpuidAvx512f, 0xe7}, true, false},
      {"no AVX512CD", {ecx, avx512 & ~vekvm::kCpuidAvx512cd, 0xe7}, true, false},
      {"no AVX512DQ", {ecx, avx512 & ~vekvm::kCpuidAvx512dq, 0xe7}, true, false},
      {"no AVX512BW", {ecx, avx512 & ~vekvm::kCpuidAvx512bw, 0xe7}, true, false},
      {"no AVX512VL", {ecx, avx512 & ~vekvm::kCpuidAvx512vl, 0xe7}, true, false},
      {"no FMA", {ecx & ~vekvm::kCpuidFma, avx512, 0xe7}, false, false},
      {"no BMI2", {ecx, avx512 & ~vekvm::kCpuidBmi2, 0xe7}, false, false},
      {"no AVX2", {ecx, avx512 & ~vekvm::kCpuidAvx2, 0xe7}, false, false},
      {"ymm state not enabled", {ecx, avx512, 0xe3}, false, false},
      {"no OSXSAVE (XCR0 unread)", {ecx & ~vekvm::kCpuidOsxsave, avx512, 0}, false, false},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(vekvm::runsAvx2(r.f), r.avx2) << r.what;
    EXPECT_EQ(vekvm::runsAvx512(r.f), r.avx512) << r.what;
  }
}

// This processor, read by the compiler's runtime (its own CPUID and XGETBV reading).
bool processorRunsAvx512() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512cd") &&
         __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vl");
}

TEST(Binding, TheLibraryReadsTheProcessorAsTheCompilerDoes) {
  EXPECT_EQ(vekvm::runsAvx512(vekvm::readCpuFeatures()), processorRunsAvx512());
  EXPECT_TRUE(vekvm::runsAvx2(vekvm::readCpuFeatures())) << "the library needs AVX2, FMA and BMI2";
}

#if defined(VEKVM_BIND_AT_LOAD)

// Every code symbol of a library file by address (the demangled names, local ones included;
// plain, weak and indirect functions).
std::multimap<uintptr_t, std::string> codeSymbols(const char* path) {
  std::multimap<uintptr_t, std::string> out;
  const std::string cmd = std::string("nm -C --defined-only '") + path + "'";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char line[4096];
  while (std::fgets(line, sizeof line, p)) {
    unsigned long long addr;
    char type;
    int used = 0;
    if (std::sscanf(line, "%llx %c %n", &addr, &type, &used) == 2 &&
        (type == 't' || type == 'T' || type == 'W' || type == 'w' || type == 'i')) {
      std::string name = line + used;
      while (!name.empty() && (name.back() == '\n' || name.back() == ' ')) name.pop_back();
      out.emplace(uintptr_t(addr), name);
    }
  }
  pclose(p);
  return out;
}

// What an export's entry slot holds in a backend: its stub, the complex Powx forwarder or the
// version query, in that backend's namespace.
// (Function templates are demangled with their return type first.)
bool leadsTo(const std::string& symbol, const vekvm::ExportInfo* e, const std::string& ns) {
  if (!e) return symbol == ns + "::libVersionQuery()";
  const std::string stub = ns + "::(anonymous namespace)::stub_" + e->name + "(";
  const std::string fwd = "int " + ns + "::(anonymous namespace)::powxForward_" + e->type + "<" +
                          std::to_string(e->slot) + ">(";
  return symbol.rfind(stub, 0) == 0 || symbol.rfind(fwd, 0) == 0;
}

// Checks every export of one library file against the backend it must be bound to.
void expectBoundTo(const char* path, const std::string& ns) {
  SCOPED_TRACE(path);
  const auto symbols = codeSymbols(path);
  ASSERT_FALSE(symbols.empty()) << "no symbol table in " << path;
  // Binding only resolves names; nothing of the library runs, so even a backend this processor
  // cannot run is looked at safely.
  void* h = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(h, nullptr) << dlerror();
  int wrong = 0;
  for (int i = 0; i < vekvm::kEntryCount; ++i) {
    const char* name = vekvm::kExportNames[i];
    const vekvm::ExportInfo* e = i < vekvm::kEntryCount - 1 ? &vekvm::kExportInfo[i] : nullptr;
    void* fn = dlsym(h, name);
    Dl_info info;
    ASSERT_TRUE(fn && dladdr(fn, &info)) << name;
    const uintptr_t at = uintptr_t(fn) - uintptr_t(info.dli_fbase);
    auto [lo, hi] = symbols.equal_range(at);
    bool ok = false;
    std::string seen;
    for (auto it = lo; it != hi; ++it) {
      ok |= leadsTo(it->second, e, ns);
      seen += " " + it->second;
    }
    if (!ok && wrong++ < 10) ADD_FAILURE() << name << " is bound to" << (seen.empty() ? " nothing named" : seen);
  }
  EXPECT_EQ(wrong, 0);
  dlclose(h);
}

// The two copies of the library are told apart by their namespace. Code outside both (a template
// instance over plain types, say) would exist in each copy compiled with its own flags, and the
// linker keeps one of them for both: the baseline could then run an AVX-512 instruction. Every
// code symbol of the library file is in one of the namespaces, an exported name, or the
// C runtime's own.
TEST(Binding, NoCodeOutsideTheBackendNamespaces) {
  const std::set<std::string> runtime = {"_init", "_fini", "frame_dummy", "register_tm_clones",
                                         "deregister_tm_clones", "__do_global_dtors_aux"};
  const std::set<std::string> exported(vekvm::kExportNames, vekvm::kExportNames + vekvm::kEntryCount);
  int outside = 0;
  for (const auto& [at, name] : codeSymbols(VEKVM_LIBRARY_PATH)) {
    if (name.find("vekvm") != std::string::npos || exported.count(name) || runtime.count(name)) continue;
    if (outside++ < 10) ADD_FAILURE() << "code outside the backends' namespaces: " << name;
  }
  EXPECT_EQ(outside, 0);
}

TEST(Binding, EachExportIsBoundToTheBackendThisProcessorRuns) {
  expectBoundTo(VEKVM_LIBRARY_PATH, processorRunsAvx512() ? "vekvm_avx512" : "vekvm");
}

TEST(Binding, ATestBuildCanForceEitherBackend) {
  expectBoundTo(VEKVM_BOUND_AVX512_LIBRARY_PATH, "vekvm_avx512");
  expectBoundTo(VEKVM_BOUND_BASELINE_LIBRARY_PATH, "vekvm");
}

#else

TEST(Binding, OneBackendNothingToBind) { GTEST_SKIP() << "a library with one backend binds nothing at load"; }

#endif

}  // namespace
