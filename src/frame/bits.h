// Bit-level views of floats and doubles: a value from its bit pattern and back, the format's
// fields, and classification by bits (no arithmetic, no flags, independent of
// denormals-are-zero).
#pragma once
#include <bit>
#include <cstdint>

namespace vekvm {

inline float fbits(uint32_t b) { return std::bit_cast<float>(b); }
inline double dbits(uint64_t b) { return std::bit_cast<double>(b); }
inline uint32_t bitsOf(float x) { return std::bit_cast<uint32_t>(x); }
inline uint64_t bitsOf(double x) { return std::bit_cast<uint64_t>(x); }

// 2^k built from its exponent field: -126 <= k <= 127 (float), -1022 <= k <= 1023 (double).
inline float pow2f(int k) { return fbits(uint32_t(k + 127) << 23); }
inline double pow2(int k) { return dbits(uint64_t(k + 1023) << 52); }

template <class T>
struct Fmt;
template <>
struct Fmt<float> {
  using U = uint32_t;
  static constexpr U kSign = 0x80000000u;
  static constexpr U kExp = 0x7f800000u;     // also the bits of +Inf
  static constexpr U kQuiet = 0x00400000u;
  static constexpr U kOne = 0x3f800000u;     // 1.0f
  static constexpr U kDefaultNaN = 0xffc00000u;
};
template <>
struct Fmt<double> {
  using U = uint64_t;
  static constexpr U kSign = 0x8000000000000000ull;
  static constexpr U kExp = 0x7ff0000000000000ull;  // also the bits of +Inf
  static constexpr U kQuiet = 0x0008000000000000ull;
  static constexpr U kOne = 0x3ff0000000000000ull;  // 1.0
  static constexpr U kDefaultNaN = 0xfff8000000000000ull;
};

template <class T>
inline T fromBits(typename Fmt<T>::U u) {
  return std::bit_cast<T>(u);
}

template <class T>
inline bool isInf(T x) {
  return (bitsOf(x) & ~Fmt<T>::kSign) == Fmt<T>::kExp;
}
template <class T>
inline bool isNaN(T x) {
  return (bitsOf(x) & ~Fmt<T>::kSign) > Fmt<T>::kExp;
}
template <class T>
inline bool isNonFinite(T x) {
  return (bitsOf(x) & Fmt<T>::kExp) == Fmt<T>::kExp;
}
template <class T>
inline bool isSubnormal(T x) {
  const auto u = bitsOf(x);
  return (u & Fmt<T>::kExp) == 0 && (u & ~(Fmt<T>::kSign | Fmt<T>::kExp)) != 0;
}
// Finite and nonzero (subnormals included).
template <class T>
inline bool finiteNonzero(T x) {
  const auto m = bitsOf(x) & ~Fmt<T>::kSign;
  return m != 0 && m < Fmt<T>::kExp;
}

}  // namespace vekvm
