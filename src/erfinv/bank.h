// What the inverse error function kernels (ErfInv, ErfcInv, CdfNormInv) share: their frame
// settings and their table lookups. 32f: per-lane coefficients from 16-entry slices of a constant array, picked inside the register
// file by permutes on the low bits of the interval index and merged by masked blends on its high
// range (no gathers), and the polynomial on them. 64f: the rows of the node and cubic tables.
#pragma once
#include <cstdint>

#include "platform/simd.h"

namespace vekvm::coefficientBank {

// The frame side of a kernel over V: blocks of 32, the dead lanes of a tail on kDeadLane, the
// special lanes to the family's routine.
template <class V, int (*kRoutine)(const V*, V*), V kDeadLane = V(1)>
struct Frame {
  using T = V;
  static constexpr int kBlock = 32;
  static constexpr V kFill = kDeadLane;
  static int special(const V* in, V* out) { return kRoutine(in, out); }
};

// The interval tables the three families lay out alike, one array per coefficient.
struct QuarterOctaves {  // 96 intervals: (g0 + g1 t) + (q0 + ... + q5 t^5)
  float g0[96], g1[96], q0[96], q1[96], q2[96], q3[96], q4[96], q5[96];
};
struct Octaves {  // 32 intervals: c0 + ... + c3 r^3
  float c0[32], c1[32], c2[32], c3[32];
};

// Blend masks of an index vector, made once per vector and shared by every coefficient.
struct Ranges {
  mask16 ge32, ge64;
};
inline Ranges ranges(i32x16 i) { return {cmp_gt(i, i32(31)), cmp_gt(i, i32(63))}; }

// 32 entries: one two-source permute on the low five bits of i.
inline f32x16 pick32(const float* c, i32x16 i) { return permute2(load(c), i, load(c + 16)); }

// 48 entries: slices 0-1 by a two-source permute, slice 2 by a one-source permute (low four
// bits); lanes with i >= 32 take the second.
inline f32x16 pick48(const float* c, i32x16 i, const Ranges& r) {
  return select(r.ge32, permute(load(c + 32), i), permute2(load(c), i, load(c + 16)));
}

// 96 entries: two-source permutes over slices 0-1, 2-3 and 4-5; lanes with i >= 32 take the
// second candidate, then lanes with i >= 64 the third.
inline f32x16 pick96(const float* c, i32x16 i, const Ranges& r) {
  const f32x16 a = permute2(load(c), i, load(c + 16));
  const f32x16 b = permute2(load(c + 32), i, load(c + 48));
  const f32x16 d = permute2(load(c + 64), i, load(c + 80));
  return select(r.ge64, d, select(r.ge32, b, a));
}

// The picks of one index vector as functions of the coefficient array.
struct Pick32 {
  i32x16 i;
  f32x16 operator()(const float* c) const { return pick32(c, i); }
};
struct Pick48 {
  i32x16 i;
  Ranges r;
  f32x16 operator()(const float* c) const { return pick48(c, i, r); }
};
struct Pick96 {
  i32x16 i;
  Ranges r;
  f32x16 operator()(const float* c) const { return pick96(c, i, r); }
};

// c[0] r^(N-1) + ... + c[N-1] on the picked coefficients, highest first: p = fma(p, r, c[k]).
template <class Pick, int N>
inline f32x16 horner(f32x16 r, const Pick& pick, const float* const (&c)[N]) {
  static_assert(N >= 2);
  f32x16 p = fma(pick(c[0]), r, pick(c[1]));
  for (int k = 2; k < N; ++k) p = fma(p, r, pick(c[k]));
  return p;
}

// ---- 64f -----------------------------------------------------------------------------------------
// A node table row {w, e}. Packed rows hold w's bits less `base` in the low 58 bits of the first
// word and six more bits of w below its last in the top six; wLo is their value (unpacked rows:
// not set).
struct NodeRow {
  f64x8 w, wLo, e;
};
template <bool kPacked>
inline NodeRow nodeRow(const uint64_t (*table)[2], i64x8 row, uint64_t base) {
  const int64_t* tab = reinterpret_cast<const int64_t*>(&table[0][0]);
  const i64x8 idx = row + row;
  const i64x8 w0 = gather(tab, idx);
  NodeRow r;
  r.e = from_bits(gather(tab, idx + i64(1)));
  if constexpr (kPacked) {
    r.w = from_bits((w0 & i64(0x03ffffffffffffffll)) + i64(int64_t(base)));
    const f64x8 ulp = (r.w & f64(0x7ff0000000000000ull)) * f64(0x3cb0000000000000ull);  // 2^-52
    r.wLo = from_bits(bits(ulp) | sll<46>(srl<58>(w0))) - ulp;
  } else {
    r.w = from_bits(w0);
  }
  return r;
}

// The cubic of row k of a four-word table at t, the words highest coefficient first
// (kHighFirst) or lowest first.
template <bool kHighFirst>
inline f64x8 cubicRow(const uint64_t (*table)[4], i64x8 k, f64x8 t) {
  const int64_t* tab = reinterpret_cast<const int64_t*>(&table[0][0]);
  const i64x8 idx = sll<2>(k);
  const f64x8 c0 = from_bits(gather(tab, idx));
  const f64x8 c1 = from_bits(gather(tab, idx + i64(1)));
  const f64x8 c2 = from_bits(gather(tab, idx + i64(2)));
  const f64x8 c3 = from_bits(gather(tab, idx + i64(3)));
  if constexpr (kHighFirst) {
    return fma(fma(fma(c0, t, c1), t, c2), t, c3);
  } else {
    return fma(fma(fma(c3, t, c2), t, c1), t, c0);
  }
}

}  // namespace vekvm::coefficientBank
