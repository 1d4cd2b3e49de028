// A run context with its macro engine, as the export makes it, and expansion through that engine.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "analysis/runway.h"
#include "macros/dvkrunwaymacros.h"
#include "macros/srep.h"
#include "macros/zpmacroshooks.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "testutil.h"

class MacroFamilyTest : public ::testing::Test {
 protected:
  ScopedGlobal global;
  Runway* runway = nullptr;
  void SetUp() override {
    zpMacrosInstallHooks();
    runway = runwayCreate(nullptr);
    ASSERT_NE(runway, nullptr) << dvkErrorGetMessage();
    ASSERT_NE(runwayGetSrep(runway), nullptr);
  }
  void TearDown() override { runwayFree(runway); }
  // The expansion as 16-bit text, or "error N" with the code of the failure.
  std::u16string expandWide(const std::u16string& text, int64_t room = 1 << 16) {
    int64_t length = 0;
    ichar* out = srepExpandAlloc(runwayGetSrep(runway), text.c_str(), nullptr, room, &length);
    if (!out) {
      const std::string e = "error " + std::to_string(dvkErrorGetCode());
      return std::u16string(e.begin(), e.end());
    }
    std::u16string result(out, static_cast<size_t>(length));
    free(out);
    return result;
  }
  // The same for text of one unit per byte and results below 256.
  std::string expand(const std::string& text, int64_t room = 1 << 16) {
    std::u16string units;
    for (char c : text) units += static_cast<char16_t>(static_cast<unsigned char>(c));
    const std::u16string wide = expandWide(units, room);
    std::string result;
    for (char16_t c : wide) result += c < 256 ? static_cast<char>(c) : '?';
    return result;
  }
};

// The run's current document and page: a hand-made page (analysis/paras_testutil.h) as page 0.
#include "analysis/paras_testutil.h"

class PageMacroTest : public MacroFamilyTest {
 protected:
  ParaPage* pp = nullptr;
  void SetUp() override {
    MacroFamilyTest::SetUp();
    pp = new ParaPage();
    pp->doc->runway = runway;
    pp->doc->pages = static_cast<DVKPage**>(calloc(1, sizeof(DVKPage*)));
    pp->doc->pages[0] = pp->page;
    pp->doc->pageCount = 1;
    pp->doc->currentPage = 0;
    runwaySetDoc(runway, pp->doc);
  }
  void TearDown() override {
    runwaySetDoc(runway, nullptr);
    free(pp->doc->pages);
    pp->doc->pages = nullptr;
    delete pp;
    MacroFamilyTest::TearDown();
  }
  // Leaves the run without a document (the macros' scope checks).
  void noDocument() { runwaySetDoc(runway, nullptr); }
  void noPage() { pp->doc->currentPage = -1; }
};
