// The object style commands in a real window under Xvfb, on a page with a filled and stroked box and
// a thin line: each command, run through the frame on what the object tool picked, is one undo step
// under its label, and the saved file says what changed (qpdf's QDF form of the page's content);
// Edit > Undo restores the page. Dialog commands take what their dialog was given; choosing what the
// selection already has changes nothing; a line cannot lose its only paint.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <wx/aui/auibar.h>
#include <wx/textctrl.h>

#include "document/zpdoc.h"
#include "edit/zpselect.h"
#include "edit/zpselectundo.h"
#include "gui/annots/borderwidthdlg.h"
#include "gui/controls/cmdroute.h"
#include "gui/controls/resource.h"
#include "gui/dialogs/linedlgs.h"
#include "gui/gui_testutil.h"
#include "gui/shell/mainfrm.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/objwindow_testutil.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/shownfile_testutil.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "pdf_testutil.h"
#include "raster_testutil.h"
#include "tool_testutil.h"

namespace {

using namespace objwindow;

constexpr const char* kInner = "TAVELO_OBJSTYLE_WINDOW_TEST";

// A red box stroked blue at 2 points (100, 500)-(200, 580), and a black line 1 point wide from
// (300, 500) to (450, 600).
constexpr const char* kContent = "1 0 0 rg 0 0 1 RG 2 w 100 500 100 80 re B 0 G 1 w 300 500 m 450 600 l S";

class ObjStyleWindow : public ObjWindowTest {
 protected:
  ObjStyleWindow() : ObjWindowTest(kInner) {}
  std::string page() { return pageFile("shapes.pdf", kContent); }
  // Picks the box, the line or both with a band round them (a click on empty page first).
  enum Pick { BOX, LINE, BOTH };
  static void pick(COrvaloUnekView& view, Pick what) {
    click(view, at(view, 500, 300));
    if (what == BOX) band(view, at(view, 90, 590), at(view, 210, 490));
    if (what == LINE) band(view, at(view, 290, 610), at(view, 460, 490));
    if (what == BOTH) band(view, at(view, 90, 610), at(view, 460, 490));
  }
  // The page's content as qpdf writes it out of the saved document: its operands and operators
  // one space apart (brackets on their own), the text render mode a rewritten page starts with left
  // out, with a space at either end.
  std::string savedContent(ZPDoc* pdf) {
    const std::string out = saveAs(pdf);
    if (out.empty()) return "save failed";
    if (run("qpdf --check " + q(out)).status != 0) return "qpdf --check failed";
    const std::string qdf = dir.file("qdf.pdf");
    if (run("qpdf --qdf --object-streams=disable " + q(out) + " " + q(qdf)).status > 3) return "qpdf failed";
    const std::string text = readFile(qdf);
    size_t from = text.find("stream\n", text.find("%% Contents for page 1"));
    if (from == std::string::npos) return "no content";
    from += 7;
    std::string content = text.substr(from, text.find("endstream", from) - from), spaced;
    for (char c : content) spaced += c == '[' || c == ']' ? std::string(" ") + c + " " : std::string(1, c);
    std::istringstream words(spaced);
    std::string joined = " ";
    for (std::string w; words >> w;) joined += w + " ";
    if (joined.rfind(" 0 Tr ", 0) == 0) joined.erase(0, 5);
    return joined;
  }
};

TEST_F(ObjStyleWindow, EachCommandIsOneUndoStepTheSavedFileShows) {
  if (!doctest::OnTheDisplay(kInner)) return;
  struct Case {
    const char* label;
    Pick pick;
    std::function<void(CMainFrame&)> command;
    std::function<int(CDialog&)> dialog;  // answers the command's dialog; null: none opens
    const char* saved;                    // in the saved content (as savedContent gives it)
  };
  auto type = [](auto* edit, const char* text) { edit->SetValue(text); };
  const Case cases[] = {
      {"change line width", LINE, [](CMainFrame& f) { f.OnLineWidth(ID_LINEWIDTH_1 + 2); }, nullptr, " 4 w "},
      {"change line width", LINE, [](CMainFrame& f) { f.OnLineWidth(ID_LINEWIDTH_1_LAST); },
       [&](CDialog& d) {
         type(dynamic_cast<LineWidthDlg&>(d).GetWidthEdit(), "7");
         return int(IDOK);
       },
       " 7 w "},
      {"add/remove line dash", LINE, [](CMainFrame& f) { f.OnLineDash(ID_LINEDASH_NONE + 1); }, nullptr, " [ 2 2 ] 0 d "},
      {"add/remove line dash", LINE, [](CMainFrame& f) { f.OnLineDash(ID_LINEDASH_NONE_LAST); },
       [&](CDialog& d) {
         auto& dash = dynamic_cast<LineDashDlg&>(d);
         type(dash.GetDashEdit(0), "6");
         type(dash.GetDashEdit(1), "1");
         return int(IDOK);
       },
       " [ 6 1 ] 0 d "},
      {"border/background", BOX, [](CMainFrame& f) { f.OnBorderWidth(ID_FRAMEWIDTH_1PT + 2); }, nullptr, " 3 w "},
      {"border/background", BOX, [](CMainFrame& f) { f.OnBorderWidth(ID_FRAMEWIDTH_1PT + 3); },
       [&](CDialog& d) {
         type(dynamic_cast<BorderWidthDlg&>(d).GetWidthEdit(), "5");
         return int(IDOK);
       },
       " 5 w "},
      {"remove fill", BOX, [](CMainFrame& f) { f.OnNoFill(); }, nullptr, " re S "},
      {"remove stroke", BOX, [](CMainFrame& f) { f.OnNoLine(); }, nullptr, " re f "},
      {"change line arrows", LINE, [](CMainFrame& f) { f.OnEndArrows(ID_ARROWSEND_NONE + 2); }, nullptr, " f "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ShownFile shown(page());
    ASSERT_NE(shown.pdf, nullptr) << dvkErrorGetMessage();
    ASSERT_TRUE(shown.show(0, 1.0));
    COrvaloUnekView& view = *shown.view;
    world->frame->OnMouseSelect();
    ZPSelect* select = zpDocGetSelect(shown.pdf);
    const std::string before = savedContent(shown.pdf);
    ASSERT_EQ(before.find(c.saved), std::string::npos) << before;
    pick(view, c.pick);
    ASSERT_EQ(zpSelectCount(select), 1u);
    int opened = 0;
    world->dialog = [&](CDialog& d) {
      opened++;
      return c.dialog ? c.dialog(d) : int(IDCANCEL);
    };

    c.command(*world->frame);
    EXPECT_EQ(opened, c.dialog ? 1 : 0);
    EXPECT_STREQ(zpSelectUndoGetLabel(select), c.label);
    EXPECT_TRUE(shown.doc->IsModified());
    EXPECT_NE(savedContent(shown.pdf).find(c.saved), std::string::npos) << savedContent(shown.pdf);

    view.OnEditUndo();
    EXPECT_FALSE(zpSelectCanUndo(select));
    const std::string undone = savedContent(shown.pdf);
    // The line keeps the (now empty) arrow group the heads were given in; what it draws is the same.
    if (std::string(c.label) == "change line arrows") EXPECT_EQ(undone.find(c.saved), std::string::npos) << undone;
    else EXPECT_EQ(undone, before);
    EXPECT_TRUE(world->messages.empty()) << world->messages.front();
  }
}

// Choosing what the selection has, or cancelling a dialog, changes nothing; taking the line off a
// line, which has no fill, is refused with the message.
TEST_F(ObjStyleWindow, TheCurrentChoiceCancelAndTheLastPaintChangeNothing) {
  if (!doctest::OnTheDisplay(kInner)) return;
  ShownFile shown(page());
  ASSERT_NE(shown.pdf, nullptr) << dvkErrorGetMessage();
  ASSERT_TRUE(shown.show(0, 1.0));
  COrvaloUnekView& view = *shown.view;
  world->frame->OnMouseSelect();
  ZPSelect* select = zpDocGetSelect(shown.pdf);
  pick(view, LINE);
  ASSERT_TRUE(view.SelectionHasLines());
  EXPECT_FLOAT_EQ(view.GetSelectionLineWidth(), 1);
  EXPECT_EQ(view.GetLineDashKind(), 0);

  world->frame->OnLineWidth(ID_LINEWIDTH_1);   // 1 pt already
  world->frame->OnLineDash(ID_LINEDASH_NONE);  // solid already
  world->dialog = [](CDialog&) { return int(IDCANCEL); };
  world->frame->OnLineWidth(ID_LINEWIDTH_1_LAST);
  world->frame->OnLineDash(ID_LINEDASH_NONE_LAST);
  // The width dialog confirming the same whole points leaves the line alone.
  world->dialog = [](CDialog& d) {
    dynamic_cast<LineWidthDlg&>(d).GetWidthEdit()->SetValue("1");
    return int(IDOK);
  };
  world->frame->OnLineWidth(ID_LINEWIDTH_1_LAST);
  EXPECT_FALSE(zpSelectCanUndo(select)) << zpSelectUndoGetLabel(select);

  // An arrow kind the engine refuses leaves no step (nor a group left open) behind.
  EXPECT_NE(view.SetArrowStyle(0, 11), 0);
  EXPECT_FALSE(zpSelectCanUndo(select)) << zpSelectUndoGetLabel(select);
  dvkErrorClear();

  world->frame->OnNoLine();
  EXPECT_FALSE(zpSelectCanUndo(select)) << zpSelectUndoGetLabel(select);
  ASSERT_EQ(world->messages.size(), 1u);
  EXPECT_EQ(world->messages[0], "You must have a stroke colour or a fill colour");

  // A border of the width it has is not drawn again.
  world->messages.clear();
  pick(view, BOX);
  world->frame->OnBorderWidth(ID_FRAMEWIDTH_1PT + 1);
  ASSERT_TRUE(view.SelectionHasBorder());
  EXPECT_FLOAT_EQ(view.SelectionBorderWidth(), 2);
  world->frame->OnBorderWidth(ID_FRAMEWIDTH_1PT + 1);
  view.OnEditUndo();
  EXPECT_FALSE(zpSelectCanUndo(select)) << zpSelectUndoGetLabel(select);
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

// The page's picture with the part within a box of page points (left, bottom, right, top) blanked
// out, so that a comparison sees only the rest.
Raster outside(Raster r, int left, int bottom, int right, int top) {
  for (int y = std::max(0, 792 - top); y < std::min(r.height, 792 - bottom); y++)
    for (int x = std::max(0, left); x < std::min(r.width, right); x++)
      for (int c = 0; c < r.channels; c++) r.samples[(size_t(y) * r.width + x) * r.channels + c] = 0;
  return r;
}

// Each style command changes only what it was given: pdftoppm draws the saved page as it drew the
// file before, outside the picked object's box (grown by what a wider stroke, a border or an arrow
// head may take); inside it, the commands that change what is drawn change the picture.
TEST_F(ObjStyleWindow, EachStyleCommandLeavesTheRestOfThePageAsItWas) {
  if (!doctest::OnTheDisplay(kInner)) return;
  if (!have("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  struct Case {
    const char* name;
    Pick pick;
    std::function<void(CMainFrame&)> command;
    bool drawnAnew;  // the picked object looks different afterwards
  };
  const Case cases[] = {
      {"lock", BOX, [](CMainFrame& f) { f.OnLockSelection(); }, false},
      {"border", BOX, [](CMainFrame& f) { f.OnToggleBorder(); }, true},
      {"border 3 pt", BOX, [](CMainFrame& f) { f.OnBorderWidth(ID_FRAMEWIDTH_1PT + 2); }, true},
      // Only text takes a background: a box is left as it is.
      {"black background", BOX, [](CMainFrame& f) { f.OnBackgroundBlack(); }, false},
      {"dash", LINE, [](CMainFrame& f) { f.OnLineDash(ID_LINEDASH_NONE + 2); }, true},
      {"width 8 pt", LINE, [](CMainFrame& f) { f.OnLineWidth(ID_LINEWIDTH_1 + 4); }, true},
      {"box width 8 pt", BOX, [](CMainFrame& f) { f.OnLineWidth(ID_LINEWIDTH_1 + 4); }, true},
      {"arrows", LINE,
       [](CMainFrame& f) {
         f.OnStartArrows(ID_ARROWSSTART_NONE + 6);
         f.OnEndArrows(ID_ARROWSEND_NONE + 7);
       },
       true},
      {"no fill", BOX, [](CMainFrame& f) { f.OnNoFill(); }, true},
      {"no line", BOX, [](CMainFrame& f) { f.OnNoLine(); }, true},
  };
  const std::string file = page();
  const Raster before = renderPdftoppm(dir, file, 1, "before");
  ASSERT_EQ(before.width, 612);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShownFile shown(file);
    ASSERT_NE(shown.pdf, nullptr) << dvkErrorGetMessage();
    ASSERT_TRUE(shown.show(0, 1.0));
    COrvaloUnekView& view = *shown.view;
    world->frame->OnMouseSelect();
    pick(view, c.pick);
    ASSERT_EQ(view.GetSelectedObjectCount(), 1);
    c.command(*world->frame);
    const std::string saved = saveAs(shown.pdf);
    ASSERT_FALSE(saved.empty()) << dvkErrorGetMessage();
    const Raster after = renderPdftoppm(dir, saved, 1, "after");
    ASSERT_EQ(after.width, before.width);
    // The box spans (100, 500)-(200, 580), the line (300, 500)-(450, 600); 15 points round either.
    const std::array<int, 4> box = c.pick == BOX ? std::array<int, 4>{85, 485, 215, 595}
                                                 : std::array<int, 4>{285, 485, 465, 615};
    EXPECT_EQ(differingShare(outside(before, box[0], box[1], box[2], box[3]),
                             outside(after, box[0], box[1], box[2], box[3])),
              0.0);
    EXPECT_EQ(differingShare(before, after) > 0, c.drawnAnew);
    EXPECT_TRUE(world->messages.empty()) << world->messages.front();
    world->messages.clear();
  }
}

// Lock takes the box out of reach and Unlock All gives it back selected; a line made a clipping mask
// over the box is released again; each is one undo step.
TEST_F(ObjStyleWindow, LockUnlockAndClipMasks) {
  if (!doctest::OnTheDisplay(kInner)) return;
  ShownFile shown(page());
  ASSERT_NE(shown.pdf, nullptr) << dvkErrorGetMessage();
  ASSERT_TRUE(shown.show(0, 1.0));
  COrvaloUnekView& view = *shown.view;
  world->frame->OnMouseSelect();
  ZPSelect* select = zpDocGetSelect(shown.pdf);

  pick(view, BOX);
  EXPECT_FALSE(view.ObjectStyleCommandState(ID_OBJECT_UNLOCKALL));
  ASSERT_TRUE(view.ObjectStyleCommandState(ID_OBJECT_LOCKSELECTION));
  world->frame->OnLockSelection();
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "lock selection");
  EXPECT_EQ(view.GetSelectedObjectCount(), 0);
  pick(view, BOX);
  EXPECT_EQ(view.GetSelectedObjectCount(), 0);  // a locked box is not picked
  ASSERT_TRUE(view.ObjectStyleCommandState(ID_OBJECT_UNLOCKALL));
  world->frame->OnUnlockAll();
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "unlock all");
  EXPECT_EQ(view.GetSelectedObjectCount(), 1);
  EXPECT_FALSE(view.ObjectStyleCommandState(ID_OBJECT_UNLOCKALL));

  pick(view, BOTH);
  ASSERT_EQ(view.GetSelectedObjectCount(), 2);
  EXPECT_FALSE(view.ObjectStyleCommandState(ID_EDIT_RELEASECLIPPINGMASK));
  ASSERT_TRUE(view.ObjectStyleCommandState(ID_EDIT_MAKECLIPPINGMASK));
  world->frame->OnMakeClipMask();
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "convert to clipping mask");
  EXPECT_NE(savedContent(shown.pdf).find(" n "), std::string::npos) << savedContent(shown.pdf);
  pick(view, BOTH);
  ASSERT_TRUE(view.ObjectStyleCommandState(ID_EDIT_RELEASECLIPPINGMASK));
  world->frame->OnReleaseClipMask();
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "convert from clipping mask");
  EXPECT_EQ(savedContent(shown.pdf).find(" n "), std::string::npos) << savedContent(shown.pdf);

  // Send to layer without a layer chosen in the Layers pane: the hint, and nothing moves.
  pick(view, BOX);
  ASSERT_TRUE(view.ObjectStyleCommandState(ID_EDIT_MOVESELECTIONTOLAYER));
  int hints = 0;
  world->dialog = [&](CDialog&) {
    hints++;
    return int(IDOK);
  };
  world->frame->OnSendToLayer();
  EXPECT_EQ(hints, 1);
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "convert from clipping mask");
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

// The drawing bar's split buttons show the selection's choice of line dash, line width and arrows:
// the first of each range with nothing picked, the entry of what is picked, the "mixed" entry when
// the picked objects differ. Their update handlers, run for the first command of the range (as a
// menu asks) or for the button itself (as the bar asks), put it there.
TEST_F(ObjStyleWindow, TheSplitButtonsShowTheChoiceOfTheSelection) {
  if (!doctest::OnTheDisplay(kInner)) return;
  ShownFile shown(page());
  ASSERT_NE(shown.pdf, nullptr) << dvkErrorGetMessage();
  ASSERT_TRUE(shown.show(0, 1.0));
  COrvaloUnekView& view = *shown.view;
  CMainFrame& frame = *world->frame;
  frame.OnMouseSelect();
  auto* bar = dynamic_cast<wxAuiToolBar*>(frame.FindBarByName("DrawBar"));
  ASSERT_NE(bar, nullptr);
  using Update = void (CMainFrame::*)(CCmdUI*);
  struct Button {
    unsigned id, first;
    Update update;
  };
  const Button buttons[4] = {{40371, ID_LINEDASH_NONE, &CMainFrame::OnUpdateLineDash},
                             {40377, ID_LINEWIDTH_1, &CMainFrame::OnUpdateLineWidth},
                             {4424, ID_ARROWSSTART_NONE, &CMainFrame::OnUpdateStartArrows},
                             {4425, ID_ARROWSEND_NONE, &CMainFrame::OnUpdateEndArrows}};
  // The commands whose images the four buttons show after their updates; asked by the button
  // itself, its enabled state too.
  auto shownImages = [&](bool byButton, std::vector<bool>* enabled = nullptr) {
    std::vector<unsigned> out;
    for (const Button& b : buttons) {
      CCmdUIState ui(byButton ? b.id : b.first);
      (frame.*b.update)(&ui);
      if (enabled) enabled->push_back(ui.enabled);
      wxAuiToolBarItem* tool = bar->FindTool(CommandToWxId(b.id));
      out.push_back(tool && tool->GetBitmapBundle().IsOk() && tool->GetDisabledBitmapBundle().IsOk() ? unsigned(tool->GetUserData()) : 0);
    }
    return out;
  };
  using Images = std::vector<unsigned>;
  std::vector<bool> enabled;
  EXPECT_EQ(shownImages(true, &enabled), (Images{40365, 40378, 4299, 4199})) << "nothing picked";
  EXPECT_EQ(enabled, (std::vector<bool>{false, false, false, false}));

  // The line gets the first built-in dash, a barbed start and a solid-square end.
  pick(view, LINE);
  frame.OnLineDash(ID_LINEDASH_NONE + 1);
  frame.OnStartArrows(ID_ARROWSSTART_NONE + 6);
  frame.OnEndArrows(ID_ARROWSEND_NONE + 2);
  struct Case {
    Pick pick;
    bool byButton;
    Images images;
  };
  const Case cases[] = {
      {LINE, false, {40366, 40378, 4305, 4201}},
      {BOX, true, {40365, 40379, 4299, 4199}},
      {BOTH, false, {40372, 40385, 4449, 4450}},
      {LINE, true, {40366, 40378, 4305, 4201}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "pick " << c.pick << (c.byButton ? " by the button" : " by the range"));
    pick(view, c.pick);
    enabled.clear();
    EXPECT_EQ(shownImages(c.byButton, &enabled), c.images);
    if (c.byButton) {
      EXPECT_EQ(enabled, (std::vector<bool>{true, true, true, true}));
    }
  }
  // With nothing picked again the buttons go back to the first of their ranges.
  click(view, at(view, 500, 300));
  EXPECT_EQ(shownImages(false), (Images{40365, 40378, 4299, 4199}));
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

}  // namespace
