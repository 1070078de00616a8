// Elements per nanosecond of every vekVM export at an in-cache and a memory-bound size, beside
// the same function from the peer libraries that have it and a plain copy of the same arrays,
// all in one run so the ratios hold on a noisy machine.
//
// Benchmark names: <Family>/<type>/<column>/<size>, column vekvm[-<class>], libmvec, sleef-u10,
// sleef-u35, libm or eigen; copy/<type>/memcpy/<size> for the bandwidth reference.
// Own flags (before Google Benchmark's): --lib=PATH (the library file), --repo=DIR,
// --sizes=N,N (default 1024,4194304), --families=Exp,Ln (only these), --list.
#include <benchmark/benchmark.h>
#include <gnu/libc-version.h>
#include <sleef.h>
#include <sys/utsname.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/catalog.h"
#include "common/peers.h"

namespace {

using namespace vkb;

struct Buffers {
  std::size_t bytes = 0;
  void* s1 = nullptr;
  void* s2 = nullptr;
  void* d1 = nullptr;
  void* d2 = nullptr;
  void alloc(std::size_t b) {
    bytes = (b + 4095) & ~std::size_t(4095);
    for (void** p : {&s1, &s2, &d1, &d2}) {
      *p = std::aligned_alloc(4096, bytes);
      if (!*p) { std::fprintf(stderr, "out of memory\n"); std::exit(1); }
      std::memset(*p, 0, bytes);  // every page mapped before the first measurement
    }
  }
};

Buffers gBuf;
std::string gFilled;  // which function's inputs (and count) the source arrays hold

void fillFor(const Function& f, long n) {
  std::string key = f.name + "/" + std::to_string(n);
  if (key == gFilled) return;
  std::vector<void*> srcs{gBuf.s1};
  if (numSources(f.shape) == 2) srcs.push_back(gBuf.s2);
  fillInterval(f, usefulInterval(f), 0x5eed0001, n, srcs);
  gFilled = key;
}

// Bytes moved per element: every source read and every destination written once.
std::size_t bytesPerElement(const Function& f) {
  return numSources(f.shape) * typeBytes(srcType(f.shape, f.type)) +
         numDests(f.shape) * typeBytes(dstType(f.shape, f.type));
}

// The fastest repetition: on a shared machine a repetition is only ever slowed down by others,
// never sped up, so the minimum time is the estimate of the function's own cost (applied to
// times; bench/report.py reads the times of this aggregate).
double fastest(const std::vector<double>& v) {
  return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

std::vector<long> parseSizes(const std::string& s) {
  std::vector<long> out;
  std::stringstream ss(s);
  std::string item;
  while (std::getline(ss, item, ',')) out.push_back(std::stol(item, nullptr, 0));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::string lib = VEKVM_LIBRARY_PATH, repo = VEKVM_SOURCE_DIR, familyList;
  std::vector<long> sizes{1024, 1L << 22};
  bool list = false;
  std::vector<char*> rest{argv[0]};
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("--lib=", 0) == 0) lib = a.substr(6);
    else if (a.rfind("--repo=", 0) == 0) repo = a.substr(7);
    else if (a.rfind("--sizes=", 0) == 0) sizes = parseSizes(a.substr(8));
    else if (a.rfind("--families=", 0) == 0) familyList = a.substr(11);
    else if (a == "--list") list = true;
    else rest.push_back(argv[i]);
  }
  int rargc = int(rest.size());
  benchmark::Initialize(&rargc, rest.data());

  void* handle = openLibrary(lib);
  if (!handle) return 1;
  static Catalog cat = loadCatalog(lib, repo);
  for (const auto& p : cat.problems) std::fprintf(stderr, "note: %s\n", p.c_str());
  std::set<std::string> only;
  if (!familyList.empty()) {
    std::stringstream ss(familyList);
    std::string item;
    while (std::getline(ss, item, ',')) only.insert(item);
  }

  long maxN = 0;
  for (long n : sizes) maxN = std::max(maxN, n);
  gBuf.alloc(std::size_t(maxN) * 16);
  benchmark::AddCustomContext("vekvm.library", lib);
  {
    std::string cpu = "unknown processor";
    if (FILE* f = std::fopen("/proc/cpuinfo", "r")) {
      char line[512];
      while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "model name", 10) == 0) {
          cpu = std::strchr(line, ':') + 2;
          cpu.erase(cpu.find_last_not_of("\n ") + 1);
          break;
        }
      std::fclose(f);
    }
    struct utsname u;
    uname(&u);
    char sleef[32];
    std::snprintf(sleef, sizeof sleef, "%d.%d.%d", SLEEF_VERSION_MAJOR, SLEEF_VERSION_MINOR,
                  SLEEF_VERSION_PATCHLEVEL);
    benchmark::AddCustomContext("machine.cpu", cpu);
    benchmark::AddCustomContext("vekvm.backend", vekvmBackendName());
    benchmark::AddCustomContext("peer.isa", peerIsaName());
    benchmark::AddCustomContext("machine.kernel", std::string(u.sysname) + " " + u.release);
    benchmark::AddCustomContext("peer.glibc", gnu_get_libc_version());
    benchmark::AddCustomContext("peer.sleef", sleef);
    benchmark::AddCustomContext("compiler", "GCC " __VERSION__);
  }

  // The bandwidth reference first: a copy of the same arrays, per element size.
  for (Type t : {Type::f32, Type::f64, Type::c32, Type::c64}) {
    for (long n : sizes) {
      std::string name = std::string("copy/") + typeTag(t) + "/memcpy/" + std::to_string(n);
      std::size_t bytes = std::size_t(n) * typeBytes(t);
      benchmark::RegisterBenchmark(name.c_str(), [n, bytes](benchmark::State& st) {
        for (auto _ : st) {
          std::memcpy(gBuf.d1, gBuf.s1, bytes);
          benchmark::ClobberMemory();
        }
        st.SetItemsProcessed(st.iterations() * n);
        st.SetBytesProcessed(st.iterations() * int64_t(2 * bytes));
      })->ComputeStatistics("min", fastest);
    }
  }

  int registered = 0;
  for (const Function& f : cat.functions) {
    if (!only.empty() && !only.count(f.family)) continue;
    if (!f.fam) continue;
    std::vector<Callable> calls{vekvmCallable(f, handle)};
    if (!calls[0].fn) continue;
    // The peers once per family and type (the classes of a type share them).
    static std::set<std::string> peered;
    if (peered.insert(f.family + "/" + typeTag(f.type)).second)
      for (const Callable& c : peersFor(f)) calls.push_back(c);
    if (list) {
      std::printf("%s", f.name.c_str());
      for (std::size_t i = 1; i < calls.size(); ++i)
        std::printf("  %s=%s", providerName(calls[i].prov), calls[i].symbol.c_str());
      std::printf("\n");
      continue;
    }
    for (long n : sizes) {
      for (const Callable& c : calls) {
        std::string column = c.prov == Provider::vekvm
                                 ? (f.cls.empty() ? std::string("vekvm") : "vekvm-" + f.cls)
                                 : providerName(c.prov);
        std::string name = f.family + "/" + typeTag(f.type) + "/" + column + "/" + std::to_string(n);
        const Function* fp = &f;
        std::size_t perElem = bytesPerElement(f);
        benchmark::RegisterBenchmark(name.c_str(), [fp, c, n, perElem](benchmark::State& st) {
          fillFor(*fp, n);
          Args a;
          a.s1 = gBuf.s1;
          a.s2 = gBuf.s2;
          a.d1 = gBuf.d1;
          a.d2 = gBuf.d2;
          a.n = n;
          scalarValue(*fp, a.value);
          int status = 0;
          for (auto _ : st) {
            status = c(a);
            benchmark::DoNotOptimize(status);
            benchmark::ClobberMemory();
          }
          st.SetItemsProcessed(st.iterations() * n);
          st.SetBytesProcessed(st.iterations() * int64_t(n * perElem));
          st.SetLabel(c.symbol);
          st.counters["status"] = status;
        })->ComputeStatistics("min", fastest);
        ++registered;
      }
    }
  }
  if (list) return 0;
  if (!registered) std::fprintf(stderr, "note: no exported function to measure\n");
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
