// The two constant tables that lead every exported name to its implementation.
#pragma once
#include "vekvm.h"

namespace vekvm {

using AnyFn = void (*)();

struct VariantGroup {
  AnyFn variantSlots[3];  // slot 0: A21/A50, slot 1: A24/A53 or no class, slot 2: A11/A26
};

extern const VariantGroup variantTable[];
extern const AnyFn entryTable[];
extern const int kVariantGroupCount;
extern const int kEntryCount;
extern const char* const kExportNames[];  // in entry-table order

// What the list says of each math export, in entry-table order (for tests and tools).
struct ExportInfo {
  const char* name;
  const char* family;
  const char* type;   // "32f", "64f", "32fc", "64fc"
  const char* shape;  // "UNARY", "C2R", "R2C", "BINARY", "SCALAR", "TWOOUT"
  int group;          // index into variantTable
  int slot;
};
extern const ExportInfo kExportInfo[];  // kEntryCount - 1 records

const LibVersionRecord* libVersionQuery();

}  // namespace vekvm
