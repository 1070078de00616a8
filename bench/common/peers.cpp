// vekVM through dlopen/dlsym like a user, and the peers by name: the vector ones in the widest
// form this processor runs (vector_peers.cpp).
#include "peers.h"

#include <dlfcn.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vekvm.h"

namespace vkb {

const char* providerName(Provider p) {
  switch (p) {
    case Provider::vekvm: return "vekvm";
    case Provider::mvec: return "libmvec";
    case Provider::u10: return "sleef-u10";
    case Provider::u35: return "sleef-u35";
    case Provider::libm: return "libm";
    case Provider::eigen: return "eigen";
    case Provider::avx2loop: return "avx2-loop";
  }
  return "?";
}

void* openLibrary(const std::string& path) {
  // RTLD_LOCAL keeps the library's exports out of the RTLD_DEFAULT lookups in peersFor, so they
  // are reached only through this handle. On failure the reason is printed and null is returned.
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), dlerror());
  return h;
}

// ---- vekVM: the exported signatures by shape (pointers of any element type pass alike)
namespace {

// These adapters give each exported signature the common Invoke form. The exports take an int
// length, so a.n must fit in an int.
int vekUnary(const void* fn, const Args& a) {
  return reinterpret_cast<int (*)(const void*, void*, int)>(const_cast<void*>(fn))(a.s1, a.d1, int(a.n));
}
int vekBinary(const void* fn, const Args& a) {
  return reinterpret_cast<int (*)(const void*, const void*, void*, int)>(const_cast<void*>(fn))(
      a.s1, a.s2, a.d1, int(a.n));
}
int vekTwoOut(const void* fn, const Args& a) {
  return reinterpret_cast<int (*)(const void*, void*, void*, int)>(const_cast<void*>(fn))(
      a.s1, a.d1, a.d2, int(a.n));
}
// Scalars need one version per type: unlike the array pointers they are passed by value, and the
// calling convention depends on their type.
template <class V> int vekScalar(const void* fn, const Args& a);
template <> int vekScalar<float>(const void* fn, const Args& a) {
  return reinterpret_cast<int (*)(const void*, float, void*, int)>(const_cast<void*>(fn))(
      a.s1, float(a.value[0]), a.d1, int(a.n));
}
template <> int vekScalar<double>(const void* fn, const Args& a) {
  return reinterpret_cast<int (*)(const void*, double, void*, int)>(const_cast<void*>(fn))(
      a.s1, a.value[0], a.d1, int(a.n));
}
// The complex operand is a struct passed by value, built from value[0] as the real part and
// value[1] as the imaginary part.
template <> int vekScalar<vek32fc>(const void* fn, const Args& a) {
  vek32fc v{float(a.value[0]), float(a.value[1])};
  return reinterpret_cast<int (*)(const void*, vek32fc, void*, int)>(const_cast<void*>(fn))(
      a.s1, v, a.d1, int(a.n));
}
template <> int vekScalar<vek64fc>(const void* fn, const Args& a) {
  vek64fc v{a.value[0], a.value[1]};
  return reinterpret_cast<int (*)(const void*, vek64fc, void*, int)>(const_cast<void*>(fn))(
      a.s1, v, a.d1, int(a.n));
}

}  // namespace

// All four extensions are required; a processor with only some of them gets the AVX2 peers.
bool peersUseAvx512() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
         __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
}

// With "avx512 base" as the list, the result is "avx512 (of the dual library avx512 + base)" or
// the same text starting with "base". A list without a space is returned unchanged.
std::string vekvmBackendName() {
  const std::string backends = VEKVM_BACKENDS;  // "avx512 <baseline>" for a dual library
  const std::size_t space = backends.find(' ');
  if (space == std::string::npos) return backends;
  __builtin_cpu_init();
  // Asks for avx512cd on top of what the peers need, so the peers can run AVX-512 while the
  // baseline half is named here.
  const bool avx512 = peersUseAvx512() && __builtin_cpu_supports("avx512cd");
  return (avx512 ? backends.substr(0, space) : backends.substr(space + 1)) + " (of the dual library " +
         backends.substr(0, space) + " + " + backends.substr(space + 1) + ")";
}

const char* peerIsaName() { return peersUseAvx512() ? "AVX-512" : "AVX2"; }

// Names that match neither pattern, such as op:NAME, are returned unchanged, as are all names
// where AVX-512 is present.
std::string peerForThisProcessor(const std::string& sym) {
  if (peersUseAvx512()) return sym;
  std::string s = sym;
  // glibc: _ZGVeN16v_expf -> _ZGVdN8v_expf, _ZGVeN8vv_pow -> _ZGVdN4vv_pow.
  if (s.rfind("_ZGVeN", 0) == 0) {
    // Starts after the six characters of the prefix and stops at the first non-digit, so the
    // letters for the parameters and the function name carry over unchanged.
    std::size_t end = 6;
    while (end < s.size() && std::isdigit(static_cast<unsigned char>(s[end]))) ++end;
    const int lanes = std::atoi(s.c_str() + 6);
    return "_ZGVdN" + std::to_string(lanes / 2) + s.substr(end);
  }
  // SLEEF: Sleef_expf16_u10avx512f -> Sleef_expf8_u10avx2, Sleef_fabsd8_avx512f -> Sleef_fabsd4_avx2.
  const std::string tag = "avx512f";
  if (s.rfind("Sleef_", 0) == 0 && s.size() > tag.size() && s.compare(s.size() - tag.size(), tag.size(), tag) == 0) {
    s.replace(s.size() - tag.size(), tag.size(), "avx2");
    // The underscore in the pattern ties the match to the width just before the suffix, and rfind
    // takes the last one. Only one width is replaced.
    for (const char* w : {"f16_", "d8_"}) {
      const std::size_t at = s.rfind(w);
      if (at != std::string::npos) {
        s.replace(at, std::strlen(w), w[0] == 'f' ? "f8_" : "d4_");
        break;
      }
    }
  }
  return s;
}

// fn is null when lib is null or lacks the symbol, yet invoke is still set, so check fn before
// calling the result.
Callable vekvmCallable(const Function& f, void* lib) {
  Callable c;
  c.prov = Provider::vekvm;
  c.label = "vekVM";
  c.symbol = f.name;
  c.fn = lib ? dlsym(lib, f.name.c_str()) : nullptr;
  switch (f.shape) {
    // The mixed shapes also have one source and one destination, and the element types do not show
    // in the pointers, so they share the unary adapter.
    case Shape::Unary:
    case Shape::C2R:
    case Shape::R2C: c.invoke = vekUnary; break;
    case Shape::Binary: c.invoke = vekBinary; break;
    case Shape::TwoOut: c.invoke = vekTwoOut; break;
    case Shape::Scalar:
      switch (f.type) {
        case Type::f32: c.invoke = vekScalar<float>; break;
        case Type::f64: c.invoke = vekScalar<double>; break;
        case Type::c32: c.invoke = vekScalar<vek32fc>; break;
        case Type::c64: c.invoke = vekScalar<vek64fc>; break;
      }
      break;
  }
  return c;
}

// Each column looks up its template in the family, fills it in for the type, and finds a symbol
// and an adapter. Peers missing either are dropped silently, and the order of the table is the
// order of the result.
std::vector<Callable> peersFor(const Function& f) {
  std::vector<Callable> out;
  if (!f.fam) return out;
  const bool cplx = isComplex(f.type);
  struct Col { Provider p; const char* key; const char* label; };
  static const Col cols[] = {
      {Provider::mvec, "mvec", "libmvec"}, {Provider::u10, "u10", "SLEEF u10"},
      {Provider::u35, "u35", "SLEEF u35"}, {Provider::libm, "libm", "libm"},
      {Provider::eigen, "eigen", "Eigen"}};
  for (const Col& col : cols) {
    std::string key = col.key;
    // Complex functions read the C library's name from clibm, so a libm field alone gives them no
    // peer.
    if (cplx && key == "libm") key = "clibm";
    else if (cplx) continue;  // the vector peers have no complex functions
    std::string tmpl = f.fam->get(key);
    if (tmpl.empty()) continue;
    Callable c;
    c.prov = col.p;
    c.label = col.label;
    c.symbol = peerSymbol(tmpl, f.type);
    // The C library's functions are scalar, so their names do not vary with the instruction set.
    if (col.p != Provider::libm) c.symbol = peerForThisProcessor(c.symbol);
    // Eigen and op: peers have no symbol to look up. This non-null marker lets them pass the test
    // of fn at the end of the loop, and being static it outlives the call.
    static const char kOp[] = "op";
    if (col.p == Provider::eigen) {
      // Both builds are linked in, so the choice is made at run time and must follow the same test
      // as peerForThisProcessor.
      c.invoke = peersUseAvx512() ? avx512::eigenInvoke(c.symbol, f.shape, f.type)
                                  : avx2::eigenInvoke(c.symbol, f.shape, f.type);
      c.fn = kOp;
    } else if (c.symbol.rfind("op:", 0) == 0) {
      c.invoke = opInvoke(c.symbol.substr(3), f.shape, f.type);
      c.fn = kOp;
    } else {
      // Searches what is already loaded in the process; an unknown name gives null and the peer is
      // left out.
      c.fn = dlsym(RTLD_DEFAULT, c.symbol.c_str());
      // The swap flag is passed only to the vector adapters; libmInvoke does not receive it.
      const bool swap = f.fam->get("pair") == "yx";
      c.invoke = col.p == Provider::libm ? libmInvoke(f.shape, f.type)
                 : peersUseAvx512()      ? avx512::vectorInvoke(f.shape, f.type, swap)
                                         : avx2::vectorInvoke(f.shape, f.type, swap);
    }
    if (c.fn && c.invoke) out.push_back(c);
  }
  // The plain loop compiled for AVX2, real or complex, where the processor runs it.
  const std::string op = f.fam->get(cplx ? "cavx2loop" : "avx2loop");
  // The processor test comes before the loop is offered, because its code is compiled with AVX2
  // and FMA instructions.
  if (!op.empty() && plainLoopsRun()) {
    static const char kLoop[] = "loop";
    Callable c;
    c.prov = Provider::avx2loop;
    c.label = "AVX2 loop";
    c.symbol = "loop:" + op;
    c.fn = kLoop;
    c.invoke = plainLoopInvoke(op, f.shape, f.type);
    // plainLoopInvoke returns null for a combination of operation, shape and type it lacks, such
    // as a real "mul", and no column is added then.
    if (c.invoke) out.push_back(c);
  }
  return out;
}

}  // namespace vkb
