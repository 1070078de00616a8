// Every complex element-loop export against a committed record of its results: the bits of each
// result, the status of each call and the MXCSR and x87 state after it, on hard inputs (parts
// near the unit circle, huge, tiny and subnormal, infinities, NaNs, zeros, small integers,
// multiples of pi/2, the helpers' range boundaries) in all four rounding modes, with and without
// DAZ/FTZ, and with the caller's x87 control word at 64-bit (0x037f) and 53-bit (0x027f)
// precision. The loops' speed work must not change a single bit of what they compute.
//
// The record (loops_identity.ref) holds, per export, one 32-bit digest per configuration over
// the first kShort elements and over the first kLong. The default run checks the short digests;
// VEKVM_CPLX_IDENTITY=full also checks the long ones (10^5 elements per export and
// configuration, about a minute). VEKVM_CPLX_IDENTITY_LIB=<path of another libvekvm.so> compares
// element by element against that build instead and names the first difference;
// VEKVM_CPLX_IDENTITY_WRITE=<file> writes a new record from this build.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "vekvm_test.h"

namespace {

constexpr int kShort = 1500;
constexpr int kLong = 100000;

enum class Shape { kUnary, kBinary, kScalar };

struct Loop {
  const char* family;
  bool single;  // 32fc, else 64fc
  Shape shape;
};

const Loop kLoops[] = {
    {"Acos", true, Shape::kUnary},   {"Acos", false, Shape::kUnary},  {"Acosh", true, Shape::kUnary},
    {"Acosh", false, Shape::kUnary}, {"Asin", true, Shape::kUnary},   {"Asin", false, Shape::kUnary},
    {"Asinh", true, Shape::kUnary},  {"Asinh", false, Shape::kUnary}, {"Atan", true, Shape::kUnary},
    {"Atan", false, Shape::kUnary},  {"Atanh", true, Shape::kUnary},  {"Atanh", false, Shape::kUnary},
    {"Cos", true, Shape::kUnary},    {"Cos", false, Shape::kUnary},   {"Cosh", true, Shape::kUnary},
    {"Cosh", false, Shape::kUnary},  {"Log10", true, Shape::kUnary},  {"Log10", false, Shape::kUnary},
    {"Pow", true, Shape::kBinary},   {"Pow", false, Shape::kBinary},  {"Powx", true, Shape::kScalar},
    {"Powx", false, Shape::kScalar}, {"Sin", true, Shape::kUnary},    {"Sin", false, Shape::kUnary},
    {"Sinh", true, Shape::kUnary},   {"Sinh", false, Shape::kUnary},  {"Sqrt", false, Shape::kUnary},
    {"Tan", true, Shape::kUnary},    {"Tan", false, Shape::kUnary},   {"Tanh", true, Shape::kUnary},
    {"Tanh", false, Shape::kUnary},
};

// The 16 caller states: rounding mode x DAZ/FTZ x x87 precision.
struct Config {
  uint32_t mxcsr;
  uint16_t cw;
};
std::vector<Config> configs() {
  std::vector<Config> v;
  for (const auto& m : vt::kRoundingModes)
    for (uint32_t dazftz : {0u, 0x8040u})
      for (uint16_t cw : {uint16_t(0x037f), uint16_t(0x027f)}) v.push_back({vt::kMxcsrDefault | m.rc | dazftz, cw});
  return v;
}

std::vector<std::string> exportNames(const Loop& l) {
  std::vector<std::string> v;
  const char* classes[3][2] = {{"A21", "A50"}, {"A24", "A53"}, {"A11", "A26"}};
  for (auto& c : classes)
    v.push_back(std::string("veks") + l.family + (l.single ? "_32fc_" : "_64fc_") + c[l.single ? 0 : 1]);
  return v;
}

// ---- hard inputs ------------------------------------------------------------------------------
// One part, drawn from a mixture of the regions where the routines branch or lose accuracy.
// Only integer operations, ldexp and correctly rounded basic operations in round to nearest
// (the inputs are made before any caller state is set), so the stream is the same everywhere.
double part(vt::Rng& r, bool single) {
  const int emax = single ? 127 : 1023, emin = single ? -149 : -1074;
  const double tiny = single ? 0x1p-149 : 0x1p-1074;
  auto sgn = [&](double v) { return (r.next() & 1) ? -v : v; };
  auto mant = [&]() { return 1.0 + double(r.next() >> 12) * 0x1p-52; };
  switch (r.next() % 14) {
    case 0:
      return single ? double(vt::f32(uint32_t(r.next()))) : vt::f64(r.next());  // any bits
    case 1:
      return r.uniform(-4.0, 4.0);
    case 2:
      return r.uniform(-800.0, 800.0);
    case 3: {  // specials
      static const double s[] = {0.0, 1.0, 2.0, 0.5, 10.0, std::numeric_limits<double>::infinity(),
                                 std::numeric_limits<double>::quiet_NaN(), 0x1p-1022, 0x1p-126, 0x1p1023,
                                 0x1.fffffe0p127, std::numeric_limits<double>::max(), 0x1p-1074, 0x1p-149,
                                 1024.0, 3.0, 0.25, 26.166015625, 32.0, 11356.5234};
      return sgn(s[r.next() % (sizeof s / sizeof s[0])]);
    }
    case 4:
      return sgn(std::ldexp(mant(), int(r.next() % 60) + emin));  // tiny and subnormal
    case 5:
      return sgn(std::ldexp(mant(), emax - int(r.next() % 40)));  // huge
    case 6:
      return sgn(std::ldexp(mant(), int(r.next() % 100) - 80));  // the helpers' thresholds
    case 7:
      return sgn(1.0 + sgn(std::ldexp(mant(), -int(r.next() % 60) - 1)));  // near +-1
    case 8:
      return sgn(double(int(r.next() % 41) - 20) * (r.next() & 1 ? 1.0 : 0.5));  // small integers
    case 9: {  // near multiples of pi/2, and large arguments of the reduction
      double k = double(int64_t(r.next() % 2000001) - 1000000);
      double v = k * 0x1.921fb54442d18p0 + sgn(std::ldexp(mant(), -int(r.next() % 50) - 20));
      return (r.next() & 3) == 0 ? sgn(std::ldexp(mant(), int(r.next() % 45) + 28)) : v;
    }
    case 10:
      return sgn(std::ldexp(1.0, int(r.next() % 2200) - 1100));  // powers of two
    case 11:
      return sgn(r.uniform(700.0, 720.0) / (single ? 8.0 : 1.0));  // overflow edge of e^x
    case 12:
      return sgn(tiny * double(r.next() % 8 + 1));
    default:
      return sgn(std::ldexp(mant(), int(r.next() % 72) - 60));
  }
}

// One element: the two parts, either independent or (one in four) on or near the unit circle.
void element(vt::Rng& r, bool single, double* re, double* im) {
  if (r.next() % 4 == 0) {
    double x = r.uniform(-1.0, 1.0);
    double y = std::sqrt(1.0 - x * x);
    uint64_t bx = vt::bitsOf(x) + (r.next() % 7) - 3, by = vt::bitsOf(y) + (r.next() % 7) - 3;
    *re = vt::f64(bx), *im = (r.next() & 1) ? -vt::f64(by) : vt::f64(by);
    if (single) *re = double(float(*re)), *im = double(float(*im));
    if (r.next() % 8 == 0) *re = 0.0;
    return;
  }
  *re = part(r, single), *im = part(r, single);
  if (r.next() % 16 == 0) *im = (r.next() & 1) ? 0.0 : -0.0;
  if (r.next() % 16 == 0) *re = (r.next() & 1) ? 0.0 : -0.0;
  if (single) *re = double(float(*re)), *im = double(float(*im));  // huge parts become infinite
}

template <class C>
std::vector<C> inputs(uint64_t seed, bool single, int n) {
  vt::Rng r(seed);
  std::vector<C> v(n);
  for (auto& c : v) {
    double re, im;
    element(r, single, &re, &im);
    c.re = decltype(c.re)(re), c.im = decltype(c.im)(im);
  }
  return v;
}

uint64_t seedOf(const Loop& l, int which) {
  uint64_t h = 0xcbf29ce484222325ull + uint64_t(which) * 0x9e37;
  for (const char* p = l.family; *p; ++p) h = (h ^ uint8_t(*p)) * 0x100000001b3ull;
  return h ^ (l.single ? 0x55 : 0xaa);
}

// ---- running one export under one configuration ----------------------------------------------
// What one call left behind: the status, MXCSR, the x87 control word and the x87 exception and
// stack-top bits (the condition codes are not part of the contract).
struct CallState {
  int status;
  uint32_t mxcsr;
  uint16_t cw, sw;
  bool operator==(const CallState& o) const {
    return status == o.status && mxcsr == o.mxcsr && cw == o.cw && sw == o.sw;
  }
};

struct LoopRun {
  std::vector<uint64_t> bits;     // result parts, in order
  std::vector<CallState> calls;   // per call
  std::vector<int> callEnd;       // element index after each call
};

template <class C>
LoopRun runExport(void* fp, Shape shape, const std::vector<C>& a, const std::vector<C>& b, int n, const Config& cfg) {
  using T = decltype(C::re);
  LoopRun run;
  std::vector<C> dst(n);
  vt::Rng lens(0x1234567);
  vt::FpStateScope scope;
  int i = 0, call = 0;
  while (i < n) {
    int len = int(lens.next() % 48) + 1;
    if (i < kShort && i + len > kShort) len = kShort - i;  // a call boundary at kShort
    if (i + len > n) len = n - i;
    vt::setX87Control(cfg.cw);
    vt::setMxcsr(cfg.mxcsr);
    int st;
    switch (shape) {
      case Shape::kUnary:
        st = reinterpret_cast<int (*)(const C*, C*, int)>(fp)(a.data() + i, dst.data() + i, len);
        break;
      case Shape::kBinary:
        st = reinterpret_cast<int (*)(const C*, const C*, C*, int)>(fp)(a.data() + i, b.data() + i,
                                                                      dst.data() + i, len);
        break;
      default:  // one exponent per call, from the second stream
        st = reinterpret_cast<int (*)(const C*, C, C*, int)>(fp)(a.data() + i, b[call % b.size()],
                                                               dst.data() + i, len);
        break;
    }
    CallState cs{st, vt::getMxcsr(), vt::getX87Control(), uint16_t(vt::getX87Status() & 0x38bf)};
    vt::setMxcsr(vt::kMxcsrDefault);
    vt::setX87Control(0x037f);
    run.calls.push_back(cs);
    i += len, ++call;
    run.callEnd.push_back(i);
  }
  for (const C& c : dst) {
    if constexpr (sizeof(T) == 4) {
      run.bits.push_back(vt::bitsOf(c.re)), run.bits.push_back(vt::bitsOf(c.im));
    } else {
      run.bits.push_back(vt::bitsOf(c.re)), run.bits.push_back(vt::bitsOf(c.im));
    }
  }
  return run;
}

// Digest of the first n elements and the calls that cover them.
uint32_t digest(const LoopRun& r, int n) {
  uint64_t h = 0x84222325cbf29ce4ull;
  auto mix = [&](uint64_t w) {
    h ^= w;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 29;
  };
  for (int k = 0; k < 2 * n; ++k) mix(r.bits[k]);
  for (size_t c = 0; c < r.calls.size() && r.callEnd[c] <= n; ++c) {
    const CallState& s = r.calls[c];
    mix(uint64_t(uint32_t(s.status)) | uint64_t(s.mxcsr) << 32);
    mix(uint64_t(s.cw) | uint64_t(s.sw) << 16);
  }
  return uint32_t(h ^ (h >> 32));
}

struct Streams {
  std::vector<vek32fc> a32, b32;
  std::vector<vek64fc> a64, b64;
};
Streams streams(const Loop& l, int n) {
  Streams s;
  if (l.single) {
    s.a32 = inputs<vek32fc>(seedOf(l, 0), true, n);
    s.b32 = inputs<vek32fc>(seedOf(l, 1), true, n);
  } else {
    s.a64 = inputs<vek64fc>(seedOf(l, 0), false, n);
    s.b64 = inputs<vek64fc>(seedOf(l, 1), false, n);
  }
  if (l.shape != Shape::kUnary) {  // exponents: mostly moderate, so that powers stay in range
    vt::Rng r(seedOf(l, 2));
    for (int k = 0; k < n; ++k) {
      if (r.next() % 3 == 0) continue;
      double re = r.uniform(-6.0, 6.0), im = r.next() % 3 ? r.uniform(-3.0, 3.0) : 0.0;
      if (r.next() % 4 == 0) re = std::round(re);
      if (l.single) {
        s.b32[k] = {float(re), float(im)};
      } else {
        s.b64[k] = {re, im};
      }
    }
  }
  return s;
}

LoopRun runLoop(void* fp, const Loop& l, const Streams& s, int n, const Config& cfg) {
  return l.single ? runExport(fp, l.shape, s.a32, s.b32, n, cfg) : runExport(fp, l.shape, s.a64, s.b64, n, cfg);
}

std::string hex32(uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "%08x", v);
  return b;
}

// The record: "<export> <n> <digest per configuration>".
std::map<std::string, std::vector<std::string>> readRecord() {
  std::map<std::string, std::vector<std::string>> m;
  std::ifstream in(VEKVM_SOURCE_DIR "/tests/complex/loops_identity.ref");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream ls(line);
    std::string name, n, d;
    ls >> name >> n;
    std::vector<std::string> ds;
    while (ls >> d) ds.push_back(d);
    m[name + " " + n] = ds;
  }
  return m;
}

const char* env(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? v : nullptr;
}

TEST(ComplexLoopIdentity, ResultsStatusesAndFlagsMatchTheRecord) {
  const bool full = env("VEKVM_CPLX_IDENTITY") && std::string(env("VEKVM_CPLX_IDENTITY")) == "full";
  const char* other = env("VEKVM_CPLX_IDENTITY_LIB");
  const char* write = env("VEKVM_CPLX_IDENTITY_WRITE");
  const int n = (full || write) ? kLong : (other ? 20000 : kShort);
  void* otherLib = nullptr;
  if (other) {
    otherLib = dlopen(other, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(otherLib, nullptr) << dlerror();
  }
  auto record = readRecord();
  if (!write && !other) {
    ASSERT_FALSE(record.empty()) << "loops_identity.ref is missing";
  }
  std::ostringstream out;
  out << "# Digests of the complex element-loop exports (tests/complex/loops_identity_test.cpp):\n"
      << "# <export> <elements> <one digest per configuration: rounding mode x DAZ/FTZ x x87 precision>\n";
  const auto cfgs = configs();
  for (const Loop& l : kLoops) {
    Streams s = streams(l, n);
    for (const std::string& name : exportNames(l)) {
      void* fp = vt::symbolOrNull(name.c_str());
      ASSERT_NE(fp, nullptr) << name << " is not exported";
      std::vector<std::string> dShort, dLong;
      for (size_t c = 0; c < cfgs.size(); ++c) {
        LoopRun r = runLoop(fp, l, s, n, cfgs[c]);
        dShort.push_back(hex32(digest(r, kShort)));
        if (n >= kLong) dLong.push_back(hex32(digest(r, kLong)));
        if (otherLib) {
          void* ofp = dlsym(otherLib, name.c_str());
          ASSERT_NE(ofp, nullptr) << name;
          LoopRun o = runLoop(ofp, l, s, n, cfgs[c]);
          bool same = true;
          for (size_t k = 0; k < r.bits.size() && same; ++k) {
            if (r.bits[k] != o.bits[k]) {
              same = false;
              size_t e = k / 2;
              std::ostringstream m;
              if (l.single) {
                m << "(" << vt::hexOf(s.a32[e].re) << ", " << vt::hexOf(s.a32[e].im) << ")";
                if (l.shape == Shape::kBinary) m << " ^ (" << vt::hexOf(s.b32[e].re) << ", " << vt::hexOf(s.b32[e].im) << ")";
              } else {
                m << "(" << vt::hexOf(s.a64[e].re) << ", " << vt::hexOf(s.a64[e].im) << ")";
                if (l.shape == Shape::kBinary) m << " ^ (" << vt::hexOf(s.b64[e].re) << ", " << vt::hexOf(s.b64[e].im) << ")";
              }
              ADD_FAILURE() << name << " config " << c << " element " << e << " part " << k % 2 << " input "
                            << m.str() << ": 0x" << std::hex << r.bits[k] << " against 0x" << o.bits[k];
            }
          }
          for (size_t k = 0; k < r.calls.size() && same; ++k) {
            if (!(r.calls[k] == o.calls[k])) {
              same = false;
              ADD_FAILURE() << name << " config " << c << " call " << k << " status " << r.calls[k].status << "/"
                            << o.calls[k].status << " mxcsr " << std::hex << r.calls[k].mxcsr << "/"
                            << o.calls[k].mxcsr << " cw " << r.calls[k].cw << "/" << o.calls[k].cw << " sw "
                            << r.calls[k].sw << "/" << o.calls[k].sw;
            }
          }
        }
      }
      auto line = [&](int count, const std::vector<std::string>& ds) {
        out << name << " " << count;
        for (auto& d : ds) out << " " << d;
        out << "\n";
        if (write || other) return;
        auto it = record.find(name + " " + std::to_string(count));
        ASSERT_NE(it, record.end()) << name << " " << count << " is not in the record";
        for (size_t c = 0; c < ds.size(); ++c)
          EXPECT_EQ(ds[c], it->second.at(c)) << name << " over " << count << " elements, configuration " << c
                                             << " (MXCSR 0x" << std::hex << cfgs[c].mxcsr << ", x87 0x"
                                             << cfgs[c].cw << ")";
      };
      line(kShort, dShort);
      if (!dLong.empty()) line(kLong, dLong);
    }
  }
  if (write) {
    std::ofstream f(write);
    f << out.str();
  }
  if (otherLib) dlclose(otherLib);
}

}  // namespace
