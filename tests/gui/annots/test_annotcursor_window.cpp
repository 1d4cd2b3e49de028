// The page view's side of the annotation layer in the program's main frame under Xvfb, on a
// hand-written file: the cursor over the layer's objects and the handles of its selection frame in
// the hand, comment and form tools; a note's drag frame taken off when the view scrolls and shown
// again by the paint; and Edit Copy, Cut and Paste reaching the text of a note's pop-up window while
// it has the keyboard, with the permission message where the document does not allow copying.
#include <gtest/gtest.h>

#include <wx/textctrl.h>

#include <atomic>
#include <string>
#include <thread>

#include "annots/zpannot.h"
#include "annots/zpfannot.h"
#include "gui/annots/annotmaster.h"
#include "gui/annots/annotobjects.h"
#include "gui/annots/notepopup.h"
#include "gui/controls/resource.h"
#include "gui/gui_testutil.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/orvalounekview_private.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/pallexselectrect.h"
#include "gui/view/pallexselectrect_geom.h"
#include "pdf_bytes_testutil.h"
#include "runtime/diag.h"
#include "tool_testutil.h"

namespace {

constexpr const char* kInner = "TAVELO_ANNOTCURSOR_WINDOW_TEST";

// One page: a square and a sticky note with its pop-up.
std::string layerFile() {
  return makePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Annots [4 0 R 5 0 R 6 0 R] >>",
      "<< /Type /Annot /Subtype /Square /Rect [100 100 200 160] /C [1 0 0] >>",
      "<< /Type /Annot /Subtype /Text /Rect [40 330 58 352] /T (Ann) /Contents (note words) /Popup 6 0 R >>",
      "<< /Type /Annot /Subtype /Popup /Rect [150 250 350 390] /Parent 5 0 R >>",
  });
}

ToolRun whilePumping(const std::string& command) {
  ToolRun result;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    result = runStdout(command);
    done = true;
  });
  PumpUntil([&] { return done.load(); }, 30);
  worker.join();
  return result;
}

class AnnotCursorWindow : public doctest::WorldTest<doctest::WindowWorld> {
 protected:
  void SetUp() override { MakeWorld(kInner, wxSize(1000, 750)); }

  CAnnotMovableRect* objectOf(COrvaloUnekView& view, int kind) {
    for (CAnnotMovableRect* o = view.GetAnnotMaster()->GetFirstObject(); o; o = o->m_pNext)
      if (o->m_nKind == kind) return o;
    return nullptr;
  }
  // The cursor after the pointer moved to the page point (or the client point) in the mode.
  int cursorAt(COrvaloUnekView& view, int mode, ViewPoint client) {
    if (view.GetMouseMode() != mode) view.SelectMouseMode(mode, false);
    view.OnMouseMove(0, ViewPoint{client.x + 1, client.y});  // a move that is one
    view.OnMouseMove(0, client);
    return view.GetShownCursorId();
  }
  ViewPoint clientOf(COrvaloUnekView& view, float x, float y) {
    return view.GetLayout().ViewToClient(view.GetLayout().PageToScreenPoint(0, ZPPoint{x, y}));
  }
};

TEST_F(AnnotCursorWindow, ObjectsShowTheArrowAndFrameHandlesTheirSizeCursors) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string path = dir.file("layer.pdf");
  writeFile(path, layerFile());
  doctest::OpenedAndShown shown(path);
  ASSERT_TRUE(shown.ready) << dvkErrorGetMessage();
  COrvaloUnekView& view = *shown.file.view;
  CAnnotMaster* layer = view.GetAnnotMaster();
  ASSERT_TRUE(PumpUntil([&] { return layer->IsPageBuilt(0); }, 30));

  // Over the square the arrow; beside it each mode's own.
  struct Case {
    int mode, elsewhere;
  };
  for (const Case c : {Case{MOUSE_MODE_HAND, CURSOR_OPEN_HAND}, Case{MOUSE_MODE_STICKY_NOTE, CURSOR_ANNOT_TOOL},
                       Case{31, CURSOR_ANNOT_TOOL}, Case{24, CURSOR_ANNOT_TOOL}, Case{30, CURSOR_SHAPE_TOOL}}) {
    EXPECT_EQ(cursorAt(view, c.mode, clientOf(view, 150, 130)), CURSOR_ARROW) << c.mode;
    EXPECT_EQ(cursorAt(view, c.mode, clientOf(view, 300, 40)), c.elsewhere) << c.mode;
  }
  // Tools that do not work on the layer's objects keep their cursor over them.
  EXPECT_EQ(cursorAt(view, MOUSE_MODE_TEXT_EDIT, clientOf(view, 150, 130)), CURSOR_TEXT_EDIT);
  // The hand dragging the page over the square keeps its closed hand.
  view.SelectMouseMode(MOUSE_MODE_HAND, false);
  view.OnLButtonDown(COrvaloUnekView::MOUSE_KEY_LBUTTON, clientOf(view, 300, 130));
  view.OnMouseMove(COrvaloUnekView::MOUSE_KEY_LBUTTON, clientOf(view, 150, 130));
  EXPECT_EQ(view.GetShownCursorId(), CURSOR_CLOSED_HAND);
  view.OnLButtonUp(0, clientOf(view, 150, 130));

  // The selected square's frame: each handle its size cursor, in the hand and a comment tool.
  view.SelectMouseMode(MOUSE_MODE_HAND, false);
  CAnnotMovableRect* square = objectOf(view, ZPANNOT_SQUARE);
  ASSERT_NE(square, nullptr);
  layer->Select(square);
  CUnekSelectRect* frame = layer->GetSelFrame();
  ASSERT_NE(frame, nullptr);
  for (int mode : {int(MOUSE_MODE_HAND), 31}) {
    for (int handle = 1; handle <= 8; handle++) {
      const ViewRect& r = frame->handleRects[SelectHandleSlot(handle)];
      const ViewPoint middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
      EXPECT_EQ(cursorAt(view, mode, middle), HandleCursorId(handle)) << "mode " << mode << " handle " << handle;
    }
  }
}

TEST_F(AnnotCursorWindow, AScrollTakesANotesDragFrameOffAndThePaintShowsItAgain) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string path = dir.file("layer.pdf");
  writeFile(path, layerFile());
  doctest::OpenedAndShown shown(path);
  ASSERT_TRUE(shown.ready) << dvkErrorGetMessage();
  COrvaloUnekView& view = *shown.file.view;
  ASSERT_EQ(view.SetZoom(3.0, ZOOM_FREE), 0);
  CAnnotMaster* layer = view.GetAnnotMaster();
  ASSERT_TRUE(PumpUntil([&] { return layer->IsPageBuilt(0) && view.IsFullyDrawn(); }, 30));
  view.ScrollToPosition(view.GetLayout().PageToScreenPoint(0, ZPPoint{0, 400}));
  ASSERT_TRUE(PumpUntil([&] { return layer->IsPageBuilt(0) && view.IsFullyDrawn(); }, 30));
  CAnnotMovableRect* note = objectOf(view, ZPANNOT_TEXT);
  ASSERT_NE(note, nullptr);
  // The sticky note dragged by the hand (by its icon, at the note's top-left corner): its frame is
  // the view's rubber band.
  const ViewPoint grab = view.GetLayout().PageToScreenPoint(0, ZPPoint{41, 351});
  ASSERT_TRUE(layer->OnLButtonDown(MOUSE_MODE_HAND, grab));
  layer->OnMouseMove(MOUSE_MODE_HAND, COrvaloUnekView::MOUSE_KEY_LBUTTON, ViewPoint{grab.x + 30, grab.y + 40});
  ASSERT_NE(note->GetDragRect(), nullptr);
  const ViewRect dragged = *note->GetDragRect();
  ASSERT_TRUE(view.GetOverlayRect().has_value());

  const ViewPoint before = view.GetLayout().GetDeviceScrollPosition();
  view.OnScrollBy(0, 20, true);
  ASSERT_NE(view.GetLayout().GetDeviceScrollPosition().y, before.y);
  EXPECT_FALSE(view.GetOverlayRect().has_value());
  // The paint after the scroll draws the note and its frame where it was.
  ASSERT_TRUE(PumpUntil([&] { return view.GetOverlayRect().has_value(); }, 10));
  const ViewRect again = *view.GetOverlayRect();
  EXPECT_TRUE(again.left == dragged.left && again.top == dragged.top && again.right == dragged.right &&
              again.bottom == dragged.bottom);
  // The drag goes on drawing its frame.
  layer->OnMouseMove(MOUSE_MODE_HAND, COrvaloUnekView::MOUSE_KEY_LBUTTON, ViewPoint{grab.x + 50, grab.y + 60});
  ASSERT_TRUE(view.GetOverlayRect().has_value());
  EXPECT_NE(view.GetOverlayRect()->left, dragged.left);
  layer->OnLButtonUp(MOUSE_MODE_HAND, ViewPoint{grab.x + 50, grab.y + 60});
}

TEST_F(AnnotCursorWindow, AStickyNoteKeepsItsIconsPixelSizeAtEveryZoom) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string path = dir.file("layer.pdf");
  writeFile(path, layerFile());
  doctest::OpenedAndShown shown(path);
  ASSERT_TRUE(shown.ready) << dvkErrorGetMessage();
  COrvaloUnekView& view = *shown.file.view;
  CAnnotMaster* layer = view.GetAnnotMaster();
  for (double zoom : {1.0, 2.0}) {
    ASSERT_EQ(view.SetZoom(zoom, ZOOM_FREE), 0);
    ASSERT_TRUE(PumpUntil([&] { return layer->IsPageBuilt(0) && view.IsFullyDrawn(); }, 30));
    auto* note = static_cast<CAnnotNote*>(objectOf(view, ZPANNOT_TEXT));
    ASSERT_NE(note, nullptr);
    const ViewPoint corner = view.GetLayout().PageToScreenPoint(0, ZPPoint{40, 352});
    const ViewRect r = note->ViewRectOf();
    // The "Note" icon is 18 x 20 pixels, drawn at the note's top-left corner, and hit there only.
    EXPECT_NEAR(r.Width(), 18, 1) << zoom;
    EXPECT_NEAR(r.Height(), 20, 1) << zoom;
    EXPECT_NEAR(r.left, corner.x, 1) << zoom;
    EXPECT_NEAR(r.top, corner.y, 1) << zoom;
    EXPECT_TRUE(note->HitTest(ViewPoint{r.left + 2, r.top + 2})) << zoom;
    EXPECT_FALSE(note->HitTest(ViewPoint{r.left + 30, r.top + 2})) << zoom;
    // The note's rectangle on the page is its own at every zoom.
    EXPECT_FLOAT_EQ(note->m_rect.right - note->m_rect.left, 18) << zoom;
    EXPECT_FLOAT_EQ(note->m_rect.top - note->m_rect.bottom, 22) << zoom;
  }
}

TEST_F(AnnotCursorWindow, EditCommandsReachTheTextOfANotesPopUpWindow) {
  if (!doctest::OnTheDisplay(kInner)) return;
  if (!have("xclip") || !have("qpdf")) GTEST_SKIP() << "xclip and qpdf are needed";
  const std::string path = dir.file("layer.pdf");
  writeFile(path, layerFile());
  const std::string locked = dir.file("locked.pdf");
  ASSERT_EQ(run("qpdf --encrypt '' owner 256 --extract=n --modify=none --form=n -- " + q(path) + " " + q(locked)).status,
            0);
  CMainFrame* frame = world->frame;
  for (const std::string& file : {path, locked}) {
    SCOPED_TRACE(file);
    doctest::OpenedAndShown shown(file);
    ASSERT_TRUE(shown.ready) << dvkErrorGetMessage();
    COrvaloUnekView& view = *shown.file.view;
    CAnnotMaster* layer = view.GetAnnotMaster();
    ASSERT_TRUE(PumpUntil([&] { return layer->IsPageBuilt(0); }, 30));
    auto* note = static_cast<CAnnotNote*>(objectOf(view, ZPANNOT_TEXT));
    ASSERT_NE(note, nullptr);
    note->OpenNote();
    CNoteWnd* popup = note->GetNoteWnd();
    ASSERT_NE(popup, nullptr);
    ASSERT_NE(popup->GetEdit(), nullptr);
    wxTextCtrl* edit = popup->GetEdit();
    // The pop-up's text with the keyboard (the focus is the window manager's to give under Xvfb).
    edit->SetFocus();
    PumpUntil([&] { return layer->GetActiveField() == popup; }, 2);
    if (layer->GetActiveField() != popup) layer->SetActiveField(popup);
    ASSERT_TRUE(view.HasAnnotationState());
    edit->SetSelection(0, 4);
    world->messages.clear();
    if (file == path) {
      ASSERT_TRUE(frame->RunCommand(ID_EDIT_COPY));
      EXPECT_EQ(whilePumping("xclip -o -selection clipboard").out, "note");
      EXPECT_TRUE(world->messages.empty()) << world->messages.front();
      // Paste puts it at the end of the text.
      edit->SetInsertionPointEnd();
      ASSERT_TRUE(frame->RunCommand(ID_EDIT_PASTE));
      EXPECT_TRUE(PumpUntil([&] { return edit->GetValue() == "note wordsnote"; }, 10)) << edit->GetValue();
    } else {
      ASSERT_FALSE(view.HasPermission(VIEW_PERM_COPY));
      frame->RunCommand(ID_EDIT_COPY);
      ASSERT_EQ(world->messages.size(), 1u);
      EXPECT_EQ(world->messages[0], "The permissions set for this document do not allow copying");
      // Neither Cut nor Paste changes the text.
      world->messages.clear();
      frame->RunCommand(ID_EDIT_CUT);
      edit->SetInsertionPointEnd();
      frame->RunCommand(ID_EDIT_PASTE);
      PumpUntil([] { return false; }, 0.3);
      EXPECT_EQ(edit->GetValue(), "note words");
    }
    layer->SetActiveField(nullptr);
  }
}

}  // namespace
