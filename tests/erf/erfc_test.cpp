// Complementary error function: the node tables' known rows, the special-lane limit and the
// underflow point on both sides, the tops of the tables, zeros, infinities, NaN payloads, the
// status of a call, and accuracy against MPFR in all four rounding modes.
#include "erf/erfc.h"

#include "erf_testing.h"
#include "frame/built.h"

namespace {

using vt::f32;
using vt::f64;

// Runs three float and three double erfc kernels against stored bit patterns and MPFR references.
// One index c selects a kernel, its name and its error bound, so the names, the functions and the
// kBound arrays must keep the same order. The edge cases fix result bits and status together, the
// status test mixes ordinary and special elements in one array, and the accuracy tests build one
// reference set per precision and measure all three kernels against it.
const vt::ClassKernels<eft::Kernel<float>> k32{VEKVM_BUILT_Erfc_32f,
    {"veksErfc_32f_A21", "veksErfc_32f_A24", "veksErfc_32f_A11"},
    {vekvm::erfcKernel_32f_A21, vekvm::erfcKernel_32f_A24, vekvm::erfcKernel_32f_A11}};
const vt::ClassKernels<eft::Kernel<double>> k64{VEKVM_BUILT_Erfc_64f,
    {"veksErfc_64f_A50", "veksErfc_64f_A53", "veksErfc_64f_A26"},
    {vekvm::erfcKernel_64f_A50, vekvm::erfcKernel_64f_A53, vekvm::erfcKernel_64f_A26}};
const char* const* kNames32 = k32.names;
const char* const* kNames64 = k64.names;
// Indexed by c like the kernels. 8192 is 2^13 and 134217728 below is 2^27, so the third class of
// each precision is held to a far looser bound than the other two.
const double kBound32[3] = {8, 1, 8192};
const double kBound64[3] = {8, 1, 134217728};


TEST(ErfcTables, KnownRows) {
  // The tables are flat, two words to a node, so node k sits at 2k and 2k + 1: k = 643 reads words
  // 1286 and 1287. A zero row is listed for each table to pin where its data ends.
  struct R32 { const uint32_t* t; int k; uint32_t w0, w1; };
  const R32 r32[] = {
      {vekvm::erfcNodeTable_32f_A21, 1, 0x577b7ca2, 0x579065b4},
      {vekvm::erfcNodeTable_32f_A21, 643, 0x0c946596, 0x0ebb479f},
      {vekvm::erfcNodeTable_32f_A21, 644, 0, 0},
      {vekvm::erfcNodeTable_32f_A24, 1, 0x5f7b7ca2, 0x1c9065b4},
      {vekvm::erfcNodeTable_32f_A24, 642, 0x14cb653a, 0x0680259a},
      {vekvm::erfcNodeTable_32f_A24, 643, 0, 0},
      {vekvm::erfcNodeTable_32f_A11, 2, 0x576df82b, 0x578fde94},
      {vekvm::erfcNodeTable_32f_A11, 322, 0, 0},
  };
  for (auto& r : r32) {
    EXPECT_EQ(r.t[2 * r.k], r.w0) << r.k;
    EXPECT_EQ(r.t[2 * r.k + 1], r.w1) << r.k;
  }
  struct R64 { const uint64_t* t; int k; uint64_t w0, w1; };
  const R64 r64[] = {
      {vekvm::erfcNodeTable_64f_A50, 128, 0x47c4226162fbddd5, 0x47da911f096fbc26},
      {vekvm::erfcNodeTable_64f_A50, 3486, 0x04b44ae6c097e3b8, 0x051148391a9b5b70},
      {vekvm::erfcNodeTable_64f_A50, 3487, 0, 0},
      {vekvm::erfcNodeTable_64f_A26, 1742, 0x04c7c5a693980a40, 0x05243bdb9112e65b},
      {vekvm::erfcNodeTable_64f_A26, 1743, 0, 0},
      {vekvm::erfcNodeTable_64f_A53, 1, 0x47efb7c9030853b2, 0x71120d8f1975c85d},
      {vekvm::erfcNodeTable_64f_A53, 3486, 0x04b44ae6c097e3b7, 0x036148391a9b5b70},
      {vekvm::erfcNodeTable_64f_A53, 3487, 0, 0},
  };
  for (auto& r : r64) {
    EXPECT_EQ(r.t[2 * r.k], r.w0) << r.k;
    EXPECT_EQ(r.t[2 * r.k + 1], r.w1) << r.k;
  }
}

TEST(Erfc32f, EdgeCases) {
  // Each case is input bits, expected result bits and expected status. Status 17 depends on the
  // argument passing the limit, not on the result being zero: +Inf gives an exact 0 with status 0,
  // while 0x4120ddfc gives 0 with 17. These rows must hold bit for bit in every class, including
  // the limit itself, where A24 and A11 already return 0 one float lower.
  const std::vector<eft::Case<uint32_t>> common = {
      {0x00000000u, 0x3f800000u, 0},  {0x80000000u, 0x3f800000u, 0},
      {0x00000001u, 0x3f800000u, 0},  {0x80000001u, 0x3f800000u, 0},
      {0x2f800000u, 0x3f800000u, 0},  {0xc0800000u, 0x40000000u, 0},  // 2^-32; -4
      {0xc1220000u, 0x40000000u, 0},  {0xff800000u, 0x40000000u, 0},  // -10.125; -Inf
      {0xff7fffffu, 0x40000000u, 0},
      {0x7f800000u, 0x00000000u, 0},                                    // +Inf: no event
      {0x7fa00001u, 0x7fe00001u, 0},  {0xffc12345u, 0xffc12345u, 0},  // NaNs, quieted
      {0x4120ddfbu, 0x00000001u, 0},                                    // the limit: 2^-149
      {0x4120ddfcu, 0x00000000u, 17}, {0x41a00000u, 0x00000000u, 17},  // 20
      {0x7f7fffffu, 0x00000000u, 17},
  };
  // The tops of the tables, below the limit.
  const std::vector<eft::Case<uint32_t>> top[3] = {
      {{0x41200000u, 0x00000001u, 0}, {0x4120ddfau, 0x00000001u, 0}},  // A21: 10 .. limit
      {{0x41209fffu, 0x00000001u, 0}, {0x4120a000u, 0x00000001u, 0},   // A24: 642.5/64 ties down
       {0x4120a001u, 0x00000000u, 0}, {0x4120ddfau, 0x00000000u, 0}},  //      above it node 643
      {{0x4120bfffu, 0x00000001u, 0}, {0x4120c000u, 0x00000000u, 0},   // A11: node 322 from 10.046875
       {0x4120ddfau, 0x00000000u, 0}},
  };
  // The per-class list is picked by the same c, because the classes reach zero at different
  // arguments: at 0x4120ddfa A21 still returns 2^-149 while A24 and A11 return 0, all with status
  // 0.
  for (int c = 0; c < 3; ++c) {
    eft::runCases<float>(k32(c), kNames32[c], common);
    eft::runCases<float>(k32(c), kNames32[c], top[c]);
  }
}

TEST(Erfc64f, EdgeCases) {
  // One list serves all three classes, so each row demands identical bits from the coarse and the
  // fine kernels. The two arguments ending in 8bfc and 8bfd are neighbouring doubles and pin the
  // underflow point exactly.
  const std::vector<eft::Case<uint64_t>> cases = {
      {0x0000000000000000, 0x3ff0000000000000, 0}, {0x8000000000000000, 0x3ff0000000000000, 0},
      {0x37e0000000000000, 0x3ff0000000000000, 0},  // 1.4693679385278594e-39
      {0x0000000000000001, 0x3ff0000000000000, 0}, {0x800fffffffffffff, 0x3ff0000000000000, 0},
      {0x403b39dc41e48bfc, 0x0000000000000001, 0},  // the double below the limit: 2^-1074
      {0x403b39dc41e48bfd, 0x0000000000000000, 17}, {0x4040000000000000, 0x0000000000000000, 17},
      {0x7fefffffffffffff, 0x0000000000000000, 17},
      {0x7ff0000000000000, 0x0000000000000000, 0},  {0xfff0000000000000, 0x4000000000000000, 0},
      {0xc03b400000000000, 0x4000000000000000, 0},  // -27.25
      {0xc018000000000000, 0x4000000000000000, 0},  // -6
      {0x7ff4000000000001, 0x7ffc000000000001, 0},  {0xfff8000000000abc, 0xfff8000000000abc, 0},
  };
  for (int c = 0; c < 3; ++c) eft::runCases<double>(k64(c), kNames64[c], cases);
}

// Every element is stored; the call reports the underflow of any element, wherever it lies,
// and an array whose only large element is +Inf reports nothing.
TEST(Erfc, CallStatus) {
  for (int c = 0; c < 3; ++c) {
    // Lengths on both sides of 32, a single element and a longer run place the special element in
    // different parts of the array. For len = 1 the three positions are all index 0.
    for (int len : {1, 31, 32, 33, 70}) {
      for (int pos : {0, len / 2, len - 1}) {
        std::vector<float> x(len, 0.5f), y(len);
        x[pos] = 11.0f;
        EXPECT_EQ(k32(c)(x.data(), y.data(), len), 17) << kNames32[c] << " " << len << " " << pos;
        EXPECT_EQ(vt::bitsOf(y[pos]), 0u);
        // Looks at one element other than pos: index 0, or index 1 when pos is 0, which is why a
        // second element is needed. It shows that a special element does not disturb the ordinary
        // results.
        if (len > 1) { EXPECT_NEAR(y[pos ? 0 : 1], 0.4795001f, 1e-3f); }
        // The same array is reused, so a status of 0 here also shows that the 17 of the previous
        // call is not carried over.
        x[pos] = INFINITY;
        EXPECT_EQ(k32(c)(x.data(), y.data(), len), 0) << kNames32[c];
        std::vector<double> xd(len, 0.5), yd(len);
        xd[pos] = 30.0;
        EXPECT_EQ(k64(c)(xd.data(), yd.data(), len), 17) << kNames64[c] << " " << len << " " << pos;
        EXPECT_EQ(vt::bitsOf(yd[pos]), 0u);
        // All three classes meet 1e-15 at this argument, so a change of the 0.5 filler means
        // choosing the tolerance again.
        if (len > 1) { EXPECT_NEAR(yd[pos ? 0 : 1], 0.4795001221869535, 1e-15); }
        xd[pos] = INFINITY;
        EXPECT_EQ(k64(c)(xd.data(), yd.data(), len), 0) << kNames64[c];
      }
    }
  }
}

TEST(Erfc32f, Accuracy) {
  std::vector<float> xs;
  // The range runs past the limit near 10.054, so it covers arguments whose result is zero as well
  // as the last nonzero ones.
  eft::addLinear(xs, -4, 10.07, eft::samples(15000));
  eft::addLinear(xs, 9, 10.06, eft::samples(3000));  // subnormal results
  eft::addAnyFinite(xs, eft::samples(5000));
  // The points sit where the choice of node or path changes: 10.0390625 is 642.5/64, 10.046875 is
  // both 643/64 and 321.5/32, and 0.5/64 lies halfway between the first two nodes.
  for (float p : {f32(0x4120ddfbu), 0.0f, 0x1p-126f, 10.0390625f, 10.046875f, 10.0625f,
                  -3.83f, 0.5f / 64, 1.5f / 64, 0.5f / 32, 9.3f})
    eft::addAround(xs, p, 150);
  const eft::RefSet<float> set(xs, eft::refErfc);
  // The second limit grows with the class bound: 18, 4 and 16386 for bounds of 8, 1 and 8192.
  for (int c = 0; c < 3; ++c)
    eft::checkAccuracy<float>({kNames32[c], k32(c), kBound32[c]}, set, 2 * kBound32[c] + 2);
}

TEST(Erfc64f, Accuracy) {
  std::vector<double> xs;
  eft::addLinear(xs, -6, 27.3, eft::samples(15000));
  eft::addLinear(xs, 26, 27.3, eft::samples(3000));  // subnormal results
  eft::addAnyFinite(xs, eft::samples(5000));
  // 27.234375 is 3486/128, the last nonzero row checked above for A50 and A53, and 27.23828125 is
  // 3486.5/128, halfway to the zero row. Both lie above the underflow limit near 27.226.
  for (double p : {f64(0x403b39dc41e48bfd), 0.0, 0x1p-128, 0x1p-1022, 26.54, 27.234375,
                   27.23828125, -27.24, 0.5 / 128, 1.5 / 128, 0.5 / 64, 5.9})
    eft::addAround(xs, p, 150);
  // The references are computed once and shared by the three classes, which therefore see the same
  // inputs.
  const eft::RefSet<double> set(xs, eft::refErfc);
  for (int c = 0; c < 3; ++c)
    eft::checkAccuracy<double>({kNames64[c], k64(c), kBound64[c]}, set, 2 * kBound64[c] + 2);
}

}  // namespace
