// Fixtures shared by the tests of the PDF layer.
#pragma once
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "document/zpdoc.h"
#include "pdf/zpd.h"
#include "pdf_bytes_testutil.h"
#include "pdf/zpfilefeed.h"
#include "pdf/zpfstream.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "pdf/setup/zpsetup.h"
#include "testutil.h"

// The per-thread core context for the lifetime of a test.
struct ScopedZpd {
  int status;
  ScopedZpd() : status(zpdInit()) {}
  ~ScopedZpd() { zpdTerm(); }
};

// Whether a fresh engine context has the operators that read a file's table and its streams.
inline bool readerOperatorsRegistered() {
  ScopedGlobal global;
  ScopedZpd zpd;
  return zpd.status == 0 && zpFindOperator("startxref") && zpFindOperator("stream");
}

// A test with the engine's contexts and an empty document made in memory.
class DocTest : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  ZPDoc* doc = nullptr;
  ZPParseContext* ctx = nullptr;
  void SetUp() override {
    ASSERT_EQ(zpd.status, 0);
    doc = zpDocCreate();
    ASSERT_NE(doc, nullptr);
    ctx = doc->file.parseContext;
    zpParseContextClear(ctx);
    dvkErrorClear();
  }
  void TearDown() override { zpDocClose(doc); }

  // Runs the interpreter strictly over the text with the document's parse context; its status.
  int exec(const std::string& text) { return execForDoc(doc, ctx, text); }
};

