// The view's document services in the window under Xvfb: opening another file of a portfolio in
// the same window keeps the tool the user had chosen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/zpdoc.h"
#include "document/zpdoccollection.h"
#include "gui/gui_testutil.h"
#include "gui/shell/mainfrm.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "pdf_bytes_testutil.h"
#include "runtime/diag.h"
#include "tool_testutil.h"

namespace {

// Writes two one-page PDFs, packs them into a portfolio on disk and opens that in a window. For
// three mouse tools in turn it then picks the tool through the frame and switches the same view to
// the other member. View and document are shared by the passes, so each switch starts from what
// the previous one left.
constexpr const char* kInner = "TAVELO_DOCSERVICES_WINDOW_TEST";

// A one-page PDF whose page shows text.
std::string textPdf(const TempDir& dir, const std::string& name, const std::string& text) {
  // The text goes into a PDF string literal unescaped, so it must hold no backslash or unbalanced
  // parenthesis.
  const std::string content = "BT /F1 24 Tf 72 700 Td (" + text + ") Tj ET";
  const std::string path = dir.file(name);
  // The references rely on the order of this list: the second entry is object 2, the page tree,
  // and the fourth is object 4, the content stream.
  writeFile(path, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font "
                           "<< /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >>",
                           "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"}));
  return path;
}

class DocServicesWindow : public doctest::WorldTest<doctest::WindowWorld> {
 protected:
  void SetUp() override { MakeWorld(kInner, wxSize(1000, 800)); }
};

}  // namespace

TEST_F(DocServicesWindow, OpeningAPortfolioFileKeepsTheUsersToolUnderXvfb) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string first = textPdf(dir, "first.pdf", "First member"), second = textPdf(dir, "second.pdf", "Second member");
  const std::string portfolio = dir.file("portfolio.pdf");
  {
    // These pointers borrow from first and second, which outlive the block.
    std::vector<const char*> members = {first.c_str(), second.c_str()};
    ZPDoc* made = zpDocCreateCollection(members.data(), 2, nullptr);
    ASSERT_NE(made, nullptr) << dvkErrorGetMessage();
    ASSERT_EQ(zpDocSaveCollection(portfolio.c_str(), made, 0, 0, 0, 0, 0, nullptr), 0) << dvkErrorGetMessage();
    zpDocClose(made);
  }
  doctest::OpenedAndShown shown(portfolio);
  ASSERT_TRUE(shown.ready) << dvkErrorGetMessage();
  COrvaloUnekView& view = *shown.file.view;
  // Hand comes last because a new view already starts in that mode; after the object tool,
  // choosing it is a real change.
  struct Case {
    const char* name;
    void (CMainFrame::*tool)();
    int mode;
  } cases[] = {
      {"text edit", &CMainFrame::OnMouseTextSel, MOUSE_MODE_TEXT_EDIT},
      {"object", &CMainFrame::OnMouseSelect, MOUSE_MODE_OBJECT},
      {"hand", &CMainFrame::OnMouseHand, MOUSE_MODE_HAND},
  };
  int member = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    (world->frame->*c.tool)();
    ASSERT_EQ(view.GetMouseMode(), c.mode);
    // Starting from 0, the passes open members 1, 0 and 1, so each asks for a different file than
    // the pass before.
    member = 1 - member;
    ASSERT_EQ(view.OpenCollectionMember(member), 0) << dvkErrorGetMessage();
    EXPECT_EQ(zpDocGetCollectionIndex(shown.file.doc->GetPdfDoc()), member);
    EXPECT_EQ(view.GetMouseMode(), c.mode);
  }
  // A file the portfolio does not have is refused, and the shown one stays.
  EXPECT_NE(view.OpenCollectionMember(5), 0);
  dvkErrorClear();
  // Still 1, from the last pass.
  EXPECT_EQ(zpDocGetCollectionIndex(shown.file.doc->GetPdfDoc()), member);
}
