// Every kernel the export list names, declared once from the list with the argument list of its
// group's shape (frame/shapes.h), and VEKVM_KERNEL, the one-line definition of a kernel that
// hands all its arguments to a runner of the frame:
//   VEKVM_KERNEL(erfKernel_32f_A21, UNARY, 32f, runUnary<Lanewise<ErfA21>>)
// defines int erfKernel_32f_A21(const vek32f* src, vek32f* dst, int len) as
// return runUnary<Lanewise<ErfA21>>(src, dst, len). A kernel that does more than that is
// written out in full.
#pragma once
#include "frame/shapes.h"

namespace vekvm {

#define VEKVM_GROUP(Fam, T, shape, exports, k0, k1, k2) \
  int k0(VEKVM_PARAMS(shape, T));                       \
  int k1(VEKVM_PARAMS(shape, T));                       \
  int k2(VEKVM_PARAMS(shape, T));
#include "frame/export_list.inc"
#undef VEKVM_GROUP

}  // namespace vekvm

#define VEKVM_KERNEL(name, shape, T, ...) \
  int name(VEKVM_PARAMS(shape, T)) { return __VA_ARGS__(VEKVM_ARGS(shape)); }
