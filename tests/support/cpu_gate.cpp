// Runs a test binary only where this processor runs the backend it was compiled for: exit code
// 77 (a skipped test for CTest) otherwise. Compiled without vector flags, so it runs anywhere.
//   vekvm_cpu_gate avx512|avx2 <test binary> [arguments]
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/cpu.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s avx512|avx2 <test> [arguments]\n", argv[0]);
    return 2;
  }
  const vekvm::CpuFeatures f = vekvm::readCpuFeatures();
  const bool runs = std::strcmp(argv[1], "avx512") == 0 ? vekvm::runsAvx512(f) : vekvm::runsAvx2(f);
  if (!runs) {
    std::printf("this processor does not run %s: %s skipped\n", argv[1], argv[2]);
    return 77;
  }
  execv(argv[2], argv + 2);
  std::perror(argv[2]);
  return 2;
}
