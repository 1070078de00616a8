// Shared pieces of the Asinh, Acosh and Atanh tests: one element at several array positions,
// input sets dense around the kernels' thresholds, and the accuracy sweep against MPFR (the
// class bound checked in round-to-nearest, the directed modes reported).
#pragma once
#include <bit>
#include <cstdio>
#include <vector>

#include "explog/explog_testing.h"

namespace ih {

// Each element alone, inside a block and in the one-element tail: same bits and status.
template <class T, class U>
void expectAt(et::Kernel<T>* k, const char* name, U x, U y, int status, T filler = T(2)) {
  for (auto [pos, len] : {std::pair{0, 1}, std::pair{5, 40}, std::pair{35, 40}}) {
    T r;
    const int st = et::callAt<T>(k, std::bit_cast<T>(x), r, pos, len, filler);
    EXPECT_EQ(st, status) << name << " x=" << vt::hexOf(std::bit_cast<T>(x)) << " pos " << pos;
    EXPECT_EQ(std::bit_cast<U>(r), y) << name << " x=" << vt::hexOf(std::bit_cast<T>(x)) << " pos " << pos
                                      << " -> " << vt::hexOf(r);
  }
}

inline uint64_t ubits(float x) { return std::bit_cast<uint32_t>(x); }
inline uint64_t ubits(double x) { return std::bit_cast<uint64_t>(x); }
inline float fromU(float, uint64_t b) { return std::bit_cast<float>(uint32_t(b)); }
inline double fromU(double, uint64_t b) { return std::bit_cast<double>(b); }

// `n` random bit patterns of magnitudes in [lo, hi] (every binade alike), with both signs when
// `bothSigns`, plus `dense` consecutive numbers on each side of every point in `around`.
template <class T>
std::vector<T> inputs(uint64_t seed, int n, T lo, T hi, bool bothSigns, const std::vector<T>& around, int dense) {
  vt::Rng rng(seed);
  std::vector<T> xs;
  const uint64_t bl = ubits(lo), bh = ubits(hi);
  for (int i = 0; i < n; ++i) {
    T x = fromU(T(0), bl + rng.next() % (bh - bl + 1));
    if (bothSigns && (rng.next() & 1)) x = -x;
    xs.push_back(x);
  }
  for (T c : around) {
    const uint64_t b = ubits(c);
    for (int d = -dense; d <= dense; ++d) {
      const T x = fromU(T(0), b + d);
      if (x >= lo && x <= hi) xs.push_back(bothSigns && (d & 1) ? -x : x);
    }
  }
  return xs;
}

// Whole arrays against one element at a time, in every rounding mode: every element of blocks
// of varied magnitudes gives the bits it gives alone, whether its block holds only
// ordinary elements or some of `specials` as well (the vectors of a block are computed side by
// side; a special lane must leave the block's other lanes as they are).
template <class T>
void expectArraysAsElements(et::Kernel<T>* k, const char* name, const std::vector<T>& xs,
                            const std::vector<T>& specials) {
  vt::Rng rng(0x5eed);
  constexpr int kLen = 101;  // three blocks and a tail
  for (const auto& mode : vt::kRoundingModes) {
    vt::FpStateScope scope;
    vt::setMxcsr(vt::kMxcsrDefault | mode.rc);
    for (int round = 0; round < 20; ++round) {
      std::vector<T> x(kLen), y(kLen);
      for (T& v : x) v = xs[rng.next() % xs.size()];
      const int count = round % 4;  // special elements in the second block (none in the first)
      for (int i = 0; i < count; ++i) x[32 + rng.next() % 32] = specials[rng.next() % specials.size()];
      x[64 + rng.next() % 32] = specials[rng.next() % specials.size()];
      k(x.data(), y.data(), kLen);
      for (int i = 0; i < kLen; ++i) {
        T r;
        k(&x[i], &r, 1);
        ASSERT_TRUE(vt::sameBits(r, y[i])) << name << " " << mode.name << " x=" << vt::hexOf(x[i]) << " at " << i
                                           << ": " << vt::hexOf(y[i]) << " in the array, " << vt::hexOf(r) << " alone";
      }
    }
  }
}

struct Result {
  double nearest = 0, directed = 0;
};

// The class bound in round-to-nearest; the directed modes printed (errors against the exact
// value, and steps from the exact value rounded in that mode).
template <class T>
Result accuracy(const char* name, et::Kernel<T>* k, et::MpfrFn f, const std::vector<T>& xs, double bound) {
  Result r;
  for (const auto& mode : vt::kRoundingModes) {
    const et::Worst w = et::measure(k, f, xs, mode);
    std::printf("  %-20s %-12s %.3f ulp (at %.17g); %.0f steps from the mode's rounding; %zu inputs\n", name,
                mode.name, w.ulp, w.at, w.step, xs.size());
    if (mode.mpfr == MPFR_RNDN) {
      EXPECT_LE(w.ulp, bound) << name << " at " << w.at;
      r.nearest = std::max(r.nearest, w.ulp);
    } else {
      r.directed = std::max(r.directed, w.ulp);
    }
  }
  std::printf("%s: max %.3f ulp (nearest), %.3f ulp (directed modes)\n", name, r.nearest, r.directed);
  return r;
}

}  // namespace ih
