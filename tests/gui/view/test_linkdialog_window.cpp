// The Hyperlink tool and the frame's link properties dialog in a real window under Xvfb, driven
// through the view's handlers and the dialog's own: a dragged rectangle opens the dialog, OK makes
// the link or box the type asks for, Cancel and a click make nothing, a double click opens a link
// again and OK replaces it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "annots/zpannot.h"
#include "annots/zpfannot_edit.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "gui/controls/resource.h"
#include "gui/features/ui/linkdialog.h"
#include "gui/gui_testutil.h"
#include "gui/shell/mainfrm.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/shownfile_testutil.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpserialise.h"
#include "pdf_testutil.h"
#include "tool_testutil.h"

namespace {

using doctest::ChooserAnswers;

constexpr const char* kInner = "TAVELO_LINKDIALOG_WINDOW_TEST";
constexpr unsigned kDown = COrvaloUnekView::MOUSE_KEY_LBUTTON;

class LinkDialogWindow : public doctest::WorldTest<doctest::WindowWorld> {
 protected:
  void SetUp() override { MakeWorld(kInner, wxSize(1000, 900)); }
  std::string threePages() {
    const std::string file = dir.file("in.pdf");
    writeFile(file, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"}));
    return file;
  }
  static void drag(COrvaloUnekView& view, ViewPoint from, ViewPoint to) {
    view.OnLButtonDown(kDown, from);
    for (int i = 1; i <= 4; i++)
      view.OnMouseMove(kDown, ViewPoint{from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4});
    view.OnLButtonUp(0, to);
  }
  CLinkDialog& dialog() { return *world->frame->GetLinkDialog(); }
  void choose(int type) {
    dialog().GetTypeList()->SetSelection(type);
    dialog().OnTypeChange();
  }
};

// The annotation dictionaries of a page.
std::vector<ZPDict*> annotsOf(ZPDoc* pdf, int32_t index) {
  std::vector<ZPDict*> out;
  ZPPage* page = zpDocGetPage(pdf, index);
  if (!page) return out;
  for (int32_t i = 0; i < zpPageGetAnnotCount(page); i++) out.push_back(zpPageGetAnnot(page, i));
  zpPageRelease(page);
  return out;
}

std::string owned(char* text) {
  std::string out = text ? text : "";
  free(text);
  return out;
}

std::string actionKind(ZPDict* annot) {
  const ZPName* kind = zpAnnotGetActionType(annot);
  return kind ? zpNameGetStr(kind) : "";
}

int32_t actionInt(ZPDict* annot, const char* key) {
  ZPObj* value = zpDictProbe(zpDictProbeDict(annot, "A"), key);
  return value && value->kind == ZPOBJ_INT ? zpObjGetInt(value) : -1;
}

TEST_F(LinkDialogWindow, EachTypeShowsItsOwnControlsAndKeepsItsText) {
  if (!doctest::OnTheDisplay(kInner)) return;
  ShownFile shown(threePages());
  ASSERT_NE(shown.pdf, nullptr) << dvkErrorGetMessage();
  ASSERT_TRUE(shown.show(0));
  CLinkDialog& d = dialog();
  ASSERT_EQ(d.SetupForLink(shown.view, nullptr, ViewPoint{100, 100}, ViewPoint{200, 160}), 0);
  d.Show();
  const struct {
    int type;
    const char* caption;  // null: no caption line
    bool zoom, range, edit, browse, ignoreBorders, openIn;
  } table[] = {
      {LINK_TYPE_GOTO, "Zoom:", true, false, false, false, false, false},
      {LINK_TYPE_CROP_BOX, nullptr, false, true, false, false, false, false},
      {LINK_TYPE_IMAGE_BOX, "Label:", false, true, true, false, false, false},
      {LINK_TYPE_TABLE_BOX, "Label:", false, true, true, false, true, false},
      {LINK_TYPE_OPEN_FILE, "File:", false, false, true, true, false, true},
      {LINK_TYPE_WEB, "URL:", false, false, true, false, false, false},
  };
  for (const auto& row : table) {
    choose(row.type);
    EXPECT_EQ(d.GetType(), row.type);
    EXPECT_EQ(d.GetCaption()->IsShown(), row.caption != nullptr) << row.type;
    if (row.caption) {
      EXPECT_EQ(d.GetCaption()->GetLabelText().utf8_string(), row.caption) << row.type;
    }
    EXPECT_EQ(d.GetZoomList()->IsShown(), row.zoom) << row.type;
    EXPECT_EQ(d.GetRadio(0)->IsShown(), row.range) << row.type;
    EXPECT_EQ(d.GetPageEdit()->IsShown(), row.range) << row.type;
    EXPECT_EQ(d.GetEdit()->IsShown(), row.edit) << row.type;
    EXPECT_EQ(d.GetBrowseButton()->IsShown(), row.browse) << row.type;
    EXPECT_EQ(d.GetBrowseButton()->IsEnabled(), row.browse) << row.type;
    EXPECT_EQ(d.GetIgnoreBorders()->IsShown(), row.ignoreBorders) << row.type;
    EXPECT_EQ(d.GetOpenInList()->IsEnabled(), row.openIn) << row.type;
    EXPECT_FALSE(d.GetDescription()->GetLabel().empty()) << row.type;
  }
  // Open File and World Wide Web Link keep their own texts across switches, a label its own.
  choose(LINK_TYPE_OPEN_FILE);
  d.GetEdit()->SetValue("/tmp/a b;c.pdf");
  choose(LINK_TYPE_WEB);
  EXPECT_EQ(d.GetEdit()->GetValue(), "");
  d.GetEdit()->SetValue("https://example.org/?q=1&r=2");
  choose(LINK_TYPE_IMAGE_BOX);
  EXPECT_EQ(d.GetEdit()->GetValue(), "");
  choose(LINK_TYPE_OPEN_FILE);
  EXPECT_EQ(d.GetEdit()->GetValue(), "/tmp/a b;c.pdf");
  choose(LINK_TYPE_WEB);
  EXPECT_EQ(d.GetEdit()->GetValue(), "https://example.org/?q=1&r=2");
  d.OnCancel();
  EXPECT_FALSE(d.IsShown());
  EXPECT_TRUE(annotsOf(shown.pdf, 0).empty());
}

TEST_F(LinkDialogWindow, DragOpensTheDialogAndOkWritesTheWebLinkAsTyped) {
  if (!doctest::OnTheDisplay(kInner)) return;
  ShownFile shown(threePages());
  ASSERT_NE(shown.pdf, nullptr) << dvkErrorGetMessage();
  ASSERT_TRUE(shown.show(0));
  COrvaloUnekView& view = *shown.view;
  ASSERT_EQ(GetFrameView(world->frame), &view);
  world->frame->SetMouseTool(ID_LINKTOOL);
  ASSERT_EQ(view.GetMouseMode(), MOUSE_MODE_HYPERLINK);
  const ViewRect R = view.GetLayout().ViewRectToClient(view.GetPageRect(0));
  const auto pageX = [&](int32_t x) { return (x - R.left) * 612.0 / R.Width(); };
  const auto pageY = [&](int32_t y) { return 792.0 - (y - R.top) * 792.0 / R.Height(); };
  const double tol = 1.5 / view.GetZoomFactor();

  // A click, or a drag inside the dead zone, makes nothing and opens nothing.
  drag(view, ViewPoint{R.left + 100, R.top + 100}, ViewPoint{R.left + 105, R.top + 160});
  EXPECT_FALSE(dialog().IsShown());

  // A drag opens the dialog; Cancel changes nothing in the document.
  const ViewPoint a{R.left + 80, R.top + 120}, b{R.left + 330, R.top + 200};
  drag(view, a, b);
  ASSERT_TRUE(dialog().IsShown());
  EXPECT_TRUE(world->frame->IsLinkDialogVisible());
  // While it is shown the tool ignores the mouse.
  drag(view, ViewPoint{R.left + 50, R.top + 400}, ViewPoint{R.left + 300, R.top + 500});
  dialog().OnCancel();
  EXPECT_TRUE(annotsOf(shown.pdf, 0).empty());
  EXPECT_FALSE(shown.doc->IsModified());

  // Again, as a web link: the address is stored as typed, shell characters and all (a URI has no
  // blanks: those alone are percent-encoded).
  drag(view, a, b);
  ASSERT_TRUE(dialog().IsShown());
  choose(LINK_TYPE_WEB);
  const std::string address = "https://example.org/a?b=1&c='2';$(touch${IFS}x)`id`|more\\\"";
  dialog().GetEdit()->SetValue(wxString::FromUTF8(address));
  ASSERT_TRUE(dialog().OnOK()) << (world->messages.empty() ? "" : world->messages.back());
  EXPECT_FALSE(dialog().IsShown());
  const std::vector<ZPDict*> links = annotsOf(shown.pdf, 0);
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(actionKind(links[0]), "URI");
  EXPECT_EQ(owned(zpAnnotGetURL(links[0])), address);
  ZPRect r{};
  ASSERT_EQ(zpAnnotGetRect(links[0], &r), 0);
  EXPECT_NEAR(r.left, pageX(a.x), tol);
  EXPECT_NEAR(r.right, pageX(b.x), tol);
  EXPECT_NEAR(r.top, pageY(a.y), tol);
  EXPECT_NEAR(r.bottom, pageY(b.y), tol);
  EXPECT_TRUE(shown.doc->IsModified());

  // A double click on the link opens it again; OK replaces it by the changed link, same place.
  const ViewPoint inside{(a.x + b.x) / 2, (a.y + b.y) / 2};
  view.OnLButtonDown(kDown, inside);
  view.OnLButtonUp(0, inside);
  view.OnLButtonDblClk(kDown, inside);
  ASSERT_TRUE(dialog().IsShown());
  EXPECT_EQ(dialog().GetType(), LINK_TYPE_WEB);
  EXPECT_EQ(dialog().GetEdit()->GetValue().utf8_string(), address);
  choose(LINK_TYPE_OPEN_FILE);
  dialog().GetEdit()->SetValue("/tmp/report one.pdf");
  dialog().GetOpenInList()->SetSelection(1);
  ASSERT_TRUE(dialog().OnOK());
  const std::vector<ZPDict*> changed = annotsOf(shown.pdf, 0);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(actionKind(changed[0]), "Launch");
  EXPECT_EQ(owned(zpAnnotGetFile(changed[0])), "/tmp/report one.pdf");
  EXPECT_EQ(zpAnnotGetNewWindow(changed[0]), 1);
  ZPRect same{};
  ASSERT_EQ(zpAnnotGetRect(changed[0], &same), 0);
  EXPECT_NEAR(same.left, r.left, 0.01);
  EXPECT_NEAR(same.top, r.top, 0.01);
  EXPECT_NEAR(same.right, r.right, 0.01);
  EXPECT_NEAR(same.bottom, r.bottom, 0.01);

  // A drag that starts inside the link moves it.
  drag(view, inside, ViewPoint{inside.x + 40, inside.y + 30});
  ZPRect moved{};
  ASSERT_EQ(zpAnnotGetRect(annotsOf(shown.pdf, 0)[0], &moved), 0);
  EXPECT_NEAR(moved.left, r.left + 40 / view.GetZoomFactor(), tol);
  EXPECT_NEAR(moved.top, r.top - 30 / view.GetZoomFactor(), tol);
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();

  // The saved file holds the one replaced link as a reader sees it.
  if (!have("qpdf")) return;
  const std::string out = dir.file("out.pdf");
  ASSERT_EQ(zpSerialise(out.c_str(), shown.pdf, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  const std::string judge = dir.file("links.py");
  writeFile(judge, R"(
import json, sys
d = json.load(open(sys.argv[1]))
objs = d["qpdf"][1]
val = lambda r: objs.get("obj:" + r, {}).get("value") if isinstance(r, str) and r.endswith(" R") else r
for p in d["pages"]:
    for ref in val(val(p["object"]).get("/Annots", [])) or []:
        a = val(ref)
        act = val(a.get("/A"))
        f = val(act.get("/F"))
        if isinstance(f, dict): f = f.get("/F")
        # The open-in choice is kept on the annotation, beside its action.
        print(p["pageposfrom1"], a["/Subtype"], act["/S"], f, a.get("/NewWindow"))
)");
  EXPECT_EQ(pythonOnQpdfJson(dir, "links", judge, out), "1 /Link /Launch u:/tmp/report one.pdf True\n");
}

TEST_F(LinkDialogWindow, GoToCoversTheSourcePageAndPointsAtThePageShownAtOk) {
  if (!doctest::OnTheDisplay(kInner)) return;
  ShownFile shown(threePages());
  ASSERT_NE(shown.pdf, nullptr) << dvkErrorGetMessage();
  ASSERT_TRUE(shown.show(0));
  COrvaloUnekView& view = *shown.view;
  world->frame->SetMouseTool(ID_LINKTOOL);
  const ViewRect R = view.GetLayout().ViewRectToClient(view.GetPageRect(0));
  drag(view, ViewPoint{R.left + 80, R.top + 120}, ViewPoint{R.left + 330, R.top + 200});
  ASSERT_TRUE(dialog().IsShown());
  choose(LINK_TYPE_GOTO);
  // The range radios do not apply to a go-to link.
  dialog().GetRadio(1)->SetValue(true);
  // The user goes to the destination (page 3) while the dialog is open.
  ASSERT_TRUE(view.GoToPage(2, 1));
  ASSERT_TRUE(dialog().OnOK()) << (world->messages.empty() ? "" : world->messages.back());
  EXPECT_EQ(view.GetCurPageNum(), 0);  // back on the source page
  const std::vector<ZPDict*> links = annotsOf(shown.pdf, 0);
  ASSERT_EQ(links.size(), 1u);
  EXPECT_TRUE(annotsOf(shown.pdf, 1).empty());
  EXPECT_TRUE(annotsOf(shown.pdf, 2).empty());
  EXPECT_EQ(actionKind(links[0]), "GoTo");
  ZPArray* d = zpObjGetArray(zpDictProbe(zpDictProbeDict(links[0], "A"), "D"));
  ASSERT_NE(d, nullptr);
  ASSERT_GE(zpArrayGetCount(d), 2);
  EXPECT_EQ(d->items[0].payload.ref, static_cast<uint32_t>(shown.pdf->pageRefs[2]));
}

TEST_F(LinkDialogWindow, BoxRangeIsCheckedAndATableBoxReadsBackItsOptions) {
  if (!doctest::OnTheDisplay(kInner)) return;
  ShownFile shown(threePages());
  ASSERT_NE(shown.pdf, nullptr) << dvkErrorGetMessage();
  ASSERT_TRUE(shown.show(0));
  COrvaloUnekView& view = *shown.view;
  world->frame->SetMouseTool(ID_LINKTOOL);
  const ViewRect R = view.GetLayout().ViewRectToClient(view.GetPageRect(0));
  const ViewPoint a{R.left + 80, R.top + 120}, b{R.left + 330, R.top + 200};
  drag(view, a, b);
  ASSERT_TRUE(dialog().IsShown());
  choose(LINK_TYPE_TABLE_BOX);
  dialog().GetEdit()->SetValue("prices");
  dialog().GetIgnoreBorders()->SetValue(true);
  // To page: one beyond the page count is refused with its message and the dialog stays.
  dialog().GetRadio(2)->SetValue(true);
  dialog().GetPageEdit()->SetValue("4");
  EXPECT_FALSE(dialog().OnOK());
  ASSERT_EQ(world->messages.size(), 1u);
  EXPECT_EQ(world->messages[0], "Please enter a valid page range");
  EXPECT_TRUE(dialog().IsShown());
  EXPECT_TRUE(annotsOf(shown.pdf, 0).empty());
  // At the page count it covers the pages to the last.
  dialog().GetPageEdit()->SetValue("3");
  ASSERT_TRUE(dialog().OnOK()) << world->messages.back();
  const std::vector<ZPDict*> boxes = annotsOf(shown.pdf, 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(actionKind(boxes[0]), "Dravik Table Box");
  EXPECT_EQ(actionInt(boxes[0], "End"), 3);
  EXPECT_EQ(actionInt(boxes[0], "Flags"), 1);
  EXPECT_EQ(owned(zpAnnotGetIID(boxes[0])), "prices");

  // Opened again by a double click: the type, label, range and check box read back.
  const ViewPoint inside{(a.x + b.x) / 2, (a.y + b.y) / 2};
  view.OnLButtonDblClk(kDown, inside);
  ASSERT_TRUE(dialog().IsShown());
  EXPECT_EQ(dialog().GetType(), LINK_TYPE_TABLE_BOX);
  EXPECT_EQ(dialog().GetEdit()->GetValue(), "prices");
  EXPECT_TRUE(dialog().GetIgnoreBorders()->GetValue());
  EXPECT_TRUE(dialog().GetRadio(1)->GetValue());
  EXPECT_EQ(dialog().GetPageEdit()->GetValue(), "3");
  dialog().OnCancel();
  EXPECT_EQ(annotsOf(shown.pdf, 0).size(), 1u);
}

TEST_F(LinkDialogWindow, BrowseAsksAgainUntilTheChosenFileExists) {
  if (!doctest::OnTheDisplay(kInner)) return;
  ShownFile shown(threePages());
  ASSERT_NE(shown.pdf, nullptr) << dvkErrorGetMessage();
  ASSERT_TRUE(shown.show(0));
  CLinkDialog& d = dialog();
  ASSERT_EQ(d.SetupForLink(shown.view, nullptr, ViewPoint{100, 100}, ViewPoint{200, 160}), 0);
  choose(LINK_TYPE_OPEN_FILE);
  const std::string missing = dir.file("gone.pdf"), there = dir.file("in.pdf");
  {
    ChooserAnswers answers({missing, there});
    d.OnBrowse();
    EXPECT_EQ(answers.folders.size(), 2u);
  }
  ASSERT_EQ(world->messages.size(), 1u);
  EXPECT_EQ(world->messages[0], missing + "\nFile not found\nPlease verify the correct file name was given");
  EXPECT_EQ(d.GetEdit()->GetValue().utf8_string(), there);
  // A chooser cancelled leaves the file as it was; the next one starts in its folder.
  {
    ChooserAnswers none({});
    d.OnBrowse();
    ASSERT_EQ(none.folders.size(), 1u);
    EXPECT_EQ(none.folders[0].utf8_string(), dir.path);
  }
  EXPECT_EQ(d.GetEdit()->GetValue().utf8_string(), there);
}

}  // namespace
