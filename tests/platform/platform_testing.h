// Shared pieces of the platform-layer tests: lane arrays, tables of special values, the
// floating-point state around one operation, and correctly rounded references from MPFR.
#pragma once
#include <gtest/gtest.h>
#include <mpfr.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "platform/fpenv.h"
#include "platform/simd.h"
#include "vekvm_test.h"

namespace pt {

template <class F> struct Vec;
template <> struct Vec<float> {
  using type = vekvm::f32x16;
  using U = uint32_t;
  static constexpr int n = 16, prec = 24, emin = -148, emax = 128;
};
template <> struct Vec<double> {
  using type = vekvm::f64x8;
  using U = uint64_t;
  static constexpr int n = 8, prec = 53, emin = -1073, emax = 1024;
};
template <class F> using V = typename Vec<F>::type;
template <class F> using Lanes = std::array<F, Vec<F>::n>;

template <class F> V<F> vec(const Lanes<F>& a) { return vekvm::load(a.data()); }
template <class F> Lanes<F> lanes(V<F> v) {
  Lanes<F> a;
  vekvm::store(a.data(), v);
  return a;
}
// Lanes i*n .. i*n+n-1 of a table (wrapping around), so every value meets every lane.
template <class F> Lanes<F> chunk(const std::vector<F>& t, size_t i) {
  Lanes<F> a;
  for (int l = 0; l < Vec<F>::n; ++l) a[l] = t[(i * Vec<F>::n + l) % t.size()];
  return a;
}
template <class F> size_t chunks(const std::vector<F>& t) { return (t.size() + Vec<F>::n - 1) / Vec<F>::n; }

template <class F> F fromBits(typename Vec<F>::U u) {
  F x;
  std::memcpy(&x, &u, sizeof x);
  return x;
}
template <class F> typename Vec<F>::U bitsOf(F x) {
  typename Vec<F>::U u;
  std::memcpy(&u, &x, sizeof x);
  return u;
}
template <class F> bool isSignallingNaN(F x) {
  constexpr auto quiet = typename Vec<F>::U(1) << (Vec<F>::prec - 2);
  return std::isnan(x) && !(bitsOf(x) & quiet);
}
template <class F> F quieted(F x) {
  return fromBits<F>(bitsOf(x) | (typename Vec<F>::U(1) << (Vec<F>::prec - 2)));
}
template <class F> F defaultNaN() {
  return fromBits<F>(sizeof(F) == 4 ? 0xffc00000u : 0xfff8000000000000ull);
}

// Special values of each format: signed zeros, the subnormal and normal extremes, values next
// to 1 and 2, exact halves, infinities, quiet and signalling NaNs with payloads and both signs.
template <class F> std::vector<F> specials();
template <> inline std::vector<float> specials<float>() {
  const uint32_t b[] = {0x00000000, 0x80000000, 0x00000001, 0x80000001, 0x007fffff, 0x807fffff,
                        0x00400000, 0x00800000, 0x80800000, 0x00800001, 0x3f800000, 0xbf800000,
                        0x3f7fffff, 0x3f800001, 0x3fc00000, 0xbfc00000, 0x40000000, 0x40400000,
                        0x3f000000, 0x3eaaaaab, 0x40490fdb, 0xc2f00000, 0x4b000001, 0x4b800000,
                        0x7f7fffff, 0xff7fffff, 0x7f000000, 0x7f800000, 0xff800000, 0x7fc00000,
                        0xffc00000, 0x7fc12345, 0x7f800001, 0xff812345, 0x3f400000, 0x3fe00000};
  std::vector<float> v;
  for (uint32_t u : b) v.push_back(fromBits<float>(u));
  return v;
}
template <> inline std::vector<double> specials<double>() {
  const uint64_t b[] = {0x0000000000000000, 0x8000000000000000, 0x0000000000000001, 0x8000000000000001,
                        0x000fffffffffffff, 0x0008000000000000, 0x0010000000000000, 0x8010000000000000,
                        0x3ff0000000000000, 0xbff0000000000000, 0x3fefffffffffffff, 0x3ff0000000000001,
                        0x3ff8000000000000, 0xbff8000000000000, 0x4000000000000000, 0x4008000000000000,
                        0x3fe0000000000000, 0x3fd5555555555555, 0x400921fb54442d18, 0xc08f400000000000,
                        0x4330000000000001, 0x4340000000000000, 0x7fefffffffffffff, 0xffefffffffffffff,
                        0x7fe0000000000000, 0x7ff0000000000000, 0xfff0000000000000, 0x7ff8000000000000,
                        0xfff8000000000000, 0x7ff8000000012345, 0x7ff0000000000001, 0xfff0000000012345,
                        0x3fe8000000000000, 0x3ffc000000000000};
  std::vector<double> v;
  for (uint64_t u : b) v.push_back(fromBits<double>(u));
  return v;
}
// Finite specials and random values of every magnitude (no NaN), for the operand pairs.
template <class F> std::vector<F> mixed(int randomCount, uint64_t seed) {
  std::vector<F> v = specials<F>();
  vt::Rng rng(seed);
  for (int i = 0; i < randomCount; ++i) {
    F x;
    if constexpr (sizeof(F) == 4) x = rng.anyFloat(); else x = rng.anyDouble();
    if (std::isnan(x)) x = F(i);
    v.push_back(x);
  }
  return v;
}

// Runs fn() with MXCSR = csr (flags clear); returns the flags it raised. The caller's state is
// restored afterwards.
template <class Fn> uint32_t flagsOf(uint32_t csr, Fn&& fn) {
  vt::FpStateScope scope;
  vekvm::write_mxcsr(csr & ~vekvm::kMxcsrFlags);
  fn();
  return vekvm::read_mxcsr() & vekvm::kMxcsrFlags;
}
inline constexpr uint32_t kMasked = vekvm::kMxcsrMasks;

// ---- MPFR references: an exact value rounded to the format in a mode, subnormals included ----
class Ref {
 public:
  explicit Ref(mpfr_prec_t p = 256) { mpfr_init2(v, p); }
  ~Ref() { mpfr_clear(v); }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  mpfr_t v;
};

// Rounds `exact` (any precision) to F in `rnd`, with the format's subnormals and overflow.
template <class F> F roundTo(const mpfr_t exact, mpfr_rnd_t rnd) {
  const mpfr_exp_t emin = mpfr_get_emin(), emax = mpfr_get_emax();
  mpfr_set_emin(Vec<F>::emin);
  mpfr_set_emax(Vec<F>::emax);
  mpfr_t r;
  mpfr_init2(r, Vec<F>::prec);
  int t = mpfr_set(r, exact, rnd);
  t = mpfr_check_range(r, t, rnd);
  mpfr_subnormalize(r, t, rnd);
  F out;
  if constexpr (sizeof(F) == 4) out = mpfr_get_flt(r, rnd); else out = mpfr_get_d(r, rnd);
  mpfr_clear(r);
  mpfr_set_emin(emin);
  mpfr_set_emax(emax);
  return out;
}
template <class F> void setExact(mpfr_t m, F x) {
  if constexpr (sizeof(F) == 4) mpfr_set_flt(m, x, MPFR_RNDN); else mpfr_set_d(m, x, MPFR_RNDN);
}

// Relative error |got - exact| / |exact| for finite nonzero exact values.
template <class F> double relError(F got, const mpfr_t exact) {
  Ref d(256);
  setExact(d.v, got);
  mpfr_sub(d.v, d.v, exact, MPFR_RNDN);
  mpfr_div(d.v, d.v, exact, MPFR_RNDN);
  return std::fabs(mpfr_get_d(d.v, MPFR_RNDN));
}

inline bool exhaustive() {
  const char* e = std::getenv("VEKVM_EXHAUSTIVE");
  return e && *e && *e != '0';
}

}  // namespace pt
