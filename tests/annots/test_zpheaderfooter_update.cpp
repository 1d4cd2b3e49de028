// Update Fields on stamped headers, footers and Bates numbers: after pages were deleted, moved or
// inserted (by tvtool or by qpdf, which also rewrites the file) the stamps read right again in
// pdftotext; the items a stamp keeps come back from a saved file as they were stamped; stored
// items that are damaged are left out with their error while the other pages still refresh; and
// items given to the refresh replace the stored ones on the pages it covers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "annots/zpheaderfooter.h"
#include "annots/zpheaderfooter_stamp.h"
#include "content/zpcolour.h"
#include "document/dvkheaderitem.h"
#include "document/zpdoc.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpserialise.h"
#include "pdf_testutil.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "tool_testutil.h"

namespace {

// The page texts with every run of spaces and line breaks made one space.
std::vector<std::string> pageTexts(const std::string& file) {
  std::vector<std::string> pages = pdfPageTexts(file);
  for (std::string& page : pages) {
    std::string one;
    for (char c : page) {
      bool space = c == ' ' || c == '\n';
      if (space && (one.empty() || one.back() == ' ')) continue;
      one += space ? ' ' : c;
    }
    page = one;
  }
  return pages;
}

struct FieldUpdate : ::testing::Test {
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  std::vector<DVKHeaderItem> owned;
  void SetUp() override {
    for (const char* tool : {"gs", "pdftotext", "qpdf"})
      if (!have(tool)) GTEST_SKIP() << tool << " is needed";
    ASSERT_EQ(zpd.status, 0);
  }
  void TearDown() override {
    for (DVKHeaderItem& item : owned) zpHeaderFooterSettingsFree(&item);
  }
  DVKHeaderItem item(int position, const char* text) {
    DVKHeaderItem it{};
    it.position = static_cast<uint8_t>(position);
    it.text = utf8toistrAlloc(text);
    it.marginTop = it.marginLeft = it.marginBottom = it.marginRight = 30;
    it.fontSize = 10;
    it.lastPage = -1;
    it.startNumber = 1;
    owned.push_back(it);
    return it;
  }
  std::string pages(const std::string& name, int count) {
    const std::string path = dir.file(name);
    EXPECT_EQ(ghostscriptPdf(path, std::to_string(count) + " { showpage } repeat").status, 0);
    return path;
  }
  int save(ZPDoc* doc, const std::string& out) {
    int rc = zpSerialise(out.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0);
    EXPECT_EQ(rc, 0) << dvkErrorGetMessage();
    return rc;
  }
};

// The stream dictionary of the page's header form (its name is that of the page it was made for).
ZPDict* headerForm(ZPDoc* doc, int32_t index) {
  ZPPage* page = zpDocGetPage(doc, index);
  if (!page) return nullptr;
  ZPDict* resources = zpDictProbeDict(page->dict, "Resources");
  ZPDict* xobjects = resources ? zpDictProbeDict(resources, "XObject") : nullptr;
  ZPDict* found = nullptr;
  for (ZPDictEntry* e = xobjects ? zpDictFirstEntry(xobjects) : nullptr; e && !found; e = zpDictNextEntry(e)) {
    ZPObj* form = e->value.kind == ZPOBJ_REF ? zpDocGetObj(doc, e->value.payload.ref) : &e->value;
    ZPDict* dict = form && form->kind == ZPOBJ_STREAM ? zpStreamGetDict(form->payload.stream) : nullptr;
    if (dict && zpDictFind(dict, zpNameIntern("DravikHeader"))) found = dict;
  }
  zpPageRelease(page);
  return found;
}

ZPDict* storedItems(ZPDoc* doc, int32_t index) {
  ZPDict* form = headerForm(doc, index);
  return form ? zpDictProbeDict(form, ZP_HEADER_ITEMS_KEY) : nullptr;
}

}  // namespace

// tvtool stamps, another tool changes the pages, tvtool update-fields stamps them again; the
// stamp's file was saved by our saver (and in two cases rewritten by qpdf) before it is updated.
TEST_F(FieldUpdate, StampsReadRightAfterPagesAreDeletedMovedOrInserted) {
  const std::string in = pages("in.pdf", 3), blank = pages("blank.pdf", 1), stamped = dir.file("stamped.pdf");
  ToolRun stamp = tvtool("stamp " + q(in) + " " + q(stamped) + " --footer 'Page [PAGENUM] of [PAGECOUNT]' --bates B:4:7:");
  ASSERT_EQ(stamp.status, 0) << stamp.out;
  ASSERT_EQ(pageTexts(stamped), (std::vector<std::string>{"Page 1 of 3 B0007", "Page 2 of 3 B0008", "Page 3 of 3 B0009"}));
  struct Case {
    const char* what;
    std::string change;  // makes changed.pdf from stamped.pdf
    const char* range;
    std::vector<std::string> before, after;
  };
  const std::string changed = dir.file("changed.pdf");
  const std::vector<Case> cases = {
      {"page 2 deleted", q(taveloBinDir() + "/tvtool") + " delete " + q(stamped) + " " + q(changed) + " 2", "",
       {"Page 1 of 3 B0007", "Page 3 of 3 B0009"},
       {"Page 1 of 2 B0007", "Page 2 of 2 B0008"}},
      // The blank page has no stamp and gets none, but it counts.
      {"moved, with a page inserted", "qpdf --empty --pages " + q(stamped) + " 3,1 " + q(blank) + " " + q(stamped) + " 2 -- " + q(changed),
       "",
       {"Page 3 of 3 B0009", "Page 1 of 3 B0007", "", "Page 2 of 3 B0008"},
       {"Page 1 of 4 B0007", "Page 2 of 4 B0008", "", "Page 4 of 4 B0009"}},
      // The pages before the range keep their stale texts; the range is numbered as the whole.
      {"reversed, the last two refreshed", "qpdf --empty --pages " + q(stamped) + " 3-1 -- " + q(changed),
       " --first 2 --last 3",
       {"Page 3 of 3 B0009", "Page 2 of 3 B0008", "Page 1 of 3 B0007"},
       {"Page 3 of 3 B0009", "Page 2 of 3 B0008", "Page 3 of 3 B0009"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(run(c.change).status, 0) << c.change;
    EXPECT_EQ(pageTexts(changed), c.before);
    const std::string out = dir.file("updated.pdf");
    ToolRun update = tvtool("update-fields " + q(changed) + " " + q(out) + c.range);
    ASSERT_EQ(update.status, 0) << update.out;
    EXPECT_EQ(pageTexts(out), c.after);
    EXPECT_EQ(run("qpdf --check " + q(out) + " >/dev/null 2>&1").status, 0);
  }
}

// Every setting of two items, and the run's numbers, read back from a saved and reopened file.
TEST_F(FieldUpdate, StoredItemsComeBackFromASavedFileAsTheyWereStamped) {
  const std::string in = pages("in.pdf", 2), out = dir.file("out.pdf");
  DVKHeaderItem items[2] = {item(6, "Č [PAGENUM] [BATES] [DATE]"), item(3, "Right")};
  items[0].marginTop = 11;
  items[0].marginLeft = 12;
  items[0].marginBottom = 13.5f;
  items[0].marginRight = 14;
  snprintf(items[0].fontName, sizeof items[0].fontName, "%s", "Times Bold");
  items[0].fontSize = 9.5f;
  ZPColour fill{}, stroke{};
  fill.kind = ZP_CS_DEVICE_RGB;
  fill.count = 3;
  fill.components[0] = 1;
  fill.components[2] = 0.5f;
  stroke.kind = ZP_CS_DEVICE_CMYK;
  stroke.count = 4;
  stroke.components[3] = 1;
  items[0].fillColour = &fill;
  items[0].strokeColour = &stroke;
  items[0].pageSubset = 2;
  items[0].startNumber = 5;
  items[0].batesDigits = 6;
  items[0].batesNumber = 42;
  std::u16string prefix = u"ABC", suffix = u"-X", format = u"p. %d/%d";
  prefix.copy(items[0].batesPrefix, prefix.size());
  suffix.copy(items[0].batesSuffix, suffix.size());
  format.copy(items[0].pageNumberFormat, format.size());
  snprintf(items[0].dateFormat, sizeof items[0].dateFormat, "%s", "%Y-%m-%d");
  items[1].firstPage = 1;
  items[1].lastPage = 7;
  ZPDoc* doc = zpDocOpen(in.c_str());
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  ZPHeaderFooterRun run{2, 3, 0.5f, 0};
  ASSERT_EQ(zpHeaderFooterStampDoc(doc, items, 2, &run), 0) << dvkErrorGetMessage();
  ASSERT_EQ(save(doc, out), 0);
  zpDocClose(doc);

  doc = zpDocOpen(out.c_str());
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  ZPDict* stored = storedItems(doc, 0);
  ASSERT_NE(stored, nullptr) << "the odd page's form names its items";
  ZPObj value{};
  ZPHeaderFooterJob job{};
  ASSERT_EQ(zpHeaderFooterJobRead(doc, zpObjSetDict(stored, &value), &job), 0) << dvkErrorGetMessage();
  ASSERT_EQ(job.count, 2);
  EXPECT_EQ(job.skipped, 0);
  EXPECT_EQ(job.firstBates, 42) << "the number of the first stamped page";
  EXPECT_EQ(job.documentNumber, 2);
  EXPECT_EQ(job.documentCount, 3);
  EXPECT_FLOAT_EQ(job.opacity, 0.5f);
  const DVKHeaderItem& a = job.items[0];
  EXPECT_EQ(std::u16string(a.text), u"Č [PAGENUM] [BATES] [DATE]");
  EXPECT_EQ(a.position, 6);
  EXPECT_EQ((std::vector<float>{a.marginTop, a.marginLeft, a.marginBottom, a.marginRight}),
            (std::vector<float>{11, 12, 13.5f, 14}));
  EXPECT_STREQ(a.fontName, "Times Bold");
  EXPECT_FLOAT_EQ(a.fontSize, 9.5f);
  ASSERT_NE(a.fillColour, nullptr);
  EXPECT_EQ(a.fillColour->kind, ZP_CS_DEVICE_RGB);
  EXPECT_EQ((std::vector<float>(a.fillColour->components, a.fillColour->components + 3)),
            (std::vector<float>{1, 0, 0.5f}));
  ASSERT_NE(a.strokeColour, nullptr);
  EXPECT_EQ(a.strokeColour->kind, ZP_CS_DEVICE_CMYK);
  EXPECT_FLOAT_EQ(a.strokeColour->components[3], 1);
  EXPECT_EQ(a.pageSubset, 2);
  EXPECT_EQ(a.startNumber, 5);
  EXPECT_EQ(a.batesDigits, 6);
  EXPECT_EQ(std::u16string(a.batesPrefix), u"ABC");
  EXPECT_EQ(std::u16string(a.batesSuffix), u"-X");
  EXPECT_EQ(std::u16string(a.pageNumberFormat), u"p. %d/%d");
  EXPECT_STREQ(a.dateFormat, "%Y-%m-%d");
  const DVKHeaderItem& b = job.items[1];
  EXPECT_EQ(std::u16string(b.text), u"Right");
  EXPECT_EQ(b.fillColour, nullptr);
  EXPECT_EQ(b.strokeColour, nullptr);
  EXPECT_EQ(b.firstPage, 1);
  EXPECT_EQ(b.lastPage, 7);
  zpHeaderFooterJobFree(&job);
  EXPECT_EQ(storedItems(doc, 1), nullptr) << "the even page was not stamped";
  zpDocClose(doc);
}

// Page 1 is one stamping, pages 2 and 3 another whose stored items are damaged in each way below;
// a damaged stamping's pages keep their stamp, the others are still refreshed.
TEST_F(FieldUpdate, DamagedStoredItemsAreLeftOutWhileTheOtherPagesRefresh) {
  const std::string in = pages("in.pdf", 3);
  struct Case {
    const char* what;
    std::function<void(ZPDoc*, ZPDict* form, ZPDict* stored)> damage;
    int rc;
    ZPFieldUpdateReport report;
    std::vector<std::string> texts;  // after page 2 is moved to the front and the refresh
  };
  auto arrayOf = [](ZPDoc* doc, int n, const std::function<void(ZPDict*, int)>& fill) {
    ZPArray* array = zpArrayCreate(doc, 0);
    ZPObj v{};
    for (int i = 0; i < n; i++) {
      ZPDict* d = zpDictCreate(doc);
      fill(d, i);
      zpArrayAppend(array, zpObjSetDict(d, &v));
    }
    return array;
  };
  const std::vector<Case> cases = {
      {"nothing damaged", [](ZPDoc*, ZPDict*, ZPDict*) {}, 0, {3, 0, 0}, {"B 1/3", "A 2/3", "B 3/3"}},
      {"Items is no array", [](ZPDoc*, ZPDict*, ZPDict* s) { zpDictPutInt(s, "Items", 5); },
       DVK_ERR_INVALID_DATA, {1, 0, 2}, {"B 2/3", "A 2/3", "B 3/3"}},
      {"no item has a text",
       [&](ZPDoc* doc, ZPDict*, ZPDict* s) {
         zpDictPutArray(s, "Items", arrayOf(doc, 2, [](ZPDict* d, int i) {
                          if (i) zpDictPutInt(d, "Text", 7);
                        }));
       },
       DVK_ERR_INVALID_DATA, {1, 0, 2}, {"B 2/3", "A 2/3", "B 3/3"}},
      {"the key names no object",
       [](ZPDoc*, ZPDict* form, ZPDict*) { zpDictPutRef(form, ZP_HEADER_ITEMS_KEY, zpRefPack(400000, 0)); },
       DVK_ERR_INVALID_DATA, {2, 0, 1}, {"B 2/3", "A 2/3", "B 3/3"}},
      // Stamped by an earlier version: nothing to refresh it from, and nothing wrong.
      {"the key is gone", [](ZPDoc*, ZPDict* form, ZPDict*) { zpDictRemove(form, zpNameIntern(ZP_HEADER_ITEMS_KEY)); },
       0, {2, 1, 0}, {"B 2/3", "A 2/3", "B 3/3"}},
      // Past the most items: the first ones are read, the error says so. (The others are spaces at
      // the top, which pdftotext reads as nothing.)
      {"too many items",
       [&](ZPDoc* doc, ZPDict*, ZPDict* s) {
         zpDictPutArray(s, "Items", arrayOf(doc, ZP_HEADER_MAX_ITEMS + 6, [](ZPDict* d, int i) {
                          zpDictSetString(d, "Text", i ? " " : "C-[PAGENUM]");
                          zpDictPutInt(d, "Position", i ? 2 : 7);
                        }));
       },
       DVK_ERR_INVALID_DATA, {3, 0, 0}, {"C-1", "A 2/3", "C-3"}},
      // Numbers past their ranges are brought into them: the page is still stamped and readable.
      {"numbers out of range",
       [&](ZPDoc* doc, ZPDict*, ZPDict* s) {
         zpDictPutArray(s, "Items", arrayOf(doc, 1, [doc](ZPDict* d, int) {
                          zpDictSetString(d, "Text", "D[PAGENUM]");
                          zpDictPutInt64(d, "Position", int64_t(1) << 40);
                          zpDictPutReal(d, "Size", -5);
                          zpDictPutInt64(d, "Start", int64_t(1) << 40);
                          zpDictPutInt(d, "BatesDigits", 100000);
                          ZPArray* margins = zpArrayCreate(doc, 0);
                          ZPObj v{};
                          zpArrayAppend(margins, zpObjSetName("x", &v));
                          zpArrayAppend(margins, zpObjSetReal(20, &v));
                          zpArrayAppend(margins, zpObjSetReal(1e6f, &v));
                          zpDictPutArray(d, "Margins", margins);
                          ZPArray* fill = zpArrayCreate(doc, 0);
                          zpArrayAppend(fill, zpObjSetReal(2, &v));
                          zpArrayAppend(fill, zpObjSetReal(5, &v));
                          zpDictPutArray(d, "Fill", fill);
                        }));
         zpDictPutReal(s, "Opacity", -1);
       },
       0, {3, 0, 0}, {"D1000000000", "A 2/3", "D1000000002"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZPDoc* doc = zpDocOpen(in.c_str());
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
    DVKHeaderItem a = item(7, "A [PAGENUM]/[PAGECOUNT]"), b = item(7, "B [PAGENUM]/[PAGECOUNT]");
    a.lastPage = 0;
    b.firstPage = 1;
    ASSERT_EQ(zpHeaderFooterStampDoc(doc, &a, 1, nullptr), 0) << dvkErrorGetMessage();
    ASSERT_EQ(zpHeaderFooterStampDoc(doc, &b, 1, nullptr), 0) << dvkErrorGetMessage();
    const std::string stamped = dir.file("stamped.pdf"), moved = dir.file("moved.pdf");
    ASSERT_EQ(save(doc, stamped), 0);
    zpDocClose(doc);
    // Page 1 (the first stamping) goes between the other two; the damage is done to the page now
    // first, in the document read back.
    ASSERT_EQ(run("qpdf --empty --pages " + q(stamped) + " 2,1,3 -- " + q(moved)).status, 0);
    doc = zpDocOpen(moved.c_str());
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
    c.damage(doc, headerForm(doc, 0), storedItems(doc, 0));
    dvkErrorClear();
    ZPFieldUpdateReport report{};
    EXPECT_EQ(zpHeaderFooterUpdateDoc(doc, nullptr, 0, nullptr, nullptr, 0, -1, &report), c.rc)
        << dvkErrorGetMessage();
    if (c.rc) {
      EXPECT_EQ(dvkErrorGetCode(), c.rc) << "the error is recorded";
    }
    EXPECT_EQ(report.refreshed, c.report.refreshed);
    EXPECT_EQ(report.unkept, c.report.unkept);
    EXPECT_EQ(report.damaged, c.report.damaged);
    const std::string out = dir.file("out.pdf");
    ASSERT_EQ(save(doc, out), 0);
    zpDocClose(doc);
    EXPECT_EQ(pageTexts(out), c.texts);
    EXPECT_EQ(run("qpdf --check " + q(out) + " >/dev/null 2>&1").status, 0);
  }
}

// Items given to the refresh replace the stored ones on the stamped pages of its range and are
// stored in their place, numbered from their own Bates number; the callback hears of each page and
// can stop the refresh.
TEST_F(FieldUpdate, GivenItemsReplaceTheStoredOnesOnTheRangeAndAreKept) {
  const std::string in = pages("in.pdf", 4);
  ZPDoc* doc = zpDocOpen(in.c_str());
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  DVKHeaderItem old = item(7, "Old [PAGENUM]");
  old.pageSubset = 2;  // pages 1 and 3
  ASSERT_EQ(zpHeaderFooterStampDoc(doc, &old, 1, nullptr), 0) << dvkErrorGetMessage();
  DVKHeaderItem given = item(7, "New [PAGENUM] N[BATES]");
  given.batesNumber = 100;
  std::vector<int32_t> heard;
  auto listen = [](void* user, int32_t page) {
    static_cast<std::vector<int32_t>*>(user)->push_back(page);
    return 0;
  };
  ZPFieldUpdateReport report{};
  ASSERT_EQ(zpHeaderFooterUpdateDoc(doc, &given, 1, listen, &heard, 1, 3, &report), 0) << dvkErrorGetMessage();
  EXPECT_EQ(heard, (std::vector<int32_t>{2}));
  EXPECT_EQ(report.refreshed, 1);
  EXPECT_EQ(given.batesNumber, 101) << "the given items go on from the last page numbered";
  const std::string out = dir.file("out.pdf");
  ASSERT_EQ(save(doc, out), 0);
  EXPECT_EQ(pageTexts(out), (std::vector<std::string>{"Old 1", "", "New 3 N100", ""}));
  // A later refresh without items keeps each page's own items.
  heard.clear();
  auto stop = [](void* user, int32_t page) {
    static_cast<std::vector<int32_t>*>(user)->push_back(page);
    return int(DVK_ERR_CANCEL);
  };
  EXPECT_EQ(zpHeaderFooterUpdateDoc(doc, nullptr, 0, stop, &heard, 0, -1, &report), DVK_ERR_CANCEL);
  EXPECT_EQ(heard, (std::vector<int32_t>{0})) << "the callback's code ends the refresh";
  ASSERT_EQ(zpHeaderFooterUpdateDoc(doc, nullptr, 0, nullptr, nullptr, 0, -1, &report), 0) << dvkErrorGetMessage();
  EXPECT_EQ(report.refreshed, 2);
  ASSERT_EQ(save(doc, out), 0);
  EXPECT_EQ(pageTexts(out), (std::vector<std::string>{"Old 1", "", "New 3 N100", ""}));
  zpDocClose(doc);
}
