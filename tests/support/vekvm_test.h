// Shared test support: the library loaded the way a user loads it, guard-page buffers,
// floating-point state helpers, bit helpers and an ULP meter against MPFR and MPC.
// VEKVM_TEST_NO_MPFR leaves the ULP meter out (the Windows tests, built where MPFR is not).
#pragma once
#ifndef VEKVM_TEST_NO_MPFR
#include <gmp.h>
#include <gtest/gtest.h>
#include <mpfr.h>
#include <mpc.h>
#endif

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "vekvm.h"

namespace vt {

// ---- the library, by file name and by symbol name ---------------------------------------------
void* library();  // dlopen(VEKVM_LIBRARY_PATH), once; aborts the test binary if it fails
void* symbolOrNull(const char* name);
template <class F>
F* fn(const char* name) {
  return reinterpret_cast<F*>(symbolOrNull(name));
}
// The names `nm -D --defined-only` reports for the library file.
std::vector<std::string> dynamicSymbols();

// The export `name` when its group is built (it must then resolve), the internal kernel before.
template <class F>
F* resolve(bool built, const char* name, F* internal) {
  if (!built) return internal;
  F* f = fn<F>(name);
  EXPECT_NE(f, nullptr) << name;
  return f ? f : internal;
}

// The three class kernels of one type of a family, by slot: the exports when the group is built,
// the internal kernels before; names lists the exports' names.
template <class F>
struct ClassKernels {
  bool built;
  const char* names[3];
  F* internal[3];
  F* operator()(int slot) const { return resolve(built, names[slot], internal[slot]); }
};

// ---- sample counts ---------------------------------------------------------------------------
// base times the scale in VEKVM_TEST_SCALE (1 when unset); a family's own scale variable, where
// the caller names one and it is set, overrides it. A scale that is not positive counts as 1.
int scaled(int base, const char* familyVariable = nullptr);

using Unary32f = int(const float*, float*, int);
using Unary64f = int(const double*, double*, int);
using Unary32fc = int(const vek32fc*, vek32fc*, int);
using Unary64fc = int(const vek64fc*, vek64fc*, int);
using Binary32f = int(const float*, const float*, float*, int);
using Binary64f = int(const double*, const double*, double*, int);

// ---- guard-page buffers: the array ends where an unmapped page begins -------------------------
// Any read or write past the last element crashes. `offset` bytes of misalignment before the
// array's end are allowed (the array then ends offset bytes before the page).
class GuardedBytes {
 public:
  GuardedBytes(std::size_t bytes, std::size_t tailGap = 0);
  ~GuardedBytes();
  GuardedBytes(const GuardedBytes&) = delete;
  GuardedBytes& operator=(const GuardedBytes&) = delete;
  void* data() const { return data_; }

 private:
  void* map_ = nullptr;
  std::size_t mapBytes_ = 0;
  void* data_ = nullptr;
};

template <class T>
class Guarded {
 public:
  explicit Guarded(std::size_t n, std::size_t tailGap = 0)
      : n_(n), mem_(n * sizeof(T), tailGap) {}
  Guarded(const std::vector<T>& v, std::size_t tailGap = 0) : Guarded(v.size(), tailGap) {
    if (!v.empty()) std::memcpy(data(), v.data(), v.size() * sizeof(T));
  }
  T* data() const { return static_cast<T*>(mem_.data()); }
  T& operator[](std::size_t i) const { return data()[i]; }
  std::size_t size() const { return n_; }
  std::vector<T> vec() const { return std::vector<T>(data(), data() + n_); }

 private:
  std::size_t n_;
  GuardedBytes mem_;
};

// ---- one element through a kernel ------------------------------------------------------------
// x as element `pos` of `len` elements filled with `filler` (so that it meets the block path or
// the one-element tail), on guard-page buffers; y receives the element's result. Returns the
// kernel's status.
template <class K, class T>
int callAt(K* k, T x, T& y, int pos, int len, T filler) {
  Guarded<T> src(len), dst(len);
  for (int i = 0; i < len; ++i) src[i] = filler;
  src[pos] = x;
  const int st = k(src.data(), dst.data(), len);
  y = dst[pos];
  return st;
}
// The same for a kernel of two sources: (a, b) among elements (fillA, fillB).
template <class K, class T>
int callAt(K* k, T a, T b, T& y, int pos, int len, T fillA, T fillB) {
  Guarded<T> s1(len), s2(len), dst(len);
  for (int i = 0; i < len; ++i) s1[i] = fillA, s2[i] = fillB;
  s1[pos] = a;
  s2[pos] = b;
  const int st = k(s1.data(), s2.data(), dst.data(), len);
  y = dst[pos];
  return st;
}

// ---- floating-point state ------------------------------------------------------------------
uint32_t getMxcsr();
void setMxcsr(uint32_t v);
uint16_t getX87Status();
uint16_t getX87Control();
void setX87Control(uint16_t cw);
void raiseX87Invalid();  // sets the x87 invalid flag (for checks that calls clear it)

// Restores MXCSR and the x87 control word when it goes out of scope.
class FpStateScope {
 public:
  FpStateScope();
  ~FpStateScope();

 private:
  uint32_t mxcsr_;
  uint16_t x87cw_;
};

inline constexpr uint32_t kMxcsrDefault = 0x1f80;
// The four rounding modes as MXCSR rounding-control values, with names for messages.
struct RoundingMode {
  uint32_t rc;  // bits 13-14
  const char* name;
#ifndef VEKVM_TEST_NO_MPFR
  mpfr_rnd_t mpfr;
#endif
};
extern const RoundingMode kRoundingModes[4];

// ---- bits --------------------------------------------------------------------------------
inline uint32_t bitsOf(float x) { uint32_t u; std::memcpy(&u, &x, 4); return u; }
inline uint64_t bitsOf(double x) { uint64_t u; std::memcpy(&u, &x, 8); return u; }
inline float f32(uint32_t u) { float x; std::memcpy(&x, &u, 4); return x; }
inline double f64(uint64_t u) { double x; std::memcpy(&x, &u, 8); return x; }
std::string hexOf(float x);
std::string hexOf(double x);
// Bit-for-bit equality (NaN payloads and signed zeros count).
inline bool sameBits(float a, float b) { return bitsOf(a) == bitsOf(b); }
inline bool sameBits(double a, double b) { return bitsOf(a) == bitsOf(b); }

#ifndef VEKVM_TEST_NO_MPFR
// ---- the ULP meter ------------------------------------------------------------------------
// Error of `got` against the exact value `ref`, in units of the last place of the format at
// ref's magnitude (the subnormal spacing below the normal range). Infinite or NaN mismatches
// count as +Inf; matching infinities / NaNs as 0. An infinite result counts as 2^emax (one step
// above the largest finite value); for an exact value of 2^emax or more the infinity is exact.
double ulpError(float got, const mpfr_t ref);
double ulpError(double got, const mpfr_t ref);
// Componentwise for complex results against MPC: the larger of the two component errors.
double ulpError(vek32fc got, const mpc_t ref);
double ulpError(vek64fc got, const mpc_t ref);
#endif

// Deterministic random inputs.
class Rng {
 public:
  explicit Rng(uint64_t seed = 0x9e3779b97f4a7c15ull) : s_(seed) {}
  uint64_t next();
  double uniform(double lo, double hi);
  // A float / double with uniformly random bits within [lo, hi] by magnitude exponent spread.
  float anyFloat();
  double anyDouble();

 private:
  uint64_t s_;
};

}  // namespace vt
