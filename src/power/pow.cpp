// The real Pow kernels. Per lane, with x the base and y the exponent:
//   log2 x = e + T[j] + log2(mx r): mx the significand in [1/2, 1) (A11: [1, 2)), r a short
//     reciprocal on a 1/32 grid (64f A26: 1/16) from the 14-bit approximation, T[j] = -log2 r
//     (one added where the exponent e absorbs a factor 2), u = mx r - 1 exact, and a polynomial
//     in u, carried as a pair Lh + Ll in the upper classes;
//   t = y log2 x with its products rounded toward zero, split by a shifter added rounding down
//     into floor(t) (the exponent), a 1/16 or 1/32 step (the table row) and r' >= 0;
//   2^t = 2^floor(t) 2^(j/16) 2^r' with a short polynomial.
// Lanes with x <= 0, an infinite or NaN operand, or |t| beyond 125.5 (64f: 1021.5) go to the
// special-case routine, so every vector result is a normal number.
#include <bit>

#include "explog/exp.h"
#include "explog/expm1.h"
#include "frame/frame.h"
#include "frame/kernels.h"
#include "power/pow.h"

namespace vekvm {

namespace {

enum class Cls { kLow, kMid, kHigh };  // A11/A26, A21/A50, A24/A53

// Clears the bit below the sign: no change for |r'| < 2, a bounded value for a special lane.
inline f32x16 boundedRem(f32x16 r) { return r & f32(0xbfffffffu); }
inline f64x8 boundedRem(f64x8 r) { return r & f64(0xbfffffffffffffffull); }

// The steps rounded toward zero of t = y (Lh + Ll): t0 = y Lh, pl = y Ll + (y Lh - t0) (the
// parenthesis exact) and t = t0 + pl; then N = v + S rounded down, v = t0 (kFromT0) or t, S a shifter whose unit in
// the last place is 1/G. Here one rounding window serves every step: for |v| within the vector
// path (|v| <= 1021.5 < 2^10), v + S rounded down is exactly S + floor(G v) / G, and G v, its
// floor, the division by G and the sum are exact (lanes beyond go to the special routine).
template <bool kFromT0, class V>
inline void towardZeroPair(V Lh, V Ll, V y, V S, V G, V invG, V& t0, V& pl, V& t, V& N) {
#if defined(VEKVM_SIMD_AVX2)
  rounded_group<kZero, 3>(
      [&S, &G, &invG](V& Lh, V& Ll, V& y, V& t0, V& pl, V& t, V& N) {
        t0 = Lh * y;
        const V pe = fma(Lh, y, -t0);
        pl = fma(Ll, y, pe);
        t = t0 + pl;
        N = roundscale<kRsDown | kRsNoInexact>((kFromT0 ? t0 : t) * G) * invG + S;
      },
      Lh, Ll, y, t0, pl, t, N);
#else
  (void)G, (void)invG;
  t0 = mul_r<kZero>(Lh, y);
  const V pe = fma_r<kZero>(Lh, y, -t0);
  pl = fma_r<kZero>(Ll, y, pe);
  t = add_r<kZero>(t0, pl);
  N = add_r<kDown>(kFromT0 ? t0 : t, S);
#endif
}

// The same for a single-part L = u p + base: L, t = y L and pe = y L - t (exact), each rounded
// toward zero, and N = t + S rounded down.
template <class V>
inline void towardZeroFma(V u, V p, V base, V y, V S, V G, V invG, V& t, V& pe, V& N) {
#if defined(VEKVM_SIMD_AVX2)
  rounded_group<kZero, 4>(
      [&S, &G, &invG](V& u, V& p, V& base, V& y, V& t, V& pe, V& N) {
        const V L = fma(u, p, base);
        t = L * y;
        pe = fma(L, y, -t);
        N = roundscale<kRsDown | kRsNoInexact>(t * G) * invG + S;
      },
      u, p, base, y, t, pe, N);
#else
  (void)G, (void)invG;
  const V L = fma_r<kZero>(u, p, base);
  t = mul_r<kZero>(L, y);
  N = add_r<kDown>(t, S);
  pe = fma_r<kZero>(L, y, -t);
#endif
}

// t = y L and pe = y L - t (exact) rounded toward zero, N = t + S rounded down.
template <class V>
inline void towardZeroSingle(V L, V y, V S, V G, V invG, V& t, V& pe, V& N) {
#if defined(VEKVM_SIMD_AVX2)
  rounded_group<kZero, 2>(
      [&S, &G, &invG](V& L, V& y, V& t, V& pe, V& N) {
        t = L * y;
        pe = fma(L, y, -t);
        N = roundscale<kRsDown | kRsNoInexact>(t * G) * invG + S;
      },
      L, y, t, pe, N);
#else
  (void)G, (void)invG;
  t = mul_r<kZero>(L, y);
  pe = fma_r<kZero>(L, y, -t);
  N = add_r<kDown>(t, S);
#endif
}

template <Cls C>
struct Pow32 {
  using T = float;
  static constexpr int kBlock = 32;
  static constexpr float kFill = 1.0f;  // 1^1: nothing raised in dead lanes
  static f32x16 apply(f32x16 x, f32x16 y, mask16& special) {
    f32x16 Lh, Ll;
    if constexpr (C != Cls::kLow) {
      const f32x16 mx = getmant<kMantHalfTo1, kSignNan>(x);
      const f32x16 ge = getexp(x);
      const f32x16 r = roundscale<0x50 | kRsNoInexact>(rcp14(mx));  // 1/32 grid, in [1, 2]
      const f32x16 u = fma(mx, r, f32(0xbf800000u));                // -1.0: exact
      const f32x16 e = select(cmp_lt(r, f32(0x3fc00000u)), ge + splat(1.0f), ge);  // r < 1.5
      const i32x16 j = srl<18>(bits(r));  // 32 (r - 1); r = 2 reads row 0
      const f32x16 Thi = permute2(load(powLog2Table32_32f.hi), j, load(powLog2Table32_32f.hi + 16));
      const f32x16 Tlo = permute2(load(powLog2Table32_32f.lo), j, load(powLog2Table32_32f.lo + 16));
      const f32x16 base = e + Thi;  // exact
      const f32x16 L2E = f32(0x3fb8aa3bu);          // 1.442695
      const f32x16 a1 = f32(0x32a570ccu);           // 1.9259822e-08, the rest of log2 e
      const f32x16 a3 = f32(0x3ef6384fu);           // 0.48089835
      const f32x16 a4 = f32(0xbeb8b3edu);           // -0.36074772
      const f32x16 a5 = f32(0x3e93c705u);           // 0.28862777
      const f32x16 half = f32(0xbf38aa3bu);         // -0.7213475 = -log2(e)/2
      const f32x16 hi1 = fma(L2E, u, base);
      const f32x16 e1 = fma(u, L2E, -(hi1 - base));  // what hi1 lost of L2E u
      if constexpr (C == Cls::kMid) {
        const f32x16 p = fma(fma(fma(fma(a5, u, a4), u, a3), u, half), u, a1);
        const f32x16 lo1 = fma(p, u, Tlo);
        Lh = hi1 + lo1;
        Ll = e1 + (lo1 - (Lh - hi1));
      } else {
        // The square term carried separately with its exact rounding error.
        const f32x16 p = fma(fma(fma(fma(a5, u, a4), u, a3), u, f32(0xb1ae8807u)), u, a1);  // -5.079531e-09
        const f32x16 u2 = u * u;
        const f32x16 u2e = fma(u, u, -u2);
        const f32x16 hi2 = fma(half, u2, hi1);
        const f32x16 lo = fma(p, u, fma(u2e, half, Tlo));
        Lh = hi2 + lo;
        const f32x16 e2 = fma(u2, half, -(hi2 - hi1));
        const f32x16 e3 = lo - (Lh - hi2);
        Ll = (e2 + e1) + e3;
      }
      // y (Lh + Ll) rounded toward zero, so that the split below never sees a carry upward.
      // 1.5*2^19 + 127 (A24: 1.5*2^18 + 127): N's low bits hold floor(16 t) (floor(32 t)) with
      // 127 + floor(t) above them.
      const f32x16 S = C == Cls::kMid ? f32(0x494007f0u) : f32(0x48c00fe0u);  // 786559.0, 393343.0
      const f32x16 G = C == Cls::kMid ? f32(0x41800000u) : f32(0x42000000u);      // 16.0, 32.0
      const f32x16 invG = C == Cls::kMid ? f32(0x3d800000u) : f32(0x3d000000u);   // 0.0625, 0.03125
      f32x16 t0, pl, t, N;
      towardZeroPair<false>(Lh, Ll, y, S, G, invG, t0, pl, t, N);
      const f32x16 n = N - S;
      const f32x16 rr = boundedRem((t - n) + (pl - (t - t0)));
      f32x16 v, scale;
      if constexpr (C == Cls::kMid) {
        const f32x16 E = permute(load(exp2Table16_32f.hi), bits(N));
        // 0.05672149, 0.24017876, 0.6931478
        const f32x16 q = fma(fma(rr, f32(0x3d6854cbu), f32(0x3e75f16cu)), rr, f32(0x3f317222u));
        v = fma(q, rr * E, E);
        scale = from_bits(sll<19>(bits(N)) & i32(0x7f800000));
      } else {
        const f32x16 Ehi = permute2(load(exp2Table32_32f.hi), bits(N), load(exp2Table32_32f.hi + 16));
        const f32x16 Elo = permute2(load(exp2Table32_32f.lo), bits(N), load(exp2Table32_32f.lo + 16));
        // 0.056109004, 0.24021468, 0.69314724
        const f32x16 q = fma(fma(fma(f32(0x3d65d28eu), rr, f32(0x3e75fad6u)), rr, f32(0x3f317219u)), rr, Elo);
        v = fma(q, Ehi, Ehi);
        scale = from_bits(sll<18>(bits(N)) & i32(0x7f800000));
      }
      special = mask16(cmp_le(x, splat(0.0f)) | cmp_neq(x - x, splat(0.0f)) |
                       cmp_neq(y - y, splat(0.0f)) | cmp_nle(abs(t), f32(0x42fb0000u)));  // 125.5
      return v * scale;
    } else {
      const f32x16 mx = getmant<kMant1To2, kSignNan>(x);
      const f32x16 ge = getexp(x);
      const f32x16 r = roundscale<0x50 | kRsNoInexact>(rcp14(mx));  // 1/32 grid, in [1/2, 1]
      const f32x16 u = fma(mx, r, f32(0xbf800000u));                // -1.0
      const f32x16 e = select(cmp_lt(r, f32(0x3f400000u)), ge + splat(1.0f), ge);  // r < 0.75
      const f32x16 base = e + permute(load(powLog2Table16_32f), srl<19>(bits(r)));
      const f32x16 p = fma(fma(fma(u, f32(0xbeb8d89eu), f32(0x3ef65d69u)), u, f32(0xbf38aa39u)), u,
                           f32(0x3fb8aa3bu));  // -0.36102766, 0.4811814, -0.7213474, 1.442695
      const f32x16 S = f32(0x494007f0u);  // 786559.0
      f32x16 t, pe, N;
      // 16.0, 0.0625
      towardZeroFma(u, p, base, y, S, f32(0x41800000u), f32(0x3d800000u), t, pe, N);
      const f32x16 n = N - S;
      const f32x16 rr = boundedRem(pe + (t - n));
      const f32x16 E = permute(load(exp2Table16_32f.hi), bits(N));
      // 0.24027348, 0.6933098
      const f32x16 v = fma(fma(rr, f32(0x3e760a40u), f32(0x3f317cc0u)), rr * E, E);
      const f32x16 scale = from_bits(sll<19>(bits(N)) & i32(0x7f800000));
      special = mask16(cmp_le(x, splat(0.0f)) | cmp_neq(x - x, splat(0.0f)) |
                       cmp_neq(y - y, splat(0.0f)) | cmp_nle(abs(t), f32(0x42fb0000u)));  // 125.5
      return v * scale;
    }
  }
  static int special(const float* x, const float* y, float* out) { return powSpecial_32f(x, y, out); }
};

template <Cls C>
struct Pow64 {
  using T = double;
  static constexpr int kBlock = 32;
  static constexpr double kFill = 1.0;
  static f64x8 apply(f64x8 x, f64x8 y, mask8& special) {
    const f64x8 mx = getmant<kMantHalfTo1, kSignNan>(x);
    const f64x8 ge = getexp(x);
    const f64x8 one = splat(1.0);
    const f64x8 r = C == Cls::kLow ? roundscale<0x40 | kRsNoInexact>(rcp14(mx))   // 1/16 grid
                                   : roundscale<0x50 | kRsNoInexact>(rcp14(mx));  // 1/32 grid
    const f64x8 e = select(cmp_lt(r, splat(1.5)), ge + one, ge);
    f64x8 value, rr;
    if constexpr (C == Cls::kLow) {
      const f64x8 u = fma(mx, r, -one);
#if defined(VEKVM_SIMD_AVX2)
      // A two-register permute takes several instructions per lane group here: scalar loads.
      f64x8 T[1];
      const double* const logCols[1] = {powLog2Table16_64f};
      gather_columns<1>(logCols, srl<48>(bits(r)) & i64(15), T);
      const f64x8 base = e + T[0];
#else
      const f64x8 base = e + permute2(load(powLog2Table16_64f), srl<48>(bits(r)), load(powLog2Table16_64f + 8));
#endif
      const f64x8 u2 = u * u;
      // 0.20645333095336202, -0.24075888383571067, 0.2885387573943004, -0.3606736083540536,
      // 0.48089834702210205, -0.7213475204630959
      const f64x8 p = fma(fma(fma(f64(0x3fca6d10104c2777ull), u, f64(0xbfced12fe625de19ull)), u2,
                              fma(f64(0x3fd2776b43a8c495ull), u, f64(0xbfd71546c21a4d60ull))),
                          u2, fma(f64(0x3fdec709dc4a43c9ull), u, f64(0xbfe71547652e11ecull)));
      const f64x8 L = fma(u2, p, fma(u, f64(0x3ff71547652b82f4ull), base));  // 1.4426950408889612
      const f64x8 S = f64(0x42f8000000003ff0ull);  // 1.5*2^48 + 1023: a 1/16 grid
      f64x8 t, pe, N;
      // 16.0, 0.0625
      towardZeroSingle(L, y, S, f64(0x4030000000000000ull), f64(0x3fb0000000000000ull), t, pe, N);
      value = t;
      rr = boundedRem((t - (N - S)) + pe);
#if defined(VEKVM_SIMD_AVX2)
      f64x8 Ecol[1];
      const double* const expCols[1] = {exp2Table16_64f.hi};
      gather_columns<1>(expCols, bits(N) & i64(15), Ecol);
      const f64x8 E = Ecol[0];
#else
      const f64x8 E = permute2(load(exp2Table16_64f.hi), bits(N), load(exp2Table16_64f.hi + 8));
#endif
      // 0.05672148645855537, 0.24017874223952365
      const f64x8 q = fma(fma(f64(0x3fad0a9942a3d753ull), rr, f64(0x3fcebe2d518e7c49ull)), rr,
                          f64(0x3fe62e444056bf23ull));  // 0.6931477791422122
      const f64x8 v = fma(q, rr * E, E);
      special = mask8(cmp_le(x, splat(0.0)) | cmp_neq(x - x, splat(0.0)) | cmp_neq(y - y, splat(0.0)) |
                      cmp_nle(abs(value), f64(0x408fec0000000000ull)));  // 1021.5
      return v * from_bits(sll<48>(bits(N)) & i64(0x7ff0000000000000ll));
    } else {
      const i64x8 j = srl<47>(bits(r));
#if defined(VEKVM_SIMD_AVX2)
      // Row j & 31 = 32 (r - 1) mod 32 by scalar loads, the index read once for both columns.
      f64x8 T[2];
      const double* const logCols[2] = {powLog2Table32_64f.hi, powLog2Table32_64f.lo};
      gather_columns<2>(logCols, j & i64(31), T);
      const f64x8 base = e + T[0];
      const f64x8 Tlo = T[1];
#else
      // Row j = 32 (r - 1) of a 32-row table in four registers: two permutes and a blend on bit 4.
      const mask8 upper = mask8(~cmp_eq(j & i64(16), i64(0)));
      const auto row = [&](const double* t) {
        return select(upper, permute2(load(t + 16), j, load(t + 24)), permute2(load(t), j, load(t + 8)));
      };
      const f64x8 base = e + row(powLog2Table32_64f.hi);
      const f64x8 Tlo = row(powLog2Table32_64f.lo);
#endif
      f64x8 Lh, Ll;
      if constexpr (C == Cls::kMid) {
        const f64x8 u = fma(mx, r, -one);
        const f64x8 L2E = f64(0x3ff71547652b82feull);  // 1.4426950408889634
        const f64x8 a2 = f64(0xbfe71547652b82feull);  // -0.7213475204444817: -log2(e)/2
        const f64x8 u2 = u * u;
        const f64x8 u2e = fma(u, u, -u2);
        // 0.16038822625577315, -0.18041677509176682, 0.20609927020561977, -0.24044915873623204,
        // 0.2885390081799307, -0.3606737602232487, 0.4808983469629877, 8.421822774076385e-18
        const f64x8 P =
            fma(fma(fma(fma(f64(0x3fc48799f5374b96ull), u, f64(0xbfc717e59a559f5dull)), u2,
                        fma(f64(0x3fca6175fca19d03ull), u, f64(0xbfcec709bc8fb8dfull))),
                    u2, fma(f64(0x3fd2776c50f03272ull), u, f64(0xbfd71547652bc9eaull))),
                u2, fma(f64(0x3fdec709dc3a03fcull), u, f64(0x3c636b5ddffe5b67ull)));
        const f64x8 hi1 = fma(L2E, u, base);
        const f64x8 hi2 = fma(a2, u2, hi1);
        const f64x8 lo = fma(P, u2, fma(u2e, a2, Tlo));
        Lh = hi2 + lo;
        // 2.0355736058257225e-17
        const f64x8 e1 = fma(u, f64(0x3c7777f3ee5e912full), fma(u, L2E, -(hi1 - base)));
        const f64x8 e2 = fma(u2, a2, -(hi2 - hi1));
        const f64x8 e3 = lo - (Lh - hi2);
        Ll = e3 + (e1 + e2);
      } else {
        const f64x8 half = splat(0.5);
        const f64x8 w = fma(mx * half, r, -half);  // u/2, exact
        const f64x8 L2E2 = f64(0x40071547652b82feull);  // 2.8853900817779268: 2 log2 e
        const f64x8 hi1 = fma(L2E2, w, base);
        const f64x8 d1 = hi1 - base;
        const f64x8 w2 = w * w, w4 = w2 * w2;
        // The square term from the rounded linear term: -2 log2(e) w^2 = -w d1 up to e1 w.
        const f64x8 hi2 = fnma(w, d1, hi1);
        const f64x8 e2 = fma(w, d1, -(hi1 - hi2));
        f64x8 e1 = fma(L2E2, w, -d1);
        e1 = fnma(e1, w, e1);
        // -147.81949020589988, 82.1130963426615, -46.16623558520178, 26.380707257740216,
        // -15.388747102981883, 9.233248261732964, -5.770780163555852, 3.847186775703902,
        // -4.0717556105226066e-17, 4.071092972869235e-17
        const f64x8 P =
            fma(fma(fma(fma(f64(0xc0627a394386376full), w, f64(0x4054873cf87141d1ull)), w2,
                        fma(f64(0xc04715473528efc1ull), w, f64(0x403a617607e55815ull))),
                    w4,
                    fma(fma(f64(0xc02ec709dc3b71a1ull), w, f64(0x4022776c50effbdeull)), w2,
                        fma(f64(0xc0171547652b82fcull), w, f64(0x400ec709dc3a03fdull)))),
                w2, fma(f64(0xbc8778d9c7190437ull), w, f64(0x3c8777df70b75d10ull)));
        const f64x8 lo = fma(P, w, Tlo) + (e1 - e2);
        Lh = hi2 + lo;
        Ll = lo - (Lh - hi2);
      }
      const f64x8 S = f64(0x42f8000000003ff0ull);  // 1.5*2^48 + 1023: a 1/16 grid
      f64x8 t0, pl, t, N;
      // 16.0, 0.0625
      towardZeroPair<C == Cls::kMid>(Lh, Ll, y, S, f64(0x4030000000000000ull), f64(0x3fb0000000000000ull), t0, pl, t, N);
      value = C == Cls::kMid ? t0 : t;
      const f64x8 n = N - S;
      rr = boundedRem(C == Cls::kMid ? (t0 - n) + pl : (t - n) + (pl - (t - t0)));
      const f64x8 rr2 = rr * rr;
      // 0.00015741120548571732, 0.0013330645434141127, 0.009618141545265708, 0.0555041083923959,
      // 0.24022650696194106, 0.6931471805599342
      const f64x8 q = fma(fma(fma(f64(0x3f24a1d7f58c2d59ull), rr, f64(0x3f55d7472783d279ull)), rr2,
                              fma(f64(0x3f83b2ad1b14ebaaull), rr, f64(0x3fac6b08d4ad8eb9ull))),
                          rr2, fma(f64(0x3fcebfbdff84554dull), rr, f64(0x3fe62e42fefa398bull)));
      f64x8 v;
#if defined(VEKVM_SIMD_AVX2)
      constexpr int kE = C == Cls::kMid ? 1 : 2;
      f64x8 E[kE];
      const double* const expCols[2] = {exp2Table16_64f.hi, exp2Table16_64f.lo};
      gather_columns<kE>(expCols, bits(N) & i64(15), E);
      const f64x8 Ehi = E[0];
      if constexpr (C == Cls::kMid) {
        v = fma(q, rr * Ehi, Ehi);
      } else {
        v = fma(fma(q, rr, E[kE - 1]), Ehi, Ehi);
      }
#else
      const f64x8 Ehi = permute2(load(exp2Table16_64f.hi), bits(N), load(exp2Table16_64f.hi + 8));
      if constexpr (C == Cls::kMid) {
        v = fma(q, rr * Ehi, Ehi);
      } else {
        const f64x8 Elo = permute2(load(exp2Table16_64f.lo), bits(N), load(exp2Table16_64f.lo + 8));
        v = fma(fma(q, rr, Elo), Ehi, Ehi);
      }
#endif
      special = mask8(cmp_le(x, splat(0.0)) | cmp_neq(x - x, splat(0.0)) | cmp_neq(y - y, splat(0.0)) |
                      cmp_nle(abs(value), f64(0x408fec0000000000ull)));  // 1021.5
      return v * from_bits(sll<48>(bits(N)) & i64(0x7ff0000000000000ll));
    }
  }
  static int special(const double* x, const double* y, double* out) { return powSpecial_64f(x, y, out); }
};

}  // namespace

VEKVM_KERNEL(powKernel_32f_A21, BINARY, 32f, runBinary<Lanewise<Pow32<Cls::kMid>>>)
VEKVM_KERNEL(powKernel_32f_A24, BINARY, 32f, runBinary<Lanewise<Pow32<Cls::kHigh>>>)
VEKVM_KERNEL(powKernel_32f_A11, BINARY, 32f, runBinary<Lanewise<Pow32<Cls::kLow>>>)
VEKVM_KERNEL(powKernel_64f_A50, BINARY, 64f, runBinary<LanewiseSteps<Pow64<Cls::kMid>>>)
VEKVM_KERNEL(powKernel_64f_A53, BINARY, 64f, runBinary<LanewiseSteps<Pow64<Cls::kHigh>>>)
VEKVM_KERNEL(powKernel_64f_A26, BINARY, 64f, runBinary<LanewiseSteps<Pow64<Cls::kLow>>>)

}  // namespace vekvm
