#include "vekvm_test.h"

#ifndef _WIN32
#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>

namespace vt {

#ifndef _WIN32  // the Windows forms: tests/windows/library_windows.cpp
void* library() {
  static void* lib = [] {
    void* h = dlopen(VEKVM_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!h) {
      std::fprintf(stderr, "cannot load %s: %s\n", VEKVM_LIBRARY_PATH, dlerror());
      std::abort();
    }
    return h;
  }();
  return lib;
}

void* symbolOrNull(const char* name) { return dlsym(library(), name); }

int scaled(int base, const char* familyVariable) {
  const char* s = familyVariable ? std::getenv(familyVariable) : nullptr;
  if (!s) s = std::getenv("VEKVM_TEST_SCALE");
  const double k = s ? std::atof(s) : 1.0;
  return int(base * (k > 0 ? k : 1.0));
}

std::vector<std::string> dynamicSymbols() {
  std::vector<std::string> out;
  std::string cmd = std::string("nm -D --defined-only '") + VEKVM_LIBRARY_PATH + "'";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char line[512];
  while (std::fgets(line, sizeof line, p)) {
    // "<address> <type> <name>"; only code (plain or indirect functions) and data symbols, not
    // the linker's own markers.
    char addr[64], type[8], name[400];
    if (std::sscanf(line, "%63s %7s %399s", addr, type, name) == 3 &&
        (type[0] == 'T' || type[0] == 't' || type[0] == 'i' || type[0] == 'D' || type[0] == 'R' ||
         type[0] == 'B'))
      out.emplace_back(name);
  }
  pclose(p);
  return out;
}

GuardedBytes::GuardedBytes(std::size_t bytes, std::size_t tailGap) {
  const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
  const std::size_t dataPages = (bytes + tailGap + page - 1) / page + 1;
  mapBytes_ = (dataPages + 1) * page;
  map_ = mmap(nullptr, mapBytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (map_ == MAP_FAILED) std::abort();
  char* guard = static_cast<char*>(map_) + dataPages * page;
  if (mprotect(guard, page, PROT_NONE) != 0) std::abort();
  data_ = guard - tailGap - bytes;
}

GuardedBytes::~GuardedBytes() { munmap(map_, mapBytes_); }
#endif

uint32_t getMxcsr() {
  uint32_t v;
  asm volatile("stmxcsr %0" : "=m"(v) : : "memory");
  return v;
}
void setMxcsr(uint32_t v) { asm volatile("ldmxcsr %0" : : "m"(v) : "memory"); }
uint16_t getX87Status() {
  uint16_t v;
  asm volatile("fnstsw %0" : "=m"(v) : : "memory");
  return v;
}
uint16_t getX87Control() {
  uint16_t v;
  asm volatile("fnstcw %0" : "=m"(v) : : "memory");
  return v;
}
void setX87Control(uint16_t cw) { asm volatile("fldcw %0" : : "m"(cw) : "memory"); }
void raiseX87Invalid() {
  // 0 * Inf in the x87 unit (masked by default) sets its invalid flag.
  volatile long double z = 0.0L, inf = std::numeric_limits<long double>::infinity();
  volatile long double r = z * inf;
  (void)r;
}

FpStateScope::FpStateScope() : mxcsr_(getMxcsr()), x87cw_(getX87Control()) {}
FpStateScope::~FpStateScope() {
  setMxcsr(mxcsr_);
  setX87Control(x87cw_);
  asm volatile("fnclex");
}

#ifndef VEKVM_TEST_NO_MPFR
#define VEKVM_RND(r) , r
#else
#define VEKVM_RND(r)
#endif
const RoundingMode kRoundingModes[4] = {
    {0x0000, "nearest" VEKVM_RND(MPFR_RNDN)},
    {0x2000, "down" VEKVM_RND(MPFR_RNDD)},
    {0x4000, "up" VEKVM_RND(MPFR_RNDU)},
    {0x6000, "toward-zero" VEKVM_RND(MPFR_RNDZ)},
};
#undef VEKVM_RND

std::string hexOf(float x) {
  char b[32];
  std::snprintf(b, sizeof b, "0x%08x", bitsOf(x));
  return b;
}
std::string hexOf(double x) {
  char b[32];
  std::snprintf(b, sizeof b, "0x%016llx", static_cast<unsigned long long>(bitsOf(x)));
  return b;
}

#ifndef VEKVM_TEST_NO_MPFR
namespace {

// |got - ref| / ulp(ref) for a format with `prec` bits, `eminNormal` the exponent of the
// smallest normal binade and `emax` that of the largest (MPFR's convention: values in
// [2^(e-1), 2^e) have exponent e).
double ulpErrorFmt(const mpfr_t gotExact, bool gotNan, bool gotInf, const mpfr_t ref, int prec,
                   long eminNormal, long emax) {
  if (mpfr_nan_p(ref)) return gotNan ? 0.0 : INFINITY;
  if (gotNan) return INFINITY;
  mpfr_t r, g, d;
  mpfr_inits2(256, r, g, d, (mpfr_ptr)0);
  mpfr_set(r, ref, MPFR_RNDN);
  mpfr_set(g, gotExact, MPFR_RNDN);
  double out;
  // An exact value at or beyond 2^emax rounds to the infinity (or, in a directed mode, to the
  // largest finite value): the infinity is exact, and finite results are measured from 2^emax.
  const bool beyond = mpfr_inf_p(r) || (mpfr_regular_p(r) && mpfr_get_exp(r) > emax);
  if (beyond && gotInf) {
    out = (mpfr_sgn(g) == mpfr_sgn(r)) ? 0.0 : INFINITY;
  } else if (mpfr_inf_p(r)) {
    out = INFINITY;  // a finite result where the exact value is infinite
  } else {
    if (beyond) mpfr_set_si_2exp(r, mpfr_sgn(r), emax, MPFR_RNDN);
    // An infinite result for a finite exact value counts as 2^emax, one step above the largest
    // finite value.
    if (gotInf) mpfr_set_si_2exp(g, mpfr_sgn(g), emax, MPFR_RNDN);
    long e = mpfr_zero_p(r) ? eminNormal : mpfr_get_exp(r);
    if (e < eminNormal) e = eminNormal;
    if (e > emax) e = emax;
    mpfr_sub(d, g, r, MPFR_RNDN);
    mpfr_abs(d, d, MPFR_RNDN);
    mpfr_mul_2si(d, d, -(e - prec), MPFR_RNDN);  // in units of 2^(e - prec)
    out = mpfr_get_d(d, MPFR_RNDU);
  }
  mpfr_clears(r, g, d, (mpfr_ptr)0);
  return out;
}

}  // namespace

double ulpError(float got, const mpfr_t ref) {
  mpfr_t g;
  mpfr_init2(g, 64);
  mpfr_set_flt(g, got, MPFR_RNDN);
  double e = ulpErrorFmt(g, std::isnan(got), std::isinf(got), ref, 24, -125, 128);
  mpfr_clear(g);
  return e;
}

double ulpError(double got, const mpfr_t ref) {
  mpfr_t g;
  mpfr_init2(g, 64);
  mpfr_set_d(g, got, MPFR_RNDN);
  double e = ulpErrorFmt(g, std::isnan(got), std::isinf(got), ref, 53, -1021, 1024);
  mpfr_clear(g);
  return e;
}

double ulpError(vek32fc got, const mpc_t ref) {
  return std::fmax(ulpError(got.re, mpc_realref(ref)), ulpError(got.im, mpc_imagref(ref)));
}

double ulpError(vek64fc got, const mpc_t ref) {
  return std::fmax(ulpError(got.re, mpc_realref(ref)), ulpError(got.im, mpc_imagref(ref)));
}
#endif

uint64_t Rng::next() {
  // splitmix64
  uint64_t z = (s_ += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

double Rng::uniform(double lo, double hi) {
  return lo + (hi - lo) * (double(next() >> 11) * 0x1.0p-53);
}

float Rng::anyFloat() { return f32(uint32_t(next())); }
double Rng::anyDouble() { return f64(next()); }

}  // namespace vt
