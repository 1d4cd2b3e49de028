// Hyperlink sources: the web addresses a page's text holds, what each kind of link leads to, and the
// links of copied pages, whose destinations may be named, landing on the copies of their pages
// (qpdf judges the files written).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "annots/zpannot.h"
#include "annots/zphypersrc.h"
#include "document/doc_testutil.h"
#include "document/zpdoc_pagemap.h"
#include "document/zpdocmerge.h"
#include "document/zppage.h"
#include "pdf/zpfdict.h"
#include "pdf_bytes_testutil.h"
#include "tool_testutil.h"

namespace {

TEST(TextAddresses, AreFoundWhereAWordBeginsAndEndBeforeClosingPunctuation) {
  const struct {
    const char16_t* text;
    std::vector<std::string> found;
  } cases[] = {
      {u"See http://example.org/a.", {"http://example.org/a"}},
      {u"(https://example.org/wiki/Foo_(bar)), then", {"https://example.org/wiki/Foo_(bar)"}},
      {u"at www.example.org/docs; or WWW.Example.COM!", {"www.example.org/docs", "WWW.Example.COM"}},
      {u"mail mailto:someone@example.net, not mailto:nobody", {"mailto:someone@example.net"}},
      {u"ftp://files.example.org\nhttp://next.example.org", {"ftp://files.example.org", "http://next.example.org"}},
      {u"<http://quoted.example.org/x?y=1&z=2>", {"http://quoted.example.org/x?y=1&z=2"}},
      // No address: in the middle of a word, nothing after the start, no host, one dot only.
      {u"xhttp://example.org www. http:// http:///path www.example", {}},
      {u"caf\u00e9http://x.org", {}},
      {u"", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> got;
    std::u16string text(c.text);
    for (const ZPTextAddress& a : zpTextFindAddresses(text)) {
      got.push_back(a.address);
      EXPECT_EQ(a.length, a.address.size());
      EXPECT_LE(a.start + a.length, text.size());
    }
    EXPECT_EQ(got, c.found);
  }
}

class HyperSources : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  void SetUp() override {
    ASSERT_EQ(zpd.status, 0);
    ensureStopOperators();
  }
  ZPDoc* open(const std::string& name, const std::string& bytes) {
    const std::string path = dir.file(name);
    writeFile(path, bytes);
    ZPDoc* doc = zpDocOpen(path.c_str());
    EXPECT_NE(doc, nullptr) << dvkErrorGetMessage();
    return doc;
  }
};

// Two pages: page 1 holds one link of each kind, and two that lead nowhere they could be followed.
std::string kindsPdf() {
  return makePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 300 300] >>",
      "<< /Type /Page /Parent 2 0 R /Annots [5 0 R 6 0 R 7 0 R 8 0 R 9 0 R 10 0 R 11 0 R 12 0 R] >>",
      "<< /Type /Page /Parent 2 0 R >>",
      "<< /Type /Annot /Subtype /Link /Rect [10 50 60 20] /Dest [4 0 R /Fit] >>",
      "<< /Type /Annot /Subtype /Link /Rect [0 0 5 5] /A << /S /URI /URI (example.org/x) >> >>",
      "<< /Type /Annot /Subtype /Link /Rect [0 0 5 5] /A << /S /URI /URI (mailto:a@example.org) >> >>",
      "<< /Type /Annot /Subtype /Link /Rect [0 0 5 5] /A << /S /URI /URI (see mailto:a@example.org) >> >>",
      "<< /Type /Annot /Subtype /Link /Rect [0 0 5 5] /A << /S /Launch /F (run.sh) >> >>",
      "<< /Type /Annot /Subtype /Link /Rect [0 0 5 5] /A << /S /Launch >> >>",
      "<< /Type /Annot /Subtype /Link /Rect [0 0 5 5] /A << /S /GoTo /D [99 0 R /Fit] >> >>",
      "<< /Type /Annot /Subtype /Link /Rect [0 0 5 5] /A << /S /Dravik#20Image#20Box /End 1 >> >>",
  });
}

TEST_F(HyperSources, EachLinkKindLeadsWhereItSays) {
  ZPDoc* doc = open("kinds.pdf", kindsPdf());
  ASSERT_NE(doc, nullptr);
  ZPPage* page = zpDocGetPage(doc, 0);
  ASSERT_NE(page, nullptr);
  std::vector<ZPHyperSrc> built;
  std::vector<int> codes;
  for (int32_t i = 0; i < zpPageGetAnnotCount(page); i++) {
    dvkErrorClear();
    ZPHyperSrc src;
    if (zpHyperSrcBuild(doc, zpPageGetAnnot(page, i), &src)) built.push_back(src);
    else codes.push_back(dvkErrorGetCode());
  }
  zpPageRelease(page);
  ASSERT_EQ(built.size(), 6u);
  EXPECT_EQ(built[0].kind, ZPLINK_KIND_GOTO);
  EXPECT_EQ(built[0].targetPage, 1);
  EXPECT_EQ(built[0].rect.bottom, 20);  // normalised
  EXPECT_EQ(built[0].rect.top, 50);
  EXPECT_EQ(built[1].text, "http://example.org/x");
  EXPECT_EQ(built[2].text, "mailto:a@example.org");
  EXPECT_EQ(built[3].text, "http://see mailto:a@example.org");  // mailto: only counts at the start
  EXPECT_EQ(built[4].kind, ZPLINK_KIND_LAUNCH);
  EXPECT_EQ(built[4].text, "run.sh");
  // A GoTo to an object that is no page is kept, leading nowhere.
  EXPECT_EQ(built[5].kind, ZPLINK_KIND_GOTO);
  EXPECT_EQ(built[5].targetPage, -1);
  // The Launch without a file records 10; a box is no link source and records nothing.
  EXPECT_EQ(codes, (std::vector<int>{DVK_ERR_MISSING_ARGS, 0}));
  std::vector<ZPHyperSrc> listed;
  ASSERT_EQ(zpPageGetHyperSrcs(doc, 0, &listed), 0);
  EXPECT_EQ(listed.size(), 6u);
  zpDocClose(doc);
}

// Four pages; page 3 links to page 4 by a name of the Names/Dests tree (in its GoTo action) and to
// page 1 by a name of the catalog's Dests; page 4 links to page 3 by an explicit array and to page
// 3 again by a catalog name whose entry is a dictionary with D.
std::string namedPdf() {
  return makePdf({
      "<< /Type /Catalog /Pages 2 0 R /Names << /Dests 11 0 R >> /Dests << /One [3 0 R /Fit] "
      "/Three << /D [5 0 R /XYZ 0 300 0] >> >> >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R] /Count 4 /MediaBox [0 0 300 300] >>",
      "<< /Type /Page /Parent 2 0 R >>",
      "<< /Type /Page /Parent 2 0 R >>",
      "<< /Type /Page /Parent 2 0 R /Annots [7 0 R 8 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /Annots [9 0 R 10 0 R] >>",
      "<< /Type /Annot /Subtype /Link /Rect [0 0 50 50] /A << /S /GoTo /D (page.four) >> >>",
      "<< /Type /Annot /Subtype /Link /Rect [60 0 110 50] /Dest /One >>",
      "<< /Type /Annot /Subtype /Link /Rect [0 0 50 50] /Dest [5 0 R /Fit] >>",
      "<< /Type /Annot /Subtype /Link /Rect [60 0 110 50] /Dest /Three >>",
      "<< /Names [(page.four) [6 0 R /Fit]] >>",
  });
}

// The target pages (from 0, -1 for none) of the links of each page of the document.
std::vector<std::vector<int32_t>> targets(ZPDoc* doc) {
  std::vector<std::vector<int32_t>> out;
  for (int32_t n = 0; n < doc->pageCount; n++) {
    std::vector<ZPHyperSrc> srcs;
    EXPECT_EQ(zpPageGetHyperSrcs(doc, n, &srcs), 0);
    out.emplace_back();
    for (const ZPHyperSrc& s : srcs) out.back().push_back(s.targetPage);
  }
  return out;
}

TEST_F(HyperSources, CopiedPagesLinkToTheCopiesEvenByNamedDestinations) {
  ZPDoc* doc = open("named.pdf", namedPdf());
  ASSERT_NE(doc, nullptr);
  const auto before = targets(doc);
  ASSERT_EQ(before, (std::vector<std::vector<int32_t>>{{}, {}, {3, 0}, {2, 2}}));
  const std::string out = dir.file("copy.pdf");
  ASSERT_EQ(zpDocExtractPages(doc, out.c_str(), 2, 2, 0, 0, nullptr), 0) << dvkErrorGetMessage();
  // The source reads as it did, its names kept.
  EXPECT_EQ(targets(doc), before);
  ZPPage* page = zpDocGetPage(doc, 2);
  ZPObj* name = zpDictProbe(zpDictProbeDict(zpPageGetAnnot(page, 0), "A"), "D");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->kind, ZPOBJ_STRING);
  zpPageRelease(page);
  if (have("qpdf")) EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  ZPDoc* copy = zpDocOpen(out.c_str());
  ASSERT_NE(copy, nullptr) << dvkErrorGetMessage();
  // Page 3's named link to page 4 lands on the copy of page 4; the one to page 1, which was not
  // copied, leads nowhere (a null page); page 4's links land on the copy of page 3.
  EXPECT_EQ(targets(copy), (std::vector<std::vector<int32_t>>{{1, -1}, {0, 0}}));
  zpDocClose(copy);

  // Inserted before page 1 of another document of two pages: the same, two pages on.
  ZPDoc* other = open("other.pdf", namedPdf());
  ASSERT_NE(other, nullptr);
  int32_t firstNew = -1;
  ASSERT_EQ(zpDocInsertPages(other, out.c_str(), 0, 1, &firstNew, -1, -1, 0), 0) << dvkErrorGetMessage();
  EXPECT_EQ(firstNew, 0);
  const auto inserted = targets(other);
  ASSERT_EQ(inserted.size(), 6u);
  EXPECT_EQ(inserted[0], (std::vector<int32_t>{1, -1}));
  EXPECT_EQ(inserted[1], (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(inserted[4], (std::vector<int32_t>{5, 2}));  // the document's own links follow its pages
  zpDocClose(other);
  zpDocClose(doc);
}

}  // namespace
