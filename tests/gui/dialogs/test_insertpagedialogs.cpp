// The page dialogs' forms: numbers read the same in every language and within their ranges, fields
// checked against each other, and the resize dialog handing its fields to the view.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "document/doc_testutil.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "gui/dialogs/insertpagedialogs.h"
#include "gui/dialogs/resizepagedialog.h"
#include "gui/gui_testutil.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/test_place_fixtures.h"
#include "pdf_bytes_testutil.h"
#include "platform/gui/msgbox.h"

using placetest::fill;

namespace {

constexpr const char* kInner = "TAVELO_TEST_PAGE_DIALOGS_DISPLAY";
[[maybe_unused]] ::testing::Environment* const g_wx = AddDisplayEnvironment(kInner, "gui_dialogs_tests");

void FormsReadTheirFields() {
  struct Case {
    std::function<PageFormDialog*()> make;
    const char* answer;
    const char* refusal;  // empty: accepted
  } cases[] = {
      {[] { return new InsertPagesDialog(nullptr, 5, 3, 0); }, "2| 4 |3|#0", ""},
      {[] { return new InsertPagesDialog(nullptr, 5, 3, 0); }, "0|4|1", "From page must be a number from 1 to 5"},
      {[] { return new InsertPagesDialog(nullptr, 5, 3, 0); }, "4|2|1", "The first page comes after the last"},
      {[] { return new InsertPagesDialog(nullptr, 5, 3, 0); }, "1|2.5|1", "To page must be a number"},
      {[] { return new InsertPagesDialog(nullptr, 5, 3, 0); }, "1|2|x", "Page must be a number from 1 to 3"},
      {[] { return new ReplacePageDialog(nullptr, 3, 5, 0); }, "2|4|2", "The file has only 3 pages"},
      {[] { return new ReplacePageDialog(nullptr, 3, 5, 0); }, "2|4|1", ""},
      {[] { return new InsertNewPageDialog(nullptr, 1, 8.5f, 11, 3, 0); }, "2|8.5|11|1", ""},
      {[] { return new InsertNewPageDialog(nullptr, 1, 8.5f, 11, 3, 0); }, "1|8,5|11|1", "Width (in) must be a number"},
      {[] { return new InsertNewPageDialog(nullptr, 1, 8.5f, 11, 3, 0); }, "0|8.5|11|1", "Number of pages must be"},
      {[] { return new PlacePageDialog(nullptr, 4); }, "5", "Page of the file must be a number from 1 to 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    PageFormDialog* dialog = c.make();
    EXPECT_EQ(fill(*dialog, c.answer), *c.refusal == 0);
    EXPECT_NE(dialog->GetFieldError().utf8_string().find(c.refusal), std::string::npos) << dialog->GetFieldError();
    dialog->Destroy();
  }
  InsertPagesDialog insert(nullptr, 5, 3, 0);
  ASSERT_TRUE(fill(insert, "2| 4 |3|#0"));
  EXPECT_EQ(insert.First(), 2);
  EXPECT_EQ(insert.Last(), 4);
  EXPECT_EQ(insert.Position(), 3);
  EXPECT_TRUE(insert.Before());
  ASSERT_TRUE(fill(insert, "2|4|3|#1"));
  EXPECT_FALSE(insert.Before());
  InsertNewPageDialog blank(nullptr, 1, 8.5f, 11, 3, 0);
  ASSERT_TRUE(fill(blank, "2|4.25|5.5|1"));
  EXPECT_EQ(blank.Count(), 2);
  EXPECT_FLOAT_EQ(blank.Width(), 4.25f);
}

// The resize dialog gives its size, unit, run and content choice to the view on OK.
void ResizeDialogResizesThroughTheView() {
  ScopedGlobal global;
  ScopedZpd zpd;
  ASSERT_EQ(zpd.status, 0);
  ensureStopOperators();
  TempDir dir;
  std::string file = dir.file("letter.pdf");
  writeFile(file, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"}));
  ZPDoc* doc = zpDocOpen(file.c_str());
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  std::vector<std::string> messages;
  SetMessageBoxHook([&](const wxString& text, unsigned) {
    messages.push_back(text.utf8_string());
    return IDOK;
  });
  SetModalHook([](CDialog& dialog) {
    auto& form = dynamic_cast<PageFormDialog&>(dialog);
    return fill(form, "4.25|5.5|1|2|#1|[ ]") ? IDOK : IDCANCEL;
  });
  COrvaloUnekView view;
  ResizePageDialog dialog(nullptr, &view, doc);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.Unit(), 1);
  EXPECT_FALSE(dialog.ScaleContent());
  ZPPage* page = zpDocGetPage(doc, 1);
  ZPRect media{};
  zpPageGetMediaBox(page, &media);
  zpPageRelease(page);
  // Half the size in each direction, about the centre.
  EXPECT_EQ(dialog.GetResult(), 0) << messages.size();
  EXPECT_NEAR(media.left, 153, 0.01);
  EXPECT_NEAR(media.right, 459, 0.01);
  EXPECT_TRUE(messages.empty());
  SetModalHook(nullptr);
  SetMessageBoxHook(nullptr);
  dialog.Destroy();
  zpDocClose(doc);
  dvkErrorClear();
}

}  // namespace

TEST(PageDialogs, FormsReadTheirFieldsUnderXvfb) {
  if (IsInnerDisplayRun(kInner)) return FormsReadTheirFields();
  ExpectPassesUnderXvfb(kInner, "PageDialogs.FormsReadTheirFieldsUnderXvfb");
}

TEST(PageDialogs, ResizeDialogResizesThroughTheViewUnderXvfb) {
  if (IsInnerDisplayRun(kInner)) return ResizeDialogResizesThroughTheView();
  ExpectPassesUnderXvfb(kInner, "PageDialogs.ResizeDialogResizesThroughTheViewUnderXvfb");
}
