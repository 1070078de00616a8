// What only the Windows DLL has: loading it leaves the caller's floating-point state alone, its
// exports bind at their first call (also when many threads make it at once), its export directory
// is sorted and holds no forwarders, it imports nothing but the system DLLs, and its version
// resource carries the version record's numbers.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "frame/dispatch.h"
#include "vekvm_test.h"

namespace {

// Runs first (tests run in the order of this file), before vt::library() loads the DLL.
TEST(Dll, LoadingKeepsTheCallersFloatingPointState) {
  ASSERT_EQ(GetModuleHandleA("vekvm.dll"), nullptr) << "the DLL was loaded before this test";
  vt::FpStateScope scope;
  const uint32_t mxcsr = 0x1f80 | 0x4000 | 0x8040 | 0x21;  // up, FTZ, DAZ, two flags
  const uint16_t cw = 0x027f;
  vt::setMxcsr(mxcsr);
  vt::setX87Control(cw);
  HMODULE h = LoadLibraryA("vekvm.dll");
  const uint32_t mxcsrAfter = vt::getMxcsr();
  const uint16_t cwAfter = vt::getX87Control();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(mxcsrAfter, mxcsr);
  EXPECT_EQ(cwAfter, cw);
  EXPECT_TRUE(FreeLibrary(h));
  EXPECT_EQ(vt::getMxcsr(), mxcsr);
  EXPECT_EQ(vt::getX87Control(), cw);
}

// Runs before vt::library() too: a fresh load, so every export makes its first call here, from
// eight threads at once, each starting at another export. Every thread must get the results a
// later call gets.
TEST(Dll, FirstCallsFromManyThreadsAgree) {
  ASSERT_EQ(GetModuleHandleA("vekvm.dll"), nullptr) << "the DLL was loaded before this test";
  HMODULE h = LoadLibraryA("vekvm.dll");
  ASSERT_NE(h, nullptr);
  struct Unary {
    const char* name;
    int (*fn)(const void*, void*, int);
    bool dbl;
  };
  std::vector<Unary> fns;
  for (int i = 0; vekvm::kExportInfo[i].name; ++i) {
    const auto& e = vekvm::kExportInfo[i];
    if (std::strcmp(e.shape, "UNARY") != 0 || std::strchr(e.type, 'c')) continue;
    auto* f = reinterpret_cast<int (*)(const void*, void*, int)>(GetProcAddress(h, e.name));
    ASSERT_NE(f, nullptr) << e.name;
    fns.push_back({e.name, f, std::strcmp(e.type, "64f") == 0});
  }
  constexpr int kThreads = 8, kLen = 37;
  double in[kLen];
  for (int i = 0; i < kLen; ++i) in[i] = 0.37 * (i - 12);
  float inf[kLen];
  for (int i = 0; i < kLen; ++i) inf[i] = float(in[i]);
  using Result = std::vector<std::vector<uint64_t>>;  // per export: status and the result bits
  auto runAll = [&](std::size_t start, Result& out) {
    out.assign(fns.size(), {});
    for (std::size_t k = 0; k < fns.size(); ++k) {
      const std::size_t j = (start + k) % fns.size();
      uint64_t y[kLen] = {};
      const int status = fns[j].fn(fns[j].dbl ? static_cast<const void*>(in) : inf, y, kLen);
      out[j].assign(y, y + kLen);
      out[j].push_back(uint64_t(uint32_t(status)));
    }
  };
  std::vector<Result> got(kThreads);
  {
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        WaitForSingleObject(go, INFINITE);
        runAll(t * fns.size() / kThreads, got[t]);
      });
    SetEvent(go);
    for (auto& th : threads) th.join();
    CloseHandle(go);
  }
  Result again;
  runAll(0, again);
  for (int t = 0; t < kThreads; ++t)
    for (std::size_t j = 0; j < fns.size(); ++j)
      EXPECT_EQ(got[t][j], again[j]) << fns[j].name << " in thread " << t;
  EXPECT_TRUE(FreeLibrary(h));
}

const unsigned char* image() { return static_cast<const unsigned char*>(vt::library()); }
const IMAGE_NT_HEADERS64* headers() {
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image());
  return reinterpret_cast<const IMAGE_NT_HEADERS64*>(image() + dos->e_lfanew);
}

TEST(Dll, ExportDirectoryIsSortedAndComplete) {
  const std::vector<std::string> names = vt::dynamicSymbols();
  ASSERT_FALSE(names.empty());
  for (std::size_t i = 1; i < names.size(); ++i)
    EXPECT_LT(std::strcmp(names[i - 1].c_str(), names[i].c_str()), 0) << names[i];
  const auto& nt = *headers();
  const std::size_t size = nt.OptionalHeader.SizeOfImage;
  for (const std::string& n : names) {
    const auto* p = static_cast<const unsigned char*>(vt::symbolOrNull(n.c_str()));
    EXPECT_TRUE(p >= image() && p < image() + size) << n << " resolves outside the DLL";
  }
  EXPECT_EQ(nt.FileHeader.Machine, IMAGE_FILE_MACHINE_AMD64);
  EXPECT_TRUE(nt.FileHeader.Characteristics & IMAGE_FILE_DLL);
}

TEST(Dll, ImportsOnlySystemLibraries) {
  const auto& dir = headers()->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  ASSERT_NE(dir.VirtualAddress, 0u);
  std::set<std::string> dlls;
  for (const auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(image() + dir.VirtualAddress);
       d->Name != 0; ++d) {
    std::string n = reinterpret_cast<const char*>(image() + d->Name);
    for (char& c : n) c = char(std::tolower(static_cast<unsigned char>(c)));
    dlls.insert(n);
  }
  // No libstdc++-6.dll, libgcc_s_seh-1.dll or libwinpthread-1.dll: the DLL runs on its own.
  EXPECT_EQ(dlls, (std::set<std::string>{"kernel32.dll", "msvcrt.dll"}));
}

TEST(Dll, VersionResourceCarriesTheBuildNumber) {
  char path[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(static_cast<HMODULE>(vt::library()), path, MAX_PATH), 0u);
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(path, &handle);
  ASSERT_GT(size, 0u);
  std::vector<char> data(size);
  ASSERT_TRUE(GetFileVersionInfoA(path, 0, size, data.data()));
  VS_FIXEDFILEINFO* info = nullptr;
  UINT len = 0;
  ASSERT_TRUE(VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&info), &len));
  ASSERT_NE(info, nullptr);
  auto get = vt::fn<const LibVersionRecord*()>("vekvmGetLibVersion");
  ASSERT_NE(get, nullptr);
  const LibVersionRecord* v = get();
  EXPECT_EQ(HIWORD(info->dwFileVersionMS), DWORD(v->versionMajor));
  EXPECT_EQ(LOWORD(info->dwFileVersionMS), DWORD(v->versionMinor));
  EXPECT_EQ(HIWORD(info->dwFileVersionLS), DWORD(v->versionUpdate));
  EXPECT_EQ(LOWORD(info->dwFileVersionLS), DWORD(v->buildNumber));
  EXPECT_EQ(info->dwFileType, DWORD(VFT_DLL));
  char* text = nullptr;
  ASSERT_TRUE(VerQueryValueA(data.data(), "\\StringFileInfo\\040904B0\\FileVersion",
                             reinterpret_cast<void**>(&text), &len));
  EXPECT_STREQ(text, v->versionText);
}

}  // namespace
