// Files from independent producers (Ghostscript, reportlab, pdflatex, LibreOffice, cairo, img2pdf
// and hand-written Type 0 fonts), made by text_producers.py when a test first asks for one. CTest runs
// every test in a process of its own, so the files are kept in a folder of the build tree, named
// for the script's contents: the tests of one run (and later runs of an unchanged script) share
// them instead of starting the producers again.
#pragma once
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>
#include <unistd.h>

#include "tool_testutil.h"

namespace textfixtures {

// The Python that has the Debian modules (a python3 earlier on the PATH may lack them).
inline const char kPython[] = "/usr/bin/python3";

// Every producer of text_producers.py, in its order.
inline const std::vector<std::string>& producers() {
  static const std::vector<std::string> names = {"ghostscript",   "reportlab",  "reportlab-ttf",
                                                 "reportlab-cjk", "pdflatex",   "pdflatex-ligatures", "type0-rksj",
                                                 "type0-ucs2",    "type0-identity", "libreoffice"};
  return names;
}

// The producers of graphics pages (paths, clips, pictures, forms, with a line of text), which the
// text tests leave out.
inline const std::vector<std::string>& graphicsProducers() {
  static const std::vector<std::string> names = {"cairo", "img2pdf", "reportlab-graphics"};
  return names;
}

// A producer's file, or why there is none: missing says the producer is not installed here (the
// test skips), failed that it is installed and did not make the file (the test fails).
struct File {
  std::string path;
  std::string missing;
  std::string failed;
};

// A producer script's file, made when first asked for and cached in the build tree under
// cacheName/<hash of the scripts' texts>/key.pdf, so that a changed script makes its files again.
// It is made under a name of this process's own and then renamed: tests running at once may make
// the same file, and none of them reads a half-written one.
// The script runs as "script PRODUCER OUT [more]".
inline File makeCached(const std::string& script, const std::vector<std::string>& hashedScripts,
                       const std::string& cacheName, const std::string& key, const std::string& producer,
                       const std::string& more) {
  std::string texts;
  for (const std::string& s : hashedScripts) texts += readFile(testFile(s));
  std::string folder = taveloBinDir() + "/../" + cacheName + "/" +
                       std::to_string(std::hash<std::string>{}(texts));
  std::filesystem::create_directories(folder);
  File f;
  std::string out = folder + "/" + key + ".pdf";
  if (exists(out)) {
    f.path = out;
    return f;
  }
  std::string part = out + ".part" + std::to_string(getpid());
  ToolRun r = run(std::string(kPython) + " " + q(testFile(script)) + " " + q(producer) + " " + q(part) + " " + more);
  if (r.status == 0 && exists(part) && std::rename(part.c_str(), out.c_str()) == 0)
    f.path = out;
  else if (r.status == 77)
    f.missing = r.out.empty() ? producer + " is not installed" : r.out;
  else
    f.failed = producer + " failed (status " + std::to_string(r.status) + "): " + r.out;
  std::remove(part.c_str());
  return f;
}

// The file of the producer, with this many pages.
inline const File& file(const std::string& producer, int pages = 2) {
  static std::map<std::string, File> made;
  std::string key = producer + "-" + std::to_string(pages);
  auto found = made.find(key);
  if (found != made.end()) return found->second;
  File f = makeCached("tools/text_producers.py", {"tools/text_producers.py", "pdf_objects.py"}, "text-fixtures", key, producer,
                      std::to_string(pages));
  return made.emplace(key, f).first->second;
}

// A name for a test instance made from a producer name ("reportlab-ttf" -> "reportlab_ttf").
inline std::string testName(const std::string& producer) {
  std::string name = producer;
  for (char& c : name)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

}  // namespace textfixtures

// Takes the producer's file into a std::string named by the first argument; skips the test when
// the producer is not installed and fails it when the producer could not make the file.
#define TEXT_FIXTURE_FILE(var, producer, ...)                                          \
  const textfixtures::File& var##Made = textfixtures::file(producer, ##__VA_ARGS__); \
  if (!var##Made.missing.empty()) GTEST_SKIP() << var##Made.missing;                 \
  ASSERT_TRUE(var##Made.failed.empty()) << var##Made.failed;                         \
  const std::string var = var##Made.path
