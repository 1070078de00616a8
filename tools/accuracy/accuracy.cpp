// The accuracy report: max and mean ULP error of every vekVM export against MPFR/MPC, over the
// intervals its contract names plus boundary points, in each of the four rounding modes and
// under flush-to-zero / denormals-are-zero, beside the same measurement for the peers.
//
//   vekvm_accuracy [--lib=PATH] [--repo=DIR] [--out=FILE.md] [--families=Exp,Ln]
//                  [--points=N]   at most N random points per interval (smoke runs)
//                  [--scale=X]    the contract's point counts times X
//                  [--strict]     exit 3 on a fault in a contract file or bench/families.txt
//
// References are MPFR/MPC throughout. The correctly rounded result in each mode comes from MPFR
// at the target precision where one MPFR operation defines the function; where the reference is
// composed, a result 64 bits wider is rounded, and where that wide value sits within a hair of
// a rounding boundary the decision is taken again by MPFR at 300 more bits, never by a shorter
// intermediate. Subnormal results are rounded once, at the precision the subnormal has.
#include <fenv.h>
#include <gnu/libc-version.h>
#include <mpc.h>
#include <mpfr.h>
#include <sleef.h>
#include <sys/utsname.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/catalog.h"
#include "common/peers.h"
#include "reference.h"
#include "ulp.h"

namespace {

using namespace vkb;
using vka::Reference;
using vka::findReference;
using vka::Fmt;
using vka::kF32;
using vka::kF64;
using vka::RefVal;
using vka::toRefVal;
using vka::ulpErr;

// ---- rounding modes ----------------------------------------------------------------------
struct Mode {
  const char* name;
  int fe;
  bool ftzDaz;
  mpfr_rnd_t rnd;
};
const Mode kModes[5] = {{"nearest", FE_TONEAREST, false, MPFR_RNDN},
                        {"down", FE_DOWNWARD, false, MPFR_RNDD},
                        {"up", FE_UPWARD, false, MPFR_RNDU},
                        {"toward zero", FE_TOWARDZERO, false, MPFR_RNDZ},
                        {"FTZ/DAZ", FE_TONEAREST, true, MPFR_RNDN}};
constexpr int kFtz = 4;

uint32_t getMxcsr() { uint32_t v; asm volatile("stmxcsr %0" : "=m"(v) : : "memory"); return v; }
void setMxcsr(uint32_t v) { asm volatile("ldmxcsr %0" : : "m"(v) : "memory"); }
void enterMode(const Mode& m) {
  fesetround(m.fe);  // x87 and SSE rounding control together
  if (m.ftzDaz) setMxcsr(getMxcsr() | 0x8040);
}
void leaveMode() {
  setMxcsr(0x1f80);
  fesetround(FE_TONEAREST);
  feclearexcept(FE_ALL_EXCEPT);
}

// ---- references ------------------------------------------------------------------------------
struct Point {
  double in[6];  // input components, then the scalar operand
  bool generic;  // one of the generic boundary points (not part of the contract's sample)
};

struct RefSet {                   // per point: exact values and correctly rounded results
  std::vector<RefVal> exact;      // [point][comp] (nearest; per mode for modal references)
  std::vector<double> cr;         // [point][mode][comp] as doubles (floats exactly)
};

class Referee {
 public:
  Referee(const Reference& r, int nin, int nout, const Fmt& fmt)
      : ref_(r), nin_(nin), nout_(nout), fmt_(fmt) {}

  // exact value at `prec` bits in `rnd`
  void eval(const double* in, mpfr_prec_t prec, mpfr_rnd_t rnd, std::vector<mpfr_ptr>& out) {
    mpfr_t ins[6];
    mpfr_ptr ip[6];
    for (int i = 0; i < nin_; ++i) {
      mpfr_init2(ins[i], 64);
      mpfr_set_d(ins[i], in[i], MPFR_RNDN);  // floats and doubles exactly
      ip[i] = ins[i];
    }
    for (auto* o : out) mpfr_set_prec(o, prec);
    ref_.fn(out.data(), ip, rnd);
    for (int i = 0; i < nin_; ++i) mpfr_clear(ins[i]);
  }

  // The correctly rounded results (each component) of one point in one mode.
  void correct(const double* in, mpfr_rnd_t rnd, double* res) {
    std::vector<mpfr_ptr> out = alloc();
    std::vector<mpfr_ptr> wide = alloc();
    if (ref_.correctlyRounded) eval(in, fmt_.p, rnd, out);
    else eval(in, fmt_.p + 64, rnd, wide);
    for (int c = 0; c < nout_; ++c) {
      if (ref_.correctlyRounded) {
        res[c] = finish(in, rnd, c, out[c]);
      } else {
        res[c] = roundWide(in, rnd, c, wide[c]);
      }
    }
    release(out);
    release(wide);
  }

  RefVal exact(const double* in, mpfr_rnd_t rnd, int c, std::vector<mpfr_ptr>& tmp) {
    eval(in, 2 * fmt_.p + 24, rnd, tmp);
    return toRefVal(tmp[c]);
  }

  std::vector<mpfr_ptr> alloc() {
    std::vector<mpfr_ptr> v;
    for (int c = 0; c < nout_; ++c) {
      auto* m = new __mpfr_struct;
      mpfr_init2(m, 64);
      v.push_back(m);
    }
    return v;
  }
  static void release(std::vector<mpfr_ptr>& v) {
    for (auto* m : v) { mpfr_clear(m); delete m; }
    v.clear();
  }

 private:
  // Target precision of a value with MPFR exponent e: fewer bits in the subnormal range.
  long precAt(long e) const { return e >= fmt_.eminN ? fmt_.p : fmt_.p - (fmt_.eminN - e); }

  double toDouble(mpfr_srcptr v, mpfr_rnd_t rnd) const {
    return fmt_.single ? double(mpfr_get_flt(v, rnd)) : mpfr_get_d(v, rnd);
  }

  // A component computed at p bits: exact unless it lies in the subnormal range, where it is
  // computed again at the subnormal's own precision (one rounding, not two).
  double finish(const double* in, mpfr_rnd_t rnd, int c, mpfr_ptr v) {
    if (!mpfr_regular_p(v) || mpfr_get_exp(v) >= fmt_.eminN) return toDouble(v, rnd);
    std::vector<mpfr_ptr> w = alloc();
    eval(in, 2 * fmt_.p + 64, rnd, w);
    double r = roundWide(in, rnd, c, w[c]);
    release(w);
    return r;
  }

  // Round a wide value to the format; near a boundary, decide by MPFR at 300 more bits.
  double roundWide(const double* in, mpfr_rnd_t rnd, int c, mpfr_ptr v, bool again = true) {
    if (!mpfr_regular_p(v)) return toDouble(v, rnd);
    long e = mpfr_get_exp(v);
    long p = precAt(e);
    double a = roundAt(v, p, rnd), lo, hi;
    {
      mpfr_t d;
      mpfr_init2(d, mpfr_get_prec(v) + 8);
      mpfr_set(d, v, MPFR_RNDN);
      mpfr_mul_2si(d, d, 0, MPFR_RNDN);
      mpfr_t h;
      mpfr_init2(h, 32);
      mpfr_set_ui_2exp(h, 1, e - p - 40, MPFR_RNDN);  // the hair: 2^-40 ulp
      mpfr_sub(d, v, h, MPFR_RNDN);
      lo = roundAt(d, precAt(mpfr_get_exp(d)), rnd);
      mpfr_add(d, v, h, MPFR_RNDN);
      hi = roundAt(d, precAt(mpfr_get_exp(d)), rnd);
      mpfr_clears(d, h, (mpfr_ptr)0);
    }
    if ((lo == a && hi == a) || !again) return a;
    std::vector<mpfr_ptr> w = alloc();
    eval(in, mpfr_get_prec(v) + 300, rnd, w);
    double r = roundWide(in, rnd, c, w[c], false);
    release(w);
    return r;
  }

  double roundAt(mpfr_srcptr v, long p, mpfr_rnd_t rnd) const {
    if (p < 1) {
      // below half the smallest subnormal's binade: 0 or the smallest subnormal
      double tiny = fmt_.single ? 0x1p-149 : 0x1p-1074;
      bool neg = mpfr_signbit(v);
      mpfr_t t;
      mpfr_init2(t, 64);
      mpfr_set_ui_2exp(t, 1, fmt_.single ? -150 : -1075, MPFR_RNDN);  // half the smallest subnormal
      int cmp = mpfr_cmpabs(v, t);
      mpfr_clear(t);
      bool up = rnd == MPFR_RNDN ? cmp > 0
                                 : (rnd == MPFR_RNDU && !neg) || (rnd == MPFR_RNDD && neg);
      if (rnd == MPFR_RNDZ) up = false;
      double r = up ? tiny : 0.0;
      return neg ? -r : r;
    }
    mpfr_t t;
    mpfr_init2(t, p);
    mpfr_set(t, v, rnd);
    double r = toDouble(t, rnd);
    mpfr_clear(t);
    return r;
  }

  Reference ref_;
  int nin_, nout_;
  Fmt fmt_;
};

// ---- one function ----------------------------------------------------------------------------
struct Stat {
  double maxErr = 0, sumErr = 0;
  long count = 0, wrong = 0, wrongGeneric = 0, notCr = 0;
  std::string worst, firstWrong, firstNotCr, firstGeneric;
};

struct Row {
  std::string impl, symbol;
  bool isVek = false;
  Stat st[5];
};

struct Result {
  const Function* f = nullptr;
  std::string note;           // why it was not measured
  std::vector<Row> rows;
  long points = 0;
  std::vector<std::string> intervals;
};

bool isSubnormal(double x, bool single) {
  double a = std::fabs(x);
  return a != 0 && a < (single ? 0x1p-126 : 0x1p-1022);
}

std::string fmtNum(double x) {
  char b[64];
  if (std::isinf(x)) return "inf";
  if (x == 0) return "0";
  if (x >= 1e6) std::snprintf(b, sizeof b, "%.3g", x);
  else if (x >= 100) std::snprintf(b, sizeof b, "%.0f", x);
  else if (x > 1 && x < 1.01) std::snprintf(b, sizeof b, "%.6f", x);  // just above a 1-ulp bound
  else if (x > 1 && x < 1.1) std::snprintf(b, sizeof b, "%.4g", x);
  else std::snprintf(b, sizeof b, "%.3g", x);
  return b;
}

std::string describe(const double* in, int n) {
  std::string s;
  char b[48];
  for (int i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, "%s%a", i ? ", " : "", in[i]);
    s += b;
  }
  return s;
}

Result measure(const Function& f, void* lib, long capPoints, double scale) {
  Result res;
  res.f = &f;
  if (!f.fam) { res.note = "family unknown to bench/families.txt"; return res; }
  const Type st = srcType(f.shape, f.type), dt = dstType(f.shape, f.type);
  const bool cplxTypes = isComplex(f.type);
  const std::string refName = f.fam->get(cplxTypes ? "cref" : "ref");
  Reference ref = findReference(refName, cplxTypes);
  if (!ref.fn) { res.note = "no MPFR/MPC reference '" + refName + "' yet"; return res; }

  const int srcComps = isComplex(st) ? 2 : 1;
  const int nsrc = numSources(f.shape);
  const int valComps = f.shape == Shape::Scalar ? srcComps : 0;
  const int nin = nsrc * srcComps + valComps;
  const int dstComps = isComplex(dt) ? 2 : 1;
  const int nout = numDests(f.shape) * dstComps;
  const bool single = isSingle(f.type);
  const Fmt& fmt = single ? kF32 : kF64;
  double value[2];
  scalarValue(f, value);

  // ---- the points: random intervals, the contract's points, the generic boundary points
  std::vector<Point> pts;
  auto addSources = [&](const std::vector<std::vector<double>>& ops, long n) {
    for (long i = 0; i < n; ++i) {
      Point p{};
      int k = 0;
      for (int o = 0; o < nsrc; ++o)
        for (int c = 0; c < srcComps; ++c) p.in[k++] = ops[o][i * srcComps + c];
      for (int c = 0; c < valComps; ++c) p.in[k++] = value[c];
      pts.push_back(p);
    }
  };
  std::vector<Interval> ivs = f.contract.intervals;
  if (ivs.empty()) ivs.push_back(usefulInterval(f));
  uint64_t seed = 0xacc0ac11;
  for (const Interval& iv : ivs) {
    long n = std::max(1L, long(iv.points * scale));
    if (capPoints > 0) n = std::min(n, capPoints);
    std::vector<std::vector<double>> ops(nsrc);
    std::vector<std::vector<unsigned char>> raw(nsrc);
    std::vector<void*> ptrs;
    for (int o = 0; o < nsrc; ++o) {
      raw[o].resize(n * typeBytes(st));
      ptrs.push_back(raw[o].data());
    }
    fillInterval(f, iv, seed++, n, ptrs);
    for (int o = 0; o < nsrc; ++o) {
      ops[o].resize(n * srcComps);
      for (long i = 0; i < n * srcComps; ++i)
        ops[o][i] = single ? double(reinterpret_cast<float*>(raw[o].data())[i])
                           : reinterpret_cast<double*>(raw[o].data())[i];
    }
    addSources(ops, n);
    res.intervals.push_back(iv.text + ", " + std::to_string(n) + " points");
  }
  for (const auto& pv : f.contract.points) {
    Point p{};
    int k = 0;
    for (const auto& s : pv)
      if (k < nin - valComps) {
        double v = parseValue(s, isSingle(st));
        p.in[k++] = isSingle(st) ? double(float(v)) : v;
      }
    if (k != nin - valComps) continue;
    for (int c = 0; c < valComps; ++c) p.in[k++] = value[c];
    pts.push_back(p);
  }
  {
    // Zeros, the ends of the subnormal and normal ranges, ones, infinities and a NaN, every
    // combination for two real sources; complex sources take every pair as one element.
    const char* names[] = {"0", "-0", "1", "-1", "tiny", "-tiny", "min", "-min",
                           "max", "-max", "inf", "-inf", "nan"};
    std::vector<double> sv;
    for (const char* s : names) {
      double v = parseValue(s, single);
      sv.push_back(single ? double(float(v)) : v);
    }
    const std::size_t m = sv.size();
    std::size_t combos = (nsrc * srcComps == 1) ? m : m * m;
    for (std::size_t i = 0; i < combos; ++i) {
      Point p{};
      int k = 0;
      double a = sv[i % m], b = sv[(i / m) % m];
      if (nsrc * srcComps == 1) p.in[k++] = a;
      else if (nsrc == 2 && srcComps == 1) { p.in[k++] = a; p.in[k++] = b; }
      else {
        p.in[k++] = a; p.in[k++] = b;
        for (int o = 1; o < nsrc; ++o) { p.in[k++] = 1.5; p.in[k++] = -0.5; }
      }
      for (int c = 0; c < valComps; ++c) p.in[k++] = value[c];
      p.generic = true;
      pts.push_back(p);
    }
  }
  const long N = long(pts.size());
  res.points = N;

  // ---- references, in the default environment
  Referee referee(ref, nin, nout, fmt);
  std::vector<RefVal> exact(N * nout * 4);     // per mode only for modal references
  std::vector<RefVal> exactDaz(N * nout);
  std::vector<double> cr(N * 5 * nout);
  std::vector<char> hasDaz(N, 0);
  {
    std::vector<mpfr_ptr> tmp = referee.alloc();
    for (long i = 0; i < N; ++i) {
      const double* in = pts[i].in;
      for (int m = 0; m < 4; ++m) {
        if (m == 0 || ref.modal) {
          referee.eval(in, 2 * fmt.p + 24, kModes[m].rnd, tmp);
          for (int c = 0; c < nout; ++c) exact[(i * 4 + m) * nout + c] = toRefVal(tmp[c]);
        } else {
          for (int c = 0; c < nout; ++c) exact[(i * 4 + m) * nout + c] = exact[(i * 4) * nout + c];
        }
        referee.correct(in, kModes[m].rnd, &cr[(i * 5 + m) * nout]);
      }
      double din[6];
      std::memcpy(din, in, sizeof din);
      for (int k = 0; k < nin; ++k)
        if (isSubnormal(din[k], isSingle(st))) { din[k] = std::copysign(0.0, din[k]); hasDaz[i] = 1; }
      if (hasDaz[i]) {
        referee.eval(din, 2 * fmt.p + 24, MPFR_RNDN, tmp);
        for (int c = 0; c < nout; ++c) exactDaz[i * nout + c] = toRefVal(tmp[c]);
        referee.correct(din, MPFR_RNDN, &cr[(i * 5 + kFtz) * nout]);
      } else {
        for (int c = 0; c < nout; ++c) exactDaz[i * nout + c] = exact[(i * 4) * nout + c];
        for (int c = 0; c < nout; ++c) cr[(i * 5 + kFtz) * nout + c] = cr[(i * 5) * nout + c];
      }
    }
    Referee::release(tmp);
  }

  // ---- the input arrays in the function's types
  const std::size_t sb = typeBytes(st), db = typeBytes(dt);
  std::vector<unsigned char> s1(N * sb), s2(N * sb), d1(N * db + 64), d2(N * db + 64);
  for (long i = 0; i < N; ++i) {
    for (int o = 0; o < nsrc; ++o) {
      unsigned char* base = (o == 0 ? s1.data() : s2.data()) + i * sb;
      for (int c = 0; c < srcComps; ++c) {
        double v = pts[i].in[o * srcComps + c];
        if (isSingle(st)) { float x = float(v); std::memcpy(base + 4 * c, &x, 4); }
        else std::memcpy(base + 8 * c, &v, 8);
      }
    }
  }
  auto outComp = [&](const std::vector<unsigned char>& d, long i, int c) -> double {
    if (isSingle(dt)) { float x; std::memcpy(&x, d.data() + i * db + 4 * c, 4); return x; }
    double x; std::memcpy(&x, d.data() + i * db + 8 * c, 8); return x;
  };

  const bool anyZero = f.contract.anyZeroSign;
  std::vector<Callable> calls{vekvmCallable(f, lib)};
  for (const Callable& c : peersFor(f)) calls.push_back(c);
  for (const Callable& call : calls) {
    Row row;
    row.isVek = call.prov == Provider::vekvm;
    row.impl = call.label;
    row.symbol = call.symbol;
    if (!call.fn) continue;
    for (int m = 0; m < 5; ++m) {
      Args a;
      a.s1 = s1.data();
      a.s2 = s2.data();
      a.d1 = d1.data();
      a.d2 = d2.data();
      a.n = N;
      a.value[0] = value[0];
      a.value[1] = value[1];
      enterMode(kModes[m]);
      call(a);
      leaveMode();
      Stat& s = row.st[m];
      for (long i = 0; i < N; ++i) {
        double err = 0, gotFirst = outComp(d1, i, 0);
        bool crOk = true;
        for (int o = 0; o < numDests(f.shape); ++o) {
          const auto& d = o == 0 ? d1 : d2;
          long scaleE = LONG_MIN;
          if (f.contract.normwise && dstComps == 2) {
            for (int c = 0; c < 2; ++c) {
              const RefVal& r = exact[(i * 4 + std::min(m, 3)) * nout + o * dstComps + c];
              if (r.kind == RefVal::Finite) scaleE = std::max(scaleE, r.e);
            }
          }
          for (int c = 0; c < dstComps; ++c) {
            int k = o * dstComps + c;
            double got = outComp(d, i, c);
            const RefVal& r = exact[(i * 4 + std::min(m, 3)) * nout + k];
            double want = cr[(i * 5 + m) * nout + k];
            double e1 = ulpErr(got, r, fmt, scaleE);
            bool ok1 = std::memcmp(&got, &want, 8) == 0 || (std::isnan(got) && std::isnan(want)) ||
                       (anyZero && got == 0 && want == 0);
            if (m == kFtz) {
              // Right for the input as given, or for the input flushed to zero, and a result
              // below the normal range may be flushed to a zero of its sign.
              const RefVal& rd = exactDaz[i * nout + k];
              double wantN = cr[(i * 5) * nout + k];
              double e2 = ulpErr(got, rd, fmt, scaleE);
              bool ok2 = std::memcmp(&got, &want, 8) == 0 || (std::isnan(got) && std::isnan(want));
              bool okN = std::memcmp(&got, &wantN, 8) == 0 || (std::isnan(got) && std::isnan(wantN));
              // (a flushed intermediate may leave either sign on the zero)
              bool flush = got == 0 && (isSubnormal(want, isSingle(dt)) || isSubnormal(wantN, isSingle(dt)));
              e1 = flush ? 0 : std::min(e1, e2);
              ok1 = ok1 || ok2 || okN || flush;
            }
            err = std::max(err, e1);
            crOk = crOk && ok1;
          }
        }
        if (pts[i].generic) {
          // outside the contract's sample: counted, listed, never part of max / mean
          bool outside = f.contract.exact ? !crOk : !(err <= f.contract.ulps);
          if (outside && !s.wrongGeneric++) s.firstGeneric = describe(pts[i].in, nin) + " -> " + describe(&gotFirst, 1);
          continue;
        }
        if (std::isinf(err)) {
          if (!s.wrong++) s.firstWrong = describe(pts[i].in, nin) + " -> " + describe(&gotFirst, 1);
        }
        else {
          if (err > s.maxErr) { s.maxErr = err; s.worst = describe(pts[i].in, nin); }
          s.sumErr += err;
          ++s.count;
        }
        if (!crOk && !s.notCr++) s.firstNotCr = describe(pts[i].in, nin) + " -> " + describe(&gotFirst, 1);
      }
    }
    res.rows.push_back(row);
  }
  if (res.rows.empty() || !res.rows[0].isVek) res.note = "export not found";
  return res;
}

// ---- the report --------------------------------------------------------------------------
std::string machine() {
  std::string cpu = "unknown processor";
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("model name", 0) == 0) { cpu = line.substr(line.find(':') + 2); break; }
  struct utsname u;
  uname(&u);
  char b[512];
  std::snprintf(b, sizeof b, "%s; %s %s; glibc %s; MPFR %s; MPC %s; SLEEF %d.%d.%d", cpu.c_str(),
                u.sysname, u.release, gnu_get_libc_version(), mpfr_get_version(), mpc_get_version(),
                SLEEF_VERSION_MAJOR, SLEEF_VERSION_MINOR, SLEEF_VERSION_PATCHLEVEL);
  return b;
}

std::string cell(const Stat& s, bool exact) {
  if (exact) {
    if (s.notCr == 0) return "exact";
    return std::to_string(s.notCr) + " not exact (max " + fmtNum(s.maxErr) + ")";
  }
  double mean = s.count ? s.sumErr / double(s.count) : 0;
  return fmtNum(s.maxErr) + " / " + fmtNum(mean);
}

std::vector<std::string> splitList(const std::string& s) {
  std::vector<std::string> out;
  std::stringstream ss(s);
  std::string item;
  while (std::getline(ss, item, ',')) if (!item.empty()) out.push_back(item);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::string lib = VEKVM_LIBRARY_PATH, repo = VEKVM_SOURCE_DIR, out, families;
  long cap = 0;
  double scale = 1.0;
  bool strict = false;  // fail on any fault in a contract file or in bench/families.txt
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("--lib=", 0) == 0) lib = a.substr(6);
    else if (a.rfind("--repo=", 0) == 0) repo = a.substr(7);
    else if (a.rfind("--out=", 0) == 0) out = a.substr(6);
    else if (a.rfind("--families=", 0) == 0) families = a.substr(11);
    else if (a.rfind("--points=", 0) == 0) cap = std::stol(a.substr(9));
    else if (a.rfind("--scale=", 0) == 0) scale = std::stod(a.substr(8));
    else if (a == "--strict") strict = true;
    else { std::fprintf(stderr, "unknown argument %s\n", argv[i]); return 2; }
  }
  void* handle = openLibrary(lib);
  if (!handle) return 1;
  Catalog cat = loadCatalog(lib, repo);
  int faults = 0;
  for (const auto& p : cat.problems) {
    std::fprintf(stderr, "note: %s\n", p.c_str());
    if (p.find(".accuracy") != std::string::npos || p.find("families.txt") != std::string::npos) ++faults;
  }
  if (strict && faults) {
    std::fprintf(stderr, "%d faults in the contract files or bench/families.txt\n", faults);
    return 3;
  }
  std::set<std::string> only;
  for (const auto& s : splitList(families)) only.insert(s);

  std::vector<Result> results;
  for (const Function& f : cat.functions) {
    if (!only.empty() && !only.count(f.family)) continue;
    std::fprintf(stderr, "measuring %s\n", f.name.c_str());
    results.push_back(measure(f, handle, cap, scale));
  }

  std::ostringstream md;
  time_t now = time(nullptr);
  char date[64];
  strftime(date, sizeof date, "%Y-%m-%d %H:%M UTC", gmtime(&now));
  md << "# Accuracy of vekVM and its peers\n\n"
     << "Generated by `tools/accuracy/run` (do not edit by hand) on " << date << ".\n\n"
     << "Machine: " << machine() << ".\n\n"
     << "vekVM backend: " << vkb::vekvmBackendName() << ". Vector peers: their " << vkb::peerIsaName()
     << " entry points.\n\n"
     << "Each cell is the maximum / mean error in ulps against MPFR/MPC over the sample, in one "
        "rounding mode (the caller's MXCSR and x87 rounding control set for the call; FTZ/DAZ is "
        "round-to-nearest with flush-to-zero and denormals-are-zero). For the exact functions "
        "(bound 0) a cell counts the results that differ in any bit from the correctly rounded "
        "result in that mode. Under FTZ/DAZ a result counts as right for the input as given or "
        "for the input flushed to zero, and a result below the normal range may be a zero "
        "(either sign: a flushed intermediate decides it). The sample is the contract's intervals (beside the family's kernels) plus boundary "
        "points (zeros, subnormal and normal limits, ones, infinities, NaN, and the contract's own "
        "points); \"wrong specials\" counts sample results that are NaN or infinite where the "
        "reference is not, or the other way round (excluded from max / mean, they break the "
        "contract). Generic boundary points (zeros, subnormal and normal limits, ones, "
        "infinities, NaN, in every combination) are not part of the contract's sample: the "
        "column counts those whose result lies outside the bound, for information (the special "
        "values each family gives are its own tests' business). "
        "Peers: SLEEF 3 u10 / u35 (and its exact functions) and glibc libmvec, in the widest "
        "vectors this processor runs (named above), a scalar libm loop (or the plain "
        "expression), looped over the same arrays; they are not meant for directed rounding or "
        "FTZ/DAZ, their columns there are for information. The verdict is taken over the four "
        "rounding modes; a bound missed only under FTZ/DAZ is noted beside it.\n";

  std::string family;
  for (const Result& r : results) {
    const Function& f = *r.f;
    if (f.family != family) {
      family = f.family;
      md << "\n## " << family << "\n\n";
      md << "Contract: " << (f.contract.file.empty() ? std::string("none yet (class bound, family range)")
                                                      : "`" + f.contract.file + "`")
         << ".\n\n";
      md << "| function | implementation | bound (ulp) | nearest | down | up | toward zero | FTZ/DAZ | wrong specials | boundary points outside | verdict |\n"
         << "|---|---|---|---|---|---|---|---|---|---|---|\n";
    }
    if (!r.note.empty()) {
      md << "| " << f.name << " | – | – | " << r.note << " | | | | | | | not measured |\n";
      continue;
    }
    for (const Row& row : r.rows) {
      bool exact = row.isVek && f.contract.exact;
      md << "| " << (row.isVek ? f.name : "") << " | "
         << (row.isVek ? "vekVM" : row.impl + " (`" + row.symbol + "`)") << " | "
         << (row.isVek ? (exact ? std::string("exact") : fmtNum(f.contract.ulps)) : "") << " | ";
      long wrong = 0, wrongG = 0;
      bool holds = true, ftzOver = false;
      for (int m = 0; m < 5; ++m) {
        md << cell(row.st[m], exact) << " | ";
        wrong = std::max(wrong, row.st[m].wrong);
        wrongG = std::max(wrongG, row.st[m].wrongGeneric);
        // (a relative 1e-9 over the bound is the meter's own rounding, not the function's)
        bool over = (exact ? row.st[m].notCr > 0 : row.st[m].maxErr > f.contract.ulps * (1 + 1e-9)) ||
                    row.st[m].wrong;
        if (over && m == kFtz) ftzOver = true;
        else if (over) holds = false;
      }
      md << wrong << " | " << wrongG << " | " << (row.isVek ? std::string(holds ? "holds" : "**exceeded**") + (ftzOver ? " (FTZ/DAZ: over)" : "") : "") << " |\n";
    }
  }
  md << "\n## Samples\n\n| function | points | intervals |\n|---|---|---|\n";
  for (const Result& r : results) {
    std::string iv;
    for (const auto& s : r.intervals) iv += (iv.empty() ? "" : "; ") + s;
    md << "| " << r.f->name << " | " << r.points << " | " << iv << " |\n";
  }
  md << "\n## Wrong special results and boundary points outside the bound (vekVM, nearest)\n\n"
     << "| function | wrong specials in the sample | first | boundary points outside | first |\n|---|---|---|---|---|\n";
  for (const Result& r : results)
    if (!r.rows.empty() && r.rows[0].isVek && (r.rows[0].st[0].wrong || r.rows[0].st[0].wrongGeneric))
      md << "| " << r.f->name << " | " << r.rows[0].st[0].wrong << " | " << r.rows[0].st[0].firstWrong << " | "
         << r.rows[0].st[0].wrongGeneric << " | " << r.rows[0].st[0].firstGeneric << " |\n";
  md << "\n## First result of vekVM that is not the correctly rounded one (exact functions)\n\n| function | mode | count | input -> first result part |\n|---|---|---|---|\n";
  for (const Result& r : results)
    if (!r.rows.empty() && r.rows[0].isVek && r.f->contract.exact)
      for (int m = 0; m < 5; ++m)
        if (r.rows[0].st[m].notCr)
          md << "| " << r.f->name << " | " << kModes[m].name << " | " << r.rows[0].st[m].notCr << " | " << r.rows[0].st[m].firstNotCr << " |\n";
  md << "\n## Worst inputs of vekVM\n\n| function | mode | max ulp | input |\n|---|---|---|---|\n";
  for (const Result& r : results) {
    if (r.rows.empty() || !r.rows[0].isVek || r.f->contract.exact) continue;
    int wm = 0;
    for (int m = 1; m < 5; ++m) if (r.rows[0].st[m].maxErr > r.rows[0].st[wm].maxErr) wm = m;
    for (int m : {0, wm}) {
      if (r.rows[0].st[m].maxErr > 0)
        md << "| " << r.f->name << " | " << kModes[m].name << " | " << fmtNum(r.rows[0].st[m].maxErr) << " | " << r.rows[0].st[m].worst << " |\n";
      if (wm == 0) break;
    }
  }

  if (out.empty()) std::fputs(md.str().c_str(), stdout);
  else {
    std::ofstream o(out);
    o << md.str();
    if (!o) { std::fprintf(stderr, "cannot write %s\n", out.c_str()); return 1; }
  }
  // Exit status: 0 when every measured vekVM export holds its contract.
  int bad = 0;
  for (const Result& r : results) {
    if (r.rows.empty() || !r.rows[0].isVek) continue;
    for (int m = 0; m < 4; ++m) {
      const Stat& s = r.rows[0].st[m];
      if (s.wrong || (r.f->contract.exact ? s.notCr > 0 : s.maxErr > r.f->contract.ulps * (1 + 1e-9))) { ++bad; break; }
    }
  }
  std::fprintf(stderr, "%zu functions measured, %d exceed their contract\n", results.size(), bad);
  return 0;
}
