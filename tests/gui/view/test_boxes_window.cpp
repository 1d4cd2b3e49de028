// The export boxes and the Snapshot tool in a real window under Xvfb, driven through the view's
// handlers: a snapshot dragged over a page writes the picture the render dialog asks for and
// leaves the document alone; a Hand-tool click on an image box writes its picture at the chosen
// resolution (a cancelled file chooser writes nothing and says nothing); a double click with a box
// tool opens the box's page-range dialog and writes the chosen range into the box.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/image.h>
#include <wx/modalhook.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "annots/dvkannot.h"
#include "annots/zpannot.h"
#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "gui/controls/resource.h"
#include "gui/dialogs/dictattributesdlg.h"
#include "gui/features/ui/linkpagerangedlg.h"
#include "gui/features/ui/renderimagedlg.h"
#include "gui/gui_testutil.h"
#include "gui/shell/mainfrm.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/orvaloannotrect.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/shownfile_testutil.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpserialise.h"
#include "pdf_bytes_testutil.h"
#include "tool_testutil.h"

namespace {

using doctest::ChooserAnswers;

constexpr const char* kInner = "TAVELO_BOXES_WINDOW_TEST";
constexpr unsigned kDown = COrvaloUnekView::MOUSE_KEY_LBUTTON;

int32_t actionInt(ZPDict* annot, const char* key) {
  ZPObj* value = zpDictProbe(zpDictProbeDict(annot, "A"), key);
  return value && value->kind == ZPOBJ_INT ? zpObjGetInt(value) : -1;
}

int32_t annotCount(ZPDoc* pdf, int32_t index) {
  ZPPage* page = zpDocGetPage(pdf, index);
  const int32_t n = page ? zpPageGetAnnotCount(page) : -1;
  if (page) zpPageRelease(page);
  return n;
}

class BoxesWindow : public doctest::WorldTest<doctest::WindowWorld> {
 protected:
  void SetUp() override { MakeWorld(kInner, wxSize(1000, 900)); }
  // Three US Letter pages; the first has a blue rectangle from (100, 500) to (300, 600).
  std::string threePages() {
    const std::string content = "0 0 1 rg 100 500 200 100 re f";
    const std::string file = dir.file("in.pdf");
    writeFile(file, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 6 0 R >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
                             "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"}));
    return file;
  }
  // The render dialog answered with a resolution (Save as); any other dialog cancelled.
  void AnswerRenderDialog(const char* dpi) {
    world->dialog = [this, dpi](CDialog& shown) {
      auto* render = dynamic_cast<CRenderImageDlg*>(&shown);
      if (!render) return int(IDCANCEL);
      renderDialogs++;
      render->GetResolutionList()->SetStringSelection(dpi);
      return render->TransferDataFromWindow() ? int(IDOK) : int(IDCANCEL);
    };
  }
  int renderDialogs = 0;
};

// The picture's size in pixels and the colour at its centre.
struct Picture {
  int width = 0, height = 0;
  unsigned char r = 0, g = 0, b = 0;
};
Picture readPng(const std::string& path) {
  Picture p;
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  wxImage image;
  if (!image.LoadFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG)) return p;
  p.width = image.GetWidth(), p.height = image.GetHeight();
  p.r = image.GetRed(p.width / 2, p.height / 2), p.g = image.GetGreen(p.width / 2, p.height / 2);
  p.b = image.GetBlue(p.width / 2, p.height / 2);
  return p;
}

TEST_F(BoxesWindow, SnapshotsAndImageBoxesWritePicturesAndBoxesTakeTheirRange) {
  if (!doctest::OnTheDisplay(kInner)) return;
  ShownFile shown(threePages());
  ASSERT_NE(shown.pdf, nullptr) << dvkErrorGetMessage();
  ASSERT_TRUE(shown.show(0));
  COrvaloUnekView& view = *shown.view;
  ASSERT_EQ(GetFrameView(world->frame), &view);
  const ViewRect P = view.GetPageRect(0);
  const ViewRect R = view.GetLayout().ViewRectToClient(P);
  // Page points to client points and to view points.
  const auto client = [&](double x, double y) {
    return ViewPoint{R.left + int32_t(x * R.Width() / 612.0 + 0.5), R.top + int32_t((792.0 - y) * R.Height() / 792.0 + 0.5)};
  };
  const auto onView = [&](double x, double y) {
    return ViewPoint{P.left + int32_t(x * P.Width() / 612.0 + 0.5), P.top + int32_t((792.0 - y) * P.Height() / 792.0 + 0.5)};
  };
  const double pixelPoints = 612.0 / R.Width();  // page points a screen pixel spans

  // The Snapshot tool: a drag over the blue rectangle, 72 dpi.
  world->frame->SetMouseTool(ID_SNAPSHOT);
  ASSERT_EQ(view.GetMouseMode(), MOUSE_MODE_SNAPSHOT);
  AnswerRenderDialog("72");
  const std::string snap = dir.file("snap.png");
  {
    ChooserAnswers files({snap});
    const ViewPoint from = client(120, 590), to = client(280, 510);
    view.OnLButtonDown(kDown, from);
    for (int i = 1; i <= 4; i++) view.OnMouseMove(kDown, ViewPoint{from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4});
    view.OnLButtonUp(0, to);
    EXPECT_EQ(files.asked, 1);
  }
  EXPECT_EQ(renderDialogs, 1);
  const Picture s = readPng(snap);
  EXPECT_NEAR(s.width, 160, 2 * pixelPoints + 1);
  EXPECT_NEAR(s.height, 80, 2 * pixelPoints + 1);
  EXPECT_EQ(std::vector<int>({s.r, s.g, s.b}), std::vector<int>({0, 0, 255}));
  EXPECT_EQ(annotCount(shown.pdf, 0), 0);
  EXPECT_FALSE(shown.doc->IsModified());
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
  EXPECT_EQ(view.GetAnnotRect().GetMadeItems().size(), 0u);

  // An image box over the rectangle; the Hand tool's click on it writes its picture at 150 dpi:
  // 200 x 100 points are 416 x 208 pixels.
  DVKPageRange one{};
  ASSERT_EQ(dvkRangeAddPart(&one, 0, 0), 0);
  const ViewPoint corners[2] = {onView(100, 600), onView(300, 500)};
  const ZPPoint pagePoints[2] = {{100, 600}, {300, 500}};
  DVKAnnot* box = view.CreateLink(ANNOT_RECT_IMAGE_BOX, &one, corners, 1, pagePoints);
  ASSERT_NE(box, nullptr) << dvkErrorGetMessage();
  ASSERT_NE(box->annot, nullptr);
  view.SetMouseMode(MOUSE_MODE_HAND, true);
  AnswerRenderDialog("150");
  const std::string picture = dir.file("box");  // the format's extension is added
  const ViewPoint centre = client(200, 550);
  {
    ChooserAnswers files({picture});
    view.OnLButtonDown(kDown, centre);
    view.OnLButtonUp(0, centre);
    EXPECT_EQ(files.asked, 1);
  }
  const Picture b = readPng(picture + ".png");
  EXPECT_EQ(b.width, 416);
  EXPECT_EQ(b.height, 208);
  EXPECT_EQ(std::vector<int>({b.r, b.g, b.b}), std::vector<int>({0, 0, 255}));
  // The box remembers its choices.
  int32_t rez = -1;
  zpAnnotGetRenderSettings(box->annot, nullptr, nullptr, &rez, nullptr, nullptr);
  EXPECT_EQ(rez, 2);
  // A cancelled chooser writes nothing and is no error; a release off the box activates nothing.
  {
    ChooserAnswers none({});
    view.OnLButtonDown(kDown, centre);
    view.OnLButtonUp(0, centre);
    EXPECT_EQ(none.asked, 1);
    view.OnLButtonDown(kDown, centre);
    view.OnLButtonUp(0, client(500, 100));
    EXPECT_EQ(none.asked, 1);
  }
  EXPECT_EQ(renderDialogs, 3);
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();

  // The image box tool's double click: the range dialog, current page to page 3.
  view.SetMouseMode(MOUSE_MODE_IMAGE_BOX, true);
  int rangeDialogs = 0;
  world->dialog = [&](CDialog& shown) {
    auto* range = dynamic_cast<CLinkPageRangeDialog*>(&shown);
    if (!range) return int(IDCANCEL);
    rangeDialogs++;
    EXPECT_EQ(range->GetTitle(), "Image box");
    EXPECT_TRUE(range->GetRadio(CLinkPageRangeDialog::RANGE_CURRENT)->GetValue());
    range->GetLastPageEdit()->SetValue("3");
    range->GetVisibleCheck()->SetValue(false);
    return range->TransferDataFromWindow() ? int(IDOK) : int(IDCANCEL);
  };
  view.OnLButtonDblClk(kDown, centre);
  EXPECT_EQ(rangeDialogs, 1);
  EXPECT_EQ(actionInt(box->annot, "End"), 3);
  EXPECT_EQ(dvkRangeContains(2, 3, &box->pages), 1);
  int32_t width = -1;
  int dashed = 0;
  zpAnnotGetBorderWidth(box->annot, &width, &dashed);
  EXPECT_EQ(width, 0);
  EXPECT_TRUE(shown.doc->IsModified());
  // Cancel leaves the box as it is.
  world->dialog = [&](CDialog&) { return int(IDCANCEL); };
  view.OnLButtonDblClk(kDown, centre);
  EXPECT_EQ(actionInt(box->annot, "End"), 3);
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();

  // A table box: the table tool's double click sets its borders option; the Hand tool's click
  // says that its table cannot be exported in this version.
  const ViewPoint tableCorners[2] = {onView(100, 300), onView(300, 200)};
  const ZPPoint tablePoints[2] = {{100, 300}, {300, 200}};
  DVKAnnot* table = view.CreateLink(ANNOT_RECT_TABLE_BOX, &one, tableCorners, 1, tablePoints);
  ASSERT_NE(table, nullptr) << dvkErrorGetMessage();
  view.SetMouseMode(MOUSE_MODE_TABLE_BOX, true);
  world->dialog = [&](CDialog& shown) {
    auto* range = dynamic_cast<CLinkPageRangeDialog*>(&shown);
    if (!range || !range->GetIgnoreBordersCheck()) return int(IDCANCEL);
    EXPECT_FALSE(range->GetIgnoreBordersCheck()->GetValue());
    range->GetIgnoreBordersCheck()->SetValue(true);
    return range->TransferDataFromWindow() ? int(IDOK) : int(IDCANCEL);
  };
  const ViewPoint inTable = client(200, 250);
  view.OnLButtonDblClk(kDown, inTable);
  EXPECT_EQ(actionInt(table->annot, "Flags") & 1, 1);
  EXPECT_EQ(actionInt(table->annot, "End"), 1);
  view.SetMouseMode(MOUSE_MODE_HAND, true);
  view.OnLButtonDown(kDown, inTable);
  view.OnLButtonUp(0, inTable);
  ASSERT_EQ(world->messages.size(), 1u);
  EXPECT_EQ(world->messages[0].rfind("Table extraction failed: ", 0), 0u) << world->messages[0];
  EXPECT_NE(world->messages[0].find("not available in this version"), std::string::npos) << world->messages[0];

  // On page 2 of the image box's three, "current page" leaves it on page 2 alone: its annotation
  // moves there, where its End counts from.
  ASSERT_TRUE(shown.show(1));
  const ViewRect R2 = view.GetLayout().ViewRectToClient(view.GetPageRect(1));
  const ViewPoint centre2{R2.left + int32_t(200 * R2.Width() / 612.0), R2.top + int32_t((792 - 550) * R2.Height() / 792.0)};
  view.SetMouseMode(MOUSE_MODE_IMAGE_BOX, true);
  world->dialog = [&](CDialog& shown) {
    auto* range = dynamic_cast<CLinkPageRangeDialog*>(&shown);
    if (!range) return int(IDCANCEL);
    EXPECT_TRUE(range->GetRadio(CLinkPageRangeDialog::RANGE_TO_END)->GetValue());
    range->GetRadio(CLinkPageRangeDialog::RANGE_CURRENT)->SetValue(true);
    return range->TransferDataFromWindow() ? int(IDOK) : int(IDCANCEL);
  };
  view.OnLButtonDblClk(kDown, centre2);
  EXPECT_EQ(annotCount(shown.pdf, 0), 1);  // the table box
  EXPECT_EQ(annotCount(shown.pdf, 1), 1);
  EXPECT_EQ(actionInt(box->annot, "End"), 1);
  EXPECT_EQ(dvkRangeContains(1, 3, &box->pages), 1);
  EXPECT_EQ(dvkRangeContains(0, 3, &box->pages), 0);
}

TEST_F(BoxesWindow, TheInfoAreaToolMakesAnAreaAndItsAttributesDialogWritesIntoIt) {
  if (!doctest::OnTheDisplay(kInner)) return;
  if (!have("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  ShownFile shown(threePages());
  ASSERT_NE(shown.pdf, nullptr) << dvkErrorGetMessage();
  ASSERT_TRUE(shown.show(0));
  COrvaloUnekView& view = *shown.view;
  ASSERT_EQ(GetFrameView(world->frame), &view);
  const ViewRect R = view.GetLayout().ViewRectToClient(view.GetPageRect(0));
  const auto client = [&](double x, double y) {
    return ViewPoint{R.left + int32_t(x * R.Width() / 612.0 + 0.5), R.top + int32_t((792.0 - y) * R.Height() / 792.0 + 0.5)};
  };
  world->frame->SetMouseTool(ID_MOUSE_INFOAREA);
  ASSERT_EQ(view.GetMouseMode(), MOUSE_MODE_INFO_AREA);

  int asked = 0;
  world->dialog = [&](CDialog& shownDialog) {
    auto* attributes = dynamic_cast<DictAttributesDlg*>(&shownDialog);
    if (!attributes) return int(IDCANCEL);
    asked++;
    EXPECT_EQ(attributes->GetTitle(), "Area Attributes");
    for (int row = 0; row < attributes->GetList()->GetItemCount(); row++) {
      if (attributes->GetList()->GetItemText(row, 0) != "Area name") continue;
      attributes->ShowRow(row);
      attributes->GetEdit()->SetValue("Masthead");
    }
    return int(IDOK);
  };
  const ViewPoint from = client(100, 700), to = client(400, 620);
  view.OnLButtonDown(kDown, from);
  for (int i = 1; i <= 4; i++) view.OnMouseMove(kDown, ViewPoint{from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4});
  view.OnLButtonUp(0, to);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(annotCount(shown.pdf, 0), 1);
  EXPECT_TRUE(shown.doc->IsModified());

  // A double click opens the area's dialog again; Cancel keeps what the first one wrote.
  world->dialog = [&](CDialog& shownDialog) {
    if (dynamic_cast<DictAttributesDlg*>(&shownDialog)) asked++;
    return int(IDCANCEL);
  };
  view.OnLButtonDblClk(kDown, client(250, 660));
  EXPECT_EQ(asked, 2);

  const std::string out = dir.file("area.pdf");
  ASSERT_EQ(zpSerialise(out.c_str(), shown.pdf, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  const std::string qdf = dir.file("area-qdf.pdf");
  ASSERT_EQ(run("qpdf --qdf --object-streams=disable " + q(out) + " " + q(qdf)).status, 0);
  const std::string text = readFile(qdf);
  EXPECT_NE(text.find("/AreaName (Masthead)"), std::string::npos) << text;
  EXPECT_NE(text.find("/Dravik#20Area#20Box"), std::string::npos) << text;
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

// Attributes written for an image of the shown page go onto an image of its own there: the other
// page that drew the same image keeps it without them, and both pages draw as before.
TEST_F(BoxesWindow, AnImagesAttributesGoOntoAnImageOfItsOwnForThePageShown) {
  if (!doctest::OnTheDisplay(kInner)) return;
  if (!have("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  const std::string content = "q 100 0 0 100 100 500 cm /Im1 Do Q";
  const std::string samples = "\x20\xe0\xe0\x20";
  const std::string file = dir.file("shared.pdf");
  writeFile(file, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R"
                           " /Resources << /XObject << /Im1 6 0 R >> >> >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R"
                           " /Resources << /XObject << /Im1 6 0 R >> >> >>",
                           "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                           "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray"
                           " /BitsPerComponent 8 /Length 4 >>\nstream\n" + samples + "\nendstream"}));
  ShownFile shown(file);
  ASSERT_NE(shown.pdf, nullptr) << dvkErrorGetMessage();
  ASSERT_TRUE(shown.show(0));
  COrvaloUnekView& view = *shown.view;
  ZPPage* page = view.GetCurPage();
  ASSERT_NE(page, nullptr);
  int status = 0;
  ZPVisual* image = zpPageGetVisList(page, &status);
  while (image && zpVisualGetType(image) != ZPVISUAL_IMAGE) image = zpVisualWalkNext(image);
  ASSERT_NE(image, nullptr);
  world->dialog = [&](CDialog& shownDialog) {
    auto* attributes = dynamic_cast<DictAttributesDlg*>(&shownDialog);
    if (!attributes) return int(IDCANCEL);
    for (int row = 0; row < attributes->GetList()->GetItemCount(); row++) {
      if (attributes->GetList()->GetItemText(row, 0) != "Area name") continue;
      attributes->ShowRow(row);
      attributes->GetEdit()->SetValue("Figure one");
    }
    return int(IDOK);
  };
  DictAttributesDlg dialog(shown.pdf, nullptr, image, "AreaAttributes", &view, "Image Attributes");
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(shown.doc->IsModified());

  const std::string out = dir.file("shared-out.pdf");
  ASSERT_EQ(zpSerialise(out.c_str(), shown.pdf, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  const std::string qdf = dir.file("shared-qdf.pdf");
  ASSERT_EQ(run("qpdf --qdf --object-streams=disable " + q(out) + " " + q(qdf)).status, 0);
  const std::string text = readFile(qdf);
  size_t images = 0, named = 0;
  for (size_t at = text.find("/Subtype /Image"); at != std::string::npos; at = text.find("/Subtype /Image", at + 1)) images++;
  for (size_t at = text.find("/AreaName (Figure one)"); at != std::string::npos; at = text.find("/AreaName (Figure one)", at + 1))
    named++;
  EXPECT_EQ(images, 2u) << text;
  EXPECT_EQ(named, 1u) << text;
  if (have("pdftoppm")) {
    for (int n = 1; n <= 2; n++) {
      const std::string page = std::to_string(n);
      EXPECT_EQ(runStdout("pdftoppm -r 20 -gray -f " + page + " -l " + page + " " + q(file) + " | md5sum").out,
                runStdout("pdftoppm -r 20 -gray -f " + page + " -l " + page + " " + q(out) + " | md5sum").out)
          << n;
    }
  }
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

}  // namespace
