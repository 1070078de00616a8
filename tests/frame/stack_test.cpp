// Stack depth: every export, called from a signal handler that runs on an 8 KB alternate signal
// stack (the size of SIGSTKSZ, and about what a PTHREAD_STACK_MIN thread leaves a call), on small
// arrays of every shape whose elements take every path (blocks, tails, special elements, huge
// trigonometric arguments, the complex routines). Each export runs in a child process, so an
// overflow into the guard page below the stack is a failure that names its export; the depth
// reached is measured by painting the stack beforehand.
//
// The bound holds for the vector backends. The portable generic backend keeps whole vectors as
// per-lane arrays in memory and needs more: there the test is skipped, unless
// VEKVM_STACK_REPORT=1, which runs every backend on a 64 KB stack and prints the depth of the
// deepest exports without judging them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frame/dispatch.h"
#include "vekvm_test.h"

namespace {

using vekvm::ExportInfo;

constexpr std::size_t kBound = 8192;
constexpr std::size_t kReportStack = 65536;
constexpr std::size_t kPage = 4096;
constexpr unsigned char kPaint = 0xcd;

#if defined(VEKVM_SIMD_GENERIC)
constexpr bool kGenericBackend = true;
#else
constexpr bool kGenericBackend = false;
#endif
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;  // redzones and the sanitizer's own frames change the depth
#else
constexpr bool kSanitized = false;
#endif

bool reportOnly() {
  const char* v = std::getenv("VEKVM_STACK_REPORT");
  return v && *v && std::strcmp(v, "0") != 0;
}

bool is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }
std::size_t realSize(const char* t) { return t[0] == '3' ? 4 : 8; }
std::size_t elemSize(const char* t) { return realSize(t) * (std::strchr(t, 'c') ? 2 : 1); }

// Values that reach every path of some family: zeros, signed ones, moderate and large
// magnitudes, the overflow edges of the exponentials, huge arguments (long trigonometric
// reductions), subnormals, infinities and NaN.
const double kValues[] = {0.0,     -0.0,   1.0,     -1.0,   0.5,    -0.75,    2.0,     3.0,
                          10.0,    -10.0,  100.0,   700.0,  -700.0, 710.0,    88.8,    -103.0,
                          1e5,     4.18e8, 1e22,    1e30,   -1e30,  1e300,    -1e300,  1e-30,
                          1e-310,  -1e-310, 0x1p-1022, 1.5707963267948966, 0.999999, 1.000001,
                          -2.5,    6.5e4,  INFINITY, -INFINITY, NAN, 1686629713.0};
constexpr int kNumValues = int(sizeof kValues / sizeof kValues[0]);
constexpr int kLen = 40;  // one block of 32 and a tail, in every element type

void fill(void* p, const char* type, int rotate) {
  const std::size_t rb = realSize(type);
  const int reals = int(elemSize(type) / rb) * kLen;
  for (int i = 0; i < reals; ++i) {
    const double x = kValues[(i * 7 + rotate) % kNumValues];
    if (rb == 4) {
      const float f = float(x);
      std::memcpy(static_cast<char*>(p) + 4 * i, &f, 4);
    } else {
      std::memcpy(static_cast<char*>(p) + 8 * i, &x, 8);
    }
  }
}

// One call of an export, prepared before the signal is raised.
struct Job {
  const ExportInfo* e = nullptr;
  void* fn = nullptr;
  void* in[2] = {};
  void* out[2] = {};
  double scalar = 2.0;
};
Job gJob;
char* volatile gHandlerFrame = nullptr;

int callJob(const Job& j) {
  using P = void*;
  const ExportInfo& e = *j.e;
  if (is(e.shape, "BINARY")) return reinterpret_cast<int (*)(P, P, P, int)>(j.fn)(j.in[0], j.in[1], j.out[0], kLen);
  if (is(e.shape, "TWOOUT")) return reinterpret_cast<int (*)(P, P, P, int)>(j.fn)(j.in[0], j.out[0], j.out[1], kLen);
  if (is(e.shape, "SCALAR")) {
    const double v = j.scalar;
    if (is(e.type, "32f")) return reinterpret_cast<int (*)(P, float, P, int)>(j.fn)(j.in[0], float(v), j.out[0], kLen);
    if (is(e.type, "64f")) return reinterpret_cast<int (*)(P, double, P, int)>(j.fn)(j.in[0], v, j.out[0], kLen);
    if (is(e.type, "32fc")) {
      return reinterpret_cast<int (*)(P, vek32fc, P, int)>(j.fn)(j.in[0], vek32fc{float(v), float(v / 4)}, j.out[0], kLen);
    }
    return reinterpret_cast<int (*)(P, vek64fc, P, int)>(j.fn)(j.in[0], vek64fc{v, v / 4}, j.out[0], kLen);
  }
  return reinterpret_cast<int (*)(P, P, int)>(j.fn)(j.in[0], j.out[0], kLen);
}

void onSignal(int) {
  char here;
  gHandlerFrame = &here;
  callJob(gJob);
}

struct Depth {
  std::size_t call = 0;   // from the handler's frame to the deepest byte written
  std::size_t total = 0;  // from the top of the alternate stack, the signal frame included
};

// In the child: every input set through the export on the alternate stack; the depth reached.
Depth runOnAltStack(const ExportInfo& e, void* fn, std::size_t stackBytes) {
  char* region = static_cast<char*>(
      mmap(nullptr, kPage + stackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  if (region == MAP_FAILED) _exit(90);
  mprotect(region, kPage, PROT_NONE);  // the guard page below the stack
  char* const base = region + kPage;
  char* const top = base + stackBytes;
  std::memset(base, kPaint, stackBytes);
  stack_t ss{};
  ss.ss_sp = base;
  ss.ss_size = stackBytes;
  if (sigaltstack(&ss, nullptr) != 0) _exit(91);
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sa.sa_flags = SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  if (sigaction(SIGUSR1, &sa, nullptr) != 0) _exit(92);

  const bool binary = is(e.shape, "BINARY");
  const bool twoOut = is(e.shape, "TWOOUT");
  const char* outType = is(e.shape, "C2R") ? (e.type[0] == '3' ? "32f" : "64f")
                        : is(e.shape, "R2C") ? (e.type[0] == '3' ? "32fc" : "64fc")
                                             : e.type;
  const char* inType = is(e.shape, "R2C") ? (e.type[0] == '3' ? "32f" : "64f") : e.type;
  std::vector<char> in0(elemSize(inType) * kLen), in1(elemSize(inType) * kLen);
  std::vector<char> out0(elemSize(outType) * kLen), out1(elemSize(outType) * kLen);
  gJob.e = &e;
  gJob.fn = fn;
  gJob.in[0] = in0.data();
  gJob.in[1] = binary ? in1.data() : nullptr;
  gJob.out[0] = out0.data();
  gJob.out[1] = twoOut ? out1.data() : nullptr;
  std::vector<double> scalars = {2.0};
  if (is(e.shape, "SCALAR")) scalars = {2.0, 0.5, -1.0, 3.0, 0.0, 1.0, -0.5, 1.5, 3.7, -2.25, 1e300, NAN};
  char* handlerFrame = top;
  for (int rotate = 0; rotate < kNumValues; rotate += 5) {
    fill(in0.data(), inType, rotate);
    if (binary) fill(in1.data(), inType, rotate + 11);
    for (double v : scalars) {
      gJob.scalar = v;
      raise(SIGUSR1);
      handlerFrame = std::min(handlerFrame, static_cast<char*>(gHandlerFrame));
    }
  }
  char* deepest = base;
  while (deepest < top && static_cast<unsigned char>(*deepest) == kPaint) ++deepest;
  Depth d;
  d.total = std::size_t(top - deepest);
  d.call = handlerFrame > deepest ? std::size_t(handlerFrame - deepest) : 0;
  return d;
}

struct Measured {
  std::string name;
  Depth depth;
  bool crashed = false;
  int signal = 0;
};

Measured measure(const ExportInfo& e, std::size_t stackBytes) {
  Measured m{e.name};
  void* fn = vt::symbolOrNull(e.name);
  int fd[2];
  if (!fn || pipe(fd) != 0) {
    m.crashed = true;
    return m;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    close(fd[0]);
    const Depth d = runOnAltStack(e, fn, stackBytes);
    const ssize_t w = write(fd[1], &d, sizeof d);
    _exit(w == ssize_t(sizeof d) ? 0 : 93);
  }
  close(fd[1]);
  const ssize_t r = read(fd[0], &m.depth, sizeof m.depth);
  close(fd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFSIGNALED(status)) {
    m.crashed = true;
    m.signal = WTERMSIG(status);
  } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || r != ssize_t(sizeof m.depth)) {
    m.crashed = true;
  }
  return m;
}

TEST(Stack, EveryExportRunsOnAnEightKilobyteSignalStack) {
  const bool report = reportOnly();
  if (!report && kGenericBackend) {
    GTEST_SKIP() << "the generic backend is not held to the 8 KB stack bound (only the vector "
                    "backends are); VEKVM_STACK_REPORT=1 measures it";
  }
  if (!report && kSanitized) GTEST_SKIP() << "sanitizer builds change the stack depth";
  const std::size_t stackBytes = report ? kReportStack : kBound;
  std::vector<Measured> all;
  for (int i = 0; vekvm::kExportInfo[i].name; ++i) {
    const Measured m = measure(vekvm::kExportInfo[i], stackBytes);
    if (!report) {
      EXPECT_FALSE(m.crashed) << m.name << " does not run on an 8 KB signal stack"
                              << (m.signal ? " (signal " + std::to_string(m.signal) + ")" : "");
    }
    all.push_back(m);
  }
  std::sort(all.begin(), all.end(), [](const Measured& a, const Measured& b) {
    return a.crashed != b.crashed ? a.crashed : a.depth.total > b.depth.total;
  });
  std::printf("stack of a %zu-byte alternate stack used by the deepest exports (call / with the "
              "signal frame):\n", stackBytes);
  for (std::size_t i = 0; i < all.size() && i < 15; ++i) {
    if (all[i].crashed) {
      std::printf("  %-24s overflowed\n", all[i].name.c_str());
    } else {
      std::printf("  %-24s %6zu / %6zu bytes\n", all[i].name.c_str(), all[i].depth.call, all[i].depth.total);
    }
  }
}

}  // namespace
