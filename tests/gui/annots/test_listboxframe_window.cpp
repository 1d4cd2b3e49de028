// The list box field's window paints its border frame in the field's border colour while the page
// shows the widgets' appearances, and only the highlight while they are hidden: in a real window
// under Xvfb on the reportlab form of tests/gui/annots/widgetprefs_form.py.
#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "annots/zpacroform.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "gui/annots/annotmaster.h"
#include "gui/annots/annotwidget.h"
#include "gui/annots/widgetfield.h"
#include "gui/controls/themecolours.h"
#include "gui/gui_testutil.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/orvalounekview_public.h"
#include "pdf/zpsettings.h"
#include "tool_testutil.h"

namespace {

constexpr const char* kInner = "TAVELO_LISTBOXFRAME_WINDOW_TEST";

class ListBoxFrameWindow : public doctest::WorldTest<doctest::WindowWorld> {
 protected:
  void SetUp() override { MakeWorld(kInner, wxSize(900, 800)); }

  // The window as it paints itself around its control, at a client point.
  static wxColour pixel(WidgetField* window, int x, int y) {
    const wxSize size = window->GetClientSize();
    wxBitmap bitmap(size.x, size.y, 24);
    {
      wxMemoryDC dc(bitmap);
      dc.SetBackground(*wxGREEN_BRUSH);
      dc.Clear();
      window->Paint(dc);
    }
    const wxImage image = bitmap.ConvertToImage();
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
  }
};

TEST_F(ListBoxFrameWindow, TheListBoxIsFramedInItsBorderColourWhileAppearancesShow) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string path = dir.file("form.pdf");
  ToolRun made = run("/usr/bin/python3 " + q(testFile("gui/annots/widgetprefs_form.py")) + " " + q(path));
  ASSERT_EQ(made.status, 0) << made.out;
  doctest::OpenedFile opened(path, true);
  ASSERT_NE(opened.pdf, nullptr);
  COrvaloUnekView& view = *opened.view;
  view.GoToPage(0, 1);
  ASSERT_EQ(view.SetZoom(1.0, ZOOM_FREE), 0);
  ASSERT_TRUE(PumpUntil([&] { return view.GetAnnotMaster()->IsPageBuilt(0) && view.IsFullyDrawn(); }, 30));
  ZPPage* page = zpDocGetLoadedPage(opened.pdf, 0);
  ZPAcroForm* fruit = nullptr;
  for (ZPAcroForm* r = page ? zpPageGetFieldList(page) : nullptr; r && !fruit; r = zpAcroFormGetNext(r)) {
    char* n = zpFieldGetFullName(r->widget);
    if (n && !std::strcmp(n, "fruit")) fruit = r;
    free(n);
  }
  ASSERT_NE(fruit, nullptr);
  ASSERT_NE(FieldColourRef(fruit->borderColour), CLR_INVALID) << "the form's list box has no border colour";
  CAnnotWidget* widget = view.GetAnnotMaster()->FindFieldView(fruit);
  ASSERT_NE(widget, nullptr);
  WidgetField* window = widget->GetFieldWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->Kind(), WIDGET_WND_LIST);
  const wxColour border = ColourFromRef(FieldColourRef(fruit->borderColour));
  const int w = window->GetClientSize().x, h = window->GetClientSize().y;
  ASSERT_GT(w, 4);
  ASSERT_GT(h, 4);
  // The frame on every edge, the fill inside it.
  const bool was = zpGetShowWidgets() != 0;
  zpSetShowWidgets(0);
  for (const wxPoint at : {wxPoint(0, h / 2), wxPoint(w - 1, h / 2), wxPoint(w / 2, 0), wxPoint(w / 2, h - 1)})
    EXPECT_EQ(pixel(window, at.x, at.y), border) << at.x << "," << at.y;
  EXPECT_EQ(pixel(window, w / 2, h / 2), *wxWHITE);
  // Appearances hidden: the highlight alone.
  zpSetShowWidgets(1);
  EXPECT_NE(pixel(window, 0, h / 2), border);
  EXPECT_EQ(pixel(window, 0, h / 2), pixel(window, w / 2, h / 2));
  zpSetShowWidgets(was ? 1 : 0);
}

}  // namespace
