/* Loads vekVM by file name, prints its version record and computes a few functions. */
#include <stdio.h>
#include <stdlib.h>

#include "vekvm.h"

/* The library by file name and its functions by name: LoadLibraryA / GetProcAddress on
 * Windows, dlopen / dlsym elsewhere. */
#ifdef _WIN32
#include <windows.h>
/* Opens the library named by the first argument, or a default one, looks its functions up by name
   at run time and prints what they return. Both platform branches define the same type, default
   path and four helpers, which keeps platform code out of main. Looked-up addresses and the
   version record are used only while the library is open, so closeLibrary comes last. */
typedef HMODULE Library;
#define DEFAULT_PATH "vekvm.dll"
static Library openLibrary(const char* path) { return LoadLibraryA(path); }
static void* symbol(Library lib, const char* name) { return (void*)GetProcAddress(lib, name); }
static void closeLibrary(Library lib) { FreeLibrary(lib); }
static void reportLoadError(const char* path) {
  fprintf(stderr, "cannot load %s: error %lu\n", path, (unsigned long)GetLastError());
}
#else
#include <dlfcn.h>
typedef void* Library;
/* The slash makes dlopen take this as a path from the working directory instead of searching the
   library directories. */
#define DEFAULT_PATH "./libvekvm.so"
/* RTLD_NOW resolves undefined symbols at once, so an unmet dependency fails here and not in a
   later call. */
static Library openLibrary(const char* path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }
static void* symbol(Library lib, const char* name) { return dlsym(lib, name); }
static void closeLibrary(Library lib) { dlclose(lib); }
static void reportLoadError(const char* path) { fprintf(stderr, "cannot load %s: %s\n", path, dlerror()); }
#endif

typedef const LibVersionRecord* (*VersionFn)(void);
/* Source, destination, length; each entry of names must have this signature, as the cast from
   symbol is unchecked. */
typedef int (*Unary32f)(const float*, float*, int);

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : DEFAULT_PATH;
  Library lib = openLibrary(path);
  if (!lib) {
    reportLoadError(path);
    return 1;
  }
  VersionFn version = (VersionFn)symbol(lib, "vekvmGetLibVersion");
  if (!version) {
    fprintf(stderr, "vekvmGetLibVersion not found\n");
    return 1;
  }
  const LibVersionRecord* v = version();
  printf("%s\nversion %d.%d.%d, build %d, target %.2s\n%s, built %s\n\n", v->libraryNameText,
         v->versionMajor, v->versionMinor, v->versionUpdate, v->buildNumber, v->targetCode,
         v->versionText, v->buildDateText);

  /* The halves show how each function treats ties. 0.49999997f is the float just below 0.5: adding
     0.5 to it rounds to 1, so rounding by floor(x + 0.5) would give 1 instead of 0. */
  const float x[6] = {-2.5f, -0.5f, 0.49999997f, 1.5f, 2.5f, 1e30f};
  static const char* const names[] = {"veksFloor_32f", "veksCeil_32f", "veksRound_32f",
                                      "veksRint_32f", "veksSqr_32f_A24", "veksExp_32f_A24",
                                      "veksLn_32f_A24", "veksErf_32f_A24"};
  for (size_t f = 0; f < sizeof names / sizeof names[0]; ++f) {
    Unary32f fn = (Unary32f)symbol(lib, names[f]);
    /* A function the library does not export is left out of the table, not treated as an error. */
    if (!fn) continue;
    float y[6];
    int status = fn(x, y, 6);
    printf("%-16s", names[f]);
    for (int i = 0; i < 6; ++i) printf(" %12g", y[i]);
    printf("   status %d\n", status);
  }
  {
    Unary32f fn = (Unary32f)symbol(lib, "veksFloor_32f");
    if (fn) printf("\nveksFloor_32f with len 0: status %d (length error)\n", fn(x, NULL, 0));
  }
  closeLibrary(lib);
  return 0;
}
