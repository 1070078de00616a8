/*
 * Builds the list of functions to measure and produces their input data. loadCatalog reads the
 * family descriptions first, then the contract lines, then the library's exported names, and joins
 * the three by family name and name pattern. Trouble found on the way is mostly collected in the
 * catalog's problems list, so one bad line does not stop the load. Ranges and values stay as text
 * until they are used, because keywords such as max depend on the precision. A tool then picks an
 * interval with usefulInterval and passes it with a seed to fillInterval, which resolves the
 * bounds and draws the samples.
 */
#include "catalog.h"

#include <fnmatch.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <stdexcept>

namespace vkb {

// loadCatalog compares export names with these same tags in its own chain of tests, so a new type
// has to be added in both places.
const char* typeTag(Type t) {
  switch (t) {
    case Type::f32: return "32f";
    case Type::f64: return "64f";
    case Type::c32: return "32fc";
    case Type::c64: return "64fc";
  }
  return "?";
}

const char* shapeName(Shape s) {
  switch (s) {
    case Shape::Unary: return "unary";
    case Shape::Binary: return "binary";
    case Shape::Scalar: return "scalar";
    case Shape::TwoOut: return "twoout";
    case Shape::C2R: return "c2r";
    case Shape::R2C: return "r2c";
  }
  return "?";
}

std::size_t typeBytes(Type t) {
  switch (t) {
    case Type::f32: return 4;
    case Type::f64: return 8;
    case Type::c32: return 8;
    case Type::c64: return 16;
  }
  return 0;
}

// The name's type is the complex one for both mixed shapes: R2C with c32 reads f32 and writes c32,
// C2R with c32 reads c32 and writes f32.
Type srcType(Shape s, Type t) { return s == Shape::R2C ? realOf(t) : t; }
Type dstType(Shape s, Type t) { return s == Shape::C2R ? realOf(t) : t; }
int numSources(Shape s) { return s == Shape::Binary ? 2 : 1; }
int numDests(Shape s) { return s == Shape::TwoOut ? 2 : 1; }

// The default applies only when the key is absent; a field written as "key=" is present and gives
// an empty string.
std::string Family::get(const std::string& key, const std::string& dflt) const {
  auto it = kv.find(key);
  return it == kv.end() ? dflt : it->second;
}

// An unknown word falls through to Unary and is not reported.
static Shape parseShape(const std::string& s) {
  if (s == "binary") return Shape::Binary;
  if (s == "scalar") return Shape::Scalar;
  if (s == "twoout") return Shape::TwoOut;
  if (s == "c2r") return Shape::C2R;
  if (s == "r2c") return Shape::R2C;
  return Shape::Unary;
}

// Complex types read cshape instead of shape, with no fallback from one to the other, so a family
// that is binary for both real and complex types must set both fields.
Shape Family::shape(Type t) const {
  return parseShape(get(isComplex(t) ? "cshape" : "shape", "unary"));
}

double classBound(const std::string& cls) {
  if (cls == "A24" || cls == "A53") return 1;
  if (cls == "A21" || cls == "A50") return 8;
  if (cls == "A11") return 8192;          // 2^13
  if (cls == "A26") return 134217728;     // 2^27
  return 0;
}

const char* classGroup(const std::string& cls) {
  if (cls == "A21" || cls == "A50") return "mid";
  if (cls == "A11" || cls == "A26") return "low";
  return "high";
}

// With f32, "_ZGVeN$Nv_exp$f" becomes "_ZGVeN16v_expf"; with f64 it becomes "_ZGVeN8v_exp", since
// $f then adds nothing. An unknown letter after $ is copied together with the $, and a $ at the
// very end is copied as it is.
std::string peerSymbol(const std::string& tmpl, Type t) {
  std::string out;
  for (std::size_t i = 0; i < tmpl.size(); ++i) {
    if (tmpl[i] == '$' && i + 1 < tmpl.size()) {
      char c = tmpl[++i];
      if (c == 'f') out += isSingle(t) ? "f" : "";
      else if (c == 'v') out += isSingle(t) ? "f16" : "d8";
      else if (c == 'N') out += isSingle(t) ? "16" : "8";
      else { out += '$'; out += c; }
    } else {
      out += tmpl[i];
    }
  }
  return out;
}

// The sign is taken off first so that it works on keywords too: "-max" gives the lowest finite
// value. Only keywords depend on `single`; a plain number is returned as the double that strtod
// reads, not rounded to float.
double parseValue(const std::string& in, bool single) {
  std::string s = in;
  double sign = 1;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    if (s[0] == '-') sign = -1;
    s = s.substr(1);
  }
  if (s == "max") return sign * (single ? double(std::numeric_limits<float>::max())
                                        : std::numeric_limits<double>::max());
  // min is the smallest positive normal number, tiny below is the smallest subnormal; neither is
  // the most negative value.
  if (s == "min") return sign * (single ? double(std::numeric_limits<float>::min())
                                        : std::numeric_limits<double>::min());
  if (s == "tiny") return sign * (single ? double(std::numeric_limits<float>::denorm_min())
                                         : std::numeric_limits<double>::denorm_min());
  if (s == "inf") return sign * INFINITY;
  // copysign sets the sign bit directly, because multiplying a NaN by -1 does not dependably
  // change its sign.
  if (s == "nan") return std::copysign(NAN, sign);
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  // Rejects text with no number at all as well as text with something left after the number, such
  // as "1.5x".
  if (end == s.c_str() || *end) throw std::runtime_error("bad value '" + in + "'");
  return sign * v;
}

// Empty fields are kept: "a,,b" gives three parts and an empty string gives one empty part. The
// result therefore has at least one element, which callers rely on when they take [0].
static std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == sep) { out.push_back(cur); cur.clear(); }
    else cur += c;
  }
  out.push_back(cur);
  return out;
}

// Everything from the first '#' is a comment. Without one, find returns npos and substr keeps the
// whole line; a blank or comment-only line gives no words.
static std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream is(line.substr(0, line.find('#')));
  std::string w;
  while (is >> w) out.push_back(w);
  return out;
}

// "-1:1,0:max" gives two ranges. Each part needs exactly one colon, but the bounds are not checked
// as numbers here; a bad one throws later, when fillInterval parses it.
static std::vector<Range> parseRanges(const std::string& text) {
  std::vector<Range> out;
  for (const auto& part : split(text, ',')) {
    auto lohi = split(part, ':');
    if (lohi.size() != 2) throw std::runtime_error("bad range '" + text + "'");
    out.push_back({lohi[0], lohi[1]});
  }
  return out;
}

namespace {

// One bound, interval or point line, kept until the exports are known. `file` holds path:line for
// messages, and `families` is a copy of the families named above it in the same file.
struct ContractLine {
  std::string kind, pattern, file;
  std::vector<std::string> args;
  std::set<std::string> families;
};

// The exported names of the library file: nm -D, defined functions (T, or i for the indirect
// functions of a library bound at load) with the veks prefix.
std::vector<std::string> exportedNames(const std::string& lib, std::vector<std::string>& problems) {
  std::vector<std::string> out;
  std::string cmd = "nm -D --defined-only '" + lib + "' 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) { problems.push_back("cannot run nm on " + lib); return out; }
  char line[512];
  while (std::fgets(line, sizeof line, p)) {
    char addr[64], type[8], name[400];
    // The field widths are one less than the buffers, leaving room for the terminating zero. Lines
    // without all three fields are skipped.
    if (std::sscanf(line, "%63s %7s %399s", addr, type, name) == 3 && (type[0] == 'T' || type[0] == 'i') &&
        std::strncmp(name, "veks", 4) == 0)
      out.emplace_back(name);
  }
  pclose(p);
  std::sort(out.begin(), out.end());
  // A failed nm run also ends up here as an empty list, because its error output is discarded.
  if (out.empty()) problems.push_back("no exported veks* function found in " + lib);
  return out;
}

}  // namespace

// The order of the three steps matters: the exports are matched against families and contract
// lines that must already be complete.
Catalog loadCatalog(const std::string& libPath, const std::string& repo) {
  namespace fs = std::filesystem;
  Catalog cat;

  // ---- families.txt
  {
    std::ifstream in(repo + "/bench/families.txt");
    if (!in) cat.problems.push_back("cannot read " + repo + "/bench/families.txt");
    std::string line;
    while (std::getline(in, line)) {
      auto w = words(line);
      if (w.empty()) continue;
      Family f;
      f.name = w[0];
      for (std::size_t i = 1; i < w.size(); ++i) {
        // Splits at the first '=', so a value may itself contain one. A word without any is
        // reported and the family's other fields are still kept.
        auto eq = w[i].find('=');
        if (eq == std::string::npos) {
          cat.problems.push_back("families.txt: bad field '" + w[i] + "' of " + f.name);
          continue;
        }
        f.kv[w[i].substr(0, eq)] = w[i].substr(eq + 1);
      }
      // A second line for the same family replaces the first one whole; fields are not merged.
      cat.families[f.name] = f;
    }
  }

  // ---- contracts: every src/**/*.accuracy, in path order
  std::vector<ContractLine> lines;
  {
    std::vector<fs::path> files;
    std::error_code ec;
    // If src cannot be opened, this constructor sets ec and yields the end iterator, so no
    // contracts are read and each export is later reported as having none.
    for (auto it = fs::recursive_directory_iterator(repo + "/src", ec);
         !ec && it != fs::recursive_directory_iterator(); ++it)
      if (it->is_regular_file() && it->path().extension() == ".accuracy") files.push_back(it->path());
    // Directory order is unspecified. Sorting makes the result repeatable, which matters because a
    // later matching bound line overrides an earlier one.
    std::sort(files.begin(), files.end());
    for (const auto& path : files) {
      std::string rel = fs::relative(path, repo).string();
      std::ifstream in(path);
      std::string line;
      std::set<std::string> fams;
      int no = 0;
      while (std::getline(in, line)) {
        ++no;
        auto w = words(line);
        if (w.empty()) continue;
        std::string where = rel + ":" + std::to_string(no);
        if (w[0] == "family") {
          // Family lines add up within a file: after "family A" and then "family B", the contract
          // lines that follow apply to both, while those between the two apply to A alone.
          for (std::size_t i = 1; i < w.size(); ++i) fams.insert(w[i]);
          continue;
        }
        // Requires a keyword, a pattern and at least one argument, so args[0] exists when the line
        // is applied below.
        if ((w[0] != "bound" && w[0] != "interval" && w[0] != "point") || w.size() < 3) {
          cat.problems.push_back(where + ": not a contract line");
          continue;
        }
        // The line is still stored, but with an empty family set it matches no function.
        if (fams.empty()) cat.problems.push_back(where + ": no family line before it");
        ContractLine cl{w[0], w[1], where, {w.begin() + 2, w.end()}, fams};
        lines.push_back(cl);
      }
    }
  }

  // ---- the exports, each with its family and its contract
  for (const auto& name : exportedNames(libPath, cat.problems)) {
    // Drops the four characters of "veks", so veksExp_32f_A21 splits into Exp, 32f and A21. Two
    // parts mean a function without a class.
    auto parts = split(name.substr(4), '_');
    if (parts.size() < 2 || parts.size() > 3) {
      cat.problems.push_back("cannot parse exported name " + name);
      continue;
    }
    Function f;
    f.name = name;
    f.family = parts[0];
    f.cls = parts.size() == 3 ? parts[2] : "";
    const std::string& t = parts[1];
    if (t == "32f") f.type = Type::f32;
    else if (t == "64f") f.type = Type::f64;
    else if (t == "32fc") f.type = Type::c32;
    else if (t == "64fc") f.type = Type::c64;
    else { cat.problems.push_back("unknown type in " + name); continue; }
    auto fit = cat.families.find(f.family);
    if (fit == cat.families.end()) {
      // The function stays in the catalog with a null fam and the default Unary shape, so users of
      // fam must test it.
      cat.problems.push_back("family " + f.family + " of " + name + " is not in bench/families.txt");
    } else {
      // Points into this catalog's own map. Moving the catalog keeps the map nodes and the pointer
      // valid, but a copy's functions would still point into the original.
      f.fam = &fit->second;
      f.shape = f.fam->shape(f.type);
    }
    Contract& c = f.contract;
    // Starting values from the name alone: no class means exact, A11 means 8192 ulps. A matching
    // bound line replaces them.
    c.exact = f.cls.empty();
    c.ulps = classBound(f.cls);
    // All matching lines are applied in path order: intervals and points accumulate, while each
    // bound line resets the bound and its options.
    for (const auto& cl : lines) {
      if (!cl.families.count(f.family)) continue;
      if (fnmatch(cl.pattern.c_str(), name.c_str(), 0) != 0) continue;
      // Set before the arguments are parsed, so a matching line that turns out malformed still
      // counts as a contract; the last match gives the name.
      c.file = split(cl.file, ':')[0];
      try {
        if (cl.kind == "bound") {
          c.boundFromFile = true;
          c.exact = cl.args[0] == "exact";
          c.ulps = c.exact ? 0 : parseValue(cl.args[0], false);
          c.normwise = c.anyZeroSign = false;
          for (std::size_t k = 1; k < cl.args.size(); ++k) {
            if (cl.args[k] == "normwise") c.normwise = true;
            else if (cl.args[k] == "anyzero") c.anyZeroSign = true;
            else throw std::runtime_error("unknown bound option '" + cl.args[k] + "'");
          }
        } else if (cl.kind == "interval") {
          if (cl.args.size() != 3) throw std::runtime_error("interval needs: points dist ranges");
          Interval iv;
          iv.points = std::stol(cl.args[0]);
          iv.bits = cl.args[1] == "bits";
          if (!iv.bits && cl.args[1] != "lin") throw std::runtime_error("dist is lin or bits");
          iv.ranges = parseRanges(cl.args[2]);
          iv.text = cl.args[2] + " (" + cl.args[1] + ")";
          c.intervals.push_back(iv);
        } else {
          // Each argument is one point, and its commas separate components: "0,inf" becomes the
          // strings "0" and "inf".
          for (const auto& p : cl.args) c.points.push_back(split(p, ','));
        }
      } catch (const std::exception& e) {
        cat.problems.push_back(cl.file + ": " + e.what());
      }
    }
    if (c.file.empty())
      cat.problems.push_back(name + ": no accuracy contract (class bound and the family's range used)");
    cat.functions.push_back(f);
  }
  return cat;
}

// Without a contract interval, a complex source tries crange and a real double range64; both then
// fall back to range, and finally to -1:1.
Interval usefulInterval(const Function& f) {
  if (!f.contract.intervals.empty()) return f.contract.intervals.front();
  Interval iv;
  iv.points = 10000;
  std::string r;
  if (f.fam) {
    // Tests the source type, not the type in the name, so an R2C function takes the real ranges.
    bool cplxSrc = isComplex(srcType(f.shape, f.type));
    if (cplxSrc) r = f.fam->get("crange");
    else if (!isSingle(f.type)) r = f.fam->get("range64");
    if (r.empty()) r = f.fam->get("range");
    iv.bits = f.fam->get("dist") == "bits";
  }
  if (r.empty()) r = "-1:1";
  iv.ranges = parseRanges(r);
  iv.text = r + (iv.bits ? " (bits)" : " (lin)");
  return iv;
}

// "value=2.5,1" gives 2.5 and 1; with a single number the imaginary part stays 0.
void scalarValue(const Function& f, double out[2]) {
  out[0] = 2.5;
  out[1] = 0;
  if (!f.fam) return;
  auto v = split(f.fam->get("value", "2.5"), ',');
  out[0] = parseValue(v[0], isSingle(f.type));
  if (v.size() > 1) out[1] = parseValue(v[1], isSingle(f.type));
}

// ---- sampling ------------------------------------------------------------------------------

namespace {

// Advances the caller's state by a fixed odd step and returns a mixed copy of it, so successive
// calls give a sequence fixed by the seed.
uint64_t splitmix(uint64_t& s) {
  uint64_t z = (s += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

// Monotone integer images of floats: order of the values is order of the integers.
int64_t ordOf(double v, bool single) {
  if (single) {
    float f = float(v);
    int32_t i;
    std::memcpy(&i, &f, 4);
    // Negative floats have bit patterns that grow as the value falls, so the magnitude bits are
    // negated: 1.0f maps to 1065353216 and -1.0f to -1065353216. Both zeros map to 0.
    return i >= 0 ? int64_t(i) : -int64_t(i & 0x7fffffff);
  }
  int64_t i;
  std::memcpy(&i, &v, 8);
  return i >= 0 ? i : -(i & 0x7fffffffffffffffll);
}
// Inverse of ordOf, except that 0 always comes back as +0.
double fromOrd(int64_t o, bool single) {
  if (single) {
    int32_t i = o >= 0 ? int32_t(o) : int32_t(uint32_t(-o) | 0x80000000u);
    float f;
    std::memcpy(&f, &i, 4);
    return f;
  }
  int64_t i = o >= 0 ? o : int64_t(uint64_t(-o) | 0x8000000000000000ull);
  double d;
  std::memcpy(&d, &i, 8);
  return d;
}

double draw(uint64_t& s, double lo, double hi, bool bits, bool single) {
  // Written as a negation so that a NaN bound also returns lo, as equal or reversed bounds do. No
  // random number is used up then.
  if (!(lo < hi)) return lo;
  if (bits) {
    int64_t a = ordOf(lo, single), b = ordOf(hi, single);
    uint64_t span = uint64_t(b - a) + 1;
    return fromOrd(a + int64_t(span ? splitmix(s) % span : splitmix(s)), single);
  }
  // Keeps the top 53 bits, as many as a double holds exactly, which gives u from 0 up to but not
  // including 1.
  double u = double(splitmix(s) >> 11) * 0x1.0p-53;
  double v = lo + (hi - lo) * u;
  // For -max:max the difference hi - lo overflows to infinity. Weighting each end separately keeps
  // the result finite: u = 0.5 gives 0.
  if (!std::isfinite(v)) v = lo * (1 - u) + hi * u;
  return single ? double(float(v)) : v;
}

}  // namespace

// Each dst array must hold n elements of the source type. One random state runs through all
// operands in turn, so the values of the second depend on n as well as on the seed.
void fillInterval(const Function& f, const Interval& iv, uint64_t seed, long n,
                  std::vector<void*> dst) {
  Type st = srcType(f.shape, f.type);
  bool single = isSingle(st);
  int comps = isComplex(st) ? 2 : 1;
  uint64_t s = seed;
  // One range per source operand (the parts of a complex operand share it), or, when the
  // interval gives one per real component of all sources, one range per component.
  const std::size_t total = dst.size() * comps;
  // Two complex sources have four components: four ranges are used as re and im of the first, then
  // re and im of the second. Two ranges are instead one per source.
  const bool perComp = comps == 2 && iv.ranges.size() == total;
  for (std::size_t op = 0; op < dst.size(); ++op) {
    for (long i = 0; i < n * comps; ++i) {
      std::size_t k = perComp ? op * comps + std::size_t(i % comps) : op;
      // Clamping the index makes the last range serve the remaining operands. The list must not be
      // empty, which parseRanges ensures.
      const Range& r = iv.ranges[std::min(k, iv.ranges.size() - 1)];
      double lo = parseValue(r.lo, single), hi = parseValue(r.hi, single);
      double v = draw(s, lo, hi, iv.bits, single);
      if (single) static_cast<float*>(dst[op])[i] = float(v);
      else static_cast<double*>(dst[op])[i] = v;
    }
  }
}

}  // namespace vkb
