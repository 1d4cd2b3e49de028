// Small helpers shared by the engine's tests.
#pragma once
#include <string>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include "runtime/global.h"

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
    if (!path.empty()) std::filesystem::remove_all(path, ec);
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
