// Fixtures shared by the tests of the PDF layer.
#pragma once
#include <gtest/gtest.h>
#include "document/zpdoc.h"
#include "pdf/zpd.h"
#include "pdf/zpparsecontext.h"
#include "runtime/diag.h"
#include "testutil.h"

// The per-thread core context for the lifetime of a test.
struct ScopedZpd {
  int status;
  ScopedZpd() : status(zpdInit()) {}
  ~ScopedZpd() { zpdTerm(); }
};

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
    ctx = doc->parseContext;
    zpParseContextClear(ctx);
    dvkErrorClear();
  }
  void TearDown() override { zpDocClose(doc); }
};
