// The main of the Windows test programs: every test runs in a thread made by CreateThread, whose
// x87 control word is the one given by --x87-control (0x027f, 53-bit precision, is what Windows
// gives a new thread; 0x037f, 64-bit precision, is what the MinGW runtime gives the main thread).
// The library must compute the same under both and hand the word back unchanged.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vekvm_test.h"

namespace {

struct Run {
  int argc;
  char** argv;
  uint16_t control;
  int result;
};

DWORD WINAPI runTests(void* p) {
  Run& run = *static_cast<Run*>(p);
  std::printf("x87 control word of the new thread 0x%04x, set to 0x%04x\n", vt::getX87Control(),
              run.control);
  vt::setX87Control(run.control);
  run.result = RUN_ALL_TESTS();
  const uint16_t after = vt::getX87Control();
  if (after != run.control) {
    std::printf("FAILED: the x87 control word is 0x%04x after the tests\n", after);
    run.result = 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  Run run{argc, argv, 0x027f, 1};
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--x87-control=", 14) == 0)
      run.control = uint16_t(std::strtoul(argv[i] + 14, nullptr, 16));
  HANDLE t = CreateThread(nullptr, 0, runTests, &run, 0, nullptr);
  if (!t) return 2;
  WaitForSingleObject(t, INFINITE);
  CloseHandle(t);
  return run.result;
}
