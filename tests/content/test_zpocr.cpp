// The recognition runs of the OCR controller through the engine library, on the typeset pages of
// tests/tools/ocr_judge.py (pages that hold text) with hooks that record what the run asks and
// does: a page is replaced only after its recognised page is in, the existing-text question
// decides per page, a cancellation ends the run with code 31 and a missing library fails every
// start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/pictures/zpocr.h"
#include "document/doc_testutil.h"
#include "document/zpdoc.h"
#include "document/zpdocapi.h"
#include "document/zpdoc_pagemap.h"
#include "document/zpdocmerge.h"
#include "platform/ocrbinding.h"
#include "runtime/diag.h"
#include "runtime/dvkprogress.h"
#include "tools/tool_files_fixture.h"

namespace {

ToolFiles& ocrFiles() { return toolFiles("tools/ocr_judge.py", "make"); }

// What a run asked and did through its hooks.
struct Record {
  std::vector<bool> questions;  // the first flag of each existing-text question
  std::vector<int> answers;     // given in turn; the last one repeats
  int inserts = 0;
  int deletes = 0;
  int insertResult = 0;         // what the insertion answers (0: the engine inserts)
  ZPDoc* doc = nullptr;
};

int ask(void* user, int32_t, bool first) {
  auto* r = static_cast<Record*>(user);
  size_t n = r->questions.size();
  r->questions.push_back(first);
  return r->answers[std::min(n, r->answers.size() - 1)];
}

int insert(void* user, const char* path, int32_t after) {
  auto* r = static_cast<Record*>(user);
  ++r->inserts;
  if (r->insertResult) {
    DVKERR(r->insertResult, "%s", "the insertion failed");
    return r->insertResult;
  }
  return zpDocInsertPages(r->doc, path, after, 0, nullptr, 0, 0, 1);
}

int remove(void* user, int32_t index) {
  auto* r = static_cast<Record*>(user);
  ++r->deletes;
  return zpDocDeletePage(r->doc, index);
}

class OcrRun : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  ScopedEnv library{"TAVELO_OCR_LIBRARY", (taveloBinDir() + "/ocr/libtvocr.so").c_str()};
  ZPOcrEngine engine;
  Record record;
  ZPDoc* doc = nullptr;

  void SetUp() override {
    ASSERT_EQ(zpd.status, 0);
    ASSERT_EQ(ocrFiles().make().status, 0) << ocrFiles().make().out;
    zpOcrEngineInit(&engine);
    doc = zpDocOpen(ocrFiles().file("typeset.pdf").c_str());
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
    record.doc = doc;
    engine.doc = doc;
    engine.hooks = ZPOcrHooks{&record, ask, nullptr, insert, remove, nullptr};
    // Small pictures: the runs' decisions are judged, not the reading.
    engine.maxResolution = 100;
    engine.firstPage = 0;
    engine.lastPage = 1;
  }
  void TearDown() override {
    zpOcrEngineRelease(&engine);
    zpDocClose(doc);
  }
  int start() {
    int rc = zpOcrStart(&engine);
    return rc ? rc : zpOcrApplyOptions(&engine, "English", 0);
  }
};

TEST_F(OcrRun, TheExistingTextQuestionDecidesEachPage) {
  ASSERT_EQ(start(), 0) << dvkErrorGetMessage();
  struct Case {
    std::vector<int> answers;
    int inserts;
  };
  // Yes replaces, No skips, Cancel ends the run without an error.
  const Case cases[] = {{{6}, 2}, {{7}, 0}, {{7, 6}, 1}, {{40146}, 0}};
  for (const Case& c : cases) {
    record.questions.clear();
    record.answers = c.answers;
    record.inserts = record.deletes = 0;
    DVKProgress* progress = dvkProgressCreate(100);
    EXPECT_EQ(zpOcrRunDocumentPages(&engine, progress), 0) << dvkErrorGetMessage();
    EXPECT_EQ(record.inserts, c.inserts) << c.answers[0];
    EXPECT_EQ(record.deletes, c.inserts) << c.answers[0];
    EXPECT_EQ(doc->pageCount, 2);
    ASSERT_FALSE(record.questions.empty());
    EXPECT_TRUE(record.questions[0]);
    for (size_t i = 1; i < record.questions.size(); ++i) EXPECT_FALSE(record.questions[i]);
    if (c.answers == std::vector<int>{7}) {
      EXPECT_NEAR(dvkProgressGetDone(progress), 100, 0.5);
    }
    dvkProgressFree(progress);
  }
}

TEST_F(OcrRun, APageIsDeletedOnlyAfterItsRecognisedPageIsIn) {
  ASSERT_EQ(start(), 0) << dvkErrorGetMessage();
  record.answers = {6};
  record.insertResult = DVK_ERR_WRITE_FAILED;
  EXPECT_EQ(zpOcrRunDocumentPages(&engine, nullptr), DVK_ERR_WRITE_FAILED);
  EXPECT_EQ(record.inserts, 1);
  EXPECT_EQ(record.deletes, 0);
  EXPECT_EQ(doc->pageCount, 2);
}

int cancelled(void*) { return 1; }

TEST_F(OcrRun, ACancelledRunEndsWithCancelAndKeepsEveryPage) {
  ASSERT_EQ(start(), 0) << dvkErrorGetMessage();
  record.answers = {6};
  DVKProgress* progress = dvkProgressCreate(100);
  dvkProgressSetCallbacks(progress, nullptr, nullptr, cancelled, nullptr, nullptr);
  EXPECT_EQ(zpOcrRunDocumentPages(&engine, progress), DVK_ERR_CANCEL);
  EXPECT_EQ(record.inserts, 0);
  EXPECT_EQ(record.deletes, 0);
  EXPECT_EQ(doc->pageCount, 2);
  dvkProgressFree(progress);
}

TEST_F(OcrRun, AMissingLibraryFailsEveryStartAndEveryCall) {
  ScopedEnv missing("TAVELO_OCR_LIBRARY", "/nonexistent/libtvocr.so");
  for (int attempt = 0; attempt < 2; ++attempt) {
    dvkErrorClear();
    EXPECT_EQ(zpOcrStart(&engine), DVK_ERR_SYSTEM);
    EXPECT_STREQ(dvkErrorGetMessage(), "libtvocr.so load failed");
  }
  ASSERT_NE(engine.binding, nullptr);
  EXPECT_FALSE(engine.binding->loaded);
  int handle = 0;
  EXPECT_EQ(engine.binding->Cfg_Create(&handle), OCR_NOT_LOADED);
  EXPECT_EQ(handle, 0);
  int32_t defaultIndex = 0;
  EXPECT_EQ(zpOcrEnumerateDevices(&engine, &defaultIndex), DVK_ERR_SYSTEM);
  EXPECT_TRUE(engine.deviceNames.empty());
}

TEST_F(OcrRun, AScanRunWithoutADocumentMakesOneAndInsertsAfterThePagesBefore) {
  ASSERT_EQ(zpOcrStart(&engine), 0);
  ASSERT_EQ(zpOcrApplyPicturesOnly(&engine), 0);
  engine.hooks = ZPOcrHooks{};
  engine.doc = nullptr;
  engine.recogniseText = 0;
  engine.mode = 1;
  engine.insertAfter = -1;
  // A picture of two pages stands for a scan.
  const std::string tiff = ocrFiles().path("two.tif");
  ASSERT_EQ(run("convert " + q(ocrFiles().file("page-1.png")) + " " + q(ocrFiles().file("page-2.png")) +
                " -resize 10% " + q(tiff)).status, 0);
  ASSERT_EQ(zpOcrLoadPicture(&engine, tiff.c_str()), 0) << dvkErrorGetMessage();
  ASSERT_EQ(zpOcrRun(&engine, nullptr), 0) << dvkErrorGetMessage();
  ASSERT_NE(engine.doc, nullptr);
  EXPECT_EQ(engine.doc->pageCount, 2);
  EXPECT_EQ(engine.insertAfter, 1);
  ASSERT_EQ(zpOcrRun(&engine, nullptr), 0) << dvkErrorGetMessage();
  EXPECT_EQ(engine.doc->pageCount, 4);
  EXPECT_EQ(engine.insertAfter, 3);
  zpDocClose(engine.doc);
  engine.doc = nullptr;
}

}  // namespace
