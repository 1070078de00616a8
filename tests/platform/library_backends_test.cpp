// The whole library on both backends: every export of this build's libvekvm.so and of the other
// backend's (the path in VEKVM_OTHER_BACKEND_LIBRARY; skipped without it) gives the same status,
// the same output bits and the same MXCSR afterwards, on special and random inputs, in all four
// rounding modes and with denormals-are-zero and flush-to-zero set. scripts/test runs it with the
// generic build's library. VEKVM_BACKENDS_ROUNDS=n repeats the comparison on n sets of inputs
// (default 1), for a deeper check after a kernel change.
//
// NaN results are compared like any other, sign and payload included: where an element meets
// several NaN operands, x86 returns the first source's, and both the platform operations and the
// kernels' own double steps fix which operand that is, so the backends return the same NaN.
//
// Documented exception: kernels that use the 14-bit reciprocal or reciprocal-square-root
// approximation (the logarithms, which round it to a table index, and the cube-root scheme,
// which refines it). The generic backend's rcp14 and rsqrt14 are the correctly rounded values,
// not the processor's tables, so such an element can take a neighbouring table row or start its
// refinement from another seed: its last bits may differ. Those elements are held to twice the
// export's accuracy bound of each other (both lie within the bound of the exact value), and the
// largest distance is printed per family. A family that starts using rcp14 or rsqrt14 joins the
// list below.
#include <dlfcn.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "frame/dispatch.h"
#include "platform_testing.h"

namespace {

using namespace pt;

const std::set<std::string> kLastBitMayDiffer = {"Ln", "Log10", "Log1p", "Atanh", "Cbrt", "InvCbrt",
                                                  "Pow2o3"};

// The accuracy bound of an export in ulps, from its class suffix (1 without a class).
double classBound(const std::string& name) {
  const auto at = name.rfind("_A");
  if (at == std::string::npos) return 1;
  const int b = std::atoi(name.c_str() + at + 2);
  const int p = b > 26 ? 53 : 24;
  return b == 24 || b == 53 ? 1 : std::ldexp(1.0, p - b);
}

constexpr int kLen = 203;  // whole blocks, a tail, every lane position

struct Config {
  uint32_t csr;
  const char* name;
};
const Config kConfigs[] = {{0x1f80, "nearest"},         {0x3f80, "down"},
                           {0x5f80, "up"},              {0x7f80, "toward zero"},
                           {0x9fc0, "nearest DAZ FTZ"}, {0xdf80, "up FTZ"}};

// Inputs: specials, random bit patterns and values of the ranges functions work in.
template <class F> std::vector<F> values(uint64_t seed, int count) {
  std::vector<F> v = specials<F>();
  vt::Rng rng(seed);
  while (int(v.size()) < count) {
    const int k = int(rng.next() % 6);
    F x;
    if (k == 0) {
      if constexpr (sizeof(F) == 4) x = rng.anyFloat(); else x = rng.anyDouble();
    } else if (k == 1) {
      x = F(rng.uniform(-1, 1));
    } else if (k == 2) {
      x = F(rng.uniform(-100, 100));
    } else if (k == 3) {
      x = F(rng.uniform(0, 4));
    } else if (k == 4) {
      x = F(std::ldexp(rng.uniform(1, 2), int(rng.uniform(-60, 60))));
    } else {
      x = F(rng.uniform(-800, 800));
    }
    v.push_back(x);
  }
  v.resize(count);
  return v;
}

struct Buffers {
  std::vector<uint8_t> src1, src2, value, dst1, dst2;
};

size_t elemSize(const std::string& type) { return type == "32f" ? 4 : type == "64f" || type == "32fc" ? 8 : 16; }

Buffers inputs(const vekvm::ExportInfo& e, uint64_t seed) {
  Buffers b;
  const std::string t = e.type, shape = e.shape;
  const bool f32 = t == "32f" || t == "32fc";
  const size_t inElem = shape == "R2C" ? elemSize(t) / 2 : elemSize(t);
  const size_t outElem = shape == "C2R" ? elemSize(t) / 2 : elemSize(t);
  auto fill = [&](std::vector<uint8_t>& out, size_t elem, uint64_t s) {
    const size_t scalars = kLen * elem / (f32 ? 4 : 8);
    out.resize(kLen * elem);
    if (f32) {
      const auto v = values<float>(s, int(scalars));
      std::memcpy(out.data(), v.data(), out.size());
    } else {
      const auto v = values<double>(s, int(scalars));
      std::memcpy(out.data(), v.data(), out.size());
    }
  };
  fill(b.src1, inElem, seed);
  fill(b.src2, inElem, seed * 3 + 1);
  b.value.assign(b.src2.begin() + 7 * inElem, b.src2.begin() + 8 * inElem);  // a random scalar operand
  b.dst1.assign(kLen * outElem, 0xa5);
  b.dst2.assign(kLen * outElem, 0x5a);
  return b;
}

// Calls one export by its shape; returns the status.
int call(void* fn, const vekvm::ExportInfo& e, const Buffers& in, Buffers& out) {
  const std::string shape = e.shape, t = e.type;
  const void* s1 = in.src1.data();
  const void* s2 = in.src2.data();
  void* d1 = out.dst1.data();
  void* d2 = out.dst2.data();
  if (shape == "UNARY" || shape == "C2R" || shape == "R2C")
    return reinterpret_cast<int (*)(const void*, void*, int)>(fn)(s1, d1, kLen);
  if (shape == "BINARY") return reinterpret_cast<int (*)(const void*, const void*, void*, int)>(fn)(s1, s2, d1, kLen);
  if (shape == "TWOOUT") return reinterpret_cast<int (*)(const void*, void*, void*, int)>(fn)(s1, d1, d2, kLen);
  // SCALAR: the value is passed by value in its own type.
  if (t == "32f") { float v; std::memcpy(&v, in.value.data(), 4); return reinterpret_cast<int (*)(const void*, float, void*, int)>(fn)(s1, v, d1, kLen); }
  if (t == "64f") { double v; std::memcpy(&v, in.value.data(), 8); return reinterpret_cast<int (*)(const void*, double, void*, int)>(fn)(s1, v, d1, kLen); }
  if (t == "32fc") { vek32fc v; std::memcpy(&v, in.value.data(), 8); return reinterpret_cast<int (*)(const void*, vek32fc, void*, int)>(fn)(s1, v, d1, kLen); }
  vek64fc v;
  std::memcpy(&v, in.value.data(), 16);
  return reinterpret_cast<int (*)(const void*, vek64fc, void*, int)>(fn)(s1, v, d1, kLen);
}

// Distance in ulps between two values of one format that differ in their bits (a NaN is apart
// from everything else, another NaN included).
template <class F> double ulpsApart(F a, F b) {
  if (std::isnan(a) || std::isnan(b)) return INFINITY;
  auto key = [](F x) {
    const auto u = bitsOf(x);
    using S = std::make_signed_t<decltype(u)>;
    return (u >> (sizeof(F) * 8 - 1)) ? -S(u & ~(decltype(u)(1) << (sizeof(F) * 8 - 1))) : S(u);
  };
  return std::fabs(double(key(a)) - double(key(b)));
}

TEST(PlatformLibraryBackends, EveryExportAgreesBitForBit) {
  const char* other = std::getenv("VEKVM_OTHER_BACKEND_LIBRARY");
  if (!other || !*other) GTEST_SKIP() << "set VEKVM_OTHER_BACKEND_LIBRARY to the other backend's libvekvm.so";
  void* mine = vt::library();
  void* theirs = dlopen(other, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(theirs, nullptr) << dlerror();
  ASSERT_NE(mine, theirs);
  int compared = 0, lastBit = 0, reported = 0;
  std::map<std::string, double> maxApart;
  const char* roundsText = std::getenv("VEKVM_BACKENDS_ROUNDS");
  const int exports = vekvm::kEntryCount - 1, rounds = roundsText ? std::max(1, std::atoi(roundsText)) : 1;
  for (int n = 0; n < exports * rounds; ++n) {
    const int i = n % exports, round = n / exports;
    const vekvm::ExportInfo& e = vekvm::kExportInfo[i];
    void* f1 = dlsym(mine, e.name);
    void* f2 = dlsym(theirs, e.name);
    ASSERT_TRUE(f1 && f2) << e.name << " is missing from one library: both must be built from the same sources";
    const bool f32 = std::string(e.type) == "32f" || std::string(e.type) == "32fc";
    const bool approx = kLastBitMayDiffer.count(e.family) != 0;
    const double tolerance = 2 * classBound(e.name);
    for (const Config& c : kConfigs) {
      const Buffers in = inputs(e, uint64_t(i) * 17 + 5 + uint64_t(round) * 1000003);
      Buffers o1 = in, o2 = in;
      int st1, st2;
      uint32_t m1, m2;
      {
        vt::FpStateScope scope;
        vekvm::write_mxcsr(c.csr);
        st1 = call(f1, e, in, o1);
        m1 = vekvm::read_mxcsr();
      }
      {
        vt::FpStateScope scope;
        vekvm::write_mxcsr(c.csr);
        st2 = call(f2, e, in, o2);
        m2 = vekvm::read_mxcsr();
      }
      ++compared;
      bool same = st1 == st2 && m1 == m2 && o1.dst1 == o2.dst1 && o1.dst2 == o2.dst2;
      if (!same && st1 == st2 && m1 == m2) {
        // Element by element: equal bits, or within twice the bound where documented.
        same = true;
        for (const auto* pair : {&o1.dst1, &o1.dst2}) {
          const auto& a = *pair;
          const auto& b = pair == &o1.dst1 ? o2.dst1 : o2.dst2;
          for (size_t k = 0; k < a.size(); k += f32 ? 4 : 8) {
            if (std::memcmp(&a[k], &b[k], f32 ? 4 : 8) == 0) continue;
            double d;
            if (f32) { float x, y; std::memcpy(&x, &a[k], 4); std::memcpy(&y, &b[k], 4); d = ulpsApart(x, y); }
            else { double x, y; std::memcpy(&x, &a[k], 8); std::memcpy(&y, &b[k], 8); d = ulpsApart(x, y); }
            if (approx && d <= tolerance) {
              ++lastBit;
              maxApart[e.family] = std::max(maxApart[e.family], d);
            } else {
              same = false;
            }
          }
        }
      }
      if (!same && reported++ < 40) {
        size_t k = 0;
        while (k < o1.dst1.size() && o1.dst1[k] == o2.dst1[k]) ++k;
        std::string detail;
        if (k < o1.dst1.size()) {
          const size_t w = f32 ? 4 : 8, at = k / w * w;
          char buf[160];
          uint64_t x = 0, y = 0;
          std::memcpy(&x, &o1.dst1[at], w);
          std::memcpy(&y, &o2.dst1[at], w);
          std::snprintf(buf, sizeof buf, " (output scalar %zu: %llx / %llx)", at / w, (unsigned long long)x,
                        (unsigned long long)y);
          detail = buf;
        }
        ADD_FAILURE() << e.name << " under " << c.name << ": status " << st1 << " / " << st2 << ", MXCSR "
                      << std::hex << m1 << " / " << m2 << std::dec << ", first differing output byte "
                      << k << " of " << o1.dst1.size() << detail;
      }
    }
  }
  std::printf("  %d export calls compared; %d elements of the documented approximation families apart\n",
              compared, lastBit);
  for (const auto& [family, d] : maxApart) std::printf("    %-8s at most %g ulp apart\n", family.c_str(), d);
  dlclose(theirs);
}

}  // namespace
