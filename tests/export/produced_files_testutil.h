// A test suite whose files are made once, before its tests, by the analysis producers
// (tests/tools/analysis_producers.py): made() holds each producer's PDF by name, why() says which
// could not be made. Each suite (the template's argument) has files of its own.
#pragma once
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "testutil.h"
#include "tool_testutil.h"

template <typename Suite>
class ProducedFilesTest : public ::testing::Test {
 protected:
  static TempDir& dir() {
    static TempDir d;
    return d;
  }
  static std::map<std::string, std::string>& made() {
    static std::map<std::string, std::string> m;
    return m;
  }
  static std::string& why() {
    static std::string w;
    return w;
  }
  // Makes the PDF of each producer named into dir(), noting in why() the ones that fail.
  template <size_t N>
  static void MakeProduced(const char* const (&names)[N]) {
    for (const char* name : names) {
      const std::string pdf = dir().file(std::string(name) + ".pdf");
      ToolRun r = run("/usr/bin/python3 " + q(testFile("tools/analysis_producers.py")) + " " + name + " " + q(pdf));
      if (r.status == 0 && exists(pdf)) made()[name] = pdf;
      else why() += std::string(name) + ": " + r.out + "\n";
    }
  }
  static void TearDownTestSuite() { made().clear(); }
  // The producer's PDF, or "" when it was not made.
  static std::string pdf(const std::string& name) {
    auto found = made().find(name);
    return found == made().end() ? "" : found->second;
  }
};
