// The real decimal logarithm: kernels, special-case routines and tables. The kernels run the
// natural logarithm's schemes (interval polynomials, the reciprocal-table logarithm of ln.h) with
// decimal constants and tables of their own.
#pragma once
#include <cstdint>

#include "explog/ln.h"
#include "frame/kernels.h"

namespace vekvm {

// The interval rule and index of lnIntervalTable16_32f_*: a cubic (A21) or quadratic (A11) in
// d = m - 1 approximating log10(m)/d.
extern const LnCubicTable16_32f log10IntervalTable16_32f_A21;
extern const LnQuadTable16_32f log10IntervalTable16_32f_A11;
// hi[j] + lo[j] = log10 2 - log10(1 + j/32), hi on a 2^-14 grid.
extern const LnSplitTable32_32f log10RcpHalfTable32_32f;
// T[k] = -log10 q_k, q_k = 1 + k/16 (k < 8) or (1 + k/16)/2 (k >= 8).
extern const double log10RcpTable16_64f[16];
extern const LnSplitTable16_64f log10RcpTable16HiLo_64f;  // the same values split, hi on 2^-40

// Special-case routines (every class of a type): +-0 -> -Inf (StatusPole), x < 0 and -Inf ->
// the default NaN (StatusDomain), +Inf -> +Inf and NaN -> quiet NaN (0). The kernels send
// nothing else; a positive finite x (subnormals without denormals-are-zero) still gets log10 x.
int log10Special_32f(const float* in, float* out);
int log10Special_64f(const double* in, double* out);

}  // namespace vekvm
