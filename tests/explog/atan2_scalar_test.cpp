// Scalar atan2: the node table's known entries, the special values and shortcuts of both
// precisions and both forms, the denormal settings, and accuracy against MPFR over all
// quadrants and every exponent gap in all four rounding modes. VEKVM_EXPLOG_SCALE multiplies
// the sample counts.
#include "explog/atan2_scalar.h"

#include <cfloat>

#include "explog_testing.h"

namespace {

using vt::bitsOf;
using vt::f32;
using vt::f64;

constexpr uint32_t kDaz = 0x0040, kFtz = 0x8000, kFlagUnderflow = 0x10, kFlagMask = 0x3f;

TEST(Atan2Table, KnownEntries) {
  const uint64_t known[][3] = {{0, 0x3fc3d6eee8000000, 0x3df8cc4d8b0d1d86},
                               {6, 0x3fecac7c58000000, 0xbe0ee4186f251ec5},
                               {7, 0x3ff0d38f30000000, 0xbe4d22fb0b7a1b84},
                               {113, 0x3ff921fb58000000, 0xbe4dde9740145fcc}};
  for (const auto& k : known) {
    EXPECT_EQ(bitsOf(vekvm::atanBinadeTable[2 * k[0]]), k[1]) << k[0];
    EXPECT_EQ(bitsOf(vekvm::atanBinadeTable[2 * k[0] + 1]), k[2]) << k[0];
  }
}

// The three double entry points and the two float ones, under an MXCSR value.
struct R64 {
  double special, value;
  uint32_t flags;
};
R64 call64(double y, double x, uint32_t mxcsr = vt::kMxcsrDefault) {
  vt::FpStateScope scope;
  R64 r;
  vt::setMxcsr(mxcsr);
  EXPECT_EQ(vekvm::atan2Special_64f(&y, &x, &r.special), 0);
  r.flags = vt::getMxcsr() & kFlagMask;
  vt::setMxcsr(mxcsr);
  r.value = vekvm::atan2Value_64f(y, x);
  return r;
}
struct R32 {
  float special, value;
  uint32_t flags;
};
R32 call32(float y, float x, uint32_t mxcsr = vt::kMxcsrDefault) {
  vt::FpStateScope scope;
  R32 r;
  vt::setMxcsr(mxcsr);
  EXPECT_EQ(vekvm::atan2Special_32f(&y, &x, &r.special), 0);
  r.flags = vt::getMxcsr() & kFlagMask;
  vt::setMxcsr(mxcsr);
  r.value = vekvm::atan2Value_32f(y, x);
  return r;
}

constexpr uint64_t kPi = 0x400921fb54442d18, kPi2 = 0x3ff921fb54442d18,
                   kPi4 = 0x3fe921fb54442d18, k3Pi4 = 0x4002d97c7f3321d2, kNeg = 1ull << 63;
constexpr uint32_t kPiF = 0x40490fdb, kPi2F = 0x3fc90fdb, kPi4F = 0x3f490fdb, k3Pi4F = 0x4016cbe4,
                   kNegF = 1u << 31;

TEST(Atan2Value, SpecialValues64) {
  const double inf = INFINITY;
  struct Case {
    double y, x;
    uint64_t want;
    uint32_t mxcsr = vt::kMxcsrDefault;
  };
  const Case cases[] = {
      {+0.0, +0.0, 0}, {-0.0, +0.0, kNeg}, {+0.0, -0.0, kPi}, {-0.0, -0.0, kPi | kNeg},
      {-0.0, -5.0, kPi | kNeg}, {0.0, -1.0, kPi}, {-0.0, inf, kNeg}, {0.0, -inf, kPi},
      {inf, -inf, k3Pi4}, {-inf, -inf, k3Pi4 | kNeg}, {inf, inf, kPi4}, {-inf, inf, kPi4 | kNeg},
      {-inf, 7.0, kPi2 | kNeg}, {inf, -0.0, kPi2}, {3.0, -inf, kPi}, {-3.0, inf, kNeg},
      {5.0, 0.0, kPi2}, {5.0, -0.0, kPi2}, {-1.0, 0.0, kPi2 | kNeg},
      // Exponent gaps: 54..73 keeps x / |y|, 74 and above is pi/2, -54 and below the quotient.
      {1.0, 0x1p-60, kPi2}, {1.0, 0x1p-80, kPi2}, {1.0, -0x1p-60, kPi2},
      {0x1p-60, 1.0, bitsOf(0x1p-60)}, {0x1p-60, -1.0, kPi}, {-0x1p-60, -1.0, kPi | kNeg},
      {0x1p-1074, 0x1p1000, 0}, {0x1p-1074, 1.0, 1}, {0x1p-1074, -1.0, kPi},
      {0x1p1000, 0x1p-1000, kPi2}, {0x1p1000, 0x1p1000, kPi4}, {DBL_MAX, DBL_MAX, kPi4},
      {0x1p-1074, 0x1p-1074, kPi4}, {-3.5, -3.5, k3Pi4 | kNeg}, {7.0, 7.0, kPi4},
      // Denormals-are-zero: a subnormal operand is a zero of its sign.
      {0x1p-1074, -1.0, kPi, vt::kMxcsrDefault | kDaz}, {0x1p-1074, 1.0, 0, vt::kMxcsrDefault | kDaz},
      {-0x1p-1074, 0x1p-1074, kNeg, vt::kMxcsrDefault | kDaz},
      {1.0, 0x1p-1074, kPi2, vt::kMxcsrDefault | kDaz},
      // Flush-to-zero alone: the multiplication by 1.0 flushes the subnormal.
      {0x1p-1074, 1.0, 0, vt::kMxcsrDefault | kFtz}, {0x1p-1074, -1.0, kPi, vt::kMxcsrDefault | kFtz},
      {1.0, 0x1p-1074, kPi2, vt::kMxcsrDefault | kFtz},
  };
  for (const auto& c : cases) {
    const R64 r = call64(c.y, c.x, c.mxcsr);
    SCOPED_TRACE("atan2(" + vt::hexOf(c.y) + ", " + vt::hexOf(c.x) + ") mxcsr " + vt::hexOf(float(c.mxcsr)));
    EXPECT_EQ(bitsOf(r.special), c.want) << vt::hexOf(r.special);
    EXPECT_EQ(bitsOf(r.value), c.want) << vt::hexOf(r.value);
  }
  // A quotient below the normal range raises underflow.
  EXPECT_NE(call64(0x1p-1074, 0x1p1000).flags & kFlagUnderflow, 0u);
  EXPECT_EQ(call64(0x1p-60, 1.0).flags & kFlagUnderflow, 0u);
  // A subnormal y is scaled into the normal range: the same results as the scaled operands.
  for (auto [y, x, ys, xs] : {std::array{0x1p-1070, 0x1p-1060, 0x1p-48, 0x1p-38},
                              std::array{0x1p-1060, 0x1p-1070, 0x1p-38, 0x1p-48},
                              std::array{0x1.8p-1060, -0x1.4p-1071, 0x1.8p-50, -0x1.4p-61}}) {
    const R64 a = call64(y, x), b = call64(ys, xs);
    EXPECT_EQ(bitsOf(a.special), bitsOf(b.special)) << y << " " << x;
    EXPECT_EQ(bitsOf(a.value), bitsOf(b.value)) << y << " " << x;
  }
}

TEST(Atan2Value, NaNs) {
  const uint64_t qy = 0x7ff8000000000123, sy = 0x7ff0000000000456, qx = 0xfff8000000000789;
  struct Case {
    uint64_t y, x, want;
  };
  const Case cases[] = {{qy, 0, qy}, {0, qy, qy}, {sy, 0, sy | 1ull << 51},
                        {0x7ff0000000000000, qx, qx}, {qy, qx, qy}, {0x3ff0000000000000, sy, sy | 1ull << 51}};
  for (const auto& c : cases) {
    const R64 r = call64(f64(c.y), f64(c.x));
    EXPECT_EQ(bitsOf(r.special), c.want) << vt::hexOf(r.special);
    EXPECT_EQ(bitsOf(r.value), c.want) << vt::hexOf(r.value);
  }
  const uint32_t fy = 0x7fc00123, fsy = 0x7f800456, fx = 0xffc00789;
  const uint32_t cases32[][3] = {{fy, 0, fy}, {0, fy, fy}, {fsy, 0, fsy | 1u << 22},
                                 {0x7f800000, fx, fx}, {fy, fx, fy}};
  for (const auto& c : cases32) {
    const R32 r = call32(f32(c[0]), f32(c[1]));
    EXPECT_EQ(bitsOf(r.special), c[2]) << vt::hexOf(r.special);
    EXPECT_EQ(bitsOf(r.value), c[2]) << vt::hexOf(r.value);
  }
}

TEST(Atan2Value, SpecialValues32) {
  const float inf = INFINITY;
  struct Case {
    float y, x;
    uint32_t want;
    uint32_t mxcsr = vt::kMxcsrDefault;
  };
  const Case cases[] = {
      {+0.0f, +0.0f, 0}, {-0.0f, +0.0f, kNegF}, {+0.0f, -0.0f, kPiF}, {-0.0f, -5.0f, kPiF | kNegF},
      {inf, -inf, k3Pi4F}, {-inf, inf, kPi4F | kNegF}, {-inf, 7.0f, kPi2F | kNegF},
      {3.0f, -inf, kPiF}, {-3.0f, inf, kNegF}, {5.0f, 0.0f, kPi2F}, {5.0f, -0.0f, kPi2F},
      {1.0f, 0x1p-60f, kPi2F}, {0x1p-60f, 1.0f, bitsOf(0x1p-60f)}, {0x1p-60f, -1.0f, kPiF},
      {1e-30f, 1e30f, 0}, {-1e-30f, -1e30f, kPiF | kNegF}, {1e38f, 1.0f, kPi2F},
      {-2e-38f, -1.0f, kPiF | kNegF}, {1.0f, 1.0f, kPi4F}, {1.0f, -1.0f, k3Pi4F},
      {-1.0f, -1.0f, k3Pi4F | kNegF},
      // Subnormal floats are values unless a denormal setting makes them zeros.
      {0x1p-140f, 1.0f, bitsOf(0x1p-140f)}, {0x1p-130f, 0x1p-130f, kPi4F},
      {0x1p-149f, -1.0f, kPiF, vt::kMxcsrDefault | kDaz}, {0x1p-149f, 0.0f, 0, vt::kMxcsrDefault | kDaz},
      {0x1p-149f, -1.0f, kPiF, vt::kMxcsrDefault | kFtz}, {0x1p-130f, 0x1p-130f, 0, vt::kMxcsrDefault | kFtz},
  };
  for (const auto& c : cases) {
    const R32 r = call32(c.y, c.x, c.mxcsr);
    SCOPED_TRACE("atan2f(" + vt::hexOf(c.y) + ", " + vt::hexOf(c.x) + ")");
    EXPECT_EQ(bitsOf(r.special), c.want) << vt::hexOf(r.special);
    EXPECT_EQ(bitsOf(r.value), c.want) << vt::hexOf(r.value);
  }
}

// ---- accuracy ---------------------------------------------------------------------------------
struct Pair {
  double y, x;
};

// Random operand pairs with the given spread of exponent gaps, all four quadrants.
std::vector<Pair> pairs(vt::Rng& rng, int n, int gapLo, int gapHi, int expLo, int expHi) {
  std::vector<Pair> out(n);
  for (auto& p : out) {
    const int ex = expLo + int(rng.next() % uint64_t(expHi - expLo));
    const int gap = gapLo + int(rng.next() % uint64_t(gapHi - gapLo + 1));
    const double mx = rng.uniform(1.0, 2.0), my = rng.uniform(1.0, 2.0);
    p.x = std::ldexp(mx, ex) * ((rng.next() & 1) ? -1.0 : 1.0);
    p.y = std::ldexp(my, ex + gap) * ((rng.next() & 1) ? -1.0 : 1.0);
  }
  return out;
}

// Ratios next to the node boundaries (0.125, and 1.25/1.5/1.75/2 times powers of two) and
// next to the diagonal.
std::vector<Pair> nodePairs(vt::Rng& rng, int n) {
  std::vector<Pair> out;
  for (int i = 0; i < n; ++i) {
    const int e = -4 + int(rng.next() % 58);
    const double bounds[] = {1.0, 1.25, 1.5, 1.75};
    const double r = std::ldexp(bounds[rng.next() % 4], e);
    const double x = rng.uniform(1.0, 2.0);
    const double y = r * x;
    for (double yy : {y, std::nextafter(y, 0.0), std::nextafter(y, INFINITY)}) out.push_back({yy, x});
  }
  return out;
}

struct Err {
  double nearest = 0;     // ulps from the exact angle, rounding to nearest
  double directed = 0;    // numbers from the exact angle rounded in the directed mode
  double directedUlp = 0; // ulps from the exact angle, directed modes
  Pair nearestAt{}, directedAt{};
};

template <class T, class F>
Err measure(const std::vector<Pair>& ps, F f) {
  Err out;
  mpfr_t my, mx, mr;
  mpfr_inits2(64, my, mx, (mpfr_ptr)0);
  mpfr_init2(mr, 200);
  std::vector<T> ys(ps.size()), xs(ps.size()), rs(ps.size());
  for (size_t i = 0; i < ps.size(); ++i) ys[i] = T(ps[i].y), xs[i] = T(ps[i].x);
  for (const auto& mode : vt::kRoundingModes) {
    {
      vt::FpStateScope scope;
      vt::setMxcsr(vt::kMxcsrDefault | mode.rc);
      for (size_t i = 0; i < ps.size(); ++i) rs[i] = f(ys[i], xs[i]);
    }
    for (size_t i = 0; i < ps.size(); ++i) {
      mpfr_set_d(my, double(ys[i]), MPFR_RNDN);
      mpfr_set_d(mx, double(xs[i]), MPFR_RNDN);
      mpfr_atan2(mr, my, mx, MPFR_RNDN);
      const double e = vt::ulpError(rs[i], mr);
      if (mode.mpfr == MPFR_RNDN) {
        if (!(e <= out.nearest)) out.nearest = e, out.nearestAt = {double(ys[i]), double(xs[i])};
      } else {
        const double d = et::ordinalDistance(rs[i], et::mpfrGet(mr, mode.mpfr, (T*)nullptr));
        if (!(d <= out.directed)) out.directed = d, out.directedAt = {double(ys[i]), double(xs[i])};
        if (!(e <= out.directedUlp)) out.directedUlp = e;
      }
    }
  }
  mpfr_clears(my, mx, mr, (mpfr_ptr)0);
  return out;
}

// Correctly rounded but for rare near-halfway cases (the two-double value is within 2^-59 of
// the angle): a small margin over half an ulp.
constexpr double kBoundNearest = 0.52;
// The float form rounds the double angle once in the caller's mode: at most one number from
// the mode's own rounding.
constexpr double kBoundDirected32 = 1.0;
// The double forms run every step in the caller's mode, where the splits and two-sums are no
// longer exact, and copy the sign of y onto the magnitude (a negative angle is rounded the
// other way): about one ulp from the exact angle. So too in the wide gaps, where the quotient
// u = |y/x| alone is the angle (its sum 1 + u and square, formed for their flags, would add
// two more ulps rounding upward).
constexpr double kBoundDirected64Ulp = 1.05;

TEST(Atan2Value, Accuracy) {
  vt::Rng rng(0xa7a2a7a2ull);
  const int n = et::samples(3000);
  struct Set {
    const char* name;
    std::vector<Pair> ps;
    double directedBound = kBoundDirected64Ulp;
  };
  const std::vector<Set> sets = {
      {"gap -3..3", pairs(rng, n, -3, 3, -100, 100)},
      {"gap -53..53", pairs(rng, n, -53, 53, -900, 900)},
      {"gap -80..-54, 54..80", [&] {
         auto a = pairs(rng, n / 2, -80, -54, -900, 900);
         auto b = pairs(rng, n / 2, 54, 80, -900, 900);
         a.insert(a.end(), b.begin(), b.end());
         return a;
       }()},
      {"subnormal/huge operands", [&] {
         auto a = pairs(rng, n / 2, -53, 53, -1074, -1000);
         auto b = pairs(rng, n / 2, -53, 0, 970, 1023);
         a.insert(a.end(), b.begin(), b.end());
         return a;
       }()},
      {"next to nodes", nodePairs(rng, n / 3)},
  };
  for (const auto& s : sets) {
    const Err a = measure<double>(s.ps, [](double y, double x) {
      double r;
      vekvm::atan2Special_64f(&y, &x, &r);
      return r;
    });
    const Err b = measure<double>(s.ps, vekvm::atan2Value_64f);
    std::printf("  %-24s 64f routine %.3f ulp (directed %.3f ulp, %.0f steps); value (fused) %.3f ulp "
                "(directed %.3f ulp, %.0f steps); %zu pairs\n",
                s.name, a.nearest, a.directedUlp, a.directed, b.nearest, b.directedUlp, b.directed,
                s.ps.size());
    for (const Err* e : {&a, &b}) {
      EXPECT_LE(e->nearest, kBoundNearest) << s.name << " at " << e->nearestAt.y << ", " << e->nearestAt.x;
      EXPECT_LE(e->directedUlp, s.directedBound) << s.name << " at " << e->directedAt.y << ", " << e->directedAt.x;
    }
  }
  // Float operands: the same sets narrowed (gaps beyond the float range become zeros or
  // infinities, which the special cases cover), plus float subnormals.
  std::vector<Set> sets32 = {
      {"gap -3..3", pairs(rng, n, -3, 3, -60, 60)},
      {"gap -30..30", pairs(rng, n, -30, 30, -100, 100)},
      {"gap -60..60", pairs(rng, n, -60, 60, -60, 60)},
      {"float subnormals", pairs(rng, n, -20, 20, -149, -126)},
      {"next to nodes", nodePairs(rng, n / 3)},
  };
  for (const auto& s : sets32) {
    const Err a = measure<float>(s.ps, vekvm::atan2Value_32f);
    std::printf("  %-24s 32f %.3f ulp (directed %.3f ulp, %.0f steps); %zu pairs\n", s.name,
                a.nearest, a.directedUlp, a.directed, s.ps.size());
    EXPECT_LE(a.nearest, kBoundNearest) << s.name << " at " << a.nearestAt.y << ", " << a.nearestAt.x;
    EXPECT_LE(a.directed, kBoundDirected32) << s.name << " at " << a.directedAt.y << ", " << a.directedAt.x;
  }
}

// The routine and value forms of the float atan2 agree bit for bit; the fused and unfused double
// forms differ at most in the last bit.
TEST(Atan2Value, FormsAgree) {
  vt::Rng rng(99);
  for (const auto& p : pairs(rng, 2000, -30, 30, -60, 60)) {
    const R32 a = call32(float(p.y), float(p.x));
    EXPECT_EQ(bitsOf(a.special), bitsOf(a.value)) << p.y << " " << p.x;
    const R64 b = call64(p.y, p.x);
    EXPECT_LE(et::ordinalDistance(b.special, b.value), 1.0) << p.y << " " << p.x;
  }
}

}  // namespace
