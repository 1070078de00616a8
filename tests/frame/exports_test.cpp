// The library's exported surface: exactly the built names, in byte order, each reaching the
// implementation the export list names, and the version record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "frame/dispatch.h"
#include "vekvm_test.h"

namespace {

using vekvm::kEntryCount;
using vekvm::kExportInfo;
using vekvm::kExportNames;
using vekvm::variantTable;

// Compares the library's dynamic symbol list with the entry table in both directions, so a stray
// export fails as surely as a lost one. The table holds the math exports plus the version query.
TEST(Exports, DynamicSymbolsAreExactlyTheBuiltNames) {
  std::set<std::string> expected(kExportNames, kExportNames + kEntryCount);
  std::vector<std::string> got = vt::dynamicSymbols();
  std::set<std::string> have(got.begin(), got.end());
  // A set drops repeats, so its size falls below the raw list's only when a name occurs twice.
  EXPECT_EQ(have.size(), got.size()) << "a name is exported twice";
  for (const auto& n : expected) EXPECT_TRUE(have.count(n)) << "missing export " << n;
  for (const auto& n : have) EXPECT_TRUE(expected.count(n)) << "unexpected export " << n;
  for (const auto& n : expected) EXPECT_NE(vt::symbolOrNull(n.c_str()), nullptr) << n;
}

TEST(Exports, EntryTableIsInByteOrderWithTheVersionQueryLast) {
  // The strict comparison also rules out two equal neighbours, so a sorted table has no
  // duplicates.
  for (int i = 1; i < kEntryCount; ++i)
    EXPECT_LT(std::strcmp(kExportNames[i - 1], kExportNames[i]), 0)
        << kExportNames[i - 1] << " / " << kExportNames[i];
  // The binding test counts on this place: the last index has no kExportInfo row and is treated as
  // the version query. The order gives it too, since "veks" sorts before "vekv".
  EXPECT_STREQ(kExportNames[kEntryCount - 1], "vekvmGetLibVersion");
  EXPECT_EQ(vekvm::entryTable[kEntryCount - 1],
            reinterpret_cast<vekvm::AnyFn>(&vekvm::libVersionQuery));
}

TEST(Exports, HeaderDeclaresExactlyTheExports) {
  // Every prototype in the public header is exported and every export has a prototype.
  FILE* f = std::fopen(VEKVM_SOURCE_DIR "/include/vekvm.h", "r");
  ASSERT_NE(f, nullptr);
  std::set<std::string> declared;
  char line[1024];
  while (std::fgets(line, sizeof line, f)) {
    // The search is case-sensitive, so the upper-case macro cannot match " vekvm" below. A line
    // that holds the macro but no function name, such as its definition, is skipped.
    const char* p = std::strstr(line, "VEKVM_API ");
    if (!p) continue;
    const char* name = std::strstr(p, " veks");
    if (!name) name = std::strstr(p, " vekvm");
    if (!name) continue;
    ++name;
    // The name ends at the opening parenthesis. One name is taken per line, so a prototype must
    // keep the macro and its name on one line.
    declared.insert(std::string(name, std::strcspn(name, "(")));
  }
  std::fclose(f);
  std::set<std::string> expected(kExportNames, kExportNames + kEntryCount);
  EXPECT_EQ(declared, expected);
}

// Slots that no export reaches hold the group's slot-1 kernel, except slot 2 of the complex
// Add and Sub groups, which holds their flat kernels.
TEST(Exports, UnreachedSlotsHoldTheSlotOneKernel) {
  // Indexed by group number, which must therefore stay below 200.
  std::set<int> reached[200];
  // This pass must finish before the checks start, because several exports can share a group and
  // reach different slots of it.
  for (int i = 0; kExportInfo[i].name; ++i) reached[kExportInfo[i].group].insert(kExportInfo[i].slot);
  for (int i = 0; kExportInfo[i].name; ++i) {
    const auto& e = kExportInfo[i];
    const auto& g = variantTable[e.group];
    for (int s = 0; s < 3; ++s) {
      // Without this, two null slots would pass the equality check below.
      EXPECT_NE(g.variantSlots[s], nullptr) << e.name;
      if (reached[e.group].count(s)) continue;
      // For example, if complex Add has no export on slot 2, that slot must differ from slot 1; an
      // unreached slot 2 in another family must equal it.
      bool flat = (std::strcmp(e.family, "Add") == 0 || std::strcmp(e.family, "Sub") == 0) &&
                  std::strchr(e.type, 'c') && s == 2;
      if (flat)
        EXPECT_NE(g.variantSlots[2], g.variantSlots[1]) << e.name << " flat kernel";
      else
        EXPECT_EQ(g.variantSlots[s], g.variantSlots[1]) << e.name << " slot " << s;
    }
  }
}

// Groups whose two slots share one kernel: complex Div, Mul, MulByConj slot 1 = slot 0; complex
// Exp 32fc, Sqrt 32f and 32fc, Pow3o2 32f slot 2 = slot 0; Add and Sub complex slot 0 = slot 1.
TEST(Exports, SharedSlotsHoldOneKernel) {
  struct Row { const char* family; const char* type; int a, b; };
  const Row rows[] = {
      {"Div", "32fc", 0, 1},       {"Div", "64fc", 0, 1},    {"Mul", "32fc", 0, 1},
      {"Mul", "64fc", 0, 1},       {"MulByConj", "32fc", 0, 1}, {"MulByConj", "64fc", 0, 1},
      {"Exp", "32fc", 0, 2},       {"Sqrt", "32f", 0, 2},    {"Sqrt", "32fc", 0, 2},
      {"Pow3o2", "32f", 0, 2},     {"Add", "32fc", 0, 1},    {"Add", "64fc", 0, 1},
      {"Sub", "32fc", 0, 1},       {"Sub", "64fc", 0, 1},
  };
  for (const Row& r : rows) {
    for (int i = 0; kExportInfo[i].name; ++i) {
      const auto& e = kExportInfo[i];
      // strcmp is nonzero on a difference, so only an export matching both family and type gets
      // past this line.
      if (std::strcmp(e.family, r.family) || std::strcmp(e.type, r.type)) continue;
      const auto& g = variantTable[e.group];
      EXPECT_EQ(g.variantSlots[r.a], g.variantSlots[r.b]) << r.family << " " << r.type;
      // The remaining slot must hold another kernel: for Sqrt 32f, with slots 0 and 2 shared, only
      // slot 1 is compared here.
      for (int s = 0; s < 3; ++s)
        if (s != r.a && s != r.b) { EXPECT_NE(g.variantSlots[s], g.variantSlots[r.a]) << r.family; }
      break;
    }
  }
}

TEST(Version, RecordAsPublished) {
  auto get = vt::fn<const LibVersionRecord*()>("vekvmGetLibVersion");
  ASSERT_NE(get, nullptr);
  const LibVersionRecord* v = get();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(get(), v) << "the same address on every call";
  EXPECT_EQ(v->versionMajor, 2018);
  EXPECT_EQ(v->versionMinor, 0);
  EXPECT_EQ(v->versionUpdate, 1);
  // Comparing four bytes covers both trailing zeros, which a string comparison would not reach.
  EXPECT_EQ(std::memcmp(v->targetCode, "w3\0\0", 4), 0);
  EXPECT_STREQ(v->libraryNameText, "vekVM AVX-512F/CD/ER/PF (w3)");
  EXPECT_EQ(std::string(v->versionText), "2018.0.1 (r" + std::to_string(v->buildNumber) + ")");
  // The fixed offsets used below rely on this length, so a mismatch ends the test here.
  ASSERT_EQ(std::strlen(v->buildDateText), 11u);
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  bool month = false;
  for (const char* m : months) month |= std::strncmp(v->buildDateText, m, 3) == 0;
  EXPECT_TRUE(month) << v->buildDateText;
  // The layout is "Mmm dd yyyy". In "Jan  5 2025" atoi skips the padding blank at offset 4, reads
  // 5 and stops at the next blank; the year starts at offset 7.
  int day = std::atoi(v->buildDateText + 4), year = std::atoi(v->buildDateText + 7);
  EXPECT_TRUE(day >= 1 && day <= 31 && year >= 2024) << v->buildDateText;
}

TEST(Version, QueryTouchesNoFloatingPointState) {
  vt::FpStateScope scope;
  // With the six flags already set, a query that cleared one would show, as the math exports'
  // guard does with flags 0-4.
  vt::setMxcsr(0x1f80 | 0x3f);  // every flag set
  vt::raiseX87Invalid();
  const uint16_t x87 = vt::getX87Status() & 0x3f;
  auto get = vt::fn<const LibVersionRecord*()>("vekvmGetLibVersion");
  get();
  EXPECT_EQ(vt::getMxcsr(), 0x1f80u | 0x3f);
  EXPECT_EQ(vt::getX87Status() & 0x3f, x87);
}

}  // namespace
