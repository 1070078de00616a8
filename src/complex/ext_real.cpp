// The exported-name copies of the real routines (definitions in ext_real_impl.h).
#include "complex/ext_real_impl.h"

namespace vekvm {

// Bit patterns give exact values: F(0x3f800000) is 1.0f. The braces reject a constant too wide for
// the type.
#define F(b) std::bit_cast<float>(uint32_t{b})
#define D(b) std::bit_cast<double>(uint64_t{b})
#include "complex/ext_tables.inc"
#undef F
#undef D

// Indexed by a sign bit: 0 gives +1, 1 gives -1.
const long double signedOneTable[2] = {1.0L, -1.0L};

// The cplx_impl:: qualifier is needed here and below; without it the wrapper would call itself
// forever.
long double* extSqrt(long double* out, const long double* x) {
  return cplx_impl::extSqrt(out, x);
}
long double* extLn(long double* out, const long double* x) {
  return cplx_impl::extLn(out, x);
}
long double* extLog1p(long double* out, const long double* x) {
  return cplx_impl::extLog1p(out, x);
}
long double* extExp(long double* out, const long double* x) {
  return cplx_impl::extExp(out, x);
}
long double* extCosh(long double* out, const long double* x) {
  return cplx_impl::extCosh(out, x);
}
long double* extSinh(long double* out, const long double* x) {
  return cplx_impl::extSinh(out, x);
}
long double* extTanh(long double* out, const long double* x) {
  return cplx_impl::extTanh(out, x);
}
// Both results are written unconditionally, so neither pointer may be null. For small x the sinh
// may differ in its last bits from extSinh, which switches series at other exponents.
void extSinhCosh(const long double* x, long double* sinhOut, long double* coshOut) {
  cplx_impl::extSinhCosh(x, sinhOut, coshOut);
}
// From |x| = 2^38 up, ln(2|x|) is formed through the exponent, so doubling cannot overflow.
long double* extAsinh(long double* out, const long double* x) {
  return cplx_impl::extAsinh(out, x);
}
long double* extAcosh(long double* out, const long double* x) {
  return cplx_impl::extAcosh(out, x);
}
long double* extAtanh(long double* out, const long double* x) {
  return cplx_impl::extAtanh(out, x);
}
long double* extAbs(long double* out, const long double* x) {
  return cplx_impl::extAbs(out, x);
}
// Pure bit masking: -0.0 becomes +0.0, whatever the x87 control word.
double absScalar_64f(double x) {
  return cplx_impl::absScalar_64f(x);
}

}  // namespace vekvm
