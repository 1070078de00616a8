// The version record: static constants, set by the build (buildNumber and the date).
#include "build_info.h"
#include "frame/dispatch.h"

namespace vekvm {
namespace {

constexpr LibVersionRecord kRecord = {
    2018, 0, 1, VEKVM_BUILD_NUMBER, {'w', '3', '\0', '\0'},
    "vekVM AVX-512F/CD/ER/PF (w3)",
    "2018.0.1 (r" VEKVM_BUILD_NUMBER_TEXT ")",
    VEKVM_BUILD_DATE_TEXT,
};
static_assert(sizeof("vekVM AVX-512F/CD/ER/PF (w3)") - 1 == 28);
static_assert(sizeof(VEKVM_BUILD_DATE_TEXT) - 1 == 11, "build date as \"Oct 10 2017\"");

}  // namespace

const LibVersionRecord* libVersionQuery() { return &kRecord; }

}  // namespace vekvm
