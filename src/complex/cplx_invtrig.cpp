// The exported-name copies of the cplx_invtrig routines (definitions in cplx_invtrig_impl.h).
#include "complex/cplx_invtrig_impl.h"

namespace vekvm {

double* cplxAcos_64fc(double* out, const double* z) {
  return cplx_impl::cplxAcos_64fc(out, z);
}
double* cplxAcosh_64fc(double* out, const double* z) {
  return cplx_impl::cplxAcosh_64fc(out, z);
}
double* cplxAsin_64fc(double* out, const double* z) {
  return cplx_impl::cplxAsin_64fc(out, z);
}
double* cplxAsinh_64fc(double* out, const double* z) {
  return cplx_impl::cplxAsinh_64fc(out, z);
}
double* cplxAtan_64fc(double* out, const double* z) {
  return cplx_impl::cplxAtan_64fc(out, z);
}
double* cplxAtanh_64fc(double* out, const double* z) {
  return cplx_impl::cplxAtanh_64fc(out, z);
}

}  // namespace vekvm
