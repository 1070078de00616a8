// The complex element loop and the scalar routines compiled here with the undefined-behaviour
// sanitizer (tests/CMakeLists.txt), on the inputs where they once overflowed a signed integer or
// read and wrote elements through misaligned typed accesses: any undefined behaviour aborts the
// test. The results must equal the library's, bit for bit.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "complex/cplx_trig_impl.h"
#include "complex/cplx_explog_impl.h"
#include "complex/element_loop.h"
#include "vekvm_test.h"

namespace {

using vekvm::LoopShape;
namespace impl = vekvm::cplx_impl;

// cosh(1 + 1686629713i): (4/pi)*1686629713 lies just above 2^31 - 1, so the octant count of the
// large-argument reduction is the largest int, and the next multiple of pi/4 is one beyond it.
TEST(ComplexSanitized, OctantCountAtTheTopOfTheIntRange) {
  auto* lib = vt::fn<vt::Unary64fc>("veksCosh_64fc_A53");
  ASSERT_NE(lib, nullptr);
  const double ys[] = {1686629713.0, -1686629713.0, 1686629712.5, 3373259426.0, 0x1p52, 0x1.fffffffffffffp1023};
  for (double y : ys) {
    for (double x : {1.0, 0.0}) {
      vek64fc in{x, y}, want, got;
      ASSERT_EQ(lib(&in, &want, 1), 0);
      double z[2] = {x, y}, r[2];
      vekvm::x87ControlGuard guard;
      impl::cplxCosh_64fc(r, z);
      vekvm::x87_clear_exceptions();
      guard.restore();
      got = {r[0], r[1]};
      EXPECT_TRUE(vt::sameBits(got.re, want.re) && vt::sameBits(got.im, want.im)) << "y = " << y;
    }
  }
}

// The interface allows arrays aligned to nothing: elements at every byte offset, in place and
// apart, through the unary, two-source and scalar-operand loops.
template <class C>
void misaligned(const char* unaryName, const char* powName) {
  auto* unary = vt::fn<int(const C*, C*, int)>(unaryName);
  auto* pow = vt::fn<int(const C*, const C*, C*, int)>(powName);
  ASSERT_NE(unary, nullptr);
  ASSERT_NE(pow, nullptr);
  constexpr int n = 9;
  std::vector<C> src(n), exps(n);
  for (int i = 0; i < n; ++i) {
    src[i] = {decltype(C::re)(0.25 * i - 1.1), decltype(C::re)(0.5 - 0.3 * i)};
    exps[i] = {decltype(C::re)(0.75 + 0.1 * i), decltype(C::re)(-0.2 * i)};
  }
  std::vector<C> wantU(n), wantP(n), wantX(n);
  ASSERT_EQ(unary(src.data(), wantU.data(), n), 0);
  ASSERT_EQ(pow(src.data(), exps.data(), wantP.data(), n), 0);
  for (int i = 0; i < n; ++i) ASSERT_EQ(pow(&src[i], &exps[3], &wantX[i], 1), 0);
  for (size_t off = 1; off < sizeof(C); ++off) {
    std::vector<unsigned char> bytes(3 * n * sizeof(C) + 64);
    unsigned char* base = bytes.data() + ((16 - reinterpret_cast<uintptr_t>(bytes.data()) % 16) % 16) + off;
    C* s = reinterpret_cast<C*>(base);
    C* e = reinterpret_cast<C*>(base + n * sizeof(C));
    C* d = reinterpret_cast<C*>(base + 2 * n * sizeof(C));
    auto check = [&](const std::vector<C>& want, const C* got, const char* what) {
      std::vector<C> g(n);
      std::memcpy(g.data(), got, n * sizeof(C));
      for (int i = 0; i < n; ++i)
        EXPECT_TRUE(vt::sameBits(g[i].re, want[i].re) && vt::sameBits(g[i].im, want[i].im))
            << what << " offset " << off << " element " << i;
    };
    std::memcpy(s, src.data(), n * sizeof(C));
    std::memcpy(e, exps.data(), n * sizeof(C));
    EXPECT_EQ((vekvm::complexElementLoop<LoopShape::kUnary, impl::cplxCosh_64fc, true>(s, nullptr, d, n)), 0);
    check(wantU, d, "cosh");
    EXPECT_EQ((vekvm::complexElementLoop<LoopShape::kTwoSources, impl::cplxPow_64fc, true>(s, e, d, n)), 0);
    check(wantP, d, "pow");
    C value = exps[3];
    EXPECT_EQ((vekvm::complexElementLoop<LoopShape::kScalarOperand, impl::cplxPow_64fc, true>(s, &value, d, n)), 0);
    check(wantX, d, "powx");
    EXPECT_EQ((vekvm::complexElementLoop<LoopShape::kUnary, impl::cplxCosh_64fc, true>(s, nullptr, s, n)), 0);
    check(wantU, s, "cosh in place");
  }
}

TEST(ComplexSanitized, MisalignedElements) {
  misaligned<vek32fc>("veksCosh_32fc_A24", "veksPow_32fc_A24");
  misaligned<vek64fc>("veksCosh_64fc_A53", "veksPow_64fc_A53");
}

}  // namespace
