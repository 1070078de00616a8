// InvCbrt kernels and their special-case routines (see inv_cbrt.h and cbrt_scheme.h).
#include "power/inv_cbrt.h"

#include <bit>
#include <cstdint>

#include "frame/bits.h"
#include "frame/frame.h"
#include "frame/kernels.h"
#include "platform/barrier.h"

namespace vekvm {

#define F(b) std::bit_cast<float>(uint32_t{b})
#define D(b) std::bit_cast<double>(uint64_t{b})
#include "power/inv_cbrt_tables.inc"
#undef F
#undef D

namespace {

using cbrt_scheme::Exponent;
using cbrt_scheme::Recon;


// p(t) ~ ((1 + t)^(-1/3) - 1)/t, coefficients a1, a2, ... as bit images.
constexpr uint64_t kPoly32A21[] = {
    0xbeaaaaaa,  // -0.3333333134651184
    0x3e63acf8,  // 0.22233951091766357
    0xbe311f14,  // -0.17297011613845825
};
constexpr uint64_t kPoly32A24[] = {
    0xbeaaaaa9,  // -0.333333283662796
    0x3e638e35,  // 0.22222216427326202
    0xbe3128d2,  // -0.1730072796344757
    0x3e13a8e2,  // 0.1441989243030548
};
constexpr uint64_t kPoly32A11[] = {0xbeaabc10};  // -0.3334660530090332
constexpr uint64_t kPoly64[] = {
    0xbfd5555555555563,  // -0.3333333333333341
    0x3fcc71c71c71c762,  // 0.22222222222222415
    0xbfc61f9add39f21e,  // -0.17283950616901306
    0x3fc26fabb859141c,  // 0.144032921804098
    0xbfbff4c356f55a30,  // -0.12482853768356317
    0x3fbc67ca1f92050a,  // 0.11095870276223621
    0xbfb9b3079eb28ff6,  // -0.10038802742434413
    0x3fb78eb9cf4988cd,  // 0.09202157316898081
    0xbfb6053c464e0b59,  // -0.08601738659312498
    0x3fb492cbdc40dcd9,  // 0.08036493422774828
};
constexpr uint64_t kPoly64A26[] = {
    0xbfd55555562c7918,  // -0.33333333411600696
    0x3fcc71bf14da34a3,  // 0.22222126501256864
    0xbfc61f8e7db62d5e,  // -0.17283803118003055
    0x3fc2850e4d89fdf4,  // 0.14468554292760383
    0xbfc011d13cbc14c3,  // -0.12554374185143588
};

// ---- the routines -------------------------------------------------------------------------------
constexpr uint64_t kExpMask = 0x7ff0000000000000ull;
constexpr uint64_t kFracMask = 0x000fffffffffffffull;
constexpr uint64_t kSplit = 0x4240000000000000ull;      // 2^37: splits off 16 significant bits
constexpr uint64_t kGridAdder = 0x42e0000000000020ull;  // 2^47 + 1: ulp 1/32, counts 32 (m - 1)
constexpr uint64_t kTwo90 = 0x4590000000000000ull;      // 2^90
constexpr uint64_t kThirdHi = 0x3fd5556000000000ull;    // 0.33333587646484375 (16 bits)
constexpr uint64_t kThirdLo = 0xbec555555556eeb1ull;    // -2.5431315104610494e-06
// (1 - d)^(-1/3) = 1 + d/3 + c3 d^2 + ... + c9 d^8, the last two coefficients adjusted.
constexpr uint64_t kC3 = 0x3fcc71c71c71c7c6ull;  // 0.22222222222222693
constexpr uint64_t kC4 = 0x3fc61f9add3d926eull;  // 0.17283950617560911
constexpr uint64_t kC5 = 0x3fc26fabb82a92c1ull;  // 0.14403292171950535
constexpr uint64_t kC6 = 0x3fbff4c2cad96dc0ull;  // 0.1248285050618767
constexpr uint64_t kC7 = 0x3fbc67d1021abd48ull;  // 0.11095911313417617
constexpr uint64_t kC8 = 0x3fb9b8dcfa1cbb4bull;  // 0.10047703844314275
constexpr uint64_t kC9 = 0x3fb76e1b29541c7aull;  // 0.09152383574483905

inline void split16(double v, double& h, double& l) {
  const double c = v * dbits(kSplit);
  h = c - (c - v);
  l = v - h;
}

// 1/cbrt(x) of a double; the 32f routine runs it on the widened element.
double invCbrtScalar(double x, int& status) {
  status = StatusOk;
  const uint64_t b = bitsOf(x);
  if ((b & kExpMask) == kExpMask) {
    if (b & kFracMask) return x / x;  // NaN: quietened, payload kept
    return opaque(0.0) / x;          // +-Inf: +-0
  }
  const double sign = (b >> 63) ? -1.0 : 1.0;
  double a = dbits(b & ~(uint64_t(1) << 63));
  int corr = 0;
  if ((b & kExpMask) == 0) {
    // Zero or subnormal: lift into the normal range, 1/cbrt(a) = 2^30 / cbrt(a 2^90). Under
    // denormals-are-zero the product, and so the test below, sees a zero.
    a = a * dbits(kTwo90);
    corr = 30;
  }
  if (!(a > 0.0)) {
    status = StatusPole;
    return 1.0 / x;  // an infinity with the sign of the zero
  }
  const uint64_t ab = bitsOf(a);
  const int e = int(ab >> 52) - 1023;
  int q = e / 3, rem = e % 3;  // truncating division, then floored
  if (rem < 0) {
    rem += 3;
    q -= 1;
  }
  const double m = dbits((ab & kFracMask) | 0x3ff0000000000000ull);
  double y = m;
  for (int i = 0; i < rem; ++i) y = y + y;
  // The nearest multiple of 1/32 to m. Rounded to NEAREST whatever the caller's mode: rounded
  // down or up it would take the node below or above m, leaving |d| up to about 0.04 instead of
  // about 0.02, where the degree-8 series (fitted for the nearest node) is off by hundreds of ulp.
  const double g = add_r<kNearest>(m, dbits(kGridAdder));
  const int j = int(bitsOf(g) & 63);
  const double s = invCbrtSeedTable97[32 * rem + j];
  // d = 1 - s^3 y in double-double: s^3 (24 bits) times the 16-bit head of y is exact.
  double yh, yl;
  split16(y, yh, yl);
  const double s3 = s * (s * s);
  const double a1 = 1.0 - s3 * yh;
  const double d = a1 - yl * s3;
  double a1h, a1l;
  split16(a1, a1h, a1l);
  double P = dbits(kC9) * d + dbits(kC8);
  P = P * d + dbits(kC7);
  P = P * d + dbits(kC6);
  P = P * d + dbits(kC5);
  P = P * d + dbits(kC4);
  P = P * d + dbits(kC3);
  P = P * d * d;
  // y^(-1/3) = s (1 + d/3 + P): s a1h h3 is exact and joins s in a compensated sum.
  const double h3 = dbits(kThirdHi), l3 = dbits(kThirdLo);
  const double u = (s * a1h) * h3;
  const double S1 = s + u;
  const double err = (s - S1) + u;
  const double tail = s * (((P + d * l3) - h3 * (yl * s3)) + h3 * a1l);
  const double r = S1 + (err + tail);
  return r * (sign * pow2(-q) * pow2(corr));
}

// ---- vector paths -------------------------------------------------------------------------------
// What this family fixes of the cube-root scheme.
struct InvCbrtFamily : cbrt_scheme::Family<Exponent::kMinusOne, true, invCbrtTables_32f, invCbrtTables_64f, kPoly32A11,
                                           kPoly32A21, kPoly32A24, kPoly64A26, kPoly64> {
  static constexpr bool kNanRemSpecial = true;
  // Zeros (poles), infinities, NaNs and subnormals under denormals-are-zero.
  static int special(const float* in, float* out) { return invCbrtSpecial_32f(in, out); }
  static int special(const double* in, double* out) { return invCbrtSpecial_64f(in, out); }
};
template <class T, Recon C>
using K = cbrt_scheme::Kernel<InvCbrtFamily, T, C>;

}  // namespace

int invCbrtSpecial_64f(const double* in, double* out) {
  int status;
  *out = invCbrtScalar(*in, status);
  return status;
}

int invCbrtSpecial_32f(const float* in, float* out) {
  int status;
  *out = float(invCbrtScalar(double(*in), status));  // narrowed once, in the caller's mode
  return status;
}

VEKVM_KERNEL(invCbrtKernel_32f_A21, UNARY, 32f, runUnary<Lanewise<K<float, Recon::kA21>>>)
VEKVM_KERNEL(invCbrtKernel_32f_A24, UNARY, 32f, runUnary<Lanewise<K<float, Recon::kA24>>>)
VEKVM_KERNEL(invCbrtKernel_32f_A11, UNARY, 32f, runUnary<Lanewise<K<float, Recon::kA11>>>)
VEKVM_KERNEL(invCbrtKernel_64f_A50, UNARY, 64f, runUnary<Lanewise<K<double, Recon::kA21>>>)
VEKVM_KERNEL(invCbrtKernel_64f_A53, UNARY, 64f, runUnary<Lanewise<K<double, Recon::kA24>>>)
VEKVM_KERNEL(invCbrtKernel_64f_A26, UNARY, 64f, runUnary<Lanewise<K<double, Recon::kA26>>>)

}  // namespace vekvm
