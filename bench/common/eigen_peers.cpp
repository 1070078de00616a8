// Eigen's vectorised inverse normal distribution (ndtri), the one peer for CdfNormInv and, by
// erfinv(x) = ndtri((x + 1) / 2) / sqrt(2), for ErfInv. Header only; compiled once per
// instruction set like vector_peers.cpp, so Eigen uses 512-bit packets with AVX-512 and 256-bit
// ones with AVX2. Each copy renames Eigen's namespace (Eigen=Eigen_<isa>): the two copies'
// template instances must not be merged by the linker.
#include <Eigen/Core>
#include <unsupported/Eigen/SpecialFunctions>

#include "peers.h"

namespace vkb {
namespace {

template <class T> int ndtri(const void*, const Args& a) {
  using A = Eigen::Array<T, Eigen::Dynamic, 1>;
  Eigen::Map<const A> x(static_cast<const T*>(a.s1), a.n);
  Eigen::Map<A> y(static_cast<T*>(a.d1), a.n);
  y = x.ndtri();
  return 0;
}
template <class T> int erfinv(const void*, const Args& a) {
  using A = Eigen::Array<T, Eigen::Dynamic, 1>;
  Eigen::Map<const A> x(static_cast<const T*>(a.s1), a.n);
  Eigen::Map<A> y(static_cast<T*>(a.d1), a.n);
  y = ((x + T(1)) * T(0.5)).ndtri() * T(0.70710678118654752440);
  return 0;
}

}  // namespace

namespace VKB_ISA {

Invoke eigenInvoke(const std::string& name, Shape s, Type t) {
  if (s != Shape::Unary || isComplex(t)) return nullptr;
  if (name == "ndtri") return isSingle(t) ? ndtri<float> : ndtri<double>;
  if (name == "erfinv") return isSingle(t) ? erfinv<float> : erfinv<double>;
  return nullptr;
}

}  // namespace VKB_ISA
}  // namespace vkb
