// Fixtures of the object layer's tests, which link the object layer alone: its part of the core
// context, and a file record that no document holds (its pool, object table, cross-reference table
// and parse context, and no hooks).
#pragma once
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include "pdf/zpd.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfile.h"
#include "pdf/zpfilefeed.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpstring.h"
#include "pdf/zpxref.h"
#include "pdf_bytes_testutil.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "testutil.h"

// The object layer's part of the per-thread core context for the lifetime of a test.
struct ScopedObjects {
  int status;
  ScopedObjects() : status(zpdInitObjects()) {}
  ~ScopedObjects() { zpdTermObjects(); }
};

// A file record made in memory, as a document makes its own (with a user dictionary on its parse
// context's dictionary stack), and released as a document releases it. `doc` is the handle the
// object layer's functions take for it.
struct ScopedFile {
  ZPFile file{};
  ZPDoc* doc = nullptr;
  int status = 0;

  ScopedFile() {
    doc = zpFileDoc(&file);
    file.pool = dvkChainCreate(65536);
    file.parseContext = file.pool ? zpParseContextCreate(doc, nullptr, file.pool) : nullptr;
    file.objects = zpObjArrayCreate();
    status = file.parseContext && file.objects ? zpXRefCreate(doc) : DVK_ERR_NO_MEMORY;
    if (status) return;
    zpParseContextReset(file.parseContext);
    ZPDict* user = zpDictCreate(doc);
    status = user ? zpParseContextDictPush(file.parseContext, user) : DVK_ERR_NO_MEMORY;
  }
  ~ScopedFile() {
    if (file.stream) zpStreamCloseFeeds(file.stream);
    zpObjArrayFree(doc);
    if (file.xref) zpXRefFreeImports(file.xref);
    zpParseContextFree(file.parseContext);
    dvkChainFree(file.pool);
  }
  ScopedFile(const ScopedFile&) = delete;
  ScopedFile& operator=(const ScopedFile&) = delete;
};

// A test with the object layer's context and an empty file record: the document-free counterpart
// of DocTest (pdf_testutil.h).
class FileTest : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedObjects objects;
  ScopedFile record;
  ZPDoc*& doc = record.doc;
  ZPParseContext* ctx = nullptr;
  void SetUp() override {
    ASSERT_EQ(objects.status, 0);
    ASSERT_EQ(record.status, 0);
    ctx = record.file.parseContext;
    zpParseContextClear(ctx);
    dvkErrorClear();
  }

  // Runs the interpreter strictly over the text with the file's parse context; its status.
  int exec(const std::string& text) { return execForDoc(doc, ctx, text); }
};
