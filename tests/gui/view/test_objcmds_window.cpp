// The object commands in a real window under Xvfb on a page with two overlapping boxes: each
// command, run through the frame on what the object tool picked, changes the page's stacking order,
// grouping or hidden state as one undo step with its label, and one Edit > Undo restores the page.
// The commands' enabling follows the selection: arranging stops at the front or back, grouping
// needs two objects, ungrouping a group, and nothing applies outside the Object mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "edit/zpselectundo.h"
#include "gui/controls/resource.h"
#include "gui/gui_testutil.h"
#include "gui/shell/mainfrm.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/objwindow_testutil.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/shownfile_testutil.h"
#include "gui/view/unekselectobj.h"
#include "pdf_testutil.h"
#include "tool_testutil.h"

namespace {

using namespace objwindow;

constexpr const char* kInner = "TAVELO_OBJCMDS_WINDOW_TEST";

// The page's top-level objects in painting order: 'R' the red box, 'B' the blue one, 'G' a group,
// lower case when hidden.
std::string topLevel(ZPDoc* pdf) {
  std::string out;
  forEachTopLevel(pdf, [&out](ZPVisual* v) {
    char c = '?';
    if (v->type == ZPVISUAL_GROUP) c = 'G';
    else if (v->type == ZPVISUAL_PATH) {
      ZPRect r = zpVisualGetBBox(v);
      dvkRectNormalise(&r);
      c = r.left < 125 ? 'R' : 'B';
    } else return;
    out.push_back(v->hidden ? char(c - 'A' + 'a') : c);
  });
  return out;
}

// The left edges of the page's top-level paths in painting order.
std::vector<int> lefts(ZPDoc* pdf) {
  std::vector<int> out;
  for (const Box& b : boxes(pdf)) out.push_back(b[0]);
  return out;
}

class ObjCmdsWindow : public ObjWindowTest {
 protected:
  ObjCmdsWindow() : ObjWindowTest(kInner) {}
  std::string boxesPage() { return pageFile("boxes.pdf", kBoxes); }
};

TEST_F(ObjCmdsWindow, EachCommandIsOneUndoStepOnThePage) {
  if (!doctest::OnTheDisplay(kInner)) return;
  enum Pick { RED, BLUE, BOTH };
  struct Case {
    unsigned id;
    void (CMainFrame::*command)();
    Pick pick;
    const char* after;
    const char* label;
  };
  const Case cases[] = {
      {ID_EDIT_BRINGTOFRONT, &CMainFrame::OnBringToFront, RED, "BR", "bring to front"},
      {ID_FORWARD, &CMainFrame::OnBringForward, RED, "BR", "bring forward"},
      {ID_EDIT_SENDTOBACK, &CMainFrame::OnSendToBack, BLUE, "BR", "send to back"},
      {ID_BACKWARD, &CMainFrame::OnSendBackward, BLUE, "BR", "send backward"},
      {ID_EDIT_GROUPSELECTION, &CMainFrame::OnGroupSelection, BOTH, "G", "group selection"},
      {ID_HIDESELECTION, &CMainFrame::OnHideSelection, RED, "rB", "hide selection"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ShownFile shown(boxesPage());
    ASSERT_NE(shown.pdf, nullptr) << dvkErrorGetMessage();
    ASSERT_TRUE(shown.show(0, 1.5));
    COrvaloUnekView& view = *shown.view;
    world->frame->OnMouseSelect();
    ASSERT_EQ(view.GetMouseMode(), MOUSE_MODE_OBJECT);
    ZPSelect* select = zpDocGetSelect(shown.pdf);
    ASSERT_EQ(topLevel(shown.pdf), "RB");
    // The red box shows alone at its bottom-left corner, the blue one at its top-right.
    if (c.pick == RED) click(view, at(view, 110, 510));
    else if (c.pick == BLUE) click(view, at(view, 240, 610));
    else band(view, at(view, 80, 640), at(view, 270, 480));
    ASSERT_EQ(zpSelectCount(select), c.pick == BOTH ? 2u : 1u);
    ASSERT_TRUE(view.ObjectCommandState(c.id));

    (world->frame->*c.command)();
    EXPECT_EQ(topLevel(shown.pdf), c.after);
    EXPECT_STREQ(zpSelectUndoGetLabel(select), c.label);
    EXPECT_TRUE(shown.doc->IsModified());
    // The frame follows the engine's selection (hiding ends it).
    UnekSelectObj* tool = view.FindSelectObj();
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->GetSelectRect() != nullptr, zpSelectCount(select) != 0);
    if (c.id == ID_HIDESELECTION) {
      EXPECT_EQ(zpSelectCount(select), 0u);
    }

    view.OnEditUndo();
    EXPECT_EQ(topLevel(shown.pdf), "RB");
    EXPECT_FALSE(zpSelectCanUndo(select));
    EXPECT_TRUE(world->messages.empty()) << world->messages.front();
  }
}

TEST_F(ObjCmdsWindow, UngroupAndShowAllUndoToTheGroupAndTheHiddenBox) {
  if (!doctest::OnTheDisplay(kInner)) return;
  ShownFile shown(boxesPage());
  ASSERT_NE(shown.pdf, nullptr) << dvkErrorGetMessage();
  ASSERT_TRUE(shown.show(0, 1.5));
  COrvaloUnekView& view = *shown.view;
  world->frame->OnMouseSelect();
  ZPSelect* select = zpDocGetSelect(shown.pdf);

  band(view, at(view, 80, 640), at(view, 270, 480));
  world->frame->OnGroupSelection();
  ASSERT_EQ(topLevel(shown.pdf), "G");
  ASSERT_TRUE(view.ObjectCommandState(ID_EDIT_UNGROUPSELECTION));
  world->frame->OnUngroupSelection();
  EXPECT_EQ(topLevel(shown.pdf), "RB");
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "ungroup selection");
  view.OnEditUndo();
  EXPECT_EQ(topLevel(shown.pdf), "G");
  view.OnEditUndo();
  EXPECT_EQ(topLevel(shown.pdf), "RB");

  click(view, at(view, 240, 610));
  world->frame->OnHideSelection();
  ASSERT_EQ(topLevel(shown.pdf), "Rb");
  ASSERT_TRUE(view.ObjectCommandState(ID_SHOWALL));
  world->frame->OnShowAll();
  EXPECT_EQ(topLevel(shown.pdf), "RB");
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "show all");
  view.OnEditUndo();
  EXPECT_EQ(topLevel(shown.pdf), "Rb");

  // Align left lines both boxes up on the red one's left edge inside the frame: one "align".
  view.OnEditUndo();
  ASSERT_EQ(topLevel(shown.pdf), "RB");
  band(view, at(view, 80, 640), at(view, 270, 480));
  int count = 0;
  ASSERT_TRUE(view.CanAlign(&count));
  EXPECT_EQ(count, 2);
  EXPECT_FALSE(view.CanDistribute());  // two objects have nothing to space
  world->frame->OnAlignLeft();
  EXPECT_EQ(lefts(shown.pdf), (std::vector<int>{100, 100}));
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "align");
  view.OnEditUndo();
  EXPECT_EQ(lefts(shown.pdf), (std::vector<int>{100, 150}));
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

TEST_F(ObjCmdsWindow, EnablingFollowsTheSelectionAndTheMode) {
  if (!doctest::OnTheDisplay(kInner)) return;
  ShownFile shown(boxesPage());
  ASSERT_NE(shown.pdf, nullptr) << dvkErrorGetMessage();
  ASSERT_TRUE(shown.show(0, 1.5));
  COrvaloUnekView& view = *shown.view;
  world->frame->OnMouseSelect();

  struct Row {
    const char* what;
    int pick;  // 0 nothing, 1 red (at the back), 2 blue (at the front), 3 both
    bool front, back, group, ungroup, hide;
  };
  const Row rows[] = {
      {"nothing picked", 0, false, false, false, false, false},
      {"the back box", 1, true, false, false, false, true},
      {"the front box", 2, false, true, false, false, true},
      {"both boxes", 3, true, true, true, false, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    click(view, at(view, 400, 300));
    if (r.pick == 1) click(view, at(view, 110, 510));
    if (r.pick == 2) click(view, at(view, 240, 610));
    if (r.pick == 3) band(view, at(view, 80, 640), at(view, 270, 480));
    EXPECT_EQ(view.GetSelectedObjectCount(), r.pick == 0 ? 0 : r.pick == 3 ? 2 : 1);
    EXPECT_EQ(view.ObjectCommandState(ID_EDIT_BRINGTOFRONT), r.front);
    EXPECT_EQ(view.ObjectCommandState(ID_FORWARD), r.front);
    EXPECT_EQ(view.ObjectCommandState(ID_EDIT_SENDTOBACK), r.back);
    EXPECT_EQ(view.ObjectCommandState(ID_BACKWARD), r.back);
    EXPECT_EQ(view.ObjectCommandState(ID_EDIT_GROUPSELECTION), r.group);
    EXPECT_EQ(view.ObjectCommandState(ID_EDIT_UNGROUPSELECTION), r.ungroup);
    EXPECT_EQ(view.ObjectCommandState(ID_HIDESELECTION), r.hide);
  }
  // A disabled command does nothing when it is run anyway.
  click(view, at(view, 400, 300));
  click(view, at(view, 110, 510));
  ASSERT_EQ(view.GetSelectedObjectCount(), 1);
  world->frame->OnSendToBack();
  EXPECT_EQ(topLevel(shown.pdf), "RB");
  EXPECT_FALSE(zpSelectCanUndo(zpDocGetSelect(shown.pdf))) << zpSelectUndoGetLabel(zpDocGetSelect(shown.pdf));
  // Outside the Object mode nothing applies, even with objects still picked.
  world->frame->OnMouseHand();
  EXPECT_FALSE(view.ObjectToolHasSelection());
  EXPECT_FALSE(view.ObjectCommandState(ID_EDIT_BRINGTOFRONT));
  EXPECT_FALSE(view.ObjectCommandState(ID_SHOWALL));
}

}  // namespace
