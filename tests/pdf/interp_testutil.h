// A test with the engine's contexts and the interpreter's harness: an empty document and its
// parse context.
#pragma once
#include <gtest/gtest.h>

#include "fuzz/interp_harness.h"
#include "pdf_testutil.h"
#include "testutil.h"

class InterpTest : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  InterpHarness h;
  ZPParseContext*& ctx = h.ctx;

  void SetUp() override {
    ASSERT_EQ(zpd.status, 0);
    ASSERT_NE(ctx, nullptr);
  }
};
