// Error function: the node tables' known rows, saturation on both sides of each class's
// threshold, zeros, infinities, NaN payloads, odd symmetry, and accuracy against MPFR in all
// four rounding modes.
#include "erf/erf.h"

#include "erf_testing.h"
#include "frame/built.h"

namespace {

using vt::f32;
using vt::f64;

// Class order for everything indexed by c in this file, including the thresholds in kSat32 and the
// class-dependent expectations in the edge cases.
const vt::ClassKernels<eft::Kernel<float>> k32{VEKVM_BUILT_Erf_32f,
    {"veksErf_32f_A21", "veksErf_32f_A24", "veksErf_32f_A11"},
    {vekvm::erfKernel_32f_A21, vekvm::erfKernel_32f_A24, vekvm::erfKernel_32f_A11}};
const vt::ClassKernels<eft::Kernel<double>> k64{VEKVM_BUILT_Erf_64f,
    {"veksErf_64f_A50", "veksErf_64f_A53", "veksErf_64f_A26"},
    {vekvm::erfKernel_64f_A50, vekvm::erfKernel_64f_A53, vekvm::erfKernel_64f_A26}};
const char* const* kNames32 = k32.names;
const char* const* kNames64 = k64.names;
const double kBound32[3] = {8, 1, 8192};
const double kBound64[3] = {8, 1, 134217728};
// Thresholds on x^2 (rounded to single) from which each 32f class gives +-1.
const uint32_t kSat32[3] = {0x41558c5au, 0x416b027fu, 0x40d74e66u};

// Each expected row is the index k followed by the words at 2k and 2k+1. Row 767 of the plain
// table starts with the bits of 1.0, which is also the result the double kernels must give at
// 767/128. In the packed table rows 0 and 3 are identical and row 4 differs.
TEST(ErfTables, KnownRows) {
  const uint64_t plain[4][3] = {{0, 0x0000000000000000, 0x3ff20dd750429b6d},
                                {1, 0x3f820dbf3deb1340, 0x3ff20d8f1975c85d},
                                {128, 0x3feaf767a741088b, 0x3fda911f096fbc26},
                                {767, 0x3ff0000000000000, 0x3cb4b645ba991fdb}};
  for (auto& r : plain) {
    EXPECT_EQ(vekvm::erfNodeTable[2 * r[0]], r[1]) << r[0];
    EXPECT_EQ(vekvm::erfNodeTable[2 * r[0] + 1], r[2]) << r[0];
  }
  const uint64_t packed[5][3] = {{0, 0, 0x41f0000000000000},
                                 {3, 0, 0x41f0000000000000},
                                 {4, 0xdca20c5645dd2537, 0x41eff800ffeaac00},
                                 {128, 0x75eaf767a741088a, 0x41d78b56362cef38},
                                 {767, 0x64efffffffffffff, 0x3eb25b043c7c0da9}};
  for (auto& r : packed) {
    EXPECT_EQ(vekvm::erfPackedNodeTable[2 * r[0]], r[1]) << r[0];
    EXPECT_EQ(vekvm::erfPackedNodeTable[2 * r[0] + 1], r[2]) << r[0];
  }
}

// The least single whose square (rounded to single) reaches T.
float firstSaturating(uint32_t T) {
  // The rounded root is only a starting guess. The first loop walks down until the square falls
  // below T, and the second walks up to the first value that reaches it. Both are needed, as the
  // guess may land on either side and several neighbouring floats may qualify. T must be the bits
  // of a positive finite number.
  float x = std::sqrt(f32(T));
  while (x * x >= f32(T)) x = std::nextafter(x, 0.0f);
  while (!(x * x >= f32(T))) x = std::nextafter(x, INFINITY);
  return x;
}

// No input here raises a status, not even -2^65, whose square overflows to infinity and still
// counts as above the threshold.
TEST(Erf32f, EdgeCases) {
  for (int c = 0; c < 3; ++c) {
    auto* k = k32(c);
    const float s = firstSaturating(kSat32[c]);
    // Pins the A24 switch point, about 3.8325, so that an error in the search above cannot go
    // unnoticed.
    if (c == 1) { EXPECT_EQ(vt::bitsOf(s), 0x407547cbu); }
    const float below = std::nextafter(s, 0.0f);
    std::vector<eft::Case<uint32_t>> cases = {
        {0x00000000u, 0x00000000u, 0}, {0x80000000u, 0x80000000u, 0},
        {vt::bitsOf(s), 0x3f800000u, 0}, {vt::bitsOf(-s), 0xbf800000u, 0},
        {0x7f800000u, 0x3f800000u, 0},  {0xff800000u, 0xbf800000u, 0},
        {0x7f7fffffu, 0x3f800000u, 0},  {0xe0000000u, 0xbf800000u, 0},  // x^2 overflows
        {0x7fa00001u, 0x7fe00001u, 0},  {0xffc12345u, 0xffc12345u, 0},  // NaNs: quieted
    };
    eft::runCases<float>(k, kNames32[c], cases);
    float y;
    eft::callAt<float>(k, below, y);
    // One step below the threshold the kernel must still compute a value under 1. The lower limit
    // is loose for A11, which saturates near 2.594, where erf is only about 0.99976.
    EXPECT_LT(y, 1.0f) << kNames32[c];
    EXPECT_GT(y, 0.999f) << kNames32[c];
    // Tiny x: x times the factor at zero, c0^2 rounded to single (A21, A11) or c0 in one rounding.
    const float x = 0x1p-100f;
    // The square of 2^-100 underflows to 0 in single precision, so only the factor at zero
    // matters. Scaling by a power of two is exact here, which leaves the rounding of the factor as
    // the thing tested: A21 and A11 round the squared constant, A24 rounds the double product
    // once.
    eft::callAt<float>(k, x, y);
    const double c0 = c == 0 ? f64(0x3ff0fefbd933b903) : c == 1 ? f64(0x3ff20dd74f5bc259) : 0;
    const float want = c == 0 ? float(float(c0 * c0)) * x
                     : c == 1 ? float(double(x) * c0)
                              : (f32(0x3f87f527u) * f32(0x3f87f527u)) * x;
    EXPECT_EQ(vt::bitsOf(y), vt::bitsOf(want)) << kNames32[c];
  }
}

// Inputs from 767/128 = 5.9921875 upward must give exactly 1, and their negatives exactly -1.
TEST(Erf64f, EdgeCases) {
  for (int c = 0; c < 3; ++c) {
    auto* k = k64(c);
    std::vector<eft::Case<uint64_t>> cases = {
        {0x0000000000000000, 0x0000000000000000, 0}, {0x8000000000000000, 0x8000000000000000, 0},
        {0x4017f80000000000, 0x3ff0000000000000, 0},  // 767/128
        {0xc017f80000000000, 0xbff0000000000000, 0},
        {0x4020000000000000, 0x3ff0000000000000, 0},  // 8
        {0x7fefffffffffffff, 0x3ff0000000000000, 0},
        {0x7ff0000000000000, 0x3ff0000000000000, 0}, {0xfff0000000000000, 0xbff0000000000000, 0},
        {0x7ff4000000000001, 0x7ffc000000000001, 0},
    };
    eft::runCases<double>(k, kNames64[c], cases);
    double y;
    eft::callAt<double>(k, vt::f64(0xfff8000000000abc), y);  // a quiet NaN, payload kept
    // The sign bit is masked off, so only the quiet bit and the payload are required to survive.
    EXPECT_EQ(vt::bitsOf(y) & 0x7fffffffffffffff, 0x7ff8000000000abcu) << kNames64[c];
    eft::callAt<double>(k, 1e-300, y);
    // For tiny x, erf(x) is x times 2/sqrt(pi). Every class is held to 4e-16 here, about two ulp
    // of 1, much closer than the general A50 and A26 bounds.
    EXPECT_NEAR(y / 1.1283791670955126e-300, 1.0, 4e-16) << kNames64[c];
    // The exact result is about 18 times 2^-1074. The range check accepts any nonzero subnormal,
    // so it catches a flush to zero without fixing the last bits.
    eft::callAt<double>(k, 0x1p-1070, y);  // subnormal in, subnormal out
    EXPECT_TRUE(y > 0 && y < 0x1p-1022) << kNames64[c] << " " << y;
  }
}

// erf(-x) is -erf(x) bit for bit in round-to-nearest.
TEST(Erf, OddSymmetry) {
  // Symmetry is required only in round-to-nearest: upward or downward rounding moves y and -y in
  // different directions in magnitude. Both calls keep the element order, so index i pairs each
  // input with its negative, and flipping the sign bit of one result must give the other.
  std::vector<float> xs;
  eft::addLinear(xs, -6, 6, 4000);
  std::vector<double> xd;
  eft::addLinear(xd, -7, 7, 4000);
  for (int c = 0; c < 3; ++c) {
    std::vector<float> neg(xs), a(xs.size()), b(xs.size());
    for (auto& v : neg) v = -v;
    k32(c)(xs.data(), a.data(), int(xs.size()));
    k32(c)(neg.data(), b.data(), int(xs.size()));
    for (size_t i = 0; i < xs.size(); ++i)
      ASSERT_EQ(vt::bitsOf(a[i]) ^ 0x80000000u, vt::bitsOf(b[i])) << kNames32[c] << " " << xs[i];
    std::vector<double> negd(xd), ad(xd.size()), bd(xd.size());
    for (auto& v : negd) v = -v;
    k64(c)(xd.data(), ad.data(), int(xd.size()));
    k64(c)(negd.data(), bd.data(), int(xd.size()));
    for (size_t i = 0; i < xd.size(); ++i)
      ASSERT_EQ(vt::bitsOf(ad[i]) ^ 0x8000000000000000ull, vt::bitsOf(bd[i]))
          << kNames64[c] << " " << xd[i];
  }
}

// The linear range runs past all three saturation points, the farthest being near 3.83.
TEST(Erf32f, Accuracy) {
  std::vector<float> xs;
  eft::addLinear(xs, -4.5, 4.5, eft::samples(30000));
  eft::addAnyFinite(xs, eft::samples(10000));
  // Every class's threshold goes into the one shared set, on both sides of zero, so each class is
  // also measured around the switch points of the others.
  for (int c = 0; c < 3; ++c) {
    const float s = firstSaturating(kSat32[c]);
    eft::addAround(xs, s, 300);
    eft::addAround(xs, -s, 300);
  }
  // These neighbours cross from normal into subnormal inputs.
  eft::addAround(xs, 0x1p-126f, 50);
  const eft::RefSet<float> set(xs, eft::refErf);
  for (int c = 0; c < 3; ++c)
    eft::checkAccuracy<float>({kNames32[c], k32(c), kBound32[c]}, set, 2 * kBound32[c] + 2);
}

TEST(Erf64f, Accuracy) {
  std::vector<double> xs;
  eft::addLinear(xs, -6.2, 6.2, eft::samples(30000));
  // A denser band around zero, where the result is small and an absolute error costs many ulp.
  eft::addLinear(xs, -0.05, 0.05, eft::samples(5000));
  eft::addAnyFinite(xs, eft::samples(10000));
  // 767/128 is where the result becomes 1. The half values, such as 3.5/128, are ties between
  // multiples of 1/128, so the 300 steps on each side use both neighbouring nodes; 4/128
  // corresponds to the packed row 4 checked above.
  for (double p : {767.0 / 128, 3.5 / 128, 0.5 / 128, 1.5 / 128, 4.0 / 128, 100.5 / 128})
    for (double sg : {1.0, -1.0}) eft::addAround(xs, sg * p, 300);
  const eft::RefSet<double> set(xs, eft::refErf);
  for (int c = 0; c < 3; ++c)
    eft::checkAccuracy<double>({kNames64[c], k64(c), kBound64[c]}, set, 2 * kBound64[c] + 2);
}

}  // namespace
