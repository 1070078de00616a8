// Shared pieces of the real Sinh, Cosh and Tanh tests: kernels by class, tables of single-element
// cases, and the accuracy sweep (bound checked in round-to-nearest, directed modes reported).
#pragma once
#include <bit>
#include <string>
#include <vector>

#include "explog/explog_testing.h"

namespace ht {

// What a case expects of the result.
enum class Want { kBits, kAccurate, kFinite };

template <class U>
struct Case {
  U x;  // input bits
  Want want;
  U y;  // result bits for kBits
  int status;
};

// Each case alone (len 1), inside a block (element 5 of 40) and in the tail (element 35 of 40).
template <class T, class U>
void runCases(et::Kernel<T>* k, const char* name, const std::vector<Case<U>>& cases,
              et::MpfrFn exact, double bound) {
  for (const auto& c : cases) {
    const T x = std::bit_cast<T>(c.x);
    for (auto [pos, len] : {std::pair{0, 1}, std::pair{5, 40}, std::pair{35, 40}}) {
      T y;
      const int st = et::callAt<T>(k, x, y, pos, len);
      SCOPED_TRACE(std::string(name) + " x=" + vt::hexOf(x) + " pos " + std::to_string(pos) +
                   " -> " + vt::hexOf(y));
      EXPECT_EQ(st, c.status);
      if (c.want == Want::kBits) {
        EXPECT_EQ(std::bit_cast<U>(y), c.y);
        continue;
      }
      EXPECT_TRUE(std::isfinite(y));
      mpfr_t mx, my;
      mpfr_init2(mx, 64);
      mpfr_init2(my, 160);
      et::mpfrSet(mx, x);
      exact(my, mx, MPFR_RNDN);
      EXPECT_LE(vt::ulpError(y, my), bound);
      mpfr_clear(mx);
      mpfr_clear(my);
    }
  }
}

// Max ulp error in round-to-nearest (checked against `bound`) and, reported only, under the
// three directed modes.
template <class T>
void accuracy(const char* name, et::Kernel<T>* k, et::MpfrFn f, const std::vector<T>& xs,
              double bound) {
  double directed = 0;
  for (const auto& mode : vt::kRoundingModes) {
    const et::Worst w = et::measure(k, f, xs, mode);
    std::printf("  %-18s %-12s %.3f ulp (at %.17g); %zu inputs\n", name, mode.name, w.ulp, w.at,
                xs.size());
    if (mode.mpfr == MPFR_RNDN) {
      EXPECT_LE(w.ulp, bound) << name << " at " << w.at;
    } else if (w.ulp > directed) {
      directed = w.ulp;
    }
  }
  std::printf("%s: max error reported for the directed modes %.3f ulp\n", name, directed);
}

// Random inputs over [-hi, hi], dense near zero and around each of `centres` (as bit patterns,
// +-`spread` steps, both signs).
template <class T, class U>
std::vector<T> inputs(uint64_t seed, int n, double hi, std::initializer_list<U> centres, int spread) {
  vt::Rng rng(seed);
  std::vector<T> xs;
  for (int i = 0; i < n; ++i) xs.push_back(T(rng.uniform(-hi, hi)));
  for (int i = 0; i < n / 4; ++i) xs.push_back(T(rng.uniform(-1, 1) * std::ldexp(1.0, -int(rng.next() % 60))));
  for (int i = 0; i < n / 4; ++i) xs.push_back(T(rng.uniform(-2, 2)));
  for (U c : centres)
    for (int d = -spread; d <= spread; ++d) {
      const T v = std::bit_cast<T>(U(c + U(d)));
      xs.push_back(v);
      xs.push_back(-v);
    }
  return xs;
}

}  // namespace ht
