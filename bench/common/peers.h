// The callables both tools measure: a vekVM export (looked up in the library loaded by file
// name) and the same function from the peer libraries that have it, all behind one array
// interface so the benchmark and the accuracy report treat them alike.
#pragma once
#include <string>
#include <vector>

#include "catalog.h"

namespace vkb {

enum class Provider { vekvm, mvec, u10, u35, libm, eigen, avx2loop };
const char* providerName(Provider p);  // "vekvm", "libmvec", "sleef-u10", ..., "avx2-loop"

// Arrays of one call: sources s1 (s2 for two sources), destinations d1 (d2 for two outputs),
// n elements of the function's types; value is the scalar operand (re, im) of Powx.
struct Args {
  const void* s1 = nullptr;
  const void* s2 = nullptr;
  void* d1 = nullptr;
  void* d2 = nullptr;
  long n = 0;
  double value[2] = {0, 0};
};

using Invoke = int (*)(const void* fn, const Args& a);

struct Callable {
  Provider prov = Provider::vekvm;
  std::string label;    // column name: "vekVM", "libmvec", "SLEEF u10", "libm", "Eigen", "AVX2 loop"
  std::string symbol;   // what was called: export, peer symbol or op:NAME
  const void* fn = nullptr;
  Invoke invoke = nullptr;
  int operator()(const Args& a) const { return invoke(fn, a); }
};

void* openLibrary(const std::string& path);  // dlopen by file name, RTLD_NOW | RTLD_LOCAL
Callable vekvmCallable(const Function& f, void* lib);
// The peers of f that resolve in this process (libmvec and SLEEF are linked into the tool).
std::vector<Callable> peersFor(const Function& f);

// The instruction set of the vector peers: AVX-512 (F/DQ/BW/VL) where this processor runs it,
// else AVX2 + FMA. The catalogue names the AVX-512 entry points; peerForThisProcessor gives the
// AVX2 entry point of the same function where AVX-512 is absent (glibc's _ZGVd variants with
// half the lanes, SLEEF's f8/d4 avx2 functions).
bool peersUseAvx512();
// The vekVM backend the measured library runs here: the one backend of a single-backend build, or
// the half of a dual library that its exports are bound to on this processor (the same rule).
std::string vekvmBackendName();
const char* peerIsaName();  // "AVX-512" or "AVX2"
std::string peerForThisProcessor(const std::string& avx512Symbol);

// Implementations by translation unit (scalar loops compiled as a user would, without the
// vector flags; vector peers and Eigen once per instruction set).
Invoke libmInvoke(Shape s, Type t);                       // named scalar C functions
Invoke opInvoke(const std::string& op, Shape s, Type t);  // op:NAME expressions
// The plain loops compiled for AVX2 + FMA (plain_loops.cpp): op names of the avx2loop= and
// cavx2loop= fields of families.txt; measured only where the processor runs AVX2 and FMA.
bool plainLoopsRun();
Invoke plainLoopInvoke(const std::string& op, Shape s, Type t);
namespace avx512 {
Invoke vectorInvoke(Shape s, Type t, bool pairSwap);      // libmvec / SLEEF symbols
Invoke eigenInvoke(const std::string& name, Shape s, Type t);
}  // namespace avx512
namespace avx2 {
Invoke vectorInvoke(Shape s, Type t, bool pairSwap);
Invoke eigenInvoke(const std::string& name, Shape s, Type t);
}  // namespace avx2

}  // namespace vkb
