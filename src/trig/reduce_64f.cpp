// The tables of the double-precision trigonometric reduction (generated; see the .inc file).
#include "trig/reduce_64f.h"

#include <bit>

namespace vekvm {

#define D(b) std::bit_cast<double>(uint64_t{b})
#include "trig/reduce_64f_tables.inc"
#undef D

}  // namespace vekvm
