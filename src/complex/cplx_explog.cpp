// The exported-name copies of the cplx_explog routines (definitions in cplx_explog_impl.h).
#include "complex/cplx_explog_impl.h"

namespace vekvm {

double* cplxExp_64fc(double* out, const double* z) {
  return cplx_impl::cplxExp_64fc(out, z);
}
double* cplxLn_64fc(double* out, const double* z) {
  return cplx_impl::cplxLn_64fc(out, z);
}
double* cplxLog10_64fc(double* out, const double* z) {
  return cplx_impl::cplxLog10_64fc(out, z);
}
double* cplxPow_64fc(double* out, const double* a, const double* b) {
  return cplx_impl::cplxPow_64fc(out, a, b);
}
double* cplxPowDoubleExponent_64fc(double* out, const double* a, const double* b) {
  return cplx_impl::cplxPowDoubleExponent_64fc(out, a, b);
}
double* cplxSqrt_64fc(double* out, const double* z) {
  return cplx_impl::cplxSqrt_64fc(out, z);
}

}  // namespace vekvm
