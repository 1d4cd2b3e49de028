// A one-page document whose page lists the annotations a test writes, for the tests of parsed
// annotations and their appearances.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "annots/zpfannot.h"
#include "document/doc_testutil.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "pdf/zpd.h"
#include "pdf_bytes_testutil.h"
#include "pdf_testutil.h"
#include "runtime/diag.h"
#include "testutil.h"
#include "tool_testutil.h"

class AnnotPageTest : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  ZPDoc* doc = nullptr;
  ZPPage* page = nullptr;

  void SetUp() override { ASSERT_EQ(zpd.status, 0); }
  void TearDown() override { close(); }

  void close() {
    if (page) zpPageRelease(page);
    if (doc) zpDocClose(doc);
    page = nullptr;
    doc = nullptr;
  }

  // The number the first extra object gets.
  static constexpr int kFirstExtra = 5;

  // A one-page file whose page lists annots (its Annots entry, "" for none); extra are the bodies
  // of objects 5 and on.
  static std::string pagePdf(const std::string& annots, const std::vector<std::string>& extra,
                             const std::string& catalogExtra = "") {
    std::string content = "0.9 g 0 0 300 300 re f";
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R " + catalogExtra + " >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R" +
            (annots.empty() ? std::string() : " /Annots " + annots) + " >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"};
    objects.insert(objects.end(), extra.begin(), extra.end());
    return makePdf(objects);
  }

  // Annots naming the extra objects first to first + count - 1.
  static std::string refs(int first, int count) {
    std::string out = "[";
    for (int i = 0; i < count; i++) out += std::to_string(first + i) + " 0 R ";
    return out + "]";
  }

  // A form XObject body.
  static std::string form(const std::string& dict, const std::string& content) {
    return "<< /Type /XObject /Subtype /Form " + dict + " /Length " + std::to_string(content.size()) +
           " >>\nstream\n" + content + "\nendstream";
  }

  // Opens the file and takes its page; the path of the file written.
  std::string open(const std::string& annots, const std::vector<std::string>& extra,
                   const std::string& catalogExtra = "") {
    close();
    ensureStopOperators();
    std::string path = dir.file("annots.pdf");
    writeFile(path, pagePdf(annots, extra, catalogExtra));
    doc = zpDocOpen(path.c_str());
    EXPECT_NE(doc, nullptr) << dvkErrorGetMessage();
    if (doc) page = zpDocGetPage(doc, 0);
    EXPECT_NE(page, nullptr) << dvkErrorGetMessage();
    return path;
  }

  std::vector<ZPAnnot*> records() {
    std::vector<ZPAnnot*> out;
    for (ZPAnnot* a = zpPageGetAnnotList(page); a; a = a->next) out.push_back(a);
    return out;
  }
};
