// Hypot: sqrt(a^2 + b^2) of two real arrays, element by element, in all six classes.
//
// Every kernel forms the sum of squares s, its reciprocal square root y from the 28-bit
// approximation, and the result s*y, corrected by one Newton step in A50, A24 and A53 (the
// last two from a compensated sum of squares). Except in the 32f A11 kernel, elements whose
// larger exponent is +-63 (64f: +-511) or beyond, infinities, two zeros and NaNs in src2 go to
// the hypotenuse routine hypotSpecial_32f / hypotSpecial_64f (arith/hypot.h), which gives +Inf
// for an infinite operand beside a NaN and never overflows on the way. The 32f A11 kernel has no
// special path: an infinite operand or a sum of squares that overflows gives Inf * 0, the default
// NaN. No kernel reports an event.
#pragma once
#include "frame/kernels.h"
