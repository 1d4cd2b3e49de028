// The editor items that the link dialog makes and replaces: a box written to its page as a Link
// whose action names the box, items put into and taken out of a document's list, and the hyperlink
// sources of a removed item dropped with it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "annots/dvkannot.h"
#include "annots/zpannot.h"
#include "annots/zpfannot_edit.h"
#include "pdf_bytes_testutil.h"
#include "pdf_testutil.h"
#include "testutil.h"
#include "document/dvkdoc.h"
#include "analysis/dvkdocpages.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "analysis/runway.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "tool_testutil.h"

namespace {

class DvkAnnotItems : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  ScopedEnv data{"XDG_DATA_HOME", dir.file("data").c_str()};
  Runway* runway = nullptr;
  DVKDoc* doc = nullptr;

  void SetUp() override {
    ASSERT_EQ(zpd.status, 0);
    runway = runwayCreate(nullptr);
    ASSERT_NE(runway, nullptr);
    // Two pages, the first with two links.
    const std::string path = dir.file("in.pdf");
    writeFile(path, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Annots [5 0 R 6 0 R] >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] >>",
                             "<< /Type /Annot /Subtype /Link /Rect [10 10 100 50] /Dest [4 0 R /Fit] >>",
                             "<< /Type /Annot /Subtype /Link /Rect [200 200 300 250] /A << /S /URI /URI (http://a.b) >> >>"}));
    doc = dvkDocOpen(runway, path.c_str(), 0);
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  }
  void TearDown() override {
    dvkDocFree(doc);
    runwayFree(runway);
  }
  int32_t annotCount(int32_t index) {
    ZPPage* page = zpDocGetPage(doc->doc, index);
    const int32_t n = zpPageGetAnnotCount(page);
    zpPageRelease(page);
    return n;
  }
};

TEST_F(DvkAnnotItems, ABoxIsWrittenAsALinkThatNamesItsKindAndReadsBackAsThatBox) {
  ZPRect box{400, 100, 300, 200};
  DVKAnnot* item = dvkAnnotCreate(DVK_ANNOT_KIND_TABLE_BOX, 1, 1, &box);
  ASSERT_NE(item, nullptr);
  item->pages.parts[0][1] = 0;  // pages 2 back to 1, as a reversed part: written on page 1
  ASSERT_EQ(dvkAnnotWriteToPage(doc->doc, item), 0) << dvkErrorGetMessage();
  EXPECT_EQ(annotCount(0), 3);
  EXPECT_STREQ(zpNameGetStr(zpAnnotGetActionType(item->annot)), "Dravik Table Box");
  EXPECT_EQ(zpObjGetInt(zpDictProbe(item->action, "End")), 2);
  ASSERT_EQ(dvkAnnotSetLabel(item, std::string(150, 'x').c_str()), 0);
  char* label = zpAnnotGetIID(item->annot);
  EXPECT_EQ(std::string(label), std::string(99, 'x'));
  free(label);
  // As the document's reading sees it: a Link whose action is the box.
  DVKAnnot* reread = dvkAnnotCreate(DVK_ANNOT_KIND_LINK, 0, 0, &box);
  reread->annot = item->annot;
  EXPECT_STREQ(dvkAnnotGetBoxKind(reread), DVK_ANNOT_KIND_TABLE_BOX);
  EXPECT_EQ(dvkAnnotGetActionName(reread), nullptr);
  EXPECT_STREQ(dvkAnnotGetActionName(doc->itemList), "GoTo");  // a Dest without an action
  EXPECT_EQ(dvkAnnotGetBoxKind(doc->itemList), nullptr);
  dvkAnnotListFree(reread);
  dvkAnnotListFree(item);

  // What cannot be written: a link item (its action belongs to the caller) and a page past the end.
  DVKAnnot* link = dvkAnnotCreate(DVK_ANNOT_KIND_LINK, 0, 0, &box);
  EXPECT_EQ(dvkAnnotWriteToPage(doc->doc, link), DVK_ERR_UNEXPECTED_FORMAT);
  dvkAnnotListFree(link);
  DVKAnnot* far = dvkAnnotCreate(DVK_ANNOT_KIND_CROP_BOX, 2, 2, &box);
  EXPECT_EQ(dvkAnnotWriteToPage(doc->doc, far), DVK_ERR_OUT_OF_RANGE);
  dvkAnnotListFree(far);
  EXPECT_EQ(annotCount(0), 3);
  EXPECT_EQ(annotCount(1), 0);
}

TEST_F(DvkAnnotItems, ARemovedItemLeavesTheListAndTheHyperlinkSources) {
  dvkDocAddHyperLinks(doc);
  ASSERT_NE(doc->hyperSrc[0], nullptr);
  ASSERT_NE(doc->hyperSrc[0]->next, nullptr);
  ZPRect box{400, 100, 300, 200};
  DVKAnnot* added = dvkAnnotCreate(DVK_ANNOT_KIND_IMAGE_BOX, 0, 0, &box);
  dvkDocAddAnnotItem(doc, added);
  dvkDocAddAnnotItem(doc, added);  // once only
  ASSERT_EQ(doc->itemList, added);
  EXPECT_NE(added->next, added);
  dvkDocRemoveAnnotItem(doc, added);

  // The URI link goes: its source goes with it, the other link's stays.
  DVKAnnot* uri = doc->itemList->next;
  ASSERT_STREQ(dvkAnnotGetActionName(uri), "URI");
  dvkDocRemoveAnnotItem(doc, uri);
  std::vector<std::string> kinds;
  for (DVKAnnot* item = doc->itemList; item; item = item->next) kinds.push_back(dvkAnnotGetActionName(item));
  EXPECT_EQ(kinds, std::vector<std::string>{"GoTo"});
  ASSERT_NE(doc->hyperSrc[0], nullptr);
  EXPECT_EQ(doc->hyperSrc[0]->item, doc->itemList);
  EXPECT_EQ(doc->hyperSrc[0]->next, nullptr);
}

}  // namespace
