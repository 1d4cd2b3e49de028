// The application's annotation services over the document of the active page view: its editor
// items (a link item deleted takes its annotation off the page; an item of no annotation is only
// unlinked), a new comment registered on the current page, and comments and widgets taken off it.
#include <gtest/gtest.h>

#include <string>

#include "annots/dvkannot.h"
#include "annots/zpacroform.h"
#include "annots/zpannot.h"
#include "annots/zpfannot.h"
#include "document/dvkdoc.h"
#include "document/zppage.h"
#include "gui/gui_testutil.h"
#include "gui/shell/appannotitems.h"
#include "gui/view/activedoc.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "pdf_bytes_testutil.h"
#include "tool_testutil.h"

namespace {

constexpr const char* kInner = "TAVELO_ANNOTITEMS_WINDOW_TEST";

// One page: a link, a square comment and a text field's widget.
std::string itemsFile() {
  return makePdf({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [6 0 R] >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Annots [4 0 R 5 0 R 6 0 R] >>",
      "<< /Type /Annot /Subtype /Link /Rect [10 10 60 30] /A << /S /URI /URI (http://a.example.org) >> >>",
      "<< /Type /Annot /Subtype /Square /Rect [100 100 200 200] /C [1 0 0] >>",
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /Rect [100 300 300 320] /P 3 0 R >>",
  });
}

class AnnotItemsWindow : public doctest::WorldTest<doctest::WindowWorld> {
 protected:
  void SetUp() override { MakeWorld(kInner, wxSize(900, 700)); }
};

int32_t annotCount(ZPDoc* pdf) {
  ZPPage* page = zpDocGetPage(pdf, 0);
  const int32_t n = zpPageGetAnnotCount(page);
  zpPageRelease(page);
  return n;
}

TEST_F(AnnotItemsWindow, ItemsAndCommentsOfTheActiveViewComeAndGo) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string path = dir.file("items.pdf");
  writeFile(path, itemsFile());
  doctest::OpenedFile file(path, true);
  ASSERT_NE(file.pdf, nullptr) << dvkErrorGetMessage();
  ASSERT_TRUE(PumpUntil([&] { return GetActiveDoc() == file.doc; }, 10));
  DVKDoc* editor = file.doc->GetEditorDoc();
  ASSERT_NE(editor, nullptr);
  ASSERT_EQ(GetAnnotItems(), editor->itemList);
  DVKAnnot* link = GetAnnotItems();
  ASSERT_NE(link, nullptr);
  ASSERT_NE(link->annot, nullptr);

  // An item of our own comes first and, with no annotation, is only unlinked.
  ZPRect box{50, 50, 10, 90};
  DVKAnnot* own = dvkAnnotNew(DVK_ANNOT_KIND_CROP_BOX, &box, 0, 0);
  EXPECT_EQ(AddAnnotItem(own), 0);
  EXPECT_EQ(GetAnnotItems(), own);
  EXPECT_EQ(AddAnnotItem(nullptr), 0);
  EXPECT_EQ(DeleteAnnotItem(own), 0);
  EXPECT_EQ(GetAnnotItems(), link);
  EXPECT_EQ(own->next, nullptr);
  dvkAnnotListFree(own);

  // The link item takes its annotation off the page.
  ASSERT_EQ(annotCount(file.pdf), 3);
  EXPECT_EQ(DeleteAnnotItem(link), 0) << dvkErrorGetMessage();
  EXPECT_EQ(annotCount(file.pdf), 2);
  EXPECT_EQ(GetAnnotItems(), nullptr);

  // A comment taken off the current page and its list, then a new one registered there.
  ZPPage* page = zpDocGetPage(file.pdf, 0);
  ZPAnnot* square = zpPageGetAnnotList(page);
  ASSERT_NE(square, nullptr);
  ASSERT_EQ(square->kind, ZPANNOT_SQUARE);
  EXPECT_EQ(DeletePageAnnot(nullptr, square, 1), 0);
  EXPECT_EQ(annotCount(file.pdf), 1);
  EXPECT_EQ(zpPageGetAnnotList(page), nullptr);
  ZPAnnot* fresh = zpAnnotNew();
  ASSERT_NE(fresh, nullptr);
  fresh->kind = ZPANNOT_SQUARE;
  fresh->rect = ZPRect{350, 50, 250, 150};
  fresh->page = 0;
  EXPECT_EQ(RegisterNewAnnot(fresh), 0) << dvkErrorGetMessage();
  EXPECT_EQ(zpPageGetAnnotList(page), fresh);
  ASSERT_NE(fresh->dict, nullptr);
  EXPECT_EQ(zpPageGetAnnotIndex(page, fresh->dict), 1);
  EXPECT_EQ(RegisterNewAnnot(nullptr), 0);

  // The widget leaves Annots and the page's widget list; its field keeps it.
  ZPAcroForm* widget = zpPageGetFieldList(page);
  ASSERT_NE(widget, nullptr);
  ZPDict* widgetDict = zpAcroFormGetWidgetDict(widget);
  EXPECT_EQ(DeletePageAnnot(widget, nullptr, 1), 0);
  EXPECT_EQ(zpPageGetAnnotIndex(page, widgetDict), -1);
  EXPECT_EQ(zpPageGetFieldList(page), nullptr);
  EXPECT_EQ(annotCount(file.pdf), 1);
  zpPageRelease(page);
}

}  // namespace
