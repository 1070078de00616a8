// The coefficient-bank lookup of the 32f inverse error function kernels: per-lane coefficients
// from 16-entry slices of a constant array, picked inside the register file by permutes on the
// low bits of the interval index and merged by masked blends on its high range. No gathers.
#pragma once
#include "platform/simd.h"

namespace vekvm::coefficientBank {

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

}  // namespace vekvm::coefficientBank
