// Argument lists of the six shapes, per element-type tag, for the code derived from the export list.
#pragma once
#include "vekvm.h"

namespace vekvm {

using Ty_32f = vek32f;
using Ty_64f = vek64f;
using Ty_32fc = vek32fc;
using Ty_64fc = vek64fc;
using Real_32f = vek32f;
using Real_64f = vek64f;
using Real_32fc = vek32f;
using Real_64fc = vek64f;
using Cplx_32fc = vek32fc;
using Cplx_64fc = vek64fc;

}  // namespace vekvm

// The leading ::vekvm:: lets these lists expand in any namespace.
#define VEKVM_PARAMS_UNARY(T) const ::vekvm::Ty_##T *src, ::vekvm::Ty_##T *dst, int len
#define VEKVM_PARAMS_C2R(T) const ::vekvm::Ty_##T *src, ::vekvm::Real_##T *dst, int len
// T tags the complex side, here the destination: 32fc gives a vek32f source and a vek32fc
// destination. A real tag fails to compile, as Cplx_ has no real aliases.
#define VEKVM_PARAMS_R2C(T) const ::vekvm::Real_##T *src, ::vekvm::Cplx_##T *dst, int len
#define VEKVM_PARAMS_BINARY(T) \
  const ::vekvm::Ty_##T *src1, const ::vekvm::Ty_##T *src2, ::vekvm::Ty_##T *dst, int len
#define VEKVM_PARAMS_SCALAR(T) \
  const ::vekvm::Ty_##T *src, ::vekvm::Ty_##T value, ::vekvm::Ty_##T *dst, int len
#define VEKVM_PARAMS_TWOOUT(T) \
  const ::vekvm::Ty_##T *src, ::vekvm::Ty_##T *dst1, ::vekvm::Ty_##T *dst2, int len

// These names must match the VEKVM_PARAMS list of the same shape, since VEKVM_KERNEL forwards the
// parameters by name.
#define VEKVM_ARGS_UNARY src, dst, len
#define VEKVM_ARGS_C2R src, dst, len
#define VEKVM_ARGS_R2C src, dst, len
#define VEKVM_ARGS_BINARY src1, src2, dst, len
#define VEKVM_ARGS_SCALAR src, value, dst, len
#define VEKVM_ARGS_TWOOUT src, dst1, dst2, len

// The shape is pasted unexpanded, so it must be the literal word, such as UNARY.
#define VEKVM_PARAMS(shape, T) VEKVM_PARAMS_##shape(T)
#define VEKVM_ARGS(shape) VEKVM_ARGS_##shape
// Forms a function type: (C2R, 64fc) gives int(const vek64fc*, vek64f*, int).
#define VEKVM_SIG(shape, T) int(VEKVM_PARAMS_##shape(T))
