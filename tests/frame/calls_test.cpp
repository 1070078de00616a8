// Properties every export has, whatever it computes: the argument checks, the tail forms and
// blocks agreeing with element-by-element calls, in-place calls, the floating-point guard. The
// list of exports comes from the library's own export list, so new families are covered as
// soon as they are exported.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "frame/dispatch.h"
#include "vekvm_test.h"

namespace {

using vekvm::ExportInfo;

// ---- a type-erased call of any export ----------------------------------------------------------
struct Shape {
  int nIn;             // array sources
  int nOut;            // destinations
  std::size_t inSize;  // bytes per element of the sources
  std::size_t outSize;
};

bool is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

std::size_t typeSize(const char* t) {
  return is(t, "32f") ? 4 : is(t, "64f") ? 8 : is(t, "32fc") ? 8 : 16;
}
std::size_t realSize(const char* t) { return (t[0] == '3') ? 4 : 8; }
bool isComplex(const char* t) { return std::strchr(t, 'c') != nullptr; }

Shape shapeOf(const ExportInfo& e) {
  const std::size_t t = typeSize(e.type), r = realSize(e.type);
  if (is(e.shape, "UNARY")) return {1, 1, t, t};
  if (is(e.shape, "C2R")) return {1, 1, t, r};
  if (is(e.shape, "R2C")) return {1, 1, r, t};
  if (is(e.shape, "BINARY")) return {2, 1, t, t};
  if (is(e.shape, "SCALAR")) return {1, 1, t, t};
  return {1, 2, t, t};  // TWOOUT
}

// The scalar operand of Powx: 2 in every type.
struct ScalarValue {
  float f = 2.0f;
  double d = 2.0;
  vek32fc cf{2.0f, 0.0f};
  vek64fc cd{2.0, 0.0};
};

int call(const ExportInfo& e, void* fn, void* const* in, void* const* out, int len) {
  using P = void*;
  if (is(e.shape, "BINARY")) return reinterpret_cast<int (*)(P, P, P, int)>(fn)(in[0], in[1], out[0], len);
  if (is(e.shape, "TWOOUT")) return reinterpret_cast<int (*)(P, P, P, int)>(fn)(in[0], out[0], out[1], len);
  if (is(e.shape, "SCALAR")) {
    static const ScalarValue v;
    if (is(e.type, "32f")) return reinterpret_cast<int (*)(P, float, P, int)>(fn)(in[0], v.f, out[0], len);
    if (is(e.type, "64f")) return reinterpret_cast<int (*)(P, double, P, int)>(fn)(in[0], v.d, out[0], len);
    if (is(e.type, "32fc")) return reinterpret_cast<int (*)(P, vek32fc, P, int)>(fn)(in[0], v.cf, out[0], len);
    return reinterpret_cast<int (*)(P, vek64fc, P, int)>(fn)(in[0], v.cd, out[0], len);
  }
  return reinterpret_cast<int (*)(P, P, int)>(fn)(in[0], out[0], len);
}

std::vector<const ExportInfo*> mathExports() {
  std::vector<const ExportInfo*> v;
  for (int i = 0; vekvm::kExportInfo[i].name; ++i) v.push_back(&vekvm::kExportInfo[i]);
  return v;
}

// Inputs: mostly moderate values, with zeros, infinities, NaNs and huge and tiny values mixed in.
void fillReals(void* p, std::size_t realBytes, std::size_t count, vt::Rng& rng) {
  for (std::size_t i = 0; i < count; ++i) {
    const uint64_t k = rng.next() % 32;
    double x;
    switch (k) {
      case 0: x = 0.0; break;
      case 1: x = -0.0; break;
      case 2: x = INFINITY; break;
      case 3: x = -INFINITY; break;
      case 4: x = NAN; break;
      case 5: x = rng.uniform(-1, 1) * 1e30; break;
      case 6: x = rng.uniform(-1, 1) * 1e-30; break;
      case 7: x = 1.0; break;
      default: x = rng.uniform(-8, 8);
    }
    if (realBytes == 4) {
      float f = float(x);
      std::memcpy(static_cast<char*>(p) + 4 * i, &f, 4);
    } else {
      std::memcpy(static_cast<char*>(p) + 8 * i, &x, 8);
    }
  }
}

// Arrays for one call of `len` elements, ending at a guard page (minus `gap` bytes).
struct Arrays {
  std::vector<std::unique_ptr<vt::GuardedBytes>> mem;
  void* in[2] = {nullptr, nullptr};
  void* out[2] = {nullptr, nullptr};

  Arrays(const ExportInfo& e, int len, std::size_t gap, uint64_t seed) {
    const Shape s = shapeOf(e);
    vt::Rng rng(seed);
    for (int k = 0; k < s.nIn; ++k) {
      mem.push_back(std::make_unique<vt::GuardedBytes>(s.inSize * len, gap));
      in[k] = mem.back()->data();
      const std::size_t rb = realSize(e.type);
      fillReals(in[k], rb, s.inSize * len / rb, rng);
    }
    for (int k = 0; k < s.nOut; ++k) {
      mem.push_back(std::make_unique<vt::GuardedBytes>(s.outSize * len, gap));
      out[k] = mem.back()->data();
      std::memset(out[k], 0xa5, s.outSize * len);
    }
  }
};

class EveryExport : public ::testing::TestWithParam<const ExportInfo*> {
 protected:
  void* fn() { return vt::symbolOrNull(GetParam()->name); }
};

// Implementations that run under the caller's exception masks (no entry step of the guard).
bool runsUnderCallerMasks(const ExportInfo& e) {
  static const std::set<std::string> loops = {"Acos", "Acosh", "Asin", "Asinh", "Atan",
                                              "Atanh", "Cos",  "Cosh", "Log10", "Pow",
                                              "Powx",  "Sin",  "Sinh", "Tan",   "Tanh"};
  if (is(e.family, "Conj")) return true;
  if (!isComplex(e.type)) return false;
  if (loops.count(e.family)) return true;
  return (is(e.family, "Sqrt") || is(e.family, "Exp")) && is(e.type, "64fc");
}

TEST_P(EveryExport, RejectsBadCountsAndNullArraysWithoutTouchingState) {
  const ExportInfo& e = *GetParam();
  const Shape s = shapeOf(e);
  vt::FpStateScope scope;
  Arrays a(e, 1, 0, 1);  // before the register is set: filling the arrays raises flags
  const uint32_t mxcsr = 0x1f80 | 0x2000 | 0x3;  // flags IE and DE already set, round down
  vt::setMxcsr(mxcsr);
  void* none[2] = {nullptr, nullptr};
  EXPECT_EQ(call(e, fn(), none, none, 0), StatusLengthError);
  EXPECT_EQ(call(e, fn(), none, none, -5), StatusLengthError);
  EXPECT_EQ(call(e, fn(), a.in, a.out, 0), StatusLengthError);
  for (int k = 0; k < s.nIn + s.nOut; ++k) {
    void* in[2] = {a.in[0], a.in[1]};
    void* out[2] = {a.out[0], a.out[1]};
    (k < s.nIn ? in[k] : out[k - s.nIn]) = nullptr;
    EXPECT_EQ(call(e, fn(), in, out, 1), StatusNullPointer) << "array " << k;
  }
  for (int k = 0; k < s.nOut; ++k) {
    const unsigned char* p = static_cast<const unsigned char*>(a.out[k]);
    for (std::size_t b = 0; b < s.outSize; ++b) ASSERT_EQ(p[b], 0xa5) << "destination touched";
  }
  vt::raiseX87Invalid();
  const uint16_t x87 = vt::getX87Status() & 0x3f;
  EXPECT_EQ(call(e, fn(), none, none, 0), StatusLengthError);
  EXPECT_EQ(vt::getMxcsr(), mxcsr);
  EXPECT_EQ(vt::getX87Status() & 0x3f, x87) << "a rejected call leaves the x87 flags";
}

// Counts around every block size in use, unaligned arrays: each element's result and the
// call's status are those of separate one-element calls.
TEST_P(EveryExport, BlocksAndTailsAgreeWithSingleElementCalls) {
  const ExportInfo& e = *GetParam();
  const Shape s = shapeOf(e);
  for (int len : {1, 3, 4, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 70}) {
    for (std::size_t gap : {std::size_t(0), realSize(e.type)}) {
      Arrays a(e, len, gap, 1000 + len);
      const int status = call(e, fn(), a.in, a.out, len);
      int expectStatus = 0;
      for (int i = 0; i < len; ++i) {
        Arrays one(e, 1, 0, 0);
        for (int k = 0; k < s.nIn; ++k)
          std::memcpy(one.in[k], static_cast<char*>(a.in[k]) + i * s.inSize, s.inSize);
        const int c = call(e, fn(), one.in, one.out, 1);
        if (c != 0) expectStatus = c;
        for (int k = 0; k < s.nOut; ++k)
          ASSERT_EQ(std::memcmp(one.out[k], static_cast<char*>(a.out[k]) + i * s.outSize, s.outSize), 0)
              << e.name << " len " << len << " element " << i << " output " << k;
      }
      EXPECT_EQ(status, expectStatus) << e.name << " len " << len;
    }
  }
}

TEST_P(EveryExport, InPlaceCallsGiveTheSameResults) {
  const ExportInfo& e = *GetParam();
  const Shape s = shapeOf(e);
  if (s.inSize != s.outSize) GTEST_SKIP() << "source and destination types differ";
  const int len = 45;
  Arrays a(e, len, 0, 7);
  const int status = call(e, fn(), a.in, a.out, len);
  for (int k = 0; k < s.nIn; ++k) {
    for (int d = 0; d < s.nOut; ++d) {
      Arrays b(e, len, 0, 7);
      void* out[2] = {b.out[0], b.out[1]};
      out[d] = b.in[k];
      EXPECT_EQ(call(e, fn(), b.in, out, len), status);
      // Every destination, the aliased one and the other of a two-output function.
      for (int o = 0; o < s.nOut; ++o)
        EXPECT_EQ(std::memcmp(out[o], a.out[o], s.outSize * len), 0)
            << e.name << ": destination " << d << " on source " << k << ", output " << o;
    }
  }
}

TEST_P(EveryExport, GuardRestoresTheCallersRegister) {
  const ExportInfo& e = *GetParam();
  vt::FpStateScope scope;
  const int len = 40;
  Arrays a(e, len, 0, 3);
  // A default caller with stale flags: flags 0-4 are cleared, inexact is kept.
  vt::setMxcsr(0x1f80 | 0x3);
  call(e, fn(), a.in, a.out, len);
  uint32_t m = vt::getMxcsr();
  EXPECT_EQ(m & 0xffc0u, 0x1f80u) << e.name;
  EXPECT_EQ(m & 0x1fu, 0u) << e.name;
  vt::setMxcsr(0x1f80 | 0x20);
  call(e, fn(), a.in, a.out, len);
  EXPECT_EQ(vt::getMxcsr(), 0x1f80u | 0x20) << e.name << ": inexact is never cleared";
  // x87 flags are clear after every call that passed the checks.
  vt::raiseX87Invalid();
  call(e, fn(), a.in, a.out, len);
  EXPECT_EQ(vt::getX87Status() & 0x3f, 0) << e.name;
  // A caller with unmasked exceptions takes no trap and gets its register back exactly.
  if (!runsUnderCallerMasks(e)) {
    for (uint32_t caller : {0x0000u | 0x6000u, 0x1d80u | 0x8040u, 0x1b80u | 0x4000u}) {
      vt::setMxcsr(caller);
      call(e, fn(), a.in, a.out, len);
      EXPECT_EQ(vt::getMxcsr(), caller) << e.name;
      vt::setMxcsr(0x1f80);
    }
  }
}

std::string nameOf(const ::testing::TestParamInfo<const ExportInfo*>& p) { return p.param->name; }

INSTANTIATE_TEST_SUITE_P(All, EveryExport, ::testing::ValuesIn(mathExports()), nameOf);

}  // namespace
