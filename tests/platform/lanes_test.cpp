// Platform layer: conversions, integer lane operations, permutes and register tables, gathers,
// loads and stores (masked ones never touching dead lanes' memory, also through the frame's
// loadN/storeN), MXCSR and x87 access, and the optimisation barriers.
#include <utility>

#include "frame/frame.h"
#include "platform_testing.h"

namespace {

using namespace pt;
namespace vk = vekvm;

// Copies the vector's object bytes, so NaN payloads and zero signs survive. Callers name T and N,
// and the size assertion stops a lane count that doesn't match the register.
template <class T, size_t N, class Vt> std::array<T, N> raw(const Vt& v) {
  static_assert(sizeof(Vt) == N * sizeof(T));
  std::array<T, N> a;
  std::memcpy(a.data(), &v, sizeof v);
  return a;
}
// The inverse of raw. The caller names only the vector type, since T and N are deduced from the
// array.
template <class Vt, class T, size_t N> Vt fromRaw(const std::array<T, N>& a) {
  static_assert(sizeof(Vt) == N * sizeof(T));
  Vt v;
  std::memcpy(&v, a.data(), sizeof v);
  return v;
}

// The integer a float converts to in a direction; out of range or NaN gives the indefinite.
template <class I, class F> I intModel(F x, mpfr_rnd_t rnd) {
  // The minimum is also a legitimate result: -2147483648.0f converts to it exactly, so equality
  // alone can't tell that case from an out-of-range one.
  constexpr I indefinite = std::numeric_limits<I>::min();
  if (std::isnan(x)) return indefinite;
  // 128 bits hold a float or double exactly, which leaves mpfr_rint as the only rounding step.
  Ref t(128);
  setExact(t.v, x);
  mpfr_rint(t.v, t.v, rnd);
  // This must come before mpfr_get_si, which clamps values that don't fit instead of reporting
  // them. Infinities are turned away here too.
  if (!mpfr_fits_slong_p(t.v, MPFR_RNDN)) return indefinite;
  const long v = mpfr_get_si(t.v, MPFR_RNDN);
  // The range is tested after rounding because the mode can decide it. For int32_t, 2147483647.5
  // rounds down to 2147483647 and is kept, but to nearest it becomes 2147483648 and gives the
  // indefinite.
  if (v < long(std::numeric_limits<I>::min()) || v > long(std::numeric_limits<I>::max())) return indefinite;
  return I(v);
}

TEST(PlatformLanes, FloatIntegerConversionsInEveryMode) {
  std::vector<float> fs = mixed<float>(200, 21);
  std::vector<double> ds = mixed<double>(200, 22);
  vt::Rng rng(23);
  // Random bit patterns are seldom near the integer limits. These ranges straddle them: 3e9 is
  // beyond 2^31 and 1e19 beyond 2^63, so both valid and overflowing conversions occur.
  for (int i = 0; i < 200; ++i) fs.push_back(float(rng.uniform(-3e9, 3e9))), ds.push_back(rng.uniform(-1e19, 1e19));
  // Halves tell ties-to-even from the other modes (0.5 and 2.5 go down, 1.5 goes up). 2147483520
  // is the largest float below 2^31, and 2^31 itself is the first to overflow.
  for (float x : {0.5f, 1.5f, 2.5f, -0.5f, -1.5f, -2.5f, 2147483520.0f, -2147483648.0f, 2147483648.0f}) fs.push_back(x);
  for (double x : {0.5, 2.5, -2.5, 2147483647.5, -2147483648.5, 9.2233720368547748e18, -9.2233720368547758e18}) ds.push_back(x);
  for (const auto& m : vt::kRoundingModes) {
    vt::FpStateScope scope;
    // With the exceptions masked, an out-of-range conversion returns the indefinite instead of
    // trapping.
    vk::write_mxcsr(kMasked | m.rc);
    for (size_t i = 0; i < chunks(fs); ++i) {
      const Lanes<float> a = chunk(fs, i);
      // cvt_i32 follows the mode just written, while cvtt_i32 truncates in every mode, hence the
      // fixed MPFR_RNDZ in its check.
      const auto c = raw<int32_t, 16>(vk::cvt_i32(vec(a))), t = raw<int32_t, 16>(vk::cvtt_i32(vec(a)));
      for (int l = 0; l < 16; ++l) {
        EXPECT_EQ(c[l], intModel<int32_t>(a[l], m.mpfr)) << vt::hexOf(a[l]) << " " << m.name;
        EXPECT_EQ(t[l], intModel<int32_t>(a[l], MPFR_RNDZ)) << vt::hexOf(a[l]);
      }
    }
    for (size_t i = 0; i < chunks(ds); ++i) {
      const Lanes<double> a = chunk(ds, i);
      const auto c = raw<int32_t, 8>(vk::cvt_i32(vec(a))), t = raw<int32_t, 8>(vk::cvtt_i32(vec(a)));
      const auto c64 = raw<int64_t, 8>(vk::cvt_i64(vec(a))), t64 = raw<int64_t, 8>(vk::cvtt_i64(vec(a)));
      for (int l = 0; l < 8; ++l) {
        EXPECT_EQ(c[l], intModel<int32_t>(a[l], m.mpfr)) << vt::hexOf(a[l]) << " " << m.name;
        EXPECT_EQ(t[l], intModel<int32_t>(a[l], MPFR_RNDZ)) << vt::hexOf(a[l]);
        EXPECT_EQ(c64[l], intModel<int64_t>(a[l], m.mpfr)) << vt::hexOf(a[l]) << " " << m.name;
        EXPECT_EQ(t64[l], intModel<int64_t>(a[l], MPFR_RNDZ)) << vt::hexOf(a[l]);
      }
    }
    // Integers to floats round in the caller's mode.
    std::array<int32_t, 16> ii;
    std::array<int64_t, 8> jj;
    // Setting the low seven bits on even lanes makes the mode matter. From 2^30 up, floats are 128
    // apart, so such a value lies one below a multiple of 128: nearest and up go to that multiple,
    // down goes to the one before it.
    for (int l = 0; l < 16; ++l) ii[l] = int32_t(uint32_t(rng.next())) | (l & 1 ? 0 : 0x7f);
    // Growing shifts vary the magnitude. Lane 3 can still have 54 bits and need rounding, while
    // lanes 4 to 7 fit a double's 53 bits and must convert exactly.
    for (int l = 0; l < 8; ++l) jj[l] = int64_t(rng.next()) >> (l * 3);
    // The minimum is a power of two and converts exactly. The maximum has to round: 2147483647
    // becomes 2147483648.0f to nearest or up, and 2147483520.0f down or toward zero.
    ii[0] = std::numeric_limits<int32_t>::min(), ii[1] = std::numeric_limits<int32_t>::max();
    jj[0] = std::numeric_limits<int64_t>::min(), jj[1] = std::numeric_limits<int64_t>::max();
    const auto f = lanes<float>(vk::cvt_f32(fromRaw<vk::i32x16>(ii)));
    const auto g = lanes<double>(vk::cvt_f64(fromRaw<vk::i64x8>(jj)));
    std::array<int32_t, 8> hh;
    std::copy(ii.begin(), ii.begin() + 8, hh.begin());
    const auto h = lanes<double>(vk::cvt_f64(fromRaw<vk::i32x8>(hh)));
    Ref t(128);
    for (int l = 0; l < 16; ++l) {
      mpfr_set_si(t.v, ii[l], MPFR_RNDN);
      EXPECT_TRUE(vt::sameBits(f[l], roundTo<float>(t.v, m.mpfr))) << ii[l] << " " << m.name;
    }
    for (int l = 0; l < 8; ++l) {
      mpfr_set_sj(t.v, jj[l], MPFR_RNDN);
      EXPECT_TRUE(vt::sameBits(g[l], roundTo<double>(t.v, m.mpfr))) << jj[l] << " " << m.name;
      // A double holds every int32_t exactly, so the expected value is the same in all modes and
      // needs no MPFR reference.
      EXPECT_EQ(h[l], double(hh[l]));
    }
  }
}

TEST(PlatformLanes, WideningAndNarrowing) {
  const std::vector<float> fs = specials<float>();
  const std::vector<double> ds = mixed<double>(64, 31);
  for (size_t i = 0; i < chunks(fs); ++i) {
    const Lanes<float> a = chunk(fs, i);
    const auto lo = lanes<double>(vk::cvt_lo_f64(vec(a))), hi = lanes<double>(vk::cvt_hi_f64(vec(a)));
    const auto w = lanes<double>(vk::cvt_f64(vk::hi_half(vec(a))));
    for (int l = 0; l < 8; ++l) {
      // Equality treats +0 and -0 as the same, so the sign is checked separately. A NaN only has
      // to stay a NaN here.
      EXPECT_TRUE(std::isnan(a[l]) ? std::isnan(lo[l]) : lo[l] == double(a[l]) && std::signbit(lo[l]) == std::signbit(a[l]));
      EXPECT_TRUE(std::isnan(a[l + 8]) ? std::isnan(hi[l]) : hi[l] == double(a[l + 8]));
      // Two routes to the same widening are compared by bits, so NaN lanes have to agree in sign
      // and payload as well.
      EXPECT_TRUE(vt::sameBits(w[l], hi[l]));
    }
    // Halves and combine are bit moves.
    const auto back = lanes<float>(vk::combine(vk::lo_half(vec(a)), vk::hi_half(vec(a))));
    for (int l = 0; l < 16; ++l) EXPECT_TRUE(vt::sameBits(back[l], a[l]));
  }
  // The order must match both the r[] slots filled below and vt::kRoundingModes, because index k
  // selects from all three.
  const int rs[4] = {vk::kNearest, vk::kDown, vk::kUp, vk::kZero};
  for (int m = 0; m < 4; ++m) {
    for (size_t i = 0; i < chunks(ds); ++i) {
      const Lanes<double> a = chunk(ds, i);
      std::array<float, 8> c, r[4];
      uint32_t after;
      {
        // The scope ends before the MPFR checks, so the results are copied out to c, r and after,
        // and the references are computed in the restored state.
        vt::FpStateScope scope;
        vk::write_mxcsr(kMasked | vt::kRoundingModes[m].rc);
        c = raw<float, 8>(vk::cvt_f32(vec(a)));
        // Read after cvt_f32, whose own inexact or overflow flags are sticky and must not be
        // charged to the cvt_f32_r calls.
        const uint32_t before = vk::read_mxcsr();
        r[0] = raw<float, 8>(vk::cvt_f32_r<vk::kNearest>(vec(a)));
        r[1] = raw<float, 8>(vk::cvt_f32_r<vk::kDown>(vec(a)));
        r[2] = raw<float, 8>(vk::cvt_f32_r<vk::kUp>(vec(a)));
        r[3] = raw<float, 8>(vk::cvt_f32_r<vk::kZero>(vec(a)));
        after = vk::read_mxcsr();
        EXPECT_EQ(after, before) << "cvt_f32_r raised a flag";
      }
      Ref t(64);
      for (int l = 0; l < 8; ++l) {
        // A NaN has no value for MPFR to round. Infinities do go through the reference.
        if (std::isnan(a[l])) continue;
        setExact(t.v, a[l]);
        EXPECT_TRUE(vt::sameBits(c[l], roundTo<float>(t.v, vt::kRoundingModes[m].mpfr))) << vt::hexOf(a[l]);
        // Each cvt_f32_r result is expected in its own mode k, whatever mode m MXCSR held during
        // the call.
        for (int k = 0; k < 4; ++k)
          EXPECT_TRUE(vt::sameBits(r[k][l], roundTo<float>(t.v, vt::kRoundingModes[k].mpfr)))
              << vt::hexOf(a[l]) << " rounding " << rs[k];
      }
    }
  }
  // 256-bit arithmetic and the f64x4 halves.
  const vk::f64x8 d = vk::splat(3.0);
  // f64x4c takes a bit pattern, here that of 1.0, so each lane is 3 * 3 + 1 = 10.
  const auto q = raw<double, 4>(vk::fma(vk::lo_half(d), vk::hi_half(d), vk::f64x4c(0x3ff0000000000000ull)));
  EXPECT_EQ(q[2], 10.0);
  // The first argument becomes lanes 0 to 3 and the second lanes 4 to 7. Lanes 3 and 4 are checked
  // because they sit on either side of the seam.
  const auto e = lanes<double>(vk::combine(vk::f64x4c(0x4000000000000000ull), vk::hi_half(d)));
  EXPECT_EQ(e[3], 2.0);
  EXPECT_EQ(e[4], 3.0);
}

// ---- integer lanes -------------------------------------------------------------------------------
template <class I, class Vt> void checkIntegers() {
  using U = std::make_unsigned_t<I>;
  // A register has 64 bytes: 16 lanes of 32 bits or 8 lanes of 64. W is the lane width in bits and
  // the first shift count that empties a lane.
  constexpr int n = 64 / sizeof(I), W = 8 * sizeof(I);
  vt::Rng rng(41);
  // These values also serve as shift counts, so they surround 32 and 64. As an unsigned count, -32
  // is huge but its low five bits are zero, which exposes a 32-bit shift that masks its count.
  std::vector<I> vals = {0, 1, -1, 2, std::numeric_limits<I>::min(), std::numeric_limits<I>::max(), 31, 32, 33, 63, 64, 65, -32};
  for (int i = 0; i < 60; ++i) vals.push_back(I(rng.next()));
  for (size_t s = 0; s < vals.size(); ++s) {
    std::array<I, n> a, b;
    // Different strides pair each value with changing partners. Equal pairs occur as well: with 73
    // values, s = 36 and l = 0 give index 36 for a and 109 % 73 = 36 for b, which exercises cmp_eq
    // and the inclusive compare.
    for (int l = 0; l < n; ++l) a[l] = vals[(s + l) % vals.size()], b[l] = vals[(s * 3 + l * 7 + 1) % vals.size()];
    const Vt va = fromRaw<Vt>(a), vb = fromRaw<Vt>(b);
    const auto add = raw<I, n>(va + vb), sub = raw<I, n>(va - vb), mul = raw<I, n>(vk::mullo(va, vb));
    const auto an = raw<I, n>(va & vb), o = raw<I, n>(va | vb), x = raw<I, n>(va ^ vb), nd = raw<I, n>(vk::andnot(va, vb));
    const auto sl = raw<I, n>(vk::sllv(va, vb)), sr = raw<I, n>(vk::srlv(va, vb)), sa = raw<I, n>(vk::srav(va, vb));
    const auto mn = raw<I, n>(vk::min(va, vb)), mx = raw<I, n>(vk::max(va, vb));
    const auto umn = raw<I, n>(vk::umin(va, vb)), umx = raw<I, n>(vk::umax(va, vb));
    const auto s3 = raw<I, n>(vk::sll<3>(va)), r5 = raw<I, n>(vk::srl<5>(va)), a7 = raw<I, n>(vk::sra<7>(va));
    // Shifting by the full width is undefined for C++ scalars, so the checks below expect plain
    // constants: zero for the logical shifts and the sign fill for the arithmetic one.
    const auto sW = raw<I, n>(vk::sll<W>(va)), rW = raw<I, n>(vk::srl<W>(va)), aW = raw<I, n>(vk::sra<W>(va));
    // Comparisons return a mask with lane l in bit l, which the checks below extract one at a
    // time.
    const unsigned eq = vk::cmp_eq(va, vb), gt = vk::cmp_gt(va, vb), lt = vk::cmp_lt(va, vb);
    const unsigned ugt = vk::cmp_ugt(va, vb), uge = vk::cmp_uge(va, vb), ult = vk::cmp_ult(va, vb);
    for (int l = 0; l < n; ++l) {
      // Expected sums, differences and products are formed in unsigned arithmetic, which wraps
      // modulo 2^W. Signed overflow would be undefined.
      const U ua = U(a[l]), ub = U(b[l]);
      EXPECT_EQ(add[l], I(U(ua + ub)));
      EXPECT_EQ(sub[l], I(U(ua - ub)));
      EXPECT_EQ(mul[l], I(U(ua * ub)));
      EXPECT_EQ(an[l], I(ua & ub));
      EXPECT_EQ(o[l], I(ua | ub));
      EXPECT_EQ(x[l], I(ua ^ ub));
      // andnot complements its first operand, not its second.
      EXPECT_EQ(nd[l], I(~ua & ub));
      // Variable shifts: counts as unsigned; W or more give 0 (logical) or the sign (arithmetic).
      EXPECT_EQ(sl[l], ub >= U(W) ? I(0) : I(U(ua << ub)));
      EXPECT_EQ(sr[l], ub >= U(W) ? I(0) : I(U(ua >> ub)));
      // The count is tested first because a scalar shift by W or more is undefined. A count of -32
      // reads as 0xffffffe0 in 32 bits, so the lane becomes -1 or 0 by its sign.
      EXPECT_EQ(sa[l], ub >= U(W) ? I(a[l] < 0 ? -1 : 0) : I(a[l] >> ub));
      EXPECT_EQ(mn[l], std::min(a[l], b[l]));
      EXPECT_EQ(mx[l], std::max(a[l], b[l]));
      // umin and umax lanes come back in the signed type, so they are cast before comparing; as
      // unsigned, -1 is the largest value.
      EXPECT_EQ(U(umn[l]), std::min(ua, ub));
      EXPECT_EQ(U(umx[l]), std::max(ua, ub));
      EXPECT_EQ(s3[l], I(U(ua << 3)));
      EXPECT_EQ(r5[l], I(ua >> 5));
      EXPECT_EQ(a7[l], I(a[l] >> 7));
      EXPECT_EQ(sW[l], 0);
      EXPECT_EQ(rW[l], 0);
      EXPECT_EQ(aW[l], a[l] < 0 ? -1 : 0);
      EXPECT_EQ((eq >> l) & 1, unsigned(a[l] == b[l]));
      EXPECT_EQ((gt >> l) & 1, unsigned(a[l] > b[l]));
      EXPECT_EQ((lt >> l) & 1, unsigned(a[l] < b[l]));
      EXPECT_EQ((ugt >> l) & 1, unsigned(ua > ub));
      EXPECT_EQ((uge >> l) & 1, unsigned(ua >= ub));
      EXPECT_EQ((ult >> l) & 1, unsigned(ua < ub));
    }
  }
}
TEST(PlatformLanes, IntegerLaneOperations) {
  checkIntegers<int32_t, vk::i32x16>();
  checkIntegers<int64_t, vk::i64x8>();
  // Constants, bit views and the reinterpretation between lane widths.
  const auto b = raw<uint32_t, 16>(vk::bits(vk::f32(0x3fb8aa3bu)));
  EXPECT_EQ(b[9], 0x3fb8aa3bu);
  const auto d = raw<uint64_t, 8>(vk::as_i64(vk::i32(-1)));
  EXPECT_EQ(d[2], ~0ull);
  const auto f = lanes<double>(vk::from_bits(vk::i64(0x4000000000000000ll)));
  EXPECT_EQ(f[7], 2.0);
  // A set mask bit picks the first value: 0x00ff gives 1 in lanes 0 to 7 and 2 from lane 8 on.
  const auto s = raw<int32_t, 16>(vk::select(vk::mask16(0x00ff), vk::i32(1), vk::i32(2)));
  EXPECT_EQ(s[7], 1);
  EXPECT_EQ(s[8], 2);
  EXPECT_EQ(vk::popcount(0xf0f1u), 9);
  EXPECT_EQ(vk::lowest_lane(0x100ull), 8);
  EXPECT_EQ(vk::first_lanes16(0), 0u);
  EXPECT_EQ(vk::first_lanes16(5), 0x1fu);
  EXPECT_EQ(vk::first_lanes16(16), 0xffffu);
  EXPECT_EQ(vk::first_lanes8(8), 0xffu);
  EXPECT_EQ(vk::first_lanes8(3), 0x7u);
}

// ---- permutes and register tables ----------------------------------------------------------------
TEST(PlatformLanes, PermutesShufflesAndTables) {
  vt::Rng rng(51);
  Lanes<float> t, u;
  Lanes<double> p, q;
  // Every lane of t and u is distinct and the signs differ, so a wrong result shows which register
  // and lane it came from. p and q are built the same way.
  for (int l = 0; l < 16; ++l) t[l] = float(l) + 0.25f, u[l] = -float(l) - 0.5f;
  for (int l = 0; l < 8; ++l) p[l] = l + 0.125, q[l] = -l - 0.75;
  for (int rep = 0; rep < 50; ++rep) {
    std::array<int32_t, 16> i32;
    std::array<int64_t, 8> i64;
    for (auto& x : i32) x = int32_t(uint32_t(rng.next()));  // high bits must be ignored
    for (auto& x : i64) x = int64_t(rng.next());
    const auto idx = fromRaw<vk::i32x16>(i32);
    const auto jdx = fromRaw<vk::i64x8>(i64);
    const auto a = lanes<float>(vk::permute(vec(t), idx));
    const auto a2 = lanes<float>(vk::permute2(vec(t), idx, vec(u)));
    const auto ai = raw<int32_t, 16>(vk::permute(vk::bits(vec(t)), idx));
    const auto b = lanes<double>(vk::permute(vec(p), jdx));
    const auto b2 = lanes<double>(vk::permute2(vec(p), jdx, vec(q)));
    for (int l = 0; l < 16; ++l) {
      EXPECT_EQ(a[l], t[i32[l] & 15]);
      // Bit 4 of the index chooses the register and the low four bits the lane: a low part of 21
      // selects u[5], which is -5.5.
      EXPECT_EQ(a2[l], (i32[l] & 16) ? u[i32[l] & 15] : t[i32[l] & 15]);
      EXPECT_EQ(ai[l], int32_t(vt::bitsOf(t[i32[l] & 15])));
    }
    for (int l = 0; l < 8; ++l) {
      EXPECT_EQ(b[l], p[i64[l] & 7]);
      // With eight lanes the choosing bit is bit 3: a low part of 13 selects q[5], which is -5.75.
      EXPECT_EQ(b2[l], (i64[l] & 8) ? q[i64[l] & 7] : p[i64[l] & 7]);
    }
  }
  // Shuffles within 128-bit lanes, pair swaps and duplications.
  const auto s1 = lanes<float>(vk::shuffle<0x1b>(vec(t), vec(u)));   // a3 a2 | b1 b0
  const auto s2 = lanes<float>(vk::shuffle<0xd8>(vec(t), vec(u)));   // a0 a2 | b1 b3
  const auto d1 = lanes<double>(vk::shuffle<0x5a>(vec(p), vec(q)));  // per pair: bit-selected
  const auto sw = lanes<float>(vk::swap_pairs(vec(t)));
  const auto de = lanes<float>(vk::dup_even(vec(t))), dd = lanes<float>(vk::dup_odd(vec(t)));
  const auto swd = lanes<double>(vk::swap_pairs(vec(p)));
  const auto ded = lanes<double>(vk::dup_even(vec(p))), ddd = lanes<double>(vk::dup_odd(vec(p)));
  // The same immediate applies to each group of four lanes, and no element crosses its group.
  for (int g = 0; g < 16; g += 4) {
    EXPECT_EQ(s1[g + 0], t[g + 3]); EXPECT_EQ(s1[g + 1], t[g + 2]);
    EXPECT_EQ(s1[g + 2], u[g + 1]); EXPECT_EQ(s1[g + 3], u[g + 0]);
    EXPECT_EQ(s2[g + 0], t[g + 0]); EXPECT_EQ(s2[g + 1], t[g + 2]);
    EXPECT_EQ(s2[g + 2], u[g + 1]); EXPECT_EQ(s2[g + 3], u[g + 3]);
  }
  for (int l = 0; l < 8; ++l) {
    // For doubles each result lane has one immediate bit, which picks within its own pair; even
    // lanes read p and odd lanes q. 0x5a has bit 4 set and bit 5 clear, so d1[4] is p[5] and d1[5]
    // is q[4].
    const int bit = (0x5a >> l) & 1;
    const int base = l & ~1;
    EXPECT_EQ(d1[l], (l & 1) ? q[base + bit] : p[base + bit]);
    EXPECT_EQ(swd[l], p[l ^ 1]);
    EXPECT_EQ(ded[l], p[l & ~1]);
    EXPECT_EQ(ddd[l], p[l | 1]);
  }
  for (int l = 0; l < 16; ++l) {
    // For lanes 6 and 7, the swap yields t[7], t[6], the even duplication t[6], t[6] and the odd
    // one t[7], t[7].
    EXPECT_EQ(sw[l], t[l ^ 1]);
    EXPECT_EQ(de[l], t[l & ~1]);
    EXPECT_EQ(dd[l], t[l | 1]);
  }
}

TEST(PlatformLanes, Gathers) {
  std::vector<float> tf(300);
  std::vector<double> td(300);
  std::vector<int32_t> ti(300);
  std::vector<int64_t> tl(300);
  // Values differ from index to index in each table, so a wrong offset, scale or sign extension
  // shows up as a wrong number.
  for (int i = 0; i < 300; ++i) tf[i] = i * 0.5f, td[i] = -i * 0.25, ti[i] = i * 3, tl[i] = -i * 5ll;
  vt::Rng rng(61);
  for (int rep = 0; rep < 40; ++rep) {
    std::array<int32_t, 16> i32;
    std::array<int32_t, 8> h32;
    std::array<int64_t, 8> i64;
    for (auto& x : i32) x = int32_t(rng.next() % 300) - 150;  // negative offsets from the middle
    for (auto& x : h32) x = int32_t(rng.next() % 300) - 150;
    for (auto& x : i64) x = int64_t(rng.next() % 300) - 150;
    // Offsets count elements from the middle and run from -150 to 149, so the reads cover elements
    // 0 to 299 and stay inside the table.
    const auto a = lanes<float>(vk::gather(tf.data() + 150, fromRaw<vk::i32x16>(i32)));
    const auto b = lanes<double>(vk::gather(td.data() + 150, fromRaw<vk::i32x8>(h32)));
    const auto c = lanes<double>(vk::gather(td.data() + 150, fromRaw<vk::i64x8>(i64)));
    const auto d = raw<int32_t, 16>(vk::gather(ti.data() + 150, fromRaw<vk::i32x16>(i32)));
    const auto e = raw<int64_t, 8>(vk::gather(tl.data() + 150, fromRaw<vk::i64x8>(i64)));
    for (int l = 0; l < 16; ++l) {
      EXPECT_EQ(a[l], tf[150 + i32[l]]);
      EXPECT_EQ(d[l], ti[150 + i32[l]]);
    }
    for (int l = 0; l < 8; ++l) {
      EXPECT_EQ(b[l], td[150 + h32[l]]);
      EXPECT_EQ(c[l], td[150 + i64[l]]);
      EXPECT_EQ(e[l], tl[150 + i64[l]]);
    }
  }
}

// ---- loads and stores: arrays that end where an unmapped page begins --------------------------
template <class F> void checkMaskedMemory() {
  constexpr int n = Vec<F>::n;
  // Both ends matter: k = 0 must touch no memory at all, and k = n must leave no lane at its fill
  // value.
  for (int k = 0; k <= n; ++k) {
    vt::Guarded<F> buf(k);
    for (int i = 0; i < k; ++i) buf[i] = fromBits<F>(typename Vec<F>::U(0x7f800001u + i));  // sNaN payloads
    Lanes<F> fill;
    fill.fill(F(7));
    const auto r = lanes<F>(vk::loadN(buf.data(), k, vec(fill)));  // must not touch lane k..n-1
    // For float the loaded values are NaNs, which never compare equal to themselves, so lanes are
    // compared by bits.
    for (int l = 0; l < n; ++l)
      EXPECT_TRUE(vt::sameBits(r[l], l < k ? buf[l] : F(7))) << "k " << k << " lane " << l;
    Lanes<F> src;
    // These values differ from the fill of 7, so stored elements can't be mistaken for it.
    for (int l = 0; l < n; ++l) src[l] = F(l + 100);
    vk::storeN(buf.data(), k, vec(src));
    for (int i = 0; i < k; ++i) EXPECT_EQ(buf[i], F(i + 100));
    // The mask type is taken from is_nan, so it suits either lane count. (1u << k) - 1 sets the
    // low k bits, and the buffer now holds what storeN wrote.
    const auto m = lanes<F>(vk::mask_load(vec(fill), decltype(vk::is_nan(vec(fill)))((1u << k) - 1), buf.data()));
    // The last lane is loaded only when k == n, giving 115 for float; for any smaller k it keeps
    // the fill.
    EXPECT_EQ(m[n - 1], k == n ? F(n - 1 + 100) : F(7));
  }
  // Complex elements: k pairs.
  using C = std::conditional_t<sizeof(F) == 4, vek32fc, vek64fc>;
  // k counts complex elements of two lanes each, so half the lane count fills the register; k = 3
  // uses lanes 0 to 5.
  for (int k = 0; k <= n / 2; ++k) {
    vt::Guarded<C> buf(k);
    for (int i = 0; i < k; ++i) buf[i] = C{F(i), F(-i)};
    Lanes<F> fill;
    fill.fill(F(0));
    const auto r = lanes<F>(vk::loadN(buf.data(), k, vec(fill)));
    // Real and imaginary parts alternate, so element i has its imaginary part in lane 2 * i + 1.
    for (int i = 0; i < k; ++i) EXPECT_EQ(r[2 * i + 1], F(-i));
    vk::storeN(buf.data(), k, vec(r));
  }
}
TEST(PlatformLanes, MaskedLoadsAndStoresStayInsideTheArray) {
  checkMaskedMemory<float>();
  checkMaskedMemory<double>();
  // Masked loads and stores raise nothing, whatever the bits moved (signalling NaNs, subnormals).
  Lanes<float> x;
  x.fill(vt::f32(0x7f800001u));
  // One lane is subnormal among signalling NaNs, so arithmetic on these lanes instead of a plain
  // move would raise the denormal or invalid flag.
  x[1] = vt::f32(0x00000001u);
  Lanes<float> y{};
  EXPECT_EQ(flagsOf(kMasked, [&] {
              // The load takes all 16 lanes, and the 0x5555 store writes the even ones. So y[0]
              // must hold the NaN with its quiet bit still clear, and y[1] must keep its zero.
              vk::mask_store(y.data(), 0x5555, vk::mask_load(vk::splat(0.0f), 0xffff, x.data()));
            }),
            0u);
  EXPECT_EQ(vt::bitsOf(y[0]), 0x7f800001u);
  EXPECT_EQ(vt::bitsOf(y[1]), 0u);
  EXPECT_EQ(vk::lane(vec(x), 1), x[1]);
  EXPECT_EQ(vk::lane(vk::splat(2.5), 7), 2.5);
}

// ---- MXCSR, x87 and the barriers -------------------------------------------------------------------
TEST(PlatformLanes, ControlRegisterAccess) {
  vt::FpStateScope scope;
  // The last value carries the invalid and inexact flags, so status bits have to survive the round
  // trip as well as the control bits.
  for (uint32_t v : {0x1f80u, 0x9fc0u, 0x7f80u, 0x3f80u, 0x1f80u | 0x21u}) {
    vk::write_mxcsr(v);
    EXPECT_EQ(vk::read_mxcsr(), v);
    EXPECT_EQ(vt::getMxcsr(), v);
  }
  vk::write_mxcsr(0x1f80u);
  const uint16_t cw = vk::x87_control_word();
  EXPECT_EQ(cw, vt::getX87Control());
  // Bits 10 and 11 hold the x87 rounding control, and both set means toward zero. The saved word
  // is put back before the status checks.
  vk::x87_set_control_word(uint16_t((cw & ~0x0c00) | 0x0c00));  // round toward zero
  EXPECT_EQ(vk::x87_control_word() & 0x0c00, 0x0c00);
  vk::x87_set_control_word(cw);
  // An exception is raised first so that the clear has something to remove; the mask 0x3f covers
  // all six exception flags.
  vt::raiseX87Invalid();
  EXPECT_NE(vk::x87_status_word() & 0x01, 0);
  vk::x87_clear_exceptions();
  EXPECT_EQ(vk::x87_status_word() & 0x3f, 0);
  EXPECT_EQ(vt::getX87Status() & 0x3f, 0);
}

TEST(PlatformLanes, BarriersKeepOperationsThatOnlyRaiseFlags) {
  // Products whose only effect is a flag: without the barriers the compiler could fold or drop them.
  EXPECT_EQ(flagsOf(kMasked, [] { vk::force_eval(vk::opaque(vk::f32(0x7f7fffffu)) * vk::f32(0x7f7fffffu)); }) & 0x08u, 0x08u);
  EXPECT_EQ(flagsOf(kMasked, [] { vk::force_eval(vk::opaque(vk::splat(0.0)) / vk::splat(0.0)); }) & 0x01u, 0x01u);
  EXPECT_EQ(flagsOf(kMasked, [] {
              const auto i = vk::opaque(vk::i32(5));
              // Here opaque guards the integer source of a conversion: 5 times the largest float
              // overflows, so flag 0x08 must appear.
              vk::force_eval(vk::cvt_f32(i) * vk::f32(0x7f7fffffu));
            }) & 0x08u,
            0x08u);
  // The bit pattern 1 is the smallest subnormal double, 2^-1074. Halving it can't be represented,
  // which raises underflow (0x10) and inexact (0x20) together.
  EXPECT_EQ(flagsOf(kMasked, [] { vk::force_eval(vk::opaque(vk::from_bits(vk::opaque(vk::i64(1)))) * vk::splat(0.5)); }) & 0x30u, 0x30u);
  EXPECT_EQ(flagsOf(kMasked, [] { vk::force_eval(vk::opaque(3e38f) * 3e38f); }) & 0x08u, 0x08u);
  // The exact product is near 1e-600, far below the subnormal range, so underflow must be raised.
  EXPECT_EQ(flagsOf(kMasked, [] { vk::force_eval(vk::opaque(1e-300) * 1e-300); }) & 0x10u, 0x10u);
  // Scalar barrier of an integer and of a long double (x87).
  EXPECT_EQ(vk::opaque(41) + 1, 42);
  // Long double arithmetic reports in the x87 status word, which flagsOf doesn't read. Its flags
  // are sticky, so they are cleared before the division and again after the check.
  vk::x87_clear_exceptions();
  long double z = vk::opaque(0.0L);
  vk::force_eval(z / z);
  EXPECT_NE(vk::x87_status_word() & 0x01, 0);
  vk::x87_clear_exceptions();
}

}  // namespace
