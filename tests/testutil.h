// Small helpers shared by the engine's tests.
#pragma once
#include <string>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include "runtime/global.h"

// Where a test finds the build's programs and the source tree. They are read when the test runs,
// not compiled in, so that checkouts in different folders share one compiler cache: test programs
// live in BUILD/tests, beside the file "source-dir" that the build writes with the source path.
inline const std::string& taveloBuildDir() {
  static const std::string dir = [] {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : exe.parent_path().parent_path().string();
  }();
  return dir;
}
inline std::string taveloBinDir() { return taveloBuildDir() + "/bin"; }
inline const std::string& taveloSourceDir() {
  static const std::string dir = [] {
    std::string path;
    if (FILE* f = std::fopen((taveloBuildDir() + "/tests/source-dir").c_str(), "rb")) {
      char buffer[4096];
      size_t n = std::fread(buffer, 1, sizeof(buffer), f);
      std::fclose(f);
      path.assign(buffer, n);
      while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
    }
    return path.empty() ? std::string("..") : path;
  }();
  return dir;
}
// The tests' own folder (scripts and files kept beside the tests) and the program's data folder.
inline std::string taveloTestDir() { return taveloSourceDir() + "/tests"; }
inline std::string taveloSourceDataDir() { return taveloSourceDir() + "/data"; }

// Creates the global context for the lifetime of a test, as the application does at start-up.
struct ScopedGlobal {
  DVKGlobal* global = nullptr;
  ScopedGlobal() {
    dvkGlobalInitKeys();
    global = dvkGlobalCreate();
  }
  ~ScopedGlobal() {
    dvkGlobalReset();
    dvkGlobalFree();
  }
};

// A fresh folder for one test, removed with its contents at the end.
struct TempDir {
  std::string path;
  TempDir() {
    char tmpl[] = "/tmp/tvtest-XXXXXX";
    char* p = mkdtemp(tmpl);
    path = p ? p : "";
  }
  ~TempDir() {
    std::error_code ec;
    if (!path.empty() && !getenv("TV_KEEP_TEMP")) std::filesystem::remove_all(path, ec);
  }
  std::string file(const std::string& name) const { return path + "/" + name; }
};

// Sets an environment variable for one test and puts the old value back.
struct ScopedEnv {
  std::string name;
  bool had = false;
  std::string old;
  ScopedEnv(const char* n, const char* value) : name(n) {
    if (const char* v = getenv(n)) {
      had = true;
      old = v;
    }
    if (value)
      setenv(n, value, 1);
    else
      unsetenv(n);
  }
  ~ScopedEnv() {
    if (had)
      setenv(name.c_str(), old.c_str(), 1);
    else
      unsetenv(name.c_str());
  }
};
