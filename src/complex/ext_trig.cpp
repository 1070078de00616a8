// The exported-name copies of the trig routines (definitions in ext_trig_impl.h).
#include "complex/ext_trig_impl.h"

namespace vekvm {

// Defined only around the table include and built from bit patterns, so no decimal conversion can
// round an entry.
#define D(b) std::bit_cast<double>(uint64_t{b})
#define X(se, m) ext80(se, m)
#include "complex/ext_trig_tables.inc"
#undef X
#undef D

// The cplx_impl qualifier matters here and below: an unqualified call would find this function
// itself and recurse forever.
long double* extSin(long double* out, const long double* x) {
  return cplx_impl::extSin(out, x);
}
long double* extCos(long double* out, const long double* x) {
  return cplx_impl::extCos(out, x);
}
long double* extTan(long double* out, const long double* x) {
  return cplx_impl::extTan(out, x);
}
void extSinCos(const long double* x, long double* sinOut, long double* cosOut) {
  cplx_impl::extSinCos(x, sinOut, cosOut);
}
// reducePi4 precedes the header's own extTrigReduce, so its unqualified call binds to this
// exported one: inlined copies also come here for |x| >= 2^30.
int extTrigReduce(const long double* x, int p, double* out) {
  return cplx_impl::extTrigReduce(x, p, out);
}
long double* extAtan(long double* out, const long double* x) {
  return cplx_impl::extAtan(out, x);
}
// For y = 1, x = -1 the step gives i = 128 and a zero remainder, so the result is table angle 256
// + 128, 3pi/4.
long double* extAtan2(long double* out, const long double* y, const long double* x) {
  return cplx_impl::extAtan2(out, y, x);
}
long double* extAsin(long double* out, const long double* x) {
  return cplx_impl::extAsin(out, x);
}
long double* extAcos(long double* out, const long double* x) {
  return cplx_impl::extAcos(out, x);
}

}  // namespace vekvm
