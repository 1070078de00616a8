// vekVM through dlopen/dlsym like a user, and the vector peers (glibc libmvec's AVX-512 entry
// points, SLEEF's 512-bit functions) looped over the array, one 512-bit vector at a time.
#include "peers.h"

#include <dlfcn.h>
#include <immintrin.h>

#include <cstdio>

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
  }
  return "?";
}

void* openLibrary(const std::string& path) {
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), dlerror());
  return h;
}

// ---- vekVM: the exported signatures by shape (pointers of any element type pass alike)
namespace {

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
template <class V> int vekScalar(const void* fn, const Args& a);
template <> int vekScalar<float>(const void* fn, const Args& a) {
  return reinterpret_cast<int (*)(const void*, float, void*, int)>(const_cast<void*>(fn))(
      a.s1, float(a.value[0]), a.d1, int(a.n));
}
template <> int vekScalar<double>(const void* fn, const Args& a) {
  return reinterpret_cast<int (*)(const void*, double, void*, int)>(const_cast<void*>(fn))(
      a.s1, a.value[0], a.d1, int(a.n));
}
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

// ---- 512-bit peers
struct F16 {
  using V = __m512;
  using T = float;
  static constexpr int W = 16;
  static V load(const T* p, long n) {
    return n >= W ? _mm512_loadu_ps(p) : _mm512_mask_loadu_ps(_mm512_set1_ps(1.0f), __mmask16((1u << n) - 1), p);
  }
  static void store(T* p, V v, long n) {
    if (n >= W) _mm512_storeu_ps(p, v);
    else _mm512_mask_storeu_ps(p, __mmask16((1u << n) - 1), v);
  }
  static V splat(double x) { return _mm512_set1_ps(float(x)); }
};
struct D8 {
  using V = __m512d;
  using T = double;
  static constexpr int W = 8;
  static V load(const T* p, long n) {
    return n >= W ? _mm512_loadu_pd(p) : _mm512_mask_loadu_pd(_mm512_set1_pd(1.0), __mmask8((1u << n) - 1), p);
  }
  static void store(T* p, V v, long n) {
    if (n >= W) _mm512_storeu_pd(p, v);
    else _mm512_mask_storeu_pd(p, __mmask8((1u << n) - 1), v);
  }
  static V splat(double x) { return _mm512_set1_pd(x); }
};

template <class P> int vecUnary(const void* fn, const Args& a) {
  auto f = reinterpret_cast<typename P::V (*)(typename P::V)>(const_cast<void*>(fn));
  auto x = static_cast<const typename P::T*>(a.s1);
  auto y = static_cast<typename P::T*>(a.d1);
  for (long i = 0; i < a.n; i += P::W) P::store(y + i, f(P::load(x + i, a.n - i)), a.n - i);
  return 0;
}
template <class P> int vecBinary(const void* fn, const Args& a) {
  auto f = reinterpret_cast<typename P::V (*)(typename P::V, typename P::V)>(const_cast<void*>(fn));
  auto x = static_cast<const typename P::T*>(a.s1);
  auto z = static_cast<const typename P::T*>(a.s2);
  auto y = static_cast<typename P::T*>(a.d1);
  for (long i = 0; i < a.n; i += P::W)
    P::store(y + i, f(P::load(x + i, a.n - i), P::load(z + i, a.n - i)), a.n - i);
  return 0;
}
template <class P> int vecScalar(const void* fn, const Args& a) {
  auto f = reinterpret_cast<typename P::V (*)(typename P::V, typename P::V)>(const_cast<void*>(fn));
  auto x = static_cast<const typename P::T*>(a.s1);
  auto y = static_cast<typename P::T*>(a.d1);
  const typename P::V v = P::splat(a.value[0]);
  for (long i = 0; i < a.n; i += P::W) P::store(y + i, f(P::load(x + i, a.n - i), v), a.n - i);
  return 0;
}
// SLEEF's two-result functions return a struct of two vectors (in memory, as any such struct).
template <class P, bool Swap> int vecPair(const void* fn, const Args& a) {
  struct Pair { typename P::V x, y; };
  auto f = reinterpret_cast<Pair (*)(typename P::V)>(const_cast<void*>(fn));
  auto x = static_cast<const typename P::T*>(a.s1);
  auto y1 = static_cast<typename P::T*>(a.d1);
  auto y2 = static_cast<typename P::T*>(a.d2);
  for (long i = 0; i < a.n; i += P::W) {
    Pair r = f(P::load(x + i, a.n - i));
    P::store(y1 + i, Swap ? r.y : r.x, a.n - i);
    P::store(y2 + i, Swap ? r.x : r.y, a.n - i);
  }
  return 0;
}

}  // namespace

Invoke vectorInvoke(Shape s, Type t, bool pairSwap) {
  if (isComplex(t)) return nullptr;
  bool f = isSingle(t);
  switch (s) {
    case Shape::Unary: return f ? vecUnary<F16> : vecUnary<D8>;
    case Shape::Binary: return f ? vecBinary<F16> : vecBinary<D8>;
    case Shape::Scalar: return f ? vecScalar<F16> : vecScalar<D8>;
    case Shape::TwoOut:
      if (pairSwap) return f ? vecPair<F16, true> : vecPair<D8, true>;
      return f ? vecPair<F16, false> : vecPair<D8, false>;
    default: return nullptr;
  }
}

Callable vekvmCallable(const Function& f, void* lib) {
  Callable c;
  c.prov = Provider::vekvm;
  c.label = "vekVM";
  c.symbol = f.name;
  c.fn = lib ? dlsym(lib, f.name.c_str()) : nullptr;
  switch (f.shape) {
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
    if (cplx && key == "libm") key = "clibm";
    else if (cplx) continue;  // the vector peers have no complex functions
    std::string tmpl = f.fam->get(key);
    if (tmpl.empty()) continue;
    Callable c;
    c.prov = col.p;
    c.label = col.label;
    c.symbol = peerSymbol(tmpl, f.type);
    static const char kOp[] = "op";
    if (col.p == Provider::eigen) {
      c.invoke = eigenInvoke(c.symbol, f.shape, f.type);
      c.fn = kOp;
    } else if (c.symbol.rfind("op:", 0) == 0) {
      c.invoke = opInvoke(c.symbol.substr(3), f.shape, f.type);
      c.fn = kOp;
    } else {
      c.fn = dlsym(RTLD_DEFAULT, c.symbol.c_str());
      c.invoke = col.p == Provider::libm ? libmInvoke(f.shape, f.type)
                                         : vectorInvoke(f.shape, f.type, f.fam->get("pair") == "yx");
    }
    if (c.fn && c.invoke) out.push_back(c);
  }
  return out;
}

}  // namespace vkb
