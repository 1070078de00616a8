// Shared pieces of the Cbrt, InvCbrt, Pow2o3 and Pow3o2 tests: the exact references (MPFR at
// high precision), table checks, case tables run alone, in a block and in the tail, and the
// accuracy sweep (round-to-nearest checked against the class bound, directed modes printed).
#pragma once
#include <gtest/gtest.h>
#include <mpfr.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

#include "vekvm_test.h"

namespace cbrt_test {

using vt::f32;
using vt::f64;

template <class T>
using Kernel = int(const T*, T*, int);

template <class T>
struct Fn {
  const char* name;
  Kernel<T>* internal;
  double bound;
};

// The export when the family is built (it must then exist), else the kernel itself.
template <class T>
Kernel<T>* kernelOf(const Fn<T>& f, bool built) {
  if (!built) return f.internal;
  Kernel<T>* k = vt::fn<Kernel<T>>(f.name);
  EXPECT_NE(k, nullptr) << f.name;
  return k ? k : f.internal;
}

// The classes of a family whose kernels follow the common naming: `kBuilt` (whether the family
// is built), `k32` (A21, A24, A11) and `k64` (A50, A53, A26), each class with its bound in ulp.
#define CBRT_TEST_CLASSES(Name, kernel)                                                \
  constexpr bool kBuilt = VEKVM_BUILT_##Name;                                          \
  const Fn<float> k32[] = {                                                            \
      {"veks" #Name "_32f_A21", vekvm::kernel##Kernel_32f_A21, 8},                     \
      {"veks" #Name "_32f_A24", vekvm::kernel##Kernel_32f_A24, 1},                     \
      {"veks" #Name "_32f_A11", vekvm::kernel##Kernel_32f_A11, 8192},                  \
  };                                                                                   \
  const Fn<double> k64[] = {                                                           \
      {"veks" #Name "_64f_A50", vekvm::kernel##Kernel_64f_A50, 8},                     \
      {"veks" #Name "_64f_A53", vekvm::kernel##Kernel_64f_A53, 1},                     \
      {"veks" #Name "_64f_A26", vekvm::kernel##Kernel_64f_A26, 134217728.0},           \
  }

enum class Ref { kCbrt, kInvCbrt, kPow2o3, kPow3o2 };

// The exact value of the function at x, to 256 bits.
inline void exact(mpfr_t r, double x, Ref f) {
  mpfr_t m, t;
  mpfr_init2(m, 256);
  mpfr_init2(t, 256);
  mpfr_set_d(m, x, MPFR_RNDN);
  switch (f) {
    case Ref::kCbrt: mpfr_cbrt(r, m, MPFR_RNDN); break;
    case Ref::kInvCbrt:
      mpfr_cbrt(t, m, MPFR_RNDN);
      mpfr_ui_div(r, 1, t, MPFR_RNDN);
      break;
    case Ref::kPow2o3:
      mpfr_sqr(t, m, MPFR_RNDN);  // exact at 256 bits
      mpfr_cbrt(r, t, MPFR_RNDN);
      break;
    case Ref::kPow3o2:
      mpfr_sqrt(t, m, MPFR_RNDN);
      mpfr_mul(r, t, m, MPFR_RNDN);
      break;
  }
  mpfr_clears(m, t, nullptr);
}

template <class T>
double errorOf(T x, T got, Ref f) {
  mpfr_t r;
  mpfr_init2(r, 256);
  exact(r, double(x), f);
  const double e = vt::ulpError(got, r);
  mpfr_clear(r);
  return e;
}

// ---- case tables ----------------------------------------------------------------------------
enum class Want { kBits, kAccurate };
template <class U>
struct Case {
  U x;
  Want want;
  U y;
  int status;
};

// Each case alone, inside a block (element 5 of 40) and in the one-lane tail (element 35).
template <class T, class U>
void runCases(const Fn<T>& f, bool built, Ref ref, const std::vector<Case<U>>& cases) {
  Kernel<T>* k = kernelOf(f, built);
  for (const auto& c : cases) {
    const T x = std::bit_cast<T>(c.x);
    for (auto [pos, len] : {std::pair{0, 1}, std::pair{5, 40}, std::pair{35, 40}}) {
      vt::Guarded<T> src(len), dst(len);
      for (int i = 0; i < len; ++i) src[i] = T(3);
      src[pos] = x;
      const int st = k(src.data(), dst.data(), len);
      const T y = dst[pos];
      SCOPED_TRACE(std::string(f.name) + " " + vt::hexOf(x) + " at " + std::to_string(pos) +
                   " -> " + vt::hexOf(y));
      EXPECT_EQ(st, c.status);
      if (c.want == Want::kBits) {
        EXPECT_EQ(std::bit_cast<U>(y), c.y);
      } else {
        EXPECT_LE(errorOf(x, y, ref), f.bound);
      }
      if (len > 1) {  // the neighbours are untouched by the case
        EXPECT_EQ(dst[pos == 0 ? 1 : pos - 1], dst[pos == 39 ? 38 : pos + 1]);
      }
    }
  }
}

// ---- accuracy -------------------------------------------------------------------------------
// Inputs with uniformly random bits over [lo, hi] by pattern (every binade alike, subnormals
// included), of both signs when `bothSigns`, plus the patterns next to the given edges.
template <class T>
std::vector<T> inputs(int n, bool bothSigns, std::vector<std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>> edges,
                      std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t> hi) {
  using U = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;
  constexpr U kSign = U(1) << (8 * sizeof(T) - 1);
  vt::Rng rng(0x5eed + sizeof(T));
  std::vector<T> xs;
  for (int i = 0; i < n; ++i) {
    U b = U(rng.next() % hi + 1);
    if (bothSigns && (rng.next() & 1)) b |= kSign;
    xs.push_back(std::bit_cast<T>(b));
  }
  for (U c : edges)
    for (int d = -200; d <= 200; ++d)
      if (c + U(d) >= 1 && c + U(d) <= hi) xs.push_back(std::bit_cast<T>(U(c + U(d))));
  return xs;
}

template <class T>
double maxError(Kernel<T>* k, const std::vector<T>& xs, uint32_t rc, Ref ref, int wantStatus, T& at) {
  std::vector<T> ys(xs.size());
  {
    vt::FpStateScope scope;
    vt::setMxcsr(vt::kMxcsrDefault | rc);
    EXPECT_EQ(k(xs.data(), ys.data(), int(xs.size())), wantStatus);
  }
  double worst = 0;
  for (size_t i = 0; i < xs.size(); ++i) {
    const double e = errorOf(xs[i], ys[i], ref);
    if (!(e <= worst)) {
      worst = e;
      at = xs[i];
    }
  }
  return worst;
}

template <class T, std::size_t N>
void accuracy(const Fn<T> (&fns)[N], bool built, Ref ref, const std::vector<T>& xs, int wantStatus = 0) {
  for (const auto& f : fns) {
    for (const auto& mode : vt::kRoundingModes) {
      T at = 0;
      const double e = maxError<T>(kernelOf(f, built), xs, mode.rc, ref, wantStatus, at);
      std::printf("%-22s %-12s max %.3f ulp (at %a), %zu inputs\n", f.name, mode.name, e,
                  double(at), xs.size());
      if (mode.mpfr == MPFR_RNDN) {
        EXPECT_LE(e, f.bound) << f.name << " at " << vt::hexOf(at);
      }
    }
  }
}

}  // namespace cbrt_test
