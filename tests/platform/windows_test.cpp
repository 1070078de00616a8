// Platform layer inside a library call: the fixed-rounding operations (`*_r`, rcp28, rsqrt28,
// exp2_23) give the same bits under the call's floating-point guard as outside any call, and the
// caller sees the flags it would see if they raised none: after the guard, MXCSR holds the
// caller's register, plus inexact only where an operation in the caller's own rounding was
// inexact. Every caller rounding, with inexact already raised or not, with exceptions unmasked
// (the guard then restores the register exactly), and with DAZ and FTZ.
#include "frame/guard.h"
#include "platform_testing.h"

namespace {

using namespace pt;
namespace vk = vekvm;

struct Results {
  Lanes<float> f[9];
  Lanes<double> d[5];
  Lanes<float> g;
  double s[2];
};

// A sequence of fixed-rounding operations, some inexact, some invalid or dividing by zero;
// `callerInexact` puts one inexact operation in the caller's rounding in front.
struct Inputs {
  Lanes<float> xf, yf, zf;
  Lanes<double> xd, yd, zd;
};
Inputs inputs() {
  Inputs in;
  for (int l = 0; l < 16; ++l) {
    in.xf[l] = 1.0f + float(l) * 0x1p-20f;
    in.yf[l] = l % 5 == 0 ? 0.0f : -0.3f * float(l);
    in.zf[l] = in.yf[l] * 50.0f;
  }
  for (int l = 0; l < 8; ++l) {
    in.xd[l] = 3.0 + double(l) * 0x1p-45;
    in.yd[l] = l % 3 == 0 ? -0.0 : 0.7 * double(l) - 2.0;
    in.zd[l] = in.yd[l] * 1e300;
  }
  return in;
}

Results run(const Inputs& in, bool callerInexact) {
  const auto& xd = in.xd;
  vk::f32x16 a = vk::opaque(vec<float>(in.xf)), b = vk::opaque(vec<float>(in.yf)), g = vk::opaque(vec<float>(in.zf));
  vk::f64x8 c = vk::opaque(vec<double>(in.xd)), e = vk::opaque(vec<double>(in.yd)), h = vk::opaque(vec<double>(in.zd));
  Results r{};
  if (callerInexact) r.f[8] = lanes<float>(a / vk::splat(3.0f));
  r.f[0] = lanes<float>(vk::add_r<vk::kNearest>(a, vk::splat(0x1p-30f)));
  r.f[1] = lanes<float>(vk::fma_r<vk::kNearest>(a, b, vk::splat(0x1p-40f)));
  r.f[2] = lanes<float>(vk::div_r<vk::kNearest>(b, b));  // 0/0 in some lanes
  r.f[3] = lanes<float>(vk::fma_r<vk::kZero>(a, vk::f32(0x3eaaaaabu) /* 1/3 */, b));
  r.f[4] = lanes<float>(vk::rcp28(b));                   // 1/0 in some lanes
  r.f[5] = lanes<float>(vk::rsqrt28(b));                 // negative operands
  r.f[6] = lanes<float>(vk::exp2_23(g));
  r.f[7] = lanes<float>(vk::mul_r<vk::kUp>(a, vk::splat(0x1p-140f)));  // underflow
  r.d[0] = lanes<double>(vk::add_r<vk::kNearest>(c, vk::splat(0x1p-60)));
  r.d[1] = lanes<double>(vk::fma_r<vk::kNearest>(c, e, vk::splat(0x1p-70)));
  r.d[2] = lanes<double>(vk::sqrt_r<vk::kNearest>(e));
  r.d[3] = lanes<double>(vk::mul_r<vk::kZero>(c, vk::splat(0x1p1023)));  // overflow
  r.g = lanes<float>(vk::combine(vk::cvt_f32_r<vk::kDown>(c), vk::cvt_f32_r<vk::kNearest>(h)));
  r.d[4] = lanes<double>(vk::rsqrt28(e));
  r.s[0] = vk::add_r<vk::kNearest>(xd[1], 0x1p-70);
  r.s[1] = vk::fma_r<vk::kDown>(xd[2], xd[3], -0.1);
  return r;
}

TEST(PlatformRoundingWindows, InsideACallTheCallersStateAndTheResultsAreKept) {
  const uint32_t configs[] = {0x1f80, 0x3f80, 0x5f80, 0x7f80, 0x9fc0, 0x1fa0, 0x3fa0, 0x5fa0,
                              0x1d80, 0x1d00 | 0x20, 0x7b80, 0x9fe0};
  const Inputs in = inputs();
  for (bool callerInexact : {false, true}) {
    for (uint32_t csr : configs) {
      Results outside, inside;
      uint32_t after;
      {
        vt::FpStateScope scope;
        vk::write_mxcsr(csr | vk::kMxcsrMasks);
        outside = run(in, callerInexact);
      }
      {
        vt::FpStateScope scope;
        vk::write_mxcsr(csr);
        {
          vk::FpEnvironmentGuard guard;
          inside = run(in, callerInexact);
        }
        after = vk::read_mxcsr();
      }
      EXPECT_EQ(std::memcmp(&outside, &inside, sizeof outside), 0) << std::hex << "mxcsr " << csr;
      const bool unmasked = (csr & vk::kMxcsrMasks) != vk::kMxcsrMasks;
      const uint32_t want = unmasked ? csr : (csr | (callerInexact ? vk::kMxcsrInexact : 0));
      EXPECT_EQ(after, want) << std::hex << "mxcsr " << csr << (callerInexact ? ", caller's division inexact" : "");
    }
  }
}

}  // namespace
