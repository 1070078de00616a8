// Shared pieces of the 32f sine and cosine tests: bit-exact cases at three positions of an
// array, agreement of whole arrays with one-element calls, and accuracy sweeps against MPFR.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../explog/explog_testing.h"

namespace t32 {

using Kernel = et::Kernel<float>;

struct Case {
  uint32_t x, y;  // input and expected result bits
  int status;
};

// Each case alone (len 1), inside a block (element 5 of 40) and in the tail (element 35 of 40).
inline void runCases(Kernel* k, const char* name, const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    for (auto [pos, len] : {std::pair{0, 1}, std::pair{5, 40}, std::pair{35, 40}}) {
      float y;
      const int st = et::callAt<float>(k, vt::f32(c.x), y, pos, len, 0.5f);
      EXPECT_EQ(vt::bitsOf(y), c.y) << name << " x=" << vt::hexOf(vt::f32(c.x)) << " pos " << pos
                                    << " got " << vt::hexOf(y);
      EXPECT_EQ(st, c.status) << name << " x=" << vt::hexOf(vt::f32(c.x)) << " pos " << pos;
    }
  }
}

// Inputs mixing the fast path, the large path and the non-finite lanes.
inline std::vector<float> mixedInputs(int n) {
  vt::Rng rng(0x51c05u);
  std::vector<float> v(n);
  for (int i = 0; i < n; ++i) {
    switch (i % 5) {
      case 0: v[i] = float(rng.uniform(-10000, 10000)); break;
      case 1: v[i] = rng.anyFloat(); if (!std::isfinite(v[i])) v[i] = 3e38f; break;
      case 2: v[i] = float(rng.uniform(-4, 4)); break;
      case 3: v[i] = float(rng.uniform(-1e6, 1e6)); break;
      default: v[i] = float(rng.uniform(-20000, 20000)); break;
    }
  }
  return v;
}

// Whole arrays of several counts agree bit for bit with one-element calls, and the status is
// that of the events: StatusDomain for an infinity anywhere, nothing for NaNs.
inline void checkArrays(Kernel* k, const char* name) {
  for (int len : {1, 15, 16, 17, 31, 32, 33, 64, 100}) {
    for (int variant = 0; variant < 3; ++variant) {
      std::vector<float> in = mixedInputs(len);
      int want = 0;
      if (variant == 1) in[len / 2] = vt::f32(0x7fa00001);  // a signalling NaN only
      if (variant == 2) {
        in[len - 1] = vt::f32(0xff800000);  // -Inf last, a NaN before it
        if (len > 1) in[0] = vt::f32(0xffc00123);
        want = 19;
      }
      vt::Guarded<float> src(len), dst(len);
      for (int i = 0; i < len; ++i) src[i] = in[i];
      EXPECT_EQ(k(src.data(), dst.data(), len), want) << name << " len " << len;
      for (int i = 0; i < len; ++i) {
        float y;
        et::callAt<float>(k, in[i], y);
        ASSERT_EQ(vt::bitsOf(dst[i]), vt::bitsOf(y)) << name << " len " << len << " i " << i
                                                     << " x " << vt::hexOf(in[i]);
      }
      // In place gives the same.
      EXPECT_EQ(k(src.data(), src.data(), len), want);
      for (int i = 0; i < len; ++i) ASSERT_EQ(vt::bitsOf(src[i]), vt::bitsOf(dst[i]));
    }
  }
}

// Accuracy inputs: uniform in value over the fast range, every binade alike over the whole
// finite range, and the floats nearest the multiples of pi/2 (where the remainder cancels) in
// the fast range and in the large range.
inline std::vector<float> accuracyInputs(int nLin, int nBits, int nNear) {
  vt::Rng rng(0x7219u);
  std::vector<float> xs;
  for (int i = 0; i < nLin; ++i) xs.push_back(float(rng.uniform(-10000, 10000)));
  for (int i = 0; i < nBits; ++i) {
    const float x = vt::f32((uint32_t(rng.next()) & 0xff7fffffu) | (uint32_t(rng.next() & 1) << 31));
    xs.push_back(std::isfinite(x) ? x : 1.0f);
  }
  mpfr_t pi, m;
  mpfr_init2(pi, 400);
  mpfr_init2(m, 400);
  mpfr_const_pi(pi, MPFR_RNDN);
  mpfr_div_2ui(pi, pi, 1, MPFR_RNDN);
  for (int i = 0; i < nNear; ++i) {
    // m pi/2 for m up to 6366 (|x| <= 10000) and for random m up to 2^60.
    const uint64_t mult = i % 2 ? 1 + rng.next() % 6366 : 1 + (rng.next() >> (4 + rng.next() % 56));
    mpfr_set_ui(m, mult, MPFR_RNDN);
    mpfr_mul(m, m, pi, MPFR_RNDN);
    const float c = mpfr_get_flt(m, MPFR_RNDN);
    for (float v : {c, std::nextafter(c, 0.0f), std::nextafter(c, INFINITY)})
      if (std::isfinite(v)) xs.push_back(i % 3 ? v : -v);
  }
  mpfr_clear(pi);
  mpfr_clear(m);
  return xs;
}

struct Fig {
  double nearest;   // max ulp error in round-to-nearest
  double directed;  // max ulp error over the three directed modes (against the exact value)
};

// Max error in every mode; prints one line per mode.
inline Fig measureAll(Kernel* k, const char* name, et::MpfrFn f, const std::vector<float>& xs) {
  Fig fig{0, 0};
  for (const auto& mode : vt::kRoundingModes) {
    const et::Worst w = et::measure<float>(k, f, xs, mode);
    std::printf("  %-16s %-12s %.3f ulp (at %a); %zu inputs\n", name, mode.name, w.ulp, w.at,
                xs.size());
    double& slot = mode.mpfr == MPFR_RNDN ? fig.nearest : fig.directed;
    if (w.ulp > slot) slot = w.ulp;
  }
  return fig;
}

}  // namespace t32
