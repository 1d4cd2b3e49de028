// Replacement in hyperlink addresses: URIs and files of link actions across pages, %20 in the
// search text, regular-expression groups, the page parity of link searches, finding links one by
// one, a single replacement with its bounds, and the undo of what they changed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "document/doc_testutil.h"
#include "document/dvkdoc.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "edit/dvkfind.h"
#include "edit/dvkreplace.h"
#include "edit/zpreplace.h"
#include "edit/zpselect.h"
#include "document/zpdocapi.h"
#include "analysis/runway.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf_bytes_testutil.h"
#include "runtime/diag.h"
#include "tool_testutil.h"

namespace {

// Page 1: a URI link, a link to a page (no address), another URI link; page 2: a launch link to a
// file; page 3: a URI link.
const std::vector<std::string> kLinks = {
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Annots [6 0 R 7 0 R 8 0 R] >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Annots [9 0 R] >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Annots [10 0 R] >>",
    "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /A << /S /URI /URI (http://example.org/10-20/a%20b) >> >>",
    "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /Dest [4 0 R /Fit] >>",
    "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /A << /S /URI /URI (http://other.net/x) >> >>",
    "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /A << /S /Launch /F (my report.pdf) >> >>",
    "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /A << /S /URI /URI (http://example.org/p) >> >>",
};

struct InfoFreer {
  void operator()(ZPReplaceInfo* info) const { zpReplaceInfoFree(info); }
};

class LinkReplace : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  Runway* runway = nullptr;
  DVKDoc* doc = nullptr;
  std::unique_ptr<ZPReplaceInfo, InfoFreer> info{zpReplaceInfoCreate()};

  void SetUp() override {
    ASSERT_EQ(zpd.status, 0);
    runway = runwayCreate(nullptr);
    std::string path = dir.file("links.pdf");
    writeFile(path, makePdf(kLinks));
    doc = dvkDocOpen(runway, path.c_str(), 0);
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  }
  void TearDown() override {
    dvkDocFree(doc);
    runwayFree(runway);
  }

  DVKFind* find(const char16_t* text) {
    DVKFind* f = dvkFindCreate(doc, reinterpret_cast<const ichar*>(text), 0, 0);
    EXPECT_NE(f, nullptr) << dvkErrorGetMessage();
    return f;
  }

  // The address of the n-th annotation of the page: URI or F of its action.
  std::string address(int32_t page, int32_t n) {
    ZPDict* pageDict = zpDocGetPageDict(dvkDocGetZPDoc(doc), page);
    ZPDict* annot = zpObjGetDict(zpArrayGet(zpObjGetArray(zpDictGet(pageDict, "Annots", ZPOBJ_ARRAY)), n));
    ZPDict* action = zpObjGetDict(zpDictGet(annot, "A", ZPOBJ_DICT));
    ZPObj* v = zpDictProbe(action, "URI");
    if (!v) v = zpDictProbe(action, "F");
    size_t length = 0;
    char* s = v ? zpObjGetString(v, &length) : nullptr;
    return s ? std::string(s, length) : "(none)";  // the value's own bytes
  }
};

TEST_F(LinkReplace, EveryAddressOfTheDocument) {
  DVKFind* f = find(u"example.org");
  info->text = u"example.com";
  int32_t objects = 0, count = 0;
  ASSERT_EQ(dvkReplaceAllLinks(f, info.get(), &objects, &count), 0) << dvkErrorGetMessage();
  EXPECT_EQ(objects, 2);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(info->replaceCount, 2);
  // The %20 of the address stays a %20: a URI holds no spaces.
  EXPECT_EQ(address(0, 0), "http://example.com/10-20/a%20b");
  EXPECT_EQ(address(0, 2), "http://other.net/x");
  EXPECT_EQ(address(2, 0), "http://example.com/p");
  ASSERT_EQ(zpReplaceInfoChangeCount(info.get()), 2);
  const ZPReplaceChange* first = zpReplaceInfoGetChange(info.get(), 0);
  EXPECT_EQ(first->kind, ZPREPLACE_CHANGE_LINK);
  EXPECT_EQ(first->pageIndex, 0);
  EXPECT_EQ(first->index, 0);
  EXPECT_EQ(zpReplaceInfoGetChange(info.get(), 1)->pageIndex, 2);
  dvkFindFree(f);

  // %20 in the search text stands for the space of a file name.
  f = find(u"my%20report");
  info->text = u"your report";
  ASSERT_EQ(dvkReplaceAllLinks(f, info.get(), nullptr, nullptr), 0) << dvkErrorGetMessage();
  EXPECT_EQ(address(1, 0), "your report.pdf");
  dvkFindFree(f);

  // Groups of a regular expression.
  f = find(u"(\\d+)-(\\d+)");
  f->regex = 1;
  info->text = u"\\2-\\1";
  ASSERT_EQ(dvkReplaceAllLinks(f, info.get(), nullptr, nullptr), 0) << dvkErrorGetMessage();
  EXPECT_EQ(address(0, 0), "http://example.com/20-10/a%20b");
  dvkFindFree(f);
}

TEST_F(LinkReplace, LinksAreFoundOneByOneInTheirPagesParity) {
  const struct {
    bool even, odd;
    std::vector<int32_t> pages;  // indexes of the pages whose links are found
  } cases[] = {{false, false, {0, 1, 2}}, {true, false, {0, 2}}, {false, true, {1}}};
  for (const auto& c : cases) {
    DVKFind* f = find(u"e");  // in every address
    if (c.even) dvkFindSetEvenPagesOnly(f);
    if (c.odd) dvkFindSetOddPagesOnly(f);
    std::vector<int32_t> pages;
    for (int guard = 0; guard < 10; guard++) {
      ZPReplaceChange* change = dvkFindNextLink(f, info.get());
      if (!change) break;
      if (pages.empty() || pages.back() != change->pageIndex) pages.push_back(change->pageIndex);
    }
    EXPECT_EQ(dvkErrorGetCode(), 0);
    EXPECT_EQ(pages, c.pages) << c.even << c.odd;
    dvkFindFree(f);
  }
}

TEST_F(LinkReplace, OneLinkAndItsBounds) {
  DVKFind* f = find(u"other");
  ZPReplaceChange* change = dvkFindNextLink(f, info.get());
  ASSERT_NE(change, nullptr);
  EXPECT_EQ(change->pageIndex, 0);
  EXPECT_EQ(change->index, 2);  // the link without an address counts too
  ZPReplaceChange found = *change;
  info->text = u"another";
  ASSERT_EQ(dvkReplaceLink(f, info.get(), &found), 0) << dvkErrorGetMessage();
  EXPECT_EQ(address(0, 2), "http://another.net/x");
  EXPECT_EQ(info->replaceCount, 1);

  EXPECT_EQ(dvkReplaceLink(f, info.get(), nullptr), DVK_ERR_TYPE_CHECK);
  EXPECT_STREQ(dvkErrorGetMessage(), "try to replace empty hyperlink");

  // An address too long for one replacement is refused whole, never cut.
  ZPDict* action = zpObjGetDict(zpDictGet(found.annotDict, "A", ZPOBJ_DICT));
  ASSERT_EQ(zpDictSetString(action, "URI", ("http://another.net/" + std::string(600, 'a')).c_str()), 0);
  EXPECT_EQ(dvkReplaceLink(f, info.get(), &found), DVK_ERR_LIMIT_CHECK);
  EXPECT_EQ(address(0, 2).size(), 619u);
  dvkFindFree(f);
}

TEST_F(LinkReplace, ChangedAddressesUndoToTheirOwnBytes) {
  ZPSelect* select = zpDocGetSelect(dvkDocGetZPDoc(doc));
  ASSERT_NE(select, nullptr);
  // A run in one group undoes as one step: both addresses as they were read.
  DVKFind* f = find(u"example.org");
  info->text = u"example.com";
  ASSERT_EQ(zpSelectUndoBegin(select, "Replace All"), 0);
  ASSERT_EQ(dvkReplaceAllLinks(f, info.get(), nullptr, nullptr), 0) << dvkErrorGetMessage();
  ASSERT_EQ(zpSelectUndoEndMark(select), 0);
  dvkFindFree(f);
  ASSERT_EQ(address(2, 0), "http://example.com/p");
  ZPUndoInfo* undone = zpSelectUndo(select);
  ASSERT_NE(undone, nullptr) << dvkErrorGetMessage();
  EXPECT_TRUE(undone->linksChanged);
  zpUndoInfoFree(undone);
  EXPECT_EQ(address(0, 0), "http://example.org/10-20/a%20b");
  EXPECT_EQ(address(2, 0), "http://example.org/p");
  EXPECT_EQ(zpSelectCanUndo(select), 0);

  // One link replaced alone is a step of its own; once its action is gone, its undo says so.
  f = find(u"other");
  ZPReplaceChange found = *dvkFindNextLink(f, info.get());
  info->text = u"another";
  ASSERT_EQ(dvkReplaceLink(f, info.get(), &found), 0) << dvkErrorGetMessage();
  dvkFindFree(f);
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "Replace Link");
  zpDictRemove(found.annotDict, zpNameIntern("A"));
  EXPECT_EQ(zpSelectUndo(select), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_DOES_NOT_EXIST);
  dvkErrorClear();
}

}  // namespace
