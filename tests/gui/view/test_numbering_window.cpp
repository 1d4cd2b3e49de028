// The object tool's numbering modes in a real window under Xvfb. Field Ordering on a page whose
// three words tvtool tagged as fields: clicks number them in click order (a second click on a
// field counts once), the fields show while the mode is on and the show-fields preference comes
// back at its end; qpdf reads the numbers from the saved file. Image Ordering through the "Name
// Images" dialog: picks name two images in pick order; the mode's Left and Right keys do nothing
// and no handle cursor shows. The two commands' enabled and checked states follow the modes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/choice.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/textctrl.h>

#include "content/zpimage.h"
#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "gui/controls/appprefs.h"
#include "gui/controls/commandenabling.h"
#include "gui/controls/resource.h"
#include "gui/dialogs/nameimagesdlg.h"
#include "gui/gui_testutil.h"
#include "gui/shell/mainfrm.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/pallexselectrect.h"
#include "gui/view/unekselectobj.h"
#include "pdf_bytes_testutil.h"
#include "pdf_testutil.h"
#include "tool_testutil.h"

namespace {

constexpr const char* kInner = "TAVELO_NUMBERING_WINDOW_TEST";
constexpr unsigned kDown = COrvaloUnekView::MOUSE_KEY_LBUTTON;

class NumberingWindow : public doctest::WorldTest<doctest::WindowWorld> {
 protected:
  void SetUp() override { MakeWorld(kInner, wxSize(1000, 900)); }

  static ViewPoint at(COrvaloUnekView& view, float x, float y) {
    COrvaloUnekViewLayout& layout = view.GetLayout();
    return layout.ViewToClient(layout.PageToScreenPoint(0, ZPPoint{x, y}));
  }
  static void click(COrvaloUnekView& view, float x, float y) {
    const ViewPoint p = at(view, x, y);
    view.OnLButtonDown(kDown, p);
    view.OnLButtonUp(0, p);
  }
  void showInObjectMode(doctest::OpenedFile& opened) {
    ASSERT_NE(opened.pdf, nullptr) << dvkErrorGetMessage();
    COrvaloUnekView& view = *opened.view;
    ASSERT_EQ(view.SetZoom(1.0, ZOOM_FREE), 0);
    ASSERT_TRUE(view.GoToPage(0, 1));
    ASSERT_TRUE(PumpUntil([&] { return view.IsFullyDrawn() && !view.GetVisiblePages().empty(); }));
    world->frame->OnMouseSelect();
    ASSERT_EQ(view.GetMouseMode(), MOUSE_MODE_OBJECT);
  }
  std::string save(doctest::OpenedFile& opened, const std::string& name) {
    const std::string out = dir.file(name);
    EXPECT_EQ(COrvaloUnekDoc::SaveEditorDocToFile(out.c_str(), opened.doc->GetEditorDoc(), 0), 0)
        << dvkErrorGetMessage();
    EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
    return out;
  }
  std::string judged(const std::string& file) {
    return pythonOnQpdfJson(dir, "judge", testFile("tools/numbering_qpdf.py"), file);
  }
  // Pixels of the labels' dark red in what the view paints (the pages here have none of their own).
  static int labelPixels(COrvaloUnekView& view) {
    const wxSize size = view.GetCanvas()->GetClientSize();
    wxBitmap bitmap(size);
    {
      wxMemoryDC memory(bitmap);
      view.OnDraw(&memory);
    }
    const wxImage shot = bitmap.ConvertToImage();
    const unsigned char* p = shot.GetData();
    int n = 0;
    for (int i = 0, all = shot.GetWidth() * shot.GetHeight(); i < all; i++, p += 3)
      n += p[0] == 200 && p[1] == 0 && p[2] == 0;
    return n;
  }
  // The two Ordering commands as the frame's update handlers set them: "E" enabled, "C" checked,
  // "-" neither, for images then fields.
  std::string commandStates() {
    const CommandState s = GatherCommandState(*world->frame);
    std::string out;
    for (unsigned id : {ID_NAME_IMAGES, ID_ORDER_FIELDS}) {
      CCmdUIState ui(id);
      ApplyCommandUpdate(EvaluateCommandRule(id, s), &ui);
      out += ui.enabled ? "E" : "-";
      out += ui.check ? "C" : "-";
      if (id == ID_NAME_IMAGES) out += " ";
    }
    return out;
  }
};

TEST_F(NumberingWindow, FieldOrderingNumbersClickedFieldsAndGivesTheShowFieldsPreferenceBack) {
  if (!doctest::OnTheDisplay(kInner)) return;
  if (!have("gs")) GTEST_SKIP() << "ghostscript is not installed";
  const std::string source = dir.file("source.pdf"), tagged = dir.file("tagged.pdf");
  ASSERT_EQ(ghostscriptPdf(source,
                           "<< /PageSize [612 792] >> setpagedevice /Helvetica findfont 24 scalefont setfont\n"
                           "72 700 moveto (Alpha) show 72 600 moveto (Bravo) show 72 500 moveto (Charlie) show "
                           "showpage\n")
                .status,
            0);
  ToolRun r = tvtool("tag-fields " + q(source) + " " + q(tagged) + " Alpha=A Bravo=B Charlie=C");
  ASSERT_EQ(r.status, 0) << r.out;

  doctest::OpenedFile opened(tagged, true);
  showInObjectMode(opened);
  COrvaloUnekView& view = *opened.view;
  GetAppPrefs()->showFields = 0;
  EXPECT_EQ(commandStates(), "E- E-");

  std::vector<std::string> asked;
  world->dialog = [&](CDialog& shown) {
    asked.push_back(shown.GetTitle().utf8_string());
    return int(IDOK);
  };
  world->frame->OnOrderFields();
  ASSERT_TRUE(view.IsFieldOrdering());
  EXPECT_EQ(asked.size(), 1u);  // how ordering works
  EXPECT_EQ(GetAppPrefs()->showFields, 1);
  EXPECT_EQ(commandStates(), "E- EC");

  // Charlie, Alpha, Alpha again, empty paper, Bravo: no click selects anything.
  click(view, 80, 507);
  click(view, 80, 707);
  click(view, 95, 707);
  click(view, 400, 300);
  click(view, 80, 607);
  UnekSelectObj* tool = view.FindSelectObj();
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->GetNextTabOrder(), 4);
  EXPECT_EQ(zpSelectCount(zpDocGetSelect(opened.pdf)), 0u);
  EXPECT_TRUE(opened.doc->IsModified());
  // The numbers show as labels over the page while the mode is on, and go with it.
  ASSERT_TRUE(PumpUntil([&] { return view.IsFullyDrawn(); }));
  EXPECT_GT(labelPixels(view), 0);

  world->frame->OnOrderFields();
  EXPECT_FALSE(view.IsFieldOrdering());
  EXPECT_EQ(GetAppPrefs()->showFields, 0);
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_EQ(commandStates(), "E- E-");
  ASSERT_TRUE(PumpUntil([&] { return view.IsFullyDrawn(); }));
  EXPECT_EQ(labelPixels(view), 0);
  EXPECT_EQ(judged(save(opened, "ordered.pdf")), "field A: 2\nfield B: 3\nfield C: 1\n");

  // Started again, the page's numbers go first: one click leaves one numbered field.
  world->frame->OnOrderFields();
  click(view, 80, 607);
  world->frame->OnOrderFields();
  EXPECT_EQ(judged(save(opened, "again.pdf")), "field A: -\nfield B: 1\nfield C: -\n");
}

TEST_F(NumberingWindow, ImageOrderingNamesPicksInOrderWithoutNudgesOrHandles) {
  if (!doctest::OnTheDisplay(kInner)) return;
  // Two 2x2 grey images drawn at (100, 600) and (300, 400), 100 points a side.
  const std::string content = "q 100 0 0 100 100 600 cm /Im1 Do Q q 100 0 0 100 300 400 cm /Im2 Do Q";
  const std::string image = "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray "
                            "/BitsPerComponent 8 /Length 4 >>\nstream\n\x10\x80\xc0\xff\nendstream";
  const std::string file = dir.file("images.pdf");
  writeFile(file, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                           "/Resources << /XObject << /Im1 5 0 R /Im2 6 0 R >> >> >>",
                           "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                           image, image}));
  doctest::OpenedFile opened(file, true);
  showInObjectMode(opened);
  COrvaloUnekView& view = *opened.view;
  EXPECT_EQ(commandStates(), "E- --");  // the page has no fields

  int dialogs = 0;
  world->dialog = [&](CDialog& shown) {
    dialogs++;
    auto* names = dynamic_cast<NameImagesDlg*>(&shown);
    if (!names) return int(IDCANCEL);
    EXPECT_EQ(names->GetImageName(), "Image");
    names->GetNameEdit()->SetValue("pic");
    names->GetScaleChoice()->SetSelection(1);  // "Fit inside"
    return int(IDOK);
  };
  world->frame->OnNameImages();
  ASSERT_EQ(dialogs, 1);
  ASSERT_EQ(view.GetClickMode(), 1);
  EXPECT_EQ(commandStates(), "EC --");

  // The lower image picked first; each pick names it and the selection goes.
  click(view, 350, 450);
  click(view, 150, 650);
  ZPSelect* select = zpDocGetSelect(opened.pdf);
  EXPECT_EQ(zpSelectCount(select), 0u);
  ASSERT_TRUE(PumpUntil([&] { return view.IsFullyDrawn(); }));
  EXPECT_GT(labelPixels(view), 0);

  // An image selected in the mode: Left and Right start no nudge and no handle shows under the
  // frame's corner; Up still nudges.
  UnekSelectObj* tool = view.FindSelectObj();
  ASSERT_NE(tool, nullptr);
  ZPPage* page = zpDocGetPage(opened.pdf, 0);
  int32_t count = 0;
  ZPVisual** images = zpPageGetImageArray(page, &count, 0);
  ASSERT_EQ(count, 2);
  tool->SelectVisual(images[0]);
  ASSERT_NE(tool->GetSelectRect(), nullptr);
  const ViewRect frame = tool->GetSelectRect()->frameRect;
  const ViewPoint corner{frame.right, frame.bottom};
  for (int key : {WXK_LEFT, WXK_RIGHT}) {
    view.ObjectToolKeyDown(key);
    EXPECT_EQ(tool->GetNudgeDirection(), NUDGE_NONE) << key;
    view.ObjectToolKeyUp(key);
  }
  EXPECT_EQ(tool->GetHandleAtPoint(corner), 0);
  view.ObjectToolKeyDown(WXK_UP);
  EXPECT_EQ(tool->GetNudgeDirection(), NUDGE_UP);
  view.ObjectToolKeyUp(WXK_UP);

  // The command again ends the mode without its dialog; the handle shows again.
  world->frame->OnNameImages();
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(view.GetClickMode(), 0);
  EXPECT_EQ(commandStates(), "E- --");
  ASSERT_TRUE(PumpUntil([&] { return view.IsFullyDrawn(); }));
  EXPECT_EQ(labelPixels(view), 0);
  tool->SelectVisual(images[0]);
  ASSERT_NE(tool->GetSelectRect(), nullptr);
  const ViewRect after = tool->GetSelectRect()->frameRect;
  EXPECT_NE(tool->GetHandleAtPoint(ViewPoint{after.right, after.bottom}), 0);
  free(images);
  zpPageRelease(page);

  EXPECT_EQ(judged(save(opened, "named.pdf")), "image pic-0 scale 2\nimage pic-1 scale 2\n");
  // Read back: the lower image took the first number.
  ZPDoc* back = zpDocOpen(dir.file("named.pdf").c_str());
  ASSERT_NE(back, nullptr);
  ZPPage* backPage = zpDocGetPage(back, 0);
  images = zpPageGetImageArray(backPage, &count, 0);
  ASSERT_EQ(count, 2);
  EXPECT_STREQ(zpImageGetName(images[0], 0), "pic-1");
  EXPECT_STREQ(zpImageGetName(images[1], 0), "pic-0");
  free(images);
  zpPageRelease(backPage);
  zpDocClose(back);
}

}  // namespace
