// The layers pane in the program's frame under Xvfb, on a hand-written layered file: the tree of the
// configuration's Order (the label bold and italic, nesting, check boxes as the configuration sets
// them); a box unchecked in the pane disappears from the view's picture of the page and comes back; a
// renamed layer is saved (qpdf reads the name); Send To Layer moves the picked box into the layer
// selected in the pane (the saved content draws it inside that layer's OC mark, and hiding the
// layer hides it), and without a selected layer shows the hint and moves nothing.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include <wx/aui/framemanager.h>

#include "content/zplayer.h"
#include "edit/zpselect.h"
#include "edit/zpselectundo.h"
#include "gui/annots/annotmaster.h"
#include "gui/controls/resource.h"
#include "gui/controls/xhtmltree.h"
#include "gui/features/ui/classviewbar.h"
#include "gui/gui_testutil.h"
#include "gui/shell/mainfrm.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_private.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/dvkoffscreenclass.h"
#include "layers_testutil.h"
#include "platform/gui/dialog.h"
#include "runtime/diag.h"
#include "tool_testutil.h"

namespace {

constexpr const char* kInner = "TAVELO_LAYERS_WINDOW_TEST";
constexpr unsigned kDown = COrvaloUnekView::MOUSE_KEY_LBUTTON;

enum class Seen { Red, Blue, Green, White, Other };

class LayersWindow : public doctest::WorldTest<doctest::WindowWorld> {
 protected:
  void SetUp() override { MakeWorld(kInner, wxSize(1000, 900)); }
  CClassViewBar* pane() { return LayersPaneOf(world->frame->FindPaneWindow("Layers")); }
  // "LEVEL TEXT" per item, a label in brackets, a layer with "+" when checked and "-" when not.
  std::string shown() {
    std::string out;
    for (const LayerShown& e : pane()->GetShownItems())
      out += (out.empty() ? "" : "|") + std::to_string(e.level) + " " +
             (e.label ? "[" + e.text.utf8_string() + "]" : e.text.utf8_string() + (e.checked ? " +" : " -"));
    return out;
  }
  wxTreeItemId item(const wxString& text) {
    CXHtmlTree* tree = pane()->GetTree();
    for (wxTreeItemId at = tree->GetFirstItem(); at.IsOk(); at = tree->GetNextItemInTree(at))
      if (tree->wxTreeCtrl::GetItemText(at) == text) return at;
    return wxTreeItemId();
  }
  static ViewPoint at(COrvaloUnekView& view, float x, float y) {
    COrvaloUnekViewLayout& layout = view.GetLayout();
    return layout.ViewToClient(layout.PageToScreenPoint(0, ZPPoint{x, y}));
  }
  // The page at 100% from its top, drawn.
  static bool show(COrvaloUnekView& view) {
    if (view.SetZoom(1.0, ZOOM_FREE) != 0 || !view.GoToPage(0, 1)) return false;
    return drawn(view);
  }
  static bool drawn(COrvaloUnekView& view) {
    return PumpUntil([&] { return view.IsFullyDrawn() && !view.GetVisiblePages().empty(); }, 30);
  }
  // What the view paints at a point of the page (page points): its picture of the page.
  static Seen seen(COrvaloUnekView& view, float x, float y) {
    std::shared_ptr<const OCPicture> picture = view.GetShownPagePicture(0);
    if (!picture) return Seen::Other;
    const double z = view.GetLayout().GetZoomFactor();
    const int32_t px = int32_t(x * z), py = int32_t((792 - y) * z);
    if (px < 0 || py < 0 || px >= picture->Width() || py >= picture->Height()) return Seen::Other;
    switch (picture->Row(py)[px] & 0xFFFFFF) {
      case 0xFFFFFF: return Seen::White;
      case 0xFF0000: return Seen::Red;
      case 0x0000FF: return Seen::Blue;
      case 0x00FF00: return Seen::Green;
      default: return Seen::Other;
    }
  }
  // Saves the open document to a new file (the document stays as it is).
  std::string save(COrvaloUnekDoc* doc, const std::string& name) {
    const std::string out = dir.file(name);
    SetModalHook([](CDialog&) { return int(wxID_OK); });
    const bool saved = doc->OnSaveDocument(wxString::FromUTF8(out));
    SetModalHook([this](CDialog& d) { return world->dialog(d); });
    return saved ? out : std::string();
  }
};

TEST_F(LayersWindow, ThePaneListsSwitchesAndRenamesTheLayers) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string path = dir.file("layers.pdf");
  writeFile(path, layeredPdf("/PageMode /UseOC"));
  ASSERT_NE(pane(), nullptr);
  wxAuiPaneInfo& info = world->frame->GetAuiManager().GetPane("Layers");
  ASSERT_TRUE(info.IsOk());
  world->frame->ShowBarOrPane("Layers", false);
  {
    doctest::OpenedFile file(path, true);
    ASSERT_NE(file.pdf, nullptr) << dvkErrorGetMessage();
    COrvaloUnekView& view = *file.view;
    // Opening fills the pane: the label holds Roads, which holds Rivers and Towns (off).
    EXPECT_EQ(pane()->GetView(), &view);
    EXPECT_TRUE(info.IsShown()) << "a document that opens with its layers shows the pane";
    EXPECT_EQ(shown(), "0 [Map]|1 Roads +|2 Rivers +|2 Towns -");
    const wxFont labelFont = pane()->GetTree()->GetItemFont(item("Map"));
    EXPECT_EQ(labelFont.GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_EQ(labelFont.GetStyle(), wxFONTSTYLE_ITALIC);
    EXPECT_EQ(pane()->GetSelectedLayer(), nullptr);

    // Unchecking Roads (as a click on its box does) hides its box on the screen; Rivers' stays.
    ASSERT_TRUE(show(view));
    EXPECT_EQ(seen(view, 150, 540), Seen::Red);
    EXPECT_EQ(seen(view, 350, 540), Seen::Blue);
    ASSERT_TRUE(pane()->GetTree()->ToggleCheck(item("Roads")));
    EXPECT_EQ(shown(), "0 [Map]|1 Roads -|2 Rivers +|2 Towns -");
    EXPECT_TRUE(drawn(view));
    EXPECT_EQ(seen(view, 150, 540), Seen::White);
    EXPECT_EQ(seen(view, 350, 540), Seen::Blue);
    ASSERT_TRUE(pane()->GetTree()->ToggleCheck(item("Roads")));
    EXPECT_TRUE(drawn(view));
    EXPECT_EQ(seen(view, 150, 540), Seen::Red);
    EXPECT_FALSE(file.doc->IsModified()) << "a switch is not part of the file";

    // A label is no layer: it has no box, cannot be renamed and is never a destination.
    EXPECT_FALSE(pane()->GetTree()->ToggleCheck(item("Map")));
    pane()->GetTree()->SelectItem(item("Map"));
    EXPECT_EQ(pane()->GetSelectedLayer(), nullptr);

    // An empty name keeps the old one; a new one is the document's at once.
    EXPECT_FALSE(pane()->RenameLayer(item("Rivers"), ""));
    EXPECT_FALSE(file.doc->IsModified());
    ASSERT_TRUE(pane()->RenameLayer(item("Rivers"), wxString::FromUTF8("Flüsse")));
    EXPECT_TRUE(file.doc->IsModified());
    EXPECT_EQ(shown(), "0 [Map]|1 Roads +|2 Flüsse +|2 Towns -");

    // The page selects the items of a layer (and of a membership that lists it).
    ZPDict* towns = zpDocGetOrderLayers(file.pdf).at(2);
    pane()->SelectLayer(towns);
    EXPECT_EQ(pane()->GetSelectedLayer(), towns);
    pane()->SelectLayer(nullptr);
    EXPECT_EQ(pane()->GetSelectedLayer(), nullptr);

    // Saved, qpdf reads the new name; the pane follows the document loaded again.
    const std::string saved = save(file.doc, "renamed.pdf");
    ASSERT_FALSE(saved.empty()) << dvkErrorGetMessage();
    EXPECT_EQ(run("qpdf --check " + q(saved)).status, 0);
    const std::string json = run("qpdf --json=2 --json-key=qpdf " + q(saved)).out;
    EXPECT_NE(json.find("\"/Name\": \"u:Flüsse\""), std::string::npos) << json;
    EXPECT_TRUE(pane()->Shows(&view));
    EXPECT_EQ(shown(), "0 [Map]|1 Roads +|2 Flüsse +|2 Towns -");
  }
  // The closed document's layers are gone with it.
  EXPECT_EQ(pane()->GetView(), nullptr);
  EXPECT_EQ(shown(), "");

  // The View menu's command shows and hides the pane.
  const bool before = info.IsShown();
  for (bool expected : {!before, before}) {
    world->frame->OnCmdMsg(ID_VIEW_LAYERS, CN_COMMAND, nullptr);
    EXPECT_EQ(info.IsShown(), expected);
  }
}

TEST_F(LayersWindow, SendToLayerMovesThePickedBoxIntoTheSelectedLayer) {
  if (!doctest::OnTheDisplay(kInner)) return;
  if (!have("qpdf")) GTEST_SKIP() << "qpdf is needed";
  const std::string path = dir.file("layers.pdf");
  writeFile(path, layeredPdf());
  doctest::OpenedFile file(path, true);
  ASSERT_NE(file.pdf, nullptr) << dvkErrorGetMessage();
  COrvaloUnekView& view = *file.view;
  ASSERT_TRUE(show(view));
  // Form fields take input with the hand tool only.
  world->frame->OnMouseHand();
  ASSERT_NE(view.GetAnnotMaster(), nullptr);
  EXPECT_TRUE(view.GetAnnotMaster()->WidgetWindowsEnabled());
  world->frame->OnMouseSelect();
  EXPECT_FALSE(view.GetAnnotMaster()->WidgetWindowsEnabled());
  ZPSelect* select = zpDocGetSelect(file.pdf);
  auto pickGreen = [&] {
    const ViewPoint from = at(view, 90, 290), to = at(view, 210, 190);
    view.OnLButtonDown(kDown, from);
    for (int i = 1; i <= 4; i++)
      view.OnMouseMove(kDown, ViewPoint{from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4});
    view.OnLButtonUp(0, to);
  };
  int hints = 0;
  world->dialog = [&](CDialog&) {
    hints++;
    return int(IDOK);
  };

  // No layer selected in the pane: the hint, and nothing moves.
  pickGreen();
  ASSERT_EQ(zpSelectCount(select), 1u);
  world->frame->OnSendToLayer();
  EXPECT_EQ(hints, 1);
  EXPECT_FALSE(zpSelectCanUndo(select));
  EXPECT_FALSE(file.doc->IsModified());

  // Rivers chosen in the pane for the picked box: the box goes into it.
  pickGreen();
  ASSERT_EQ(zpSelectCount(select), 1u);
  pane()->GetTree()->SelectItem(item("Rivers"));
  ZPDict* rivers = pane()->GetSelectedLayer();
  ASSERT_NE(rivers, nullptr);
  world->frame->OnSendToLayer();
  EXPECT_EQ(hints, 1);
  EXPECT_TRUE(zpSelectCanUndo(select));
  EXPECT_TRUE(file.doc->IsModified());
  // Picking an object shows its layer in the pane: none for the blank page's corner, Rivers for
  // the box.
  view.OnLButtonDown(kDown, at(view, 500, 700));
  view.OnLButtonUp(0, at(view, 500, 700));
  EXPECT_EQ(pane()->GetSelectedLayer(), nullptr);
  pickGreen();
  EXPECT_EQ(pane()->GetSelectedLayer(), rivers);

  // The saved page draws the green box inside an OC mark whose property is the Rivers group.
  const std::string saved = save(file.doc, "sent.pdf");
  ASSERT_FALSE(saved.empty()) << dvkErrorGetMessage();
  EXPECT_EQ(run("qpdf --check " + q(saved)).status, 0);
  const std::string qdf = dir.file("qdf.pdf");
  ASSERT_LE(run("qpdf --qdf --object-streams=disable " + q(saved) + " " + q(qdf)).status, 3);
  const std::string text = readFile(qdf);
  const size_t stream = text.find("stream\n", text.find("%% Contents for page 1"));
  ASSERT_NE(stream, std::string::npos);
  const std::string content = text.substr(stream + 7, text.find("endstream", stream) - stream - 7);
  const size_t green = content.find("0 1 0 rg");
  ASSERT_NE(green, std::string::npos) << content;
  const size_t mark = content.rfind("/OC /", green);
  ASSERT_NE(mark, std::string::npos) << content;
  EXPECT_EQ(content.find("EMC", mark), content.find("EMC", green)) << "the box is inside the mark: " << content;
  std::istringstream words(content.substr(mark + 4));
  std::string property;
  words >> property;  // "/NAME"
  const std::string json = run("qpdf --json=2 --json-key=qpdf " + q(saved)).out;
  const size_t entry = json.find("\"" + property + "\": \"");
  ASSERT_NE(entry, std::string::npos) << property << json;
  const size_t refFrom = entry + property.size() + 5;
  const std::string ref = json.substr(refFrom, json.find('"', refFrom) - refFrom);
  const size_t object = json.find("\"obj:" + ref + "\"");
  ASSERT_NE(object, std::string::npos) << ref;
  EXPECT_EQ(json.find("\"/Name\": \"u:Rivers\"", object), json.find("\"/Name\"", object)) << json.substr(object, 200);

  // Hiding Rivers now hides the green box as well as the blue one.
  ASSERT_TRUE(drawn(view));
  EXPECT_EQ(seen(view, 150, 240), Seen::Green);
  ASSERT_TRUE(pane()->GetTree()->ToggleCheck(item("Rivers")));
  EXPECT_TRUE(drawn(view));
  EXPECT_EQ(seen(view, 150, 240), Seen::White);
  EXPECT_EQ(seen(view, 350, 540), Seen::White);
  EXPECT_EQ(seen(view, 150, 540), Seen::Red);
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

}  // namespace
