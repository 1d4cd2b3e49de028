// Hyperlink sources: the web addresses a page's text holds, what each kind of link leads to, and the
// links of copied pages, whose destinations may be named, landing on the copies of their pages
// (qpdf judges the files written).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/runway.h"
#include "annots/dvkpagetarget.h"
#include "annots/zpannot.h"
#include "annots/zphypersrc.h"
#include "document/doc_testutil.h"
#include "document/dvkdoc.h"
#include "document/zpdoc_pagemap.h"
#include "document/zpdocmerge.h"
#include "document/zppage.h"
#include "pdf/zpfdict.h"
#include "pdf_bytes_testutil.h"
#include "runtime/dvkprogress.h"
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
  Runway* runway = nullptr;
  std::vector<DVKDoc*> docs;
  void SetUp() override {
    ASSERT_EQ(zpd.status, 0);
    ensureStopOperators();
    runway = runwayCreate(nullptr);
    ASSERT_NE(runway, nullptr);
  }
  void TearDown() override {
    for (DVKDoc* d : docs) dvkDocFree(d);
    runwaySetProgress(runway, nullptr);
    runwayFree(runway);
  }
  DVKDoc* open(const std::string& name, const std::string& bytes) {
    const std::string path = dir.file(name);
    writeFile(path, bytes);
    DVKDoc* doc = dvkDocOpen(runway, path.c_str(), 0);
    EXPECT_NE(doc, nullptr) << dvkErrorGetMessage();
    if (doc) docs.push_back(doc);
    return doc;
  }
  // The annotation dictionaries of a page, in Annots order.
  static std::vector<ZPDict*> annots(DVKDoc* doc, int32_t index) {
    std::vector<ZPDict*> out;
    ZPPage* page = zpDocGetPage(doc->doc, index);
    for (int32_t i = 0; page && i < zpPageGetAnnotCount(page); i++) out.push_back(zpPageGetAnnot(page, i));
    zpPageRelease(page);
    dvkErrorClear();
    return out;
  }
};

struct Messages {
  std::vector<std::string> texts;
  static void note(void* user, int, const char* text) { static_cast<Messages*>(user)->texts.push_back(text); }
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
  DVKDoc* doc = open("kinds.pdf", kindsPdf());
  ASSERT_NE(doc, nullptr);
  std::vector<HyperSrc*> built;
  std::vector<int> codes;
  for (ZPDict* annot : annots(doc, 0)) {
    dvkErrorClear();
    if (HyperSrc* src = createHyperSrc(doc, 0, annot)) built.push_back(src);
    else codes.push_back(dvkErrorGetCode());
  }
  ASSERT_EQ(built.size(), 6u);
  EXPECT_EQ(built[0]->kind, ZPLINK_KIND_GOTO);
  EXPECT_EQ(built[0]->targetPage, 1);
  ASSERT_NE(built[0]->target, nullptr);
  EXPECT_EQ(built[0]->linkId, built[0]->target->id);
  EXPECT_EQ(built[0]->text, nullptr);
  EXPECT_EQ(built[0]->rect.bottom, 20);  // normalised
  EXPECT_EQ(built[0]->rect.top, 50);
  EXPECT_STREQ(built[1]->text, "http://example.org/x");
  EXPECT_STREQ(built[2]->text, "mailto:a@example.org");
  EXPECT_STREQ(built[3]->text, "http://see mailto:a@example.org");  // mailto: only counts at the start
  EXPECT_EQ(built[4]->kind, ZPLINK_KIND_LAUNCH);
  EXPECT_STREQ(built[4]->text, "run.sh");
  // A GoTo to an object that is no page is kept, leading nowhere.
  EXPECT_EQ(built[5]->kind, ZPLINK_KIND_GOTO);
  EXPECT_EQ(built[5]->target, nullptr);
  EXPECT_EQ(built[5]->linkId, 0);
  // Every address and file has an id of its own from the run.
  for (size_t i = 1; i < 5; i++) {
    EXPECT_GT(built[i]->linkId, 0);
    if (i > 1) EXPECT_GT(built[i]->linkId, built[i - 1]->linkId);
  }
  // The Launch without a file records 10; a box is no link source and records nothing.
  EXPECT_EQ(codes, (std::vector<int>{DVK_ERR_MISSING_ARGS, 0}));
  for (HyperSrc* src : built) hyperSrcFree(src);
  EXPECT_EQ(createHyperSrc(nullptr, 0, annots(doc, 0)[0]), nullptr);
}

// Five pages: links on pages 1 and 2 to the same place of page 4 share its anchor; another place
// of page 4 has its own; a whole-page link to page 5 has one; a link to a page that is not in the
// document's page tree has none.
std::string targetsPdf() {
  return makePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R 7 0 R] /Count 5 /MediaBox [0 0 300 300] >>",
      "<< /Type /Page /Parent 2 0 R /Annots [8 0 R 9 0 R 10 0 R 11 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /Annots [12 0 R 13 0 R] >>",
      "<< /Type /Page /Parent 2 0 R >>",
      "<< /Type /Page /Parent 2 0 R >>",
      "<< /Type /Page /Parent 2 0 R >>",
      "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /Dest [6 0 R /XYZ 10 200 0] >>",
      "<< /Type /Annot /Subtype /Link /Rect [0 20 10 30] /Dest [6 0 R /XYZ 10 150 0] >>",
      "<< /Type /Annot /Subtype /Link /Rect [0 40 10 50] /Dest [7 0 R /Fit] >>",
      "<< /Type /Annot /Subtype /Link /Rect [0 60 10 70] /Dest [14 0 R /Fit] >>",
      "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /A << /S /GoTo /D [6 0 R /XYZ 10 200 0] >> >>",
      "<< /Type /Annot /Subtype /Link /Rect [0 20 10 30] /Dest [7 0 R /FitH 100] >>",
      "<< /Type /Page /MediaBox [0 0 300 300] >>",
  });
}

TEST_F(HyperSources, LinksToOnePlaceShareOneAnchor) {
  DVKDoc* doc = open("targets.pdf", targetsPdf());
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(dvkDocGatherHyperSrcs(doc, -1), 0);
  auto page = [&](int32_t i) {
    std::vector<HyperSrc*> out;
    for (HyperSrc* s = doc->hyperSrc[i]; s; s = s->next) out.push_back(s);
    return out;
  };
  const std::vector<HyperSrc*> one = page(0), two = page(1);
  ASSERT_EQ(one.size(), 4u);
  ASSERT_EQ(two.size(), 2u);
  // In Annots order.
  EXPECT_EQ(one[0]->rect.bottom, 0);
  EXPECT_EQ(one[3]->rect.bottom, 60);
  EXPECT_EQ(one[0]->linkId, two[0]->linkId);
  EXPECT_EQ(one[0]->target, two[0]->target);
  EXPECT_EQ(one[0]->targetPage, 3);
  EXPECT_NE(one[1]->linkId, one[0]->linkId);  // another top of the page
  EXPECT_NE(one[2]->linkId, 0);
  EXPECT_EQ(one[2]->target->fit, 1);
  EXPECT_NE(two[1]->linkId, one[2]->linkId);  // a FitH of the same page is a place of its own
  // A page outside the document: kept without an anchor.
  EXPECT_EQ(one[3]->linkId, 0);
  EXPECT_EQ(one[3]->target, nullptr);
  EXPECT_EQ(one[3]->targetPage, 0);
  const ZPRect* place = dvkDocFindPageTarget(doc, 3, one[0]->linkId);
  ASSERT_NE(place, nullptr);
  EXPECT_EQ(place->top, 200);
  EXPECT_EQ(dvkDocFindPageTarget(doc, 3, 9999), nullptr);
}

TEST_F(HyperSources, RebuildingKeepsOneSourceAndTheGatheringReportsEveryHundredth) {
  Messages messages;
  DVKProgress* progress = dvkProgressCreate(100);
  dvkProgressSetCallbacks(progress, Messages::note, nullptr, nullptr, nullptr, &messages);
  runwaySetProgress(runway, progress);
  DVKDoc* doc = open("kinds.pdf", kindsPdf());
  ASSERT_NE(doc, nullptr);
  ZPDict* link = annots(doc, 0)[1];
  messages.texts.clear();
  for (int i = 0; i < 250; i++) ASSERT_EQ(dvkDocUpdateHyperSrc(doc, 0, link), 0);
  int sources = 0;
  for (HyperSrc* s = doc->hyperSrc[0]; s; s = s->next) sources++;
  EXPECT_EQ(sources, 1);
  EXPECT_EQ(doc->hyperCount, 250);
  std::vector<std::string> gathering;
  for (const std::string& m : messages.texts)
    if (m.rfind("Gathering", 0) == 0) gathering.push_back(m);
  EXPECT_EQ(gathering, (std::vector<std::string>{"Gathering hypertext links...0", "Gathering hypertext links...100",
                                                 "Gathering hypertext links...200"}));
  // A box gives no source and no error; what is no Link is left alone.
  EXPECT_EQ(dvkDocUpdateHyperSrc(doc, 0, annots(doc, 0)[7]), 0);
  EXPECT_EQ(dvkDocUpdateHyperSrc(doc, 0, nullptr), 0);
  dvkDocRemoveHyperSrc(doc, 0, link);
  EXPECT_EQ(doc->hyperSrc[0], nullptr);
  runwaySetProgress(runway, nullptr);
  dvkProgressFree(progress);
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

// The target pages (from 0, -1 for none) of the links of each page of the document, as its editor
// document's sources give them.
std::vector<std::vector<int32_t>> targets(Runway* runway, ZPDoc* doc) {
  std::vector<std::vector<int32_t>> out;
  DVKDoc* editor = dvkDocCreateFromZPDoc(runway, doc, 0);
  EXPECT_NE(editor, nullptr) << dvkErrorGetMessage();
  if (!editor) return out;
  dvkDocGatherHyperSrcs(editor, -1);
  for (int32_t n = 0; n < doc->pageCount; n++) {
    out.emplace_back();
    for (HyperSrc* s = editor->hyperSrc[n]; s; s = s->next) out.back().push_back(s->target ? s->targetPage : -1);
  }
  dvkDocFreeKeepZPDoc(editor);
  return out;
}

TEST_F(HyperSources, CopiedPagesLinkToTheCopiesEvenByNamedDestinations) {
  DVKDoc* named = open("named.pdf", namedPdf());
  ASSERT_NE(named, nullptr);
  ZPDoc* doc = named->doc;
  const auto before = targets(runway, doc);
  ASSERT_EQ(before, (std::vector<std::vector<int32_t>>{{}, {}, {3, 0}, {2, 2}}));
  const std::string out = dir.file("copy.pdf");
  ASSERT_EQ(zpDocExtractPages(doc, out.c_str(), 2, 2, 0, 0, nullptr), 0) << dvkErrorGetMessage();
  // The source reads as it did, its names kept.
  EXPECT_EQ(targets(runway, doc), before);
  ZPPage* page = zpDocGetPage(doc, 2);
  ZPObj* name = zpDictProbe(zpDictProbeDict(zpPageGetAnnot(page, 0), "A"), "D");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->kind, ZPOBJ_STRING);
  zpPageRelease(page);
  if (have("qpdf")) EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  ZPDoc* copy = zpDocOpen(out.c_str());
  ASSERT_NE(copy, nullptr) << dvkErrorGetMessage();
  // Page 3's named link to page 4 lands on the copy of page 4; the one to page 1, which was not
  // copied, leads nowhere (a null page: a source without a target); page 4's links land on the copy
  // of page 3.
  EXPECT_EQ(targets(runway, copy), (std::vector<std::vector<int32_t>>{{1, -1}, {0, 0}}));
  zpDocClose(copy);

  // Inserted before page 1 of another document of two pages: the same, two pages on.
  DVKDoc* otherDoc = open("other.pdf", namedPdf());
  ASSERT_NE(otherDoc, nullptr);
  ZPDoc* other = otherDoc->doc;
  int32_t firstNew = -1;
  ASSERT_EQ(zpDocInsertPages(other, out.c_str(), 0, 1, &firstNew, -1, -1, 0), 0) << dvkErrorGetMessage();
  EXPECT_EQ(firstNew, 0);
  const auto inserted = targets(runway, other);
  ASSERT_EQ(inserted.size(), 6u);
  EXPECT_EQ(inserted[0], (std::vector<int32_t>{1, -1}));
  EXPECT_EQ(inserted[1], (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(inserted[4], (std::vector<int32_t>{5, 2}));  // the document's own links follow its pages
}

}  // namespace
