/*
 * Defines the constant-initialised doubles that seed tableSqrt.
 */
#include "arith/inv_sqrt_seed_table.h"

#include <bit>
#include <cstdint>

namespace vekvm {

#define SEED(b) std::bit_cast<double>(static_cast<uint64_t>(b##ULL))
// tableSqrt's index, 256 * p + 8 fraction bits, spans 0..511.
constinit const double invSqrtSeedTable[513] = {
#include "arith/inv_sqrt_seed_table.inc"
};
#undef SEED

}  // namespace vekvm
