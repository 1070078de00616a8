// The shorter forms that the complex arc tangent's lanes take, bit for bit against the forms they
// stand for: the arc tangent's table step with its splits held as doubles, the index read from c
// and the numerator not renormalised twice (tableStepShort against tableStep), and the logarithm's
// table step with its fields read ahead (lnOfFields against extLn). The quotients are sampled
// where the short form's arguments are tightest: exactly on the 1/128 grid (the reduced numerator
// then cancels to zero), on the midpoints between grid values (the shifter's ties) and a few
// units of the last place off either, below the first grid value, and at num = den.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "complex/element_loop.h"
#include "complex/ext_real.h"
#include "complex/ext_real_impl.h"
#include "complex/ext_trig_impl.h"
#include "platform/fpenv.h"

namespace {

using LD = long double;
namespace ci = vekvm::cplx_impl;

LD extended(int E, uint64_t m) { return vekvm::ext80(uint16_t(16383 + E), m | (uint64_t{1} << 63)); }
bool same(LD a, LD b) {
  return vekvm::ext80Significand(a) == vekvm::ext80Significand(b) && vekvm::ext80SignExp(a) == vekvm::ext80SignExp(b);
}
// v moved by k units of its last place (the significand stays normal for the small k used here).
LD ulpsAway(LD v, int k) {
  const uint64_t m = vekvm::ext80Significand(v) + uint64_t(int64_t(k));
  return vekvm::ext80(vekvm::ext80SignExp(v), m | (uint64_t{1} << 63));
}

TEST(AtanLanesStep, ShortStepEqualsTheTableStep) {
  std::mt19937_64 rng(20261228);
  vekvm::x87ControlGuard guard;
  long mismatches = 0;
  for (int k = 0; k < 300000 && mismatches < 5; ++k) {
    const int E = int(rng() % 1801) - 900;
    // den with eight low zero bits where num must be an exact multiple c*den or (c + 1/256)*den
    const int form = k % 6;
    uint64_t m = rng();
    if (form <= 2) m &= ~uint64_t{0x3ff};
    const LD den = extended(E, m);
    const int i = int(rng() % 129);
    LD num;
    switch (form) {
      case 0: num = den * (LD(i) / 128); break;                     // on the grid: exact
      case 1: num = den * (LD(2 * (i % 128) + 1) / 256); break;     // a midpoint: exact
      case 2: num = ulpsAway(den * (LD(2 * (i % 128) + 1) / 256), int(rng() % 7) - 3); break;
      case 3: num = den * (LD(rng() >> 11) * 0x1p-53L); break;      // anywhere in [0, 1)
      case 4: num = den * (LD(rng() >> 11) * 0x1p-61L); break;      // below the first grid value
      default: num = den; break;
    }
    if (!(num > 0) || num > den) continue;
    const ci::TableStep want = ci::trig::tableStep(num, den), got = ci::trig::tableStepShort(num, den);
    if (got.i != want.i || !same(got.t.hi, want.t.hi) || !same(got.t.lo, want.t.lo)) {
      ++mismatches;
      ADD_FAILURE() << "step(" << double(num) << ", " << double(den) << ") form " << form << ": index " << got.i
                    << " vs " << want.i << ", pair " << double(got.t.hi) << " " << double(got.t.lo) << " vs "
                    << double(want.t.hi) << " " << double(want.t.lo);
    }
  }
  vekvm::x87_clear_exceptions();
  guard.restore();
  EXPECT_EQ(mismatches, 0);
}

TEST(AtanLanesStep, LogarithmFromItsFieldsEqualsExtLn) {
  std::mt19937_64 rng(20261229);
  // significands at the table index's borders (the top eight fraction bits about to change) and,
  // with the exponents -1 and 0, at the series range's ends
  const uint64_t edgeM[] = {0, ~uint64_t{0}, 0x007fffffffffffffu, 0x0080000000000000u, 0x7f80000000000000u,
                            0x7fffffffffffffffu, 0x00000000ffffffffu, 0x0000000100000000u, 0xf800000000000000u,
                            0xf7ffffffffffffffu, 0x8800ffffffffffffu, 0x8801000000000000u};
  vekvm::x87ControlGuard guard;
  long mismatches = 0;
  for (int k = 0; k < 200000 && mismatches < 5; ++k) {
    static const int edgeE[] = {-1001, 1000, -1000, 999, -1, 0};
    const int E = (k % 4 == 0) ? edgeE[rng() % 6] : (k % 4 == 1) ? -1 + int(rng() % 2) : int(rng() % 2002) - 1001;
    const LD x = extended(E, (k % 3 == 0) ? edgeM[rng() % 12] : rng());
    LD want;
    vekvm::extLn(&want, &x);
    // extLn's table step outside its series' range, 0.96875 up to 1.0625 + 2^-15 (the keys
    // 0x3ffef800 ... 0x3fff8800), and the fields tell which
    const bool table = x < 0.96875L || x >= 1.0625L + 0x1p-15L;
    const ci::real::LnFields f = ci::real::lnFields(x);
    EXPECT_EQ(f.table, table) << double(x);
    if (!table) continue;
    const LD got = ci::real::lnOfFields(x, f);
    if (!same(got, want)) {
      ++mismatches;
      ADD_FAILURE() << "ln(" << double(x) << " = 0x" << std::hex << vekvm::ext80SignExp(x) << ":"
                    << vekvm::ext80Significand(x) << ")";
    }
  }
  vekvm::x87_clear_exceptions();
  guard.restore();
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
