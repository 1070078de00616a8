// What the benchmark suite and the accuracy report measure, found at run time: the exported
// names of the library file (nm -D), the family descriptions of bench/families.txt and the
// accuracy contracts beside each family's kernels (src/**/*.accuracy). Nothing here lists the
// functions themselves, so a family that lands is measured without new code.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vkb {

enum class Type { f32, f64, c32, c64 };
enum class Shape { Unary, Binary, Scalar, TwoOut, C2R, R2C };

const char* typeTag(Type t);          // "32f", "64f", "32fc", "64fc"
const char* shapeName(Shape s);
inline bool isComplex(Type t) { return t == Type::c32 || t == Type::c64; }
inline bool isSingle(Type t) { return t == Type::f32 || t == Type::c32; }
inline Type realOf(Type t) { return isSingle(t) ? Type::f32 : Type::f64; }
inline Type complexOf(Type t) { return isSingle(t) ? Type::c32 : Type::c64; }
std::size_t typeBytes(Type t);

// Element types of a function's sources and destinations by shape (the name carries T; R2C
// reads the real type of the same precision, C2R writes it).
Type srcType(Shape s, Type t);
Type dstType(Shape s, Type t);
int numSources(Shape s);  // array sources: 2 for Binary, else 1
int numDests(Shape s);    // 2 for TwoOut, else 1

// One family line of bench/families.txt.
struct Family {
  std::string name;
  std::map<std::string, std::string> kv;
  std::string get(const std::string& key, const std::string& dflt = "") const;
  Shape shape(Type t) const;
};

// One source operand's range, as written (keywords resolve per type: max, min, tiny, inf, nan).
struct Range {
  std::string lo, hi;
};
struct Interval {
  long points = 0;
  bool bits = false;            // uniform over bit patterns instead of uniform in value
  std::vector<Range> ranges;    // one per source operand (the last repeats)
  std::string text;             // as written, for the report
};

// A function's accuracy contract: its bound and the inputs worth sampling.
struct Contract {
  bool exact = false;           // bit-identical to the correctly rounded result in the caller's mode
  double ulps = 0;              // otherwise: the bound in ulps
  bool normwise = false;        // complex results: error in ulps of the larger part
  bool anyZeroSign = false;     // exact: a zero result may carry either sign
  std::vector<Interval> intervals;
  std::vector<std::vector<std::string>> points;  // boundary points, one string per component
  std::string file;             // repo-relative contract file, empty when none covers it
  bool boundFromFile = false;
};

struct Function {
  std::string name;             // veksExp_32f_A21
  std::string family;           // Exp
  std::string cls;              // A21, or empty for the rounding families
  Type type = Type::f32;
  Shape shape = Shape::Unary;
  const Family* fam = nullptr;  // null if families.txt does not know the family
  Contract contract;
};

struct Catalog {
  std::vector<Function> functions;           // in export (byte) order
  std::map<std::string, Family> families;
  std::vector<std::string> problems;         // unknown families, bad contract lines, ...
};

// Reads families.txt from <repo>/bench, contracts from <repo>/src and the exports of libPath.
Catalog loadCatalog(const std::string& libPath, const std::string& repo);

// The class bound of the rules: A24/A53 1 ulp, A21/A50 8, A11 2^13, A26 2^27; none = exact.
double classBound(const std::string& cls);
// The accuracy group a class sits in for the peer comparison: "high" (A24/A53 and the exact
// families, beside SLEEF u10 and libm), "mid" (A21/A50, beside SLEEF u35 and libmvec), "low".
const char* classGroup(const std::string& cls);

// Fills a peer symbol template ($f, $v, $N) for a type.
std::string peerSymbol(const std::string& tmpl, Type t);

// A value as written in a contract or families.txt: decimal or C99 hex float, or a keyword
// (max, min, tiny, inf, nan, each with an optional sign), resolved in the format of `single`.
double parseValue(const std::string& s, bool single);

// The input arrays of one function: `n` elements per source operand drawn from an interval
// (deterministic in `seed`), written as raw element bytes of srcType.
void fillInterval(const Function& f, const Interval& iv, uint64_t seed, long n,
                  std::vector<void*> dst);
// The interval a benchmark draws from: the contract's first, else the family's useful range.
Interval usefulInterval(const Function& f);
// The scalar operand of a Scalar-shaped function (re, im).
void scalarValue(const Function& f, double out[2]);

}  // namespace vkb
