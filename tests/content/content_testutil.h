// A document and a blank page for the tests of the page content layer, with small makers of
// visuals.
#pragma once
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "content/zppagestream.h"
#include "content/zpgstate.h"
#include "content/zppath.h"
#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "pdf/zpd.h"
#include "pdf/zpfdict.h"
#include "pdf_testutil.h"
#include "runtime/diag.h"
#include "runtime/quad.h"
#include "testutil.h"
#include "tool_testutil.h"
#include "document/doc_testutil.h"

class PageTest : public DocTest {
 protected:
  ZPPage* page = nullptr;

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DocTest::SetUp());
    page = zpPageCreate(doc);
    ASSERT_NE(page, nullptr);
    dvkErrorClear();
  }
  void TearDown() override {
    if (page) {
      page->editCount = 0;
      zpPageRelease(page);
    }
    DocTest::TearDown();
  }

  // A PDF value read from text in the document.
  ZPObj value(const std::string& text, int kind) {
    ZPObj out{};
    EXPECT_EQ(zpDocEvalString(doc, doc->file.parseContext, &out, text.c_str(), kind), 0) << text << ": "
                                                                                  << dvkErrorGetMessage();
    return out;
  }

  // A path visual of a paint type whose bounds are the box.
  ZPVisual* path(uint16_t paint, ZPRect box = ZPRect{10, 0, 0, 10}) {
    ZPVisual* v = zpVisualCreate(page->visPool, ZPVISUAL_PATH, nullptr);
    EXPECT_NE(v, nullptr);
    reinterpret_cast<ZPPath*>(v)->paintType = paint;
    v->bbox = box;
    dvkRectToQuad(&v->quad, &box);
    return v;
  }

  ZPVisual* group(uint8_t kind) {
    ZPVisual* g = zpGroupCreate(page, kind, nullptr, nullptr);
    EXPECT_NE(g, nullptr);
    return g;
  }

  ZPVisual* append(ZPVisual* v) {
    zpPageAddVisual(page, v);
    return v;
  }
};

// A one-page PDF file whose content stream is the given text: the document opened from it and the
// page's display list loaded (status gets the parse's status). Loading again closes the previous
// document first.
class ContentFileTest : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  ZPDoc* doc = nullptr;
  ZPPage* page = nullptr;
  int status = -1;

  void SetUp() override { ASSERT_EQ(zpd.status, 0); }
  void TearDown() override { close(); }

  // The file the last load wrote.
  std::string contentFile() { return dir.file("content.pdf"); }

  void close() {
    if (page) zpPageRelease(page);
    if (doc) zpDocClose(doc);
    page = nullptr;
    doc = nullptr;
  }

  // A one-page PDF file's text whose content stream is content; its Resources may name objects 5
  // and on, given as extra object bodies.
  static std::string onePagePdf(const std::string& content, const std::string& mediaBox = "0 0 100 100",
                                const std::string& resources = "<< >>", const std::vector<std::string>& extra = {}) {
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [" + mediaBox + "] /Resources " + resources + " /Contents 4 0 R >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"};
    objects.insert(objects.end(), extra.begin(), extra.end());
    return makePdf(objects);
  }

  ZPVisual* loadContent(const std::string& content, const std::string& mediaBox = "0 0 100 100",
                        const std::string& resources = "<< >>", const std::vector<std::string>& extra = {}) {
    close();
    ensureStopOperators();
    std::string path = contentFile();
    writeFile(path, onePagePdf(content, mediaBox, resources, extra));
    doc = zpDocOpen(path.c_str());
    EXPECT_NE(doc, nullptr) << dvkErrorGetMessage();
    if (!doc) return nullptr;
    page = zpDocGetPage(doc, 0);
    EXPECT_NE(page, nullptr) << dvkErrorGetMessage();
    if (!page) return nullptr;
    return zpPageGetVisList(page, &status);
  }

  // The list from first written as content by the page writer, read back as text.
  std::string written(ZPVisual* first) {
    std::string path = dir.file("written.txt");
    int rc = zpPageStreamWrite(page, first, nullptr, path.c_str(), nullptr, nullptr);
    EXPECT_EQ(rc, 0) << dvkErrorGetMessage();
    return readFile(path);
  }

  // How often what stands in text.
  static int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
  }
};
