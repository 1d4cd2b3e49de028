// The editor's annotation items: read from a document's Link annotations (box kinds and page counts
// from their actions), made and changed by kind and range text, kept in lists that stop freeing at
// a separator, and written back as Link annotations that qpdf reads with the right action.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "analysis/dvkdocpages.h"
#include "analysis/dvkpage.h"
#include "analysis/runway.h"
#include "annots/dvkannot.h"
#include "annots/dvkpagetarget.h"
#include "annots/zpannot.h"
#include "annots/zphypersrc.h"
#include "document/dvkdoc.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "pdf/zpserialise.h"
#include "pdf_bytes_testutil.h"
#include "pdf_testutil.h"
#include "runtime/dvkprogress.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

// Ten pages; page index 4 holds a table box over 3 pages, an image box to the end of the document,
// a link by Dest alone, a GoToR link, and what is no item (a Named action, a note, a missing object).
std::string tenPagesPdf() {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>"};
  std::string kids;
  for (int i = 0; i < 10; i++) kids += std::to_string(3 + i) + " 0 R ";
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count 10 /MediaBox [0 0 600 800] >>");
  for (int i = 0; i < 10; i++)
    objects.push_back(i == 4 ? "<< /Type /Page /Parent 2 0 R /Annots [13 0 R 14 0 R 15 0 R 16 0 R 17 0 R 99 0 R 18 0 R] >>"
                             : "<< /Type /Page /Parent 2 0 R >>");
  objects.push_back("<< /Type /Annot /Subtype /Link /Rect [10 100 110 20] /IID (tbl) "
                    "/A << /S /Dravik#20Table#20Box /End 3 /Flags 1 >> >>");
  objects.push_back("<< /Type /Annot /Subtype /Link /Rect [0 0 50 50] /A << /S /Dravik#20Image#20Box /End 2147483647 >> >>");
  objects.push_back("<< /Type /Annot /Subtype /Link /Rect [0 0 5 5] /Dest [3 0 R /Fit] >>");
  objects.push_back("<< /Type /Annot /Subtype /Link /Rect [0 0 5 5] /A << /S /Named /N /NextPage >> >>");
  objects.push_back("<< /Type /Annot /Subtype /Text /Rect [0 0 5 5] /Contents (note) >>");
  objects.push_back("<< /Type /Annot /Subtype /Link /Rect [0 0 5 5] /A << /S /GoToR /F (other.pdf) /D [0 /Fit] >> >>");
  return makePdf(objects);
}

struct Messages {
  std::vector<std::string> texts;
  static void note(void* user, int, const char* text) { static_cast<Messages*>(user)->texts.push_back(text); }
};

class AnnotItems : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  Runway* runway = nullptr;
  DVKDoc* doc = nullptr;
  DVKProgress* progress = nullptr;
  Messages messages;

  void SetUp() override {
    ASSERT_EQ(zpd.status, 0);
    runway = runwayCreate(nullptr);
    ASSERT_NE(runway, nullptr);
    progress = dvkProgressCreate(100);
    dvkProgressSetCallbacks(progress, Messages::note, nullptr, nullptr, nullptr, &messages);
    runwaySetProgress(runway, progress);
  }
  void open() {
    const std::string path = dir.file("in.pdf");
    writeFile(path, tenPagesPdf());
    doc = dvkDocOpen(runway, path.c_str(), 0);
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  }
  void TearDown() override {
    dvkDocFree(doc);
    runwaySetProgress(runway, nullptr);
    runwayFree(runway);
    dvkProgressFree(progress);
  }
  // The first item of the document whose kind (for a link: action) is text.
  DVKAnnot* find(const char* text) {
    for (DVKAnnot* item = doc->itemList; item; item = dvkAnnotGetNext(item)) {
      const char* action = dvkAnnotGetActionName(item);
      if (!strcmp(action ? action : dvkAnnotGetKind(item), text)) return item;
    }
    return nullptr;
  }
};

TEST_F(AnnotItems, ReadingTakesKindRangeBoxAndLabelFromEachLinkOrBox) {
  open();
  std::vector<std::string> order;
  for (DVKAnnot* item = doc->itemList; item; item = dvkAnnotGetNext(item)) {
    const char* action = dvkAnnotGetActionName(item);
    order.push_back(action ? action : dvkAnnotGetKind(item));
  }
  // The last annotation first; the Named link, the note and the missing object are no items.
  EXPECT_EQ(order, (std::vector<std::string>{"GoToR", "GoTo", DVK_ANNOT_KIND_IMAGE_BOX, DVK_ANNOT_KIND_TABLE_BOX}));

  DVKAnnot* table = find(DVK_ANNOT_KIND_TABLE_BOX);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->pages.count, 1);
  EXPECT_EQ(table->pages.parts[0][0], 4);
  EXPECT_EQ(table->pages.parts[0][1], 6);
  EXPECT_EQ(table->pageNum, 4);
  EXPECT_STREQ(table->label, "tbl");
  EXPECT_EQ(table->rect.top, 100);  // the file's rectangle has its top below its bottom
  EXPECT_EQ(table->rect.bottom, 20);
  int32_t flags = -1;
  dvkAnnotGetInfo(table, nullptr, nullptr, nullptr, &flags);
  EXPECT_EQ(flags, 1);
  DVKAnnot* image = find(DVK_ANNOT_KIND_IMAGE_BOX);
  EXPECT_EQ(image->pages.parts[0][0], 4);
  EXPECT_EQ(image->pages.parts[0][1], 9);  // End 2147483647: to the last page
  DVKAnnot* dest = find("GoTo");
  EXPECT_STREQ(dvkAnnotGetKind(dest), DVK_ANNOT_KIND_LINK);  // a Dest without an action
  EXPECT_EQ(dvkAnnotGetBoxKind(dest), nullptr);
  EXPECT_EQ(dvkAnnotGetActionName(table), nullptr);

  // Link or box: not GoToR.
  EXPECT_TRUE(dvkAnnotIsLinkOrBoxItem(dest));
  EXPECT_TRUE(dvkAnnotIsLinkOrBoxItem(table));
  EXPECT_FALSE(dvkAnnotIsLinkOrBoxItem(find("GoToR")));
  EXPECT_FALSE(dvkAnnotIsLinkOrBoxItem(nullptr));

  // One message for each page read.
  std::vector<std::string> reading;
  for (const std::string& m : messages.texts)
    if (m.rfind("Reading page", 0) == 0) reading.push_back(m);
  ASSERT_EQ(reading.size(), 10u);
  EXPECT_EQ(reading.front(), "Reading page 1 / 10...");
  EXPECT_EQ(reading.back(), "Reading page 10 / 10...");
}

TEST_F(AnnotItems, MadeAndChangedByKindTextAndRangeText) {
  const ZPRect box{400, 100, 300, 200};
  DVKAnnot* link = dvkAnnotCreate("GoTo", "2", &box);
  ASSERT_NE(link, nullptr);
  EXPECT_STREQ(dvkAnnotGetKind(link), DVK_ANNOT_KIND_LINK);
  EXPECT_STREQ(dvkAnnotGetActionName(link), "GoTo");
  EXPECT_EQ(link->pages.parts[0][0], 1);
  EXPECT_EQ(link->annot, nullptr);

  // A new box keeps the range, a new range the box; the kind stays either way.
  const ZPRect moved{500, 10, 450, 60};
  ASSERT_EQ(dvkAnnotAlter(link, nullptr, &moved), 0);
  EXPECT_EQ(link->rect.left, 10);
  EXPECT_EQ(link->pages.parts[0][0], 1);
  ASSERT_EQ(dvkAnnotAlter(link, "3-4", nullptr), 0);
  EXPECT_EQ(link->pages.parts[0][0], 2);
  EXPECT_EQ(link->pages.parts[0][1], 3);
  EXPECT_EQ(link->rect.left, 10);
  EXPECT_STREQ(dvkAnnotGetActionName(link), "GoTo");
  EXPECT_EQ(dvkAnnotAlter(link, "x", nullptr), DVK_ERR_SYNTAX);
  EXPECT_EQ(link->pages.parts[0][0], 2);

  dvkAnnotSetLabel(link, std::string(150, 'x').c_str());
  EXPECT_EQ(std::string(link->label), std::string(99, 'x'));
  dvkAnnotListFree(link);

  dvkErrorClear();
  EXPECT_EQ(dvkAnnotCreate("Ellipse", "1", &box), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_UNEXPECTED_FORMAT);
  EXPECT_NE(std::string(dvkErrorGetMessage()).find("Unknown annotation type 'Ellipse'"), std::string::npos)
      << dvkErrorGetMessage();
  EXPECT_EQ(dvkAnnotCreate(DVK_ANNOT_KIND_CROP_BOX, "one", &box), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_SYNTAX);
  EXPECT_EQ(dvkAnnotAlter(nullptr, "1", &box), DVK_ERR_DOES_NOT_EXIST);
  EXPECT_NE(std::string(dvkErrorGetMessage()).find("not a valid annot fit for alteration."), std::string::npos);

  for (const char* kind : {"Dravik Zone Box", "Dravik Order Box", "Snapshot", "Launch", "GoToR"})
    EXPECT_TRUE(dvkAnnotKindIsValid(kind)) << kind;
  for (const char* kind : {"Link", "Ellipse", "dravik image box", ""}) EXPECT_FALSE(dvkAnnotKindIsValid(kind)) << kind;
  EXPECT_FALSE(dvkAnnotKindIsValid(nullptr));
}

TEST_F(AnnotItems, FreeingAListStopsAtItsSeparatorAndLeavesTheOwnersList) {
  const ZPRect box{10, 0, 0, 10};
  DVKAnnot* crop = dvkAnnotNew(DVK_ANNOT_KIND_CROP_BOX, &box, 0, 0);
  DVKAnnot* a = dvkAnnotNew(DVK_ANNOT_KIND_IMAGE_BOX, &box, 1, 1);
  DVKAnnot* b = dvkAnnotNew(DVK_ANNOT_KIND_TABLE_BOX, &box, 1, 1);
  DVKAnnot* list = dvkAnnotJoinLists(dvkAnnotListPrepend(b, a), crop);
  ASSERT_EQ(list, a);
  ASSERT_NE(b->next, nullptr);
  EXPECT_EQ(b->next->kind, nullptr);  // the separator
  EXPECT_EQ(dvkAnnotGetNext(b), crop);
  EXPECT_EQ(dvkAnnotListFind(list, DVK_ANNOT_KIND_CROP_BOX, 0, 5, nullptr, nullptr), crop);
  EXPECT_EQ(dvkAnnotListFind(list, DVK_ANNOT_KIND_CROP_BOX, 1, 5, nullptr, nullptr), nullptr);
  dvkAnnotListFree(list);
  // The crop box is its owner's still: intact, and freed by it.
  EXPECT_STREQ(dvkAnnotGetKind(crop), DVK_ANNOT_KIND_CROP_BOX);
  EXPECT_EQ(crop->next, nullptr);
  // Joined to nothing, the separator is the head.
  DVKAnnot* alone = dvkAnnotJoinLists(nullptr, crop);
  ASSERT_NE(alone, crop);
  EXPECT_EQ(alone->next, crop);
  dvkAnnotListFree(alone);
  EXPECT_EQ(dvkAnnotFreeHead(crop), nullptr);
}

TEST_F(AnnotItems, TheRunsCropBoxesAreFoundBehindTheSeparatorAndNotAddedAgain) {
  const ZPRect box{10, 0, 0, 10};
  int marker = 0;
  DVKAnnot* crop = dvkAnnotNew(DVK_ANNOT_KIND_CROP_BOX, &box, 0, 0);
  crop->annot = reinterpret_cast<ZPDict*>(&marker);  // compared, never read
  runwaySetCropBoxes(runway, crop);
  open();
  EXPECT_EQ(dvkDocFindAnnotItem(doc, crop->annot), crop);
  dvkDocAddAnnotItem(doc, crop);
  EXPECT_NE(doc->itemList, crop);
  crop->annot = nullptr;
}

// Every kind written on its page (Link items by their target, boxes on their range's first page)
// and read by qpdf.
TEST_F(AnnotItems, WrittenItemsCarryTheirActionsIntoTheFile) {
  if (!have("qpdf") || !have("python3")) GTEST_SKIP() << "qpdf or python3 not available";
  open();
  const ZPRect box{700, 50, 650, 250};
  DVKAnnot* xyz = dvkAnnotCreate("GoTo", "2", &box);
  const ZPPoint at{50, 700};
  dvkAnnotSetTargetXYZ(1, 5, xyz, &at, 2, 2);
  DVKAnnot* fitr = dvkAnnotCreate("GoTo", "3", &box);
  const ZPRect view{600, 20, 400, 300};
  dvkAnnotSetTargetRect(fitr, 2, 0, &view);
  // On the page it leads to: written to the first page of its range instead.
  DVKAnnot* fit = dvkAnnotCreate("GoTo", "1", &box);
  dvkAnnotSetTarget(fit, 2, 2, 1);
  DVKAnnot* uri = dvkAnnotCreate("URI", "4", &box);
  strcpy(uri->target, "example.org");
  dvkAnnotSetPageNum(uri, 3);
  DVKAnnot* launch = dvkAnnotCreate("Launch", "5", &box);
  strcpy(launch->target, "run.sh");
  dvkAnnotSetPageNum(launch, 4);
  DVKAnnot* image = dvkAnnotCreate(DVK_ANNOT_KIND_IMAGE_BOX, "3-5", &box);
  dvkAnnotSetLabel(image, "pic");
  for (DVKAnnot* item : {xyz, fitr, fit, uri, launch, image}) {
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(dvkAnnotWriteToPage(doc, item), 0) << dvkErrorGetMessage();
    EXPECT_EQ(dvkDocFindAnnotItem(doc, item->annot), item);  // the document's now
  }
  EXPECT_EQ(fit->pageNum, 0);
  EXPECT_EQ(image->pageNum, 2);
  // The links' sources are there at once.
  ASSERT_NE(doc->hyperSrc[1], nullptr);
  EXPECT_EQ(doc->hyperSrc[1]->annot, xyz->annot);
  ASSERT_NE(doc->hyperSrc[1]->target, nullptr);
  EXPECT_EQ(doc->hyperSrc[1]->target->fit, 2);
  EXPECT_EQ(doc->hyperSrc[1]->targetPage, 5);
  ASSERT_NE(doc->hyperSrc[3], nullptr);
  EXPECT_STREQ(doc->hyperSrc[3]->text, "http://example.org");

  // Moved and written again, a link keeps one annotation and one source.
  uri->rect.left = 60;
  ASSERT_EQ(dvkAnnotWriteToPage(doc, uri), 0);
  ASSERT_NE(doc->hyperSrc[3], nullptr);
  EXPECT_EQ(doc->hyperSrc[3]->rect.left, 60);
  EXPECT_EQ(doc->hyperSrc[3]->next, nullptr);

  const std::string out = dir.file("out.pdf");
  ASSERT_EQ(zpSerialise(out.c_str(), doc->doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  const std::string facts = pythonOnQpdfJson(dir, "links", testFile("annots/qpdf_link_actions.py"), out);
  for (const char* line : {"page 1: S=GoTo D=page3 /Fit Flags=0\n", "page 2: S=GoTo D=page6 /XYZ 50 700 2 Flags=0\n",
                           "page 3: S=GoTo D=page1 /FitR 20 400 300 600 Flags=0\n",
                           "page 3: S=Dravik Image Box End=3 Flags=0 IID=pic\n",
                           "page 4: S=URI URI=http://example.org Flags=0\n", "page 5: S=Launch F=run.sh Flags=0\n"})
    EXPECT_NE(facts.find(line), std::string::npos) << line << "in\n" << facts;
}

// A write that fails leaves the item as it was: no annotation of its own that no page holds, and
// not in the document's list. An item removed from the document takes its link's source along.
TEST_F(AnnotItems, AFailedWriteLeavesNoHalfWrittenItemAndARemovedLinkLeavesNoSource) {
  open();
  const ZPRect box{700, 50, 650, 250};
  DVKAnnot* far = dvkAnnotCreate("GoTo", "1", &box);
  ASSERT_NE(far, nullptr);
  dvkAnnotSetTarget(far, 0, 50, 1);  // to a page past the end
  EXPECT_EQ(dvkAnnotWriteToPage(doc, far), DVK_ERR_OUT_OF_RANGE);
  EXPECT_EQ(far->annot, nullptr);
  for (DVKAnnot* item = doc->itemList; item; item = item->next) EXPECT_NE(item, far);
  ZPPage* page = zpDocGetPage(doc->doc, 0);
  EXPECT_EQ(zpPageGetAnnotCount(page), 0);
  zpPageRelease(page);
  dvkErrorClear();
  dvkAnnotFreeHead(far);

  dvkDocAddHyperLinks(doc);
  DVKAnnot* dest = find("GoTo");
  ASSERT_NE(dest, nullptr);
  ZPDict* annot = dest->annot;
  auto sourceOf = [&](ZPDict* a) {
    for (HyperSrc* s = doc->hyperSrc[4]; s; s = s->next)
      if (s->annot == a) return s;
    return static_cast<HyperSrc*>(nullptr);
  };
  ASSERT_NE(sourceOf(annot), nullptr);
  dvkDocRemoveAnnotItem(doc, dest);
  EXPECT_EQ(find("GoTo"), nullptr);
  EXPECT_EQ(sourceOf(annot), nullptr);
  EXPECT_NE(doc->hyperSrc[4], nullptr);  // the GoToR link's stays
}

// The analysis finds an item's link source by its box, and the kind of its target's fit.
TEST_F(AnnotItems, AnItemFindsItsLinkSourceOnTheAnalysisPage) {
  open();
  dvkDocAddHyperLinks(doc);
  DVKPage* page = dvkDocGetPage(doc, 4);
  ASSERT_NE(page, nullptr) << dvkErrorGetMessage();
  DVKAnnot* dest = find("GoTo");
  HyperSrc* src = dvkPageFindLinkSource(page, dest);
  ASSERT_NE(src, nullptr);
  EXPECT_EQ(src->annot, dest->annot);
  EXPECT_EQ(dvkPageGetLinkTargetKind(page, dest), 1);  // Fit
  EXPECT_EQ(dvkPageGetLinkTargetKind(page, find(DVK_ANNOT_KIND_TABLE_BOX)), 0);
  EXPECT_EQ(dvkPageFindLinkSource(page, nullptr), nullptr);
  const ZPRect elsewhere{790, 500, 700, 590};
  EXPECT_EQ(findPageTarget(page, &elsewhere), nullptr);
  dvkPageFree(page);
}

}  // namespace
