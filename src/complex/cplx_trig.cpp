// The exported-name copies of the cplx_trig routines (definitions in cplx_trig_impl.h).
#include "complex/cplx_trig_impl.h"

namespace vekvm {

double* cplxCos_64fc(double* out, const double* z) {
  return cplx_impl::cplxCos_64fc(out, z);
}
double* cplxCosh_64fc(double* out, const double* z) {
  return cplx_impl::cplxCosh_64fc(out, z);
}
double* cplxSin_64fc(double* out, const double* z) {
  return cplx_impl::cplxSin_64fc(out, z);
}
double* cplxSinh_64fc(double* out, const double* z) {
  return cplx_impl::cplxSinh_64fc(out, z);
}
double* cplxTan_64fc(double* out, const double* z) {
  return cplx_impl::cplxTan_64fc(out, z);
}
double* cplxTanh_64fc(double* out, const double* z) {
  return cplx_impl::cplxTanh_64fc(out, z);
}

}  // namespace vekvm
