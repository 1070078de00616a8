// The shortened forms of the sine-cosine helpers against the forms they stand for, bit for bit:
// the three-piece reduction of the complex functions' common case (minusMultipleThree) against
// minusMultiple<3>, and the sine and cosine taken together (sinCosReduced) against sinReduced and
// cosReduced. The angles are sampled where the shortened reduction hands over to the general one
// (|y| next to a multiple of pi/4, where a - k*piece[0] falls below 2^-31, and doubles that are
// such a multiple's first piece exactly), and over the whole range of the common case.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

#include "complex/element_loop.h"
#include "complex/ext_trig_impl.h"
#include "platform/fpenv.h"

namespace {

using LD = long double;
namespace trig = vekvm::cplx_impl::trig;

bool sameBits(LD a, LD b) { return std::memcmp(&a, &b, 10) == 0; }

// |y| for the common case, 2^-5 <= |y| < 2^16.
double commonAngle(std::mt19937_64& r) {
  switch (r() % 4) {
    case 0: {  // next to k*pi/4
      const double k = double(r() % 83444);
      uint64_t b = std::bit_cast<uint64_t>(k * 0.78539816339744830962) + (r() % 9) - 4;
      double y = std::bit_cast<double>(b);
      return (y >= 0x1p-5 && y < 0x1p16) ? y : 1.0;
    }
    case 1: {  // k times the first piece, exact in double for small k (a - k*piece[0] = 0)
      const double k = double(2 * (1 + r() % 256));
      return k * trig::kPi4Three[0];
    }
    case 2: return std::ldexp(1.0 + double(r() >> 12) * 0x1p-52, -5 + int(r() % 21));
    default: return 0x1p-5 + double(r() >> 11) * 0x1p-53 * (0x1p16 - 0x1p-5);
  }
}

TEST(ExtTrigForms, ThreePieceReductionEqualsTheGeneralForm) {
  std::mt19937_64 rng(20261228);
  vekvm::x87ControlGuard guard;
  long mismatches = 0;
  for (int i = 0; i < 400000 && mismatches < 5; ++i) {
    const LD a = commonAngle(rng);
    const int n = int(a * LD(trig::kFourOverPi)) + 1;
    const LD k = LD(n & ~1);
    const trig::Pair got = trig::minusMultipleThree(a, k);
    const trig::Pair want = trig::minusMultiple<3>(a, k, trig::kPi4Three);
    if (!sameBits(got.hi, want.hi) || !sameBits(got.lo, want.lo)) {
      ++mismatches;
      ADD_FAILURE() << "|y| = " << std::hexfloat << double(a) << ": (" << got.hi << ", " << got.lo << ") against ("
                    << want.hi << ", " << want.lo << ")";
    }
  }
  guard.restore();
  vekvm::x87_clear_exceptions();
}

TEST(ExtTrigForms, SineAndCosineTogetherEqualTheSeparateForms) {
  std::mt19937_64 rng(20261229);
  vekvm::x87ControlGuard guard;
  long mismatches = 0;
  for (int i = 0; i < 200000 && mismatches < 5; ++i) {
    // Reduced arguments of either sign up to a little beyond pi/4, down to 2^-100, with a tail
    // below half an ulp of r (or zero).
    const int e = (i % 4 == 0) ? -100 + int(rng() % 96) : -6 + int(rng() % 6);
    LD r = std::ldexp(LD(1) + LD(rng() >> 1) * 0x1p-63L, e);
    if (r > LD(0.79)) r = LD(0.79);
    if (rng() & 1) r = -r;
    LD rl = (i % 8 == 0) ? LD(0) : std::ldexp(LD(int64_t(rng()) >> 1) * 0x1p-63L, e - 65);
    LD s, c;
    trig::sinCosReduced(r, rl, &s, &c);
    const LD ws = trig::sinReduced(r, rl), wc = trig::cosReduced(r, rl);
    if (!sameBits(s, ws) || !sameBits(c, wc)) {
      ++mismatches;
      ADD_FAILURE() << "r = " << std::hexfloat << r << ", rl = " << rl << ": sin " << s << " against " << ws << ", cos "
                    << c << " against " << wc;
    }
  }
  guard.restore();
  vekvm::x87_clear_exceptions();
}

}  // namespace
