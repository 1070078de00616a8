// The side-by-side square root of the complex routines (extSqrtNormalN) against the scalar
// extSqrt, bit for bit: lanes whose exponents all lie within +-2000 take the form on x itself
// with the seed's scale folded in, any other group the form on the scaled significand. Both
// are sampled, with the exponents at the border of the two, at the ends of the extended range,
// and the significands where the seed index rounds up to the last node (m*2^p near 4) or lies
// halfway between two nodes.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "complex/element_loop.h"
#include "complex/ext_real.h"
#include "complex/ext_real_impl.h"
#include "platform/fpenv.h"

namespace {

using LD = long double;

LD extended(int E, uint64_t m) { return vekvm::ext80(uint16_t(16383 + E), m | (uint64_t{1} << 63)); }

TEST(ExtSqrtLanes, EqualTheScalarRootInBothForms) {
  std::mt19937_64 rng(20261228);
  // The seed index read from x rounded to double (near groups) meets a halfway point between two
  // nodes or a power of two where x lies just beside one: 0x003fff...f and 0x00400...0400 round
  // onto the halfway point above node 0, 0xfff...fc00 up to 2^64.
  const uint64_t edgeM[] = {0,
                            ~uint64_t{0},
                            0x7f80000000000000u,
                            0x7fc0000000000000u,
                            0x0040000000000000u,
                            0x0080000000000000u,
                            0x00bfffffffffffffu,
                            0x003fffffffffffffu,
                            0x0040000000000400u,
                            0x0040000000000401u,
                            0x7ffffffffffffc00u,
                            0x00c0000000000000u};
  constexpr int kEdges = sizeof edgeM / sizeof edgeM[0];
  auto significand = [&]() { return (rng() % 4 == 0) ? edgeM[rng() % kEdges] : rng(); };
  auto exponent = [&](bool nearOnly) {
    static const int edgeE[] = {-2000, 2000, -1999, 1999, 0, 1, -1, -2001, 2001, -16382, 16383, -16381, 16382};
    if (rng() % 4 == 0) {
      int e = edgeE[rng() % 13];
      if (!nearOnly || (e >= -2000 && e <= 2000)) return e;
    }
    return nearOnly ? int(rng() % 4001) - 2000 : int(rng() % 32766) - 16382;
  };
  vekvm::x87ControlGuard guard;
  long mismatches = 0;
  for (int k = 0; k < 200000 && mismatches < 5; ++k) {
    const bool nearOnly = k % 2 == 0;
    LD in[4], got[4];
    for (LD& x : in) x = extended(exponent(nearOnly), significand());
    vekvm::cplx_impl::extSqrtNormalN<4>(got, in);
    for (int l = 0; l < 4; ++l) {
      LD want;
      vekvm::extSqrt(&want, &in[l]);
      if (vekvm::ext80Significand(got[l]) != vekvm::ext80Significand(want) ||
          vekvm::ext80SignExp(got[l]) != vekvm::ext80SignExp(want)) {
        ++mismatches;
        ADD_FAILURE() << "sqrt(" << double(in[l]) << " = 0x" << std::hex << vekvm::ext80SignExp(in[l]) << ":"
                      << vekvm::ext80Significand(in[l]) << ") lane " << l << (nearOnly ? " (near group)" : "");
      }
    }
  }
  vekvm::x87_clear_exceptions();
  guard.restore();
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
