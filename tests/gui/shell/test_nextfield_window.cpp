// The next-field command's step on a real view under Xvfb: each use selects the widget of the next
// editable text field of the page, in the page's field order, passing over other kinds, read-only
// and hidden fields, and comes round again after the last.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "annots/zpacroform.h"
#include "gui/annots/annotmaster.h"
#include "gui/gui_testutil.h"
#include "gui/shell/mainfrm_commands.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "pdf/zpfdict.h"
#include "pdf_bytes_testutil.h"
#include "tool_testutil.h"

namespace {

constexpr const char* kInner = "TAVELO_NEXTFIELD_WINDOW_TEST";

class NextFieldWindow : public doctest::WorldTest<doctest::WindowWorld> {
 protected:
  void SetUp() override { MakeWorld(kInner, wxSize(900, 700)); }
};

TEST_F(NextFieldWindow, EachStepSelectsTheNextTextFieldInThePageOrderUnderXvfb) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string path = dir.file("fields.pdf");
  // Annots order c, a check box, a, a read-only b, a hidden d: the page's field order.
  const std::string w = "/Type /Annot /Subtype /Widget /P 3 0 R ";
  writeFile(path, makePdf({"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R 6 0 R 7 0 R 8 0 R] >> >>",
                           "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] "
                           "/Annots [4 0 R 5 0 R 6 0 R 7 0 R 8 0 R] >>",
                           "<< " + w + "/FT /Tx /T (c) /F 4 /Rect [20 300 200 324] >>",
                           "<< " + w + "/FT /Btn /T (box) /F 4 /Rect [20 260 40 280] >>",
                           "<< " + w + "/FT /Tx /T (a) /F 4 /Rect [20 200 200 224] >>",
                           "<< " + w + "/FT /Tx /T (b) /Ff 1 /F 4 /Rect [20 150 200 174] >>",
                           "<< " + w + "/FT /Tx /T (d) /F 6 /Rect [20 100 200 124] >>"}));
  {
    doctest::OpenedFile file(path, true);
    ASSERT_NE(file.pdf, nullptr);
    COrvaloUnekView* view = file.view;
    view->OnInitialUpdate();
    CAnnotMaster* layer = view->GetAnnotMaster();
    ASSERT_NE(layer, nullptr);
    view->GoToPage(0, 1);
    ASSERT_TRUE(PumpUntil([&] { return layer->IsPageBuilt(0) && view->IsFullyDrawn(); }, 30));
    std::vector<std::string> order;
    for (int i = 0; i < 3; i++) {
      ZPDict* widget = GoToNextTextField(view);
      ASSERT_NE(widget, nullptr);
      EXPECT_EQ(layer->GetSelectedDict(), widget);
      char* name = zpFieldGetFullName(widget);
      order.push_back(name ? name : "?");
      free(name);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"c", "a", "c"}));
  }
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

}  // namespace
