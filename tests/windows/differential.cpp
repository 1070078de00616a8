// The differential check of the Windows DLL against the Linux library: every export, on the same
// large input set, in every floating-point environment of the table below, must give the same
// bytes in its destinations, the same status, the same MXCSR afterwards and the same x87 state.
//
//   vekvm_differential_reference write FILE          (Linux: libvekvm.so writes its results)
//   windows_differential check FILE --x87-control=W  (Windows: vekvm.dll recomputes, compares)
//
// Inputs are not stored: both sides make them from the same integer generator, and the file
// holds a hash of them, checked first. Results are stored as hashes of 128-element chunks, so a
// difference is reported by export, environment and element range. The check runs in a thread
// made by CreateThread with the x87 control word W; the reference is computed with Linux's 0x037f.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "frame/dispatch.h"
#include "vekvm.h"
#include "vekvm_test.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using vekvm::ExportInfo;

// ---- the library and the floating-point state: the shared test support's ------------------
using vt::getMxcsr;
using vt::getX87Control;
using vt::getX87Status;
using vt::raiseX87Invalid;
using vt::Rng;
using vt::setMxcsr;
using vt::setX87Control;

// The environments: four rounding modes, FTZ and DAZ off or on, exceptions masked with every
// flag already set (the exit step clears all but inexact) or all unmasked with no flag set (the
// guard masks them for the call and puts the caller's register back). Implementations of
// complex types may run under the caller's masks (the complex element loops, Conj, the 64fc
// exponential) and trap there as they should: they get the masked environments only.
constexpr int kConfigs = 16;
int configsOf(const char* type) { return std::strchr(type, 'c') ? 8 : 16; }
uint32_t configMxcsr(int c) {
  const uint32_t rc = uint32_t(c & 3) << 13;
  const uint32_t ftzDaz = (c & 4) ? 0x8040u : 0u;
  const uint32_t masks = (c & 8) ? 0x0000u : 0x1f80u | 0x3fu;
  return rc | ftzDaz | masks;
}
std::string configName(int c) {
  static const char* const rc[] = {"nearest", "down", "up", "toward-zero"};
  return std::string(rc[c & 3]) + ((c & 4) ? " FTZ+DAZ" : "") +
         ((c & 8) ? " unmasked" : " masked, flags set");
}

// ---- inputs -------------------------------------------------------------------------------
constexpr int kLen = 4000;   // not a multiple of any block: every tail form runs
constexpr int kChunk = 128;
constexpr int kScalarParts = 8;  // Powx: 8 calls of 500 elements, each with its own value

const uint32_t kSpecial32[] = {
    0x00000000, 0x80000000, 0x7f800000, 0xff800000,  // zeros, infinities
    0x7fc00000, 0xffc00000, 0x7fc12345, 0x7f800001, 0xff812345,  // quiet and signaling NaNs
    0x00000001, 0x807fffff, 0x00800000, 0x80800000, 0x7f7fffff, 0xff7fffff,  // range ends
    0x3f800000, 0xbf800000, 0x3f000000, 0x40000000, 0x3f7fffff, 0x3f800001,  // 1, -1, 0.5, 2
    0x40490fdb, 0x3fc90fdb, 0x4b000000, 0x4b800000, 0xcb000001, 0x42b17218,  // pi, pi/2, 2^23
    0xc2cff1b5, 0x42b20000, 0xc2b00000, 0x33800000, 0x3effffff, 0x3f000001,  // exp limits
};
const uint64_t kSpecial64[] = {
    0x0000000000000000, 0x8000000000000000, 0x7ff0000000000000, 0xfff0000000000000,
    0x7ff8000000000000, 0xfff8000000000000, 0x7ff8000000012345, 0x7ff0000000000001,
    0xfff0000000012345, 0x0000000000000001, 0x800fffffffffffff, 0x0010000000000000,
    0x8010000000000000, 0x7fefffffffffffff, 0xffefffffffffffff, 0x3ff0000000000000,
    0xbff0000000000000, 0x3fe0000000000000, 0x4000000000000000, 0x3fefffffffffffff,
    0x3ff0000000000001, 0x400921fb54442d18, 0x3ff921fb54442d18, 0x4330000000000000,
    0x4340000000000000, 0xc330000000000001, 0x40862e42fefa39ef, 0xc0874910d52d3052,
    0x4086300000000000, 0xc086200000000000, 0x3ca0000000000000, 0x3fdfffffffffffff,
};
constexpr int kN32 = sizeof kSpecial32 / sizeof kSpecial32[0];
constexpr int kN64 = sizeof kSpecial64 / sizeof kSpecial64[0];

// A random real's bit pattern: specials, raw bits, values near 1 in magnitude (the main paths),
// the whole exponent range, subnormals and tiny values, integers and half-integers.
uint32_t any32(Rng& g) {
  const uint64_t r = g.next();
  const uint32_t sign = uint32_t(r >> 63) << 31, mant = uint32_t(r >> 8) & 0x7fffff;
  const uint32_t e = uint32_t(r >> 32);
  switch (r % 10) {
    case 0: return kSpecial32[e % kN32];
    case 1: return uint32_t(r >> 16);
    case 7: return sign | ((1 + e % 254) << 23) | mant;
    case 8: return sign | ((e % 24) << 23) | mant;
    case 9: {
      float x = float(int32_t(e % 4001) - 2000) * 0.5f;  // exact
      uint32_t u;
      std::memcpy(&u, &x, 4);
      return u;
    }
    default: return sign | ((127 - 12 + e % 25) << 23) | mant;
  }
}
uint64_t any64(Rng& g) {
  const uint64_t r = g.next(), m = g.next();
  const uint64_t sign = (r >> 63) << 63, mant = m & 0xfffffffffffffull;
  const uint64_t e = r >> 24;
  switch (r % 10) {
    case 0: return kSpecial64[e % kN64];
    case 1: return m;
    case 7: return sign | ((1 + e % 2046) << 52) | mant;
    case 8: return sign | ((e % 60) << 52) | mant;
    case 9: {
      double x = double(int64_t(e % 4001) - 2000) * 0.5;  // exact
      uint64_t u;
      std::memcpy(&u, &x, 8);
      return u;
    }
    default: return sign | ((1023 - 30 + e % 61) << 52) | mant;
  }
}

bool is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }
bool isComplex(const char* t) { return std::strchr(t, 'c') != nullptr; }
std::size_t realSize(const char* t) { return t[0] == '3' ? 4 : 8; }
std::size_t typeSize(const char* t) { return realSize(t) * (isComplex(t) ? 2 : 1); }

// n reals of the export's precision.
void fillReals(std::vector<unsigned char>& buf, std::size_t rb, std::size_t n, Rng& g) {
  buf.resize(n * rb);
  for (std::size_t i = 0; i < n; ++i) {
    const uint64_t bits = rb == 4 ? any32(g) : any64(g);
    std::memcpy(buf.data() + i * rb, &bits, rb);
  }
}
void putSpecial(std::vector<unsigned char>& buf, std::size_t rb, std::size_t at, int k) {
  const uint64_t bits = rb == 4 ? kSpecial32[k] : kSpecial64[k];
  std::memcpy(buf.data() + at * rb, &bits, rb);
}

uint64_t fnv(const unsigned char* p, std::size_t n, uint64_t h = 0xcbf29ce484222325ull) {
  for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
  return h;
}

// ---- one export in one environment ---------------------------------------------------------
struct Record {
  std::string name;
  int config = 0, part = 0;
  int status = 0;
  uint32_t mxcsr = 0;
  uint32_t x87 = 0;  // x87 exception flags after the call, and bit 8: control word changed
  uint64_t inputs = 0;
  std::vector<uint64_t> chunks;
};

struct Inputs {
  std::vector<unsigned char> in[2];
  std::vector<unsigned char> value;  // Powx: one scalar operand per part
};

// Random inputs, led by the specials: each special once for a real source; every pair of
// specials as the parts of a complex element, or as the two operands of a real binary function.
Inputs makeInputs(const ExportInfo& e) {
  Inputs x;
  Rng g{fnv(reinterpret_cast<const unsigned char*>(e.name), std::strlen(e.name))};
  const std::size_t rb = realSize(e.type);
  const int ns = rb == 4 ? kN32 : kN64;
  const bool complexSource = isComplex(e.type) && !is(e.shape, "R2C");
  const bool binary = is(e.shape, "BINARY");
  for (int k = 0; k < (binary ? 2 : 1); ++k) {
    fillReals(x.in[k], rb, std::size_t(kLen) * (complexSource ? 2 : 1), g);
    for (int i = 0; i < ns * ns && i < kLen; ++i) {
      if (complexSource) {
        putSpecial(x.in[k], rb, 2 * i, i / ns);
        putSpecial(x.in[k], rb, 2 * i + 1, i % ns);
      } else if (binary) {
        putSpecial(x.in[k], rb, i, k == 0 ? i / ns : i % ns);
      } else if (i < ns) {
        putSpecial(x.in[k], rb, i, i);
      }
    }
  }
  if (is(e.shape, "SCALAR")) {
    // Powx: exponents 2, 0.5, -1, 3, 1/3, -2.5, NaN and a random one; complex ones with
    // imaginary parts 0 (the first two), from the same list, and random.
    static const uint32_t v32[] = {0x40000000, 0x3f000000, 0xbf800000, 0x40400000,
                                   0x3eaaaaab, 0xc0200000, 0x7fc00000};
    static const uint64_t v64[] = {0x4000000000000000, 0x3fe0000000000000, 0xbff0000000000000,
                                   0x4008000000000000, 0x3fd5555555555555, 0xc004000000000000,
                                   0x7ff8000000000000};
    const int per = complexSource ? 2 : 1;
    fillReals(x.value, rb, std::size_t(kScalarParts) * per, g);
    for (int p = 0; p < 7; ++p)
      for (int j = 0; j < per; ++j) {
        const int k = j == 0 ? p : (p < 2 ? -1 : (p + 3) % 7);
        const uint64_t bits = k < 0 ? 0 : rb == 4 ? v32[k] : v64[k];
        std::memcpy(x.value.data() + (p * per + j) * rb, &bits, rb);
      }
  }
  return x;
}

int call(const ExportInfo& e, void* fn, const void* in0, const void* in1, const void* value,
         void* out0, void* out1, int len) {
  using P = const void*;
  using Q = void*;
  if (is(e.shape, "BINARY")) return reinterpret_cast<int (*)(P, P, Q, int)>(fn)(in0, in1, out0, len);
  if (is(e.shape, "TWOOUT")) return reinterpret_cast<int (*)(P, Q, Q, int)>(fn)(in0, out0, out1, len);
  if (is(e.shape, "SCALAR")) {
    if (is(e.type, "32f")) {
      float v;
      std::memcpy(&v, value, sizeof v);
      return reinterpret_cast<int (*)(P, float, Q, int)>(fn)(in0, v, out0, len);
    }
    if (is(e.type, "64f")) {
      double v;
      std::memcpy(&v, value, sizeof v);
      return reinterpret_cast<int (*)(P, double, Q, int)>(fn)(in0, v, out0, len);
    }
    if (is(e.type, "32fc")) {
      vek32fc v;
      std::memcpy(&v, value, sizeof v);
      return reinterpret_cast<int (*)(P, vek32fc, Q, int)>(fn)(in0, v, out0, len);
    }
    vek64fc v;
    std::memcpy(&v, value, sizeof v);
    return reinterpret_cast<int (*)(P, vek64fc, Q, int)>(fn)(in0, v, out0, len);
  }
  return reinterpret_cast<int (*)(P, Q, int)>(fn)(in0, out0, len);
}

int partsOf(const ExportInfo& e) { return is(e.shape, "SCALAR") ? kScalarParts : 1; }

// Every call of one export: its records, in environment and part order.
std::vector<Record> runExport(const ExportInfo& e, void* fn) {
  const Inputs x = makeInputs(e);
  const std::size_t ts = typeSize(e.type), rb = realSize(e.type);
  const std::size_t inSize = is(e.shape, "R2C") ? rb : ts;
  const std::size_t outSize = is(e.shape, "C2R") ? rb : ts;
  const bool twoOut = is(e.shape, "TWOOUT");
  const int parts = partsOf(e);
  const int partLen = kLen / parts;
  uint64_t inHash = fnv(x.in[0].data(), x.in[0].size());
  inHash = fnv(x.in[1].data(), x.in[1].size(), inHash);
  inHash = fnv(x.value.data(), x.value.size(), inHash);

  std::vector<Record> out;
  std::vector<unsigned char> d0(kLen * outSize), d1(twoOut ? kLen * outSize : 0);
  const uint16_t cw = getX87Control();
  for (int c = 0; c < configsOf(e.type); ++c) {
    for (int p = 0; p < parts; ++p) {
      std::memset(d0.data(), 0xa5, d0.size());
      std::memset(d1.data(), 0x5a, d1.size());
      const std::size_t off = std::size_t(p) * partLen;
      const void* in1 = x.in[1].empty() ? nullptr : x.in[1].data() + off * inSize;
      const void* value = x.value.empty() ? nullptr : x.value.data() + p * ts;
      raiseX87Invalid();
      setMxcsr(configMxcsr(c));
      const int status = call(e, fn, x.in[0].data() + off * inSize, in1, value, d0.data(),
                              twoOut ? d1.data() : nullptr, partLen);
      const uint32_t mxcsr = getMxcsr();
      setMxcsr(0x1f80);
      const uint16_t cwAfter = getX87Control(), swAfter = getX87Status();
      asm volatile("fnclex");
      setX87Control(cw);
      Record r;
      r.mxcsr = mxcsr;
      r.x87 = (swAfter & 0x3fu) | (cwAfter != cw ? 0x100u : 0u);
      r.name = e.name;
      r.config = c;
      r.part = p;
      r.status = status;
      r.inputs = inHash;
      for (int i = 0; i < partLen; i += kChunk) {
        const int n = partLen - i < kChunk ? partLen - i : kChunk;
        uint64_t h = fnv(d0.data() + i * outSize, n * outSize);
        if (twoOut) h = fnv(d1.data() + i * outSize, n * outSize, h);
        r.chunks.push_back(h);
      }
      out.push_back(std::move(r));
    }
  }
  return out;
}

std::string line(const Record& r) {
  char head[256];
  std::snprintf(head, sizeof head, "%s %d %d %d %08x %03x %016llx", r.name.c_str(), r.config,
                r.part, r.status, r.mxcsr, r.x87, static_cast<unsigned long long>(r.inputs));
  std::string s = head;
  for (uint64_t h : r.chunks) {
    char b[24];
    std::snprintf(b, sizeof b, " %016llx", static_cast<unsigned long long>(h));
    s += b;
  }
  return s;
}

// What differs between two record lines: the fields by name, the results by element range.
std::string difference(const std::string& want, const std::string& got, int len) {
  auto fields = [](const std::string& s) {
    std::vector<std::string> v;
    std::size_t p = 0;
    while (p < s.size()) {
      std::size_t q = s.find(' ', p);
      if (q == std::string::npos) q = s.size();
      v.push_back(s.substr(p, q - p));
      p = q + 1;
    }
    return v;
  };
  const std::vector<std::string> a = fields(want), b = fields(got);
  static const char* const names[] = {"name", "environment", "part", "status", "MXCSR",
                                      "x87 state", "inputs"};
  std::string out;
  for (std::size_t k = 0; k < 7 && k < a.size() && k < b.size(); ++k)
    if (a[k] != b[k]) out += std::string(names[k]) + " " + a[k] + " (Linux) / " + b[k] + "; ";
  std::string elems;
  for (std::size_t k = 7; k < a.size() && k < b.size(); ++k)
    if (a[k] != b[k]) {
      const std::size_t lo = (k - 7) * kChunk;
      const std::size_t hi = std::min<std::size_t>(lo + kChunk, std::size_t(len)) - 1;
      elems += (elems.empty() ? "" : ",") + std::to_string(lo) + "-" + std::to_string(hi);
    }
  if (!elems.empty()) out += "results differ in elements " + elems;
  if (a.size() != b.size()) out += "record lengths differ";
  return out;
}

std::vector<const ExportInfo*> mathExports() {
  std::vector<const ExportInfo*> v;
  for (int i = 0; vekvm::kExportInfo[i].name; ++i) v.push_back(&vekvm::kExportInfo[i]);
  return v;
}

int write(const char* path) {
  vt::library();  // loads the library (a failure to load aborts with the reason)
  FILE* f = std::fopen(path, "w");
  if (!f) return 2;
  std::size_t records = 0;
  for (const ExportInfo* e : mathExports()) {
    void* fn = vt::symbolOrNull(e->name);
    if (!fn) {
      std::fprintf(stderr, "%s is not exported\n", e->name);
      return 2;
    }
    for (const Record& r : runExport(*e, fn)) {
      std::fprintf(f, "%s\n", line(r).c_str());
      ++records;
    }
  }
  std::fclose(f);
  std::printf("wrote %zu records of %zu exports to %s\n", records, mathExports().size(), path);
  return 0;
}

int check(const char* path) {
  vt::library();
  // The reference, by export.
  std::map<std::string, std::vector<std::string>> ref;
  FILE* f = std::fopen(path, "r");
  if (!f) {
    std::printf("cannot read %s\n", path);
    return 2;
  }
  static char buf[1 << 16];
  while (std::fgets(buf, sizeof buf, f)) {
    std::string s(buf);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    ref[s.substr(0, s.find(' '))].push_back(s);
  }
  std::fclose(f);

  int passed = 0, failed = 0, reported = 0;
  std::set<std::string> seen;
  for (const ExportInfo* e : mathExports()) {
    seen.insert(e->name);
    void* fn = vt::symbolOrNull(e->name);
    auto it = ref.find(e->name);
    if (!fn || it == ref.end()) {
      std::printf("%s: %s\n", e->name, !fn ? "not exported by the DLL" : "no reference results");
      ++failed;
      continue;
    }
    const std::vector<Record> got = runExport(*e, fn);
    bool ok = got.size() == it->second.size();
    if (!ok) std::printf("%s: %zu records, the reference has %zu\n", e->name, got.size(),
                         it->second.size());
    for (std::size_t i = 0; ok && i < got.size(); ++i) {
      const std::string mine = line(got[i]);
      if (mine == it->second[i]) continue;
      ok = false;
      if (reported++ < 30) std::printf("%s in %s, part %d: %s\n", e->name,
                                       configName(got[i].config).c_str(), got[i].part,
                                       difference(it->second[i], mine, kLen / partsOf(*e)).c_str());
    }
    ok ? ++passed : ++failed;
  }
  for (const auto& [name, lines] : ref)
    if (!seen.count(name)) {
      std::printf("%s: in the reference, not in the DLL's export list\n", name.c_str());
      ++failed;
    }
  std::printf("x87 control word 0x%04x, %d environments, %d elements per export\n",
              getX87Control(), kConfigs, kLen);
  std::printf("differential: %d passed, %d failed\n", passed, failed);
  return failed == 0 && passed > 0 ? 0 : 1;
}

#ifdef _WIN32
struct ThreadRun {
  const char* path;
  uint16_t control;
  int result;
};
DWORD WINAPI checkThread(void* p) {
  ThreadRun& t = *static_cast<ThreadRun*>(p);
  setX87Control(t.control);
  t.result = check(t.path);
  return 0;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && is(argv[1], "write")) return write(argv[2]);
#ifdef _WIN32
  if (argc >= 3 && is(argv[1], "check")) {
    ThreadRun run{argv[2], 0x027f, 1};
    for (int i = 3; i < argc; ++i)
      if (std::strncmp(argv[i], "--x87-control=", 14) == 0)
        run.control = uint16_t(std::strtoul(argv[i] + 14, nullptr, 16));
    HANDLE t = CreateThread(nullptr, 0, checkThread, &run, 0, nullptr);
    if (!t) return 2;
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
    return run.result;
  }
#else
  if (argc >= 3 && is(argv[1], "check")) return check(argv[2]);  // the reference's own check
#endif
  std::fprintf(stderr, "usage: %s write FILE | check FILE [--x87-control=0x027f]\n", argv[0]);
  return 2;
}
